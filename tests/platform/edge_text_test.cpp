#include "platform/edge_text.h"
#include "platform/sjis_closest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// u8 literals stay UTF-8; narrow literals are Shift-JIS at run time.
std::string u8s(const char8_t *s)
{
    return reinterpret_cast<const char *>(s);
}

TEST(EdgeText, ClosestFormsAndPlaceholders)
{
    struct Case {
        const char8_t *in;
        const char *engine;  // the Shift-JIS text the engine gets
        int held;
    } cases[] = {
        {u8"The café is naïve.", "The cafe is naive.", 0},
        {u8"Ærø Straße", "AEro Strasse", 0},
        {u8"“Don’t,” he said – twice…", "\"Don't,\" he said - twice...", 0},
        {u8"a\u00A0b\u200Bc\td", "a bc d", 0},
        {u8"½ of ₤3 and ₤", "1/2 of ZqXaa and pound", 1},
        {u8"The ¥ and the €", "The yen and the euro", 0},
        {u8"日本語と㈱", "日本語と㈱", 0},
        {u8"I like 😀 a lot", "I like ZqXaa a lot", 1},
        {u8"I like😀😀it", "I like ZqXaa it", 1},
        {u8"I paid ¥1000 and $5.", "I paid ZqXaa and ZqXab.", 2},
        {u8"Visit https://example.com/x?y=1.", "Visit ZqXaa.", 1},
        {u8"Mail (bob@example.com) or see /etc/hosts, ./run.sh and C:\\dir", "Mail (ZqXaa) or see ZqXab, ZqXac and ZqXad", 4},
        {u8"Open report.txt, www.example.org and snake_case", "Open ZqXaa, ZqXab and ZqXac", 3},
        {u8"U.S. e.g. 3.14 don't well-known and/or", "U.S. e.g. 3.14 don't well-known and/or", 0},
        {u8"ZqXaa and 😀", "ZqXaa and ZqJaa", 1},
    };
    for (const Case &c : cases) {
        EdgeLine line;
        edge_text_in(u8s(c.in), line);
        EXPECT_EQ(line.sjis, c.engine) << u8s(c.in);
        EXPECT_EQ(static_cast<int>(line.held.size()), c.held) << u8s(c.in);
        EXPECT_EQ(line.bad_bytes, 0);
    }
}

TEST(EdgeText, HeldTextsComeBackWhereTheAnswerPutsThem)
{
    EdgeLine line;
    edge_text_in(u8s(u8"Send report.txt to bob@example.com 😀"), line);
    ASSERT_EQ(line.held.size(), 3u);
    const std::string want = u8s(u8"bob@example.comに report.txtを送れ 😀");
    EXPECT_EQ(edge_text_out("ZqXabに ZqXaaを送れ", line), want);
}

TEST(EdgeText, BadBytesAndControlsReadAsTheyCan)
{
    EdgeLine line;
    edge_text_in(std::string("a\xC3(b\0c\xFF", 7), line);
    EXPECT_EQ(line.bad_bytes, 2);
    EXPECT_EQ(line.utf8, u8s(u8"a\uFFFD(b c\uFFFD"));
    EXPECT_EQ(edge_text_out(line.sjis, line), line.utf8);
}

TEST(SjisClosest, DecodesOnlyWellFormedUtf8)
{
    struct Case {
        const char *bytes;
        int length;
    } cases[] = {
        {"A", 1}, {"\xC3\xA9", 2}, {"\xE2\x80\x9C", 3}, {"\xF0\x9F\x98\x80", 4},
        {"\xC0\xAF", 0},          // over-long
        {"\xED\xA0\x80", 0},      // surrogate
        {"\xE2\x80", 0},          // cut
        {"\x80", 0},              // stray continuation byte
        {"\xF5\x80\x80\x80", 0},  // past U+10FFFF
    };
    for (const Case &c : cases)
        EXPECT_EQ(utf8_decode(c.bytes, 0).length, c.length) << c.bytes;
    std::string s;
    utf8_append(s, 0x1F600);
    EXPECT_EQ(s, "\xF0\x9F\x98\x80");
    EXPECT_EQ(sjis_closest_form(0xE9), std::string("e"));  // é
    EXPECT_EQ(sjis_closest_form(0x3042), nullptr);         // あ has its own form
}

} // namespace
