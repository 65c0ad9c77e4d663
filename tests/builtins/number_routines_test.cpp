/*
 * Checks the arithmetic, comparison and numeral-text routines by running them on small attribute
 * structures. Most cases are rows of one table, which bi_run_rows takes together with the expected
 * answers and resulting structure. Cases that need a generated text or a hand-made call have tests
 * of their own: the long denominator builds its row in a loop, and the last test fills register 1
 * and calls bi_condition and bi_action directly.
 */
#include "bi_test_env.h"
#include "interpreter/builtin_slots.h"

#include <gtest/gtest.h>

namespace {

// A row holds a title, the slot, the number of inputs, the argument names with inputs first, the
// structure before, two expected answers and the structure after. In "subtract", A and B are the
// two inputs and OUT the output: 10 - 3 adds OUT 7. Where a row answering -1 gives a structure, it
// equals the one before, so a failure leaves no partial output. A null last field gives no
// structure to expect. Leaving out the output turns the keep routines into tests, and "keep
// greater, test stops early" succeeds at 6 before it reaches the compound.
const BiRow rows[] = {
    {"sum skips an input without a value", builtin_slot_of("bi_num_sum"), 3, {"A", "B", "C", "OUT"}, "#A.{3}#C.{4}", 1, 1,
     "#A.{3}#C.{4}#OUT.{7}"},
    {"sum of a compound fails", builtin_slot_of("bi_num_sum"), 1, {"A", "OUT"}, "#A.{X=Y}", -1, -1, "#A.{X=Y}"},
    {"sum without an output", builtin_slot_of("bi_num_sum"), 1, {"A"}, "#A.{3}", -1, -1, "#A.{3}"},
    {"subtract", builtin_slot_of("bi_num_subtract"), 2, {"A", "B", "OUT"}, "#A.{10}#B.{3}", 1, 1, "#A.{10}#B.{3}#OUT.{7}"},
    {"subtract below zero", builtin_slot_of("bi_num_subtract"), 2, {"A", "B", "OUT"}, "#A.{3}#B.{10}", 1, 1,
     "#A.{3}#B.{10}#OUT.{-7}"},
    {"product skips an absent input", builtin_slot_of("bi_num_mul"), 2, {"A", "B", "OUT"}, "#A.{2}", 1, 1,
     "#A.{2}#OUT.{2}"},
    {"division truncates", builtin_slot_of("bi_num_div"), 2, {"A", "B", "OUT"}, "#A.{7}#B.{2}", 1, 1,
     "#A.{7}#B.{2}#OUT.{3}"},
    {"division by zero fails", builtin_slot_of("bi_num_div"), 2, {"A", "B", "OUT"}, "#A.{7}#B.{0}", -1, -1,
     "#A.{7}#B.{0}"},
    {"modulo takes the sign of A", builtin_slot_of("bi_num_mod"), 2, {"A", "B", "OUT"}, "#A.{-7}#B.{3}", 1, 1,
     "#A.{-7}#B.{3}#OUT.{-1}"},
    {"modulo by zero fails", builtin_slot_of("bi_num_mod"), 2, {"A", "B", "OUT"}, "#A.{7}#B.{0}", -1, -1, "#A.{7}#B.{0}"},
    {"zero", builtin_slot_of("bi_num_is_zero"), 1, {"A"}, "#A.{0}", 1, 1, nullptr},
    {"not zero", builtin_slot_of("bi_num_is_zero"), 1, {"A"}, "#A.{5}", -1, -1, nullptr},
    {"positive", builtin_slot_of("bi_num_is_positive"), 1, {"A"}, "#A.{5}", 1, 1, nullptr},
    {"negative", builtin_slot_of("bi_num_is_negative"), 1, {"A"}, "#A.{-2}", 1, 1, nullptr},
    {"negative of a compound", builtin_slot_of("bi_num_is_negative"), 1, {"A"}, "#A.{X=Y}", -1, -1, nullptr},
    {"odd", builtin_slot_of("bi_num_is_odd"), 1, {"A"}, "#A.{3}", 1, 1, nullptr},
    {"negative numbers are never odd", builtin_slot_of("bi_num_is_odd"), 1, {"A"}, "#A.{-3}", -1, -1, nullptr},
    {"max skips compounds", builtin_slot_of("bi_num_max"), 3, {"A", "B", "C", "OUT"}, "#A.{5}#B.{X=Y}#C.{9}", 1, 1,
     "#A.{5}#B.{X=Y}#C.{9}#OUT.{9}"},
    {"max of nothing empties", builtin_slot_of("bi_num_max"), 1, {"A", "OUT"}, "#OUT.{4}", 1, 1, ""},
    {"min fails at a compound after a number", builtin_slot_of("bi_num_min"), 3, {"A", "B", "C", "OUT"},
     "#A.{5}#B.{X=Y}#C.{1}", -1, -1, "#A.{5}#B.{X=Y}#C.{1}"},
    {"keep less than", builtin_slot_of("bi_num_keep_lt"), 2, {"N", "B", "OUT"}, "#N.{5}#B.{1,7,3}", 1, 1,
     "#N.{5}#B.{1,7,3}#OUT.{1,3}"},
    {"keep less than, test", builtin_slot_of("bi_num_keep_lt"), 2, {"N", "B"}, "#N.{5}#B.{1,7,3}", 1, 1, nullptr},
    {"keep less than, none", builtin_slot_of("bi_num_keep_lt"), 2, {"N", "B", "OUT"}, "#N.{5}#B.{7,8}", -1, -1,
     "#N.{5}#B.{7,8}"},
    {"keep greater or equal", builtin_slot_of("bi_num_keep_ge"), 2, {"N", "B", "OUT"}, "#N.{5}#B.{5,4,6}", 1, 1,
     "#N.{5}#B.{5,4,6}#OUT.{5,6}"},
    {"keep greater, test stops early", builtin_slot_of("bi_num_keep_gt"), 2, {"N", "B"}, "#N.{5}#B.{6,X=Y}", 1, 1, nullptr},
    {"keep less or equal meets a compound", builtin_slot_of("bi_num_keep_le"), 2, {"N", "B", "OUT"}, "#N.{5}#B.{6,X=Y}", -1, -1,
     nullptr},
    {"add to each", builtin_slot_of("bi_num_add_each"), 2, {"A", "B", "OUT"}, "#A.{1,2}#B.{10}", 1, 1,
     "#A.{1,2}#B.{10}#OUT.{11,12}"},
    {"largest value", builtin_slot_of("bi_num_max_of"), 1, {"A", "OUT"}, "#A.{3,x,-9,12}", 1, 1, "#A.{3,x,-9,12}#OUT.{12}"},
    {"smallest value", builtin_slot_of("bi_num_min_of"), 1, {"A", "OUT"}, "#A.{3,x,-9,12}", 1, 1,
     "#A.{3,x,-9,12}#OUT.{-9}"},
    {"largest value, wrong count", builtin_slot_of("bi_num_max_of"), 1, {"A"}, "#A.{3}", -100, -100, nullptr},
    {"in ranges, bounds excluded", builtin_slot_of("bi_num_keep_in_ranges"), 2, {"A", "B", "OUT"}, "#A.{5,10}#B.{1=10}", 1, 1,
     "#A.{5,10}#B.{1=10}#OUT.{5}"},
    {"in ranges, a plain range fails", builtin_slot_of("bi_num_keep_in_ranges"), 2, {"A", "B", "OUT"}, "#A.{5}#B.{7}", -1, -1,
     nullptr},
    {"digit counts", builtin_slot_of("bi_num_digit_counts"), 1, {"A", "I", "F"}, "#A.{1234.56}", 1, 1, "#A.{1234.56}#I.{4}#F.{2}"},
    {"digit counts without a point", builtin_slot_of("bi_num_digit_counts"), 1, {"A", "I", "F"}, "#A.{123}", 1, 1,
     "#A.{123}#I.{3}#F.{0}"},
    {"shift the point", builtin_slot_of("bi_num_shift_point"), 2, {"A", "B", "OUT"}, "#A.{1.5}#B.{3}", 1, 1,
     "#A.{1.5}#B.{3}#OUT.{1500}"},
    {"shift the point left", builtin_slot_of("bi_num_shift_point"), 2, {"A", "B", "OUT"}, "#A.{12.5}#B.{-1}", 1, 1,
     "#A.{12.5}#B.{-1}#OUT.{1.25}"},
    {"shift of a compound", builtin_slot_of("bi_num_shift_point"), 2, {"A", "B", "OUT"}, "#A.{X=Y}#B.{1}", -100, -100, nullptr},
    {"trim zeros", builtin_slot_of("bi_num_trim_zeros"), 1, {"A", "OUT"}, "#A.{2.500}", 1, 1, "#A.{2.500}#OUT.{2.5}"},
    {"trim zeros without a point", builtin_slot_of("bi_num_trim_zeros"), 1, {"A", "OUT"}, "#A.{250}", 1, 1, "#A.{250}"},
    {"myriad units", builtin_slot_of("bi_num_to_kanji_units"), 1, {"A", "OUT"}, "#A.{123456789}", 1, 1,
     "#A.{123456789}#OUT.{1億2345万6789}"},
    {"myriad units keep a zero group's digits", builtin_slot_of("bi_num_to_kanji_units"), 1, {"A", "OUT"}, "#A.{105000000}", 1, 1,
     "#A.{105000000}#OUT.{1億0500万}"},
    {"compose a mantissa and a power", builtin_slot_of("bi_num_compose_numeral"), 1, {"N", "T", "S"}, "#N.{MANT.{1.5},EXP.{2}}", 1, 1,
     "#N.{MANT.{1.5},EXP.{2}}#T.{150}#S.{PL}"},
    {"compose a fraction", builtin_slot_of("bi_num_compose_numeral"), 1, {"N", "T", "S"}, "#N.{MANT.{1},DENOM.{2}}", 1, 1,
     "#N.{MANT.{1},DENOM.{2}}#T.{1/2}#S.{SIN}"},
    {"compose with an addend", builtin_slot_of("bi_num_compose_numeral"), 1, {"N", "T", "S"}, "#N.{MANT.{2},EXP.{3},PLUS.{MANT.{5}}}",
     1, 1, "#N.{MANT.{2},EXP.{3},PLUS.{MANT.{5}}}#T.{2005}#S.{PL}"},
};

// Similar routines differ on odd input, and the rows fix those differences. Max passes over a
// compound while min fails at one after a number; max without any value succeeds and removes an
// old OUT; trimming 250, which has no point, succeeds but writes no OUT.
TEST(NumberRoutines, Table)
{
    // For the numeral rows, 105000000 splits from the right into 1, 0500 and 0000: the last group
    // is dropped, while the middle one keeps its leading zero, giving 1億0500万. Composing takes
    // mantissa times ten to the power, plus any addend: 2 with power 3 and addend 5 gives 2005.
    bi_run_rows(rows, sizeof rows / sizeof rows[0]);
}

// A denominator too long for the composed text fails the composition.
TEST(NumberRoutines, ComposeRefusesALongDenominator)
{
    // One length that fits and one that doesn't: 10 digits must compose, 301 must answer -1.
    for (int len : {10, 301}) {
        std::string before = "#N.{MANT.{1},DENOM.{" + std::string(len, '7') + "}}";
        // The row keeps only a pointer into the text of before, so that string has to outlive the
        // run of the row.
        BiRow row{"long denominator", builtin_slot_of("bi_num_compose_numeral"), 1, {"N", "T", "S"}, before.c_str(), len < 300 ? 1 : -1,
                  len < 300 ? 1 : -1, nullptr};
        bi_run_rows(&row, 1);
    }
}

// These calls set the negated flag or an unusual argument list by hand, which the table rows have
// no field for.
TEST(NumberRoutines, NegatedTestsAndWrongCounts)
{
    bi_env_reset();
    bi_set(1, "#A.{3}");
    // A holds 3, which passes the odd test, so the negated condition must answer -1.
    BiCall odd{30, {{1, "A"}}, 1};
    odd.negated = true;
    EXPECT_EQ(bi_condition(odd), -1);
    // The first argument is still the odd number 3, so the -1 comes from the extra argument and
    // not from the value. A wrong count is a plain failure here, where the largest-value row
    // expects -100.
    BiCall two_args{30, {{1, "A"}, {1, "B"}}, 2};
    EXPECT_EQ(bi_condition(two_args), -1);
    // Arguments past the count are never read: an output named nowhere.
    BiCall mod_short{105, {{1, "A"}, {1, "A"}}, 2};
    // Both inputs are A, so the divisor is 3 and division by zero can't be the cause of the
    // failure; the call has no output to write to.
    EXPECT_EQ(bi_action(mod_short), -1);
}

} // namespace
