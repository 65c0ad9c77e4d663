// DicData field trees: pools, queries, edits and copies.
#include "lexicon/dic_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fixture with one shared list and a leak check: TearDown frees the list and then expects both
// pools to be empty, so a test must itself free every node that cannot be reached from it.
class DicDataTest : public testing::Test {
  public:
    void SetUp() override { dic_data_reset(); }
    void TearDown() override
    {
        // Tests that build no shared list leave it null, and this call is made all the same. The
        // counts are read before the reset, so that a leaked node still shows.
        free_dic_data_list(list, 0);
        EXPECT_EQ(dd_data_pool_state().count, 0);
        EXPECT_EQ(dd_elt_pool_state().count, 0);
        dic_data_reset();
    }
    // A list of fields "NAME=v1/v2" of one block type.
    DicData *make(std::vector<std::string> fields, int bl_type)
    {
        DicData *first = nullptr;
        for (const std::string &f : fields) {
            size_t eq = f.find('=');
            std::string name = f.substr(0, eq);
            std::vector<std::string> vals;
            // For "V3=a/b" p goes 3, 5 and then 7, one past the size of 6, which ends the loop. As
            // p may equal the size, "A=" gives one empty value; a name without '=' gives none.
            for (size_t p = eq + 1; eq != std::string::npos && p <= f.size();) {
                size_t q = f.find('/', p);
                vals.push_back(f.substr(p, q == std::string::npos ? std::string::npos : q - p));
                p = q == std::string::npos ? f.size() + 1 : q + 1;
            }
            // Pointers are taken only when vals is complete, because a push_back could move the
            // strings. They are valid for this round only, and the null marks the end of the
            // values.
            std::vector<const char *> texts;
            for (const std::string &v : vals)
                texts.push_back(v.c_str());
            texts.push_back(nullptr);
            DicData *d = new_dd_field_list(name.c_str(), bl_type, texts.data());
            if (first)
                append_dd(first, d);
            else
                first = d;
        }
        return first;
    }
    static std::vector<std::string> values(DicData *list, const char *name, int bl_type = 0)
    {
        // Reads at most ten values; a negative result, as for a missing field, becomes an empty
        // vector. Type 0 matches a field of whatever block type.
        const char *out[10];
        int n = get_dd_values(list, name, bl_type, out, 10);
        return std::vector<std::string>(out, out + (n > 0 ? n : 0));
    }
    DicData *list = nullptr;
};

TEST_F(DicDataTest, PoolsThenHeapAndTheMarkFallsBack)
{
    std::vector<DicData *> taken;
    // One more record than the pool holds, so the last allocation cannot come from a slot and must
    // leave mark and count at the pool size.
    for (int i = 0; i < dd_pool_size + 1; ++i)
        taken.push_back(AllocDicData());
    EXPECT_EQ(dd_data_pool_state().mark, dd_pool_size);
    EXPECT_EQ(dd_data_pool_state().count, dd_pool_size);
    // the record beyond the pool is a heap record and goes back to the heap
    FreeDicData(taken.back());
    taken.pop_back();
    EXPECT_EQ(dd_data_pool_state().count, dd_pool_size);
    // a freed slot in the middle is found again by the bitmap search
    FreeDicData(taken[7]);
    DicData *again = AllocDicData();
    EXPECT_EQ(again, taken[7]);
    // The record in again is taken[7] itself, so this loop already frees it; a separate free would
    // be a double one.
    for (DicData *d : taken)
        FreeDicData(d);
    EXPECT_EQ(dd_data_pool_state().mark, 0);
    EXPECT_EQ(dd_data_pool_state().count, 0);
}

TEST_F(DicDataTest, DoubleFreeIsReportedAndChangesNothing)
{
    DicData *a = AllocDicData();
    // The second record keeps the count at 1 after the first is freed, so a wrong second decrement
    // would show as 0.
    DicData *b = AllocDicData();
    FreeDicData(a);
    testing::internal::CaptureStderr();
    FreeDicData(a);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FreeDicData()error:0\n");
    EXPECT_EQ(dd_data_pool_state().count, 1);
    FreeDicData(b);
}

TEST_F(DicDataTest, Queries)
{
    list = make({"ECAT=N", "EINFL=N/V", "EMPTY"}, 2);
    append_dd(list, make({"ECAT=C"}, 3));
    // a field with one value node without text
    DicData *blank = new_dd_field("BLANK", 2, nullptr);
    // The value node makes the field present but textless: the query gives null with absent 0,
    // where a missing field gives null with absent 1.
    blank->child = AllocDicData();
    append_dd(list, blank);
    int absent = -1;
    EXPECT_STREQ(get_dd_value(list, "EINFL", 2, &absent), "N");
    EXPECT_EQ(absent, 0);
    EXPECT_EQ(get_dd_value(list, "BLANK", 2, &absent), nullptr);
    EXPECT_EQ(absent, 0);
    EXPECT_EQ(get_dd_value(list, "MISSING", 0, &absent), nullptr);
    EXPECT_EQ(absent, 1);
    // the type filter: type 3 does not see the type-2 field of the same name
    EXPECT_STREQ(get_dd_value(list, "ECAT", 3, &absent), "C");
    // Two live ECAT fields match here and the first in the list wins, "N" of type 2. Once that one
    // is deleted below, the same call gives "C" of type 3.
    EXPECT_STREQ(get_dd_string(list, "ECAT"), "N");
    EXPECT_EQ(find_dic_data(list, "EINFL", 3), nullptr);
    EXPECT_EQ(values(list, "EINFL"), (std::vector<std::string>{"N", "V"}));
    // deleted nodes are skipped
    EXPECT_EQ(delete_dd_field(list, "ECAT", 2), 1);
    EXPECT_STREQ(get_dd_string(list, "ECAT"), "C");
    EXPECT_EQ(delete_dd_field(list, "NONE", 0), -1);
    char buf[16];
    // EINFL holds N with nothing below it, and the result is 2. In the Edits test SUB has a value
    // to copy into the buffer, and the result is 1.
    EXPECT_EQ(get_dd_subvalue(list, "EINFL", "N", 0, buf, sizeof buf), 2);
}

TEST_F(DicDataTest, Edits)
{
    struct Case {
        const char *name;
        int (*edit)(DicData *);
        // The codes differ by function: set_dd_value gives 2 when the field was there and 1 when
        // it had to be made, while add_dd_value gives 1 for a field that was there, even if the
        // value was too, and 2 for a new one.
        int result;
        const char *field;
        // Empty for NEST, because what hangs below it is the field SUB and not a plain value.
        std::vector<std::string> after;
        bool made;  // a new field, right after the list's first node
    };
    const Case cases[] = {
        {"set on three values",
         [](DicData *l) { return set_dd_value(l, "V3", 0, "x"); },
         2,
         "V3",
         {"x"},
         false},
        {"set on missing",
         [](DicData *l) { return set_dd_value(l, "NEW", 2, "y"); },
         1,
         "NEW",
         {"y"},
         true},
        {"add present",
         [](DicData *l) { return add_dd_value(l, "V3", 0, "b"); },
         1,
         "V3",
         {"a", "b", "c"},
         false},
        {"add absent",
         [](DicData *l) { return add_dd_value(l, "V3", 0, "d"); },
         1,
         "V3",
         {"a", "b", "c", "d"},
         false},
        {"add to missing",
         [](DicData *l) { return add_dd_value(l, "NEW", 2, "z"); },
         2,
         "NEW",
         {"z"},
         true},
        {"subvalue makes all",
         [](DicData *l) { return add_dd_subvalue(l, "NEST", "SUB", 2, "w"); },
         2,
         "NEST",
         {},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DicData *l = make({"FIRST=1", "V3=a/b/c"}, 2);
        EXPECT_EQ(c.edit(l), c.result);
        EXPECT_EQ(values(l, c.field), c.after);
        if (c.made) {
            // The edit gets the head by value and could not hand back a new one, so a made field
            // goes in second place, ahead of V3, and the caller's pointer stays good.
            EXPECT_EQ(l->next, find_dic_data(l, c.field, 0));
        }
        free_dic_data_list(l, 0);
    }
    DicData *l = make({"FIRST=1"}, 2);
    // The first call makes both NEST and SUB, the second adds to SUB, and the third repeats "v",
    // which gives 1 again but must not store it twice: SUB ends as w, v.
    ASSERT_EQ(add_dd_subvalue(l, "NEST", "SUB", 2, "w"), 2);
    ASSERT_EQ(add_dd_subvalue(l, "NEST", "SUB", 2, "v"), 1);
    ASSERT_EQ(add_dd_subvalue(l, "NEST", "SUB", 2, "v"), 1);
    DicData *nest = find_dic_data(l, "NEST", 2);
    EXPECT_EQ(values(nest->child, "SUB"), (std::vector<std::string>{"w", "v"}));
    char buf[16];
    EXPECT_EQ(get_dd_subvalue(l, "NEST", "SUB", 2, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "w");
    EXPECT_EQ(get_dd_subvalue(l, "NEST", "SUB", 2, buf, sizeof buf), 1);
    EXPECT_EQ(set_dd_value(nullptr, "X", 0, "y"), -1);
    free_dic_data_list(l, 0);
}

TEST_F(DicDataTest, CopyLiveLeavesDeletedOutAndLinksBothWays)
{
    list = make({"A=1", "B=2", "C=3/4"}, 2);
    // B is marked by its flag alone and stays linked in the list, so the copy has to step over it
    // and join A directly to C.
    list->next->flags |= dd_deleted;
    DicData *copy = copy_dd_live(list);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->next, nullptr);
    EXPECT_EQ(copy->next->prev, copy);
    EXPECT_EQ(copy->next->next, nullptr);
    EXPECT_EQ(values(copy, "C"), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(find_dic_data(copy, "B", 0), nullptr);
    // strings are shared, not copied
    EXPECT_EQ(copy->elt->value.text, list->elt->value.text);
    free_dic_data_list(copy, 0);
    // a copy that runs out of memory fails whole in the strict form
    int ok = 1;
    // The copy is cut off partway. Nodes made up to then must go back to the pools, or the counts
    // in TearDown are off. The -1 below switches the failing off again.
    dd_fail_after(3);
    EXPECT_EQ(copy_dd_live_strict(list, &ok), nullptr);
    EXPECT_EQ(ok, 0);
    dd_fail_after(-1);
}

TEST_F(DicDataTest, ConstructorsGiveNothingWhenMemoryRunsOut)
{
    const char *texts[] = {"a", "b", "c", nullptr};
    // Both constructors share one allowance, so as n grows the failure moves from the first into
    // the second. A failed one gives null, which free_dic_data accepts, and the zero counts show
    // that its partial nodes were returned.
    for (int n = 0; n < 12; ++n) {
        dd_fail_after(n);
        testing::internal::CaptureStdout();
        DicData *f = new_dd_field_list("F", 2, texts);
        DicData *g = new_dd_field3("G", "H", 2, "v");
        testing::internal::GetCapturedStdout();
        dd_fail_after(-1);
        free_dic_data(f, 1);
        free_dic_data(g, 1);
        EXPECT_EQ(dd_data_pool_state().count, 0) << n;
        EXPECT_EQ(dd_elt_pool_state().count, 0) << n;
    }
}

TEST_F(DicDataTest, UsageGroupsChainAndMerge)
{
    list = make({"ECAT=N"}, 2);
    EXPECT_EQ(add_uss_j(list, "本", "CMN", "GA"), 2);
    // The repeated group must not be chained again. If it were, the chain at the end would run 書,
    // 本, 本, 紙, and bottom would be 本.
    EXPECT_EQ(add_uss_j(list, "本", "CMN", "GA"), 1);
    EXPECT_EQ(add_uss_j(list, "書", nullptr, "WO"), 1);
    DicData *top = find_dic_data(list, "USS", 2);
    ASSERT_NE(top, nullptr);
    // the newest group stands at the top; the older one is nested below it
    EXPECT_EQ(uss_equal_j(top, "書", nullptr, "WO"), 1);
    DicData *below = find_dic_data(top->child, "USS", 2);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(uss_equal_j(below, "本", "CMN", "GA"), 1);
    // A null part equals only another null: it matches for 書, stored without one, but not against
    // the stored "CMN".
    EXPECT_EQ(uss_equal_j(below, "本", nullptr, "GA"), -1);
    DicData *other = make({"ECAT=N"}, 2);
    add_uss_j(other, "紙", "CMN", "GA");
    ASSERT_EQ(merge_dic_data(list, other), 1);
    DicData *bottom = find_dic_data(below->child, "USS", 2);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(uss_equal_j(bottom, "紙", "CMN", "GA"), 1);
    // The merged-in list still belongs to the test, which frees it apart from the shared one; the
    // pool counts come out even only if the two have no node in common.
    free_dic_data_list(other, 0);
}

}  // namespace
