// Category assignment from the decision tables and the category-sequence
// filter over a hand-built chart.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/am_init.h"
#include "analysis/category.h"
#include "analysis/dtable.h"
#include "analysis/lattice_passes.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "core/vocab.h"
#include "interpreter/builtin_dispatch.h"

namespace {

// Tests how ECTCAT and NPOS values are assigned and how the ECTCAT candidates of neighbouring
// cells are filtered, over charts laid out by hand. The fixture resets the global tables and reads
// four decision tables from the engine directory; chain() then writes cells and items straight
// into the chart. A test runs one pass and reads the outcome back from the item structures.
// SetUp() clears what chain() writes, and noun_plural_reading() hangs its reading on item 0, so
// they must run in that order.
SymbolId sym(const char *name)
{
    SymbolId id = -1;
    EXPECT_GE(sym_lookup(name, &id), 0) << name;
    return id;
}

// Copies the list up to its first negative value. An absent attribute gives an empty vector, just
// as an empty list does, so a comparison cannot tell them apart.
std::vector<SymbolId> values_of(const FeatureStruct *fs, SymbolId attr)
{
    std::vector<SymbolId> out;
    const FeatureNode *n = fs_get(fs, attr);
    for (const SymbolId *v = n ? n->values : nullptr; v && *v >= 0; ++v)
        out.push_back(*v);
    return out;
}

std::FILE *text_file(const std::string &s)
{
    std::FILE *f = std::tmpfile();
    std::fwrite(s.data(), 1, s.size(), f);
    std::rewind(f);
    return f;
}

class Category : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(sym_init_preset(), 1);
        ASSERT_EQ(init_symbol_ids(1), 1);
        am_reset_module();
        dtable_reset_module();
        cat_reset_module();
        fs_pool_reset();
        value_pool.fill = 0;
        chart_reset();
        ectcat = sym("ECTCAT");
        ecat = sym("ECAT");
        for (int slot : {AM_F_AECC1, AM_F_AECC2, AM_F_ANPS1, AM_F_ANPS2}) {
            static const char *const names[] = {"AECC1.F", "AECC2.F", "ANPS1.F", "ANPS2.F"};
            int i = slot == AM_F_AECC1 ? 0 : slot == AM_F_AECC2 ? 1 : slot == AM_F_ANPS1 ? 2 : 3;
            std::string path = std::string(ZK_ENGINE_DIR_DEFAULT) + "/" + names[i];
            std::FILE *f = std::fopen(path.c_str(), "rb");
            ASSERT_NE(f, nullptr) << path;
            ASSERT_EQ(dtable_read(am_decision_table(slot), f), 1) << path;
            std::fclose(f);
        }
    }

    // A chain of cells 1..n under the head, one constituent each with the
    // given attribute values (none: the cell has no constituent).
    void chain(SymbolId attr, const std::vector<std::vector<SymbolId>> &cells)
    {
        chart.cell_count = static_cast<int>(cells.size()) + 1;
        // The head's child list is {1}, the first cell. Its next stays -1, so a test whose pass
        // walks from the head must set it.
        chart.cells[0] = {-1, -1, -1, -1, value_pool.fill};
        value_pool.cells[value_pool.fill++] = 1;
        value_pool.cells[value_pool.fill++] = -1;
        for (size_t i = 0; i < cells.size(); ++i) {
            int c = static_cast<int>(i) + 1;
            int next = i + 1 < cells.size() ? c + 1 : -1;
            // Three cells get previous and next of -1 and 2, 1 and 3, 2 and -1: the first does not
            // link back to the head.
            chart.cells[c] = {static_cast<int16_t>(c - 1 > 0 ? c - 1 : -1),
                              static_cast<int16_t>(next), static_cast<int16_t>(chart.item_count), 0,
                              -1};
            ChartItem &it = chart.items[chart.item_count++];
            it = {};
            // 0 would be a valid pool offset, that of the head's list after a reset, so -1 stands
            // for no readings.
            it.readings = -1;
            it.structure = fs_new();
            // An empty list still leaves the cell with an item; its structure just lacks the
            // attribute.
            std::vector<SymbolId> v = cells[i];
            v.push_back(-1);
            if (cells[i].size() > 0)
                fs_put_values(attr, v.data(), it.structure, 1);
        }
    }

    FeatureStruct *item_fs(int cell) { return chart.items[chart.cells[cell].item].structure; }

    // Reading 0, ECAT N and NUMBER PL, the only reading of item 0.
    FeatureStruct *noun_plural_reading()
    {
        FeatureStruct *reading = fs_new();
        SymbolId n[] = {sym("N"), -1}, pl[] = {sym("PL"), -1};
        fs_put_values(ecat, n, reading, 1);
        fs_put_values(sym("NUMBER"), pl, reading, 1);
        chart.lexnodes[0] = {};
        chart.lexnodes[0].structure = reading;
        chart.lexnode_count = 1;
        // Store the offset before appending: the list is reading 0, then the ending -1. chain()
        // clears this field, so it has to run first.
        chart.items[0].readings = value_pool.fill;
        value_pool.cells[value_pool.fill++] = 0;
        value_pool.cells[value_pool.fill++] = -1;
        return reading;
    }

    SymbolId ectcat = -1, ecat = -1;
};

TEST_F(Category, AssignFromBothTables)
{
    // Cell 2 gets a number for each value, 10 for N and 20 for V; cell 3 has an item but no ECAT
    // and must get CAT_NONE.
    chain(ecat, {{sym("N")}, {sym("N"), sym("V")}, {}, {sym("DET")}});
    EXPECT_EQ(ectcat_assign(), 1);
    EXPECT_EQ(values_of(item_fs(1), ectcat), (std::vector<SymbolId>{10}));
    EXPECT_EQ(values_of(item_fs(2), ectcat), (std::vector<SymbolId>{10, 20}));
    EXPECT_EQ(values_of(item_fs(3), ectcat), (std::vector<SymbolId>{CAT_NONE}));
    EXPECT_EQ(values_of(item_fs(4), ectcat), (std::vector<SymbolId>{50}));
}

// The outer vectors hold one entry per cell from cell 1 on, each with its ECTCAT numbers; pairs
// missing from matrix keep what the reset left there.
struct FilterCase {
    const char *what;
    std::vector<std::vector<SymbolId>> before;
    std::vector<std::vector<int>> matrix;  // {left, right, entry}
    std::vector<std::vector<SymbolId>> after;
};

TEST_F(Category, FilterNarrowsNeighbours)
{
    // In the first case 2 has entry 2 on both sides and stays, while 3 is struck with entry 1 to
    // its left. In the last case the right cell keeps 3 although its entry is 0, and the left
    // cell's 1 gives way to CAT_REPAIR.
    const FilterCase cases[] = {
        {"a right candidate without a partner is struck",
         {{1}, {2, 3}, {4}},
         {{1, 2, 2}, {1, 3, 1}, {2, 4, 2}, {3, 4, 2}},
         {{1}, {2}, {4}}},
        {"no cell with two candidates: nothing changes", {{1}, {3}, {4}}, {}, {{1}, {3}, {4}}},
        {"every candidate struck: the left cell is repaired to 9",
         {{1}, {2, 3}},
         {{1, 2, 0}, {1, 3, 0}},
         {{CAT_REPAIR}, {3}}},
    };
    for (const FilterCase &c : cases) {
        // Has to come before the matrix is filled, because it resets the category module.
        SetUp();
        for (auto &m : c.matrix)
            cat.cmat[m[0]][m[1]] = static_cast<int16_t>(m[2]);
        chain(ectcat, c.before);
        EXPECT_EQ(ectcat_filter(), 1) << c.what;
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(values_of(item_fs(static_cast<int>(i) + 1), ectcat), c.after[i])
                << c.what << ", cell " << i + 1;
    }
}

TEST_F(Category, NposOnReadingsMergedIntoTheConstituent)
{
    chain(ecat, {{sym("N")}});
    FeatureStruct *reading = noun_plural_reading();
    EXPECT_EQ(npos_assign(), 1);
    EXPECT_EQ(values_of(reading, sym("NPOS")), (std::vector<SymbolId>{sym("N"), sym("PL")}));
    // The item was built with ECAT alone, so the PL here can only come from the reading.
    EXPECT_EQ(values_of(item_fs(1), sym("NPOS")), (std::vector<SymbolId>{sym("N"), sym("PL")}));
    // A cell without an item makes the pass fail, not skip the cell.
    chart.cells[1].item = -1;
    EXPECT_EQ(npos_assign(), -100);
}

TEST_F(Category, NposAfterOtherRoutinesMergesInFull)
{
    // The routine of the rules merges a reading again in full unless it is
    // the only routine since the analysis merged the readings: here another
    // one changed the reading's ECAT, which the item must take.
    SymbolId v[] = {sym("V"), -1};
    for (int others = 0; others < 2; ++others) {
        SetUp();
        chain(ecat, {{}});
        chart.cells[0].next = 1;  // the analysis passes walk from the head on
        FeatureStruct *reading = noun_plural_reading();
        // Gives the item the reading's N, since chain() left it without ECAT. A later change to
        // the reading reaches the item only through another merge.
        ASSERT_EQ(lat_merge_readings(), 1);
        if (others) {
            fs_put_values(ecat, v, reading, 1);
            ++dispatch_state.calls;
        }
        // calls now stands one above its value at the merge in the first round and two above it in
        // the second.
        ++dispatch_state.calls;  // the routine that assigns NPOS
        EXPECT_EQ(npos_assign(true), 1);
        EXPECT_EQ(values_of(item_fs(1), sym("NPOS")), values_of(reading, sym("NPOS"))) << others;
        EXPECT_FALSE(values_of(reading, sym("NPOS")).empty()) << others;
        EXPECT_EQ(values_of(item_fs(1), ecat), others ? (std::vector<SymbolId>{sym("N"), sym("V")})
                                                      : (std::vector<SymbolId>{sym("N")}));
    }
}

TEST(CategoryMatrix, Lines)
{
    cat_reset_module();
    std::string file = "2 3\t4\n";         // blanks are skipped
    file += std::string(100, '1') + "\n";  // columns 100 on stay 0
    file += "x5\n";                        // a non-digit reads 0
    file += "9";                           // an unfinished last line
    std::FILE *f = text_file(file);
    EXPECT_EQ(cmat_load(f), 1);
    std::fclose(f);
    EXPECT_EQ(cat.cmat[0][0], 2);
    EXPECT_EQ(cat.cmat[0][2], 4);
    EXPECT_EQ(cat.cmat[1][99], 1);
    EXPECT_EQ(cat.cmat[1][100], 0);
    EXPECT_EQ(cat.cmat[2][0], 0);
    EXPECT_EQ(cat.cmat[2][1], 5);
    // The 9 has no newline after it, so its row is not stored.
    EXPECT_EQ(cat.cmat[3][0], 0);
}

}  // namespace
