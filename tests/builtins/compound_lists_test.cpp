/*
 * Runs the list built-ins against a table of small feature structures, many of them holding
 * compound values such as X=B=C, to check what a call answers and what it leaves behind. Each row
 * names a routine, the attributes it works on, the structure before the call and the one expected
 * after it. The shared runner bi_run_rows takes the whole table, so a new case is a new row and
 * needs no code. In the attribute names the inputs stand before the outputs, and the number in
 * front of them says how many are inputs.
 */
#include "bi_test_env.h"
#include "interpreter/builtin_slots.h"

#include <gtest/gtest.h>

namespace {

// Parts of a compound count from 1: project with B.{1,3} turns X=Y=Z into X=Z and drops P=Q, which
// has no third part, whereas project_where passes the short X=Q through whole. For the splits, the
// largest number in A.{2,5} exceeds the three values of B, so all go to F and the old R
// disappears; the smallest, 2, gives F.{a,b} and R.{c}. An optional form that finds nothing still
// answers 1: the heads and keep forms then delete OUT, but positions_opt leaves the old OUT.{z}
// alone.
const BiRow rows[] = {
    {"heads without repeats", builtin_slot_of("bi_list_heads"), 1, {"A", "OUT"}, "#A.{X=1,Y=2,X=3,Z}", 1, 1,
     "#A.{X=1,Y=2,X=3,Z}#OUT.{X,Y}"},
    {"heads, optional form keeps repeats", builtin_slot_of("bi_list_heads_opt"), 1, {"A", "OUT"}, "#A.{X=1,Y=2,X=3,Z}", 1, 1,
     "#A.{X=1,Y=2,X=3,Z}#OUT.{X,Y,X}"},
    {"heads of plain values only", builtin_slot_of("bi_list_heads"), 1, {"A", "OUT"}, "#A.{Z}", -1, -1, "#A.{Z}"},
    {"heads, optional form with nothing", builtin_slot_of("bi_list_heads_opt"), 1, {"A", "OUT"}, "#A.{Z}#OUT.{q}", 1, 1, "#A.{Z}"},
    {"tail of three parts", builtin_slot_of("bi_list_tails"), 1, {"A", "OUT"}, "#A.{A=B=C}", 1, 1, "#A.{A=B=C}#OUT.{B=C}"},
    {"tail of two parts", builtin_slot_of("bi_list_tails"), 1, {"A", "OUT"}, "#A.{A=B}", 1, 1, "#A.{A=B}#OUT.{B}"},
    {"heads by tail", builtin_slot_of("bi_list_heads_by_tail"), 2, {"A", "B", "OUT"}, "#A.{X=B=C,Y=B,Z=C}#B.{B}", 1, 1,
     "#A.{X=B=C,Y=B,Z=C}#B.{B}#OUT.{X,Y}"},
    {"keep by tail, a compound tail", builtin_slot_of("bi_list_keep_by_tail"), 2, {"A", "B", "OUT"}, "#A.{X=B=C,Y=B}#B.{B=C}", 1, 1,
     "#A.{X=B=C,Y=B}#B.{B=C}#OUT.{X=B=C}"},
    {"tails by head", builtin_slot_of("bi_list_tails_by_head"), 2, {"A", "B", "OUT"}, "#A.{X=1,Y=2,X=3}#B.{X}", 1, 1,
     "#A.{X=1,Y=2,X=3}#B.{X}#OUT.{1,3}"},
    {"keep by head, none", builtin_slot_of("bi_list_keep_by_head"), 2, {"A", "B", "OUT"}, "#A.{X=1}#B.{Q}", -1, -1, nullptr},
    {"keep by head, optional form, none", builtin_slot_of("bi_list_keep_by_head_opt"), 2, {"A", "B", "OUT"}, "#A.{X=1}#B.{Q}#OUT.{z}", 1,
     1, "#A.{X=1}#B.{Q}"},
    {"split by the largest number", builtin_slot_of("bi_list_split_max"), 2, {"A", "B", "F", "R"}, "#A.{2,5}#B.{a,b,c}#R.{z}", 1, 1,
     "#A.{2,5}#B.{a,b,c}#F.{a,b,c}"},
    {"split by the smallest number", builtin_slot_of("bi_list_split_min"), 2, {"A", "B", "F", "R"}, "#A.{2,5}#B.{a,b,c}", 1, 1,
     "#A.{2,5}#B.{a,b,c}#F.{a,b}#R.{c}"},
    {"split without numbers", builtin_slot_of("bi_list_split_max"), 2, {"A", "B", "F", "R"}, "#B.{a,b,c}", 1, 1, "#B.{a,b,c}"},
    {"multiset difference", builtin_slot_of("bi_list_diff"), 2, {"A", "B", "OUT"}, "#A.{a,a,b}#B.{a}", 1, 1,
     "#A.{a,a,b}#B.{a}#OUT.{a,b}"},
    {"pair every value", builtin_slot_of("bi_list_pair_all"), 2, {"A", "B", "OUT"}, "#A.{X,Y}#B.{1,2}", 1, 1,
     "#A.{X,Y}#B.{1,2}#OUT.{X=1,X=2,Y=1,Y=2}"},
    {"pairing with nothing deletes", builtin_slot_of("bi_list_pair_all"), 2, {"A", "B", "OUT"}, "#A.{X}#OUT.{q}", 1, 1, "#A.{X}"},
    {"group heads of a case", builtin_slot_of("bi_list_add_path_heads"), 1, {"A", "OUT"}, "#A.{INS}", 1, 1,
     "#A.{INS}#OUT.{INS,AI,AIR,AIRM,I,IR,IRM,AI*,AIM,IM}"},
    {"expand and intersect", builtin_slot_of("bi_list_expand_intersect"), 2, {"A", "B", "OUT"}, "#A.{AI,TAR}#B.{IR}", 1, 1,
     "#A.{AI,TAR}#B.{IR}#OUT.{INS}"},
    {"expand without a second list", builtin_slot_of("bi_list_expand_intersect"), 1, {"A", "OUT"}, "#A.{TB,BEN}", 1, 1,
     "#A.{TB,BEN}#OUT.{TAR,BEN}"},
    {"count of an absent input", builtin_slot_of("bi_list_count"), 1, {"A", "OUT"}, "", 1, 1, "#OUT.{0}"},
    {"count", builtin_slot_of("bi_list_count"), 1, {"A", "OUT"}, "#A.{a,b,c}", 1, 1, "#A.{a,b,c}#OUT.{3}"},
    {"split off the first value", builtin_slot_of("bi_list_split_first"), 1, {"A", "F", "R"}, "#A.{a,b,c}", 1, 1,
     "#A.{a,b,c}#F.{a}#R.{b,c}"},
    {"split a single value", builtin_slot_of("bi_list_split_first"), 1, {"A", "F", "R"}, "#A.{a}#R.{z}", 1, 1, "#A.{a}#F.{a}"},
    {"split nothing, optional form", builtin_slot_of("bi_list_split_first_opt"), 1, {"A", "F", "R"}, "#F.{x}#R.{z}", 1, 1, ""},
    {"positions", builtin_slot_of("bi_list_positions"), 2, {"A", "B", "OUT"}, "#A.{b}#B.{a,b,c,b}", 1, 1,
     "#A.{b}#B.{a,b,c,b}#OUT.{2,4}"},
    {"positions, none, optional form", builtin_slot_of("bi_list_positions_opt"), 2, {"A", "B", "OUT"}, "#A.{q}#B.{a}#OUT.{z}", 1, 1,
     "#A.{q}#B.{a}#OUT.{z}"},
    {"copy an input by index", builtin_slot_of("bi_list_copy_indexed"), 3, {"K", "B", "C", "OUT"}, "#K.{2}#B.{b}#C.{c,d}", 1, 1,
     "#K.{2}#B.{b}#C.{c,d}#OUT.{c,d}"},
    {"index beyond the inputs", builtin_slot_of("bi_list_copy_indexed"), 3, {"K", "B", "C", "OUT"}, "#K.{3}#B.{b}#C.{c}", -1, -1,
     nullptr},
    {"concatenate", builtin_slot_of("bi_list_concat"), 2, {"A", "B", "OUT"}, "#A.{a,b}#B.{b,c}", 1, 1,
     "#A.{a,b}#B.{b,c}#OUT.{a,b,b,c}"},
    {"replace every match", builtin_slot_of("bi_list_replace_value"), 4, {"A", "B", "C", "M", "OUT"}, "#A.{0,x,0}#B.{0}#C.{y}#M.{*}", 1,
     1, "#A.{0,x,0}#B.{0}#C.{y}#M.{*}#OUT.{y,x,y}"},
    {"replace the last value", builtin_slot_of("bi_list_replace_value"), 4, {"A", "B", "C", "M", "OUT"}, "#A.{a,b}#C.{y}#M.{L}", 1, 1,
     "#A.{a,b}#C.{y}#M.{L}#OUT.{a,y}"},
    {"project a part", builtin_slot_of("bi_list_project"), 2, {"A", "B", "OUT"}, "#A.{X=Y=Z,P=Q,R}#B.{2}", 1, 1,
     "#A.{X=Y=Z,P=Q,R}#B.{2}#OUT.{Y,Q}"},
    {"project parts beyond skips", builtin_slot_of("bi_list_project"), 2, {"A", "B", "OUT"}, "#A.{X=Y=Z,P=Q}#B.{1,3}", 1, 1,
     "#A.{X=Y=Z,P=Q}#B.{1,3}#OUT.{X=Z}"},
    {"project where a part is fixed", builtin_slot_of("bi_list_project_where"), 3, {"A", "B", "C", "OUT"},
     "#A.{X=Y=Z,P=Q=Z,X=Q}#B.{3}#C.{1=X}", 1, 1, "#A.{X=Y=Z,P=Q=Z,X=Q}#B.{3}#C.{1=X}#OUT.{Z,X=Q}"},
};

// Rows that expect -1 cover refusals; they give either the unchanged structure or nullptr as the
// expected one. An example is copy_indexed, where K counts the inputs after itself: K.{2} picks C,
// because B is 1, and K.{3} points past the last input and is refused.
TEST(CompoundLists, Table)
{
    // The count is taken from the array, so there is no second number to keep in step. The slots
    // were already looked up when rows was initialised, before this body runs, so that lookup
    // cannot depend on anything a test sets up.
    bi_run_rows(rows, sizeof rows / sizeof rows[0]);
}

} // namespace
