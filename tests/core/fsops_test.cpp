/*
 * Exercises the operations on feature structures: reading and writing by path, copying, merging,
 * set algebra, matching and clearing. Most tests parse short texts into pooled nodes, apply one
 * operation and compare the printed result, while others look at node and list pointers to see
 * what is shared and what is copied. A structure is an array of bucket chains with a bit mask of
 * filled buckets, and codes FS_BUCKETS apart fall into one chain, which the chain tests use on
 * purpose. Failures for lack of room are brought about by raising value_pool.fill by hand, and
 * they show in pool_error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fsops.h"
#include "tests/core/fs_support.h"

namespace {

class FsOps : public ::testing::Test {
  protected:
    // Nodes and lists made by a test live in global pools, so none may be kept beyond it. The
    // clearing also undoes a value_pool.fill that a test raised to force a failure.
    void SetUp() override { fs_test_reset(); }
    void TearDown() override { fs_pools_clear(); }
};

std::string at(FeatureStruct *fs, const char *path)
{
    // -7 is neither a symbol code nor the -1 that the lookup itself writes, so a cell that was
    // left untouched can be recognized.
    SymbolId last = -7;
    return node_text(fs_get_path(fs, PathArg(path).data(), &last));
}

TEST_F(FsOps, GetPath)
{
    FeatureStruct *fs = parse_fs("#A.{x,B.{C.{y}}}#S.{z}");
    struct Case {
        const char *path;
        const char *node;
    } cases[] = {
        {"A", "A.{x,B.{C.{y}}}"},
        {"A.B", "B.{C.{y}}"},
        {"A.B.C", "C.{y}"},
        {"A.C", "-"},
        {"S.B", "-"},
        {"T", "-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(at(fs, c.path), c.node) << c.path;
    SymbolId last = -7;
    EXPECT_NE(fs_get_path(fs, PathArg("A.B.C").data(), &last), nullptr);
    EXPECT_EQ(last, sym("C"));
    EXPECT_EQ(rule_arg_last_attr(PathArg("A.B").data()), sym("B"));
    // A path argument is a kind byte, a count and then two bytes for each attribute. This one has
    // the count 0: the lookup finds nothing and sets last to -1.
    const uint8_t empty_path[] = {1, 0};
    EXPECT_EQ(fs_get_path(fs, empty_path, &last), nullptr);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(rule_arg_last_attr(empty_path), -1);
    last = -7;
    EXPECT_EQ(fs_get_path(nullptr, PathArg("A").data(), &last), nullptr);
    EXPECT_EQ(last, -7);  // untouched without a structure
    // The kind byte decides how the first parameter is read. For a constant it is the node itself,
    // which comes back unchanged with its own attribute in last. rule_arg_last_attr sees only the
    // argument bytes, so it can give no more than -1 for one.
    FeatureNode *constant = parse_nodes("#T.{x}");
    const uint8_t const_arg[] = {RULE_CONST_KIND, 0, 0, 0};
    EXPECT_EQ(fs_get_path(constant, const_arg, &last), constant);
    EXPECT_EQ(last, sym("T"));
    EXPECT_EQ(rule_arg_last_attr(const_arg), -1);
}

TEST_F(FsOps, SetPathCreatesAndDeleteRemovesLevels)
{
    FeatureStruct *fs = fs_new();
    // The missing levels A and B are created on the way. The value comes from the node E, but it
    // is stored under the last attribute of the path, so E does not appear in the result.
    ASSERT_EQ(fs_set_path(parse_nodes("#E.{v}"), fs, PathArg("A.B.C").data(), 0), 1);
    EXPECT_EQ(fs_text(fs), "#A.{B.{C.{v}}}");
    EXPECT_EQ(at(fs, "A.B"), "B.{C.{v}}");
    ASSERT_EQ(fs_set_path(parse_nodes("#E.{w}"), fs, PathArg("A.D").data(), 1), 1);
    EXPECT_EQ(fs_text(fs), "#A.{B.{C.{v}},D.{w}}");
    ASSERT_EQ(fs_set_path(parse_nodes("#E.{u}"), fs, PathArg("A.B.C").data(), 1), 1);  // replaces C
    EXPECT_EQ(fs_text(fs), "#A.{B.{C.{u}},D.{w}}");
    // B held only C, so it goes with it, while A stays because it still has D. Deleting D then
    // empties A, and the structure ends up without attributes.
    ASSERT_EQ(fs_delete_path(fs, PathArg("A.B.C").data()), 1);
    EXPECT_EQ(fs_text(fs), "#A.{D.{w}}");
    ASSERT_EQ(fs_delete_path(fs, PathArg("A.D").data()), 1);
    EXPECT_EQ(fs_text(fs), "");
}

// A write at a path of one attribute replaces the attribute's node where it
// stands in its bucket's chain, or adds it at the chain's end; the node is
// stored itself, or its copy shares a list in the ValuePool and copies any
// other.
TEST_F(FsOps, SetPathOfOneAttributeWithinOneBucket)
{
    SymbolId a = sym("A");
    SymbolId b = static_cast<SymbolId>(a + FS_BUCKETS);  // same bucket
    SymbolId c = static_cast<SymbolId>(a + 2 * FS_BUCKETS);
    SymbolId d = static_cast<SymbolId>(a + 3 * FS_BUCKETS);
    // The argument is put together from raw codes because b, c and d are computed from a's code,
    // whereas PathArg takes names.
    auto path = [](SymbolId id) {
        return std::vector<uint8_t>{1, 1, static_cast<uint8_t>(id >> 8),
                                    static_cast<uint8_t>(id & 0xFF)};
    };
    // Prints each node as its distance from a and its first value, in chain order. With 50 buckets
    // the expected chain reads 0=1 50=2 100=1 150=2.
    auto chain = [a](const FeatureStruct *fs) {
        std::string out;
        for (const FeatureNode *n = fs->heads[fs_bucket_of(a)]; n; n = n->next)
            out += std::to_string(n->attr - a) + "=" + std::to_string(n->values[0]) + " ";
        return out;
    };
    for (int copy : {0, 1}) {
        FeatureStruct *fs = fs_new();
        SymbolId one[] = {1, -1};
        for (SymbolId attr : {a, b, c})
            ASSERT_EQ(fs_put_values(attr, one, fs, 1), 1);
        // A list built through the writer lies in the ValuePool, which is what allows a copied
        // node to point to it as well.
        ValueWriter w;
        vp_begin(&w);
        ASSERT_EQ(vp_add(&w, 2), 1);
        SymbolId *pooled = vp_end(&w);
        FeatureNode *mid = fs_node_make_pooled(sym("E"), pooled);
        ASSERT_EQ(fs_set_path(mid, fs, path(b).data(), copy), 1);
        FeatureNode *end = fs_node_make_pooled(sym("E"), pooled);
        ASSERT_EQ(fs_set_path(end, fs, path(d).data(), copy), 1);
        EXPECT_EQ(chain(fs), "0=1 " + std::to_string(FS_BUCKETS) + "=2 " +
                                 std::to_string(2 * FS_BUCKETS) + "=1 " +
                                 std::to_string(3 * FS_BUCKETS) + "=2 ")
            << copy;
        // Without copy the structure takes the caller's node, so later changes to mid show in it.
        // With copy the node is a new one, but the pooled list is the same either way.
        EXPECT_EQ(fs_get(fs, b) == mid, copy == 0);
        EXPECT_EQ(fs_get(fs, b)->values, pooled);
        EXPECT_TRUE(fs_filled_covers(fs));
        // A list held elsewhere is copied into the pool by a copy.
        SymbolId held[] = {3, -1};
        // Without copy the structure points straight at held, which must then live as long as the
        // structure uses it. The stored node has taken the attribute c, hence the comparison with
        // a node made for c.
        ASSERT_EQ(fs_set_path(fs_node_make(sym("E"), held), fs, path(c).data(), copy), 1);
        EXPECT_EQ(node_text(fs_get(fs, c)), node_text(fs_node_make(c, held)));
        EXPECT_EQ(fs_get(fs, c)->values == held, copy == 0);
    }
}

TEST_F(FsOps, SetPathWithoutValueDeletes)
{
    FeatureStruct *fs = parse_fs("#A.{x,B.{y}}");
    // A node counts as having no value when nothing below it has one either, so writing E.{S.{}}
    // works as a deletion, just like writing null.
    FeatureNode *empty = parse_nodes("#E.{S.{}}");
    ASSERT_EQ(fs_set_path(empty, fs, PathArg("A.B").data(), 0), 1);
    EXPECT_EQ(fs_text(fs), "#A.{x}");                                  // A keeps its own value
    ASSERT_EQ(fs_set_path(nullptr, fs, PathArg("T.U").data(), 0), 1);  // absent path: nothing
    EXPECT_EQ(fs_text(fs), "#A.{x}");
    EXPECT_EQ(fs_set_path(parse_nodes("#E.{v}"), nullptr, PathArg("A").data(), 0), -100);
    // A path without attributes names no place: the write changes nothing and still returns 1.
    const uint8_t empty_path[] = {1, 0};
    EXPECT_EQ(fs_set_path(parse_nodes("#E.{v}"), fs, empty_path, 0), 1);
    EXPECT_EQ(fs_text(fs), "#A.{x}");
}

TEST_F(FsOps, PutNodeKeepsPlace)
{
    // A and ECAT share a bucket when their codes are 50 apart; use codes
    // that do.
    SymbolId a = sym("A");
    SymbolId b = static_cast<SymbolId>(a + FS_BUCKETS);
    FeatureStruct *fs = fs_new();
    SymbolId x[] = {sym("x"), -1}, y[] = {sym("y"), -1}, z[] = {sym("z"), -1};
    ASSERT_EQ(fs_put_values(a, x, fs, 1), 1);
    // With copy 0 the node points to y itself, with copy 1 it gets a list of its own.
    ASSERT_EQ(fs_put_values(b, y, fs, 0), 1);
    FeatureNode *first = fs->heads[a % FS_BUCKETS];
    ASSERT_EQ(fs_put_values(a, z, fs, 1), 1);
    EXPECT_EQ(fs->heads[a % FS_BUCKETS], first);  // the node stays first in its chain
    EXPECT_EQ(node_text(fs_get(fs, a)), "A.{z}");
    EXPECT_EQ(fs_get(fs, b)->values, y);  // shared, not copied
    SymbolId none[] = {-1};
    ASSERT_EQ(fs_put_values(a, none, fs, 1), 1);  // a list without a value deletes
    EXPECT_EQ(fs_get(fs, a), nullptr);
    // Values put over a node with sub-nodes replace them.
    ASSERT_EQ(fs_put_node(a, parse_nodes("#E.{w,S.{s}}"), fs, 0), 1);
    ASSERT_EQ(fs_put_values(a, y, fs, 0), 1);
    EXPECT_EQ(node_text(fs_get(fs, a)), "A.{y}");
    // The failure codes are not uniform: for a null structure fs_put_values returns -1 and
    // fs_put_node -100. Callers should test for 1 and not for one particular negative number.
    EXPECT_EQ(fs_put_values(-1, y, fs, 0), -100);
    EXPECT_EQ(fs_put_values(a, x, nullptr, 1), -1);
    EXPECT_EQ(fs_put_node(a, parse_nodes("#E.{v}"), nullptr, 1), -100);
}

// These calls work on a bare sibling list, given by its first node. A value is replaced in place
// or added at the end, and a valueless write empties an existing node without unlinking it, unlike
// fs_set_path, which removes it. fs_sublist_delete does unlink, and takes the parent node.
TEST_F(FsOps, SubListWrites)
{
    FeatureNode *list = parse_nodes("#A.{x,B.{y}}");
    FeatureNode *sub = list->sub;
    ASSERT_EQ(fs_list_put_node(sym("C"), parse_nodes("#E.{w}"), sub, 1), 1);
    EXPECT_EQ(node_text(list), "A.{x,B.{y},C.{w}}");
    ASSERT_EQ(fs_list_put_node(sym("B"), parse_nodes("#E.{}"), sub, 0), 1);  // emptied, kept
    EXPECT_EQ(node_text(list), "A.{x,B.{},C.{w}}");
    ASSERT_EQ(fs_list_put_node(sym("D"), parse_nodes("#E.{}"), sub, 0), 1);  // nothing to add
    EXPECT_EQ(node_text(list), "A.{x,B.{},C.{w}}");
    EXPECT_EQ(fs_list_put_node(sym("D"), parse_nodes("#E.{v}"), nullptr, 0), -1);
    ASSERT_EQ(fs_sublist_delete(list, sym("C")), 1);
    EXPECT_EQ(node_text(list), "A.{x,B.{}}");
}

TEST_F(FsOps, Copy)
{
    struct Case {
        const char *text;
        const char *copy;
    } cases[] = {
        {"#A.{x,y}", "A.{x,y}"},
        {"#A.{x,S.{}}", "A.{x}"},  // a sub-node without a value is left out
        {"#A.{S.{T.{}},V.{z}}", "A.{V.{z}}"},
        {"#A.{}", "A.{}"},
    };
    for (const Case &c : cases) {
        FeatureNode *n = parse_nodes(c.text);
        // Sub-nodes without a value at any depth are dropped: in A.{S.{T.{}},V.{z}} only V is
        // left. The top node itself is kept even when it is empty.
        FeatureNode *copy = fs_node_copy(n);
        ASSERT_NE(copy, nullptr) << c.text;
        EXPECT_EQ(node_text(copy), c.copy) << c.text;
        // A list of the ValuePool is shared.
        EXPECT_EQ(copy->values, n->values) << c.text;
    }
    FeatureNode *only_empty = parse_nodes("#A.{S.{}}");
    EXPECT_EQ(fs_node_copy(only_empty)->sub, nullptr);

    // A list held elsewhere, or one ended by another negative cell, is copied
    // into the pool.
    SymbolId held[] = {sym("x"), sym("y"), -1};
    // A list ends at its first negative cell, whichever it is, but a copy shares only lists that
    // end in -1. This one prints the same after copying and yet gets new cells.
    SymbolId marked[] = {sym("x"), -9};
    for (SymbolId *values : {held, marked}) {
        FeatureNode *n = fs_node_make(sym("A"), values);
        FeatureNode *copy = fs_node_copy(n);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->values, values);
        EXPECT_EQ(node_text(copy), node_text(n));
    }
    if (SymbolId *in_pool = vp_copy_list(marked)) {
        // Now the list does lie in the pool but ends in -9. Being in the pool is not enough for
        // sharing; the end mark must be -1 too.
        in_pool[1] = -9;
        EXPECT_NE(fs_node_copy(fs_node_make(sym("A"), in_pool))->values, in_pool);
    }

    FeatureStruct *src = parse_fs("#A.{x}#S.{y,T.{z}}");
    FeatureStruct *dst = parse_fs("#B.{old}");
    ASSERT_EQ(fs_copy(dst, src), 1);
    EXPECT_EQ(fs_text(dst), "#A.{x}#S.{y,T.{z}}");
    EXPECT_TRUE(fs_filled_covers(dst));
    // Source and target are the same here, so emptying the target before reading would lose
    // everything.
    ASSERT_EQ(fs_copy(dst, dst), 1);  // a copy onto itself keeps it
    EXPECT_EQ(fs_text(dst), "#A.{x}#S.{y,T.{z}}");
    // The list must lie outside the pool for this failure: pooled lists are shared by a copy and
    // would need no new cells.
    FeatureStruct *held_src = fs_new();
    ASSERT_EQ(fs_put_node(sym("A"), fs_node_make(sym("A"), held), held_src, 0), 1);
    value_pool.fill = VALUE_POOL_LAST;
    EXPECT_EQ(fs_copy(dst, held_src), -100);
    EXPECT_EQ(pool_error, -100);
}

// A copy shares a list it knows to be the ValuePool's.  A writer that puts a
// list held elsewhere into a node that had such a list makes the next copy
// of that node take a list of its own, so the holder may change it later.
TEST_F(FsOps, CopyKnowsWhichListsItMayShare)
{
    using Put = void (*)(FeatureStruct * fs, SymbolId attr, SymbolId * held);
    struct Case {
        const char *writer;
        Put put;
    } cases[] = {
        {"fs_put_node", [](FeatureStruct *fs, SymbolId attr,
                           SymbolId *held) { fs_put_node(attr, fs_node_make(attr, held), fs, 0); }},
        {"fs_put_values", [](FeatureStruct *fs, SymbolId attr,
                             SymbolId *held) { fs_put_values(attr, held, fs, 0); }},
        {"fs_list_put_node",
         [](FeatureStruct *fs, SymbolId attr, SymbolId *held) {
             fs_list_put_node(attr, fs_node_make(attr, held), fs_get(fs, attr), 0);
         }},
        {"fs_list_replace",
         [](FeatureStruct *fs, SymbolId attr, SymbolId *held) {
             fs_list_replace(fs_get(fs, attr), fs_node_make(attr, held));
         }},
    };
    for (const Case &c : cases) {
        SymbolId held[] = {sym("x"), -1};
        FeatureStruct *fs = fs_new();
        // The first copy takes the list from the pool, the second shares it.
        ASSERT_EQ(fs_set_path(parse_nodes("#E.{old}"), fs, PathArg("A").data(), 1), 1);
        // This copy is made before the write and keeps pointing to the old pooled list. It must
        // still print A.{old} at the end, so the writers have to change the node's pointer and not
        // the cells behind it.
        FeatureNode *first = fs_node_copy(fs_get(fs, sym("A")));
        ASSERT_EQ(first->values, fs_get(fs, sym("A"))->values) << c.writer;
        c.put(fs, sym("A"), held);
        ASSERT_EQ(fs_get(fs, sym("A"))->values, held) << c.writer;
        FeatureNode *copy = fs_node_copy(fs_get(fs, sym("A")));
        ASSERT_NE(copy, nullptr) << c.writer;
        EXPECT_NE(copy->values, held) << c.writer;
        // Changing the caller's array shows whether the copy has its own cells: with a shared list
        // it would now print y.
        held[0] = sym("y");
        EXPECT_EQ(node_text(copy), "A.{x}") << c.writer;
        EXPECT_EQ(node_text(first), "A.{old}") << c.writer;
    }
}

// A list put as the ValuePool's marks its node, new or replaced, so that
// copies share it without a look; an empty list deletes the attribute.
TEST_F(FsOps, PoolValuesMarkTheirNode)
{
    ValueWriter w;
    vp_begin(&w);
    ASSERT_EQ(vp_add(&w, sym("x")), 1);
    SymbolId *list = vp_end(&w);
    SymbolId held[] = {sym("y"), -1}, empty[] = {-1};
    FeatureStruct *fs = fs_new();
    ASSERT_EQ(fs_put_pool_values(sym("A"), list, fs), 1);
    FeatureNode *n = fs_get(fs, sym("A"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->values, list);
    EXPECT_EQ(n->pooled, 1);
    // The same node is written over and its mark has to follow the list: 0 for an array of the
    // caller, 1 again once the pooled list returns. A mark left at 1 would let copies share memory
    // that the pool does not own.
    ASSERT_EQ(fs_put_values(sym("A"), held, fs, 0), 1);
    EXPECT_EQ(n->pooled, 0);
    ASSERT_EQ(fs_put_pool_values(sym("A"), list, fs), 1);
    EXPECT_EQ(fs_get(fs, sym("A")), n);  // replaced where it stands
    EXPECT_EQ(n->pooled, 1);
    FeatureNode *copy = fs_node_copy(n);
    EXPECT_EQ(copy->values, list);
    EXPECT_EQ(copy->pooled, 1);  // and so is shared by its copies in turn
    // Without a list there is nothing to share, so the copy has a null list and no mark.
    FeatureNode *bare = fs_node_copy(fs_node_make(sym("B"), nullptr));
    EXPECT_EQ(bare->values, nullptr);
    EXPECT_EQ(bare->pooled, 0);
    EXPECT_TRUE(fs_filled_covers(fs));
    ASSERT_EQ(fs_put_pool_values(sym("A"), empty, fs), 1);
    EXPECT_EQ(fs_get(fs, sym("A")), nullptr);
    EXPECT_EQ(fs_put_pool_values(sym("A"), list, nullptr), -1);
}
// A value copied to another structure shares its list and no node: what is
// then written into either holder leaves the other as it was.
TEST_F(FsOps, WritesIntoACopyLeaveTheSource)
{
    using Write = int (*)(FeatureStruct * fs);
    struct Case {
        const char *write;
        Write apply;
        const char *after;
    } cases[] = {
        {"merge a value",
         [](FeatureStruct *fs) { return fs_merge(fs, parse_fs("#D.{S.{t},u}")) ? 1 : -1; },
         "#D.{u,S.{x,t}}"},
        {"merge a sub-node",
         [](FeatureStruct *fs) { return fs_merge(fs, parse_fs("#D.{T.{t}}")) ? 1 : -1; },
         "#D.{S.{x},T.{t}}"},
        {"set below",
         [](FeatureStruct *fs) {
             return fs_set_path(parse_nodes("#E.{z}"), fs, PathArg("D.S").data(), 1);
         },
         "#D.{S.{z}}"},
        {"put values",
         [](FeatureStruct *fs) {
             // The array ends with this function, so the values are put with copy 1; with 0 the
             // node would be left pointing at a dead stack array.
             SymbolId held[] = {sym("w"), -1};
             return fs_list_put_values(sym("S"), held, fs_get(fs, sym("D"))->sub, 1);
         },
         "#D.{S.{w}}"},
        {"delete below",
         [](FeatureStruct *fs) { return fs_delete_path(fs, PathArg("D.S").data()); }, ""},
    };
    for (const Case &c : cases) {
        // Both directions are tried, because source and copy share the same value cells and
        // neither side may write into them.
        for (bool into_copy : {true, false}) {
            FeatureStruct *src = parse_fs("#D.{S.{x}}");
            FeatureStruct *dst = fs_new();
            ASSERT_EQ(fs_set_path(fs_get(src, sym("D")), dst, PathArg("D").data(), 1), 1);
            // Makes sure that the list of the sub-node really is shared before the write.
            // Otherwise the comparison at the end would prove nothing.
            ASSERT_EQ(fs_get(dst, sym("D"))->sub->values, fs_get(src, sym("D"))->sub->values);
            FeatureStruct *written = into_copy ? dst : src, *other = into_copy ? src : dst;
            ASSERT_EQ(c.apply(written), 1) << c.write;
            EXPECT_EQ(fs_text(written), c.after) << c.write;
            EXPECT_EQ(fs_text(other), "#D.{S.{x}}")
                << c.write << (into_copy ? " into the copy" : "");
        }
    }
}

// A merge keeps the target's values in their order and adds those it lacks behind them: {1,2} with
// {2,3} gives {1,2,3}. Sub-nodes are matched by attribute and merged in the same way, and those
// the target does not have are added.
TEST_F(FsOps, Merge)
{
    struct Case {
        const char *into;
        const char *other;
        const char *merged;
    } cases[] = {
        {"#A.{1,2}", "#A.{2,3}", "#A.{1,2,3}"},
        {"#A.{1}", "#S.{x}", "#A.{1}#S.{x}"},
        {"#A.{1,S.{x}}", "#A.{S.{y},T.{z}}", "#A.{1,S.{x,y},T.{z}}"},
        {"#A.{x}", "#A.{T.{z}}", "#A.{x,T.{z}}"},
        {"", "#A.{x,S.{y}}", "#A.{x,S.{y}}"},
    };
    for (const Case &c : cases) {
        FeatureStruct *fs1 = *c.into ? parse_fs(c.into) : fs_new();
        FeatureStruct *fs2 = parse_fs(c.other);
        EXPECT_EQ(fs_merge(fs1, fs2), fs1) << c.into << " + " << c.other;
        EXPECT_EQ(fs_text(fs1), c.merged) << c.into << " + " << c.other;
    }
    // The target gets a new list; the old one is untouched.
    FeatureNode *target = parse_nodes("#A.{1,2}");
    // The cell after 1 and 2 must still be the end mark: a union writes a new list and does not
    // extend the old one, since other nodes may share it.
    SymbolId *old = target->values;
    ASSERT_EQ(fs_merge_node(target, parse_nodes("#A.{3}")), 1);
    EXPECT_NE(target->values, old);
    EXPECT_EQ(old[2], -1);
    EXPECT_EQ(fs_merge_node(target, parse_nodes("#S.{3}")), -1);
    // Values it already holds leave the list as it is, and the pool too.
    SymbolId *kept = target->values;
    // 3 and 1 are already in {1,2,3} and the second 3 is a repeat, so the union has nothing to add
    // and must not take any cells.
    FeatureNode *subset = parse_nodes("#A.{3,1,3}");
    int32_t fill = value_pool.fill;
    ASSERT_EQ(fs_merge_node(target, subset), 1);
    EXPECT_EQ(target->values, kept);
    EXPECT_EQ(value_pool.fill, fill);
    EXPECT_EQ(node_text(target), "A.{1,2,3}");
    value_pool.fill = VALUE_POOL_LAST;
    EXPECT_EQ(fs_merge_node(target, parse_nodes("#A.{4}")), -100);
    EXPECT_EQ(pool_error, -100);
}

TEST_F(FsOps, MergeTellsWhetherItPutsInWhole)
{
    // Into an empty structure (the chains are copied) and into one that has
    // the bucket of A (they are merged), the merge is fs_merge's, and it
    // tells what fs_merges_whole tells.
    static SymbolId empty_list[] = {-1};
    struct Case {
        const char *what;
        const char *other;
        // Changes the parsed structure into a shape the text form does not give, or is null when
        // the text is enough.
        void (*shape)(FeatureStruct *fs);
        bool whole;
    } cases[] = {
        {"values and sub-nodes", "#A.{x,S.{y}}#B.{z}", nullptr, true},
        {"a node without a value list", "#A.{x}#B.{z}",
         [](FeatureStruct *fs) { fs_get(fs, sym("A"))->values = nullptr; }, false},
        {"a sub-node without a value", "#A.{x,S.{y}}",
         [](FeatureStruct *fs) { fs_get(fs, sym("A"))->sub->values = empty_list; }, false},
        {"two nodes of one attribute", "#A.{x}",
         [](FeatureStruct *fs) {
             FeatureNode *n = fs_get(fs, sym("A"));
             FeatureNode *twin = fs_node_make(n->attr, parse_nodes("#A.{t}")->values);
             // Two nodes of one attribute in a chain make the merge report false. Nothing is lost
             // by setting next here, as A is the structure's only attribute.
             n->next = twin;
         },
         false},
        {"two attributes of one bucket", "#A.{x}",
         [](FeatureStruct *fs) {
             FeatureNode *n = fs_get(fs, sym("A"));
             // Sharing a bucket is no obstacle in itself: with two different attributes in the
             // chain the answer is still true.
             SymbolId b = static_cast<SymbolId>(sym("A") + FS_BUCKETS);  // A's bucket
             n->next = fs_node_make(b, parse_nodes("#A.{t}")->values);
         },
         true},
    };
    for (const Case &c : cases)
        for (const char *into : {"", "#A.{w}"}) {
            // Both merges below read this one structure, so they get the same input, including the
            // changed shape.
            FeatureStruct *other = parse_fs(c.other);
            if (c.shape)
                c.shape(other);
            EXPECT_EQ(fs_merges_whole(other), c.whole) << c.what;
            FeatureStruct *plain = *into ? parse_fs(into) : fs_new();
            FeatureStruct *told = *into ? parse_fs(into) : fs_new();
            ASSERT_EQ(fs_merge(plain, other), plain) << c.what;
            // Starts as the opposite of the expected answer, so the check fails if the merge does
            // not set it.
            bool whole = !c.whole;
            ASSERT_EQ(fs_merge_whole(told, other, &whole), told) << c.what;
            EXPECT_EQ(whole, c.whole) << c.what << " into " << into;
            EXPECT_EQ(fs_text(told), fs_text(plain)) << c.what << " into " << into;
        }
}

// Values of the node of attr as a text, "-" for none.
std::string values_of(const FeatureStruct *fs, SymbolId attr)
{
    const FeatureNode *n = fs_get(fs, attr);
    if (!n || !n->values)
        return "-";
    std::string out;
    for (const SymbolId *v = n->values; *v >= 0; v++)
        out += (out.empty() ? "" : ",") + std::to_string(*v);
    return out;
}

TEST_F(FsOps, MergeWithinOneBucket)
{
    SymbolId a = sym("A");
    SymbolId b = static_cast<SymbolId>(a + FS_BUCKETS);  // same bucket
    SymbolId c = static_cast<SymbolId>(a + 2 * FS_BUCKETS);
    SymbolId one[] = {1, -1}, two[] = {2, -1}, three[] = {3, -1};
    FeatureStruct *fs1 = fs_new(), *fs2 = fs_new();
    ASSERT_EQ(fs_put_values(a, one, fs1, 1), 1);
    ASSERT_EQ(fs_put_values(c, two, fs1, 1), 1);
    ASSERT_EQ(fs_put_values(b, two, fs2, 1), 1);
    ASSERT_EQ(fs_put_values(a, three, fs2, 1), 1);
    ASSERT_EQ(fs_put_values(c, two, fs2, 1), 1);
    // The chains are a, c in fs1 and b, a, c in fs2, so one bucket covers three cases at once: a
    // is united to 1,3, b is added, and c already has its value.
    ASSERT_EQ(fs_merge(fs1, fs2), fs1);
    EXPECT_EQ(values_of(fs1, a), "1,3");
    EXPECT_EQ(values_of(fs1, b), "2");
    EXPECT_EQ(values_of(fs1, c), "2");
    // The node that was new is a copy: fs2 keeps its own.
    EXPECT_NE(fs_get(fs1, b), fs_get(fs2, b));
    // Linking the source's own node into fs1 would have changed its next pointer and so damaged
    // the chain of fs2.
    EXPECT_EQ(fs_get(fs2, b)->next, fs_get(fs2, a));
    // A union that does not fit fails the merge.
    SymbolId four[] = {4, -1};
    // With 4 in place of 3, a union for A needs new cells again. Repeating the first merge would
    // add nothing and so could succeed with a full pool.
    ASSERT_EQ(fs_put_values(a, four, fs2, 1), 1);
    value_pool.fill = VALUE_POOL_LAST;
    EXPECT_EQ(fs_merge(fs1, fs2), nullptr);
    EXPECT_EQ(pool_error, -100);
}

// The operations work level by level. For A.{1,S.{x,y}} and A.{S.{y},T.{z}} the common part is
// S.{y} alone, and the difference keeps 1 and S.{x}. The last row shows that a union drops a
// valueless sub-node while a difference keeps it.
TEST_F(FsOps, SetAlgebra)
{
    struct Case {
        const char *a;
        const char *b;
        const char *un;
        const char *in;
        const char *diff;
    } cases[] = {
        {"#A.{1,2}", "#A.{2,3}", "A.{1,2,3}", "A.{2}", "A.{1}"},
        {"#A.{1}", "#A.{2}", "A.{1,2}", "-", "A.{1}"},
        {"#A.{1,S.{x,y}}", "#A.{S.{y},T.{z}}", "A.{1,S.{x,y},T.{z}}", "A.{S.{y}}", "A.{1,S.{x}}"},
        {"#A.{1,2}", "#A.{1,2}", "A.{1,2}", "A.{1,2}", "-"},
        {"#A.{S.{}}", "#A.{1}", "A.{1}", "-", "A.{S.{}}"},
    };
    for (const Case &c : cases) {
        FeatureNode *a = parse_nodes(c.a), *b = parse_nodes(c.b);
        EXPECT_EQ(node_text(fs_node_union(a, b)), c.un) << c.a << " | " << c.b;
        EXPECT_EQ(node_text(fs_node_intersect(a, b)), c.in) << c.a << " & " << c.b;
        EXPECT_EQ(node_text(fs_node_difference(a, b)), c.diff) << c.a << " - " << c.b;
        // Null stands for an empty result as well as for a failure. Only pool_error tells them
        // apart: 0 here, -100 once the pool is full.
        EXPECT_EQ(pool_error, 0);
    }
    FeatureNode *a = parse_nodes("#A.{1}");
    EXPECT_EQ(node_text(fs_node_union(nullptr, a)), "A.{1}");
    EXPECT_EQ(fs_node_union(nullptr, nullptr), nullptr);
    EXPECT_EQ(fs_node_intersect(a, nullptr), nullptr);
    EXPECT_EQ(node_text(fs_node_difference(a, nullptr)), "A.{1}");
    value_pool.fill = VALUE_POOL_LAST;
    EXPECT_EQ(fs_node_union(a, parse_nodes("#A.{2}")), nullptr);
    EXPECT_EQ(pool_error, -100);
}

// One node subsumes another when it has all of its values and sub-nodes; they overlap when one
// value is common at the same place. A.{1,S.{x}} and A.{1,T.{x}} overlap through 1, but the
// missing T rules out subsumption. The answers are 1 and -1, both true as C++ conditions, so
// callers have to compare with a number.
TEST_F(FsOps, SubsumesAndOverlaps)
{
    struct Case {
        const char *big;
        const char *small;
        int subsumes;
        int overlaps;
    } cases[] = {
        {"#A.{1,2}", "#A.{1}", 1, 1},
        {"#A.{1}", "#A.{1,2}", -1, 1},
        {"#A.{1,S.{x,y}}", "#A.{S.{x}}", 1, 1},
        {"#A.{1}", "#A.{S.{}}", -1, -1},  // a sub-node without value still needs a counterpart
        {"#A.{1,S.{x}}", "#A.{1,T.{x}}", -1, 1},
        {"#A.{S.{x}}", "#A.{S.{y}}", -1, -1},
        {"#A.{S.{T.{x}}}", "#A.{S.{T.{x}}}", 1, 1},
    };
    for (const Case &c : cases) {
        FeatureNode *big = parse_nodes(c.big), *small = parse_nodes(c.small);
        EXPECT_EQ(fs_node_subsumes(big, small), c.subsumes) << c.big << " >= " << c.small;
        EXPECT_EQ(fs_node_overlaps(big, small), c.overlaps) << c.big << " ~ " << c.small;
    }
    FeatureStruct *fs = parse_fs("#A.{1,2}");
    // The attribute to look up in the structure is taken from the second argument's node: A is
    // found and shares 2, while S is absent.
    EXPECT_EQ(fs_get_overlaps(fs, parse_nodes("#A.{2,5}")), 1);
    EXPECT_EQ(fs_get_overlaps(fs, parse_nodes("#S.{2}")), -1);
    EXPECT_EQ(fs_node_overlaps(nullptr, parse_nodes("#A.{1}")), -1);
    EXPECT_EQ(fs_node_exceeds(parse_nodes("#A.{1,2}"), parse_nodes("#A.{1}")), 1);
    EXPECT_EQ(fs_node_exceeds(parse_nodes("#A.{1}"), parse_nodes("#A.{1,2}")), -1);
    // One value that the other lacks is enough, so two nodes with different values each exceed the
    // other.
    EXPECT_EQ(fs_node_exceeds(parse_nodes("#A.{S.{x}}"), parse_nodes("#A.{S.{y}}")), 1);
}

// Ordinary values agree when one of them is shared, as {5,7} does with {7}. The special ones look
// at the shape: @U takes {5} and refuses {5,6}, @M does the reverse, and @N accepts an absent node
// but not {5}. A missing pattern agrees with a present value.
TEST_F(FsOps, ValueAgreesWithSpecialValues)
{
    struct Case {
        const char *pattern;  // "" for none
        const char *actual;   // "" for none
        int expected;
    } cases[] = {
        {"", "#A.{5}", 1},          {"#A.{@A}", "", 1},
        {"#A.{@N}", "", 1},         {"#A.{x}", "", -1},
        {"#A.{@U}", "#A.{5}", 1},   {"#A.{@U}", "#A.{5,6}", -1},
        {"#A.{@M}", "#A.{5,6}", 1}, {"#A.{@M}", "#A.{5}", -1},
        {"#A.{@X}", "#A.{5}", 1},   {"#A.{-NEX}", "#A.{S.{5}}", 1},
        {"#A.{@N}", "#A.{5}", -1},  {"#A.{5,7}", "#A.{7}", 1},
        {"#A.{5}", "#A.{7}", -1},   {"#A.{S.{x}}", "#A.{S.{x}}", 1},
    };
    for (const Case &c : cases) {
        FeatureNode *p = *c.pattern ? parse_nodes(c.pattern) : nullptr;
        FeatureNode *a = *c.actual ? parse_nodes(c.actual) : nullptr;
        EXPECT_EQ(fs_value_agrees(p, a), c.expected) << c.pattern << " / " << c.actual;
    }
}

TEST_F(FsOps, ArgumentLists)
{
    FeatureStruct *fs = parse_fs("#A.{1}#S.{x,y}");
    SymbolId attrs[] = {sym("A"), sym("S"), sym("T")};
    struct Case {
        const char *p0, *p1, *p2;
        // Positions whose test is reversed, counted from 1 and ended by -1.
        SymbolId negs[3];
        int agree;
        int compare;
    } cases[] = {
        {"#A.{1}", "#S.{y}", "#T.{@N}", {-1}, 1, -1},     // S equal only by overlap
        {"#A.{1}", "#S.{y,x}", "#T.{@N}", {-1}, 1, -1},   // T has no value: compare fails
        {"#A.{1}", "#S.{y,x}", "#T.{x}", {3, -1}, 1, 1},  // negated absent position holds
        {"#A.{2}", "#S.{x}", "", {1, -1}, -1, -1},        // a missing pattern fails unless negated
        {"#A.{2}", "#S.{x}", "", {1, 3, -1}, 1, -1},
        {"#A.{@A}", "", "", {-1}, 1, -1},  // @A ends the agreement test at once
    };
    for (const Case &c : cases) {
        FeatureNode *patterns[3] = {*c.p0 ? parse_nodes(c.p0) : nullptr,
                                    *c.p1 ? parse_nodes(c.p1) : nullptr,
                                    *c.p2 ? parse_nodes(c.p2) : nullptr};
        // Agreement needs one common value for each position, whereas the comparison needs equal
        // sets in any order: S.{y} agrees with {x,y} but does not equal it, and S.{y,x} does. In
        // the fourth row the negated position 1 holds, since 2 is not 1, but the missing third
        // pattern fails until position 3 is negated too.
        EXPECT_EQ(fs_args_agree(patterns, fs, 3, attrs, c.negs), c.agree) << c.p0 << c.p1 << c.p2;
        EXPECT_EQ(fs_args_compare(patterns, fs, 3, attrs, c.negs), c.compare)
            << c.p0 << c.p1 << c.p2;
    }
    // A null entry is passed over by the subsumption test, unlike a missing pattern in the
    // agreement test above.
    FeatureNode *sub[2] = {parse_nodes("#A.{1}"), nullptr};
    EXPECT_EQ(fs_args_subsumed(sub, fs, 2, attrs), 1);
    sub[1] = parse_nodes("#S.{z}");
    EXPECT_EQ(fs_args_subsumed(sub, fs, 2, attrs), -1);
}

// Every writer marks the buckets it fills, so that a merge or a copy of the
// structure, which walk only marked buckets, carries all of it.
TEST_F(FsOps, WritersMarkFilledBuckets)
{
    // far lies seven codes after a and so falls into another bucket, which tests a mark that an
    // earlier write to a cannot have set.
    SymbolId a = sym("A"), far = static_cast<SymbolId>(a + 7), v[] = {sym("v"), -1};
    struct Case {
        const char *name;
        void (*write)(FeatureStruct *fs, SymbolId a, SymbolId far, SymbolId *v);
    } cases[] = {
        {"put_node", [](FeatureStruct *fs, SymbolId, SymbolId far,
                        SymbolId *) { fs_put_node(far, parse_nodes("#E.{w}"), fs, 1); }},
        {"put_values", [](FeatureStruct *fs, SymbolId, SymbolId far,
                          SymbolId *v) { fs_put_values(far, v, fs, 0); }},
        {"set_path",
         [](FeatureStruct *fs, SymbolId, SymbolId, SymbolId *) {
             fs_set_path(parse_nodes("#E.{w}"), fs, PathArg("T.U").data(), 1);
         }},
        {"from_list", [](FeatureStruct *fs, SymbolId, SymbolId,
                         SymbolId *) { fs_from_list(fs, parse_nodes("#A.{1}#T.{2}")); }},
        {"copy", [](FeatureStruct *fs, SymbolId, SymbolId,
                    SymbolId *) { fs_copy(fs, parse_fs("#S.{1}#T.{2}")); }},
        {"merge", [](FeatureStruct *fs, SymbolId, SymbolId,
                     SymbolId *) { fs_merge(fs, parse_fs("#S.{1}#T.{2}")); }},
        // A bucket emptied and filled again.
        {"refill",
         [](FeatureStruct *fs, SymbolId a, SymbolId, SymbolId *v) {
             fs_put_values(a, v, fs, 0);
             // Deleting the only node empties the bucket, and the next put must leave it marked
             // whether or not the deletion cleared the bit.
             fs_delete(fs, a);
             fs_put_values(a, v, fs, 1);
         }},
    };
    for (const Case &c : cases) {
        FeatureStruct *fs = fs_new();
        c.write(fs, a, far, v);
        // An empty structure would pass the check of the marks without proving anything, so the
        // write must first be seen to have worked.
        ASSERT_NE(fs_text(fs), "") << c.name;
        EXPECT_TRUE(fs_filled_covers(fs)) << c.name;
        FeatureStruct *merged = fs_new(), *copied = fs_new();
        ASSERT_EQ(fs_merge(merged, fs), merged) << c.name;
        ASSERT_EQ(fs_copy(copied, fs), 1) << c.name;
        EXPECT_EQ(fs_text(merged), fs_text(fs)) << c.name;
        EXPECT_EQ(fs_text(copied), fs_text(fs)) << c.name;
        EXPECT_TRUE(fs_filled_covers(merged) && fs_filled_covers(copied)) << c.name;
    }
    // A copy over a fuller structure empties the buckets the source lacks,
    // and a cleared structure has none marked.
    FeatureStruct *dst = parse_fs("#A.{1}#S.{2}#T.{3}");
    ASSERT_EQ(fs_copy(dst, parse_fs("#S.{4}")), 1);
    // fs_text walks all the chains and ignores the marks, so an old node of A or T that was merely
    // unmarked would still be printed here.
    EXPECT_EQ(fs_text(dst), "#S.{4}");
    ASSERT_EQ(fs_copy(dst, dst), 1);  // onto itself
    EXPECT_EQ(fs_text(dst), "#S.{4}");
    fs_clear(dst);
    EXPECT_EQ(dst->filled, 0u);
}

// Emptying through the filled buckets leaves a structure as fs_clear does:
// every bucket empty, one emptied before included, and nothing found.
TEST_F(FsOps, ClearFilledEmptiesEveryBucket)
{
    const char *text = "#A.{1}#S.{2}#T.{3,U.{4}}#NTEMP.{5}#CP.{6}";
    FeatureStruct *fs = parse_fs(text);
    ASSERT_EQ(fs_text(fs), fs_text(parse_fs(text)));
    // A set bit means that a bucket may hold nodes, not that it does. The reverse has to hold
    // strictly, since clearing by marks would skip an unmarked bucket and leave its nodes behind.
    ASSERT_EQ(fs_delete(fs, sym("S")), 1);  // its bucket empty, its bit kept
    fs_clear_filled(fs);
    EXPECT_EQ(fs->filled, 0u);
    for (int b = 0; b < FS_BUCKETS; ++b)
        EXPECT_EQ(fs->heads[b], nullptr) << b;
    for (const char *a : {"A", "S", "T", "NTEMP", "CP"})
        EXPECT_EQ(fs_get(fs, sym(a)), nullptr) << a;
    // Used again: holds just what is put in it after.
    ASSERT_EQ(fs_put_values(sym("T"), parse_nodes("#T.{7}")->values, fs, 1), 1);
    EXPECT_EQ(fs_text(fs), "#T.{7}");
}

TEST_F(FsOps, FromListAndDelete)
{
    FeatureNode *list = parse_nodes("#A.{1}#S.{2}");
    FeatureStruct *fs = fs_new();
    ASSERT_EQ(fs_from_list(fs, list), 1);
    EXPECT_EQ(fs_text(fs), "#A.{1}#S.{2}");
    ASSERT_EQ(fs_delete(fs, sym("A")), 1);
    // Deleting an absent attribute, or deleting from a null structure, counts as success, so
    // callers need not look first.
    ASSERT_EQ(fs_delete(fs, sym("T")), 1);
    ASSERT_EQ(fs_delete(nullptr, sym("T")), 1);
    EXPECT_EQ(fs_text(fs), "#S.{2}");
    ASSERT_EQ(fs_clear(fs), 1);
    EXPECT_EQ(fs_text(fs), "");
}

}  // namespace

#include "interpreter/bi_args.h"
#include "interpreter/builtin_dispatch.h"

namespace {

TEST_F(FsOps, ClearArguments)
{
    FeatureStruct *fs = parse_fs("#A.{x}#S.{y}#T.{z}");
    PathArg a("A"), s("S"), t("T");
    // The three arguments refer to the same structure and differ only in their paths, so clearing
    // one of them removes just its own attribute.
    void *values[] = {fs, fs, fs};
    const std::uint8_t *raw[] = {a.data(), s.data(), t.data()};
    BuiltinArgs args = {values, raw, 1, 2};
    EXPECT_EQ(fs_clear_arg(&args, 2), 1);  // beyond the count: nothing
    EXPECT_EQ(fs_text(fs), "#A.{x}#S.{y}#T.{z}");
    EXPECT_EQ(fs_clear_arg(&args, 0), 1);
    EXPECT_EQ(fs_text(fs), "#S.{y}#T.{z}");
    // With the count raised, T comes within reach, and clearing the outputs removes both S and T.
    args.count = 3;
    EXPECT_EQ(fs_clear_outputs(&args), 1);
    EXPECT_EQ(fs_text(fs), "");
    EXPECT_EQ(fs_clear_arg(nullptr, 0), -100);
}

}  // namespace
