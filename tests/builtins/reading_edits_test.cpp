/*
 * Calls the built-in slots that edit the readings of a constituent and checks the answer, the
 * reading list and the attributes left behind. Each scene is built in the shared chart and
 * registers, then the arguments are encoded as bytes and sent through the dispatcher, so argument
 * checking is exercised along with the edit. Since the slots change the chart in place, each table
 * row starts from a fresh set-up. Readings are inspected by their chart numbers as well as through
 * the list, which shows what happened to a reading after it was dropped.
 */
#include <gtest/gtest.h>

#include "interpreter/builtin_slots.h"
#include "tests/builtins/reading_env.h"

namespace {

// Register 1 holds a constituent with three readings; registers 60 to 63
// hold the constants the rules would pass.
struct EditEnv {
    int item = -1;
    // Chart numbers of the readings, kept here because a reading dropped from the list can no
    // longer be found through it.
    int r[3] = {-1, -1, -1};

    EditEnv()
    {
        // Must come first: it empties the chart and registers that the lines below fill. It also
        // restarts the numbering, so the readings are 0, 1 and 2 as the expected lists assume.
        reading_env_reset();
        item = make_item("#OLD.{o}");
        r[0] = add_reading(item, "#ECAT.{N}#SEM.{a,b}");
        r[1] = add_reading(item, "#ECAT.{V}#SEM.{b,c}#OUT.{y}");
        r[2] = add_reading(item, "#ECAT.{N}#OUT.{z}");
        hold_item(1, item);
        // One text serves several arguments, each picking an attribute by its path. The value 1
        // under "not" refers to the first pattern after the value argument.
        hold_text(60, "#not.{1}#SEM.{b}#ECAT.{N}#OUT.{o}");
        hold_text(61, "#not.{2}#SEM.{z}#ECAT.{ADJ}");
        hold_text(62, "#SEM.{a}");
        // The 9 under "not" is beyond the number of patterns passed in these tests, so the
        // argument has a node but inverts nothing.
        hold_text(63, "#SEM.{d}#not.{9}");
    }
};

const Arg var{1, {}};
// No set-up here fills register 5, so it stands for a variable that holds no constituent.
const Arg unbound{5, {}};
const Arg not1{60, {"not"}};
// The register is filled but its text has no such attribute, which gives an argument without a
// node.
const Arg no_node{60, {"NOSUCH"}};
const Arg sem_b{60, {"SEM"}};
const Arg sem_z{61, {"SEM"}};
const Arg sem_a{62, {"SEM"}};
const Arg sem_d{63, {"SEM"}};
const Arg ecat_n{60, {"ECAT"}};
const Arg ecat_adj{61, {"ECAT"}};
const Arg out{60, {"OUT"}};

struct EditCase {
    const char *what;
    int slot;
    std::vector<Arg> in;
    std::vector<Arg> outs;
    // 1 when the call went through, even if nothing was changed; -1 or -100 when the arguments
    // were refused.
    int result;
    // "-" means no list at all, while "()" is a list that exists but has no members. The slots
    // differ in which of the two they leave.
    const char *list;      // the reading list afterwards
    const char *probe;     // the attribute shown of each reading
    const char *after[3];  // its text per reading afterwards
};

// Takes vectors because the tables hold their arguments at run time, while arg_bytes accepts
// initializer lists. The layout is total count, input count, then inputs before outputs. Three
// inputs and one output begin with 4, 3; a bare register adds 2 bytes and a register with one name
// adds 4.
std::vector<std::uint8_t> bytes_of(const std::vector<Arg> &in, const std::vector<Arg> &outs)
{
    std::vector<std::uint8_t> all;
    all.push_back(static_cast<std::uint8_t>(in.size() + outs.size()));
    all.push_back(static_cast<std::uint8_t>(in.size()));
    for (const auto *list : {&in, &outs})
        for (const Arg &a : *list) {
            std::vector<std::uint8_t> one = arg_bytes({a});
            // Skips the two count bytes that arg_bytes puts before its single argument; the true
            // counts were written above.
            all.insert(all.end(), one.begin() + 2, one.end());
        }
    return all;
}

// The readings of one constituent, by pattern.
TEST(ReadingEdits, ReadingsOfAConstituent)
{
    // Readings 0 and 2 are N, reading 1 is V, and reading 2 has no SEM. Setting {b} where ECAT is
    // N therefore reaches 0 and 2, and with pattern 1 inverted it reaches 1 alone. Restricting to
    // {b} leaves {b} in 0 and 1 and drops 2, which has nothing to intersect. Narrowing to {a}
    // keeps the list but removes OUT from 1, whose {b,c} does not meet it, and leaves 2 as it was.
    // Adding {d} puts the new value before the reading's own, giving {d,a,b}.
    const EditCase cases[] = {
        {"set where ECAT is N",
         builtin_slot_of("bi_lex_set_matching_readings_if"),
         {var, sem_b, ecat_n},
         {out},
         1,
         "0,1,2",
         "OUT",
         {"OUT.{b}", "OUT.{y}", "OUT.{b}"}},
        {"no pattern: every reading",
         builtin_slot_of("bi_lex_set_matching_readings_if"),
         {not1, var, sem_b},
         {out},
         1,
         "0,1,2",
         "OUT",
         {"OUT.{b}", "OUT.{b}", "OUT.{b}"}},
        {"not list inverts pattern 1",
         builtin_slot_of("bi_lex_set_matching_readings_if"),
         {not1, var, sem_b, ecat_n},
         {out},
         1,
         "0,1,2",
         "OUT",
         {"-", "OUT.{b}", "OUT.{z}"}},
        {"set without output",
         builtin_slot_of("bi_lex_set_matching_readings_if"),
         {var, sem_b, ecat_n},
         {},
         -1,
         "0,1,2",
         "OUT",
         {"-", "OUT.{y}", "OUT.{z}"}},
        {"set needs a value",
         builtin_slot_of("bi_lex_set_matching_readings_if"),
         {var, no_node, ecat_n},
         {out},
         1,
         "0,1,2",
         "OUT",
         {"-", "OUT.{y}", "OUT.{z}"}},
        {"variable without constituent",
         builtin_slot_of("bi_lex_set_matching_readings_if"),
         {unbound, sem_b},
         {out},
         1,
         "0,1,2",
         "OUT",
         {"-", "OUT.{y}", "OUT.{z}"}},
        {"set without value deletes",
         builtin_slot_of("bi_lex_set_matching_readings"),
         {var, no_node, ecat_n},
         {out},
         1,
         "0,1,2",
         "OUT",
         {"-", "OUT.{y}", "-"}},
        {"drop ECAT N",
         builtin_slot_of("bi_lex_drop_matching_readings"),
         {var, ecat_n},
         {},
         1,
         "1",
         "ECAT",
         {"ECAT.{N}", "ECAT.{V}", "ECAT.{N}"}},
        {"drop what is not N",
         builtin_slot_of("bi_lex_drop_matching_readings"),
         {not1, var, ecat_n},
         {},
         1,
         "0,2",
         "ECAT",
         {"ECAT.{N}", "ECAT.{V}", "ECAT.{N}"}},
        {"drop every reading",
         builtin_slot_of("bi_lex_drop_matching_readings"),
         {not1, var},
         {},
         1,
         "-",
         "ECAT",
         {"ECAT.{N}", "ECAT.{V}", "ECAT.{N}"}},
        {"drop with an output",
         builtin_slot_of("bi_lex_drop_matching_readings"),
         {var, ecat_n},
         {out},
         -100,
         "0,1,2",
         "ECAT",
         {"ECAT.{N}", "ECAT.{V}", "ECAT.{N}"}},
        {"restrict to b",
         builtin_slot_of("bi_lex_restrict_readings"),
         {var, sem_b},
         {out},
         1,
         "0,1",
         "OUT",
         {"OUT.{b}", "OUT.{b}", "OUT.{z}"}},
        {"restrict: nothing meets",
         builtin_slot_of("bi_lex_restrict_readings"),
         {var, sem_z},
         {out},
         1,
         "-",
         "OUT",
         {"-", "OUT.{y}", "OUT.{z}"}},
        {"restrict nonempty: nothing meets",
         builtin_slot_of("bi_lex_restrict_readings_nonempty"),
         {var, sem_z},
         {out},
         1,
         "0,1,2",
         "OUT",
         {"-", "OUT.{y}", "OUT.{z}"}},
        {"restrict nonempty to b",
         builtin_slot_of("bi_lex_restrict_readings_nonempty"),
         {var, sem_b},
         {out},
         1,
         "0,1",
         "OUT",
         {"OUT.{b}", "OUT.{b}", "OUT.{z}"}},
        {"restrict set keeps readings without SEM",
         builtin_slot_of("bi_lex_restrict_readings_set"),
         {no_node, var, sem_z},
         {out},
         1,
         "2",
         "OUT",
         {"-", "OUT.{y}", "OUT.{z}"}},
        {"restrict set may empty the list",
         builtin_slot_of("bi_lex_restrict_readings_set"),
         {no_node, var, ecat_adj},
         {},
         1,
         "()",
         "ECAT",
         {"ECAT.{N}", "ECAT.{V}", "ECAT.{N}"}},
        {"narrow keeps every reading",
         builtin_slot_of("bi_lex_narrow_readings_attr"),
         {no_node, var, sem_a},
         {out},
         1,
         "0,1,2",
         "OUT",
         {"OUT.{a}", "-", "OUT.{z}"}},
        {"delete SEM where N",
         builtin_slot_of("bi_lex_del_attr_matching"),
         {var, sem_b, ecat_n},
         {},
         1,
         "0,1,2",
         "SEM",
         {"-", "SEM.{b,c}", "-"}},
        {"add d where N",
         builtin_slot_of("bi_lex_add_to_matching_readings"),
         {var, sem_d, ecat_n},
         {out},
         1,
         "0,1,2",
         "OUT",
         {"OUT.{d,a,b}", "OUT.{y}", "OUT.{d}"}},
    };
    for (const EditCase &c : cases) {
        // Built anew for each row, as the previous call may have shortened the list or changed the
        // structures.
        EditEnv env;
        EXPECT_EQ(call_slot(c.slot, bytes_of(c.in, c.outs)), c.result) << c.what;
        // Checked for refused calls too: a bad argument count must leave the list as it was.
        EXPECT_EQ(reading_list(env.item), c.list) << c.what;
        // Goes by chart number, not by the list, so dropped readings are compared as well.
        // Dropping one leaves its structure unchanged: both N readings still show ECAT.{N} after
        // "drop ECAT N".
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(attr_text(chart.lexnodes[env.r[i]].structure, c.probe), c.after[i])
                << c.what << " reading " << i;
    }
}

// Slot 250: the union of the agreeing readings' values at a variable path.
TEST(ReadingEdits, Collect)
{
    // Of the N readings, 0 gives {a,b} and 2 has no SEM, so the union is {a,b}; without a pattern
    // reading 1 adds c. When the agreeing readings hold nothing at the path, the call still
    // succeeds and the output is deleted.
    struct Case {
        const char *what;
        std::vector<Arg> in;
        int result;
        const char *res;  // register 70's RES afterwards
    } cases[] = {
        {"union over N readings", {{63, {"not"}}, var, sem_b, ecat_n}, 1, "RES.{a,b}"},
        {"every reading", {{63, {"not"}}, var, sem_b}, 1, "RES.{a,b,c}"},
        {"agreeing readings lack the attribute", {{63, {"not"}}, var, no_node, ecat_n}, 1, "-"},
        {"argument 0 without a node", {no_node, var, sem_b, ecat_n}, -1, "RES.{old}"},
        {"variable without constituent", {{63, {"not"}}, unbound, sem_b, ecat_n}, -1, "RES.{old}"},
    };
    for (const Case &c : cases) {
        EditEnv env;
        // The old value tells a refused call, which leaves it in place, from a successful one that
        // found nothing and deletes it.
        hold_text(70, "#RES.{old}");
        EXPECT_EQ(
            call_slot(builtin_slot_of("bi_lex_collect_matching"), bytes_of(c.in, {{70, {"RES"}}})),
            c.result)
            << c.what;
        EXPECT_EQ(attr_text(var_registers[70].fs, "RES"), c.res) << c.what;
    }
    EditEnv env;
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_collect_matching"),
                        bytes_of({{63, {"not"}}, var, sem_b}, {})),
              -1);  // three arguments
}

// Slot 251: the readings folded into the constituent's structure.
TEST(ReadingEdits, MergeIntoItem)
{
    EditEnv env;
    ASSERT_EQ(call_slot(builtin_slot_of("bi_lex_merge_into_item"), bytes_of({var}, {})), 1);
    // Fetched after the call, because merging may give the constituent another structure.
    const FeatureStruct *fs = chart.items[env.item].structure;
    EXPECT_EQ(attr_text(fs, "SEM"), "SEM.{a,b,c}");
    EXPECT_EQ(attr_text(fs, "OUT"), "OUT.{y,z}");
    // No reading holds OLD, so its absence shows that the result comes from the readings and not
    // from the constituent's former structure.
    EXPECT_EQ(attr_text(fs, "OLD"), "-");

    // One reading: a copy of it.
    reading_env_reset();
    // The chart is used directly here, without EditEnv, since that would add three readings.
    int k = make_item("#OLD.{o}");
    add_reading(k, "#ECAT.{N}#SEM.{a}");
    hold_item(1, k);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_lex_merge_into_item"), bytes_of({var}, {})), 1);
    EXPECT_EQ(attr_text(chart.items[k].structure, "SEM"), "SEM.{a}");
    EXPECT_EQ(attr_text(chart.items[k].structure, "OLD"), "-");

    // An attribute list: the union per attribute; one no reading holds is deleted.
    EditEnv listed;
    hold_text(64, "#L.{SEM,OLD}");
    ASSERT_EQ(
        call_slot(builtin_slot_of("bi_lex_merge_into_item"), bytes_of({var, {64, {"L"}}}, {})), 1);
    // Fetched again: the earlier pointer belongs to a chart that has been reset since.
    fs = chart.items[listed.item].structure;
    EXPECT_EQ(attr_text(fs, "SEM"), "SEM.{a,b,c}");
    EXPECT_EQ(attr_text(fs, "OLD"), "-");
    // The readings do hold ECAT, but it is not in the list, so it is not brought over.
    EXPECT_EQ(attr_text(fs, "ECAT"), "-");
    // A third input is refused, even though the first two are acceptable.
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_merge_into_item"),
                        bytes_of({var, {64, {"L"}}, sem_b}, {})),
              -1);
}

// Slots 247 to 249 over a reading with three parts of which only the first
// agrees.
TEST(ReadingEdits, IdiomParts)
{
    struct Case {
        int slot;
        // A reference is enough because the rows name constants at namespace scope, which outlive
        // the table.
        const Arg &value;
        bool output;
        // Part 0 is N with SEM {a,b}; parts 1 and 2 are V and stay in the list untouched. Deleting
        // SEM from part 0 takes it off the list, and so does narrowing to {z}, which shares no
        // value with it. Narrowing to {b} or adding {d} keeps all three.
        const char *parts;  // the part list afterwards
        const char *first;  // first part's attribute afterwards
        const char *probe;
    } cases[] = {
        {builtin_slot_of("bi_lex_del_in_parts"), sem_b, false, "1,2", "-", "SEM"},
        {builtin_slot_of("bi_lex_narrow_parts"), sem_b, true, "0,1,2", "OUT.{b}", "OUT"},
        {builtin_slot_of("bi_lex_narrow_parts"), sem_z, true, "1,2", "-", "OUT"},
        {builtin_slot_of("bi_lex_union_in_parts"), sem_d, true, "0,1,2", "OUT.{d,a,b}", "OUT"},
    };
    for (const Case &c : cases) {
        reading_env_reset();
        int k = make_item("#A.{a}");
        int r = add_reading(k, "#ECAT.{N}");
        add_part(r, "#ECAT.{N}#SEM.{a,b}");
        add_part(r, "#ECAT.{V}#SEM.{b}");
        add_part(r, "#ECAT.{V}");
        add_reading(k, "#ECAT.{V}");  // no parts: passed over
        hold_item(1, k);
        // The register numbers must match those in the Arg constants above, because this test
        // fills them without EditEnv.
        hold_text(60, "#not.{1}#SEM.{b}#ECAT.{N}#OUT.{o}");
        hold_text(61, "#SEM.{z}");
        hold_text(63, "#SEM.{d}");
        std::vector<Arg> outs;
        if (c.output)
            outs.push_back(out);
        // The first input has no node, so there is no list of inverted patterns and the ECAT test
        // applies as written.
        EXPECT_EQ(call_slot(c.slot, bytes_of({no_node, var, c.value, ecat_n}, outs)), 1) << c.slot;
        std::string list;
        // The part list is a run of cells ended by a negative one, which is not copied into the
        // text.
        for (int i = chart.lexnodes[r].parts; value_pool.cells[i] >= 0; ++i)
            list += (list.empty() ? "" : ",") + std::to_string(value_pool.cells[i]);
        EXPECT_EQ(list, c.parts) << c.slot;
        // Read by part number, so part 0 is checked even after it has left the list.
        EXPECT_EQ(attr_text(chart.parts[0].structure, c.probe), c.first) << c.slot;
        EXPECT_EQ(attr_text(chart.parts[1].structure, "SEM"), "SEM.{b}") << c.slot;
    }
    // Argument checks.
    EditEnv env;
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_lex_narrow_parts"), bytes_of({no_node, var, sem_b}, {})), -1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_del_in_parts"), bytes_of({var, sem_b}, {})), -1);
}

}  // namespace
