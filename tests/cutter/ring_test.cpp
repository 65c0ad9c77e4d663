// The ring of lines on generated long inputs: refills, the 48-line limit,
// long lines and pieces of over-long sentences.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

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
    for (size_t i = 1; i < second; ++i) {
        EXPECT_EQ(r.pieces[i].breaks, 0) << "piece " << i;
        EXPECT_EQ(r.pieces[i].blanks, 1) << "piece " << i << ": the blank it was cut at";
    }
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
        rebuilt +=
            (rebuilt.empty() ? "" : std::string(static_cast<size_t>(x.blanks), ' ')) + x.text;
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

// A sentence longer than a piece is cut behind its last clause boundary
// (a comma, or before a coordinator; a semicolon ends the sentence) and only without one at
// its last blank; the later pieces say that they continue it.
struct ClauseCutCase {
    const char *name;
    const char *clause;  // repeated past 600 bytes
    const char *ends;    // how the first piece ends
    const char *next;    // how the second begins
};

class ClauseCut : public ::testing::TestWithParam<ClauseCutCase> {};

TEST_P(ClauseCut, LineOf600BytesIsCutAtAClauseBoundary)
{
    const ClauseCutCase &c = GetParam();
    std::string s;
    while (s.size() < 600)
        s += c.clause;
    s += "the end.";
    std::vector<Piece> p = cut(s);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_LE(p[0].text.size(), 511u);
    EXPECT_EQ(p[0].text.substr(p[0].text.size() - std::strlen(c.ends)), c.ends) << p[0].text;
    EXPECT_EQ(p[1].text.substr(0, std::strlen(c.next)), c.next) << p[1].text;
    EXPECT_FALSE(p[0].continues);
    EXPECT_TRUE(p[1].continues);
    EXPECT_EQ(p[1].breaks, 0);
    EXPECT_EQ(p[1].blanks, 1);  // the blank it was cut at
    EXPECT_EQ(p[0].text + " " + p[1].text, s);
}

const ClauseCutCase clause_cut_cases[] = {
    {"comma", "the dog runs in the park, ", "the park,", "the dog"},
    {"coordinator", "the dog runs in the park and ", "the park", "and the dog"},
    {"no boundary", "word ", "word", "word"},
};
INSTANTIATE_TEST_SUITE_P(Table, ClauseCut, ::testing::ValuesIn(clause_cut_cases),
                         [](const ::testing::TestParamInfo<ClauseCutCase> &i) {
                             std::string n = i.param.name;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// A line longer than a record holds (32767 bytes) is cut by the reader at
// its last blank, and the records join as the text stood: no word is split
// and no line break appears where the reader cut.
TEST(Ring, LongLineKeepsItsWordsAndHasNoLineBreaks)
{
    // The first sentence is cut inside by the reader; in the second, whose
    // first word holds the record's limit, the cut falls behind a sentence.
    for (const std::string sentence :
         {"Word indeed went home today.", "Extraordinary things happen today."}) {
        std::string line;
        int count = 0;
        while (line.size() < 100000) {
            line += sentence + " ";
            ++count;
        }
        std::vector<Piece> p = cut(line + "\n");
        ASSERT_EQ(static_cast<int>(p.size()), count) << sentence;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].text, sentence) << "piece " << i;
            EXPECT_EQ(p[i].breaks, i == 0 ? 1 : 0) << "piece " << i;
            EXPECT_EQ(p[i].blanks, i == 0 ? 0 : 1) << "piece " << i;
        }
    }
}

// The answer of a piece that a later piece continues ends in a comma, not
// a full stop; any other ending stays.
TEST(Ring, ContinuedAnswerEndsInAComma)
{
    const struct {
        std::string answer, joined;
    } cases[] = {
        {"\x94\x4c\x82\xcd\x91\x96\x82\xe9\x81\x42",
         "\x94\x4c\x82\xcd\x91\x96\x82\xe9\x81\x41"},  // 。 -> 、
        {"dog", "dog"},
        {"\x81\x42\x81\x40", "\x81\x42\x81\x40"},  // a full stop not at the end
        {"", ""},
    };
    for (const auto &c : cases) {
        std::string a = c.answer;
        a.resize(static_cast<size_t>(sentcut_join_continued(a.data(), static_cast<int>(a.size()))));
        EXPECT_EQ(a, c.joined);
    }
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
    EXPECT_EQ(r.pieces.back().text,
              "This is sentence " + numbered("", sentences - 1) + " of a long paragraph.");
}

}  // namespace
