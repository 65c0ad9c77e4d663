/*
 * Runs tables of decimal numbers held as text through the numeral routines and compares the answer
 * code and the resulting text. The shifting, trimming, grouping and adding routines fill a
 * caller's buffer, while the scaling one rewrites its argument in place. An answer of 1 goes with
 * a written result and -1 with a refusal, after which the output is not looked at. The comparison
 * answers 1 or 0.
 */
#include "builtins/numeral_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(NumeralText, ShiftPoint)
{
    struct Case {
        const char *s;
        // Positive moves the point right and negative left: "1.2345" by 2 is "123.45", and "5" by
        // -3 is ".005", with no zero before the point.
        int n;
        const char *want;  // none: refused
    } cases[] = {
        {"1.5", 3, "1500"},   {"1.2345", 2, "123.45"}, {"0.5", 1, "5"},     {"0.05", 1, "0.5"},
        {"12.5", -1, "1.25"}, {"5", -3, ".005"},       {"1.5", 1, "15"},    {"250", 0, "250"},
        {"0.00", 4, "0.00"},  {"12", 2, "1200"},       {"123", -1, "12.3"}, {"1.25", -1, ".125"},
        {"9", 95, nullptr},
    };
    for (const Case &c : cases) {
        char out[numeral_text_capacity];
        int r = numeral_shift_point(c.s, c.n, out);
        if (!c.want) {
            EXPECT_EQ(r, -1) << c.s << " by " << c.n;
            continue;
        }
        ASSERT_EQ(r, 1) << c.s << " by " << c.n;
        EXPECT_STREQ(out, c.want) << c.s << " by " << c.n;
    }
}

TEST(NumeralText, TrimZeros)
{
    struct Case {
        const char *s;
        int r;
        const char *want;
    } cases[] = {{"2.500", 1, "2.5"}, {"3.00", 1, "3."}, {"250", 0, ""}, {"1.05", 1, "1.05"}};
    for (const Case &c : cases) {
        // Starts empty because "250" answers 0 and its row expects "", which an unset buffer could
        // not give if nothing is written.
        char out[numeral_text_capacity] = "";
        EXPECT_EQ(numeral_trim_zeros(c.s, out), c.r) << c.s;
        EXPECT_STREQ(out, c.want) << c.s;
    }
}

TEST(NumeralText, KanjiUnits)
{
    // Digits are grouped by four from the right. In "105000000" the groups are 1, 0500 and 0000:
    // the middle one keeps its zero and the last vanishes, yet the final 0005 of "10005" shrinks
    // to 5.
    struct Case {
        const char *s, *want;  // want none: refused
    } cases[] = {
        {"123456789", "1億2345万6789"},
        {"100000000", "1億"},
        {"10005", "1万5"},
        {"-12,000", "-1万2000"},
        {"12345.67", "1万2345.67"},
        {"105000000", "1億0500万"},
        {"12a", "12a"},
        {"0", "0"},
        {"1234567890123", "1兆2345億6789万123"},
        {"1.2.3", nullptr},
    };
    for (const Case &c : cases) {
        char out[numeral_text_capacity];
        int r = numeral_kanji_units(c.s, out);
        if (!c.want) {
            EXPECT_EQ(r, -1) << c.s;
            continue;
        }
        ASSERT_EQ(r, 1) << c.s;
        EXPECT_STREQ(out, c.want) << c.s;
    }
}

TEST(NumeralText, AddTimesTenAndCompare)
{
    struct Add {
        const char *a, *b, *want;
    } adds[] = {{"150", "2", "152"},
                {"99.5", "0.75", "100.25"},
                {"1", "", "1"},
                {"", "", ""},
                {"999", "1", "1000"}};
    for (const Add &c : adds) {
        char out[numeral_compose_limit + 2];
        ASSERT_EQ(numeral_add(c.a, c.b, out), 1);
        EXPECT_STREQ(out, c.want) << c.a << " + " << c.b;
    }
    struct Ten {
        const char *s;
        int k;
        const char *want;
    } tens[] = {{"1.5", 2, "150"}, {"1.5", 1, "15."}, {"1.25", 1, "12.5"},
                {"7", 3, "7000"},  {"3.", 1, "30"},   {"", 2, "00"}};
    for (const Ten &c : tens) {
        char buf[numeral_compose_limit + 2];
        // The routine works in place, so the literal needs a writable copy.
        std::strcpy(buf, c.s);
        ASSERT_EQ(numeral_times_ten(buf, c.k), 1);
        EXPECT_STREQ(buf, c.want) << c.s << " x10^" << c.k;
    }
    char big[numeral_compose_limit + 2] = "12";
    EXPECT_EQ(numeral_times_ten(big, numeral_compose_limit), -1);
    struct Cmp {
        const char *a, *b;
        // Strictly greater by value, not by character: "10" beats "9", equal texts give 0, and an
        // empty text is below "150".
        int greater;
    } cmps[] = {{"150", "", 1}, {"1", "2", 0}, {"10", "9", 1},
                {"", "", 0},    {"", "3", 0},  {"3", "3", 0}};
    for (const Cmp &c : cmps)
        EXPECT_EQ(numeral_greater(c.a, c.b), c.greater) << c.a << " > " << c.b;
}

}  // namespace
