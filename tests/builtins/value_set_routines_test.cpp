/*
 * Runs the value-set builtins on small attribute texts and checks their answers and the attributes
 * left behind. Most cases are table rows handed to a shared runner; a second test adds a name
 * joined from two values, an unbound variable and negated calls. A routine such as intersection
 * works as a test when the call has inputs only and writes its result when an output follows. That
 * changes the answer: with nothing in common the test gives -1, while the writing form empties the
 * output and gives 1.
 */
#include "bi_test_env.h"
#include "interpreter/builtin_slots.h"

#include <gtest/gtest.h>

namespace {

// The number after the slot counts the inputs and names beyond it are outputs, so A, B, OUT with 2
// reads A and B and writes OUT. Then come the starting text, two expected answers and the
// resulting text, or nullptr where none is stated. In the counting row a, b and c plus the valued
// sub-nodes S and T make 5, and U, having no value, is left out. {a,a} and {a,b} have the same
// length but differ, as b is missing on the left. Choosing takes Y when P and V share a value,
// otherwise N.
const BiRow rows[] = {
    {"intersection, test", builtin_slot_of("bi_val_intersect"), 2, {"A", "B"}, "#A.{x,y}#B.{y,z}", 1, 1, nullptr},
    {"intersection, nothing common", builtin_slot_of("bi_val_intersect"), 2, {"A", "B"}, "#A.{x}#B.{z}", -1, -1, nullptr},
    {"intersection writes the common values", builtin_slot_of("bi_val_intersect"), 2, {"A", "B", "OUT"}, "#A.{x,y}#B.{y,z}", 1, 1,
     "#A.{x,y}#B.{y,z}#OUT.{y}"},
    {"intersection with nothing common empties", builtin_slot_of("bi_val_intersect"), 2, {"A", "B", "OUT"}, "#A.{x}#B.{z}#OUT.{q}",
     1, 1, "#A.{x}#B.{z}"},
    {"valueless sub-nodes count as content", builtin_slot_of("bi_val_intersect"), 2, {"A", "B"}, "#A.{S.{}}#B.{x}", -1, -1, nullptr},
    {"intersection needs two inputs", builtin_slot_of("bi_val_intersect"), 1, {"A"}, "#A.{x}", -100, -100, nullptr},
    {"union", builtin_slot_of("bi_val_union"), 2, {"A", "B", "OUT"}, "#A.{x,y}#B.{y,z}", 1, 1, "#A.{x,y}#B.{y,z}#OUT.{x,y,z}"},
    {"union, test of two empty", builtin_slot_of("bi_val_union"), 2, {"A", "B"}, "", -1, -1, nullptr},
    {"all set", builtin_slot_of("bi_val_all_set"), 2, {"A", "B"}, "#A.{x}#B.{S.{y}}", 1, 1, nullptr},
    {"not all set", builtin_slot_of("bi_val_all_set"), 2, {"A", "B"}, "#A.{x}", -1, -1, nullptr},
    {"none set", builtin_slot_of("bi_val_none_set"), 2, {"A", "B"}, "#C.{x}", 1, 1, nullptr},
    {"copy if set", builtin_slot_of("bi_val_copy_if_set"), 1, {"A", "OUT"}, "#A.{x}", 1, 1, "#A.{x}#OUT.{x}"},
    {"copy if set leaves the output", builtin_slot_of("bi_val_copy_if_set", 2), 1, {"A", "OUT"}, "#OUT.{q}", 1, 1, "#OUT.{q}"},
    {"copy or default empties", builtin_slot_of("bi_val_copy_or_default"), 2, {"D", "B", "OUT"}, "#OUT.{q}", 1, 1, ""},
    {"set default empties", builtin_slot_of("bi_val_set_default"), 2, {"D", "B", "OUT"}, "#OUT.{q}", 1, 1, ""},
    {"set default keeps a set value", builtin_slot_of("bi_val_set_default"), 2, {"D", "B", "OUT"}, "#D.{d}#B.{b}", 1, 1,
     "#D.{d}#B.{b}"},
    {"equal, both empty", builtin_slot_of("bi_val_equal"), 2, {"A", "B"}, "", 1, 1, nullptr},
    {"equal in any order", builtin_slot_of("bi_val_equal"), 2, {"A", "B"}, "#A.{a,b}#B.{b,a}", 1, 1, nullptr},
    {"mutual inclusion with repeats", builtin_slot_of("bi_val_equal"), 2, {"A", "B"}, "#A.{a,a}#B.{a,b}", -1, -1, nullptr},
    {"subsumes", builtin_slot_of("bi_val_subsumes"), 2, {"A", "B"}, "#A.{a,b}#B.{a}", 1, 1, nullptr},
    {"a sub-node without values is not subsumed", builtin_slot_of("bi_val_subsumes"), 2, {"A", "B"}, "#A.{a}#B.{a,S.{}}", -1, -1,
     nullptr},
    {"difference", builtin_slot_of("bi_val_difference"), 2, {"A", "B", "OUT"}, "#A.{a,b}#B.{b}", 1, 1, "#A.{a,b}#B.{b}#OUT.{a}"},
    {"difference, test of nothing left", builtin_slot_of("bi_val_difference"), 2, {"A", "B"}, "#A.{a}#B.{a}", -1, -1, nullptr},
    {"first values equal", builtin_slot_of("bi_val_first_eq"), 2, {"A", "B"}, "#A.{a,b}#B.{a}", 1, 1, nullptr},
    {"first value among", builtin_slot_of("bi_val_first_in"), 2, {"A", "B"}, "#A.{b}#B.{a,b}", 1, 1, nullptr},
    {"count values and valued sub-nodes", builtin_slot_of("bi_val_count"), 1, {"A", "OUT"},
     "#A.{a,b,c,S.{s},T.{t},U.{}}", 1, 1, "#A.{a,b,c,S.{s},T.{t},U.{}}#OUT.{5}"},
    {"single value", builtin_slot_of("bi_val_is_single"), 1, {"A"}, "#A.{a}", 1, 1, nullptr},
    {"delete prunes", builtin_slot_of("bi_val_delete"), 1, {"A.B"}, "#A.{B.{b}}#C.{c}", 1, 1, "#C.{c}"},
    {"union of all", builtin_slot_of("bi_val_union_all"), 3, {"A", "B", "C", "OUT"}, "#A.{a}#C.{c,a}", 1, 1,
     "#A.{a}#C.{c,a}#OUT.{a,c}"},
    {"operators: @A holds", builtin_slot_of("bi_val_relate_ops"), 2, {"A", "B"}, "#A.{@A}#B.{x}", 1, 1, nullptr},
    {"operators: @N against @N", builtin_slot_of("bi_val_relate_ops"), 2, {"A", "B"}, "#A.{@N}#B.{@N}", 1, 1, nullptr},
    {"operators: @X writes nothing", builtin_slot_of("bi_val_relate_ops"), 2, {"A", "B", "OUT"}, "#A.{@X}#B.{x}#OUT.{q}", 1, 1,
     "#A.{@X}#B.{x}"},
    {"operators: plain overlap", builtin_slot_of("bi_val_relate_ops"), 2, {"A", "B"}, "#A.{x,y}#B.{y}", 1, 1, nullptr},
    {"choose by match", builtin_slot_of("bi_val_choose_by_match"), 4, {"P", "V", "Y", "N", "OUT"}, "#P.{x}#V.{x,z}#Y.{yes}#N.{no}", 1, 1,
     "#P.{x}#V.{x,z}#Y.{yes}#N.{no}#OUT.{yes}"},
    {"choose by mismatch", builtin_slot_of("bi_val_choose_by_match"), 4, {"P", "V", "Y", "N", "OUT"}, "#P.{x}#V.{z}#Y.{yes}#N.{no}", 1, 1,
     "#P.{x}#V.{z}#Y.{yes}#N.{no}#OUT.{no}"},
};

TEST(ValueSetRoutines, Table)
{
    // The row count comes from the array itself, so a new row needs no other change.
    bi_run_rows(rows, sizeof rows / sizeof rows[0]);
}

TEST(ValueSetRoutines, JoinedNameAndPolarity)
{
    bi_env_reset();
    bi_sym("USECAT");
    bi_set(1, "#A.{USE}#B.{CAT}#USECAT.{u1,u2}");
    // The values USE and CAT join to the name USECAT, and the values of that attribute in register
    // 1 go to OUT. The inputs stay as they were.
    EXPECT_EQ(bi_action({14, {{1, "A"}, {1, "B"}, {1, ""}, {1, "OUT"}}, 3}), 1);
    EXPECT_EQ(bi_text(1), bi_canon("#A.{USE}#B.{CAT}#USECAT.{u1,u2}#OUT.{u1,u2}"));
    // Register 120 has not been set since the reset. This gives -100, not the -1 of a test that
    // merely fails.
    EXPECT_EQ(bi_action({14, {{1, "A"}, {1, "B"}, {120, ""}, {1, "OUT"}}, 3}), -100)
        << "an unbound variable";
    // Two inputs and no output make this a plain test. It fails on USE against CAT, and the
    // negation turns the failure into 1.
    BiCall neg{2, {{1, "A"}, {1, "B"}}, 2};
    neg.negated = true;
    EXPECT_EQ(bi_condition(neg), 1) << "a negated failed test holds";
    // One input is too few here. The answer -100 reports a bad call rather than a false test, so
    // negation has to pass it on unchanged.
    BiCall fatal{2, {{1, "A"}}, 1};
    fatal.negated = true;
    EXPECT_EQ(bi_condition(fatal), -100) << "polarity never turns -100 into true";
}

} // namespace
