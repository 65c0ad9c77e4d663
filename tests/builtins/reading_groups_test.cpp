// Reading-group routines through the dispatcher: edits of the members of
// the group of the reading a variable holds, of their idiom parts, and the
// frame routines over the members' frames.
#include <gtest/gtest.h>

#include "analysis/case_frame.h"
#include "builtins/reading_groups.h"
#include "core/chart.h"
#include "interpreter/builtin_slots.h"
#include "interpreter/rule_vars.h"
#include "tests/builtins/frame_env.h"
#include "tests/builtins/reading_env.h"

namespace {

// The constituent of the latest scene; both scene builders overwrite it.
int item;

// Makes a group of the readings (in that order).
void group(std::initializer_list<int> members)
{
    // The start is noted before appending, as it becomes the group index stored in each member. A
    // second call leaves the earlier list in the pool and moves just the named readings to the new
    // one.
    int g = chart.group_fill;
    for (int m : members)
        chart.group_pool[chart.group_fill++] = static_cast<std::int16_t>(m);
    // Ends the list; group_text reads on until it finds a negative entry.
    chart.group_pool[chart.group_fill++] = -1;
    for (int m : members)
        chart.lexnodes[m].group = static_cast<std::int16_t>(g);
}

// The reading must have a group, because its index is used without a check. A list that has been
// emptied gives "".
std::string group_text(int reading)
{
    std::string s;
    for (int i = chart.lexnodes[reading].group; chart.group_pool[i] >= 0; ++i)
        s += (s.empty() ? "" : ",") + std::to_string(chart.group_pool[i]);
    return s;
}

// Register 150 holds reading r.
void hold_reading(int r)
{
    VarRegister &v = var_register_at(150);
    v.fs = chart.lexnodes[r].structure;
    // These are reading numbers, whereas hold_item stores constituent numbers in the same fields.
    // The group routines find the group through them.
    v.item_a = v.item_b = static_cast<std::int16_t>(r);
}

// Readings 0 to 2 of one constituent, grouped in order; register 150 holds
// reading 0; 60 holds the value, 61 a pattern, 62 the output constant Y.
void scene(const char *value, const char *pattern = "#CAT.{N}")
{
    reading_env_reset();
    item = make_item("#CAT.{N}");
    add_reading(item, "#NUM.{SG}#CAT.{N}#X.{a,b}");
    add_reading(item, "#NUM.{PL}#CAT.{N}#X.{b,c}#Y.{old}");
    // The odd one out: not N, and without NUM or X, so it shows how members lacking an attribute
    // are treated.
    add_reading(item, "#CAT.{V}");
    group({0, 1, 2});
    // Has to follow add_reading, as the register takes the structure pointer the reading has at
    // this moment.
    hold_reading(0);
    hold_text(60, value);
    hold_text(61, pattern);
    hold_text(62, "#Y.{o}");
    hold_text(151, "#OUT.{z}");
}

std::string attr_of(int r, const char *attr)
{
    return values_text(chart.lexnodes[r].structure, attr);
}

struct Row {
    const char *name;
    int slot;
    // Goes into register 60, and the pattern below into 61. A row may leave 61 out of its
    // arguments, and then no pattern applies.
    const char *value;
    const char *pattern;
    // Inputs stand before the semicolon and outputs after it, each as a register with an optional
    // attribute.
    const char *args;
    int answer;
    const char *group;      // the group list afterwards
    const char *attr;       // an attribute of the three readings ...
    // Indexed by reading number, not by place in the group, so members that left are listed too.
    const char *values[3];  // ... afterwards
};

// Members 0 and 1 are N with X {a,b} and {b,c}; member 2 is V and has no X. Narrowing to {a} gives
// 0 the value {a} and drops 1. Member 2 stays in the plain form and leaves in the strict one. In
// the bare rows the pattern attribute is NUM, which only member 2 lacks, so 0 and 1 pass untested,
// even though the PL of 1 differs from SG. The strict form then drops 2 for want of X.
const Row rows[] = {
    {"set on agreeing members",
     builtin_slot_of("bi_lex_group_set"),
     "#X.{b}",
     "#CAT.{N}",
     "150 60.X 61.CAT ; 62.Y",
     1,
     "0,1,2",
     "Y",
     {"{b}", "{b}", "-"}},
    {"set needs an output",
     builtin_slot_of("bi_lex_group_set"),
     "#X.{b}",
     "#CAT.{N}",
     "150 60.X 61.CAT",
     -100,
     "0,1,2",
     "Y",
     {"-", "{old}", "-"}},
    {"set needs a value",
     builtin_slot_of("bi_lex_group_set"),
     "#X.{b}",
     "#CAT.{N}",
     "150 60.Z 61.CAT ; 62.Y",
     1,
     "0,1,2",
     "Y",
     {"-", "{old}", "-"}},
    {"put without a value removes",
     builtin_slot_of("bi_lex_group_put"),
     "#X.{b}",
     "#CAT.{N}",
     "150 60.Z 61.CAT ; 62.Y",
     1,
     "0,1,2",
     "Y",
     {"-", "-", "-"}},
    {"narrow keeps members that meet the value",
     builtin_slot_of("bi_lex_group_narrow"),
     "#X.{a}",
     "#CAT.{N}",
     "150 60.X ; 62.Y",
     1,
     "0,2",
     "Y",
     {"{a}", "{old}", "-"}},
    {"strict narrow drops members without the attribute",
     builtin_slot_of("bi_lex_group_narrow_strict"),
     "#X.{a}",
     "#CAT.{N}",
     "150 60.X ; 62.Y",
     1,
     "0",
     "Y",
     {"{a}", "{old}", "-"}},
    {"strict narrow where nobody holds it keeps the own reading",
     builtin_slot_of("bi_lex_group_narrow_strict"),
     "#W.{a}",
     "#CAT.{N}",
     "150 60.W ; 62.Y",
     1,
     "0",
     "Y",
     {"-", "{old}", "-"}},
    {"bare narrow tests members without the pattern's attribute",
     builtin_slot_of("bi_lex_group_narrow_bare"),
     "#X.{a}",
     "#NUM.{SG}",
     "150 60.X 61.NUM ; 62.Y",
     1,
     "0,1,2",
     "Y",
     {"-", "{old}", "-"}},
    {"bare strict narrow drops bare members without the value",
     builtin_slot_of("bi_lex_group_narrow_bare_strict"),
     "#X.{a}",
     "#NUM.{SG}",
     "150 60.X 61.NUM ; 62.Y",
     1,
     "0,1",
     "Y",
     {"-", "{old}", "-"}},
    {"intersect stores or removes, the group stays",
     builtin_slot_of("bi_lex_group_intersect"),
     "#X.{a}",
     "#CAT.{N}",
     "150 60.X 61.CAT ; 62.Y",
     1,
     "0,1,2",
     "Y",
     {"{a}", "-", "-"}},
    {"union with each member's own values",
     builtin_slot_of("bi_lex_group_union"),
     "#X.{d}",
     "#CAT.{N}",
     "150 60.X ; 62.Y",
     1,
     "0,1,2",
     "Y",
     {"{d,a,b}", "{d,b,c}", "{d}"}},
    {"delete the value attribute",
     builtin_slot_of("bi_lex_del_attr_in_group"),
     "#X.{d}",
     "#CAT.{N}",
     "150 60.X 61.CAT",
     1,
     "0,1,2",
     "X",
     {"-", "-", "-"}},
    {"too many arguments",
     builtin_slot_of("bi_lex_del_attr_in_group"),
     "#X.{d}",
     "#CAT.{N}",
     "150 60.X 61.CAT 61.CAT 61.CAT 61.CAT 61.CAT 61.CAT 61.CAT 61.CAT 61.CAT 61.CAT 61.CAT 61.CAT "
     "61.CAT",
     -1,
     "0,1,2",
     "X",
     {"{a,b}", "{b,c}", "-"}},
};

TEST(ReadingGroups, MemberEdits)
{
    for (const Row &r : rows) {
        // Rebuilt per row, since the routines change the group list and the structures in place.
        scene(r.value, r.pattern);
        EXPECT_EQ(call_text(r.slot, r.args), r.answer) << r.name;
        // Asked through reading 0, which stays in the group in all of these rows.
        EXPECT_EQ(group_text(0), r.group) << r.name;
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(attr_of(m, r.attr), r.values[m]) << r.name << " reading " << m;
    }
}

TEST(ReadingGroups, ReadingWithoutGroupIsLeftAlone)
{
    scene("#X.{a}");
    // The register still holds a reading but that reading has no group: the call succeeds and
    // writes nothing.
    chart.lexnodes[0].group = -1;
    EXPECT_EQ(call_text(builtin_slot_of("bi_lex_group_narrow_strict"), "150 60.X ; 62.Y"), 1);
    EXPECT_EQ(attr_of(0, "Y"), "-");
    // Now the register holds no reading at all, which is answered with -100 instead.
    var_register_at(150).item_b = -1;
    EXPECT_EQ(call_text(builtin_slot_of("bi_lex_group_gather"), "150 60.X ; 151.OUT"), -100);
}

TEST(ReadingGroups, GatherAndMerge)
{
    scene("#X.{q}");
    // The N members hold {a,b} and {b,c}, which join to {a,b,c}. The q in register 60 does not
    // appear, because only the attribute named by the argument matters here, not its value.
    ASSERT_EQ(call_text(builtin_slot_of("bi_lex_group_gather"), "150 60.X 61.CAT ; 151.OUT"), 1);
    EXPECT_EQ(values_text(var_registers[151].fs, "OUT"), "{a,b,c}");
    // Agreeing members without the value attribute clear the output.
    ASSERT_EQ(call_text(builtin_slot_of("bi_lex_group_gather"), "150 60.W 61.CAT ; 151.OUT"), 1);
    // The {a,b,c} from the call before is gone, so an empty result does not leave an old one
    // standing.
    EXPECT_EQ(values_text(var_registers[151].fs, "OUT"), "-");

    // The variable's reading first in its group: nothing to merge.
    scene("#X.{q}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_lex_merge_group"), "150"), 1);
    // A merge would have brought in PL from reading 1.
    EXPECT_EQ(attr_of(0, "NUM"), "{SG}");
    // Reading 2 merges the whole group into a new structure.
    hold_reading(2);
    ASSERT_EQ(call_text(builtin_slot_of("bi_lex_merge_group"), "150"), 1);
    // Reading 2 has no X of its own, so these values can only come from the other members.
    EXPECT_EQ(attr_of(2, "X"), "{a,b,c}");
    // The register must move to the new structure along with the reading, or later calls through
    // it would still see the old one.
    EXPECT_EQ(var_registers[150].fs, chart.lexnodes[2].structure);
    // A group of one other member: its place is taken over.
    scene("#X.{q}");
    // Differs from the default score of 0, so the check below proves that the score was taken
    // over.
    chart.lexnodes[0].score = 9;
    group({0});
    // Reading 2 points to the list without being in it, which makes reading 0 the one other
    // member.
    chart.lexnodes[2].group = chart.lexnodes[0].group;
    hold_reading(2);
    ASSERT_EQ(call_text(builtin_slot_of("bi_lex_merge_group"), "150"), 1);
    // Compares pointers: the structure is shared with reading 0, not copied.
    EXPECT_EQ(chart.lexnodes[2].structure, chart.lexnodes[0].structure);
    EXPECT_EQ(chart.lexnodes[2].score, 9);
    // The single entry now names reading 2 in place of reading 0.
    EXPECT_EQ(group_text(2), "2");
}

// Meant for readings that were given parts, as the list index is used without a check. An emptied
// list gives "".
std::string parts_text(int r)
{
    std::string s;
    for (int i = chart.lexnodes[r].parts; value_pool.cells[i] >= 0; ++i)
        s += (s.empty() ? "" : ",") + std::to_string(value_pool.cells[i]);
    return s;
}

TEST(ReadingGroups, IdiomPartsOfTheMembers)
{
    // Parts 0 to 2 belong to reading 0 and part 3 to reading 1; reading 2 has none. Parts are
    // numbered across the whole chart, so the list of reading 1 starts with 3.
    auto parts_scene = [](const char *value, const char *pattern) {
        scene(value, pattern);
        add_part(0, "#CAT.{N}#X.{a}");
        add_part(0, "#CAT.{V}#X.{b}");
        add_part(0, "#CAT.{V}");
        add_part(1, "#CAT.{N}#X.{b}");
    };
    // Only the first part agrees: it loses X and leaves; the others stay.
    parts_scene("#X.{a}", "#CAT.{N}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_lex_del_in_group_parts"), "150 60.X 61.CAT"), 1);
    EXPECT_EQ(parts_text(0), "1,2");
    EXPECT_EQ(values_text(chart.parts[0].structure, "X"), "-");
    // Part 3 is N as well, so it leaves too and reading 1 ends with an empty list.
    EXPECT_EQ(parts_text(1), "");
    // Narrowing: parts that the value meets stay with the intersection.
    parts_scene("#X.{b}", "#CAT.{N}");
    // No pattern is given, so all parts are tested against {b}. Part 0 has {a} and part 2 has no
    // X, so both leave; parts 1 and 3 stay.
    ASSERT_EQ(call_text(builtin_slot_of("bi_lex_narrow_group_parts"), "150 60.X ; 62.Y"), 1);
    EXPECT_EQ(parts_text(0), "1");
    EXPECT_EQ(parts_text(1), "3");
    EXPECT_EQ(values_text(chart.parts[3].structure, "Y"), "{b}");
    // The output may be left out.
    EXPECT_EQ(call_text(builtin_slot_of("bi_lex_narrow_group_parts"), "150 60.X"), 1);
    // Union into every agreeing part; no part leaves.
    parts_scene("#X.{z}", "#CAT.{V}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_lex_union_in_group_parts"), "150 60.X 61.CAT ; 62.Y"),
              1);
    EXPECT_EQ(parts_text(0), "0,1,2");
    // Part 1 is V with X {b}, so the new value comes first and its own follows. Part 2 has no X
    // and gets {z} alone, and part 0 is N and is passed over.
    EXPECT_EQ(values_text(chart.parts[1].structure, "Y"), "{z,b}");
    EXPECT_EQ(values_text(chart.parts[2].structure, "Y"), "{z}");
    EXPECT_EQ(values_text(chart.parts[0].structure, "Y"), "-");
}

// Readings 0 (frames 4, 5) and 1 (frame 6) of the English templates.
void frame_scene(std::initializer_list<int> members)
{
    // Does the work of reading_env_reset for the frame tests, so it must come before the readings
    // are made.
    frame_env_reset(english_frames_source);
    item = make_item("#VP.{V,N}");
    add_reading(item, "#VP.{V}#0JMAPS.{x}");
    add_reading(item, "#VP.{N}");
    // Needs the readings in place, as their frames are made from them; the group is formed
    // afterwards.
    ASSERT_EQ(make_frames(item, 2), 1);
    group(members);
    hold_reading(0);
    hold_text(151, "#OUT.{z}#ROWID.{z}");
}

TEST(ReadingGroups, FrameListOfTheGroup)
{
    frame_scene({1, 0});
    std::int16_t out[8];
    ASSERT_EQ(var_case_frames(150, out, 8), 1);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[3], -1);
    // Three entries and the closing -1 take four cells, so a limit of 3 is refused. The output is
    // then an empty list and not a cut-off one.
    EXPECT_EQ(var_case_frames(150, out, 3), -1);
    EXPECT_EQ(out[0], -1);
    for (int kind : {100, 95, 152})
        EXPECT_EQ(var_case_frames(kind, out, 8), -1) << kind;
}

TEST(ReadingGroups, FrameRoutinesOverTheGroup)
{
    frame_scene({1, 0});
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_get_positions_2"), "150 ; 151.OUT"), 1);
    // The OUT value z set by the scene is replaced, not added to.
    EXPECT_EQ(values_text(var_registers[151].fs, "OUT"), "{1,2,3}");
    hold_text(60, "#ECAT.{N}#ROWID.{4}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_keep_frames_by_attr_2"), "150 60.ECAT"), 1);
    EXPECT_EQ(frames_text(item), "4-o[012]s2 5a-[02]s2 6-o[0]s2");

    // The queries stop after the variable's own reading.
    frame_scene({0, 1});
    // With reading 0 first in the group, the walk ends before it gets to reading 1.
    hold_text(60, "#ROWID.{4}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_keep_listed_group_frames"), "150 60.ROWID"), 1);
    // Frame 4 is listed and keeps its marks, while frame 5, also of reading 0, loses both. Frame 6
    // is not listed either but keeps "ao", because it belongs to reading 1, which comes after the
    // held one.
    EXPECT_EQ(frames_text(item), "4ao[012]s2 5--[02]s2 6ao[0]s2");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_jmatch_group_all"), "150 ; 151.ROWID"), 1);
    EXPECT_EQ(values_text(var_registers[151].fs, "ROWID"), "{4}");
    // Without a group the outputs are cleared; without a reading 263 is fatal.
    chart.lexnodes[0].group = -1;
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_jmatch_group_last"), "150 ; 151.ROWID"), 1);
    // The register still had {4} from the query before, so this shows a real clearing.
    EXPECT_EQ(values_text(var_registers[151].fs, "ROWID"), "-");
    var_register_at(150).item_b = -1;
    EXPECT_EQ(call_text(builtin_slot_of("bi_case_jmatch_group_last_mark"), "150 ; 151.ROWID"),
              -100);
}

// The group queries hold a reading: a PDSID input is read against the
// PDSID of that reading.
TEST(ReadingGroups, GroupQueriesReadThePdsidOfTheHeldReading)
{
    // The held reading 1 has PDSID 8 and the other member has 7. Asking for 8 succeeds and asking
    // for 1 is answered with -1.
    for (const char *wanted : {"8", "1"}) {
        // Built by hand because the readings of frame_scene carry no PDSID.
        frame_env_reset(english_frames_source);
        item = make_item("#VP.{V,N}");
        add_reading(item, "#VP.{V}#0JMAPS.{x}#PDSID.{7}");
        add_reading(item, "#VP.{N}#PDSID.{8}");
        ASSERT_EQ(make_frames(item, 2), 1);
        group({0, 1});
        hold_reading(1);
        hold_text(151, "#OUT.{z}#ROWID.{z}");
        // The temporary string lives until hold_text returns, so the pointer stays valid while the
        // text is parsed.
        hold_text(60, (std::string("#PDSID.{") + wanted + "}").c_str());
        EXPECT_EQ(call_text(builtin_slot_of("bi_case_jmatch_group_last_mark"),
                            "150 60.PDSID ; 151.ROWID"),
                  wanted[0] == '8' ? 1 : -1)
            << wanted;
    }
}

TEST(ReadingGroups, KeepGroupFramesKeepsMembersWithActiveFrames)
{
    frame_scene({1, 0});
    // Frame 6 is the only frame of reading 1, so switching it off leaves that reading without an
    // active one and it drops out of the group.
    cfm.frames[6].flags = 0;
    // Starts from the constituent's VP {V,N}, not the {V} of reading 0; otherwise the narrowing
    // checked below would not show.
    var_register_at(150).fs = chart.items[item].structure;
    hold_text(60, "#VP.{V,N}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_keep_group_frames"), "150 60.VP"), 1);
    EXPECT_EQ(group_text(0), "0");
    // The variable's structure follows the kept member: VP N only reading 1 held.
    EXPECT_EQ(values_text(var_registers[150].fs, "VP"), "{V}");
    // An input without a node lets no member qualify.
    frame_scene({1, 0});
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_keep_group_frames"), "150 60.VP"), 1);
    // Both readings still have active frames here, so the missing input alone empties the group.
    EXPECT_EQ(group_text(0), "");
}

}  // namespace
