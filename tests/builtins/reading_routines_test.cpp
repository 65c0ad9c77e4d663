#include <cstring>

#include <gtest/gtest.h>

#include "analysis/case_frame.h"
#include "engine/lifecycle.h"
#include "engine/request.h"
#include "interpreter/builtin_slots.h"
#include "tests/builtins/reading_env.h"

namespace {

// Slot 116: the best reading (and idiom part) is chosen and the constituent
// rebuilt from it.
TEST(ReadingRoutines, SelectBest)
{
    struct Case {
        const char *what;
        int s1, s2;          // reading scores
        int part1;           // score of a part of reading 1, or -99 for none
        bool cp2;            // reading 2 has CP
        const char *chosen;  // the reading list afterwards
    } cases[] = {
        {"higher score wins", 2, 5, -99, false, "2"},
        {"tie: the first", 4, 4, -99, false, "1"},
        {"reading plus part beats a CP reading", 5, 7, 3, true, "1"},
        {"a CP reading beats a lower reading plus part", 1, 7, 3, true, "2"},
    };
    for (const Case &c : cases) {
        reading_env_reset();
        int k = make_item("#OLD.{o}");
        add_reading(k, "#LEX.{a}", c.s1);
        add_reading(k, c.cp2 ? "#LEX.{b}#CP.{c1}" : "#LEX.{b}", c.s2);
        int r1 = 0;
        if (c.part1 != -99)
            add_part(r1, "#PART.{p}", c.part1);
        // Reading numbers are 0 and 1; the table names them 1 and 2.
        hold_item(1, k);
        EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_select_best_reading"), arg_bytes({{1, {}}})), 1)
            << c.what;
        std::string want = std::to_string(std::stoi(c.chosen) - 1);
        EXPECT_EQ(reading_list(k), want) << c.what;
        EXPECT_EQ(var_registers[1].fs, chart.items[k].structure) << c.what;
    }
}

TEST(ReadingRoutines, SelectBestRebuildsTheStructure)
{
    reading_env_reset();
    int k = make_item("#KEEP.{k}#DROP.{d}");
    int r = add_reading(k, "#LEX.{a}#SHARED.{x}", 5);
    add_part(r, "#PART.{p}#SHARED.{q}", 3);
    add_reading(k, "#OTHER.{o}", 1);
    hold_item(1, k);
    hold_text(60, "#DROP.{}");
    // The further input names DROP: left out although only the constituent holds it.
    ASSERT_EQ(call_slot(builtin_slot_of("bi_lex_select_best_reading"),
                        arg_bytes({{1, {}}, {60, {"DROP"}}})),
              1);
    const FeatureStruct *fs = chart.items[k].structure;
    EXPECT_EQ(attr_text(fs, "PART"), "PART.{p}");
    EXPECT_EQ(attr_text(fs, "LEX"), "LEX.{a}");
    EXPECT_EQ(attr_text(fs, "SHARED"), "SHARED.{q}");  // the chosen part's value, not the reading's
    EXPECT_EQ(attr_text(fs, "KEEP"), "KEEP.{k}");
    EXPECT_EQ(attr_text(fs, "DROP"), "-");
    EXPECT_EQ(attr_text(fs, "OTHER"), "-");
    // No readings: nothing to do.
    int empty = make_item("#A.{a}");
    hold_item(2, empty);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_select_best_reading"), arg_bytes({{2, {}}})), 1);
}

// An attribute the chosen part names without a value takes the value of the
// chosen reading, and failing that of the constituent.
TEST(ReadingRoutines, SelectBestFillsWhatThePartLeavesEmpty)
{
    reading_env_reset();
    int k = make_item("#SIZE.{big}#HUE.{red}");
    int r = add_reading(k, "#LEX.{a}#KIND.{tool}", 5);
    add_part(r, "#PART.{p}#KIND.{}#SIZE.{}", 3);
    hold_item(1, k);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_lex_select_best_reading"), arg_bytes({{1, {}}})), 1);
    const FeatureStruct *fs = chart.items[k].structure;
    EXPECT_EQ(attr_text(fs, "KIND"), "KIND.{tool}");
    EXPECT_EQ(attr_text(fs, "SIZE"), "SIZE.{big}");
    EXPECT_EQ(attr_text(fs, "HUE"), "HUE.{red}");
    EXPECT_EQ(attr_text(fs, "PART"), "PART.{p}");
}

// What another part of the chosen reading holds is left to it: neither the
// reading nor the constituent gives it to the rebuilt structure.
TEST(ReadingRoutines, SelectBestLeavesToOtherPartsWhatTheyHold)
{
    reading_env_reset();
    int k = make_item("#TENSE.{then}#HUE.{red}");
    int r = add_reading(k, "#LEX.{a}#TENSE.{now}#MOOD.{m}", 5);
    add_part(r, "#PART.{p}", 3);
    add_part(r, "#PART.{q}#TENSE.{past}", 1);
    hold_item(1, k);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_lex_select_best_reading"), arg_bytes({{1, {}}})), 1);
    const FeatureStruct *fs = chart.items[k].structure;
    EXPECT_EQ(attr_text(fs, "PART"), "PART.{p}");
    EXPECT_EQ(attr_text(fs, "LEX"), "LEX.{a}");
    EXPECT_EQ(attr_text(fs, "MOOD"), "MOOD.{m}");
    EXPECT_EQ(attr_text(fs, "HUE"), "HUE.{red}");
    EXPECT_EQ(attr_text(fs, "TENSE"), "-");
}

// Scoring: readings (and parts) passing every criterion gain the amount.
TEST(ReadingRoutines, Scoring)
{
    struct Case {
        int slot;
        const char *criterion;  // structure of register 61
        const char *path;       // its attribute
        int s0, s1;             // scores afterwards (from 0)
    } cases[] = {
        {builtin_slot_of("bi_lex_score_by_overlap"), "#ECAT.{N}", "ECAT", 3, 0},
        {builtin_slot_of("bi_lex_score_by_overlap"), "#X.{y}", "ECAT", 3,
         3},  // the criterion has no node: passed over
        {builtin_slot_of("bi_lex_score_by_overlap"), "#ECAT.{}", "ECAT", 0,
         0},  // a node without values fails
        {builtin_slot_of("bi_lex_score_by_prefix"), "#ECAT.{N}", "ECAT", 3,
         0},  // NPRP begins with N; V does not
        {builtin_slot_of("bi_lex_score_by_prefix"), "#ECAT.{}", "ECAT", 3,
         3},  // passed over by the prefix test
        {builtin_slot_of("bi_lex_score_by_prefix_rev"), "#ECAT.{NPRPX}", "ECAT", 3,
         0},  // the criterion begins with the reading's value
    };
    for (const Case &c : cases) {
        reading_env_reset();
        int k = make_item("#A.{a}");
        add_reading(k, c.slot == 108 ? "#ECAT.{N,V}" : "#ECAT.{NPRP}");
        add_reading(k, "#ECAT.{V}");
        hold_item(1, k);
        hold_text(60, "#AMT.{3}");
        hold_text(61, c.criterion);
        EXPECT_EQ(call_slot(c.slot, arg_bytes({{1, {}}, {60, {"AMT"}}, {61, {c.path}}})), 1)
            << c.slot;
        EXPECT_EQ(chart.lexnodes[0].score, c.s0) << c.slot << " " << c.criterion;
        EXPECT_EQ(chart.lexnodes[1].score, c.s1) << c.slot << " " << c.criterion;
    }
    // Parts: slot 109 scores parts and refuses a short call with -100.
    reading_env_reset();
    int k = make_item("#A.{a}");
    int r = add_reading(k, "#A.{a}");
    add_part(r, "#ECAT.{N}", 1);
    add_part(r, "#ECAT.{V}", 1);
    hold_item(1, k);
    hold_text(60, "#AMT.{2}");
    hold_text(61, "#ECAT.{N}");
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_score_parts_by_overlap"),
                        arg_bytes({{1, {}}, {60, {"AMT"}}, {61, {"ECAT"}}})),
              1);
    EXPECT_EQ(chart.parts[0].score, 3);
    EXPECT_EQ(chart.parts[1].score, 1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_score_parts_by_overlap"),
                        arg_bytes({{1, {}}, {60, {"AMT"}}})),
              -100);
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_lex_score_by_overlap"), arg_bytes({{1, {}}, {60, {"AMT"}}})),
        -1);
}

TEST(ReadingRoutines, AddReading)
{
    reading_env_reset();
    int k = make_item("#A.{a}");
    add_reading(k, "#A.{a}");
    hold_item(1, k);
    hold_text(60, "#ECAT.{N}");
    // An output variable of 100 or below: -1 and nothing added.
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_add_reading"),
                        arg_bytes({{1, {}}, {60, {"ECAT"}}}, {{50, {}}})),
              -1);
    EXPECT_EQ(reading_list(k), "0");
    ASSERT_EQ(call_slot(builtin_slot_of("bi_lex_add_reading"),
                        arg_bytes({{1, {}}, {60, {"ECAT"}}}, {{150, {}}})),
              1);
    EXPECT_EQ(reading_list(k), "0,1");
    const LexNode &ln = chart.lexnodes[1];
    EXPECT_EQ(ln.score, -1);
    EXPECT_EQ(attr_text(ln.structure, "PDSID"), "PDSID.{1}");
    EXPECT_EQ(attr_text(ln.structure, "ECAT"), "ECAT.{N}");
    EXPECT_EQ(var_registers[150].item_b, 1);
    EXPECT_EQ(var_registers[150].fs, ln.structure);
    // A constituent-less variable is fatal; a constant is false.
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_add_reading"), arg_bytes({{2, {}}})), -100);
}

// Slot 246 under backtracking: each agreeing reading once, then unbound.
TEST(ReadingRoutines, EachReadingIterates)
{
    reading_env_reset();
    int k = make_item("#A.{a}");
    add_reading(k, "#ECAT.{N}");
    add_reading(k, "#ECAT.{V}");
    add_reading(k, "#ECAT.{N}");
    add_reading(k, "#ECAT.{N}");
    hold_item(1, k);
    hold_text(60, "#CTL.{GO}#not.{}#ECAT.{N}");
    auto bytes = arg_bytes({{60, {"CTL"}}, {60, {"not"}}, {1, {}}, {60, {"ECAT"}}}, {{120, {}}});
    const int expected[] = {0, 2, 3};
    int reentry = 0;
    for (int want : expected) {
        ASSERT_EQ(call_slot(builtin_slot_of("bi_lex_each_reading"), bytes, reentry), 1);
        EXPECT_EQ(var_registers[120].item_b, want);
        EXPECT_EQ(test_retry[0], 120);
        reentry = 1;
    }
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_each_reading"), bytes, 1), -1);
    EXPECT_EQ(var_registers[120].item_b, -1);
    // The not list inverts the pattern: only reading 1 agrees.
    hold_text(61, "#CTL.{GO}#not.{1}#ECAT.{N}");
    auto inverted = arg_bytes({{61, {"CTL"}}, {61, {"not"}}, {1, {}}, {61, {"ECAT"}}}, {{120, {}}});
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_each_reading"), inverted), 1);
    EXPECT_EQ(var_registers[120].item_b, 1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_each_reading"), inverted, 1), -1);
    // FIX on a re-entry ends at once; a second argument not ending in not is fatal.
    hold_text(62, "#CTL.{FIX}#not.{}");
    auto fixed = arg_bytes({{62, {"CTL"}}, {62, {"not"}}, {1, {}}}, {{120, {}}});
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_each_reading"), fixed), 1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_each_reading"), fixed, 1), -1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_each_reading"),
                        arg_bytes({{62, {"CTL"}}, {62, {"CTL"}}, {1, {}}}, {{120, {}}})),
              -100);
}

TEST(ReadingRoutines, LinkedReadings)
{
    reading_env_reset();
    int k = make_item("#A.{a}");
    for (int i = 0; i < 12; ++i)
        add_reading(k, "#A.{a}");
    for (int i = 0; i < READING_LINKS; ++i)
        chart.lexnodes[i].linked[i == 0 ? 0 : 0] = -1;
    auto hold_reading = [](int reg, int r) {
        var_register_at(reg).item_a = var_register_at(reg).item_b = static_cast<std::int16_t>(r);
        var_register_at(reg).fs = chart.lexnodes[r].structure;
    };
    hold_reading(1, 0);
    for (int r = 1; r <= 10; ++r) {
        hold_reading(2, r);
        EXPECT_EQ(
            call_slot(builtin_slot_of("bi_lex_add_linked_reading"), arg_bytes({{1, {}}, {2, {}}})),
            1);
    }
    hold_reading(2, 11);
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_lex_add_linked_reading"), arg_bytes({{1, {}}, {2, {}}})),
        -1);  // full
    hold_reading(2, 3);
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_lex_del_linked_reading"), arg_bytes({{1, {}}, {2, {}}})), 1);
    EXPECT_EQ(chart.lexnodes[0].linked[2], 4);
    EXPECT_EQ(chart.lexnodes[0].linked[9], -1);
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_lex_del_linked_reading"), arg_bytes({{1, {}}, {2, {}}})),
        -1);  // absent now
    // Walking the linked readings: 1, 2, 4, ...
    auto walk = arg_bytes({{1, {}}}, {{130, {}}});
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_each_linked_reading"), walk), 1);
    EXPECT_EQ(var_registers[130].item_b, 1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_each_linked_reading"), walk, 1), 1);
    EXPECT_EQ(var_registers[130].item_b, 2);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_each_linked_reading"), walk, 1), 1);
    EXPECT_EQ(var_registers[130].item_b, 4);
}

TEST(ReadingRoutines, MakeReadingsAndReadingInfo)
{
    reading_env_reset();
    int k = make_item("#A.{a}");
    int r = add_reading(k, "#LEX.{x}", 4);
    reset_word_tables();
    chart.lexnodes[r].dic_slot = 0x104;
    chart.lexnodes[r].a_block = 123456;
    chart.lexnodes[r].s_index = 0x12345;
    chart.lexnodes[r].entry_no = 7;
    var_register_at(150).item_b = static_cast<std::int16_t>(r);
    var_register_at(150).fs = chart.lexnodes[r].structure;
    ASSERT_EQ(call_slot(builtin_slot_of("bi_lex_make_readings"), arg_bytes({{150, {}}, {151, {}}})),
              1);
    int copy = var_registers[150].item_b, fresh = var_registers[151].item_b;
    EXPECT_EQ(copy, 1);
    EXPECT_EQ(chart.lexnodes[copy].score, 4);
    EXPECT_EQ(attr_text(chart.lexnodes[copy].structure, "LEX"), "LEX.{x}");
    EXPECT_NE(chart.lexnodes[copy].structure, chart.lexnodes[r].structure);
    EXPECT_EQ(attr_text(chart.lexnodes[fresh].structure, "NID"), "NID.{2}");
    // An empty reading made English to Japanese is the only member of its group.
    ASSERT_GE(chart.lexnodes[fresh].group, 0);
    EXPECT_EQ(chart.group_pool[chart.lexnodes[fresh].group], fresh);

    hold_text(60, "#W.{3}#R.{0}#BIG.{900}");
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_copy_reading_info"),
                        arg_bytes({{60, {"W"}}, {60, {"R"}}})),
              1);
    const SourceWord &sw = source_word_table.words[3];
    EXPECT_EQ(sw.dicno, 4);
    EXPECT_EQ(sw.dic_record, 123456);
    EXPECT_EQ(sw.dic_value, 0x2345);
    EXPECT_EQ(sw.dic_index, 7);
    // The clear before a sentence takes the written word back to none, and
    // every word of a table cleared to zeros.
    reset_word_tables();
    EXPECT_EQ(sw.dicno, -1);
    EXPECT_EQ(sw.dic_record, -1);
    EXPECT_EQ(sw.dic_value, -1);
    EXPECT_EQ(sw.dic_index, -1);
    std::memset(&source_word_table, 0, sizeof source_word_table);
    reset_word_tables();
    EXPECT_EQ(source_word_table.words[MAX_SOURCE_WORDS - 1].dicno, -1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_lex_copy_reading_info"),
                        arg_bytes({{60, {"W"}}, {60, {"BIG"}}})),
              -1);
}

// Frames by hand: each reading's run lists {frame, owner, active, score}.
struct HandFrame {
    int owner;
    bool active;
    int score;
};
static void give_frames(int reading, std::initializer_list<HandFrame> frames)
{
    chart.lexnodes[reading].frame_link = static_cast<std::int16_t>(cfm.list_count);
    for (const HandFrame &h : frames) {
        CaseFrame &f = cfm.frames[cfm.frame_count];
        f = {};
        f.owner = static_cast<std::int16_t>(h.owner);
        f.flags = h.active ? 1 : 0;
        f.tense = h.score;
        cfm.list[cfm.list_count++].frame = static_cast<std::int16_t>(cfm.frame_count++);
    }
    cfm.list[cfm.list_count++].frame = -1;
}

TEST(ReadingRoutines, SelectBestDeactivatesTheOtherReadingsFrames)
{
    reading_env_reset();
    cf_reset_module();
    int k = make_item("#A.{a}");
    int r0 = add_reading(k, "#LEX.{a}", 5), r1 = add_reading(k, "#LEX.{b}", 1);
    give_frames(r0, {{r0, true, 0}});
    give_frames(r1, {{r1, true, 0}, {r0, true, 0}});  // the second is owned by the chosen reading
    hold_item(1, k);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_lex_select_best_reading"), arg_bytes({{1, {}}})), 1);
    EXPECT_EQ(cfm.frames[0].flags & 1, 1);
    EXPECT_EQ(cfm.frames[1].flags & 1, 0);
    EXPECT_EQ(cfm.frames[2].flags & 1, 1);
}

// Slot 304: tied readings go to the one owning the best-scoring active frame;
// its run's frame numbers go to the output.
TEST(ReadingRoutines, CopyBestBreaksTiesByFrameScore)
{
    struct Case {
        const char *what;
        std::initializer_list<HandFrame> f0, f1;  // owners 0 and 1 stand for the two readings
        int s1;                                   // score of the second reading (the first has 3)
        const char *lex;                          // LEX copied
        const char *frames;                       // the output
    } cases[] = {
        {"better active frame wins the tie",
         {{0, true, 2}},
         {{1, true, 7}, {1, false, 9}},
         3,
         "LEX.{b}",
         "OUT.{1,2}"},
        {"inactive frames do not compete",
         {{0, true, 2}},
         {{1, false, 9}},
         3,
         "LEX.{a}",
         "OUT.{0}"},
        {"a frame owned by another reading does not count",
         {{0, true, 2}},
         {{0, true, 9}},
         3,
         "LEX.{a}",
         "OUT.{0}"},
        {"a higher reading score comes first",
         {{0, true, 2}},
         {{1, true, 7}},
         1,
         "LEX.{a}",
         "OUT.{0}"},
        {"no frames: the first tied reading, no output", {}, {}, 3, "LEX.{a}", "-"},
    };
    for (const Case &c : cases) {
        reading_env_reset();
        cf_reset_module();
        int k = make_item("#A.{a}");
        int r[2] = {add_reading(k, "#LEX.{a}", 3), add_reading(k, "#LEX.{b}", c.s1)};
        auto owned = [&](std::initializer_list<HandFrame> in, std::vector<HandFrame> *out) {
            for (HandFrame h : in)
                out->push_back({r[h.owner], h.active, h.score});
        };
        std::vector<HandFrame> f0, f1;
        owned(c.f0, &f0);
        owned(c.f1, &f1);
        if (!f0.empty())
            give_frames(r[0], {f0[0]});
        if (f1.size() == 1)
            give_frames(r[1], {f1[0]});
        if (f1.size() == 2)
            give_frames(r[1], {f1[0], f1[1]});
        int target = make_item("#OUT.{old}");
        hold_item(0, k);
        hold_item(1, target);
        ASSERT_EQ(call_slot(builtin_slot_of("bi_lex_copy_best_reading"),
                            arg_bytes({{1, {}}}, {{1, {"OUT"}}})),
                  1)
            << c.what;
        EXPECT_EQ(attr_text(chart.items[target].structure, "LEX"), c.lex) << c.what;
        EXPECT_EQ(attr_text(chart.items[target].structure, "OUT"), c.frames) << c.what;
    }
}

}  // namespace
