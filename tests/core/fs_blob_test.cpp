/*
 * Checks the decoding of binary feature structures and of name lists against byte vectors built by
 * hand. encode turns a list of Field rows into one blob, which goes to fs_from_blob to fill a
 * pooled structure or to fs_from_record to fill arrays of the caller; the result is then compared
 * as text or node by node. Fields link to each other by index, so the cases vary the order, the
 * range and the loops of those links. Symbol table and pools are global state, which the fixture
 * resets around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fsops.h"
#include "tests/core/fs_support.h"

namespace {

class FsBlob : public ::testing::Test {
  protected:
    void SetUp() override { fs_test_reset(); }
    void TearDown() override { fs_pools_clear(); }
};

struct Field {
    int attr;
    int child;  // index of the first child, -1 for none
    int next;   // index of the next sibling, 0 for none
    std::vector<int> values;
};

void put16(std::vector<uint8_t> *b, int v)
{
    b->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    b->push_back(static_cast<uint8_t>(v & 0xFF));
}

// A blob starts with its total size in two bytes, high byte first and counting themselves. Each
// field then has its attribute, an optional child byte, a sibling byte, its values and an 0xFFFF
// end. {A, -1, 0, {x, y}} takes 2 + 1 + 4 + 2 = 9 bytes, so the size is written as 0, 11.
std::vector<uint8_t> encode(const std::vector<Field> &fields)
{
    std::vector<uint8_t> b = {0, 0};
    for (const Field &f : fields) {
        put16(&b, f.attr);
        // The child index is stored negated: 1 becomes 0xFF, with the top bit set, while a small
        // sibling index leaves that bit clear. This lets a reader tell whether the optional byte
        // is there.
        if (f.child >= 0)
            b.push_back(static_cast<uint8_t>(-f.child));
        b.push_back(static_cast<uint8_t>(f.next));
        for (int v : f.values)
            put16(&b, v);
        put16(&b, 0xFFFF);
    }
    b[0] = static_cast<uint8_t>(b.size() >> 8);
    b[1] = static_cast<uint8_t>(b.size() & 0xFF);
    return b;
}

// The bucket marks are checked whatever the result, so a blob refused halfway must also leave
// filled in step with the chains.
std::string decoded(const std::vector<uint8_t> &blob, const SymbolId *local_ids, int *result)
{
    FeatureStruct *fs = fs_new();
    *result = fs_from_blob(blob.data(), local_ids, fs);
    EXPECT_TRUE(fs_filled_covers(fs));
    return fs_text(fs);
}

TEST_F(FsBlob, Decodes)
{
    int A = sym("A"), S = sym("S"), T = sym("T"), U = sym("U"), x = sym("x"), y = sym("y");
    // In a blob, 20001 stands for the first of these names and 20002 for the second; -1 ends the
    // list.
    SymbolId locals[] = {sym("LOCALNAME"), sym("LOCALVALUE"), -1};
    struct Case {
        const char *what;
        std::vector<Field> fields;
        const char *text;
    } cases[] = {
        {"one field", {{A, -1, 0, {x, y}}}, "#A.{x,y}"},
        {"siblings", {{A, -1, 1, {x}}, {S, -1, 0, {y}}}, "#A.{x}#S.{y}"},
        {"children", {{A, 1, 0, {x}}, {S, -1, 2, {y}}, {T, -1, 0, {}}}, "#A.{x,S.{y},T.{}}"},
        {"local names", {{20001, -1, 0, {20002, x}}}, "#LOCALNAME.{LOCALVALUE,x}"},
        {"top bit ends values", {{A, -1, 0, {x, 0x8001, y}}}, "#A.{x}"},
        // Objects out of tree order, read again by the checked decode after
        // the one pass gives up on them.
        {"siblings out of order",
         {{A, -1, 2, {x}}, {S, -1, 0, {y}}, {T, -1, 1, {}}},
         "#A.{x}#S.{y}#T.{}"},
        {"children out of order",
         {{A, 2, 0, {x}}, {S, -1, 0, {y}}, {T, -1, 1, {}}},
         "#A.{x,T.{},S.{y}}"},
        {"children out of order, each field reached",
         {{A, 2, 0, {x}}, {S, -1, 3, {y}}, {T, -1, 1, {}}, {U, -1, 0, {}}},
         "#A.{x,T.{},S.{y},U.{}}"},
        {"a field no link reaches", {{A, -1, 0, {x}}, {S, -1, 0, {y}}}, "#A.{x}"},
        {"out of order after a local name",
         {{20001, 2, 0, {x}}, {S, -1, 0, {20002}}, {T, -1, 1, {y}}},
         "#LOCALNAME.{x,T.{y},S.{LOCALVALUE}}"},
    };
    for (const Case &c : cases) {
        int r;
        EXPECT_EQ(decoded(encode(c.fields), locals, &r), c.text) << c.what;
        EXPECT_EQ(r, 1) << c.what;
    }
    // A size of 2 counts only its own two bytes: no fields, yet a successful decode.
    std::vector<uint8_t> empty = {0, 2};
    int r;
    EXPECT_EQ(decoded(empty, locals, &r), "");
    EXPECT_EQ(r, 1);
}

// Decoding adds to what the structure holds. The chain starts as b=5 and ends as a=7, b=6, b=5, so
// a caller that wants only the blob's content must pass an empty structure.
TEST_F(FsBlob, BucketsAreOrderedAndNotCleared)
{
    SymbolId a = sym("A");
    SymbolId b = static_cast<SymbolId>(a + FS_BUCKETS);  // same bucket
    FeatureStruct *fs = fs_new();
    SymbolId v[] = {5, -1};
    fs_put_values(b, v, fs, 1);
    std::vector<uint8_t> blob = encode({{b, -1, 1, {6}}, {a, -1, 0, {7}}});
    ASSERT_EQ(fs_from_blob(blob.data(), nullptr, fs), 1);
    FeatureNode *n = fs->heads[a % FS_BUCKETS];
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->attr, a);
    ASSERT_NE(n->next, nullptr);
    EXPECT_EQ(n->next->values[0], 6);  // the newer node of b goes in front of the older
    ASSERT_NE(n->next->next, nullptr);
    EXPECT_EQ(n->next->next->values[0], 5);
}

// The links run through fields 0, 2, 1, 3, which differs from their order in the blob. Nodes put
// in by array position would give 4, 3, 2, 1 instead.
TEST_F(FsBlob, SiblingsOfOneAttributeComeInLinkOrder)
{
    SymbolId a = sym("A");
    std::vector<uint8_t> blob =
        encode({{a, -1, 2, {1}}, {a, -1, 3, {2}}, {a, -1, 1, {3}}, {a, -1, 0, {4}}});
    FeatureStruct *fs = fs_new();
    ASSERT_EQ(fs_from_blob(blob.data(), nullptr, fs), 1);
    std::vector<int> order;
    for (FeatureNode *n = fs->heads[a % FS_BUCKETS]; n; n = n->next)
        order.push_back(n->values[0]);
    EXPECT_EQ(order, (std::vector<int>{4, 2, 3, 1}));  // linked 1, 3, 2, 4, each in front
}

TEST_F(FsBlob, MalformedObjects)
{
    int A = sym("A"), x = sym("x");
    // The first field takes 8 bytes and the second 7, so with the header the size is 17. The first
    // two cases change both the bytes and this size, or the size alone.
    std::vector<uint8_t> good = encode({{A, 1, 0, {x}}, {A, -1, 0, {x}}});
    struct Case {
        const char *what;
        std::vector<uint8_t> blob;
    } cases[] = {
        {"trailing bytes that are no field",
         [&] {
             auto b = good;
             b.insert(b.end(), {0, 5, 0, 0});
             b[1] += 4;
             return b;
         }()},
        {"size cuts a field",
         [&] {
             auto b = good;
             // Size 14 ends inside the second field, after the high byte of x, so its value list
             // has no end within the object.
             b[1] -= 3;
             return b;
         }()},
        {"no value end", {0, 6, 0, 1, 0, 5}},
        {"sibling out of range", encode({{A, -1, 3, {x}}})},
        {"child out of range", encode({{A, 5, 0, {x}}})},
        {"sibling loop", encode({{A, -1, 1, {x}}, {A, -1, 1, {x}}})},
        {"child loop", encode({{A, 1, 0, {}}, {A, 1, 0, {}}})},
        {"local name missing", encode({{20003, -1, 0, {x}}})},
        {"number beyond the table", encode({{A, -1, 0, {15000}}})},
        {"too many fields", encode(std::vector<Field>(257, Field{A, -1, 0, {}}))},
    };
    // Only 20001 has a name here, so 20003 points past the end of the list. The 257 fields of the
    // last case take 1287 bytes, which the size can hold; it is their number that is refused.
    SymbolId locals[] = {sym("ONE"), -1};
    for (const Case &c : cases) {
        int r;
        decoded(c.blob, locals, &r);
        EXPECT_EQ(r, -100) << c.what;
    }
    // A link to the field after the last, each read after a sound record
    // whose second field is a leaf.
    FeatureNode nodes[4];
    SymbolId ids[8];
    int nodes_used, ids_used;
    for (const auto &blob : {encode({{A, -1, 1, {x}}}), encode({{A, 1, 0, {x}}})}) {
        // The good record leaves a usable leaf in the second slot. A link to index 1 that was not
        // checked against the new blob's own field count would find that old node and seem valid.
        ASSERT_NE(fs_from_record(good.data(), nullptr, nodes, nodes + 4, &nodes_used, ids, ids + 8,
                                 &ids_used),
                  nullptr);
        EXPECT_EQ(fs_from_record(blob.data(), nullptr, nodes, nodes + 4, &nodes_used, ids, ids + 8,
                                 &ids_used),
                  nullptr);
        EXPECT_EQ(fs_record_status(), -100);
    }
}

TEST_F(FsBlob, PoolExhaustion)
{
    std::vector<uint8_t> blob = encode({{sym("A"), -1, 0, {1, 2, 3}}});
    FeatureStruct *fs = fs_new();
    // The list needs four cells, for 1, 2, 3 and its end mark, and they do not fit above this
    // fill.
    value_pool.fill = VALUE_POOL_LAST - 1;
    EXPECT_EQ(fs_from_blob(blob.data(), nullptr, fs), -100);
    EXPECT_EQ(pool_error, -100);
}

TEST_F(FsBlob, IntoCallerArrays)
{
    int A = sym("A"), S = sym("S"), x = sym("x"), y = sym("y");
    std::vector<uint8_t> blob = encode({{A, 1, 0, {x}}, {S, -1, 0, {y}}});
    FeatureNode nodes[4];
    SymbolId ids[8];
    int nodes_used, ids_used;
    FeatureNode *n = fs_from_record(blob.data(), nullptr, nodes, nodes + 4, &nodes_used, ids,
                                    ids + 8, &ids_used);
    ASSERT_EQ(n, nodes);
    EXPECT_EQ(node_text(n), "A.{x,S.{y}}");
    EXPECT_EQ(nodes_used, 2);
    // Each list counts its end mark: x, -1, y, -1. That is why three cells are too few below, just
    // as one node slot is too few for two fields.
    EXPECT_EQ(ids_used, 4);
    EXPECT_EQ(fs_from_record(blob.data(), nullptr, nodes, nodes + 1, &nodes_used, ids, ids + 8,
                             &ids_used),
              nullptr);
    EXPECT_EQ(fs_record_status(), -100);
    EXPECT_EQ(fs_from_record(blob.data(), nullptr, nodes, nodes + 4, &nodes_used, ids, ids + 3,
                             &ids_used),
              nullptr);
    // An empty record gives null as a failed one does, so null alone does not tell a caller that
    // the read failed.
    std::vector<uint8_t> empty = {0, 2};
    EXPECT_EQ(fs_from_record(empty.data(), nullptr, nodes, nodes + 4, &nodes_used, ids, ids + 8,
                             &ids_used),
              nullptr);
    EXPECT_EQ(nodes_used, 0);
}

TEST_F(FsBlob, LocalStringMaps)
{
    // The size 13 is the two size bytes, four for SUB with its zero and seven for NEWONE with its
    // zero. The output needs one cell more than there are names, for the closing -1.
    const uint8_t block[] = {0, 13, 'S', 'U', 'B', 0, 'N', 'E', 'W', 'O', 'N', 'E', 0};
    SymbolId out[4];
    ASSERT_EQ(sym_list_from_names(block, out, 4), 1);
    EXPECT_EQ(out[0], sym("SUB"));
    EXPECT_EQ(out[1], sym("NEWONE"));
    EXPECT_EQ(out[2], -1);
    EXPECT_EQ(sym_list_from_names(block, out, 2), -100);  // room for one name only
    ASSERT_EQ(sym_list_from_names(nullptr, out, 4), 1);
    EXPECT_EQ(out[0], -1);
    const uint8_t unended[] = {0, 6, 'A', 'B', 'C', 'D'};
    EXPECT_EQ(sym_list_from_names(unended, out, 4), -100);
}

// A list read again gives the codes interning gives: the same within a
// sentence, its permanent names across sentences, and its temporary names
// interned anew after the reset (never a code the reset dropped).
TEST_F(FsBlob, LocalStringMapsReadAgain)
{
    // SUB is a preset name, so NEWONE is the first name interned after this point and gets the
    // code mark. Resetting to mark drops NEWONE and XY and keeps SUB.
    const int mark = sym_table.next_id;
    std::vector<uint8_t> block = {0,   16,  'S', 'U', 'B', 0,   'N', 'E',
                                  'W', 'O', 'N', 'E', 0,   'X', 'Y', 0};
    SymbolId first[4], again[4];
    ASSERT_EQ(sym_list_from_names(block.data(), first, 4), 1);
    ASSERT_EQ(sym_list_from_names(block.data(), again, 4), 1);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(again[i], first[i]) << i;
    EXPECT_EQ(sym_list_from_names(block.data(), again, 3), -100);  // room for two names only

    ASSERT_EQ(sym_reset_temp(mark), 1);
    SymbolId other = sym("OTHERNAME");
    EXPECT_EQ(other, first[1]);  // the dropped code is given again
    ASSERT_EQ(sym_list_from_names(block.data(), again, 4), 1);
    EXPECT_EQ(again[0], sym("SUB"));
    EXPECT_EQ(again[1], sym("NEWONE"));
    EXPECT_EQ(again[2], sym("XY"));
    // A remembered result from before the reset would give the code that now belongs to OTHERNAME.
    EXPECT_NE(again[1], other);

    // The same bytes at another place, and other bytes at the same place.
    std::vector<uint8_t> copy = block;
    ASSERT_EQ(sym_list_from_names(copy.data(), first, 4), 1);
    EXPECT_EQ(first[1], again[1]);
    // Byte 13 is the X of XY. The address stays the same, so a result remembered by address alone
    // would still give XY.
    block[13] = 'Z';
    ASSERT_EQ(sym_list_from_names(block.data(), first, 4), 1);
    EXPECT_EQ(first[2], sym("ZY"));
    EXPECT_NE(first[2], again[2]);
}

}  // namespace
