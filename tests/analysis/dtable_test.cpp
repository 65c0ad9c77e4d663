// Decision tables: reading the framed file and matching rows against
// feature structures.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "analysis/am_init.h"
#include "analysis/dtable.h"
#include "builtins/dictionary_tables.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "core/tablefile.h"

namespace {

SymbolId sym(const char *name)
{
    SymbolId id = -1;
    EXPECT_GE(sym_lookup(name, &id), 0) << name;
    return id;
}

// A table file from its cells: columns, tested, ids, rows, then the pools.
std::FILE *table_file(std::initializer_list<int> head, const std::vector<int> &rows,
                      const std::vector<int> &tests, const std::vector<int> &values)
{
    std::FILE *f = std::tmpfile();
    frame_counter_reset();
    for (int v : head)
        write_be16(v, f);
    for (int v : rows)
        write_be16(v, f);
    write_be16(DT_END, f);
    write_be16(static_cast<int>(tests.size()), f);
    for (int v : tests)
        write_be16(v, f);
    write_be16(static_cast<int>(values.size()), f);
    for (int v : values)
        write_be16(v, f);
    std::rewind(f);
    return f;
}

class Dtable : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(sym_init_preset(), 1);
        am_reset_module();
        fs_pool_reset();
        value_pool.fill = 0;
        ecat = sym("ECAT");
        num = sym("NUMBER");
    }

    FeatureStruct *
    structure(std::initializer_list<std::pair<SymbolId, std::vector<SymbolId>>> attrs)
    {
        FeatureStruct *fs = fs_new();
        for (auto &a : attrs) {
            std::vector<SymbolId> v = a.second;
            v.push_back(-1);
            EXPECT_EQ(fs_put_values(a.first, v.data(), fs, 1), 1);
        }
        return fs;
    }

    SymbolId ecat = -1, num = -1;
};

// Values: term N at 0, term V at 2, term !PL at 4, term N* at 6; result
// lists {10} at 8, {20, 21} at 10, {30} at 13.
std::vector<int> pool_values()
{
    SymbolId n = -1, v = -1, pl = -1, nstar = -1;
    sym_lookup("N", &n);
    sym_lookup("V", &v);
    sym_lookup("PL", &pl);
    sym_lookup("A*", &nstar);
    return {0, n, 0, v, 1, pl, 0, nstar, 10, -1, 20, 21, -1, 30, -1};
}

TEST_F(Dtable, ReadAndFirstMatch)
{
    // Tests: N at 0; V at 2; (N | V) & !PL at 4.
    std::vector<int> tests = {0, DT_END, 2, DT_END, 0, 2, DT_OR, 4, DT_AND, DT_END};
    std::vector<int> rows = {
        0,          DT_ANY,     8,   // ECAT N: {10}
        2,          DT_ABSENT,  10,  // ECAT V, no NUMBER: {20, 21}
        4,          DT_REPEAT,  13,  // (N|V) & !PL, NUMBER as in the row above: {30}
        DT_PRESENT, DT_PRESENT, -1,
    };
    std::FILE *f = table_file({3, 2, ecat, num, sym("ECTCAT")}, rows, tests, pool_values());
    DecisionTable t;
    ASSERT_EQ(dtable_read(&t, f), 1);
    std::fclose(f);
    EXPECT_EQ(t.rows, 4);
    struct Case {
        FeatureStruct *fs;
        int from;
        int row;  // -1: none
        SymbolId first;
    };
    SymbolId n = sym("N"), v = sym("V"), pl = sym("PL"), sin = sym("SIN");
    const Case cases[] = {
        {structure({{ecat, {n}}}), 0, 0, 10},
        {structure({{ecat, {v}}}), 0, 1, 20},
        {structure({{ecat, {v}}, {num, {sin}}}), 0, 3, -1},  // repeat after a failed NUMBER
        {structure({{ecat, {n}}, {num, {sin}}}), 1, 3, -1},
        {structure({{ecat, {v}}, {num, {pl}}}), 0, 3, -1},
        {structure({}), 0, -1, 0},
        {structure({{ecat, {n}}}), 4, -1, 0},
    };
    for (const Case &c : cases) {
        int16_t row = static_cast<int16_t>(c.from);
        const SymbolId *list = dtable_first_match(c.fs, &t, &row);
        if (c.row < 0) {
            EXPECT_EQ(list, nullptr) << "from " << c.from;
            continue;
        }
        ASSERT_NE(list, nullptr) << "from " << c.from;
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(list[0], c.first);
    }
    SymbolId out[DT_UNION_MAX + 1];
    const SymbolId initial[] = {21, 5, -1};
    // Each row found starts a new search: the repeat cell of row 2 has no
    // outcome to repeat there, so only row 1 adds its list.
    dtable_union(structure({{ecat, {v}}}), &t, initial, out);
    EXPECT_EQ(std::vector<SymbolId>(out, out + 4), (std::vector<SymbolId>{21, 5, 20, -1}));
}

TEST_F(Dtable, CellsAgainstNodes)
{
    std::vector<int> tests = {0, 2, DT_AND, 0, DT_OR, DT_END, 6, DT_END, 4, DT_END};
    std::vector<int> rows = {0, 8, 6, 8, 8, 8, DT_ABSENT, 8, DT_PRESENT, 8};
    std::FILE *f = table_file({2, 1, ecat, sym("ECTCAT")}, rows, tests, pool_values());
    DecisionTable t;
    ASSERT_EQ(dtable_read(&t, f), 1);
    std::fclose(f);
    FeatureStruct *fs = fs_new();
    SymbolId nv[] = {sym("N"), sym("V"), -1}, ad[] = {sym("ADJ"), -1}, none[] = {-1};
    SymbolId pl[] = {sym("PL"), -1};
    struct Case {
        int row;
        SymbolId *values;  // none: no node
        int pass;
    };
    const Case cases[] = {
        {0, nv, 1},                                      // (N & V) | N
        {0, ad, -1},      {0, nullptr, -1}, {1, ad, 1},  // A* against ADJ
        {1, none, -1},                                   // A* against a node without values
        {2, pl, -1},                                     // !PL against PL
        {2, nullptr, -1},                   // a negated term without a node is still false
        {2, ad, 1},       {3, nullptr, 1},  // absent
        {3, none, 1},     {3, ad, -1},      {4, ad, 1},  // present
        {4, none, -1},
    };
    for (const Case &c : cases) {
        fs_clear(fs);
        if (c.values)
            fs_put_values(ecat, c.values, fs, 1);
        EXPECT_EQ(dtable_match_cell(&t, fs_get(fs, ecat), c.row, 0), c.pass) << "row " << c.row;
        // A row search decides the row's cell as the cell test does (it
        // takes a one-term cell by the term alone).
        int16_t row = static_cast<int16_t>(c.row);
        const SymbolId *list = dtable_first_match(fs, &t, &row);
        EXPECT_EQ(list != nullptr && row == c.row, c.pass == 1) << "search from row " << c.row;
    }
}

// The memo answers every structure as the row search does, whatever was
// asked before: the same values give the same answer, a node without values
// is not an absent one, and a node with sub-nodes is searched.  An answer
// kept for a temporary code is not given once the code names another word.
TEST_F(Dtable, MemoAnswersAsTheSearch)
{
    // Tests: N at 0; V at 2; !PL at 4; A* at 6.
    std::vector<int> tests = {0, DT_END, 2, DT_END, 4, DT_END, 6, DT_END};
    std::vector<int> rows = {
        0,         DT_ABSENT,  8,   // ECAT N, no NUMBER: {10}
        DT_ABSENT, 4,          10,  // no ECAT, NUMBER not PL: {20, 21}
        2,         4,          13,  // ECAT V, NUMBER not PL: {30}
        6,         DT_ANY,     13,  // ECAT A*: {30}
        DT_ANY,    DT_PRESENT, 10,  // NUMBER with a value, own or below: {20, 21}
    };
    std::FILE *f = table_file({3, 2, ecat, num, sym("ECTCAT")}, rows, tests, pool_values());
    DecisionTable t;
    ASSERT_EQ(dtable_read(&t, f), 1);
    std::fclose(f);
    SymbolId n = sym("N"), v = sym("V"), pl = sym("PL"), sin = sym("SIN");
    // NUMBER there without values, and NUMBER there through a sub-node.
    auto with_number = [&](SymbolId cat, FeatureNode *number) {
        FeatureStruct *fs = structure({{ecat, {cat}}});
        FeatureNode **head = fs_bucket_to_fill(fs, num);
        number->next = *head;
        *head = number;
        return fs;
    };
    FeatureStruct *empty_number = with_number(v, fs_node_make(num, nullptr));
    FeatureStruct *empty_n_number = with_number(n, fs_node_make(num, nullptr));
    FeatureNode *number = fs_node_make(num, nullptr);
    number->sub = fs_node_make(sin, vp_copy_list(std::vector<SymbolId>{sin, -1}.data()));
    FeatureStruct *sub_number = with_number(n, number);
    FeatureStruct *const asked[] = {
        structure({{ecat, {n}}}),
        structure({{ecat, {v}}, {num, {sin}}}),
        structure({{ecat, {n}}}),
        structure({{ecat, {v}}, {num, {pl}}}),
        empty_number,
        structure({{ecat, {v}}}),
        empty_n_number,
        sub_number,
        structure({{num, {sin}}}),
        structure({{ecat, {n, v}}}),
        structure({{ecat, {v, n}}}),
        structure({}),
        structure({{ecat, {v}}, {num, {sin}}}),
    };
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(asked); ++i) {
            int16_t row = 0;
            EXPECT_EQ(dtable_first_match_memo(asked[i], &t), dtable_first_match(asked[i], &t, &row))
                << "structure " << i << " round " << round;
        }

    // A temporary code that passes A*, then the same code for a word that
    // does not.
    int mark = sym_table.perm_count;
    SymbolId temp = -1, again = -1;
    ASSERT_EQ(sym_intern("ATEMPWORD", &temp), 1);
    const SymbolId *kept = dtable_first_match_memo(structure({{ecat, {temp}}}), &t);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept[0], 30);
    ASSERT_EQ(sym_reset_temp(mark), 1);
    ASSERT_EQ(sym_intern("BTEMPWORD", &again), 1);
    ASSERT_EQ(again, temp);
    EXPECT_EQ(dtable_first_match_memo(structure({{ecat, {again}}}), &t), nullptr);
}

TEST_F(Dtable, Limits)
{
    SymbolId e = sym("ECTCAT");
    auto rows_of = [](int n) {
        std::vector<int> r;
        for (int i = 0; i < n; ++i) {
            r.push_back(DT_ANY);
            r.push_back(-1);
        }
        return r;
    };
    struct Case {
        int columns;
        int tested;
        std::vector<int> rows;
        int result;
    };
    const Case cases[] = {
        {2, 1, rows_of(DT_MAX_ROWS - 1), 1},
        {2, 1, rows_of(DT_MAX_ROWS), -100},
        {2, 1, {DT_ANY}, 1},  // an unfinished row before the end mark is dropped
        {2, 2, {}, -100},     // no result column
        {21, 1, {}, -100},
        {2, 1, {5, -1}, -100},       // a test offset outside the test pool
        {2, 1, {DT_ANY, 40}, -100},  // a result offset outside the value pool
    };
    for (const Case &c : cases) {
        std::FILE *f = std::tmpfile();
        frame_counter_reset();
        write_be16(c.columns, f);
        write_be16(c.tested, f);
        for (int i = 0; i < c.columns; ++i)
            write_be16(i < 1 ? ecat : e, f);
        for (int v : c.rows)
            write_be16(v, f);
        write_be16(DT_END, f);
        std::rewind(f);  // ends right after the end mark: two empty pools
        am_reset_module();
        DecisionTable t;
        EXPECT_EQ(dtable_read(&t, f), c.result) << c.columns << "/" << c.rows.size();
        if (c.result == 1) {
            int16_t row = 0;
            EXPECT_EQ(t.rows, static_cast<int16_t>(c.rows.size() / 2));
            FeatureStruct *fs = fs_new();
            if (t.rows > 0) {
                ASSERT_NE(dtable_first_match(fs, &t, &row), nullptr);
            } else {
                EXPECT_EQ(dtable_first_match(fs, &t, &row), nullptr);
            }
        }
        std::fclose(f);
    }
}

TEST(SortIdList, SortsAndRefusesEmpty)
{
    const SymbolId src[] = {5, 3, 9, 3, -1};
    SymbolId dst[5];
    EXPECT_EQ(sort_id_list(src, dst), 1);
    EXPECT_EQ(std::vector<SymbolId>(dst, dst + 5), (std::vector<SymbolId>{3, 3, 5, 9, -1}));
    const SymbolId empty[] = {-1};
    EXPECT_EQ(sort_id_list(empty, dst), -100);
    EXPECT_EQ(dst[0], -1);
}

}  // namespace
