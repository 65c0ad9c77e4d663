// Record trees: a record read into its tree and written back reads the same.
#include "lexicon/dic_tree.h"
#include "record_fixture.h"

namespace {

class DicTree : public RecordTest {};

struct TreeCase {
    const char *key;
    std::vector<PartSpec> parts;
};

// Between them the cases cover a single part, two parts under one key, several strings in a part's
// last list, a nested field X{Y=z} and a field with two values.
const TreeCase tree_cases[] = {
    {"Ebook", {{"EORGSPL=book ECAT=N", "JORGSPL=本 CPRTY=1", {"JORGSPL=本 GPRTY=1"}}}},
    {"Ego",
     {{"EORGSPL=go ECAT=V",
       "JORGSPL=行く CPRTY=1",
       {"JORGSPL=行く GPRTY=1", "JORGSPL=いく GPRTY=2"}},
      {"EORGSPL=go ECAT=N", "JORGSPL=碁 X{Y=z} CPRTY=2", {"JORGSPL=碁 GPRTY=1"}}}},
    {"Erun",
     {{"EORGSPL=run ECAT=V LOCAL=abc/def",
       "JORGSPL=走る CPRTY=1",
       {"JORGSPL=走る OTHER=qq GPRTY=1"}}}},
};

// The raw record is read before and after a pass through dicread and dicwrite on the same key, so
// whatever the tree drops or reorders shows up as a difference in bytes.
TEST_F(DicTree, ReadWriteRoundTripIsByteIdentical)
{
    for (const TreeCase &c : tree_cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(write(c.key, c.parts), 1);
        ReadBack before;
        read(c.key, before);
        ASSERT_GE(before.result, 0);
        ep *list = nullptr;
        ASSERT_EQ(dicread(&list, h, c.key), 1);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->flags, ep_own);
        EXPECT_EQ(list->sp_count, static_cast<int>(c.parts.size()));
        EXPECT_EQ(dicwrite(h, c.key, list), 1);
        // Writing does not take the tree over; the caller still frees it.
        ep_list_free(list);
        ReadBack after;
        read(c.key, after);
        ASSERT_EQ(after.items, before.items);
        EXPECT_TRUE(before.buf == after.buf);
    }
}

TEST_F(DicTree, AbsentKeyAndNothingToWrite)
{
    ep *list = nullptr;
    // An absent key leaves the list pointer null, and writing a null list is refused with -3.
    EXPECT_EQ(dicread(&list, h, "Enothing"), -2);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(dicwrite(h, "Enothing", nullptr), -3);
}

TEST_F(DicTree, EncodeDecodeEdges)
{
    unsigned char buf[64];
    int size = 0;
    // An empty list is just its two length bytes, and decoding them gives null again.
    EXPECT_EQ(lmap_encode(buf, nullptr, &size, sizeof buf), 1);
    EXPECT_EQ(size, 2);
    LmapItem *l = nullptr;
    EXPECT_EQ(lmap_decode(&l, buf), 1);
    EXPECT_EQ(l, nullptr);
    int counter = 0;
    EXPECT_EQ(dicfield_encode(&counter, buf, nullptr, &size, sizeof buf), 1);
    EXPECT_EQ(size, 2);
    // A field with a child and a value: number, child byte, sibling, values, end, child.
    DicField *f = dicfield_new();
    f->dnum = 5;
    f->values = dicvalue_new();
    f->values->dnum = 7;
    f->child = dicfield_new();
    f->child->dnum = 6;
    // The counter numbers the fields as they are written, so it starts from 0 for each object: f
    // is 0 and its child 1.
    counter = 0;
    ASSERT_EQ(dicfield_encode(&counter, buf, f, &size, sizeof buf), 1);
    // The length 15 counts itself: 2 bytes, then 8 for field 5 and 5 for field 6. The first FF is
    // child 1 negated, and the 0 after it means no sibling.
    const unsigned char want[] = {0, 15, 0, 5, 0xFF, 0, 0, 7, 0xFF, 0xFF, 0, 6, 0, 0xFF, 0xFF};
    ASSERT_EQ(size, static_cast<int>(sizeof want));
    EXPECT_EQ(memcmp(buf, want, sizeof want), 0);
    DicField *back = nullptr;
    // The decoder takes the fields without the length bytes, hence size - 2 and buf + 2.
    ASSERT_EQ(dicfield_decode(&back, 0, size - 2, buf + 2), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->dnum, 5);
    ASSERT_NE(back->child, nullptr);
    EXPECT_EQ(back->child->dnum, 6);
    EXPECT_EQ(back->next, nullptr);
    dicfield_free(f);
    dicfield_free(back);
}

TEST_F(DicTree, LocalNumbers)
{
    LmapItem *l = nullptr;
    int n = 0;
    // A plain lookup never adds, so it fails here; the adding form takes &l because the first
    // string has to create the list.
    EXPECT_EQ(dstrtonum(&n, l, "zzlocal"), -1);
    EXPECT_EQ(dstrtonum_add(&n, &l, "zzlocal"), 1);
    EXPECT_EQ(n, 20001);
    EXPECT_EQ(lmap_strset(&n, &l, "other"), 1);
    EXPECT_EQ(n, 20002);
    // A string already in the list keeps its number and uses up no new one, so the next new string
    // below gets 20003.
    EXPECT_EQ(lmap_strset(&n, &l, "zzlocal"), 1);
    EXPECT_EQ(n, 20001);
    EXPECT_STREQ(lmap_strget(l, 20002), "other");
    EXPECT_EQ(lmap_strget(l, 20003), nullptr);
    char buf[32];
    EXPECT_EQ(dnumtostr(20002, l, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "other");
    EXPECT_EQ(dnumtostr(20002, l, buf, 0), -6);
    EXPECT_EQ(dnumtostr(20009, l, buf, sizeof buf), -1);
    int g = dnum_global("EORGSPL");
    ASSERT_GE(g, 0);
    EXPECT_EQ(dstrtonum(&n, l, "EORGSPL"), 1);
    EXPECT_EQ(n, g);
    // A symbol made at run time is no global number: it becomes a local string.
    SymbolId temp;
    ASSERT_GE(sym_intern("zzruntime", &temp), 0);
    // The number is within the global range, so the refusal that follows is due to the symbol
    // being made at run time.
    ASSERT_LT(temp, dnum_global_max);
    EXPECT_EQ(dnum_global("zzruntime"), -1);
    EXPECT_EQ(dstrtonum_add(&n, &l, "zzruntime"), 1);
    EXPECT_EQ(n, 20003);
    lmap_free(l);
}

}  // namespace
