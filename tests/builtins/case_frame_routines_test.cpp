// Case-frame routines through the dispatcher, over the frames that a tiny
// English valency table gives the readings of one constituent.
#include <gtest/gtest.h>

#include "analysis/case_frame.h"
#include "builtins/case_frame_routines.h"
#include "core/chart.h"
#include "core/fstruct.h"
#include "interpreter/builtin_slots.h"
#include "interpreter/rule_vars.h"
#include "tests/builtins/frame_env.h"
#include "tests/builtins/reading_env.h"

namespace {

// Frames 4 and 5 belong to reading 0, frame 6 (with HPX1) to reading 1.
const char *english = english_frames_source;

// The state right after scene(), as frames_text prints it: frame number, "a" for bit 1 of the
// frame's flags, "o" for bit 2 (or "-" when clear), the open positions in brackets and the state
// after "s". So "5a-[02]s2" is frame 5 with flags 1, positions 0 and 2 open, state 2. Frame 5 is
// the only frame of category N, and it lacks "o", which is why asking for an open frame of
// category N answers -1.
const char *made = "4ao[012]s2 5a-[02]s2 6ao[0]s2";

// Set by scene() and read afterwards by the tests; each scene() builds the constituent anew.
int item;

// The constituent of register 1 with its two readings and their frames;
// register 150 is an output holding Z.
void scene(const char *c60 = nullptr, const char *c61 = nullptr)
{
    // The reset has to precede everything else, and both readings have to exist before
    // make_frames, which builds the frames from them. The check against made stops the set-up
    // early if the table yields other frames than the rows assume.
    frame_env_reset(english);
    item = make_item("#VP.{V,N}#ONLY.{y}");
    add_reading(item, "#VP.{V}#ECAT.{V}");
    add_reading(item, "#VP.{N}#ONLY.{y}");
    ASSERT_EQ(make_frames(item, 2), 1);
    ASSERT_EQ(frames_text(item), made);
    hold_item(1, item);
    hold_text(150, "#OUT.{z}");
    // A null text leaves the register as the reset left it, so a row can run without that input.
    if (c60)
        hold_text(60, c60);
    if (c61)
        hold_text(61, c61);
}

CaseSlot &slot_of(int entry, int i)
{
    // The list entry names a frame, and the frame's slot list names the slot in the common slot
    // array. Writing through the reference changes the frame's own record, not a copy. Entries
    // count from 0 within the list, so entry 0 is frame 4 and entry 1 is frame 5.
    return cfm.slots[cfm.frames[cfm.list[entry].frame].slots[i]];
}

void set_order(int entry, std::initializer_list<int> open)
{
    // 255 ends the list of open positions: {0, 2} is stored as 0, 2, 255. Positions count from 0
    // here, while POS values and the positions that bi_case_get_positions returns count from 1, so
    // POS 2 fills position 1.
    int n = 0;
    for (int p : open)
        cfm.list[entry].order[n++] = static_cast<std::uint8_t>(p);
    cfm.list[entry].order[n] = 255;
}

void hit(int entry, int i, int bits = 2)
{
    // The bits are added to the flags the slot already has. Bit 2 is the mark
    // bi_case_fill_position looks for, and bit 4 counts as an exact match when
    // bi_case_keep_best_frames compares frames.
    slot_of(entry, i).flags = static_cast<std::uint8_t>(slot_of(entry, i).flags | bits);
}

struct Row {
    const char *name;
    int slot;
    const char *c60;
    const char *c61;
    // Runs after scene() and before the call. It is a plain function pointer, so the lambdas can't
    // capture anything and work on cfm directly or through the helpers above.
    void (*prep)();
    // Arguments are separated by blanks, each a register with an optional path after the dot;
    // those after ";" are outputs. "1 60.PSPL ; 150.OUT" is register 1, path PSPL in register 60,
    // and one output.
    const char *args;
    int answer;
    const char *frames;  // after the call
    const char *out;     // register 150's OUT afterwards
};

// Rows that answer -1 or -100 expect made and "{z}", so a refused call leaves frames and output
// alone. A frame ruled out loses its "a" but stays in the list with its positions and state. A
// second input that finds no node is not treated alike everywhere: bi_case_any_open_frame ignores
// it and bi_case_keep_listed_frames answers 1 without effect, while bi_case_keep_frames_by_attr,
// bi_case_get_positions and bi_case_unfill_position answer -1. An output of "-" means the
// attribute is gone, as when expanding finds no alternatives.
const Row rows[] = {
    {"any open frame", builtin_slot_of("bi_case_any_open_frame"), nullptr, nullptr, nullptr, "1", 1,
     made, "{z}"},
    {"no open frame of category N", builtin_slot_of("bi_case_any_open_frame"), "#ECAT.{N}", nullptr,
     nullptr, "1 60.ECAT", -1, made, "{z}"},
    {"second input not an ECAT path", builtin_slot_of("bi_case_any_open_frame"), "#VP.{N}", nullptr,
     nullptr, "1 60.VP", 1, made, "{z}"},
    {"second input without a node", builtin_slot_of("bi_case_any_open_frame"), "#VP.{N}", nullptr,
     nullptr, "1 60.ECAT", 1, made, "{z}"},
    {"unbound variable", builtin_slot_of("bi_case_any_open_frame"), nullptr, nullptr, nullptr,
     "151", -1, made, "{z}"},
    {"close: only position 0 left closes, 0 and 2 stays open",
     builtin_slot_of("bi_case_close_filled_frames"), nullptr, nullptr,
     [] {
         // Frame 4 now has 0 and 2 open and keeps its "o", since position 2 is still missing.
         // Frame 6 has only 0 left and loses it. Frame 5 had no "o" to begin with.
         set_order(0, {0, 2});
     },
     "1", 1, "4ao[02]s2 5a-[02]s2 6a-[0]s2", "{z}"},
    {"keep by ECAT", builtin_slot_of("bi_case_keep_frames_by_attr"), "#ECAT.{V}", nullptr, nullptr,
     "1 60.ECAT", 1, "4ao[012]s2 5--[02]s2 6ao[0]s2", "{z}"},
    {"keep by HPX1 set", builtin_slot_of("bi_case_keep_frames_by_attr"), "#HPX1.{PASS}", nullptr,
     nullptr, "1 60.HPX1", 1, "4-o[012]s2 5--[02]s2 6ao[0]s2", "{z}"},
    {"keep by HPX1 clear", builtin_slot_of("bi_case_keep_frames_by_attr"), "#HPX1.{ACT}", nullptr,
     nullptr, "1 60.HPX1", 1, "4ao[012]s2 5a-[02]s2 6-o[0]s2", "{z}"},
    {"keep by VOICE: frames without the list fail", builtin_slot_of("bi_case_keep_frames_by_attr"),
     "#VOICE.{ACT}", nullptr, nullptr, "1 60.VOICE", 1, "4ao[012]s2 5--[02]s2 6-o[0]s2", "{z}"},
    {"keep by LTENSE", builtin_slot_of("bi_case_keep_frames_by_attr"), "#LTENSE.{PASS}", nullptr,
     nullptr, "1 60.LTENSE", 1, "4-o[012]s2 5--[02]s2 6ao[0]s2", "{z}"},
    {"keep by another attribute", builtin_slot_of("bi_case_keep_frames_by_attr"), "#AGREE.{V}",
     nullptr, nullptr, "1 60.AGREE", -1, made, "{z}"},
    {"keep by a filter without values", builtin_slot_of("bi_case_keep_frames_by_attr"), "#VP.{V}",
     nullptr, nullptr, "1 60.ECAT", -1, made, "{z}"},
    {"keep listed frames", builtin_slot_of("bi_case_keep_listed_frames"), "#ROWID.{5}", nullptr,
     nullptr, "1 60.ROWID", 1, "4-o[012]s2 5a-[02]s2 6-o[0]s2", "{z}"},
    {"keep listed: no list, no effect", builtin_slot_of("bi_case_keep_listed_frames"), "#ROWID.{5}",
     nullptr, nullptr, "1 60.X", 1, made, "{z}"},
    {"positions, unconstrained", builtin_slot_of("bi_case_get_positions"), nullptr, nullptr,
     nullptr, "1 ; 150.OUT", 1, made, "{1,2,3}"},
    {"positions by PSPL", builtin_slot_of("bi_case_get_positions"), "#PSPL.{TO}", nullptr, nullptr,
     "1 60.PSPL ; 150.OUT", 1, made, "{2}"},
    {"positions without PSPL (@N)", builtin_slot_of("bi_case_get_positions"), "#PSPL.{@N}", nullptr,
     nullptr, "1 60.PSPL ; 150.OUT", 1, made, "{1,3}"},
    {"positions by compatible PARG", builtin_slot_of("bi_case_get_positions"), "#PARG.{NOUN}",
     nullptr, nullptr, "1 60.PARG ; 150.OUT", 1, made, "{1,2,3}"},
    {"positions by PARG SUBST", builtin_slot_of("bi_case_get_positions"), "#PARG.{SUBST}", nullptr,
     nullptr, "1 60.PARG ; 150.OUT", 1, made, "{1}"},
    {"positions of category N", builtin_slot_of("bi_case_get_positions"), "#ECAT.{N}", nullptr,
     nullptr, "1 60.ECAT ; 150.OUT", 1, made, "{1,3}"},
    {"no position passes", builtin_slot_of("bi_case_get_positions"), "#PSPL.{WO}", nullptr, nullptr,
     "1 60.PSPL ; 150.OUT", -1, made, "{z}"},
    {"category input without a value", builtin_slot_of("bi_case_get_positions"), "#VP.{V}", nullptr,
     nullptr, "1 60.ECAT ; 150.OUT", -1, made, "{z}"},
    {"fill at state 2 fills position 0 where marked", builtin_slot_of("bi_case_fill_position"),
     nullptr, nullptr, [] { hit(0, 0); }, "1", 1, "4ao[12]s2 5--[02]s2 6-o[0]s2", "{z}"},
    {"fill POS 2: frames lacking 1 die", builtin_slot_of("bi_case_fill_position"), "#POS.{2}",
     nullptr, [] { hit(0, 1); }, "1 60.POS", 1, "4ao[02]s2 5--[02]s2 6-o[0]s2", "{z}"},
    {"fill only frames of the category", builtin_slot_of("bi_case_fill_position"), "#ECAT.{N}",
     nullptr, [] { hit(1, 0); }, "1 60.ECAT", 1, "4ao[012]s2 5a-[2]s2 6ao[0]s2", "{z}"},
    {"unfill reopens the last filled position", builtin_slot_of("bi_case_unfill_position"), nullptr,
     nullptr,
     [] {
         // Frame 4 is put into the shape it has once position 0 is filled: 0 missing from the open
         // list and its slot marked. Unfilling puts 0 back in front, giving [012]. Frames 5 and 6
         // still have 0 open, so only their state drops from 2 to 1.
         set_order(0, {1, 2});
         hit(0, 0, 2 | 4 | 8);
         for (int e : {0, 1, 3})
             cfm.list[e].state = 2;
     },
     "1", 1, "4ao[012]s1 5a-[02]s1 6ao[0]s1", "{z}"},
    {"unfill POS outside 1 to 4", builtin_slot_of("bi_case_unfill_position"), "#POS.{5}", nullptr,
     nullptr, "1 60.POS", -1, made, "{z}"},
    {"unfill second input without a node", builtin_slot_of("bi_case_unfill_position"), "#X.{1}",
     nullptr, nullptr, "1 60.POS", -1, made, "{z}"},
    {"drop dead readings", builtin_slot_of("bi_lex_drop_dead_readings"), nullptr, nullptr,
     [] { cfm.frames[6].flags = 0; }, "1", 1, "4ao[012]s2 5a-[02]s2", "{z}"},
    {"all readings dead: list kept", builtin_slot_of("bi_lex_drop_dead_readings"), nullptr, nullptr,
     [] { cfm.frames[4].flags = cfm.frames[5].flags = cfm.frames[6].flags = 0; }, "1", 1,
     "4--[012]s2 5--[02]s2 6--[0]s2", "{z}"},
    {"expand: markers without alternatives", builtin_slot_of("bi_case_expand_frames"), "#CASE.{GA}",
     "#ROWID.{4,5}", nullptr, "1 60.CASE 61.ROWID ; 150.OUT 150.NEW", 1, made, "-"},
    {"expand: wrong counts", builtin_slot_of("bi_case_expand_frames"), "#CASE.{GA}", "#ROWID.{4,5}",
     nullptr, "1 60.CASE 61.ROWID ; 150.OUT", -100, made, "{z}"},
};

TEST(CaseFrameRoutines, Table)
{
    // The scene is rebuilt for each row, so the rows don't depend on their order, and a failing
    // row doesn't keep the later ones from running.
    for (const Row &r : rows) {
        scene(r.c60, r.c61);
        if (r.prep)
            r.prep();
        EXPECT_EQ(call_text(r.slot, r.args), r.answer) << r.name;
        EXPECT_EQ(frames_text(item), r.frames) << r.name;
        EXPECT_EQ(values_text(var_registers[150].fs, "OUT"), r.out) << r.name;
    }
}

TEST(CaseFrameRoutines, UnfillClearsTheSlotMarks)
{
    scene();
    // The same filled shape as in the table's unfill row; this time the slot's marks are checked,
    // which frames_text does not show.
    set_order(0, {1, 2});
    hit(0, 0, 2 | 4 | 8);
    cfm.list[0].state = 2;
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_unfill_position"), "1"), 1);
    // Bits 2, 4 and 8 were set above; after the call "p" has to be the whole of the slot's flag
    // text.
    EXPECT_EQ(slot_flags(0, 0), "p");
}

TEST(CaseFrameRoutines, ScoresAndSortKeepFrameOrderOnTies)
{
    // Frames 4 and 5 carry no LTENSE list: their word scores from 0.
    scene("#ROWID.{5,4}", "#IPL1.{5}");
    // Both scores are equal, so the answer follows the frame numbers and not the order 5, 4 of the
    // input.
    EXPECT_EQ(call_text(builtin_slot_of("bi_case_sort_frames"), "1 60.ROWID ; 150.OUT"), 1);
    EXPECT_EQ(values_text(var_registers[150].fs, "OUT"), "{4,5}");
    // The scene gave register 61 only an IPL1 list; scoring needs the frame numbers under ROWID as
    // well.
    hold_text(61, "#ROWID.{5}#IPL1.{5}");
    EXPECT_EQ(call_text(builtin_slot_of("bi_case_add_frame_score"), "1 61.ROWID 61.IPL1"), 1);
    // The score is kept in the tense word: frame 5 goes from 0 to 5 and frame 4, which is not
    // listed, stays at 0. The next sort puts the higher score first and returns {5,4}.
    EXPECT_EQ(cfm.frames[5].tense, 5);
    EXPECT_EQ(cfm.frames[4].tense, 0);
    EXPECT_EQ(call_text(builtin_slot_of("bi_case_sort_frames"), "1 60.ROWID ; 150.OUT"), 1);
    EXPECT_EQ(values_text(var_registers[150].fs, "OUT"), "{5,4}");
    // Wrong path attributes.
    EXPECT_EQ(call_text(builtin_slot_of("bi_case_add_frame_score"), "1 61.IPL1 60.ROWID"), -1);
    EXPECT_EQ(call_text(builtin_slot_of("bi_case_sort_frames"), "1 61.IPL1 ; 150.OUT"), -1);
}

TEST(CaseFrameRoutines, KeepBestFramesNarrowsReadingsAndStructure)
{
    scene("#ECAT.{V}");
    // Both frames of reading 0 closed; frame 4 has two exact slots.
    cfm.frames[4].flags = 1;
    // Frame 5 needs no change to count as closed, as it starts without "o". With two exact slots
    // against one, frame 4 wins, while frame 6 is still open and goes together with reading 1.
    hit(0, 0, 4);
    hit(0, 1, 4);
    hit(1, 0, 4);
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_keep_best_frames"), "1"), 1);
    EXPECT_EQ(reading_list(item), "0");
    EXPECT_EQ(frames_text(item), "4a-[012]s2 5--[02]s2");
    // Frame 6 is no longer in the printed list once reading 1 is dropped, so bit 1 is read from
    // the frame records themselves.
    EXPECT_FALSE(cfm.frames[5].flags & 1);
    EXPECT_FALSE(cfm.frames[6].flags & 1);
    // VP set to the best frame's key, ONLY dropped with reading 1.
    EXPECT_EQ(values_text(chart.items[item].structure, "VP"), "{V}");
    EXPECT_EQ(values_text(chart.items[item].structure, "ONLY"), "-");

    // Only reading 0 qualifies, and all its frames are open: no effect.
    scene("#ECAT.{V}");
    // Flags 3 give frame 5 its "o" too, leaving reading 0 without a closed frame to choose. The
    // call still answers 1, so that answer alone does not show that anything was narrowed.
    cfm.frames[5].flags = 3;
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_keep_best_frames"), "1 60.ECAT"), 1);
    EXPECT_EQ(reading_list(item), "0,1");
    EXPECT_EQ(frames_text(item), "4ao[012]s2 5ao[02]s2 6ao[0]s2");
    // An input without a node.
    EXPECT_EQ(call_text(builtin_slot_of("bi_case_keep_best_frames"), "1 60.VP"), -1);
}

TEST(CaseFrameRoutines, KeepFramedReadings)
{
    scene();
    cfm.frames[4].flags = cfm.frames[5].flags = 0;
    // Register 1 gets a structure other than the constituent's own, which shows that the
    // variable's structure is updated as well. With frames 4 and 5 cleared only reading 1 remains,
    // and 0JMAPS changes from x to N, the VP value of that reading.
    hold_text(2, "#0JMAPS.{x}#ONLY.{y}");
    var_register_at(1).fs = var_registers[2].fs;
    ASSERT_EQ(call_text(builtin_slot_of("bi_lex_keep_framed_readings"), "1"), 1);
    EXPECT_EQ(reading_list(item), "1");
    EXPECT_EQ(values_text(var_registers[1].fs, "0JMAPS"), "{N}");
    EXPECT_EQ(values_text(var_registers[1].fs, "ONLY"), "{y}");
}

TEST(CaseFrameRoutines, StoreFrameRowsAndMakeFrames)
{
    scene();
    // This reading is added after the frames were made and so has none; its old ROWS value has to
    // disappear rather than stay behind.
    int r2 = add_reading(item, "#VP.{N}#ROWS.{old}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_store_frame_rows"), "1 ; 150.ROWS"), 1);
    EXPECT_EQ(values_text(chart.lexnodes[0].structure, "ROWS"), "{4,5}");
    EXPECT_EQ(values_text(chart.lexnodes[1].structure, "ROWS"), "{6}");
    EXPECT_EQ(values_text(chart.lexnodes[r2].structure, "ROWS"), "-");
    EXPECT_EQ(call_text(builtin_slot_of("bi_case_store_frame_rows"), "1"), -100);

    // Slot 339 makes English frames in this direction; 280 the Japanese
    // ones, of which this table has none.
    frame_env_reset(english);
    // The reading's VP and 0JMAPS values differ, N against V, so the two routines can't be taken
    // for one another. Making no frames at all still answers 1 and leaves an empty list.
    int k = make_item("#VP.{N}");
    add_reading(k, "#VP.{N}#0JMAPS.{V}");
    hold_item(1, k);
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_make_frames_jmaps"), "1"), 1);
    EXPECT_EQ(frames_text(k), "");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_make_frames_vp"), "1"), 1);
    EXPECT_EQ(frames_text(k), "4ao[0]s2");
    EXPECT_EQ(call_text(builtin_slot_of("bi_case_make_frames_vp"), "151"), -1);
}

TEST(CaseFrameRoutines, FrameCodesNameTheirPatternSetRecord)
{
    frame_env_reset(english, nullptr, "P A0 P1\nGA P1\n");
    std::int16_t a0 = -1, p1 = -1;
    pset_name_index("A0", &a0);
    pset_name_index("P1", &p1);
    // P1 and A0 both lead to record P, and the repeated name is kept in the answer. 99 belongs to
    // no record, so the second P1 behind it is never reached; -1 ends the list.
    SymbolId codes[] = {p1, a0, 99, p1, -1};
    cfm.frames[2].marker_list = cf_pool_add_list(codes, -1);
    hold_text(60, "#ROWID.{2}");
    hold_text(150, "#Z.{z}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_frame_codes"), "60.ROWID ; 150.OUT"), 1);
    // P1 is first in record P; a code no record holds ends the list.
    EXPECT_EQ(values_text(var_registers[150].fs, "OUT"), "{P,P}");
    // Frame 1 was given no marker list: the call succeeds and the values left in OUT by the call
    // before are removed.
    hold_text(60, "#ROWID.{1}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_frame_codes"), "60.ROWID ; 150.OUT"), 1);
    EXPECT_EQ(values_text(var_registers[150].fs, "OUT"), "-");
}

}  // namespace

namespace {

// A variable's structure brought in line with the readings kept out of a
// list: an attribute only dropped readings hold goes, one the kept readings
// hold keeps their values and the values no reading holds, the rest stays.
// A pool that runs out in any step is the answer, even when a later step
// succeeds, and nothing is stored.
TEST(CaseFrameRoutines, AligningWithReadingsNarrowsAndKeepsAPoolFailure)
{
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full value pool" : "room");
        reading_env_reset();
        int k = make_item("#CAT.{N}");
        std::int16_t a = static_cast<std::int16_t>(add_reading(k, "#X.{a}"));
        std::int16_t b = static_cast<std::int16_t>(add_reading(k, "#X.{b}#ONLY.{q}"));
        std::int16_t c = static_cast<std::int16_t>(add_reading(k, "#X.{c}"));
        // Each case of the rule is present: a, b and c in X belong to readings, d to none; ONLY is
        // held by reading b alone; OWN is held by no reading.
        hold_text(60, "#X.{a,b,c,d}#ONLY.{q}#OWN.{o}");
        FeatureStruct *fs = var_registers[60].fs;
        // The union of b's and c's values fails when the pool is full; the
        // copy of a's after it needs no new list and succeeds.
        const std::int16_t kept[] = {b, c, a}, all[] = {a, b, c};
        // The fill mark is put back directly after the call, so the simulated shortage covers
        // nothing but align_with_readings.
        int fill = value_pool.fill;
        if (full)
            value_pool.fill = VALUE_POOL_LAST;
        // With room, the list starts one entry later and keeps c and a, dropping b. When full, all
        // three are kept in the order b, c, a, so that the failing union comes before the copy
        // that succeeds.
        int r = align_with_readings(fs, kept + (full ? 0 : 1), full ? 3 : 2, all, 3);
        value_pool.fill = fill;
        if (full) {
            EXPECT_EQ(r, -100);
            EXPECT_EQ(attr_text(fs, "X"), "X.{a,b,c,d}");
            continue;
        }
        EXPECT_EQ(r, 1);
        // The values a and c come from the kept readings and d is held by none, so only b goes.
        EXPECT_EQ(attr_text(fs, "X"), "X.{a,c,d}");
        EXPECT_EQ(attr_text(fs, "ONLY"), "-");
        EXPECT_EQ(attr_text(fs, "OWN"), "OWN.{o}");
    }
}

}  // namespace
