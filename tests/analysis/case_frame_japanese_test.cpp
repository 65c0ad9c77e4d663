// Japanese case frames from tiny valency sources: template choice, the fill
// steps from the reading, and the marker passes that copy and remap frames.
#include <gtest/gtest.h>

#include <string>

#include "analysis/case_frame.h"
#include "analysis/valency_query.h"
#include "core/chart.h"
#include "tests/core/fs_support.h"
#include "valency_support.h"

namespace {

// Key V: a YK frame with GA, WO and NI slots (all shiftable), two NEX
// frames told apart by DIROB, and a YK frame under key W.
const char *japanese_source = "slots 4\n"
                              "row key=V category=YK dirob=-100 flags=15\n"
                              "slot 0 pos=1 pspl={GA} flags=5\n"
                              "slot 1 pos=2 pspl={WO} flags=5\n"
                              "slot 2 pos=3 pspl={NI} ajf={NI} flags=5\n"
                              "row key=V category=NEX dirob={TD}\n"
                              "slot 0 pos=1 pspl={GA}\n"
                              "row key=V category=NEX dirob={N}\n"
                              "slot 0 pos=1 pspl={WO}\n"
                              "row key=W category=YK dirob=-100\n"
                              "slot 0 pos=1 pspl={GA} flags=5\n";

// P2 (passive): the GA slot becomes NI, the WO slot GA.  C1 (causative): a
// new GA slot, the GA slot becomes NI.  X9: maps a particle no frame has.
const char *verbmap_source = "slots 2\n"
                             "row key=^P2 pattern={NI}\n"
                             "slot 0 pos=GA pspl={NI} parg=-1 trans=1\n"
                             "slot 1 pos=WO pspl={GA} parg=1 trans=1\n"
                             "row key=^C1\n"
                             "slot 0 pos=0 pspl={GA} parg=1 trans=1\n"
                             "slot 1 pos=GA pspl={NI} parg=-1 trans=1\n"
                             "row key=^X9\n"
                             "slot 0 pos=KARA pspl={DE}\n";

class JapaneseFrames : public ::testing::Test {
  protected:
    void SetUp() override
    {
        valency_env_reset();
        std::string jv = compile("vtbl", "XJVTBL.F", japanese_source);
        std::string vm = compile("vtbl", "XVMTBL.F", verbmap_source);
        std::string p1 = compile("pset", "XPSET1.F", "P A0 P1 P2 X9\nC A0 C1\n");
        std::string vs = compile("pset", "XVMSFT.F", "A0 A0\nP2 A0 C1\n");
        std::string js = compile("pset", "XJMSFT.F", "V A0 P1 P2\nW A0\n");
        ASSERT_FALSE(jv.empty() || vm.empty() || p1.empty() || vs.empty() || js.empty());
        ASSERT_EQ(vtbl_load(jv.c_str(), nullptr, vm.c_str(), p1.c_str(), vs.c_str(), js.c_str()),
                  1);
    }

    // Makes the Japanese frames of one reading; the result of cf_instantiate.
    int frames_of(const char *text)
    {
        // Names the preset symbol table lacks (their steps never fire on
        // dictionary readings) are made here, so the steps can be seen.
        for (const char *name : {"GAPCON", "QNI", "SF", "SFTCSH"})
            sym(name);
        reading_no = test_reading(text);
        int16_t scratch;
        return cf_instantiate(&scratch, test_reading_list({reading_no}), sym("0JMAPS"), 1);
    }

    // The frames of the reading's run.
    std::vector<const CaseFrame *> run()
    {
        std::vector<const CaseFrame *> frames;
        for (int e = chart.lexnodes[reading_no].frame_link; e >= 0 && cfm.list[e].frame >= 0; ++e)
            frames.push_back(&cfm.frames[cfm.list[e].frame]);
        return frames;
    }

    int reading_no = -1;
};

// The pattern names of a marker list joined by ",".
std::string patterns(int32_t marker_list)
{
    std::string text;
    const SymbolId *list = cf_list(marker_list);
    for (int i = 0; list && list[i] >= 0; ++i)
        text +=
            (i ? "," : "") + std::string(pset_name_text(list[i]) ? pset_name_text(list[i]) : "?");
    return text;
}

// A frame's slots as "pspl/marker" in slot order, "_" for an empty place
// (trailing empty places left out).
std::string slots_of(const CaseFrame &f)
{
    std::string text;
    int last = CF_FRAME_SLOTS - 1;
    while (last >= 0 && f.slots[last] < 0)
        --last;
    for (int k = 0; k <= last; ++k) {
        if (k)
            text += " ";
        if (f.slots[k] < 0) {
            text += "_";
            continue;
        }
        const CaseSlot &s = cfm.slots[f.slots[k]];
        text += names(cf_list(s.pspl));
        if (s.case_marker >= 0)
            text += "/" + std::string(sym_name(s.case_marker) ? sym_name(s.case_marker) : "?");
    }
    return text;
}

TEST_F(JapaneseFrames, TemplatesAndFillSteps)
{
    static const struct {
        const char *reading;
        const char *slots;  // slots of the single frame made
    } cases[] = {
        {"#0JMAPS.{V}#JCAT.{YK}", "GA WO NI"},
        {"#0JMAPS.{V}#JCAT.{NEX}", "GA"},            // no DIROB: the TD row
        {"#0JMAPS.{V}#JCAT.{NEX}#DIROB.{N}", "WO"},  // the row listing it
        {"#0JMAPS.{V}#JCAT.{YK}#1JMAPS.{WO=O,DE=DE2}", "WO/O DE/DE2"},
        {"#0JMAPS.{V}#JCAT.{YK}#1JMAPS.{NI=N}", "NI/N"},
    };
    for (const auto &c : cases) {
        SetUp();
        ASSERT_EQ(frames_of(c.reading), 1) << c.reading;
        auto frames = run();
        ASSERT_EQ(frames.size(), 1u) << c.reading;
        EXPECT_EQ(slots_of(*frames[0]), c.slots) << c.reading;
        EXPECT_EQ(frames[0]->owner, reading_no);
    }
    // The new slot of 1JMAPS: present and shiftable, DE as pspl and ajf.
    SetUp();
    ASSERT_EQ(frames_of("#0JMAPS.{V}#JCAT.{YK}#1JMAPS.{DE=DE2}"), 1);
    const CaseSlot &de = cfm.slots[run()[0]->slots[0]];
    EXPECT_EQ(de.flags, 0x05);
    EXPECT_EQ(names(cf_list(de.ajf)), "DE");
    EXPECT_EQ(de.dspl, -100);
    EXPECT_EQ(de.aspl, -100);
    // A value that is no compound fails the sentence.
    SetUp();
    EXPECT_EQ(frames_of("#0JMAPS.{V}#JCAT.{YK}#1JMAPS.{WO}"), -100);
}

TEST_F(JapaneseFrames, ParticlesGapsNegationAndPargs)
{
    ASSERT_EQ(frames_of("#0JMAPS.{V}#JCAT.{YK}#GAPCON.{WO}#IGA.{hito}#QNI.{basho}#IWO.{mono}"
                        "#CSNEG.{POS}#PARGS.{NI.{JORGSPL.{ni2},KA.{SF}}}"),
              1);
    const CaseFrame &f = *run()[0];
    const CaseSlot &ga = cfm.slots[f.slots[0]], &wo = cfm.slots[f.slots[1]],
                   &ni = cfm.slots[f.slots[2]];
    EXPECT_EQ(names(cf_list(ga.ako)), "hito");
    EXPECT_EQ(names(cf_list(wo.ako)), "mono");
    EXPECT_EQ(names(cf_list(ni.aspl)), "basho");
    EXPECT_TRUE(ga.flags & 0x40);
    EXPECT_FALSE(wo.flags & 0x40);    // the gap-connected slot
    EXPECT_EQ(f.flags & 0x0C, 0x04);  // CSNEG POS clears NEGP, keeps POSP
    EXPECT_EQ(names(cf_list(ni.dspl)), "ni2");
    EXPECT_TRUE(ni.flags & 0x20);
    EXPECT_EQ(names(cf_list(ni.grmcase)), "SF");  // its ajf names the NI entry, whose KA is SF
    EXPECT_EQ(ga.grmcase, 0);
}

TEST_F(JapaneseFrames, MarkerPassesCopyAndRemapFrames)
{
    // Only A0 for key W: the frame stands without copies.
    ASSERT_EQ(frames_of("#0JMAPS.{W}#JCAT.{YK}#VM.{P}"), 1);
    ASSERT_EQ(run().size(), 1u);
    EXPECT_EQ(run()[0]->marker_list, 0);

    // P for key V: A0 and P2 (P1 needs a JVS value): two copies replace the frame.
    SetUp();
    ASSERT_EQ(frames_of("#0JMAPS.{V}#JCAT.{YK}#VM.{P}"), 1);
    auto frames = run();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_STREQ(pset_name_text(frames[0]->marks[0]), "A0");
    EXPECT_EQ(slots_of(*frames[0]), "GA WO NI");
    const CaseFrame &passive = *frames[1];
    EXPECT_STREQ(pset_name_text(passive.marks[0]), "P2");
    EXPECT_EQ(patterns(passive.marker_list), "P2");
    EXPECT_EQ(slots_of(passive), "NI GA NI");
    // No POSCSH of its own and a mapping list beginning with NI, two NI
    // slots: POSCSH {NI}, POSN 2; the NI slot no mapping targets is POS 1,
    // the slot of marker code 1 POS 2.
    EXPECT_EQ(names(cf_list(passive.pattern)), "NI");
    EXPECT_EQ(passive.voice, 2);
    EXPECT_EQ(cfm.slots[passive.slots[2]].pos, 1);
    EXPECT_EQ(cfm.slots[passive.slots[1]].pos, 2);
    // The template is untouched.
    EXPECT_EQ(slots_of(cfm.frames[0]), "GA WO NI");

    // P then C: the second pass copies the frames whose first marker has
    // follow-ups (P2 -> A0, C1); C1 adds a GA slot in place 8, moved first.
    SetUp();
    ASSERT_EQ(frames_of("#0JMAPS.{V}#JCAT.{YK}#VM.{P,C}"), 1);
    frames = run();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(patterns(frames[0]->marker_list), "P2,A0");
    EXPECT_EQ(slots_of(*frames[0]), "NI GA NI");
    const CaseFrame &causative = *frames[1];
    EXPECT_EQ(patterns(causative.marker_list), "P2,C1");
    EXPECT_STREQ(pset_name_text(causative.marks[1]), "C1");
    EXPECT_EQ(slots_of(causative), "GA NI NI NI");
}

TEST_F(JapaneseFrames, SplitDropsACopyItsMappingCannotPlace)
{
    ASSERT_EQ(frames_of("#0JMAPS.{W}#JCAT.{YK}"), 1);
    int f = cfm.list[chart.lexnodes[reading_no].frame_link].frame;
    int16_t x9 = -1, a0 = -1;
    pset_name_index("X9", &x9);
    pset_name_index("A0", &a0);
    cf_marker_result[0] = x9;
    cf_marker_result[1] = a0;
    cf_marker_result[2] = -1;
    int before = cfm.frame_count;
    int last = cf_split_by_marker(f, 0, nullptr);
    // X9 maps KARA, which the frame lacks: only the A0 copy is made.
    EXPECT_EQ(cfm.frame_count, before + 1);
    EXPECT_EQ(last, before);
    EXPECT_EQ(patterns(cfm.frames[last].marker_list), "A0");
}

}  // namespace

namespace {

// The valency tables of the engine directory, as the grammar ships them.
class ShippedValencyTables : public ::testing::Test {
  protected:
    void SetUp() override
    {
        valency_env_reset();
        std::string dir = ZK_ENGINE_DIR_DEFAULT;
        auto path = [&](const char *name) { return dir + "/" + name; };
        ASSERT_EQ(vtbl_load(path("XJVTBL.F").c_str(), path("XEVTBL.F").c_str(),
                            path("XVMTBL.F").c_str(), path("XPSET1.F").c_str(),
                            path("XVMSFT.F").c_str(), path("XJMSFT.F").c_str()),
                  1);
    }

    // The frames made for a reading: per frame its slots' particles or
    // forms, frames joined by " | ".
    std::string frames(const char *text, const char *key, int type)
    {
        int r = test_reading(text);
        int16_t scratch;
        if (cf_instantiate(&scratch, test_reading_list({r}), sym(key), type) != 1)
            return "failed";
        std::string out;
        for (int e = chart.lexnodes[r].frame_link; e >= 0 && cfm.list[e].frame >= 0; ++e) {
            const CaseFrame &f = cfm.frames[cfm.list[e].frame];
            out += out.empty() ? "" : " | ";
            for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
                if (f.slots[k] < 0)
                    continue;
                const CaseSlot &s = cfm.slots[f.slots[k]];
                out += (k ? " " : "") +
                       (type == 1 ? names(cf_list(s.pspl)) : std::string(sym_name(s.parg)));
            }
        }
        return out;
    }
};

TEST_F(ShippedValencyTables, CommonVerbFrames)
{
    static const struct {
        const char *reading, *key;
        int type;
        const char *frames;
    } cases[] = {
        {"#VP.{06A}#ECAT.{V}", "VP", 2, "SUBST SUBST"},
        {"#VP.{02A}#ECAT.{V}", "VP", 2, "SUBST"},
        {"#VP.{12A}#ECAT.{V}", "VP", 2, "SUBST SUBST SUBST"},
        {"#VP.{26*}#ECAT.{ADJ}", "VP", 2, "SUBST"},
        {"#0JMAPS.{VT50}#JCAT.{YOU,TD}", "0JMAPS", 1, "GA WO | GA WO"},
        {"#0JMAPS.{VT90}#JCAT.{YOU}", "0JMAPS", 1, "GA"},
        // The passive marker of a transitive verb: the frame as it is and its passive.
        {"#0JMAPS.{VT50}#JCAT.{YD}#VM.{P}", "0JMAPS", 1, "GA WO | NI GA"},
        // The causative adds a causer before the others.
        {"#0JMAPS.{VT90}#JCAT.{YD}#VM.{C}", "0JMAPS", 1, "GA | GA NI"},
    };
    for (const auto &c : cases) {
        SetUp();
        EXPECT_EQ(frames(c.reading, c.key, c.type), c.frames) << c.reading;
    }
}

}  // namespace
