// The text table files of the analysis: connection matrix, reverse
// endings, category matrix, and the load arena.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/am_init.h"
#include "analysis/lex_scan.h"

namespace {

// The rewind is needed because the loaders read from the current position, which stands at the end
// after the write.
std::FILE *text_file(const std::string &s)
{
    std::FILE *f = std::tmpfile();
    std::fwrite(s.data(), 1, s.size(), f);
    std::rewind(f);
    return f;
}

TEST(ConnectionMatrix, RowsBitsAndErrors)
{
    struct Case {
        const char *file;
        int load;
        int a, b, connects;
    };
    // A line holds the row of code a in hex digits, highest bit first, and bit n stands for code b
    // = n + 1. In "   8" the three blanks give 12 zero bits, so the set bit is number 12 and
    // answers for b = 13, while b = 4 stays clear.
    const Case cases[] = {
        {"80\n", 1, 1, 1, 1},  // row 1, bit 0 is left code 1
        {"80\n", 1, 1, 2, 0},
        {"01\n", 1, 1, 8, 1},
        {"\n4\n", 1, 2, 2, 1},   // odd count: "4" is 0x40
        {"   8\n", 1, 1, 4, 0},  // blanks count as 0
        {"   8\n", 1, 1, 13, 1},
        {"80", 1, 1, 1, 0},  // a last line without a line break is not read
        {"80\r\n", 1, 1, 1, 1},
        {"8G\n", -100, 0, 0, 0},
        {"80\n", 1, 1, 0, 0},    // code 0 connects nothing
        {"80\n", 1, 257, 1, 0},  // outside 0 to 256
    };
    for (const Case &c : cases) {
        // Each case starts from a reset module, so its answers have to come from its own file.
        lex_reset_module();
        std::FILE *f = text_file(c.file);
        EXPECT_EQ(emat_load(f), c.load) << c.file;
        std::fclose(f);
        if (c.load == 1) {
            EXPECT_EQ(emat_connects(c.a, c.b), c.connects) << c.file << " " << c.a << "," << c.b;
        }
    }
}

TEST(ConnectionMatrix, OnlyFirstSixtyFourCharactersCount)
{
    lex_reset_module();
    // Sixty-four digits of four bits cover codes 1 to 256. The FF behind them must not spill back
    // into the row, so code 256 still reads 0.
    std::string row(64, '0');
    row += "FF\n";
    std::FILE *f = text_file(row);
    ASSERT_EQ(emat_load(f), 1);
    std::fclose(f);
    EXPECT_EQ(emat_connects(1, 256), 0);
}

struct RevCase {
    const char *file;
    int result;
    int count;
    const char *first_ending;
    const char *first_tag;
    int first_form;
};

// Endings are stored backwards, "de" for -ed, and cut to nine characters. A tag needs the [index]
// line before it and no trailing blank; otherwise the tag line is itself counted as an ending,
// with an empty tag and form -1.
const RevCase rev_cases[] = {
    {"[index]\n_verbed\nde\ndei\n", 1, 2, "de", "_verbed", 3},
    {"; comment\n\n[index]\n_adj\nelba ; able\n", 1, 1, "elba", "_adj", 5},
    {"[index]\n_adj \nde\n", 1, 2, "_adj", "", -1},  // not a section header
    {"[other]\n_adj\nde\n", 1, 2, "_adj", "", -1},
    {"[index]\r\n_nouns\r\nsre\r\n", 1, 1, "sre", "_nouns", 7},
    {"[index]\n_verb\nabcdefghijkl\n", 1, 1, "abcdefghi", "_verb", 1},
};

TEST(ReverseEndings, Sections)
{
    for (const RevCase &c : rev_cases) {
        am_reset_module();
        am.revdata_file = text_file(c.file);
        EXPECT_EQ(revdata_load(), c.result) << c.file;
        ASSERT_EQ(am.revdata_count, c.count) << c.file;
        EXPECT_STREQ(am.revdata[0].ending, c.first_ending) << c.file;
        EXPECT_STREQ(am.revdata[0].tag, c.first_tag) << c.file;
        EXPECT_EQ(am.revdata[0].form, c.first_form) << c.file;
    }
}

TEST(ReverseEndings, FiftyFirstEntryFails)
{
    // The table takes 50 endings; one more fails the whole load.
    std::string file = "[index]\n_verb\n";
    for (int i = 0; i < 51; ++i)
        file += "x\n";
    am_reset_module();
    am.revdata_file = text_file(file);
    EXPECT_EQ(revdata_load(), -100);
}

TEST(ReverseEndings, LongestEndingGivesThePair)
{
    am_reset_module();
    lex_reset_module();
    am.revdata_file = text_file("[index]\n_verbed\nde\n[index]\n_verbs\ns\n[index]\n_nouns\nsde\n");
    ASSERT_EQ(revdata_load(), 1);
    struct Case {
        const char *reversed;
        int result;
        int left, right;
    };
    // Words are passed reversed, so an ending is matched as a prefix. "sdefrolb" begins with both
    // "s" and "sde", and the longer one supplies the pair 1, 12.
    const Case cases[] = {
        {"defrolb", 1, 5, 53},   // blorfed
        {"sdefrolb", 1, 1, 12},  // the longest ending wins
        {"SKROW", 1, 5, 57},     // tried again lower-cased
        {"xyz", -1, 0, 0},
    };
    for (const Case &c : cases) {
        // The lookup writes its pair and end position into this shared candidate. With start at 0,
        // the end is the index of the word's last character.
        lex.cand.w.start = 0;
        EXPECT_EQ(revdata_lookup(c.reversed), c.result) << c.reversed;
        if (c.result == 1) {
            EXPECT_EQ(lex.cand.w.pairs[0][0], c.left) << c.reversed;
            EXPECT_EQ(lex.cand.w.pairs[0][1], c.right) << c.reversed;
            EXPECT_EQ(lex.cand.w.end, static_cast<int>(std::strlen(c.reversed)) - 1);
        }
    }
}

TEST(LoadArena, RoundsAndStaysExhausted)
{
    am_reset_module();
    unsigned char *a = static_cast<unsigned char *>(load_alloc(5));
    unsigned char *b = static_cast<unsigned char *>(load_alloc(8));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(am.arena_fill, 16);
    // 5 bytes were rounded up to 8, so 16 are in use. Filling the arena exactly is refused, and
    // after that refusal even 4 bytes fail until the module is reset.
    EXPECT_EQ(load_alloc(AM_LOAD_ARENA_SIZE - 16), nullptr);  // reaches 50000 exactly
    EXPECT_EQ(load_alloc(4), nullptr);
    am_reset_module();
    EXPECT_NE(load_alloc(AM_LOAD_ARENA_SIZE - 8), nullptr);
}

}  // namespace
