// Valency queries and marker selection through the dispatcher, over frames
// made from tiny English and Japanese valency tables.
#include <gtest/gtest.h>

#include "analysis/case_frame.h"
#include "core/chart.h"
#include "interpreter/builtin_slots.h"
#include "interpreter/rule_vars.h"
#include "tests/builtins/frame_env.h"
#include "tests/builtins/reading_env.h"

namespace {

// Frames 4 and 5 belong to reading 0, frame 6 to reading 1.
const char *english = english_frames_source;

// Two templates of the 0JMAPS value V: three marked slots, and one.
const char *japanese = "slots 4\n"
                       "row key=V category=V flags=1 voice=2\n"
                       "slot 0 pos=1 pspl={GA} case=GA\n"
                       "slot 1 pos=2 pspl={WO} case=WO\n"
                       "slot 2 pos=3 pspl={NI,DE} case=NI\n"
                       "row key=V category=V flags=1\n"
                       "slot 0 pos=1 pspl={GA} case=GA\n";

int item;

// Rebuilds the tables, the item, its two readings and the registers, so that marks, states and
// dropped frames of an earlier query cannot reach the next one. Returns void because gtest's
// ASSERT macros need that.
void english_scene(const char *c60 = nullptr, const char *c61 = nullptr)
{
    frame_env_reset(english);
    item = make_item("#VP.{V,N}");
    add_reading(item, "#VP.{V}#EMAPS.{SUB=GA,IOB=NI,DOB=WO}");
    add_reading(item, "#VP.{N}");
    ASSERT_EQ(make_frames(item, 2), 1);
    // For each frame this text shows the row id, an a while it is active, the open positions in
    // brackets and the state after s. So 5a-[02]s2 is row 5, active, with positions 0 and 2 open,
    // in state 2.
    ASSERT_EQ(frames_text(item), "4ao[012]s2 5a-[02]s2 6ao[0]s2");
    hold_item(1, item);
    // Each output attribute starts as z. A row can then tell an output the query left alone, {z},
    // from one it cleared, which reads as a dash.
    hold_text(150, "#ROWID.{z}#ECAT.{z}#PSPL.{z}#XPOS.{z}#GMCASE.{z}#CASE.{z}");
    if (c60)
        hold_text(60, c60);
    if (c61)
        hold_text(61, c61);
}

// Frames 0 and 1 belong to reading 0 (PDSID 7), frames 2 and 3 to reading 1
// (PDSID 8).
void japanese_scene(const char *c60 = nullptr, const char *c61 = nullptr)
{
    frame_env_reset(nullptr, japanese);
    item = make_item("#JCAT.{V}");
    add_reading(item, "#0JMAPS.{V}#JCAT.{V}#PDSID.{7}");
    // Both readings name the value V, so each gets both templates and four frames result. Only
    // PDSID tells the readings apart: asking for 8 gives rows 5 and 6.
    add_reading(item, "#0JMAPS.{V}#JCAT.{V}#PDSID.{8}");
    ASSERT_EQ(make_frames(item, 1), 1);
    ASSERT_EQ(frames_text(item), "3a-[012]s2 4a-[0]s2 5a-[012]s2 6a-[0]s2");
    hold_item(1, item);
    hold_text(150, "#ROWID.{z}#CASE.{z}#CSH.{z}#XPOS.{z}");
    if (c60)
        hold_text(60, c60);
    if (c61)
        hold_text(61, c61);
}

std::string out(const char *attr) { return values_text(var_registers[150].fs, attr); }

// One call on a fresh scene. The answer alone does not say whether anything matched: the open
// query also answers 1 when no frame fits, and only its cleared outputs show the difference.
struct Row {
    const char *name;
    bool japanese;
    int slot;
    const char *c60;
    const char *c61;
    // Inputs come before the semicolon, outputs after it. An input that names no column stops the
    // ones after it from being applied: with AGREE holding x, the ADJ condition is not reached and
    // rows 4, 5 and 6 all come back. Without a value, AGREE is passed over in the English query
    // but still stops the Japanese one.
    const char *args;
    int answer;
    const char *attr;    // an output attribute of register 150 ...
    const char *values;  // ... and its values afterwards
    const char *frames;  // the frames afterwards (nullptr: unchanged)
};

// POS counts from 1 and positions from 0, so POS 2 means position 1, which is open in [012] but
// not in [02] or [0]; only row 4 remains. CSH is tested against a slot's pspl list, not its case:
// for GA and DE the last passing slot is 2 in the long template, through DE, and 0 in the short
// one, hence XPOS {2,0}. For places 1 and 2 the long frames have two open and the short ones one,
// so rows 4 and 6 stay.
const Row rows[] = {
    // English.
    {"open slots of every frame", false, builtin_slot_of("bi_case_ematch_open"), nullptr, nullptr,
     "1 ; 150.ROWID 150.ECAT", 1, "ROWID", "{4,5,6}", nullptr},
    {"equal categories give one value", false, builtin_slot_of("bi_case_ematch_open"), nullptr,
     nullptr, "1 ; 150.ECAT", 1, "ECAT", "{V,N}", nullptr},
    {"PSPL restricts to one slot", false, builtin_slot_of("bi_case_ematch_open"), "#PSPL.{TO}",
     nullptr, "1 60.PSPL ; 150.XPOS 150.PSPL", 1, "XPOS", "{1}", nullptr},
    {"POS 2 only where position 1 is open", false, builtin_slot_of("bi_case_ematch_open"),
     "#POS.{2}", nullptr, "1 60.POS ; 150.ROWID", 1, "ROWID", "{4}", nullptr},
    {"POS outside 1 to 7", false, builtin_slot_of("bi_case_ematch_open"), "#POS.{8}", nullptr,
     "1 60.POS ; 150.ROWID", -1, "ROWID", "{z}", nullptr},
    {"no match clears the outputs and holds", false, builtin_slot_of("bi_case_ematch_open"),
     "#ECAT.{ADJ}", nullptr, "1 60.ECAT ; 150.ROWID", 1, "ROWID", "-", nullptr},
    {"an input naming no column ends the query", false, builtin_slot_of("bi_case_ematch_open"),
     "#AGREE.{x}#ECAT.{ADJ}", nullptr, "1 60.AGREE 60.ECAT ; 150.ROWID", 1, "ROWID", "{4,5,6}",
     nullptr},
    {"the same input without a value is passed over", false, builtin_slot_of("bi_case_ematch_open"),
     "#AGREE.{}#ECAT.{ADJ}", nullptr, "1 60.AGREE 60.ECAT ; 150.ROWID", 1, "ROWID", "-", nullptr},
    {"GMCASE gives the slot's role", false, builtin_slot_of("bi_case_ematch_open"), "#PSPL.{TO}",
     nullptr, "1 60.PSPL ; 150.GMCASE", 1, "GMCASE", "{IOB}", nullptr},
    {"slots 0 to 3 while present", false, builtin_slot_of("bi_case_ematch_slots"), "#POS.{3}",
     nullptr, "1 60.POS ; 150.ROWID", 1, "ROWID", "{4}", nullptr},
    {"slot query ignores open positions", false, builtin_slot_of("bi_case_ematch_slots"),
     "#ECAT.{N}", nullptr, "1 60.ECAT ; 150.XPOS", 1, "XPOS", "{0}", nullptr},
    {"keeping query drops the unmatched frames and readings", false,
     builtin_slot_of("bi_case_ematch_open_keep"), "#ECAT.{N}", nullptr, "1 60.ECAT ; 150.ROWID", 1,
     "ROWID", "{5}", "4-o[012]s2 5a-[02]s2"},
    {"keeping query without a match changes no frame", false,
     builtin_slot_of("bi_case_ematch_open_keep"), "#ECAT.{ADJ}", nullptr, "1 60.ECAT ; 150.ROWID",
     1, "ROWID", "-", nullptr},
    // Japanese.
    {"all passing slots", true, builtin_slot_of("bi_case_jmatch_all"), nullptr, nullptr,
     "1 ; 150.CASE", 1, "CASE", "{GA,WO,NI}", nullptr},
    {"two slots of one frame pass", true, builtin_slot_of("bi_case_jmatch_all"), "#CSH.{WO,NI}",
     nullptr, "1 60.CSH ; 150.CASE", 1, "CASE", "{WO,NI}", nullptr},
    {"first passing slot", true, builtin_slot_of("bi_case_jmatch_first"), "#CSH.{WO,NI}", nullptr,
     "1 60.CSH ; 150.CASE", 1, "CASE", "{WO}", nullptr},
    {"last passing slot", true, builtin_slot_of("bi_case_jmatch_last"), "#CSH.{WO,NI}", nullptr,
     "1 60.CSH ; 150.CASE", 1, "CASE", "{NI}", nullptr},
    {"marking query without a match", true, builtin_slot_of("bi_case_jmatch_first_mark"),
     "#CSH.{TO}", nullptr, "1 60.CSH ; 150.CASE", -1, "CASE", "{z}", nullptr},
    {"last marking query", true, builtin_slot_of("bi_case_jmatch_last_mark"), "#CSH.{GA,DE}",
     nullptr, "1 60.CSH ; 150.XPOS", 1, "XPOS", "{2,0}", nullptr},
    {"dropping query deactivates matched frames", true,
     builtin_slot_of("bi_case_jmatch_first_drop"), "#CSH.{WO}", nullptr, "1 60.CSH ; 150.ROWID", 1,
     "ROWID", "{3,5}", "3--[012]s2 4a-[0]s2 5--[012]s2 6a-[0]s2"},
    {"keeping query deactivates the others", true, builtin_slot_of("bi_case_jmatch_first_keep"),
     "#CSH.{WO}", nullptr, "1 60.CSH ; 150.ROWID", 1, "ROWID", "{3,5}",
     "3a-[012]s2 4--[0]s2 5a-[012]s2 6--[0]s2"},
    {"keeping query without a match", true, builtin_slot_of("bi_case_jmatch_first_keep"),
     "#CSH.{TO}", nullptr, "1 60.CSH ; 150.ROWID", 1, "ROWID", "-",
     "3--[012]s2 4--[0]s2 5--[012]s2 6--[0]s2"},
    {"PDSID restricts to one reading", true, builtin_slot_of("bi_case_jmatch_all"), "#PDSID.{8}",
     nullptr, "1 60.PDSID ; 150.ROWID", 1, "ROWID", "{5,6}", nullptr},
    {"a node naming no column ends the query", true, builtin_slot_of("bi_case_jmatch_all"),
     "#AGREE.{}#PDSID.{8}", nullptr, "1 60.AGREE 60.PDSID ; 150.ROWID", 1, "ROWID", "{3,4,5,6}",
     nullptr},
    {"unbound variable", true, builtin_slot_of("bi_case_jmatch_all"), nullptr, nullptr,
     "151 ; 150.ROWID", -1, "ROWID", "{z}", nullptr},
    // Marker selection.
    {"collect markers", true, builtin_slot_of("bi_case_collect_markers"), "#CASE.{WO}", nullptr,
     "1 60.CASE ; 150.CASE", 1, "CASE", "{WO}", nullptr},
    {"marker counts", true, builtin_slot_of("bi_case_collect_markers"), "#CASE.{WO}", nullptr,
     "1 ; 150.CASE", -100, "CASE", "{z}", nullptr},
    {"every frame counting 0 keeps all", true, builtin_slot_of("bi_case_keep_most_marked"),
     "#CASE.{WO}", nullptr, "1 60.CASE ; 150.ROWID", 1, "ROWID", "{3,4,5,6}", nullptr},
    {"fewest open of the asked places", true, builtin_slot_of("bi_case_keep_fewest_open"),
     "#POS.{1,2}", nullptr, "1 60.POS ; 150.ROWID", 1, "ROWID", "{4,6}",
     "3--[012]s2 4a-[0]s2 5--[012]s2 6a-[0]s2"},
    {"fewest open without values", true, builtin_slot_of("bi_case_keep_fewest_open"), "#POS.{}",
     nullptr, "1 60.POS ; 150.ROWID", 1, "ROWID", "{z}", nullptr},
};

TEST(ValencyQueries, Table)
{
    for (const Row &r : rows) {
        if (r.japanese)
            japanese_scene(r.c60, r.c61);
        else
            english_scene(r.c60, r.c61);
        // Read after the scene and before the call, because a row without a frames text demands
        // that the query changed none of them.
        std::string before = frames_text(item);
        EXPECT_EQ(call_text(r.slot, r.args), r.answer) << r.name;
        EXPECT_EQ(out(r.attr), r.values) << r.name;
        EXPECT_EQ(frames_text(item), r.frames ? r.frames : before) << r.name;
    }
}

TEST(ValencyQueries, MarkingQueryStepsThroughPositions)
{
    english_scene();
    // State 2: position 1, the IOB slot of frame 4; the state advances.
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_ematch_mark"), "1 ; 150.GMCASE 150.XPOS"), 1);
    EXPECT_EQ(out("GMCASE"), "{IOB}");
    EXPECT_EQ(out("XPOS"), "{1}");
    // A slot that was not hit shows p alone, and a hit adds h. Later tests also see l for an exact
    // argument type and i for an idiom slot.
    EXPECT_EQ(slot_flags(0, 1), "ph");
    // Only row 4 has position 1 open, yet row 5 of the same reading advances with it. Row 6, in
    // the other reading, stays at state 2.
    EXPECT_EQ(frames_text(item), "4ao[012]s3 5a-[02]s3 6ao[0]s2");
    // Fill takes position 1; unfill gives it back with its marks cleared.
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_fill_position"), "1"), 1);
    EXPECT_EQ(frames_text(item), "4ao[02]s3 5--[02]s3 6-o[0]s2");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_unfill_position"), "1"), 1);
    // Unfilling is not a full undo. Row 4 gets position 1 back and returns from state 3 to 2, but
    // rows 5 and 6, made inactive by the fill, stay so, and row 5 keeps state 3.
    EXPECT_EQ(frames_text(item), "4ao[012]s2 5--[02]s3 6-o[0]s2");
    EXPECT_EQ(slot_flags(0, 1), "p");
    // Called twice: position 1, then position 2 (DOB).
    english_scene();
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_ematch_mark"), "1 ; 150.GMCASE"), 1);
    // The first call moved the frame to state 3, so the same arguments now ask for position 2. The
    // output is replaced rather than added to, and the second advance leaves state 4.
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_ematch_mark"), "1 ; 150.GMCASE"), 1);
    EXPECT_EQ(out("GMCASE"), "{DOB}");
    EXPECT_EQ(cfm.list[0].state, 4);
}

TEST(ValencyQueries, MarkingQueryTestsPsplAndPargAfterHit)
{
    // A PSPL the slot lacks skips the frame but leaves the slot marked.
    english_scene("#PSPL.{WO}");
    EXPECT_EQ(call_text(builtin_slot_of("bi_case_ematch_mark"), "1 60.PSPL ; 150.GMCASE"), -1);
    EXPECT_EQ(slot_flags(0, 1), "ph");
    // The outputs are cleared although the answer is -1. The Japanese marking query in the table
    // leaves them at z in that case.
    EXPECT_EQ(out("GMCASE"), "-");
    // PSPL with PARG: the PSPL value is gathered; NOUN is the slot's own
    // type, an exact match.
    english_scene("#PSPL.{TO}#PARG.{NOUN}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_ematch_mark"),
                        "1 60.PSPL 60.PARG ; 150.GMCASE 150.PSPL"),
              1);
    // With no input this slot reported its role, IOB. Asked with PSPL and PARG, the query puts the
    // matched PSPL value in GMCASE instead.
    EXPECT_EQ(out("GMCASE"), "{TO}");
    EXPECT_EQ(out("PSPL"), "{TO}");
    EXPECT_EQ(slot_flags(0, 1), "phl");
    // A compatible but different type is no exact match.
    english_scene("#PARG.{SELF}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_ematch_mark"), "1 60.PARG ; 150.GMCASE"), 1);
    EXPECT_EQ(slot_flags(0, 1), "ph");
    // POS given: the state stays.
    english_scene("#POS.{3}");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_ematch_mark"), "1 60.POS ; 150.GMCASE"), 1);
    // POS 3 is position 2, reached here directly from state 2, where stepping took two calls. A
    // given position selects the slot by itself and leaves the stepping where it was.
    EXPECT_EQ(out("GMCASE"), "{DOB}");
    EXPECT_EQ(cfm.list[0].state, 2);
}

TEST(ValencyQueries, MarkingQueryAgreesIdiomSlots)
{
    // Idiom slots (flag 16): NOUN needs SPL and NUMBER to agree, ADV SPL only.
    const char *idioms = "slots 1\n"
                         "row key=V category=V pattern=7 flags=3\n"
                         "slot 0 pos=1 parg=NOUN flags=17 spl={TO}\n"
                         "row key=V category=V pattern=7 flags=3\n"
                         "slot 0 pos=1 parg=ADV flags=17\n";
    for (const char *spl : {"#SPL.{TO}#POS.{1}", "#POS.{1}"}) {
        frame_env_reset(idioms);
        item = make_item("#VP.{V}");
        add_reading(item, "#VP.{V}");
        ASSERT_EQ(make_frames(item, 2), 1);
        hold_item(1, item);
        hold_text(60, spl);
        hold_text(150, "#ROWID.{z}");
        bool with_spl = spl[1] == 'S';
        EXPECT_EQ(call_text(builtin_slot_of("bi_case_ematch_mark"),
                            with_spl ? "1 60.SPL 60.POS ; 150.ROWID" : "1 60.POS ; 150.ROWID"),
                  1)
            << spl;
        // With SPL TO the NOUN slot agrees, since its spl is TO, and the ADV slot, which has none,
        // does not. Without SPL the result is reversed, because a missing value agrees only with a
        // missing one. Each pass therefore marks one of the two frames.
        EXPECT_EQ(slot_flags(0, 0), with_spl ? "phi" : "p") << spl;
        EXPECT_EQ(slot_flags(1, 0), with_spl ? "p" : "phi") << spl;
    }
    // An idiom slot whose type is not an argument type ends the query.
    frame_env_reset(
        "slots 1\nrow key=V category=V pattern=7 flags=3\nslot 0 pos=1 parg=GA flags=17\n");
    item = make_item("#VP.{V}");
    add_reading(item, "#VP.{V}");
    ASSERT_EQ(make_frames(item, 2), 1);
    hold_item(1, item);
    hold_text(60, "#POS.{1}");
    EXPECT_EQ(call_text(builtin_slot_of("bi_case_ematch_mark"), "1 60.POS"), -1);
}

TEST(ValencyQueries, MostMarkedFrameStays)
{
    japanese_scene("#CASE.{WO}");
    // Collecting must come first, because it sets the marks that the next call counts. Run alone,
    // as in the table, bi_case_keep_most_marked finds 0 everywhere and keeps all four rows.
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_collect_markers"), "1 60.CASE ; 150.CASE"), 1);
    EXPECT_EQ(slot_flags(0, 1), "ph");
    EXPECT_EQ(slot_flags(3, 1), "ph");
    ASSERT_EQ(call_text(builtin_slot_of("bi_case_keep_most_marked"), "1 60.CASE ; 150.ROWID"), 1);
    // The long templates have a WO slot and the short ones only GA. Rows 3 and 5 tie for the
    // highest count, and a tie keeps both, one in each reading.
    EXPECT_EQ(out("ROWID"), "{3,5}");
    EXPECT_EQ(frames_text(item), "3a-[012]s2 4--[0]s2 5a-[012]s2 6--[0]s2");
}

}  // namespace
