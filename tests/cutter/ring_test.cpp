// The ring of lines on generated long inputs: refills, the 48-line limit,
// long lines and pieces of over-long sentences.
#include <gtest/gtest.h>

#include <string>

#include "cut_support.h"

namespace {

std::string numbered(const char *prefix, int i)
{
    char b[32];
    std::snprintf(b, sizeof b, "%s%04d", prefix, i);
    return b;
}

TEST(Ring, ThousandsOfLinesKeepOrderAndBreaks)
{
    // Sentence i follows i % 4 empty lines, over many refills of both halves.
    std::string text;
    std::vector<Piece> want;
    for (int i = 0; i < 2500; ++i) {
        int empty = i % 4;
        text += std::string(static_cast<size_t>(empty), '\n');
        std::string s = "Sentence " + numbered("", i) + ".";
        text += std::string(static_cast<size_t>(i % 3), ' ') + s + "\n";
        want.push_back({1 + empty, i % 3, s});
    }
    CutResult r = cut_text(text);
    EXPECT_EQ(r.result, 2500);
    EXPECT_EQ(r.pieces, want);
}

TEST(Ring, ManyEmptyLinesAreCountedNotWrapped)
{
    std::string text = "First.\n" + std::string(250, '\n') + "Second.\n";
    std::vector<Piece> p = cut(text);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1], (Piece{251, 0, "Second."}));
    // a byte holds no more than 255: the count is capped
    text = "First.\n" + std::string(400, '\n') + std::string(300, ' ') + "Second.\n";
    p = cut(text);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1], (Piece{255, 255, "Second."}));
}

TEST(Ring, SentenceEndsAtItsFortyNinthLine)
{
    std::string text, first;
    for (int i = 1; i <= 60; ++i) {
        std::string line = numbered("line ", i) + " of a paragraph that never ends with any mark";
        text += line + "\n";
        if (i <= 48)
            first += line + " ";
    }
    text += "\n";
    CutResult r = cut_text(text);
    std::string rebuilt;
    size_t second = 0;
    while (second < r.pieces.size() && r.pieces[second].text.rfind("line 0049", 0) != 0)
        rebuilt += (rebuilt.empty() ? "" : " ") + r.pieces[second++].text;
    ASSERT_LT(second, r.pieces.size());
    EXPECT_EQ(rebuilt, first);  // ending in the blank of its last line join
    EXPECT_EQ(r.pieces[second].breaks, 0);
    EXPECT_EQ(r.pieces[second].blanks, 0);
    for (size_t i = 1; i < second; ++i)
        EXPECT_EQ(r.pieces[i].breaks + r.pieces[i].blanks, 0) << "later pieces carry 0 and 0";
}

TEST(Ring, LongWordIsCutIntoPieces)
{
    std::string word(600, 'x');
    std::vector<Piece> p = cut(word + "\n\n");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].text, std::string(511, 'x'));
    EXPECT_EQ(p[1], (Piece{0, 0, std::string(89, 'x')}));
}

TEST(Ring, LongSentenceIsCutAtItsLastBlank)
{
    std::string s;
    while (s.size() < 1200)
        s += "many words ";
    s += "end.";
    std::vector<Piece> p = cut(s);
    ASSERT_GE(p.size(), 3u);
    std::string rebuilt;
    for (const Piece &x : p) {
        EXPECT_LE(x.text.size(), 511u);
        EXPECT_NE(x.text.back(), ' ');
        rebuilt += (rebuilt.empty() ? "" : " ") + x.text;
    }
    EXPECT_EQ(rebuilt, s);
}

TEST(Ring, LineOf40000BytesBecomesTwoLines)
{
    std::string line;
    while (line.size() < 40000)
        line += "abcd ";
    line.resize(40000);
    std::vector<Piece> p = cut(line + "\n\n");
    size_t letters = 0;
    for (const Piece &x : p)
        for (char c : x.text)
            letters += c != ' ';
    EXPECT_EQ(letters, 32000u);
}

TEST(Ring, LongParagraphPerLineCuts)
{
    // 100 lines of 2 KB each do not fit a half's first 100000 bytes.
    std::string text;
    int sentences = 0;
    for (int i = 0; i < 100; ++i) {
        std::string line;
        while (line.size() < 2000) {
            line += "This is sentence " + numbered("", sentences++) + " of a long paragraph. ";
        }
        text += line + "\n";
    }
    CutResult r = cut_text(text);
    EXPECT_EQ(r.result, sentences);
    ASSERT_EQ(static_cast<int>(r.pieces.size()), sentences);
    EXPECT_EQ(r.pieces.back().text, "This is sentence " + numbered("", sentences - 1) + " of a long paragraph.");
}

}  // namespace
