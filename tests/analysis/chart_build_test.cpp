#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/am_init.h"
#include "analysis/analyse.h"
#include "analysis/lattice.h"
#include "analysis/lattice_build.h"
#include "analysis/lex_scan.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "engine/lifecycle.h"
#include "interpreter/rule_vars.h"
#include "lexicon/db/dic_file.h"
#include "tests/analysis/analysis_env.h"

namespace {

class ChartBuild : public testing::Test {
  protected:
    static std::string dir;
    static void SetUpTestSuite()
    {
        std::string why;
        dir = analysis_engine_dir(fixture_text("chart/mgmt.src"), fixture_text("chart/basic.src"),
                                  &why);
        ASSERT_FALSE(dir.empty()) << why;
    }
    static void TearDownTestSuite() { analysis_engine_remove(dir); }
    void SetUp() override { ASSERT_EQ(engine_start_in(dir.c_str()), 1); }
    void TearDown() override { engine_close(); }

    // The CP values of the readings of word h, in reading order.
    static std::vector<std::string> reading_cps(int h)
    {
        std::vector<std::string> out;
        for (int r : item_readings(h + 1))
            out.push_back(values_text(chart.lexnodes[r].structure, "CP"));
        return out;
    }
    static const FeatureStruct *reading(int h, int k)
    {
        std::vector<int> r = item_readings(h + 1);
        return k < static_cast<int>(r.size()) ? chart.lexnodes[r[k]].structure : nullptr;
    }
};
std::string ChartBuild::dir;

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(ChartBuild, CellsItemsAndReadingsOfASentence)
{
    ASSERT_EQ(analyse_as_translation("This pen."), 1);
    // Head, sentence start, three words; the period ends the chain.
    ASSERT_EQ(chart.cell_count, 5);
    ASSERT_EQ(chart.item_count, 4);
    EXPECT_EQ(chart.cells[0].previous, -1);
    EXPECT_EQ(chart.cells[0].next, 1);
    EXPECT_EQ(chart.cells[0].parent, -1);
    EXPECT_EQ(value_pool.cells[chart.cells[0].children], 1);
    EXPECT_EQ(value_pool.cells[chart.cells[0].children + 1], -1);
    const int expect_links[5][3] = {{-1, 1, -1}, {-1, 2, 0}, {1, 3, 1}, {2, 4, 2}, {3, -1, 3}};
    for (int c = 1; c < 5; ++c) {
        EXPECT_EQ(chart.cells[c].previous, expect_links[c][0]) << c;
        EXPECT_EQ(chart.cells[c].next, expect_links[c][1]) << c;
        EXPECT_EQ(chart.cells[c].item, expect_links[c][2]) << c;
        EXPECT_EQ(chart.cells[c].parent, 0) << c;
        EXPECT_EQ(chart.cells[c].children, -1) << c;
        const ChartItem &it = chart.items[c - 1];
        EXPECT_EQ(it.mothers[0], -c);
        EXPECT_EQ(it.mothers[1], 0);
        EXPECT_EQ(it.daughters[0], -1);
    }
    // The order list: head, start, one record per word, the last ending it.
    ASSERT_EQ(chart.order_count, 5);
    EXPECT_EQ(chart.order[1].cell, 1);
    EXPECT_EQ(chart.order[4].cell, 4);
    EXPECT_EQ(chart.order[4].item, 3);
    EXPECT_EQ(chart.order[4].previous, 3);
    EXPECT_EQ(chart.order[4].next, -1);

    // The sentence start.
    EXPECT_EQ(first_value(chart.items[0].structure, "SLE"), "T");
    EXPECT_EQ(first_value(chart.lexnodes[0].structure, "EDN"), "0");

    // Both senses of "this" from the management dictionary, in record order.
    EXPECT_EQ(reading_cps(0), (Strings{"t_this_1", "t_this_2"}));
    EXPECT_EQ(first_value(reading(0, 0), "ECAT"), "DET");
    EXPECT_EQ(first_value(reading(0, 1), "ECAT"), "PRON");
    EXPECT_EQ(first_value(reading(0, 0), "CB"), "0");
    EXPECT_EQ(first_value(reading(0, 0), "WORDN"), "0");
    EXPECT_EQ(first_value(reading(0, 0), "ESURF"), "This");
    EXPECT_EQ(first_value(reading(0, 0), "EORGSPL"), "this");
    EXPECT_EQ(first_value(reading(0, 0), "CAP"), "HL");
    EXPECT_EQ(first_value(reading(0, 0), "SPC"), "F");
    EXPECT_EQ(first_value(reading(0, 0), "ELM"), "7");
    EXPECT_EQ(first_value(reading(0, 0), "ERM"), "22");
    // Both parts of "pen" from the basic dictionary in one reading.
    std::vector<int> pen = item_readings(2);
    ASSERT_EQ(pen.size(), 1u);
    const LexNode &ln = chart.lexnodes[pen[0]];
    EXPECT_EQ(values_text(ln.structure, "CP"), "b_pen_1/b_pen_2");
    EXPECT_EQ(first_value(ln.structure, "CB"), "4");
    EXPECT_EQ(first_value(ln.structure, "EDN"), std::to_string(pen[0]));
    EXPECT_EQ(first_value(ln.structure, "EWORDN"), "2");
    EXPECT_EQ(ln.dic_slot, 1);
    EXPECT_GT(ln.a_block, 0);
    EXPECT_EQ(ln.s_index, 0);
    EXPECT_EQ(ln.entry_no, 0);
    ASSERT_GE(ln.parts, 0);
    int p0 = value_pool.cells[ln.parts], p1 = value_pool.cells[ln.parts + 1];
    EXPECT_EQ(value_pool.cells[ln.parts + 2], -1);
    EXPECT_EQ(first_value(lat_part_structure(p0), "CP"), "b_pen_1");
    EXPECT_EQ(first_value(lat_part_structure(p1), "CPRTY"), "2");
    EXPECT_EQ(lat_part_structure(chart.part_count), nullptr);
    // The period's reading ends the sentence; no end cell.
    EXPECT_EQ(first_value(reading(2, 0), "SRE"), "T");
    // The readings are unified into their items.
    EXPECT_EQ(values_text(chart.items[1].structure, "ECAT"), "DET/PRON");
}

// A word whose unpacked s objects do not fit their pool keeps the objects
// as stored, and its readings unpack them again: the same readings.
TEST_F(ChartBuild, ReadingsUnpackWhatThePoolCannotHold)
{
    ASSERT_EQ(analyse_as_translation("This pen."), 1);
    auto made = [](int first, int end) {
        Strings out;
        for (int n = first; n < end; ++n)
            out.push_back(values_text(chart.lexnodes[n].structure, "ECAT") + " " +
                          values_text(chart.lexnodes[n].structure, "CP"));
        return out;
    };
    for (bool pool_full : {false, true}) {
        lat_clear_pair_senses(0);
        if (pool_full)
            latb.unpacked_fill = LATB_UNPACKED_POOL;
        const LatticeWord &w = lat.words[0];
        for (int slot = 0; slot < AM_DIC_SLOTS; ++slot)
            for (int e = 0; e < LEX_MAX_ENTRIES && w.entry_addr[slot][e] >= 0; ++e)
                ASSERT_GE(lat_read_record(w.entry_addr[slot][e], w.entry_no[slot][e], 0, slot,
                                          latb.record_count),
                          0);
        ASSERT_EQ(lat_store_pair_senses(0), 1);
        int senses = 0;
        for (int c = LATB_FIRST_CANDIDATE; c < latb.cand_count; ++c)
            if (latb.cands[c].cp[0] == 0) {
                ++senses;
                EXPECT_EQ(latb.cands[c].unpacked == nullptr, pool_full) << c;
                EXPECT_EQ(latb.cands[c].data != nullptr, pool_full) << c;
            }
        EXPECT_EQ(senses, 2);
        int first = chart.lexnode_count;
        ASSERT_EQ(lat_add_readings(0), 1);
        EXPECT_EQ(made(first, chart.lexnode_count), (Strings{"DET t_this_1", "PRON t_this_2"}))
            << pool_full;
    }
}

TEST_F(ChartBuild, SentenceEndNodeWithoutFinalPunctuation)
{
    for (const char *text : {"This pen", "This pen,"}) {
        ASSERT_EQ(analyse_as_translation(text), 1) << text;
        int words = lat.count;
        int end = chart.cell_count - 1;
        EXPECT_EQ(end, words + 2) << text;
        EXPECT_EQ(chart.cells[end - 1].next, end);
        EXPECT_EQ(chart.cells[end].previous, end - 1);
        EXPECT_EQ(chart.cells[end].next, -1);
        int item = chart.cells[end].item;
        std::vector<int> r = item_readings(item);
        ASSERT_EQ(r.size(), 1u);
        const FeatureStruct *fs = chart.lexnodes[r[0]].structure;
        EXPECT_EQ(first_value(fs, "ECAT"), "PUNC");
        EXPECT_EQ(first_value(fs, "ESUBCAT"), "UEND");
        EXPECT_EQ(first_value(fs, "SRE"), "T");
        EXPECT_EQ(first_value(fs, "EDN"), std::to_string(r[0]));
        EXPECT_EQ(first_value(fs, "WORDN"), std::to_string(words));
        EXPECT_EQ(first_value(chart.items[item].structure, "ESUBCAT"), "UEND");
    }
}

// Clearing only what a sentence used leaves the chart as a whole clear does,
// with records a failed append wrote at a count and a LexNode given back.
TEST_F(ChartBuild, ClearingTheUsedPartLeavesAnEmptyChart)
{
    static ChartTables cleared;
    ASSERT_EQ(analyse_as_translation("This pen, this pen and this pen."), 1);
    ASSERT_GT(chart.lexnode_count, 2);
    chart.items[chart.item_count].visited = 7;
    chart.cells[chart.cell_count].item = 7;
    chart.lexnodes[chart.lexnode_count + 1].score = 7;
    chart.lexnode_peak = chart.lexnode_count + 1;
    chart.group_pool[chart.group_fill + 5] = 7;
    chart_clear_used();
    cleared = chart;
    chart_reset();
    EXPECT_EQ(std::memcmp(&cleared, &chart, sizeof chart), 0);
    ASSERT_EQ(analyse_as_translation("This pen."), 1);
    EXPECT_EQ(chart.cell_count, 5);
}

// The entry keys of a sentence come from a table of their own: it holds
// the most a sentence can have, refuses one more, and is whole again once
// the keys are freed.
TEST_F(ChartBuild, EntryKeysAreGivenBackWhenFreed)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(analyse_as_translation("This pen."), 1);
        ASSERT_EQ(lat_build(), 1) << "round " << round;
        for (int k = lat_key_count() + 1; k < LATB_ENTRY_KEYS; ++k)
            ASSERT_EQ(lat_add_key(std::to_string(k).c_str(), LAT_MAX_WORDS + k), 1) << k;
        EXPECT_EQ(lat_key_count(), LATB_ENTRY_KEYS - 1);
        EXPECT_EQ(lat_add_key("one more", 0), -100);
        lat_free_keys();
    }
}

// Which senses a word keeps: partner words, second choices, TRANS = N.
TEST_F(ChartBuild, KeptReadings)
{
    struct Case {
        const char *text;
        int word;
        Strings cps;
    } cases[] = {
        {"take care.", 0, {"b_take_care", "b_take_1"}},
        {"take pen.", 0, {"b_take_1"}},
        {"take.", 0, {"b_take_1"}},
        {"look after pen.", 0, {"b_look_after", "b_look_1"}},
        {"after look.", 1, {"b_look_1"}},
        {"spare pen.", 0, {"b_spare_2"}},
        {"never pen.", 0, {"t_never_1"}},
        {"fix.", 0, {"b_fix_pl"}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(analyse_as_translation(c.text), 1) << c.text;
        EXPECT_EQ(reading_cps(c.word), c.cps) << c.text;
    }
}

TEST_F(ChartBuild, CapitalsByPositionAndDictionaryForm)
{
    struct Case {
        const char *text;
        int word;
        const char *cap;
    } cases[] = {
        {"IBM pen.", 0, "HL"}, {"pen IBM.", 1, "OALL"}, {"pen XEROX.", 1, "ALL"},
        {"Pen pen.", 0, "HL"}, {"pen Pen.", 1, "L"},    {"pen Xerox.", 1, "OL"},
        {"pen pEn.", 1, "NL"}, {"pen pen.", 1, ""},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(analyse_as_translation(c.text), 1) << c.text;
        EXPECT_EQ(first_value(reading(c.word, 0), "CAP"), c.cap) << c.text;
    }
}

// A number is read by its last digit and, with at most one decimal point,
// gets its value; an unknown word reads the management dictionary's noun
// entry.
TEST_F(ChartBuild, NumbersAndUnknownWords)
{
    struct Case {
        const char *text;
        int word;
        const char *nvalue;
        const char *orgspl;
        const char *cp;
        const char *une;
    } cases[] = {
        {"3.14 pen.", 0, "3.14", "3．14", "t_digit_4", ""},
        {"pen 3.1.4.", 1, "", "3．1．4", "t_digit_4", ""},
        {"pen 42.", 1, "42", "42", "t_digit_2", ""},
        {"pen blorf.", 1, "", "blorf", "t_tag_noun", "ALL"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(analyse_as_translation(c.text), 1) << c.text;
        const FeatureStruct *fs = reading(c.word, 0);
        ASSERT_NE(fs, nullptr) << c.text;
        EXPECT_EQ(first_value(fs, "NVALUE"), c.nvalue) << c.text;
        EXPECT_EQ(first_value(fs, "EORGSPL"), c.orgspl) << c.text;
        EXPECT_EQ(first_value(fs, "CP"), c.cp) << c.text;
        EXPECT_EQ(first_value(fs, "UNE"), c.une) << c.text;
    }
    // The unknown word's reading carries no dictionary numbers.
    ASSERT_EQ(analyse_as_translation("pen blorf."), 1);
    const LexNode &ln = chart.lexnodes[item_readings(2)[0]];
    EXPECT_EQ(ln.dic_slot, -1);
    EXPECT_EQ(first_value(ln.structure, "UNKNUM"), "1");
    EXPECT_EQ(first_value(ln.structure, "CB"), "0");
}

TEST_F(ChartBuild, SentenceTypeAndModes)
{
    struct Case {
        const char *text;
        const char *type;
    } cases[] = {{"pen?", "Q"}, {"pen!  ", "E"}, {"pen.", "D"}, {"pen", "D"}};
    for (const Case &c : cases) {
        ASSERT_EQ(analyse_as_translation(c.text), 1) << c.text;
        EXPECT_EQ(first_value(var_registers[61].fs, "ST"), c.type) << c.text;
        EXPECT_EQ(analyse_state.phase, 2);
    }
    // Mode 1 stops after the scan: the words are counted, ST is not stored.
    ASSERT_EQ(analyse_as_translation("pen pen pen?", 1), 1);
    EXPECT_EQ(analyse_state.word_count, 4);
    EXPECT_EQ(analyse_state.phase, 1);
    EXPECT_EQ(first_value(var_registers[61].fs, "ST"), "");
    // An empty sentence fails and leaves the last chart as it was.
    ASSERT_EQ(analyse_as_translation("This pen."), 1);
    int cells = chart.cell_count;
    EXPECT_EQ(analyse_as_translation(""), -100);
    EXPECT_EQ(chart.cell_count, cells);
    // Boundaries left from an earlier sentence do not cut this one's words.
    const int16_t stale[2] = {1, -1};
    lex_set_boundaries(stale);
    ASSERT_EQ(analyse_as_translation("pen."), 1);
    EXPECT_EQ(lat.count, 2);
}

// Cells: head, start and end count among the 100, the end also when the
// period ends the chain.  Parts: 450 per sentence.
TEST_F(ChartBuild, CapacityLimitsFailTheAnalysis)
{
    auto words = [](const char *word, int n, const char *end) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += std::string(i ? " " : "") + word;
        return s + end;
    };
    struct Case {
        std::string text;
        int result;
    } cases[] = {
        {words("pen", 95, "."), 1},   {words("pen", 96, "."), -100}, {words("pen", 96, ""), 1},
        {words("pen", 97, ""), -100}, {words("many", 45, ""), 1},    {words("many", 45, "."), -100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(analyse_as_translation(c.text.c_str()), c.result) << c.text.size();
}

// User dictionaries come before the basic dictionary, in their order; a
// management reading with TRANS = N keeps the user senses out.
TEST_F(ChartBuild, UserDictionaryReadings)
{
    std::string why;
    std::string user = analysis_user_dictionary(dir, "USER1", fixture_text("chart/user.src"), &why);
    ASSERT_FALSE(user.empty()) << why;
    std::string user3 =
        analysis_user_dictionary(dir, "USER3", fixture_text("chart/user.src"), &why);
    ASSERT_FALSE(user3.empty()) << why;
    am.dic[AM_DIC_USER1] = D_Open(user.c_str(), "r", "EJ");
    am.dic[AM_DIC_USER3] = D_Open(user3.c_str(), "r", "EJ");
    ASSERT_NE(am.dic[AM_DIC_USER1], nullptr);
    ASSERT_NE(am.dic[AM_DIC_USER3], nullptr);
    ASSERT_EQ(analyse_as_translation("pen."), 1);
    EXPECT_EQ(reading_cps(0), (Strings{"u_pen_1", "u_pen_1", "b_pen_1/b_pen_2"}));
    std::vector<int> r = item_readings(1);
    ASSERT_EQ(r.size(), 3u);
    const int slots[3] = {AM_DIC_USER1, AM_DIC_USER3, AM_DIC_BASIC};
    const char *cb[3] = {"1", "3", "4"};
    const char *dicu[3] = {"T", "T", ""};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(chart.lexnodes[r[k]].dic_slot, slots[k]) << k;
        EXPECT_EQ(first_value(chart.lexnodes[r[k]].structure, "CB"), cb[k]) << k;
        EXPECT_EQ(first_value(chart.lexnodes[r[k]].structure, "DICU"), dicu[k]) << k;
    }
    ASSERT_EQ(analyse_as_translation("never."), 1);
    EXPECT_EQ(reading_cps(0), (Strings{"t_never_1"}));
}

TEST(ChartEscape, PunctuationBecomesWide)
{
    struct Case {
        const char *text;
        const char *escaped;
    } cases[] = {
        {"a b", "a^b"},
        {"3.14", "3．14"},
        {"x^y", "x＾y"},
        {"a\\b", "a￥b"},
        {"{!}", "｛！｝"},
        {"(#$%*)", "（＃＄％＊）"},
        {",;<=>[]", "，；＜＝＞［］"},
        {"ソ.", "ソ．"},
        {"pen", "pen"},
    };
    for (const Case &c : cases) {
        char out[600];
        int n = lat_escape_text(c.text, out);
        EXPECT_STREQ(out, c.escaped) << c.text;
        EXPECT_EQ(n, static_cast<int>(std::string(c.escaped).size()));
    }
}
