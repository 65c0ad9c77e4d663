/*
 * Checks the routines that create constituents, link them, move them between cells and request
 * edits of the cell chain. Creating, linking and moving take effect within the call, so those
 * tests read the chart straight afterwards. Edit requests are only noted at first; they change the
 * chain when rule_end applies them, which is why those tests put the calls between rule_begin and
 * rule_end. A constituent's place is recorded twice, in the cell's item and as a negative mark at
 * the front of its mothers list, and several tests check that both agree. Answers are 1, -1 or
 * -100, and which refusal a routine gives is part of what is tested.
 */
#include <gtest/gtest.h>

#include "builtins/chart_routines.h"
#include "builtins/reading_routines.h"
#include "core/fsops.h"
#include "core/symbols.h"
#include "core/vocab.h"
#include "engine/gen_driver.h"
#include "interpreter/builtin_slots.h"
#include "interpreter/ruleset_driver.h"
#include "tests/builtins/chart_env.h"

namespace {

// Three word cells plus entry 0 give an item count of 4, so the new constituents are 4 and 5, with
// NID 804 and 805. They start without a cell, links or readings.
TEST(ChartRoutines, NewConstituents)
{
    chart_env_reset(3);
    ASSERT_EQ(
        call_slot(builtin_slot_of("bi_chart_new_constituents"), arg_bytes({{51, {}}, {52, {}}})),
        1);
    for (int reg : {51, 52}) {
        int k = var_registers[reg].item_b;
        ASSERT_GE(k, 4);
        EXPECT_EQ(var_registers[reg].fs, chart.items[k].structure);
        EXPECT_EQ(attr_text(chart.items[k].structure, "NID"),
                  "NID.{" + std::to_string(800 + k) + "}");
        EXPECT_EQ(chart_item_cell(k), 0);
        EXPECT_EQ(list_text(chart.items[k].daughters), "");
        EXPECT_EQ(list_text(chart.items[k].dependents), "");
        EXPECT_EQ(chart.items[k].readings, -1);
    }
    // Constituents are numbered in the order of the arguments, and the count grows from 4 to 6.
    EXPECT_EQ(var_registers[52].item_b, var_registers[51].item_b + 1);
    EXPECT_EQ(chart.item_count, 6);
    // 51 is bound now: 53 is made before the refusal, nothing after it.
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_new_constituents", 2),
                        arg_bytes({{53, {}}, {51, {}}, {54, {}}})),
              -1);
    // A refusal halfway is not undone: the constituent made for 53 stays in the chart and brings
    // the count to 7, while 54 remains unbound.
    EXPECT_EQ(chart.item_count, 7);
    EXPECT_EQ(var_registers[54].item_b, -1);

    struct Case {
        const char *what;
        std::vector<std::uint8_t> args;
        int answer;
    } cases[] = {
        {"no inputs", arg_bytes({}), 1},
        {"not a variable 5x", arg_bytes({{61, {}}}), -1},
        {"ten inputs",
         arg_bytes({{50, {}},
                    {50, {}},
                    {50, {}},
                    {50, {}},
                    {50, {}},
                    {50, {}},
                    {50, {}},
                    {50, {}},
                    {50, {}},
                    {50, {}}}),
         -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_new_constituents"), c.args), c.answer)
            << c.what;
}

TEST(ChartRoutines, NewConstituentsStopAtTheItemLimit)
{
    chart_env_reset(1);
    // The count is set by hand to get near the limit without filling the table. The new
    // constituent takes index CHART_MAX_ITEMS - 2, and the next request is refused with -100, so
    // the last index stays unused and the count does not move.
    chart.item_count = CHART_MAX_ITEMS - 2;
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_new_constituents"), arg_bytes({{55, {}}})), 1);
    EXPECT_EQ(var_registers[55].item_b, CHART_MAX_ITEMS - 2);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_new_constituents"), arg_bytes({{56, {}}})), -100);
    EXPECT_EQ(chart.item_count, CHART_MAX_ITEMS - 1);
}

// The last digit of the register picks the place in the PAIR list of register 0's constituent: 52
// fills the second member and 54 the fourth. The new constituent points back with its own first
// member, here 1.
TEST(ChartRoutines, NewPairConstituents)
{
    chart_env_reset(2);
    hold_item(0, 1);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_new_pair_constituents"), arg_bytes({{52, {}}})),
              1);
    int k = var_registers[52].item_b;
    EXPECT_EQ(attr_text(chart.items[1].structure, "PAIR"),
              "PAIR.{-1," + std::to_string(k) + ",-1,-1,-1,-1,-1,-1,-1,-1}");
    EXPECT_EQ(attr_text(chart.items[k].structure, "PAIR"), "PAIR.{1,-1,-1,-1,-1,-1,-1,-1,-1,-1}");
    // The list exists now: the next member goes into a new copy of it, and
    // the old list (which a copy of the structure may share) keeps its
    // members.
    SymbolId pair = -1;
    ASSERT_GE(sym_lookup("PAIR", &pair), 0);
    const SymbolId *shared = fs_get(chart.items[1].structure, pair)->values;
    // The values are copied before the second call, so the later comparison can tell a fresh list
    // from one changed in place. Eleven values cover the ten members and the one that follows
    // them.
    std::vector<SymbolId> before(shared, shared + 11);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_new_pair_constituents"), arg_bytes({{54, {}}})),
              1);
    int j = var_registers[54].item_b;
    EXPECT_EQ(attr_text(chart.items[1].structure, "PAIR"),
              "PAIR.{-1," + std::to_string(k) + ",-1," + std::to_string(j) + ",-1,-1,-1,-1,-1,-1}");
    // Reading through the old pointer shows that the second call left the first list as it was;
    // writing into it would also alter any structure that shares it.
    EXPECT_EQ(std::vector<SymbolId>(shared, shared + 11), before);
}

// A link is stored on both sides, in the mother's daughters and in the daughter's mothers, and
// both have to change together. Adding the same link twice leaves one entry on each side.
TEST(ChartRoutines, DaughterLinks)
{
    chart_env_reset(3);
    hold_item(1, 1);
    hold_item(2, 2);
    auto args = arg_bytes({{1, {}}, {2, {}}});
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_add_daughter"), args), 1);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_add_daughter"), args), 1);
    EXPECT_EQ(list_text(chart.items[1].daughters), "2");
    EXPECT_EQ(list_text(chart.items[2].mothers, 0), "-2,1");
    hold_item(3, 3);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_add_daughter"), arg_bytes({{1, {}}, {3, {}}})),
              1);
    EXPECT_EQ(list_text(chart.items[1].daughters), "2,3");
    // Removing the link takes 1 out of the mothers list but keeps the mark -2, since constituent 2
    // still sits in its cell.
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_remove_daughter"), args), 1);
    EXPECT_EQ(list_text(chart.items[1].daughters), "3");
    EXPECT_EQ(list_text(chart.items[2].mothers, 0), "-2");
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_remove_daughter"), args), 1) << "not linked";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_add_daughter"), arg_bytes({{1, {}}, {150, {}}})),
              -1)
        << "unbound";
    // A wrong number of arguments answers -100, while the unbound register above answers -1.
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_remove_daughter"), arg_bytes({{1, {}}})), -100);
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_chart_add_daughter"), arg_bytes({{1, {}}, {2, {}}, {3, {}}})),
        -100);
}

TEST(ChartRoutines, BindMother)
{
    chart_env_reset(3);
    // The first entry is the cell mark, so the routine has to pass over -2 to find the mother 3.
    chart.items[2].mothers = make_list({-2, 3, 0});
    hold_item(1, 2);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_bind_mother"), arg_bytes({{1, {}}, {120, {}}})),
              1);
    EXPECT_EQ(var_registers[120].item_b, 3);
    EXPECT_EQ(var_registers[120].fs, chart.items[3].structure);
    EXPECT_EQ(var_registers[120].bound, 1);
    // Constituent 1 has only its mark -1 in the list, which does not count as a mother, so nothing
    // is bound.
    hold_item(1, 1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_bind_mother"), arg_bytes({{1, {}}, {121, {}}})),
              -1)
        << "only a cell mark";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_bind_mother"), arg_bytes({{150, {}}, {121, {}}})),
              -100)
        << "unbound";
}

// The walk takes the given number of steps from the start cell and fails when the chain ends
// first: two left from 3 reach 1, but two right from 3 would pass cell 4, the last one.
TEST(ChartRoutines, BindNthCell)
{
    struct Case {
        const char *what;
        int start;
        const char *side;
        const char *steps;
        int count;  // arguments
        int cell;   // bound cell, or -1 for the answer -1
    } cases[] = {
        {"one right", 2, "r", "1", 4, 3},
        {"zero steps", 2, "r", "0", 4, 2},
        {"two left", 3, "l", "2", 4, 1},
        {"two right from the second-to-last", 3, "r", "2", 4, -1},
        {"left of the first", 1, "l", "1", 4, -1},
        {"another side", 2, "x", "1", 4, -1},
        {"three arguments", 2, "r", "1", 3, -1},
    };
    for (const Case &c : cases) {
        chart_env_reset(4);
        hold_item(1, c.start);
        // The step count is passed as an attribute name, so the text for one step to the right is
        // "#S.{r}#1.{n}".
        hold_text(60, (std::string("#S.{") + c.side + "}#" + c.steps + ".{n}").c_str());
        std::vector<std::uint8_t> args =
            c.count == 4 ? arg_bytes({{1, {}}, {60, {"S"}}, {60, {c.steps}}}, {{121, {}}})
                         : arg_bytes({{1, {}}, {60, {"S"}}}, {{121, {}}});
        int r = call_slot(builtin_slot_of("bi_chart_bind_nth_cell"), args);
        if (c.cell < 0) {
            EXPECT_EQ(r, -1) << c.what;
            continue;
        }
        ASSERT_EQ(r, 1) << c.what;
        // Cell k holds constituent k in a fresh chart, so one expected number serves for the cell
        // and for the constituent.
        EXPECT_EQ(var_registers[121].item_a, c.cell) << c.what;
        EXPECT_EQ(var_registers[121].item_b, c.cell) << c.what;
        EXPECT_EQ(var_cell[121], c.cell) << c.what;
    }
}

TEST(ChartRoutines, CellNotBefore)
{
    // The answer is 1 when the second cell is the first one or comes later in the chain: 2 and 2
    // pass, 2 and 4 pass, 3 and 1 do not. A first register without a cell, -1, fails as well.
    struct Case {
        int first, second, answer;
    } cases[] = {{2, 2, 1}, {2, 4, 1}, {3, 1, -1}, {-1, 2, -1}};
    for (const Case &c : cases) {
        chart_env_reset(4);
        // Only the cells of the two registers are set and no constituents are held, so the answer
        // has to come from var_cell.
        var_cell[1] = static_cast<std::int16_t>(c.first);
        var_cell[2] = static_cast<std::int16_t>(c.second);
        EXPECT_EQ(
            call_slot(builtin_slot_of("bi_chart_cell_not_before"), arg_bytes({{1, {}}, {2, {}}})),
            c.answer)
            << c.first << " " << c.second;
    }
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_cell_not_before"), arg_bytes({{1, {}}})), -100);
}

TEST(ChartRoutines, VisitedFlags)
{
    chart_env_reset(3);
    // Constituent 2 is made the cursor's next node and up_flag is cleared, so that the 1 expected
    // after ON must come from the call.
    gen_driver_state.df_cursor.next = 2;
    gen_driver_state.up_flag = 0;
    hold_item(1, 2);
    hold_text(60, "#ON.{x}#OFF.{x}#UP.{x}");
    ASSERT_EQ(
        call_slot(builtin_slot_of("bi_chart_set_visited"), arg_bytes({{1, {}}, {60, {"ON"}}})), 1);
    EXPECT_EQ(chart.items[2].visited, 1);
    EXPECT_EQ(gen_driver_state.up_flag, 1);
    ASSERT_EQ(
        call_slot(builtin_slot_of("bi_chart_set_visited"), arg_bytes({{1, {}}, {60, {"OFF"}}})), 1);
    EXPECT_EQ(chart.items[2].visited, 0);
    // Neither the name UP nor an attribute missing from the text is accepted as a setting; both
    // answer -1.
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_chart_set_visited"), arg_bytes({{1, {}}, {60, {"UP"}}})), -1);
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_chart_set_visited"), arg_bytes({{1, {}}, {60, {"NONE"}}})),
        -1)
        << "no node";

    // Neighbours (155) and daughters (313) of register 0's constituent.
    chart.items[1].heads = make_list({2, -1});
    chart.items[1].dependents = make_list({3, -1});
    chart.items[1].daughters = make_list({2, 3, -1});
    hold_item(0, 1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_neighbours_visited"), arg_bytes({})), -1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_no_daughter_visited"), arg_bytes({})), 1);
    // The flags are now 2 and 1, and both answers turn round: the neighbours count as visited, and
    // a daughter has been visited. A flag of 2 is used as well as 1.
    chart.items[2].visited = 2;
    chart.items[3].visited = 1;
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_neighbours_visited"), arg_bytes({})), 1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_no_daughter_visited"), arg_bytes({})), -1);
    // Both routines take no arguments and work from register 0, so without a binding there the
    // daughter check answers -100.
    unbind_var(0);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_no_daughter_visited"), arg_bytes({})), -100);
}

TEST(ChartRoutines, SetCurrent)
{
    chart_env_reset(3);
    // The first PAIR member, 3, is what register 11 should receive, while register 10 gets the
    // constituent itself.
    chart.items[2].structure = item_fs("#PAIR.{3,-1}");
    chart.items[2].visited = 1;
    gen_driver_state.list_selector = 1;
    hold_item(1, 2);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_set_current"), arg_bytes({{1, {}}})), 1);
    EXPECT_EQ(gen_driver_state.df_cursor.next, 2);
    EXPECT_EQ(var_registers[10].item_a, 2);
    EXPECT_EQ(var_registers[10].bound, 1);
    EXPECT_EQ(var_registers[11].item_b, 3);
    // The selector started at 1, so the 2 shows that the call has changed it.
    EXPECT_EQ(gen_driver_state.list_selector, 2);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_set_current"), arg_bytes({{150, {}}})), -1);
}

// Slot 274 binds the PAIR members only from English to Japanese; slot 231
// reads its step as a number, a name without digits and 0 counting as 1.
TEST(ChartRoutines, WalkNodeAndStep)
{
    // The same structure is tried in both directions. Register 0 gets the node each time; register
    // 1 gets the PAIR member 3 for direction 2 and stays unbound for direction 1.
    for (int direction : {2, 1}) {
        chart_env_reset(3);
        rule_run.direction = direction;
        chart.items[2].structure = item_fs("#PAIR.{3,-1}");
        hold_item(50, 2);
        ASSERT_EQ(call_slot(builtin_slot_of("bi_gen_set_walk_node"), arg_bytes({{50, {}}})), 1);
        EXPECT_EQ(gen_driver_state.df_cursor.current, 2);
        EXPECT_EQ(var_registers[0].item_b, 2);
        EXPECT_EQ(var_registers[1].item_b, direction == 2 ? 3 : -1) << direction;
    }
    rule_run.direction = 2;
    // In the module column -2 stands for vocab.N, which is looked up after the reset. The step
    // name N is stored as that symbol, 50 is still accepted as a number, and 51 is refused.
    struct Case {
        const char *step;
        int answer, module;
    } cases[] = {{"0", 1, 1}, {"X", 1, 1}, {"50", 1, 50}, {"51", -1, -1}, {"N", 1, -2}};
    for (const Case &c : cases) {
        chart_env_reset(1);
        hold_text(60, (std::string("#F.{1}#") + c.step + ".{1}").c_str());
        // Starting from -1 shows that the refused step 51 leaves the command untouched.
        gen_driver_state.module_command = -1;
        ASSERT_EQ(call_slot(builtin_slot_of("bi_gen_set_walk_step"),
                            arg_bytes({{60, {"F"}}, {60, {c.step}}})),
                  c.answer)
            << c.step;
        SymbolId want = c.module == -2 ? vocab.N : c.module;
        EXPECT_EQ(gen_driver_state.module_command, want) << c.step;
    }
}

TEST(ChartRoutines, TakeAndMoveCells)
{
    chart_env_reset(3);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_new_constituents"), arg_bytes({{50, {}}})), 1);
    int fresh = var_registers[50].item_b;
    // Register 0 holds constituent 2 with its cell, and that is the cell the new constituent takes
    // over.
    hold_cell_item(0, 2);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_take_cell"), arg_bytes({{50, {}}})), 1);
    // The move has to show in several places: the cell's item, the mark of the new constituent,
    // the lost mark of the old one, and the registers that refer to them.
    EXPECT_EQ(chart.cells[2].item, fresh);
    EXPECT_EQ(chart_item_cell(fresh), 2);
    EXPECT_EQ(list_text(chart.items[2].mothers, 0), "");
    EXPECT_EQ(var_registers[0].item_b, fresh);
    EXPECT_EQ(var_cell[50], 2);

    // The cell goes back to constituent 2; the mark comes first.
    chart.items[2].mothers = make_list({1, 0});
    hold_item(1, 2);
    hold_item(2, fresh);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_move_cell"), arg_bytes({{1, {}}, {2, {}}})), 1);
    EXPECT_EQ(chart.cells[2].item, 2);
    EXPECT_EQ(list_text(chart.items[2].mothers, 0), "-2,1");
    EXPECT_EQ(list_text(chart.items[fresh].mothers, 0), "");
    // The register that held the constituent giving up the cell now holds the one that received
    // it.
    EXPECT_EQ(var_registers[2].item_b, 2);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_move_cell"), arg_bytes({{1, {}}, {2, {}}})), -100)
        << "holds a cell already";
    hold_item(3, fresh);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_move_cell"), arg_bytes({{3, {}}, {1, {}}})), 1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_move_cell"), arg_bytes({{1, {}}, {3, {}}})), -100)
        << "no cell mark";
}

// Each request written by its routine and applied as the driver applies
// edits after a fired rule.
TEST(ChartRoutines, EditRequestsAppliedByTheEngine)
{
    // Arguments go into registers 1, 2, 3 in the order of regs. A 0 uses up a register number
    // without holding anything in it, and is used for slot 352, where that argument is dropped
    // again.
    struct Call {
        int slot;
        std::vector<int> regs;  // holding cells' constituents
        const char *side;       // for 237 and 352
    };
    struct Case {
        const char *what;
        std::vector<Call> calls;
        const char *chain;     // the top chain afterwards
        int restart;           // the position the rule set continues at (-100 none)
        const char *children;  // child chain of cell 4 afterwards
    } cases[] = {
        {"merge derives the restart", {{233, {2, 3}, nullptr}}, "1,3,4", 3, ""},
        {"merge keeper",
         {{233, {2, 3}, nullptr}, {builtin_slot_of("bi_chart_req_merge_keep"), {2}, nullptr}},
         "1,2,4",
         2,
         ""},
        {"delete with restart",
         {{235, {2}, nullptr}, {builtin_slot_of("bi_chart_set_restart"), {2}, nullptr}},
         "1,3,4",
         3,
         ""},
        {"insert alone waits", {{237, {2}, "r"}}, "1,2,3,4", -100, ""},
        {"insert forced",
         {{237, {2}, "r"}, {builtin_slot_of("bi_chart_force_edits"), {}, nullptr}},
         "1,2,5,3,4",
         -100,
         ""},
        {"insert left with restart",
         {{237, {1}, "l"}, {builtin_slot_of("bi_chart_set_restart", 2), {3}, nullptr}},
         "5,1,2,3,4",
         3,
         ""},
        {"regroup under 4", {{351, {2, 3, 4}, nullptr}}, "1,4", 1, "2,3"},
        {"move chain",
         {{351, {2, 3, 4}, nullptr}, {builtin_slot_of("bi_chart_req_move_chain"), {2, 0, 1}, "l"}},
         "2,3,1,4",
         1,
         ""},
        {"detach",
         {{351, {2, 3, 4}, nullptr}, {builtin_slot_of("bi_chart_req_detach"), {4, 2}, nullptr}},
         "1,4",
         1,
         ""},
    };
    for (const Case &c : cases) {
        chart_env_reset(4);
        hold_cell_item(0, 1);
        rule_begin();
        for (const Call &call : c.calls) {
            int reg = 1;
            std::vector<Arg> args;
            for (int k : call.regs) {
                // A 0 leaves the register as the reset left it.
                if (k > 0)
                    hold_cell_item(reg, k);
                args.push_back({reg++, {}});
            }
            if (call.side) {
                hold_text(60, (std::string("#S.{") + call.side + "}").c_str());
                // The side goes in as the second argument. For slot 352 the list is then 1, S, 2,
                // 3, and dropping the third entry leaves 1, S, 3.
                args.insert(args.begin() + 1, {60, {"S"}});
                if (call.slot == 352)
                    args.erase(args.begin() + 2);
            }
            std::vector<std::uint8_t> bytes;
            // arg_bytes accepts only a written-out list, so each argument count needs its own
            // call; the cases here have at most three.
            switch (args.size()) {
            case 0:
                bytes = arg_bytes({});
                break;
            case 1:
                bytes = arg_bytes({args[0]});
                break;
            case 2:
                bytes = arg_bytes({args[0], args[1]});
                break;
            default:
                bytes = arg_bytes({args[0], args[1], args[2]});
                break;
            }
            ASSERT_EQ(call_slot(call.slot, bytes), 1) << c.what << " slot " << call.slot;
        }
        // Clearing the position first makes sure that the value read below comes from this rule
        // and not from the case before.
        ruleset_driver.current_position = -100;
        ASSERT_EQ(rule_end(), 1) << c.what;
        EXPECT_EQ(chain_text(0), c.chain) << c.what;
        EXPECT_EQ(ruleset_driver.current_position, c.restart) << c.what;
        EXPECT_EQ(chain_text(4), c.children) << c.what;
    }
}

// Two rules run on the same chart. The first exchanges the constituents of cells 1 and 3, so the
// second can show that a merge goes by cells and not by constituent numbers.
TEST(ChartRoutines, MergeAndSwapMoveTheCellMarks)
{
    chart_env_reset(3);
    hold_cell_item(1, 1);
    hold_cell_item(2, 3);
    rule_begin();
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_mark_cells"), arg_bytes({{1, {}}, {2, {}}})), 1);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_set_restart"), arg_bytes({{1, {}}})), 1);
    ASSERT_EQ(rule_end(), 1);
    EXPECT_EQ(chart.cells[1].item, 3);
    EXPECT_EQ(chart.cells[3].item, 1);
    // The mark has to follow the constituent, because hold_cell_item below finds the cell of
    // constituent 3 through chart_item_cell.
    EXPECT_EQ(chart_item_cell(3), 1);
    // Clearing the requests again keeps the swap from being applied a second time along with the
    // merge.
    rule_begin();
    hold_cell_item(1, 3);  // now at cell 1
    hold_cell_item(2, 2);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_req_merge"), arg_bytes({{1, {}}, {2, {}}})), 1);
    ASSERT_EQ(rule_end(), 1);
    // The text lists cells: cell 1, which held constituent 3, is gone, while cell 3 stays and
    // holds constituent 1.
    EXPECT_EQ(chain_text(0), "2,3");
    EXPECT_EQ(list_text(chart.items[3].mothers, 0), "")
        << "the merged cell's constituent lost its mark";
}

// The same mistake gets different answers: two inputs make keep and restart answer -100 but delete
// -1. Cell 0 is the head and, like -1, is not accepted as a cell to edit.
TEST(ChartRoutines, RequestChecks)
{
    struct Case {
        const char *what;
        int slot;
        int cell;  // var cell of register 1
        int inputs;
        int answer;
    } cases[] = {
        {"merge: one input", builtin_slot_of("bi_chart_req_merge"), 2, 1, -1},
        {"merge: no cell", builtin_slot_of("bi_chart_req_merge"), -1, 2, -1},
        {"keep: two inputs", builtin_slot_of("bi_chart_req_merge_keep"), 2, 2, -100},
        {"keep: cell 0", builtin_slot_of("bi_chart_req_merge_keep"), 0, 1, -1},
        {"delete: two inputs", builtin_slot_of("bi_chart_req_delete"), 2, 2, -1},
        {"delete: cell 0", builtin_slot_of("bi_chart_req_delete"), 0, 1, -1},
        {"restart: two inputs", builtin_slot_of("bi_chart_set_restart"), 2, 2, -100},
        {"restart: no cell", builtin_slot_of("bi_chart_set_restart"), -1, 1, -1},
        {"swap: no cell", builtin_slot_of("bi_chart_mark_cells"), 0, 2, -1},
    };
    for (const Case &c : cases) {
        chart_env_reset(3);
        hold_item(1, 2);
        hold_item(2, 3);
        // The cells are set after hold_item, so that a register can hold a real constituent and
        // still have a missing or unusable cell.
        var_cell[1] = static_cast<std::int16_t>(c.cell);
        var_cell[2] = 3;
        auto args = c.inputs == 1 ? arg_bytes({{1, {}}}) : arg_bytes({{1, {}}, {2, {}}});
        EXPECT_EQ(call_slot(c.slot, args), c.answer) << c.what;
    }
    chart_env_reset(3);
    hold_cell_item(1, 2);
    // S names a side that does not exist and E has no value at all. Insert refuses the empty side
    // with -1, and the chain move refuses x with -100.
    hold_text(60, "#S.{x}#E.{}");
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_req_insert"), arg_bytes({{1, {}}, {60, {"E"}}})),
              -1)
        << "insert without a side";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_req_move_chain"),
                        arg_bytes({{1, {}}, {60, {"S"}}, {1, {}}})),
              -100)
        << "side x";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_req_move_range"),
                        arg_bytes({{1, {}}, {150, {}}, {1, {}}})),
              -100)
        << "unbound";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_req_detach"), arg_bytes({{150, {}}, {1, {}}})),
              -100);
    // A refused insert must leave no request behind, or the next applied rule would carry it out.
    EXPECT_EQ(pending_edit.insert_cell, -1);
}

// The head and CHART_MAX_CELLS - 2 words give a count of CHART_MAX_CELLS - 1, so one more cell
// would take the last index.
TEST(ChartRoutines, InsertOfTheHundredthCellIsRefused)
{
    chart_env_reset(CHART_MAX_CELLS - 2);
    hold_cell_item(1, 5);
    hold_text(60, "#S.{r}");
    rule_begin();
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_req_insert"), arg_bytes({{1, {}}, {60, {"S"}}})),
              1);
    // The restart is needed here because an insert alone would wait, and the limit would not be
    // reached.
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_set_restart"), arg_bytes({{1, {}}})), 1);
    // The request was accepted with 1; the refusal comes only when the edits are applied. The
    // count and the link from 5 to 6 then show that the chain was not partly changed.
    EXPECT_EQ(rule_end(), -1);
    EXPECT_EQ(chart.cell_count, CHART_MAX_CELLS - 1);
    EXPECT_EQ(chart.cells[5].next, 6);
}

}  // namespace
