// The pending chart edits over a hand-built chain of five cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "builtins/chart_routines.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"
#include "tests/interpreter/rule_test_env.h"

namespace {

SymbolId sym(const char *name)
{
    SymbolId id = -1;
    sym_intern(name, &id);
    return id;
}

// The chain under a cell's first child list entry, as "1-2-3".
std::string chain_under(int owner)
{
    // The children field is an index into the value pool, where the list's first entry names the
    // first cell of the chain. A negative index means no list and a negative entry an empty one;
    // both read as "".
    std::int32_t list = chart.cells[owner].children;
    if (list < 0 || value_pool.cells[list] < 0)
        return "";
    std::string s;
    // Only the next links are followed. The limit of 100 steps ends the loop even if a wrong edit
    // closes the chain into a ring.
    for (int c = value_pool.cells[list], n = 0; c > 0 && n < 100; c = chart.cells[c].next, ++n)
        s += (s.empty() ? "" : "-") + std::to_string(c);
    return s;
}

// The cells of the CellOrderList from its head, as "1-2-3".
std::string order_list()
{
    // Record 0 is the head and is not printed. The text shows the cell stored in each record, not
    // the record's own number.
    std::string s;
    for (int r = chart.order[0].next, n = 0; r > 0 && n < 100; r = chart.order[r].next, ++n)
        s += (s.empty() ? "" : "-") + std::to_string(chart.order[r].cell);
    return s;
}

struct EditCase {
    const char *name;
    // A std::function, because the requests capture references to the edit and driver records.
    std::function<void()> request;
    int result;
    const char *chain;
    const char *order;
};

class ChartEdits : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Cells 1 to 5 hold items 1 to 5 in one chain under cell 0, so the first cell or item
        // created by a test gets number 6.
        rule_env_reset();
        build_chain_chart(5);
        ruleset_driver.current_position = 1;
    }
};

TEST_F(ChartEdits, Table)
{
    PendingEdit &e = pending_edit;
    RuleSetDriver &d = ruleset_driver;
    // The two lists need not change together. Merging and regrouping take cells out of the head's
    // chain but leave the order list alone: merging 2..3 into 3 gives 1-3-4-5 against 1-2-3-4-5.
    // Deleting and inserting change both. Swapping exchanges what the cells hold, so neither list
    // shows it. A refused edit, -100 or -1, leaves both as they were.
    const EditCase cases[] = {
        {"merge 2..3 keeping 3",
         [&] { e.merge_first = 2, e.merge_last = 3, e.merge_keep = 3, d.restart_cell = 3; }, 1,
         "1-3-4-5", "1-2-3-4-5"},
        {"merge 1..2 keeps the last by default",
         [&] { e.merge_first = 1, e.merge_last = 2, d.restart_cell = 2; }, 1, "2-3-4-5",
         "1-2-3-4-5"},
        {"delete the first cell of the chain", [&] { e.delete_cell = 1, d.restart_cell = 1; }, 1,
         "2-3-4-5", "2-3-4-5"},
        {"delete the last cell", [&] { e.delete_cell = 5, d.restart_cell = 5; }, 1, "1-2-3-4",
         "1-2-3-4"},
        {"insert left of the first cell",
         [&] { e.insert_cell = 1, e.insert_side = sym("l"), d.restart_cell = 1; }, 1, "6-1-2-3-4-5",
         "6-1-2-3-4-5"},
        {"insert right of the last cell",
         [&] { e.insert_cell = 5, e.insert_side = sym("r"), d.restart_cell = 5; }, 1, "1-2-3-4-5-6",
         "1-2-3-4-5-6"},
        {"insert with another side",
         [&] { e.insert_cell = 2, e.insert_side = sym("x"), d.restart_cell = 2; }, -100,
         "1-2-3-4-5", "1-2-3-4-5"},
        {"insert into a full chart",
         [&] {
             // Only the counter is raised to simulate a full chart; the chain itself still has
             // five cells.
             chart.cell_count = CHART_MAX_CELLS - 1, e.insert_cell = 2, e.insert_side = sym("r"),
             d.restart_cell = 2;
         },
         -1, "1-2-3-4-5", "1-2-3-4-5"},
        {"swap 2 and 4", [&] { e.swap_a = 2, e.swap_b = 4, d.restart_cell = 2; }, 1, "1-2-3-4-5",
         "1-2-3-4-5"},
        {"regroup 2..3 under 5",
         [&] { e.range_first = 2, e.range_last = 3, e.range_parent = 5, d.restart_cell = 1; }, 1,
         "1-4-5", "1-2-3-4-5"},
        {"regroup that does not reach its last cell",
         [&] { e.range_first = 3, e.range_last = 2, e.range_parent = 5, d.restart_cell = 1; }, -100,
         "1-2-3-4-5", "1-2-3-4-5"},
        {"end flag applies edits without a restart cell",
         [&] { e.delete_cell = 3, d.force_edits = 1; }, 1, "1-2-4-5", "1-2-4-5"},
        {"nothing without a restart cell or the end flag", [&] { e.delete_cell = 3; }, 1,
         "1-2-3-4-5", "1-2-3-4-5"},
    };
    for (const EditCase &c : cases) {
        // The fixture sets up once per test, so the loop calls it again to give each case its own
        // chain.
        SetUp();
        pending_edit_clear();
        // -100 stands for no restart cell. Together with a cleared end flag it makes
        // apply_chart_edits leave requests alone unless the case sets one of the two.
        d.restart_cell = -100;
        d.force_edits = 0;
        c.request();
        EXPECT_EQ(apply_chart_edits(), c.result) << c.name;
        // Puts the real count back after the full-chart case: the head and five cells.
        if (c.result == -1)
            chart.cell_count = 6;
        EXPECT_EQ(chain_under(0), c.chain) << c.name;
        EXPECT_EQ(order_list(), c.order) << c.name;
    }
}

TEST_F(ChartEdits, MergeDropsTheCellMarksOfTheMergedItems)
{
    pending_edit.merge_first = 2, pending_edit.merge_last = 3, pending_edit.merge_keep = 3;
    ruleset_driver.restart_cell = 3;
    ASSERT_EQ(apply_chart_edits(), 1);
    // Item 2 has lost its cell, while item 3, the one kept, still answers with cell 3. The
    // position moves from 1 to the restart cell.
    EXPECT_EQ(chart.items[2].mothers[0], 0);
    EXPECT_EQ(chart_item_cell(3), 3);
    EXPECT_EQ(ruleset_driver.current_position, 3);
}

TEST_F(ChartEdits, DeletedRestartCellMovesOn)
{
    pending_edit.delete_cell = 5;
    ruleset_driver.restart_cell = 5;
    ASSERT_EQ(apply_chart_edits(), 1);
    // Cell 5 has no right neighbour, so the position falls back to the left one.
    EXPECT_EQ(ruleset_driver.current_position, 4);
    pending_edit.delete_cell = 2;
    ruleset_driver.restart_cell = 2;
    // This edit works on the chain 1-2-3-4 left by the first. Cell 2 has a right neighbour, which
    // is preferred, hence position 3.
    ASSERT_EQ(apply_chart_edits(), 1);
    EXPECT_EQ(ruleset_driver.current_position, 3);
}

TEST_F(ChartEdits, InsertedCellHasAFreshConstituent)
{
    pending_edit.insert_cell = 3, pending_edit.insert_side = sym("r");
    ruleset_driver.restart_cell = 3;
    ASSERT_EQ(apply_chart_edits(), 1);
    // The new cell has to be linked between 3 and 4 under the same parent, and its item, also
    // number 6, has to point back to it. The -1 entries are empty daughter and dependent lists.
    const ChartCell &k = chart.cells[6];
    EXPECT_EQ(k.previous, 3);
    EXPECT_EQ(k.next, 4);
    EXPECT_EQ(k.parent, 0);
    EXPECT_EQ(k.item, 6);
    EXPECT_EQ(chart_item_cell(6), 6);
    EXPECT_EQ(chart.items[6].daughters[0], -1);
    EXPECT_EQ(chart.items[6].dependents[0], -1);
    const FeatureNode *nid = fs_get(chart.items[6].structure, sym("NID"));
    ASSERT_NE(nid, nullptr);
    EXPECT_EQ(nid->values[0], 0);  // the next reading number
    EXPECT_EQ(chart.lexnode_count, 1);
}

TEST_F(ChartEdits, SwapMovesItemsMarksAndOrderRecords)
{
    pending_edit.swap_a = 2, pending_edit.swap_b = 4;
    ruleset_driver.restart_cell = 2;
    ASSERT_EQ(apply_chart_edits(), 1);
    // The cells stay in place and exchange items; the item's way back to its cell and the order
    // record have to follow, or lookups from either side would disagree.
    EXPECT_EQ(chart.cells[2].item, 4);
    EXPECT_EQ(chart.cells[4].item, 2);
    EXPECT_EQ(chart_item_cell(4), 2);
    EXPECT_EQ(chart_item_cell(2), 4);
    EXPECT_EQ(chart.order[2].item, 4);
}

TEST_F(ChartEdits, RegroupMoveAndDetachChains)
{
    PendingEdit &e = pending_edit;
    e.range_first = 2, e.range_last = 3, e.range_parent = 5;
    ruleset_driver.restart_cell = 1;
    ASSERT_EQ(apply_chart_edits(), 1);
    EXPECT_EQ(chain_under(5), "2-3");
    EXPECT_EQ(chart.cells[3].parent, 5);

    // The chain 2-3 moves to the left of cell 1, back into the head's chain.
    pending_edit_clear();
    // Naming cell 3 moves the whole chain it belongs to, so 2 comes along and both end up before
    // cell 1 in their old order.
    e.chain_cell = 3, e.chain_side = 'l', e.chain_target = 1;
    ruleset_driver.restart_cell = 1;
    ASSERT_EQ(apply_chart_edits(), 1);
    EXPECT_EQ(chain_under(0), "2-3-1-4-5");
    EXPECT_EQ(chain_under(5), "");
    EXPECT_EQ(chart.cells[2].parent, 0);

    // Regroup again, then detach the child chain from cell 5.
    pending_edit_clear();
    // The restart cell is not set again; this edit and the next rely on the value 1 from above
    // still being there.
    e.range_first = 4, e.range_last = 4, e.range_parent = 5;
    ASSERT_EQ(apply_chart_edits(), 1);
    pending_edit_clear();
    e.detach_parent = 5, e.detach_child = 4;
    ASSERT_EQ(apply_chart_edits(), 1);
    EXPECT_EQ(chain_under(5), "");
    // Detaching does not return cell 4 to the head's chain: it is now in neither of the two.
    EXPECT_EQ(chain_under(0), "2-3-1-5");
}

TEST_F(ChartEdits, NextPositionFromTheRequests)
{
    RuleSetDriver &d = ruleset_driver;
    // The cell that regroup and detach requests fall back on, as they name no restart cell
    // themselves.
    var_register_at(0).item_b = 4;
    const struct {
        const char *name;
        std::function<void()> request;
        int expected;
    } cases[] = {
        {"an action's restart cell stays", [&] { d.restart_cell = 2, pending_edit.merge_keep = 3; },
         2},
        {"merge keep", [&] { pending_edit.merge_keep = 3; }, 3},
        {"merge last", [&] { pending_edit.merge_first = 1, pending_edit.merge_last = 2; }, 2},
        {"regroup: register 0's cell", [&] { pending_edit.range_first = 2; }, 4},
        {"detach: register 0's cell", [&] { pending_edit.detach_parent = 2; }, 4},
        {"nothing", [] {}, -100},
    };
    for (const auto &c : cases) {
        // Only the requests and the restart cell are reset between cases; the chart and register 0
        // are shared by all of them.
        pending_edit_clear();
        d.restart_cell = -100;
        c.request();
        EXPECT_EQ(next_position(), 1);
        // The outcome is read from restart_cell, since the return value is 1 even when no request
        // yields a position. An explicit restart cell outranks a merge request.
        EXPECT_EQ(d.restart_cell, c.expected) << c.name;
    }
}

}  // namespace
