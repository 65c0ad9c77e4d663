/*
 * Checks the builtins that reshape nested feature lists: measuring depth, wrapping, lifting,
 * splitting, merging and searching. Most cases are rows for bi_run_rows(), which need just one
 * call on a fresh list. The tests below the table call bi_action() themselves, because they make
 * several calls in a row or look at a second list. Inputs are expected back unchanged beside the
 * outputs, except where lifting or clearing changes the list itself.
 */
#include "bi_test_env.h"
#include "interpreter/builtin_slots.h"

#include <gtest/gtest.h>

namespace {

// Depth counts the deepest value: in A.{x,B.{y}} x is at 1 and y at 2, so OUT is 2. Nesting wraps
// A's content in A N times, so 0 gives a plain copy. At depth 2 an inserted level repeats the
// attribute found there, turning P.{p} into P.{P.{p}}; the _attr builtin does so just where the
// attribute is the path's own, A. A count or depth of 0 is refused with -100. The array is filled
// at program start, before a test has reset anything.
const BiRow rows[] = {
    {"depth of a valued sub-node",
     builtin_slot_of("bi_feat_depth"),
     1,
     {"A", "OUT"},
     "#A.{x,B.{y}}",
     1,
     1,
     "#A.{x,B.{y}}#OUT.{2}"},
    {"depth of values three levels down",
     builtin_slot_of("bi_feat_depth"),
     1,
     {"A", "OUT"},
     "#A.{B.{C.{z}}}",
     1,
     1,
     "#A.{B.{C.{z}}}#OUT.{3}"},
    {"depth of an absent node",
     builtin_slot_of("bi_feat_depth"),
     1,
     {"A", "OUT"},
     "",
     1,
     1,
     "#OUT.{0}"},
    {"nest once",
     builtin_slot_of("bi_feat_nest"),
     2,
     {"A", "N", "OUT"},
     "#A.{x}#N.{1}",
     1,
     1,
     "#A.{x}#N.{1}#OUT.{A.{x}}"},
    {"nest twice",
     builtin_slot_of("bi_feat_nest"),
     2,
     {"A", "N", "OUT"},
     "#A.{x}#N.{2}",
     1,
     1,
     "#A.{x}#N.{2}#OUT.{A.{A.{x}}}"},
    {"nest zero times stores A",
     builtin_slot_of("bi_feat_nest"),
     2,
     {"A", "N", "OUT"},
     "#A.{x}#N.{0}",
     1,
     1,
     "#A.{x}#N.{0}#OUT.{x}"},
    {"insert a level at depth 2",
     builtin_slot_of("bi_feat_insert_levels"),
     3,
     {"A", "D", "N", "OUT"},
     "#A.{P.{p},Q.{q}}#D.{2}#N.{1}",
     1,
     1,
     "#A.{P.{p},Q.{q}}#D.{2}#N.{1}#OUT.{P.{P.{p}},Q.{Q.{q}}}"},
    {"insert levels of the path's attribute only",
     builtin_slot_of("bi_feat_insert_levels_attr"),
     3,
     {"A", "D", "N", "OUT"},
     "#A.{A.{p},Q.{q}}#D.{2}#N.{1}",
     1,
     1,
     "#A.{A.{p},Q.{q}}#D.{2}#N.{1}#OUT.{A.{A.{p}},Q.{q}}"},
    {"insert zero levels",
     builtin_slot_of("bi_feat_insert_levels"),
     3,
     {"A", "D", "N", "OUT"},
     "#A.{x}#D.{1}#N.{0}",
     -100,
     -100,
     nullptr},
    {"lift an empty level",
     builtin_slot_of("bi_feat_drop_empty_levels"),
     3,
     {"A", "D1", "D2", "OUT"},
     "#A.{E.{P.{p},Q.{q}}}#D1.{2}#D2.{2}",
     1,
     1,
     "#A.{E.{P.{p},Q.{q}}}#D1.{2}#D2.{2}#OUT.{P.{p},Q.{q}}"},
    {"empty levels at a bad depth",
     builtin_slot_of("bi_feat_drop_empty_levels"),
     3,
     {"A", "D1", "D2", "OUT"},
     "#A.{x}#D1.{0}#D2.{2}",
     -100,
     -100,
     nullptr},
    {"split off the first value",
     builtin_slot_of("bi_feat_split_first"),
     1,
     {"A", "F", "R"},
     "#A.{a,b,c}",
     1,
     1,
     "#A.{a,b,c}#F.{a}#R.{b,c}"},
    {"split off the first sub-node",
     builtin_slot_of("bi_feat_split_first"),
     1,
     {"A", "F", "R"},
     "#A.{P.{p},Q.{q}}",
     1,
     1,
     "#A.{P.{p},Q.{q}}#F.{P.{p}}#R.{Q.{q}}"},
    {"lift sub-attributes",
     builtin_slot_of("bi_feat_lift_sub_attrs"),
     1,
     {"TBLOUT"},
     "#TBLOUT.{U.{u},V.{v}}#K.{k}",
     1,
     1,
     "#U.{u}#V.{v}#K.{k}"},
    {"bundle skips an absent input",
     builtin_slot_of("bi_feat_bundle"),
     2,
     {"A", "B", "OUT"},
     "#A.{x}",
     1,
     1,
     "#A.{x}#OUT.{A.{x}}"},
    {"chain search, nothing fits",
     builtin_slot_of("bi_feat_chain_find"),
     4,
     {"A", "F", "L", "P", "POS", "Q"},
     "#A.{P.{x},A.{P.{y}}}#F.{1}#L.{2}#P.{z}#POS.{9}#Q.{q}",
     1,
     1,
     "#A.{P.{x},A.{P.{y}}}#F.{1}#L.{2}#P.{z}"},
    {"list the valued attributes",
     builtin_slot_of("bi_feat_list_attrs"),
     1,
     {"A", "OUT"},
     "#A.{P.{p},Q.{},R.{r}}",
     1,
     1,
     "#A.{P.{p},Q.{},R.{r}}#OUT.{P,R}"},
};

TEST(FeatureRoutines, Table) { bi_run_rows(rows, sizeof rows / sizeof rows[0]); }

// OUT starts from A's content. X.P adds r to P, but not p, which is there already; A has no S, so
// Y.S is appended whole as S.{s}.
TEST(FeatureRoutines, MergeAddsOnlyMissingValues)
{
    bi_env_reset();
    bi_set(1, "#A.{P.{p},Q.{q}}#B.{1}#X.{P.{p,r}}#Y.{S.{s}}");
    // X's own attribute is X: a level-1 list has no X, so a copy of it is
    // appended there; with the input at path X.P the attribute is P.
    EXPECT_EQ(bi_action({185, {{1, "A"}, {1, "B"}, {1, "X.P"}, {1, "OUT"}}, 3}), 1);
    EXPECT_EQ(bi_text(1), bi_canon("#A.{P.{p},Q.{q}}#B.{1}#X.{P.{p,r}}#Y.{S.{s}}"
                                   "#OUT.{P.{p,r},Q.{q}}"));
    bi_env_reset();
    bi_set(1, "#A.{P.{p},Q.{q}}#B.{1}#Y.{S.{s}}");
    EXPECT_EQ(bi_action({185, {{1, "A"}, {1, "B"}, {1, "Y.S"}, {1, "OUT"}}, 3}), 1);
    EXPECT_EQ(bi_text(1), bi_canon("#A.{P.{p},Q.{q}}#B.{1}#Y.{S.{s}}#OUT.{P.{p},Q.{q},S.{s}}"));
}

// Follows A inside A from level F to at most level L, looking for a P with the wanted value. Level
// 1 has x and level 2 has y, so POS is 2 and Q comes from that same level. When nothing fits, the
// row in the table above expects POS and Q to be absent.
TEST(FeatureRoutines, ChainFindAndClear)
{
    bi_env_reset();
    bi_set(1, "#A.{P.{x},A.{P.{y},Q.{q}}}#F.{1}#L.{3}#P.{y}");
    EXPECT_EQ(bi_action({188, {{1, "A"}, {1, "F"}, {1, "L"}, {1, "P"}, {1, "POS"}, {1, "Q"}}, 4}),
              1);
    EXPECT_EQ(bi_text(1), bi_canon("#A.{P.{x},A.{P.{y},Q.{q}}}#F.{1}#L.{3}#P.{y}"
                                   "#POS.{2}#Q.{q}"));
    bi_set(2, "#Z.{z}", 4);
    // Both operands are inputs and there is no output, so the effect shows in list 2 itself, which
    // must end up empty.
    EXPECT_EQ(bi_action({201, {{2, ""}, {121, ""}}, 2}), 1);
    EXPECT_EQ(bi_text(2), "");
}

}  // namespace
