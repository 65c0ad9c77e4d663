#include "platform/text_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

std::string u8s(const char8_t *s) { return std::string(reinterpret_cast<const char *>(s)); }

// Narrow literals are Shift-JIS at run time; u8 literals stay UTF-8.
struct Pair {
    const char *sjis;
    const char8_t *utf8;
};

const Pair pairs[] = {
    {"", u8""},
    {"plain ASCII", u8"plain ASCII"},
    {"翻訳が終了しました。", u8"翻訳が終了しました。"},
    {"ソ表", u8"ソ表"},  // trail byte 0x5C
    {"ｶﾀｶﾅ", u8"ｶﾀｶﾅ"},  // single-byte katakana
    {"①～", u8"①～"},    // code page 932 additions
};

TEST(TextConvert, RoundTrips)
{
    for (const Pair &p : pairs) {
        std::string out, back;
        ASSERT_EQ(sjis_to_utf8(p.sjis, out), 1) << p.sjis;
        EXPECT_EQ(out, u8s(p.utf8));
        ASSERT_EQ(utf8_to_sjis(out, back), 1);
        EXPECT_EQ(back, p.sjis);
    }
}

TEST(TextConvert, BadInputFailsStrictAndIsMarkedLossy)
{
    std::string out = "stale";
    EXPECT_EQ(sjis_to_utf8("ab\x81", out), -1);  // lead byte cut at the end
    EXPECT_EQ(out, "");
    EXPECT_EQ(utf8_to_sjis("\xC3\x28", out), -1);          // not UTF-8
    EXPECT_EQ(utf8_to_sjis("\xF0\x9F\x98\x80", out), -1);  // no Shift-JIS form
    EXPECT_EQ(sjis_to_utf8_lossy("ab\x81"), "ab?");
    EXPECT_EQ(sjis_to_utf8_lossy("x\xA0y"), "x?y");
}

// Descriptors are kept from one conversion to the next: each conversion
// starts in the initial state, also after one that failed in a shifted
// state, and more pairs of encodings than are kept still convert.
TEST(TextConvert, EveryConversionStartsAfresh)
{
    const std::string nihon = u8s(u8"日本"), shifted = "\x1b$B\x46\x7c\x4b\x5c\x1b(B";
    std::string out;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text_recode("ISO-2022-JP", "UTF-8", nihon + "\xFF", out), -1);
        ASSERT_EQ(text_recode("ISO-2022-JP", "UTF-8", nihon, out), 1);
        EXPECT_EQ(out, shifted) << "after failure " << i;
    }
    const char *const others[] = {"EUC-JP",      "UTF-16LE", "UTF-32BE",
                                  "ISO-2022-JP", "CP932",    "UTF-16BE"};
    for (int round = 0; round < 2; ++round)
        for (const char *to : others) {
            std::string there, back;
            ASSERT_EQ(text_recode(to, "UTF-8", nihon, there), 1) << to;
            ASSERT_EQ(text_recode("UTF-8", to, there, back), 1) << to;
            EXPECT_EQ(back, nihon) << to;
        }
}

TEST(TextConvert, FitNeverSplitsADoubleByteCharacter)
{
    const char *s = "a翻訳";  // 1 + 2 + 2 bytes
    struct Case {
        size_t cap, fit;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 3}, {5, 3}, {6, 5}, {99, 5}};
    for (const Case &c : cases)
        EXPECT_EQ(sjis_fit(s, std::strlen(s), c.cap), c.fit) << "cap " << c.cap;
}

// The lossy reading of at most two bytes as iconv reading them whole gives
// it: what converts, then '?' for the byte it stops at, then the rest.
std::string lossy_whole(std::string_view s)
{
    std::string out, first, second;
    if (text_recode("UTF-8", "CP932", s, out) == 1)
        return out;
    if (s.size() < 2)
        return "?";
    bool second_reads = text_recode("UTF-8", "CP932", s.substr(1), second) == 1;
    if (text_recode("UTF-8", "CP932", s.substr(0, 1), first) != 1)
        first = "?";
    return first + (second_reads ? second : "?");
}

// Every byte and every pair of bytes, read twice (the second time from what
// the first kept), and pairs inside a longer text.
TEST(TextConvert, LossyReadingOfEveryByteAndPair)
{
    for (int round = 0; round < 2; ++round)
        for (int a = 0; a < 256; ++a) {
            const std::string one(1, static_cast<char>(a));
            ASSERT_EQ(sjis_to_utf8_lossy(one), lossy_whole(one)) << "byte " << a;
            for (int b = 0; b < 256; ++b) {
                const std::string two = one + static_cast<char>(b);
                ASSERT_EQ(sjis_to_utf8_lossy(two), lossy_whole(two)) << a << " " << b;
            }
        }
    const std::string text = "ab\x82\xA0\x81\x7F\x82\xA0\xFFz\x81";
    EXPECT_EQ(sjis_to_utf8_lossy(text), "ab" + u8s(u8"あ") + "?\x7F" + u8s(u8"あ") + "?z?");
}

}  // namespace
