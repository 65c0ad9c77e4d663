#include "platform/edge_text.h"
#include "platform/sjis_closest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// u8 literals stay UTF-8; narrow literals are Shift-JIS at run time.
std::string u8s(const char8_t *s) { return reinterpret_cast<const char *>(s); }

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
        {u8"½ of ₤3 and ₤", "1/2 of 3 pounds and pound", 0},
        {u8"The ¥ and the €", "The yen and the euro", 0},
        {u8"日本語と㈱", "日本語と㈱", 0},
        {u8"I like 😀 a lot", "I like ZqXaa a lot", 1},
        {u8"I like😀😀it", "I like ZqXaa it", 1},
        // an amount of a known currency is its number and the currency's word
        {u8"I paid ¥1000 and $5.", "I paid 1000 yen and 5 dollars.", 0},
        {u8"(€1,250.50) or £1, $3 million.", "(1,250.50 euros) or 1 pound, 3 million dollars.", 0},
        {u8"$3 millions and $2 billion.", "3 dollars millions and 2 billion dollars.", 0},
        // other amounts are held
        {u8"Pay 5€, $5x or $1.2.3", "Pay ZqXaa, ZqXab or ZqXac", 3},
        {u8"Visit https://example.com/x?y=1.", "Visit ZqXaa.", 1},
        {u8"Mail (bob@example.com) or see /etc/hosts, ./run.sh and C:\\dir",
         "Mail (ZqXaa) or see ZqXab, ZqXac and ZqXad", 4},
        {u8"Open report.txt, www.example.org and snake_case", "Open ZqXaa, ZqXab and ZqXac", 3},
        {u8"U.S. e.g. 3.14 don't well-known and/or", "U.S. e.g. 3.14 don't well-known and/or", 0},
        {u8"ZqXaa and 😀", "ZqXaa and ZqJaa", 1},
        {u8"Up 50% on a+b, x|y and 1~2", "Up ZqXaa on ZqXab, ZqXac and ZqXad", 4},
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
        {"A", 1},
        {"\xC3\xA9", 2},
        {"\xE2\x80\x9C", 3},
        {"\xF0\x9F\x98\x80", 4},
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

// A whole text: its line ends stay, a lone CR and a NUL are blanks, one
// placeholder table serves every line, and each problem names its line.
TEST(EdgeText, ATextKeepsItsLinesAndNamesItsProblemsByLine)
{
    EdgeLine text;
    const char in[] = "Mail bob@example.com.\r\nSee /etc/hosts\rnow\0!\n\xFF end\n";
    edge_text_in_lines(std::string(in, sizeof in - 1), text);
    EXPECT_EQ(text.sjis, "Mail ZqXaa.\nSee ZqXab now !\nZqXac end\n");
    ASSERT_EQ(text.held.size(), 3u);
    EXPECT_EQ(text.held[1], "/etc/hosts");
    ASSERT_EQ(text.problems.size(), 1u);
    EXPECT_EQ(text.problems[0].line, 3);
    EXPECT_EQ(text.problems[0].what, "byte 0xFF is not UTF-8 (read as U+FFFD)");
    EXPECT_EQ(edge_text_out("ZqXaaにメール。\nZqXabを見よ。\r\n", text),
              u8s(u8"bob@example.comにメール。\n/etc/hostsを見よ。 \uFFFD\r\n"));
}

TEST(EdgeText, ByteOrderMarksDecideTheEncoding)
{
    struct Case {
        std::string bytes;
        int result;
        std::string utf8;  // or a word of the reason
    } cases[] = {
        {"plain", 1, "plain"},
        {"\xEF\xBB\xBFmarked", 1, "marked"},
        {std::string("\xFF\xFEH\0i\0\x3D\xD8\x00\xDE", 10), 1, u8s(u8"Hi😀")},
        {std::string("\xFE\xFF\0H\0i", 6), 1, "Hi"},
        {std::string("\xFF\xFEH\0i", 5), -1, "UTF-16LE"},         // cut in a unit
        {std::string("\xFF\xFE\x3D\xD8H\0", 6), -1, "UTF-16LE"},  // lone surrogate
    };
    for (const Case &c : cases) {
        std::string utf8, why;
        EXPECT_EQ(edge_decode(c.bytes, utf8, why), c.result) << c.utf8;
        if (c.result == 1)
            EXPECT_EQ(utf8, c.utf8);
        else
            EXPECT_NE(why.find(c.utf8), std::string::npos) << why;
    }
}

// What a client of the link sends in Shift-JIS is read as its UTF-8 form
// would be: typographic quotes in their ASCII form, tokens held.
TEST(EdgeText, ShiftJisTextIsReadAsItsUtf8Form)
{
    EdgeLine text;
    ASSERT_EQ(edge_text_in_sjis("\x81\x67No.\x81\x68 Pay \\1000 to a@b.org\x81\x41", text), 1);
    EXPECT_EQ(text.sjis, "\"No.\" Pay ZqXaa to ZqXab\x81\x41");
    EXPECT_EQ(edge_text_out_sjis("ZqXabにZqXaaを払え。\r\n", text), "a@b.orgに\\1000を払え。\r\n");
    EXPECT_EQ(edge_text_in_sjis("bad \xFF byte", text), -1);
    EXPECT_EQ(text.sjis, "");
}

// A placeholder is sought only where a character begins; one the answer
// lost comes before the line ends that close it.
TEST(EdgeText, ShiftJisAnswersAreReadByCharacter)
{
    EdgeLine text;
    ASSERT_EQ(edge_text_in_sjis("See x.org", text), 1);
    // 0x83 0x5A is one character whose second byte reads "Z".
    EXPECT_EQ(edge_text_out_sjis("\x83ZqXaa\r\n", text), "\x83ZqXaa x.org\r\n");
}

TEST(EdgeText, WhatFindsNoRoomIsToldByLine)
{
    std::string many;
    for (int i = 0; i <= EDGE_HELD_CAPACITY; ++i)
        many += u8s(u8"😀 ");
    EdgeLine text;
    edge_text_in_lines("first\n" + many, text);
    EXPECT_EQ(static_cast<int>(text.held.size()), EDGE_HELD_CAPACITY);
    ASSERT_EQ(text.problems.size(), 1u);
    EXPECT_EQ(text.problems[0].line, 2);
    const std::string emoji = u8s(u8"😀");
    EXPECT_NE(text.problems[0].what.find(emoji), std::string::npos) << text.problems[0].what;
}

}  // namespace
