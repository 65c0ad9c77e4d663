// List markers at the start of a line's text (no dictionaries open, so no
// letter is a name initial).
#include <gtest/gtest.h>

#include "cutter/list_marker.h"

namespace {

// Runs match_list_marker over a table of line beginnings and checks its return value, 1 or -1, and
// for a match also the width and kind it stores through its pointers.
struct MarkerCase {
    const char *text;
    int width;  // -1: no marker
    int kind;
};

// Widths are in bytes. Plain and closed markers include the blanks behind them: "12." with four
// blanks gives 7, while six blanks make it no marker. Enclosed ones stop at the bracket, so "(12)
// Text" gives 4.
const MarkerCase marker_cases[] = {
    {"1. Introduction", 3, LM_PLAIN},
    {"1.Introduction", -1, 0},
    {"3 apples", -1, 0},
    {"3 Apples", 2, LM_PLAIN},
    {"(a) text", 3, LM_ENCLOSED},
    {"a) text", 3, LM_CLOSED},
    {"[C] text", 3, LM_ENCLOSED},
    {"12.      x", -1, 0},
    {"12.    x", 7, LM_PLAIN},
    {"a. text", 3, LM_PLAIN},
    {"*bold", 1, LM_PLAIN},
    {"-bold", -1, 0},
    {"-  x", 3, LM_PLAIN},
    {"\x81\x45 x", 3, LM_PLAIN},
    {"1.2.3 Scope", 6, LM_PLAIN},
    {"1.2. Scope", 5, LM_PLAIN},
    {"(1.2.3) Scope", 7, LM_ENCLOSED},
    {"1.5 Text", 4, LM_PLAIN},
    {"(12) Text", 4, LM_ENCLOSED},
    {"(1", -1, 0},
    {"(1)", -1, 0},
    {"A-1 Part", 4, LM_PLAIN},
    {"(b-12) part", 6, LM_ENCLOSED},
    {"1-a. part", 5, LM_PLAIN},
    {"1-2 Part", 4, LM_PLAIN},
    {"A1 Part", 3, LM_PLAIN},
    {"A.1. Part", 5, LM_PLAIN},
    {"1a) part", 4, LM_CLOSED},
    {"1.a part", 4, LM_PLAIN},
    {".* x", 3, LM_PLAIN},
    {"*. x", 3, LM_PLAIN},
    {"B. Lincoln", 3, LM_PLAIN},
    {"word", -1, 0},
    {"", -1, 0},
};

class Markers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(Markers, WidthAndKind)
{
    const MarkerCase &c = GetParam();
    int width = 0, kind = -1;
    int r = match_list_marker(0, c.text, &width, &kind);
    // Rows without a marker stop here, so their kind of 0 is a filler that is never compared.
    if (c.width < 0) {
        EXPECT_EQ(r, -1) << c.text;
        return;
    }
    ASSERT_EQ(r, 1) << c.text;
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(kind, c.kind) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, Markers, ::testing::ValuesIn(marker_cases));

}  // namespace
