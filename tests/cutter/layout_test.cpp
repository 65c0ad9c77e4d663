// The line-break rules between two lines of text, and the column analysis
// on small grids, seen by their outcome: the pieces a text is cut into.
#include <gtest/gtest.h>

#include "cut_support.h"

namespace {

// Checks where text is split, using the strings that texts() returns. Each row of the table holds
// one line break, and a single parameterized test expects one piece or two from it. The Columns
// tests pass small grids and compare the cells themselves, left to right and row by row.
struct BreakCase {
    const char *name;
    const char *text;  // two lines, then an empty line
    bool joined;       // one sentence across the break
    // Passed to texts() with the text: 40, except in the row with 0, where "Title" and "Author"
    // join although both are short.
    int width;
};

// Some rows differ in one feature to isolate a rule: a comma after "chars" is all that turns the
// upper-case row from two pieces into one. The last row leaves out the closing newlines, so
// nothing follows its second line.
const BreakCase break_cases[] = {
    {"short line ends", "Short heading\nThe body text that follows the heading line here.\n\n",
     false, 40},
    {"no short lines with width 0", "Title\nAuthor\n\n", true, 0},
    {"same indent and full goes on",
     "The committee discussed the proposal for a long time\nand finally agreed to send it back to "
     "them.\n\n",
     true, 40},
    {"continuation under a marker's text",
     "1. The first item of the list is quite long indeed\n   and goes on in the next line of the "
     "item.\n\n",
     true, 40},
    {"lower case at column 8 goes on",
     "A line of more than forty characters in its text\n        continues here in lower case.\n\n",
     true, 40},
    {"indented upper-case paragraph after a heading ends",
     "A heading of fifty characters without any period x\n    The paragraph starts here and is "
     "much longer than the "
     "heading above it.\n\n",
     false, 40},
    {"not full before upper case ends",
     "This line is rather short but over forty chars\nThe next line is very much longer than the "
     "line before it, "
     "by far more than a word.\n\n",
     false, 40},
    {"not full before lower case goes on",
     "This line is rather short but over forty chars\nand the next line is very much longer than "
     "the line before "
     "it, by far more.\n\n",
     true, 40},
    {"list marker on the next line ends",
     "The list below has two items that matter a lot\n- the first item of the list is here\n\n",
     false, 40},
    {"comma goes on",
     "This line is rather short but over forty chars,\nThe next line is very much longer than the "
     "line before it, "
     "by far more than a word.\n\n",
     true, 40},
    {"hyphenated word goes on",
     "This line is rather short but over forty inter-\nNational is the next word on the line, and "
     "more words.\n\n",
     true, 40},
    {"no line after the next goes on",
     "This line is rather short but over forty chars\nThe next line is very much longer than the "
     "line before it.",
     true, 40},
};

class Breaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(Breaks, JoinedOrCut)
{
    const BreakCase &c = GetParam();
    std::vector<std::string> t = texts(c.text, c.width);
    // Only the count is compared, so a row's text must offer no place to cut besides its line
    // break.
    EXPECT_EQ(t.size(), c.joined ? 1u : 2u) << ::testing::PrintToString(t);
}

INSTANTIATE_TEST_SUITE_P(Table, Breaks, ::testing::ValuesIn(break_cases), CaseName());

using Texts = std::vector<std::string>;

TEST(Columns, AlignedRowsCutIntoCells)
{
    // The cells start at columns 0, 7 and 13 in all three lines, which gives nine pieces.
    EXPECT_EQ(texts("Name   Age   City\n"
                    "John   23    York\n"
                    "Mary   31    Bath\n\n"),
              (Texts{"Name", "Age", "City", "John", "23", "York", "Mary", "31", "Bath"}));
}

TEST(Columns, ALoneLineHasNoColumnsButBlankRunsCut)
{
    EXPECT_EQ(texts("\nLeft          Right\n\n"), (Texts{"Left", "Right"}));
    // Three blanks are too few to cut a lone line; they shrink to one inside the piece.
    EXPECT_EQ(texts("\nLeft   Right\n\n"), (Texts{"Left Right"}));
}

TEST(Columns, SingleBlanksMakeNoColumns)
{
    // The blank stands at column 5 in all three lines, yet a single blank makes no column gap.
    EXPECT_EQ(texts("Alpha Beta\nGamma Delta\nOmega Theta\n\n"),
              (Texts{"Alpha Beta", "Gamma Delta", "Omega Theta"}));
}

TEST(Columns, HeadingTakesItsColumnsAcrossARuleLine)
{
    Texts t = texts("Name   Age   City\n"
                    "----------------------\n"
                    "John   23    York\n"
                    "Mary   31    Bath\n\n");
    // Keeps begin() + 3 within the vector; pieces from the rule line may lie between the two
    // compared ranges.
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(Texts(t.begin(), t.begin() + 3), (Texts{"Name", "Age", "City"}));
    EXPECT_EQ(Texts(t.end() - 6, t.end()), (Texts{"John", "23", "York", "Mary", "31", "Bath"}));
}

TEST(Columns, ALineUnderARowInheritsItsColumns)
{
    // Mon and Rome start at columns 7 and 13 like the cells above them; the blank first cell
    // yields no piece.
    EXPECT_EQ(texts("Name   Age   City\n"
                    "John   23    York\n"
                    "       Mon   Rome\n\n"),
              (Texts{"Name", "Age", "City", "John", "23", "York", "Mon", "Rome"}));
}

}  // namespace
