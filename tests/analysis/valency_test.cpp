// Valency tables and pattern sets compiled from tiny sources, the case
// frames made from them, and the valency queries over those frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analysis/case_frame.h"
#include "analysis/list_helpers.h"
#include "analysis/valency_query.h"
#include "core/chart.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/rule_vars.h"
#include "tests/core/fs_support.h"
#include "valency_support.h"

namespace {

// The tests below address these rows by position. The first three share key V, so a reading with
// VP V gets three frames, in this order; the third has flags=0 and serves as the inactive one. The
// first row leaves slots 1, 3 and 4 absent, which gives gaps to test, and the row of key N has no
// slots at all.
const char *english_source = "slots 6\n"
                             "row key=V category=V pattern=8 voice={ACT}\n"
                             "slot 0 pos=1 parg=SUBST\n"
                             "slot 2 pos=2 parg=NOUN pspl={SUB}\n"
                             "slot 5 pos=3 parg=NOUN\n"
                             "row key=V category=V pattern=7\n"
                             "slot 0 pos=1 parg=NOUN\n"
                             "slot 1 pos=2 parg=NOUN\n"
                             "row key=V category=N pattern=1 flags=0\n"
                             "slot 0 pos=1\n"
                             "row key=N category=V pattern=1\n";

class Valency : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The reset has to come before the column ids are loaded, because it starts the symbols
        // afresh.
        valency_env_reset();
        rule_vars_reset();
        ASSERT_EQ(load_english_column_ids(), 1);
        ASSERT_EQ(load_japanese_column_ids(), 1);
    }

    int reading(const char *text) { return test_reading(text); }
    int32_t reading_list(std::initializer_list<int> readings)
    {
        return test_reading_list(readings);
    }
};

TEST_F(Valency, TablesLoadInOrderWithEndRows)
{
    std::string ev = compile("vtbl", "XEVTBL.F", english_source);
    std::string vm =
        compile("vtbl", "XVMTBL.F",
                "slots 2\nrow key=^P1 pattern={GA}\nslot 0 pos=1 pspl={GA} ako=[hito]\n");
    ASSERT_FALSE(ev.empty());
    ASSERT_FALSE(vm.empty());
    // The arguments are the Japanese, English and verb-mapping tables, then three pattern sets.
    // The frames are laid out in another order: the verb-mapping rows stand before the English
    // ones.
    ASSERT_EQ(vtbl_load(nullptr, ev.c_str(), vm.c_str(), nullptr, nullptr, nullptr), 1);
    // No Japanese table: the verb-mapping rows start at row 0.
    EXPECT_EQ(cfm.first_verbmap, 0);
    // One verb-mapping row and its end row take frames 0 and 1. The four English rows then fill 2
    // to 5, their end row is 6, and the mark stands at 7, where frames made for readings begin.
    EXPECT_EQ(cfm.first_english, 2);
    EXPECT_EQ(cfm.frames[1].key, -1);
    EXPECT_EQ(cfm.frames[6].key, -1);
    EXPECT_EQ(cfm.frame_mark, 7);
    // A key written with ^ is the number of a pattern name, not a symbol, so it is read through
    // pset_name_text.
    EXPECT_STREQ(pset_name_text(cfm.frames[0].key), "P1");
    // Relocated lists: the verb-mapping slot's pspl and interned ako.
    const CaseSlot &vs = cfm.slots[cfm.frames[0].slots[0]];
    EXPECT_EQ(cf_list(vs.pspl)[0], sym("GA"));
    EXPECT_EQ(cf_list(vs.ako)[0], sym("hito"));
    EXPECT_EQ(cf_list(vs.ako)[1], -1);
    const CaseFrame &give = cfm.frames[2];
    EXPECT_EQ(give.key, sym("V"));
    EXPECT_EQ(cf_list(give.voice)[0], sym("ACT"));
    // A frame holds an index into cfm.slots for a present slot and -1 for an absent one; test for
    // -1 before using it.
    EXPECT_EQ(give.slots[1], -1);
    EXPECT_EQ(cf_list(cfm.slots[give.slots[2]].pspl)[0], sym("SUB"));
    // The row without slots takes no CaseSlot: 1 + 3 + 2 + 1 slots.
    EXPECT_EQ(cfm.slot_count, 7);
    EXPECT_EQ(cfm.frames[5].slots[0], -1);
}

TEST_F(Valency, FormatFaultsFailTheLoad)
{
    // The table compiler accepts this row, so the load itself has to reject it.
    std::string bad = compile("vtbl", "BAD.F", "slots 1\nrow key=-999\n");
    ASSERT_FALSE(bad.empty());
    EXPECT_EQ(vtbl_load(bad.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), -100);
    // The explicit length of 11 keeps the zero bytes. From the literal alone the string would end
    // at its first byte and be empty.
    std::string trunc = write_file("TRUNC.F", std::string("\0\1\0\1\0\0\0\0\0\0\1", 11));
    EXPECT_EQ(vtbl_load(trunc.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), -100);
    // Missing files are skipped.
    EXPECT_EQ(vtbl_load("/nonexistent/X", nullptr, nullptr, nullptr, nullptr, nullptr), 1);
}

// A value in double quotes is a symbol name even where it reads as a number:
// the verb-pattern codes "01" and "09" are names, 01 is the number 1.
TEST_F(Valency, QuotedValuesAreSymbolNames)
{
    std::string quoted = compile("vtbl", "QUOTED.F", "slots 1\nrow key=\"02A\" category=\"V\"\n");
    std::string number = compile("vtbl", "NUMBER.F", "slots 1\nrow key=01\n");
    ASSERT_FALSE(quoted.empty());
    ASSERT_FALSE(number.empty());
    ASSERT_EQ(vtbl_load(quoted.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(cfm.frames[0].key, sym("02A"));
    EXPECT_EQ(cfm.frames[0].category, sym("V"));
    // Both tables are checked at frame 0, so the first one has to be cleared away before the
    // second is loaded.
    cf_reset_module();
    ASSERT_EQ(vtbl_load(number.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(cfm.frames[0].key, 1);
    // "01" is looked up as a name, which this symbol list does not hold.
    EXPECT_TRUE(compile("vtbl", "NAME.F", "slots 1\nrow key=\"01\"\n").empty());
}

TEST_F(Valency, PatternSets)
{
    std::string p1 = compile("pset", "XPSET1.F", "P A0 P1 P2\nNOSUCHSYMBOLXYZ P9\n");
    std::string vm = compile("pset", "XVMSFT.F", "P1 A0 P3\n");
    // This file is written directly, without the table compiler. Its record starts after the line
    // of dashes and runs on over the tabbed line up to the percent sign, so V has the two names P1
    // and P2.
    std::string jm = write_file("XJMSFT.F", "comment\n-- start\nV   P1\n\tP2 %\n");
    ASSERT_EQ(vtbl_load(nullptr, nullptr, nullptr, p1.c_str(), vm.c_str(), jm.c_str()), 1);
    EXPECT_EQ(cfm.pset_count, 2 + 2 + 2);  // one record and the end record each
    EXPECT_EQ(cfm.psets[0].name, sym("P"));
    EXPECT_STREQ(pset_name_text(cfm.pool[cfm.psets[0].list + 2]), "P2");
    EXPECT_EQ(cfm.pool[cfm.psets[0].list + 3], -1);
    // Pattern names are numbered from 1 as they are first met: A0, P1 and P2 in the first file are
    // 1 to 3, and P3 in the second is 4. cfm.p2 and cfm.p3 hold such numbers.
    EXPECT_EQ(cfm.p2, 3);
    EXPECT_EQ(cfm.p3, 4);
    // The unknown name took no pattern name either.
    int16_t idx;
    // The lookup adds a name that is missing. P9 gets 5, the next free number, which shows that
    // the dropped line had not claimed one.
    EXPECT_EQ(pset_name_index("P9", &idx), 5);
    // A file without a "-" line fails.
    std::string nodash = write_file("NODASH.F", "P A0 %\n");
    EXPECT_EQ(vtbl_load(nullptr, nullptr, nullptr, nodash.c_str(), vm.c_str(), jm.c_str()), -100);
}

TEST_F(Valency, PatternNameTableIsFull)
{
    cf_reset_module();
    int16_t idx = 0;
    char name[16];  // "N" and any int
    for (int i = 1; i <= PSET_MAX_NAMES; ++i) {
        std::snprintf(name, sizeof name, "N%d", i);
        ASSERT_EQ(pset_name_index(name, &idx), i);
    }
    // A full table still finds the names it has; a new name returns -1 and sets the index to -1 as
    // well.
    EXPECT_EQ(pset_name_index("N1", &idx), 1);
    EXPECT_EQ(pset_name_index("EXTRA", &idx), -1);
    EXPECT_EQ(idx, -1);
    SymbolId list[] = {sym("x"), sym("N7"), -1};
    // The second argument is the number of a pattern name: 7 stands for N7, found at index 1 of
    // the list.
    EXPECT_EQ(list_find_fixed_name(list, 7), 1);
    EXPECT_EQ(list_find_fixed_name(list, 8), -1);
    EXPECT_EQ(list_find_fixed_name(list, 135), -1);
}

TEST_F(Valency, EnglishFramesOfReadings)
{
    std::string ev = compile("vtbl", "XEVTBL.F", english_source);
    ASSERT_EQ(vtbl_load(nullptr, ev.c_str(), nullptr, nullptr, nullptr, nullptr), 1);
    // VP selects the templates by key, LTENSE becomes the frame's tense, EMAPS gives the case
    // markers by role, and ESP2 adds to the slot with pos=2, which is slot 2 in the first row.
    int give = reading("#VP.{V}#LTENSE.{PAST}#EMAPS.{SUB=GA,DOB=WO}#ESP2.{SPL.{book},PARG.{NOUN}}");
    int none = reading("#ECAT.{N}");
    int16_t scratch;
    ASSERT_EQ(cf_instantiate(&scratch, reading_list({give, none}), sym("VP"), 2), 1);
    // This reading has no VP, so it gets no frames and its link stays -1.
    EXPECT_EQ(chart.lexnodes[none].frame_link, -1);
    // Three templates of V: three entries and the end entry.
    ASSERT_EQ(chart.lexnodes[give].frame_link, 0);
    EXPECT_EQ(cfm.list_count, 4);
    EXPECT_EQ(cfm.list[3].frame, -1);
    // The list entry names the frame made for this reading, not the template it came from, and
    // owner leads back to the reading.
    const CaseFrame &f = cfm.frames[cfm.list[0].frame];
    EXPECT_EQ(f.owner, give);
    EXPECT_EQ(cf_list(f.tense)[0], sym("PAST"));
    // Slot order of the present slots 0, 2, 5.
    EXPECT_EQ(cfm.list[0].order[0], 0);
    EXPECT_EQ(cfm.list[0].order[1], 2);
    EXPECT_EQ(cfm.list[0].order[2], 5);
    EXPECT_EQ(cfm.list[0].order[3], 255);
    EXPECT_EQ(cfm.list[0].state, 2);
    // Roles: slot 0 is SUB of pattern 8 and takes GA; slot 2 names SUB by its pspl.
    const CaseSlot &s0 = cfm.slots[f.slots[0]];
    EXPECT_EQ(s0.role, 0);
    EXPECT_EQ(s0.case_marker, sym("GA"));
    const CaseSlot &s2 = cfm.slots[f.slots[2]];
    // A slot that names its role in its own pspl has no role number, yet it still gets GA, since
    // EMAPS maps SUB to GA.
    EXPECT_EQ(s2.role, -1);
    EXPECT_EQ(s2.case_marker, sym("GA"));
    // ESP2 filled the slot of ordinal 2.
    EXPECT_EQ(cf_list(s2.spl)[0], sym("book"));
    EXPECT_TRUE(s2.flags & 0x10);
    // Back to the load marks: the templates stay.
    cf_reset_pools();
    EXPECT_EQ(cfm.frame_count, cfm.frame_mark);
    EXPECT_EQ(cfm.list_count, 0);
    EXPECT_EQ(cfm.frames[0].key, sym("V"));
    int16_t unknown;
    // Type 2 is English and 1 is Japanese; 3 is refused.
    EXPECT_EQ(cf_instantiate(&unknown, reading_list({give}), sym("VP"), 3), -1);
}

TEST(CaseNthOpenSlot, Patterns)
{
    // k counts from 1, and the columns need not be adjacent: in pattern 4 the second open slot is
    // column 1 and the third is column 4. A k of 0 gives -1, as does a k beyond the last open
    // slot, such as 5 in pattern 12. Patterns 0, 13 and 16 give -1 already for k = 1.
    static const struct {
        int pattern, k, column;
    } cases[] = {
        {1, 1, 0},  {1, 2, -1},  {2, 2, 4},   {4, 2, 1},  {4, 3, 4},   {5, 2, 5},  {9, 3, 3},
        {12, 4, 4}, {12, 5, -1}, {13, 1, -1}, {0, 1, -1}, {16, 1, -1}, {7, 0, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(case_nth_open_slot(c.pattern, c.k), c.column) << c.pattern << "/" << c.k;
}

TEST_F(Valency, QueriesOverEnglishFrames)
{
    std::string ev = compile("vtbl", "XEVTBL.F", english_source);
    ASSERT_EQ(vtbl_load(nullptr, ev.c_str(), nullptr, nullptr, nullptr, nullptr), 1);
    int give = reading("#VP.{V}#EMAPS.{SUB=GA}");
    int16_t scratch;
    int32_t readings = reading_list({give});
    ASSERT_EQ(cf_instantiate(&scratch, readings, sym("VP"), 2), 1);
    SymbolId cat_v[] = {sym("V"), -1}, cat_n[] = {sym("N"), -1}, act[] = {sym("ACT"), -1};
    // ROWID is compared with the number of the frame made for the reading, so this list can be
    // filled only after cf_instantiate.
    SymbolId row1[] = {static_cast<SymbolId>(cfm.list[1].frame), -1};
    SymbolId at_n[] = {sym("@N"), -1}, noun[] = {sym("NOUN"), -1}, subst[] = {sym("SUBST"), -1};
    SymbolId roles[] = {sym("DOB"), sym("SUB"), -1};
    static ValencyOutput out;
    struct Case {
        const char *what;
        int entry, slot, column;
        const SymbolId *values;
        int result;
    };
    // A slot of -1 asks the row matcher. Entry 2 does have category N, but being inactive it
    // matches nothing. PARG is not symmetric: a query for NOUN accepts a SUBST slot, while one for
    // SUBST rejects a NOUN slot. "@N" matches a slot that has no pspl list. An absent slot fails
    // even when its row would match.
    const Case cases[] = {
        {"ECAT V", 0, -1, EC_ECAT, cat_v, 1},
        {"ECAT N", 0, -1, EC_ECAT, cat_n, -1},
        {"inactive frame", 2, -1, EC_ECAT, cat_n, -1},
        {"VOICE of a frame with it", 0, -1, EC_VOICE, act, 1},
        {"VOICE of a frame without it", 1, -1, EC_VOICE, act, -1},
        {"ROWID of entry 1", 1, -1, EC_ROWID, row1, 1},
        {"ROWID of entry 0", 0, -1, EC_ROWID, row1, -1},
        {"PSPL @N without list", 0, 0, EC_PSPL, at_n, 1},
        {"PSPL @N with list", 0, 2, EC_PSPL, at_n, -1},
        {"PARG NOUN on SUBST", 0, 0, EC_PARG, noun, 1},
        {"PARG SUBST on NOUN", 0, 2, EC_PARG, subst, -1},
        {"GMCASE of the SUB slot", 0, 0, EC_GMCASE, roles, 1},
        {"GMCASE of a slot without role", 0, 2, EC_GMCASE, roles, -1},
        {"absent slot", 0, 1, EC_ECAT, cat_v, -1},
    };
    for (const Case &c : cases) {
        // Null columns set no condition, so each case tests just the one column it fills in.
        ValencyQuery q = {};
        q[c.column] = c.values;
        int r = c.slot < 0 ? vtbl_match_english_row(c.entry, q, &out)
                           : vtbl_match_english_slot(c.entry, c.slot, q, &out);
        EXPECT_EQ(r, c.result) << c.what;
    }
    ValencyQuery q = {};
    q[EC_GMCASE] = roles;
    ASSERT_EQ(vtbl_match_english_slot(0, 0, q, &out), 1);
    // The match leaves the matching values in out: of DOB and SUB, only SUB is the role of slot 0.
    EXPECT_EQ(out.values[EC_GMCASE][0], sym("SUB"));

    // Frames of a variable's constituent.
    chart.item_count = 1;
    // The chart is set up by hand: the variable names an item, the item its readings, and these
    // lead to their frames.
    chart.items[0].readings = readings;
    var_register_at(1).item_b = 0;
    int16_t list[10];
    ASSERT_EQ(frames_of_var(1, list, 10), 1);
    // The numbers are entries of cfm.list, not frames.
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[2], 2);
    EXPECT_EQ(list[3], -1);
    // Three entries and the end mark need four cells. A list that does not fit gives -1, the same
    // result as a variable without a constituent.
    EXPECT_EQ(frames_of_var(1, list, 3), -1);
    var_register_at(1).item_b = -1;
    EXPECT_EQ(frames_of_var(1, list, 10), -1);
}

TEST_F(Valency, FilterKeepsReadingsWithAnActiveFrame)
{
    std::string ev = compile("vtbl", "XEVTBL.F", "slots 1\nrow key=A flags=0\nrow key=B\n");
    ASSERT_EQ(vtbl_load(nullptr, ev.c_str(), nullptr, nullptr, nullptr, nullptr), 1);
    // The one frame of a is inactive, b has an active one, and c has none at all. Only a is
    // dropped: a reading without frames is kept.
    int a = reading("#VP.{A}"), b = reading("#VP.{B}"), c = reading("#ECAT.{N}");
    int16_t scratch;
    int32_t readings = reading_list({a, b, c});
    ASSERT_EQ(cf_instantiate(&scratch, readings, sym("VP"), 2), 1);
    chart.item_count = 1;
    chart.items[0].readings = readings;
    var_register_at(1).item_b = 0;
    ASSERT_EQ(frames_filter_var(1), 1);
    // The filter closes the gap in the pool itself, so the list still starts at the same place and
    // its end mark moves up.
    EXPECT_EQ(value_pool.cells[readings], b);
    EXPECT_EQ(value_pool.cells[readings + 1], c);
    EXPECT_EQ(value_pool.cells[readings + 2], -1);
}

// What the fetch of entry 0 (type 2 English, 1 Japanese) gives for one
// wanted column of a slot, with no query.
std::string fetch_one(int type, int column, int slot)
{
    ValencyQuery q = {};
    static ValencyOutput matched;
    // Bytes of 0xFF make all cells -1, so the match appears to have given empty lists. The struct
    // is static and is refilled on each call, which keeps values of an earlier call out.
    std::memset(&matched, 0xFF, sizeof matched);
    static ValencyResults results;
    int16_t wanted[VQ_COLUMNS];
    // -1 marks a column as not wanted; any column left at another value would be fetched too.
    std::fill(std::begin(wanted), std::end(wanted), -1);
    wanted[column] = 0;
    vq_results_clear(&results);
    if (type == 2)
        vtbl_fetch_english(0, slot, q, wanted, &matched, &results);
    else
        vtbl_fetch_japanese(0, slot, 1, q, wanted, &matched, &results);
    return names(results.values[column]);
}

TEST_F(Valency, EnglishFetchGivesTheWantedColumns)
{
    std::string ev = compile("vtbl", "XEVTBL.F", english_source);
    ASSERT_EQ(vtbl_load(nullptr, ev.c_str(), nullptr, nullptr, nullptr, nullptr), 1);
    int give = reading("#VP.{V}#EMAPS.{SUB=GA}");
    int16_t scratch;
    ASSERT_EQ(cf_instantiate(&scratch, reading_list({give}), sym("VP"), 2), 1);
    // Entry 0: pattern 8 (SUB IOB DOB), slots 0 (SUBST), 2 (NOUN, pspl SUB), 5 (NOUN).
    static const struct {
        int column, slot;
        const char *values;
    } cases[] = {
        {EC_ECAT, 0, "V"},     {EC_VP, -1, "V"},      {EC_GCP, -1, "8"},    {EC_PX, -1, "0"},
        {EC_VOICE, 0, ""},  // only what the match gave
        {EC_ORIGS, 2, "2"},    {EC_ORIGS, -1, ""},    {EC_PARG, 5, "NOUN"}, {EC_HPARG, 0, "SUBST"},
        {EC_GMCASE, 2, "IOB"}, {EC_GMCASE, 5, "DOB"}, {EC_CASE, 0, "GA"},   {EC_CASE, 5, ""},
        {EC_XPOS, 5, "5"},     {EC_PSPL, 2, "SUB"},   {EC_PSPL, 0, ""},     {EC_HIT, 0, "0"},
        {EC_POS, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fetch_one(2, c.column, c.slot), c.values)
            << "column " << c.column << " slot " << c.slot;
    ValencyQuery q = {};
    static ValencyOutput matched;
    static ValencyResults results;
    // Queried columns give what the match gave; values gather without duplicates.
    SymbolId voices[] = {sym("ACT"), sym("PASS"), -1}, pspl[] = {sym("DOB"), sym("SUB"), -1};
    q[EC_VOICE] = voices;
    q[EC_PSPL] = pspl;
    int16_t wanted[VQ_COLUMNS];
    std::fill(std::begin(wanted), std::end(wanted), -1);
    wanted[EC_VOICE] = wanted[EC_PSPL] = wanted[EC_ECAT] = wanted[EC_ROWID] = 0;
    vq_results_clear(&results);
    // Both matches write into the same output, the row match giving the voice and the slot match
    // the pspl. The fetch reads them from there, so both must run before it.
    ASSERT_EQ(vtbl_match_english_row(0, q, &matched), 1);
    ASSERT_EQ(vtbl_match_english_slot(0, 2, q, &matched), 1);
    vtbl_fetch_english(0, 2, q, wanted, &matched, &results);
    // The second fetch finds its values already in the results and adds nothing.
    vtbl_fetch_english(0, 2, q, wanted, &matched, &results);
    EXPECT_EQ(names(results.values[EC_VOICE]), "ACT");
    EXPECT_EQ(names(results.values[EC_PSPL]), "SUB");
    EXPECT_EQ(names(results.values[EC_ECAT]), "V");
    EXPECT_EQ(results.values[EC_ROWID][0], cfm.list[0].frame);
    EXPECT_EQ(results.values[EC_ROWID][1], -1);
    // A slot match clears the slot columns it leaves alone.
    matched.values[EC_AKO][0] = sym("stale");
    ASSERT_EQ(vtbl_match_english_slot(0, 0, ValencyQuery{}, &matched), 1);
    EXPECT_EQ(matched.values[EC_AKO][0], -1);
}

TEST_F(Valency, JapaneseFetchGivesTheWantedColumns)
{
    std::string jv = compile("vtbl", "XJVTBL.F",
                             "slots 3\n"
                             "row key=V category=V dirob=-100 voice=2 pattern={GA} names=[hito]\n"
                             "slot 0 pos=1 pspl={GA} ajf={GA}\n"
                             "slot 1 pos=2 pspl={WO}\n");
    ASSERT_EQ(vtbl_load(jv.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    // 0JMAPS holds the key that selects the row, as VP does for English. PDSID is a value of the
    // reading itself; the table has no such field.
    int r = reading("#0JMAPS.{V}#JCAT.{V}#PDSID.{7}");
    int16_t scratch;
    ASSERT_EQ(cf_instantiate(&scratch, reading_list({r}), sym("0JMAPS"), 1), 1);
    ASSERT_EQ(chart.lexnodes[r].frame_link, 0);
    // These columns come from the row's fields under other names: voice=2 is fetched as POSN,
    // pattern as POSCSH, names as 0VKO, and a slot's pspl and ajf as CSH and OCSH. A dirob of -100
    // gives an empty list. POS is the slot's pos, while XPOS is its number, so slot 1 gives "1".
    static const struct {
        int column, slot;
        const char *values;
    } cases[] = {
        {JC_JCAT, -1, "V"},    {JC_0JMAPS, -1, "V"}, {JC_POSN, -1, "2"},  {JC_POSCSH, -1, "GA"},
        {JC_0VKO, -1, "hito"}, {JC_DIROB, -1, ""},   {JC_PDSID, -1, "7"}, {JC_SAT, -1, "0"},
        {JC_PL1, -1, "0"},     {JC_CSH, 1, "WO"},    {JC_POS, 0, "1"},    {JC_OCSH, 0, "GA"},
        {JC_OCSH, 1, ""},      {JC_XPOS, 1, "1"},    {JC_CASE, 1, ""},    {JC_POSP, 0, ""},
        {JC_GAPCON, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fetch_one(1, c.column, c.slot), c.values)
            << "column " << c.column << " slot " << c.slot;
}

TEST_F(Valency, OutputsAreStoredAndCleared)
{
    FeatureStruct *fs = parse_fs("#X.{CASE.{old}}");
    PathArg case_path("X.CASE"), ecat_path("X.ECAT");
    // Both arguments point to the same structure and differ only in their paths.
    void *values[] = {fs, fs};
    const std::uint8_t *raw[] = {case_path.data(), ecat_path.data()};
    BuiltinArgs a = {values, raw, 0, 2};
    // outputs maps a column to the number of the argument that receives it: CASE goes to argument
    // 0 and ECAT to argument 1. Columns at -1 are not stored.
    int16_t outputs[VQ_COLUMNS];
    std::fill(std::begin(outputs), std::end(outputs), -1);
    outputs[EC_CASE] = 0;
    outputs[EC_ECAT] = 1;
    static ValencyResults results;
    vq_results_clear(&results);
    list_add_unique(results.values[EC_CASE], sym("GA"));
    list_add_unique(results.values[EC_CASE], sym("NI"));
    ASSERT_EQ(vtbl_set_outputs(&a, outputs, &results), 1);
    // The new values replace the old one instead of joining it. ECAT has no results yet, and no
    // empty node is made for it.
    EXPECT_EQ(node_text(fs_get(fs, sym("X"))), "X.{CASE.{GA,NI}}");
    list_add_unique(results.values[EC_ECAT], sym("V"));
    ASSERT_EQ(vtbl_set_outputs(&a, outputs, &results), 1);
    EXPECT_EQ(names(fs_get_path(fs, ecat_path.data(), nullptr)->values), "V");
    ASSERT_EQ(vtbl_clear_outputs(&a, outputs), 1);
    // Clearing removes the nodes themselves, so the paths lead nowhere afterwards.
    EXPECT_EQ(fs_get_path(fs, case_path.data(), nullptr), nullptr);
    EXPECT_EQ(fs_get_path(fs, ecat_path.data(), nullptr), nullptr);
}

}  // namespace
