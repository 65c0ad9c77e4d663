#include "platform/edge_text.h"
#include "platform/sjis_closest.h"

#include <gtest/gtest.h>

#include <cstdio>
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

namespace {

// The bytes of s, escaped where not plain ASCII.
std::string escaped(const std::string &s)
{
    std::string out;
    for (char c : s) {
        unsigned char b = static_cast<unsigned char>(c);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        out += b >= 0x20 && b < 0x7F && b != '\\' ? std::string(1, c) : std::string(hex);
    }
    return out;
}

// Everything reading a line yields: the text, the engine's text, the held
// texts and the problems.
std::string reading_of(const EdgeLine &line)
{
    std::string all = line.utf8 + "|" + line.sjis;
    for (const std::string &h : line.held)
        all += "|held " + h;
    for (const EdgeProblem &p : line.problems)
        all += "|" + std::to_string(p.line) + " " + p.what;
    return escaped(all);
}

// Runs of plain bytes and single characters of every kind read alike:
// controls, bad bytes, cut sequences, characters without a Shift-JIS form.
TEST(EdgeText, MixedBytesReadAsBefore)
{
    struct Case {
        std::string in;
        bool lines;
        const char *reading;
        const char *out_of_sjis;  // the line's engine text read back
    } cases[] = {
        {"plain words, with stops!", false, "plain words, with stops!|plain words, with stops!",
         "plain words, with stops!"},
        {std::string("tab\there\x01\x7F del\0end", 18), false,
         "tab here   del end|tab here   del end", "tab here   del end"},
        {"bad \xFF\xFE bytes \xC3", false,
         "bad \\xEF\\xBF\\xBD\\xEF\\xBF\\xBD bytes \\xEF\\xBF\\xBD|bad ZqXaa bytes ZqXab|held "
         "\\xEF\\xBF\\xBD\\xEF\\xBF\\xBD|held \\xEF\\xBF\\xBD|1 byte 0xFF is not UTF-8 (read as "
         "U+FFFD)|1 byte 0xFE is not UTF-8 (read as U+FFFD)|1 byte 0xC3 is not UTF-8 (read as "
         "U+FFFD)",
         "bad \\xEF\\xBF\\xBD\\xEF\\xBF\\xBD bytes \\xEF\\xBF\\xBD"},
        {"x\xC2\x85y \xC2\xA0z \xED\xA0\x80s", false,
         "x y \\xC2\\xA0z \\xEF\\xBF\\xBD\\xEF\\xBF\\xBD\\xEF\\xBF\\xBDs|x y  z ZqXaa s|held "
         "\\xEF\\xBF\\xBD\\xEF\\xBF\\xBD\\xEF\\xBF\\xBD|1 byte 0xED is not UTF-8 (read as "
         "U+FFFD)|1 byte 0xA0 is not UTF-8 (read as U+FFFD)|1 byte 0x80 is not UTF-8 (read as "
         "U+FFFD)",
         "x y  z \\xEF\\xBF\\xBD\\xEF\\xBF\\xBD\\xEF\\xBF\\xBDs"},
        {"glued\xF0\x9F\x98\x80word \xE2\x80\x8B \xE2\x80\x9Cq\xE2\x80\x9D", false,
         "glued\\xF0\\x9F\\x98\\x80word \\xE2\\x80\\x8B \\xE2\\x80\\x9Cq\\xE2\\x80\\x9D|glued "
         "ZqXaa word  \"q\"|held \\xF0\\x9F\\x98\\x80",
         "glued\\xF0\\x9F\\x98\\x80word  \"q\""},
        {"\xEF\xBD\xB1 kana \xE3\x81\x82\xE3\x81\x84 \xCE\xA9", false,
         "\\xEF\\xBD\\xB1 kana \\xE3\\x81\\x82\\xE3\\x81\\x84 \\xCE\\xA9|\\xB1 kana "
         "\\x82\\xA0\\x82\\xA2 \\x83\\xB6",
         "\\xEF\\xBD\\xB1 kana \\xE3\\x81\\x82\\xE3\\x81\\x84 \\xCE\\xA9"},
        {"one\r\ntwo\tthree\rfour\n\xFF five\n", true,
         "one\\x0Atwo three four\\x0A\\xEF\\xBF\\xBD five\\x0A|one\\x0Atwo three four\\x0AZqXaa "
         "five\\x0A|held \\xEF\\xBF\\xBD|3 byte 0xFF is not UTF-8 (read as U+FFFD)",
         "one\\x0Atwo three four\\x0A\\xEF\\xBF\\xBD five\\x0A"},
        {"zqx ZQJ \xF0\x9F\x98\x80 $40 \xE2\x82\xAC"
         "5 million",
         false,
         "zqx ZQJ \\xF0\\x9F\\x98\\x80 $40 \\xE2\\x82\\xAC5 million|zqx ZQJ ZvQaa 40 dollars 5 "
         "million euros|held \\xF0\\x9F\\x98\\x80",
         "zqx ZQJ \\xF0\\x9F\\x98\\x80 40 dollars 5 million euros"},
    };
    for (const Case &c : cases) {
        EdgeLine line;
        if (c.lines)
            edge_text_in_lines(c.in, line);
        else
            edge_text_in(c.in, line);
        EXPECT_EQ(reading_of(line), c.reading) << escaped(c.in);
        EXPECT_EQ(escaped(edge_text_out(line.sjis, line)), c.out_of_sjis) << escaped(c.in);
    }
}

// Shift-JIS answers with bad bytes, cut characters and the user area.
TEST(EdgeText, ShiftJisAnswersWithBadBytesReadAsBefore)
{
    struct Case {
        std::string sjis;
        const char *utf8;
    } cases[] = {
        {"\x82\xA0\x82\xA2 ok \x5C\x7E", "\\xE3\\x81\\x82\\xE3\\x81\\x84 ok \\x5C~"},
        {"\x82\xA0\x82", "\\xE3\\x81\\x82?"},
        {"\x80\xFF\xA0 \x81\x7F \x81", "??? ?\\x7F ?"},
        {"\xF0\x40\xA1\xDF\x87\x40\xFA\x40",
         "\\xEE\\x80\\x80\\xEF\\xBD\\xA1\\xEF\\xBE\\x9F\\xE2\\x91\\xA0\\xE2\\x85\\xB0"},
        {std::string("a\0b\x83\x41", 5), "a\\x00b\\xE3\\x82\\xA2"},
    };
    EdgeLine none;
    for (const Case &c : cases) {
        EXPECT_EQ(escaped(edge_text_out(c.sjis, none)), c.utf8) << escaped(c.sjis);
    }
}

}  // namespace
