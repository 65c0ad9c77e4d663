// Dependency links from the NID, HID and DID numbers of a small tree.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "engine/lifecycle.h"
#include "interpreter/dep_links.h"
#include "interpreter/ruleset_driver.h"
#include "tests/interpreter/rule_test_env.h"

namespace {

SymbolId sym(const char *name)
{
    SymbolId id = -1;
    sym_intern(name, &id);
    return id;
}

std::int16_t *pool_list(std::initializer_list<int> cells)
{
    std::int16_t *at = &value_pool.cells[value_pool.fill];
    for (int c : cells)
        value_pool.cells[value_pool.fill++] = static_cast<std::int16_t>(c);
    return at;
}

void set_number(int item, const char *attr, int n)
{
    ValueWriter w;
    vp_begin(&w);
    vp_add(&w, static_cast<SymbolId>(sym_from_number(n)));
    fs_put_values(sym(attr), vp_end(&w), chart.items[item].structure, 0);
}

std::vector<int> list_of(const std::int16_t *l)
{
    std::vector<int> v;
    for (; l && *l >= 0; ++l)
        v.push_back(*l);
    return v;
}

// Item 1 (the root, in cell 1) has daughters 2, 3 and 4; 3 has daughter 6,
// 4 has daughter 5.  Item k has NID k.
class DepLinks : public ::testing::Test {
  protected:
    void SetUp() override
    {
        rule_env_reset();
        rule_run.direction = 2;
        build_chain_chart(1);
        for (int k = 2; k <= 6; ++k) {
            chart.items[k] = {
                fs_new(), -1, 0, pool_list({-1}), pool_list({0}), pool_list({-1}), pool_list({-1})};
            set_number(k, "NID", k);
        }
        chart.item_count = 7;
        chart.items[1].daughters = pool_list({2, 3, 4, -1});
        chart.items[3].daughters = pool_list({6, -1});
        chart.items[4].daughters = pool_list({5, -1});
        for (int k : {2, 3, 4})
            chart.items[k].mothers = pool_list({1, 0});
        chart.items[6].mothers = pool_list({3, 0});
        chart.items[5].mothers = pool_list({4, 0});
        set_number(1, "DID", 3);   // the root's dependent is its daughter 3
        set_number(3, "HID", 99);  // matches nothing: the first mother becomes the head
        ValueWriter w;
        vp_begin(&w);
        vp_add(&w, sym("X"));
        fs_put_values(sym("CP"), vp_end(&w), chart.items[4].structure, 0);
    }
};

TEST_F(DepLinks, EnglishToJapanese)
{
    EXPECT_EQ(build_dependency_links(), 1);
    EXPECT_EQ(dep_links.root_item, 1);
    const struct {
        int item;
        std::vector<int> dependents, heads;
    } cases[] = {
        {1, {3}, {}},   // DID picked the daughter; no head for the root
        {3, {6}, {1}},  // HID fell back to the mother, added once; DID -1 took the first daughter
        {6, {}, {3}},  {4, {}, {}},  // a CP value keeps it out, but its daughter is visited
        {2, {}, {}},                 // a leaf
    };
    for (const auto &c : cases) {
        EXPECT_EQ(list_of(chart.items[c.item].dependents), c.dependents) << c.item;
        EXPECT_EQ(list_of(chart.items[c.item].heads), c.heads) << c.item;
    }
    EXPECT_EQ(add_dependency(1, 3), 1);
    EXPECT_EQ(list_of(chart.items[1].dependents), (std::vector<int>{3}));
}

TEST_F(DepLinks, JapaneseToEnglishNeedsItsHead)
{
    rule_run.direction = 1;
    ValueWriter w;
    vp_begin(&w);
    vp_add(&w, sym("GA"));
    fs_put_values(sym("CASE"), vp_end(&w), chart.items[3].structure, 0);
    EXPECT_EQ(build_dependency_links(), -100);
}

TEST(DepNumbers, FromSymbols)
{
    rule_env_reset();
    FeatureStruct *fs = fs_new();
    SymbolId big = -1;
    sym_intern("1234", &big);
    ValueWriter w;
    vp_begin(&w);
    vp_add(&w, big);
    fs_put_values(sym("NID"), vp_end(&w), fs, 0);
    EXPECT_EQ(fs_get_number(fs, sym("NID")), 1234);
    EXPECT_EQ(fs_get_number(fs, sym("HID")), -1);
    std::int16_t list[] = {-4, 7, 0, 9, 0};
    compact_link_list(list);
    EXPECT_EQ(list[0], 7);
    EXPECT_EQ(list[1], 0);
}

}  // namespace
