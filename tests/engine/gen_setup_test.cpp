// Generation set-up: the rule-group file, the field list, the conjugation
// rewrite table and the defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/fstruct.h"
#include "core/symbols.h"
#include "engine/gen_setup.h"
#include "engine/lifecycle.h"
#include "interpreter/rule_module.h"
#include "interpreter/rule_vars.h"
#include "platform/message_box.h"

namespace {

namespace fs = std::filesystem;

// A one-node module image per name, so that ruleload links it.
struct TinyImage {
    // The pointers in image lead to node and top of the same object. A copied TinyImage would
    // still point into its source, so they are set in place, element by element.
    RuleNode node[1] = {};
    std::int32_t top[1] = {0};
    ModuleImage image = {};
};

// Static, because rule_modules.images holds pointers into it while the tests run.
TinyImage tiny[RULE_MODULE_NAMES];

// Resets the module table first and then puts a tiny image in every slot, so the order of
// rule_module_names decides which slot a name gets.
void install_tiny_images()
{
    rule_modules_set_builtin(rule_images_builtin);
    rule_modules_reset();
    for (int i = 0; i < RULE_MODULE_NAMES; ++i) {
        TinyImage &t = tiny[i];
        // Clears whatever linking wrote into the node in an earlier test. It also clears the
        // image's pointers, so they have to be set again after it.
        t = TinyImage{};
        t.image.name = rule_module_names[i];
        t.image.nodes = t.node;
        t.image.node_count = 1;
        t.image.top_nodes = t.top;
        t.image.top_count = 1;
        rule_modules.images[i] = &t.image;
    }
}

// Gives the node that a linked module's first_child must point to. An unknown name gives nullptr,
// which is also what a list's end row holds, so a misspelt name in an expectation could match an
// end row.
RuleNode *tiny_top(const char *name)
{
    for (int i = 0; i < RULE_MODULE_NAMES; ++i)
        if (std::strcmp(rule_module_names[i], name) == 0)
            return &tiny[i].node[0];
    return nullptr;
}

// Each test works in an emptied directory of its own, and engine_dir points there, so a file named
// inside RSETF, such as FFFKEEP, is found next to it.
class GenSetupTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        sym_init_preset();
        fs_pools_clear();
        lifecycle_reset();
        gen_setup_reset();
        install_tiny_images();
        dir = fs::path(ZK_BINARY_DIR) / "test-gen-setup" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::snprintf(engine_state.engine_dir, sizeof engine_state.engine_dir, "%s",
                      dir.string().c_str());
    }
    void TearDown() override
    {
        rule_modules_set_builtin(rule_images_builtin);
        rule_modules_reset();
    }
    // Binary mode keeps the bytes as given, which the double-byte text of the rewrite table
    // depends on.
    void write(const char *name, const std::string &text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Goes through a real file because read_rsetf takes an open stream; the stream is closed here
    // and not by the reader.
    int rsetf(const std::string &text)
    {
        write("RSETF", text);
        std::FILE *f = std::fopen((dir / "RSETF").c_str(), "r");
        int r = read_rsetf(f);
        std::fclose(f);
        return r;
    }
    // Interns the name, so it yields an id even for a name the loader has not met; -1 stays only
    // if interning sets nothing.
    SymbolId id(const char *name)
    {
        SymbolId s = -1;
        sym_intern(name, &s);
        return s;
    }
    fs::path dir;
};

TEST_F(GenSetupTest, GroupsOfAllKinds)
{
    // NOSUCHNAME is no known symbol and is left out without an error, so NID moves up to index 2
    // of the keep list.
    write("FFFKEEP", "CP CASE NOSUCHNAME NID\n");
    ASSERT_EQ(rsetf("10 DF C1B01.X C1B02.X % C1B03.X - NULL %\n"
                    "20 BU L20.X %\n"
                    "30 FFFKEEP\n"),
              1);
    GenSetup &g = gen_setup;
    EXPECT_EQ(g.group_count, 3);
    const RuleGroup &d = g.groups[g.group_map[10]];
    EXPECT_EQ(d.kind, 'd');
    EXPECT_EQ(d.first, &g.modules[0]);
    EXPECT_EQ(d.second, &g.modules[3]);
    // The down list takes rows 0 and 1 and an empty end row 2. The up list takes row 3 and end row
    // 4, since "-" and NULL add no row. The bottom-up group takes row 5 and has no end row, which
    // makes 6 in all.
    const RuleNode *expect[] = {
        tiny_top("C1B01.X"), tiny_top("C1B02.X"), nullptr, tiny_top("C1B03.X"), nullptr,
        tiny_top("L20.X")};
    ASSERT_EQ(g.module_count, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(g.modules[i].first_child, expect[i]) << i;
    const RuleGroup &b = g.groups[g.group_map[20]];
    EXPECT_EQ(b.kind, 'b');
    EXPECT_EQ(b.first, &g.modules[5]);
    const RuleGroup &f = g.groups[g.group_map[30]];
    EXPECT_EQ(f.kind, 'f');
    SymbolId cp = -1, cs = -1, nid = -1;
    sym_lookup("CP", &cp);
    sym_lookup("CASE", &cs);
    sym_lookup("NID", &nid);
    ASSERT_NE(f.keep, nullptr);
    EXPECT_EQ(f.keep[0], cp);
    EXPECT_EQ(f.keep[1], cs);
    EXPECT_EQ(f.keep[2], nid);
    EXPECT_EQ(f.keep[3], -1);
    // A group number that the file does not define maps to -1.
    EXPECT_EQ(g.group_map[11], -1);
}

TEST_F(GenSetupTest, RuleGroupFileErrors)
{
    std::string fifty;
    for (int i = 0; i < 50; ++i)
        fifty += " C1B01.X";
    // The first case passes although NOSUCH.X is unknown, because group 100 is not linked; the
    // same name in group 20 fails.
    struct Case {
        const char *what;
        std::string text;
        int expect;
    } cases[] = {
        {"group 100 is read, not linked", "100 BU NOSUCH.X %\n", 1},
        {"prefixed numbers", "G20 BU L20.X %\n20: BU L20.X %\n", 1},
        {"no digit", "X BU L20.X %\n", -100},
        {"group 0", "0 BU L20.X %\n", -100},
        {"group 101", "101 BU L20.X %\n", -100},
        {"number without body", "20\n", -100},
        {"unknown kind", "20 XX L20.X %\n", -100},
        {"unknown module", "20 BU NOSUCH.X %\n", -100},
        {"bottom-up without %", "20 BU L20.X L21B01.X\n", -100},
        {"depth-first list of 50 names", "10 DF" + fifty + " % %\n", -100},
        {"end of file inside a list", "10 DF C1B01.X\n", -100},
        {"attribute file missing", "30 FFFNONE\n", -100},
    };
    for (const Case &c : cases) {
        // Groups read by one case would otherwise stay and count towards the limit in the next.
        gen_setup_reset();
        EXPECT_EQ(rsetf(c.text), c.expect) << c.what;
    }
    gen_setup_reset();
    // Numbers 1 to 31 are all in range and name a known module, so what is refused is the number
    // of groups.
    std::string many;
    for (int i = 1; i <= 31; ++i)
        many += std::to_string(i) + " BU L20.X %\n";
    EXPECT_EQ(rsetf(many), -100) << "a 31st group";
}

TEST_F(GenSetupTest, FieldListKeepsAtMost198)
{
    // The names "0" to "199" are symbols whose ids equal their numbers, so the list can be checked
    // by index. All 200 are counted in the message, NOSUCHNAME is not, and 198 are stored: cells 0
    // to 197, then -1 as the end.
    std::string names;
    for (int i = 0; i < 200; ++i)
        names += std::to_string(i) + "\n";
    write("GFIELD", names + "NOSUCHNAME\n");
    std::FILE *f = std::fopen((dir / "GFIELD").c_str(), "r");
    testing::internal::CaptureStdout();
    read_gfield(f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "netprinter deal field 200 entry\n");
    std::fclose(f);
    EXPECT_EQ(gen_setup.gen_field_list[197], 197);
    EXPECT_EQ(gen_setup.gen_field_list[198], -1);
}

// A row reads name ! list1 ! list2 ! text1 ; text2 ! list3 %. In K!a,b!!s;t!z% the list a,b
// becomes two ids and a closing -1, and the empty second list becomes a null pointer.
TEST_F(GenSetupTest, ConjugationRewriteRows)
{
    // "ぃ" is 0x82 0xA1 in Shift-JIS: its trail byte is kept although a lone
    // 0xA1 (the EUC-JP blank's half) and the full-width blank are dropped.
    write("SINF.F", "/* rows */ K!a,b!!s;t!z%\n"
                    "L ! x ! y ! \xA1\xA1"
                    "ぃ　う ; e ! %\n");
    ASSERT_EQ(load_kktable((dir / "SINF.F").c_str()), 1);
    const KkRow &k = gen_setup.kktable[0];
    EXPECT_EQ(k.name, id("K"));
    ASSERT_NE(k.list1, nullptr);
    EXPECT_EQ(k.list1[0], id("a"));
    EXPECT_EQ(k.list1[1], id("b"));
    EXPECT_EQ(k.list1[2], -1);
    EXPECT_EQ(k.list2, nullptr);
    EXPECT_STREQ(k.text1, "s");
    EXPECT_STREQ(k.text2, "t");
    ASSERT_NE(k.list3, nullptr);
    EXPECT_EQ(k.list3[0], id("z"));
    const KkRow &l = gen_setup.kktable[1];
    EXPECT_STREQ(l.text1, "ぃう");
    EXPECT_STREQ(l.text2, "e");
    EXPECT_EQ(l.list3, nullptr);
    // The row after the last one read has the name -1, which marks the end of the table.
    EXPECT_EQ(gen_setup.kktable[2].name, -1);
}

TEST_F(GenSetupTest, ConjugationTableErrors)
{
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"comment without end", "K!a!b!s;t!z% /* open"},
        {"record without separators", "K!a%"},
        {"element of 30 bytes", "K!" + std::string(30, 'a') + "!!s;t!z%"},
        {"record of 1022 bytes", std::string(1030, 'a') + "%"},
    };
    for (const Case &c : cases) {
        gen_setup_reset();
        write("SINF.F", c.text);
        EXPECT_EQ(load_kktable((dir / "SINF.F").c_str()), -100) << c.what;
    }
    EXPECT_EQ(load_kktable((dir / "MISSING.F").c_str()), -100);
}

TEST_F(GenSetupTest, BuiltGenerationFilesLoad)
{
    // Only the directory changes to the built one. The tiny images stay installed, so this checks
    // that the built files parse and name known modules, not what the rules do.
    std::snprintf(engine_state.engine_dir, sizeof engine_state.engine_dir, "%s",
                  ZK_ENGINE_DIR_DEFAULT);
    EXPECT_EQ(load_generation_files(), 1);
    EXPECT_GE(gen_setup.kk_rows, 1);
}

// Every routine the built grammar's generation rules call keeps the links,
// so the walks check each constituent once a sentence.
TEST_F(GenSetupTest, BuiltGenerationRulesKeepLinks)
{
    // The real images must be back before the start: the tiny ones have blank nodes and would say
    // nothing about the routines the grammar calls.
    rule_modules_set_builtin(rule_images_builtin);
    testing::internal::CaptureStdout();
    ASSERT_EQ(engine_start_in(ZK_ENGINE_DIR_DEFAULT), 1) << ZK_ENGINE_DIR_DEFAULT;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gen_setup.rules_keep_links, 1);
    engine_stop();
}

TEST_F(GenSetupTest, StartupFileFailures)
{
    // Each case leaves out one file and supplies the other three. A null box means that the
    // failure must come without a message.
    struct Case {
        const char *what;
        bool rsetf, sinf, sdic, afuk;
        const char *box;
    } cases[] = {
        {"no RSETF", false, true, true, true, "cannot open rsetf"},
        {"no SINF.F", true, false, true, true, "cannot load KKTABLE"},
        {"no SDIC.F", true, true, false, true, nullptr},
        {"no AFUK.F", true, true, true, false, "cannot open afuk.f"},
    };
    for (const Case &c : cases) {
        gen_setup_reset();
        // Starting from an empty directory removes the files of the case before, which would hide
        // the missing one; copy_file also throws when its target exists.
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.rsetf)
            write("RSETF", "20 BU L20.X %\n");
        if (c.sinf)
            write("SINF.F", "K!a!!s;t!z%\n");
        fs::path built(ZK_ENGINE_DIR_DEFAULT);
        if (c.sdic)
            fs::copy_file(built / "SDIC.F", dir / "SDIC.F");
        if (c.afuk)
            fs::copy_file(built / "AFUK.F", dir / "AFUK.F");
        box_reset();
        box_set_echo(0);
        EXPECT_EQ(load_generation_files(), -100) << c.what;
        const BoxRecord *b = box_last();
        EXPECT_EQ(b ? std::string(b->text) : std::string(), c.box ? c.box : "") << c.what;
    }
}

}  // namespace
