// Start-up of the analysis module: every failure and what it reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "analysis/am_init.h"
#include "analysis/dtable.h"
#include "analysis/lex_scan.h"
#include "core/bytes.h"
#include "core/symbols.h"
#include "lexicon/db/dic_file.h"
#include "platform/message_box.h"

namespace {

namespace fs = std::filesystem;

// An empty dictionary with the given kind letter and revision: a user
// dictionary whose headers (and their cross copies) are rewritten.
void make_dictionary(const std::string &base, char kind, uint32_t revision)
{
    // A failed assertion returns from this helper only; the SetUp or test that called it runs on.
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    // Opening with in and out together keeps the existing contents, so single fields can be
    // patched in place; out alone would empty the file.
    std::fstream bt(base + ".bt", std::ios::in | std::ios::out | std::ios::binary);
    std::fstream dt(base + ".dt", std::ios::in | std::ios::out | std::ios::binary);
    unsigned char rev[4];
    put_u32be(revision, rev);
    auto put = [&](std::fstream &f, long at, const void *p, int n) {
        f.seekp(at);
        f.write(static_cast<const char *>(p), n);
    };
    // The revision goes to four places: each file's own header and the copy of that header inside
    // the other file. A field keeps its offset within the copy, so its position there is the start
    // of the copy plus ctl_revision.
    put(bt, ctl_revision, rev, 4);
    put(dt, static_cast<int>(dt_hdr_bt_copy) + static_cast<int>(ctl_revision), rev, 4);
    put(dt, ctl_revision, rev, 4);
    put(bt, static_cast<int>(bt_hdr_dt_copy) + static_cast<int>(ctl_revision), rev, 4);
    put(dt, dt_hdr_kind, &kind, 1);
}

// Gives each test its own engine directory and dictionaries on disk, so a test can delete or
// damage files without touching the built engine.
class AmInit : public ::testing::Test {
  protected:
    std::string dir, engine;
    // Base paths without the .bt and .dt endings. A DicSet holds pointers into these strings, so
    // they must not change while one is in use.
    std::string management, basic;

    void SetUp() override
    {
        ASSERT_EQ(sym_init_preset(), 1);
        am_reset_module();
        lex_reset_module();
        dtable_reset_module();
        box_reset();
        box_set_echo(0);
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the name, so leftovers are removed first.
        dir = (fs::temp_directory_path() / ("zk_aminit_" + std::to_string(getpid()))).string();
        fs::remove_all(dir);
        engine = dir + "/engine";
        fs::create_directories(engine);
        for (const char *f : {"AEMAT.F", "AREVDATA.F", "ACMAT.F", "ARM.F", "AECC1.F", "AECC2.F",
                              "ANPS1.F", "ANPS2.F", "AQID.F", "AFOD.F"})
            fs::copy_file(std::string(ZK_ENGINE_DIR_DEFAULT) + "/" + f, engine + "/" + f);
        management = dir + "/EJKDIC";
        basic = dir + "/EJIDIC";
        // Kinds '2' and '1' with revision 3 are what a successful start accepts; the failure rows
        // below change one of these values at a time.
        make_dictionary(management, '2', 3);
        make_dictionary(basic, '1', 3);
    }

    void TearDown() override
    {
        // The dictionaries are closed before the directory holding their files is deleted.
        am_close_user_dicts();
        am_close_system_dicts();
        fs::remove_all(dir);
        box_set_echo(1);
    }

    int start(const DicSet &set, int16_t amode = 2)
    {
        am_set_engine_dir(engine.c_str());
        return A_INIT(amode, &set);
    }

    // Path order is management, basic, then the user dictionaries. The set borrows its pointers,
    // so the user1 argument must also live until the start is over.
    DicSet dicset(const char *user1 = "") const
    {
        return DicSet{{management.c_str(), basic.c_str(), user1, "", nullptr}};
    }

    // Takes a std::string rather than a C string so that file contents with zero bytes arrive
    // whole.
    void write(const char *file, const std::string &text)
    {
        std::ofstream(engine + "/" + file, std::ios::binary | std::ios::trunc) << text;
    }
};

TEST_F(AmInit, StartsAndLoads)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(start(dicset()), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("MAT -> " + engine + "/AEMAT.F"), std::string::npos);
    EXPECT_NE(out.find("CMATF -> " + engine + "/ACMAT.F"), std::string::npos);
    EXPECT_NE(am.dic[AM_DIC_MANAGEMENT], nullptr);
    EXPECT_NE(am.dic[AM_DIC_BASIC], nullptr);
    EXPECT_EQ(am.dic[AM_DIC_USER1], nullptr);
    EXPECT_GT(am.revdata_count, 0);
    EXPECT_GT(am_decision_table(AM_F_AECC1)->rows, 0);
    EXPECT_EQ(emat_connects(127, 1), 1);  // a noun may start a sentence
}

TEST_F(AmInit, IllegalModeCarriesOn)
{
    testing::internal::CaptureStdout();
    // Mode 1 is reported on stdout, yet the start still returns 1.
    EXPECT_EQ(start(dicset(), 1), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("AM: ILLEGAL AMODE: A_INIT()"),
              std::string::npos);
}

TEST_F(AmInit, UserDictionaryThatCannotOpenLeavesItsSlotEmpty)
{
    std::string user = dir + "/USER1";
    ASSERT_EQ(create_user_dict(user.c_str()), 1);
    testing::internal::CaptureStdout();
    // The temporary path string lives until the end of this whole expression, which covers the
    // call that reads it.
    EXPECT_EQ(start(DicSet{
                  {management.c_str(), basic.c_str(), (dir + "/none").c_str(), user.c_str(), ""}}),
              1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(dir + "/none: cannot open. code = "), std::string::npos);
    EXPECT_EQ(am.dic[AM_DIC_USER1], nullptr);
    // The slots are independent: the first user dictionary failing does not keep the second from
    // being opened.
    EXPECT_NE(am.dic[AM_DIC_USER2], nullptr);
    // TearDown closes the user dictionaries again, so closing must also work when the slots are
    // already empty.
    EXPECT_EQ(am_close_user_dicts(), 1);
    EXPECT_EQ(am.dic[AM_DIC_USER2], nullptr);
}

}  // namespace

// Failures, one row each: how the start is spoilt, the result, what it says.
class AmInitFailure : public AmInit {
  public:
    void file(const char *f, const std::string &t) { write(f, t); }
    // Inside the test body this member hides the remove of <cstdio>, so remove("ARM.F") deletes
    // from the engine directory and not from the working directory.
    void remove(const char *f) { fs::remove(engine + "/" + f); }
    // Rebuilds one system dictionary under its old base path, so a DicSet made earlier still names
    // it.
    void redo_dictionary(bool basic_one, char kind, uint32_t revision)
    {
        std::string b = basic_one ? basic : management;
        fs::remove(b + ".bt");
        fs::remove(b + ".dt");
        make_dictionary(b, kind, revision);
    }
};

TEST_F(AmInitFailure, EachFailureIsReported)
{
    // The text in what is both the label in failure messages and the key that selects the damage
    // below. A null output or box means that channel is not checked, and %E stands for the engine
    // directory.
    struct Row {
        const char *what;
        int result;
        const char *output;
        const char *box;
    };
    // The results fall into three groups: -100 for tables the start cannot do without, -10 for a
    // system dictionary that is missing or has the wrong kind or revision, and 1 where the start
    // carries on without the table.
    const Row rows[] = {
        {"AEMAT.F missing", -100, "AM: %E/AEMAT.F: CANNOT OPEN", nullptr},
        {"AEMAT.F bad", -100, nullptr, nullptr},
        {"basic kind P", -10, nullptr, "指定の辞書は基本辞書ではありません。"},
        {"management revision 101", -10, nullptr,
         "管理用語辞書のバージョンが間違っています。(101)"},
        {"management kind 1", -10, nullptr, "指定の辞書は管理見出し辞書ではありません。"},
        {"basic revision 4", -10, nullptr, "一般用語辞書のバージョンが間違っています。(4)"},
        {"basic missing", -10, "cannot open. code = ", nullptr},
        {"AREVDATA.F missing", -100, nullptr, nullptr},
        {"AREVDATA.F 51 endings", -100, nullptr, nullptr},
        {"ACMAT.F missing", -100, "AM: CANNOT OPEN: %E/ACMAT.F", nullptr},
        {"AECC1.F missing", 1, "%E/AECC1.F: no such file", nullptr},
        {"ANPS1.F damaged", 1, nullptr, nullptr},
        {"ARM.F missing", 1, nullptr, nullptr},
    };
    for (const Row &r : rows) {
        // The framework has already run SetUp once and will run TearDown after the loop, so
        // tearing down first keeps the calls paired and gives each row fresh files.
        TearDown();
        SetUp();
        // A row whose text matches none of the comparisons below would run an undamaged start, so
        // the spellings must stay equal.
        std::string w = r.what;
        DicSet set = dicset();
        // A named string, because set.path keeps only a pointer to it until the start has run.
        std::string missing = dir + "/nothing";
        if (w == "AEMAT.F missing")
            remove("AEMAT.F");
        if (w == "AEMAT.F bad")
            file("AEMAT.F", "80\nXY\n");
        if (w == "basic kind P")
            redo_dictionary(true, 'P', 3);
        if (w == "management revision 101")
            redo_dictionary(false, '2', 101);
        if (w == "management kind 1")
            redo_dictionary(false, '1', 3);
        if (w == "basic revision 4")
            redo_dictionary(true, '1', 4);
        if (w == "basic missing")
            set.path[1] = missing.c_str();
        if (w == "AREVDATA.F missing")
            remove("AREVDATA.F");
        if (w == "AREVDATA.F 51 endings") {
            // The loop runs from 0 to 50 and so puts 51 endings under the one _verb heading.
            std::string t = "[index]\n_verb\n";
            for (int i = 0; i < 51; ++i)
                t += "x\n";
            file("AREVDATA.F", t);
        }
        if (w == "ACMAT.F missing")
            remove("ACMAT.F");
        if (w == "AECC1.F missing")
            remove("AECC1.F");
        // The length 2 is given because the text begins with a zero byte; without it the string
        // would end there and the file would be empty.
        if (w == "ANPS1.F damaged")
            file("ANPS1.F", std::string("\x00\x30", 2));
        if (w == "ARM.F missing")
            remove("ARM.F");
        testing::internal::CaptureStdout();
        int got = start(set);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, r.result) << r.what;
        if (r.output) {
            std::string expect = r.output;
            // For "AM: %E/AEMAT.F: CANNOT OPEN" the marker is found at 4 and its two characters
            // give way to the engine path.
            size_t at = expect.find("%E");
            if (at != std::string::npos)
                expect.replace(at, 2, engine);
            EXPECT_NE(out.find(expect), std::string::npos) << r.what << ": " << out;
        }
        if (r.box) {
            // Guards the dereference on the next line; a failure here ends the whole test,
            // including the rows still to come.
            ASSERT_NE(box_last(), nullptr) << r.what;
            EXPECT_STREQ(box_last()->text, r.box) << r.what;
        }
        if (w == "ANPS1.F damaged") {
            // The start succeeds with a damaged table, which is then left with no rows.
            EXPECT_EQ(am_decision_table(AM_F_ANPS1)->rows, 0);
        }
    }
}

TEST_F(AmInit, PathsThatDoNotFitAreRefused)
{
    // One path of this length is far below the buffer size, so the overflow comes from several
    // paths adding up.
    std::string deep(AM_DIRBUF_SIZE / 10, 'd');
    testing::internal::CaptureStdout();
    am_set_engine_dir(deep.c_str());
    DicSet set = dicset();
    EXPECT_EQ(A_INIT(2, &set), -100);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ADIRBUF[3000] overflow"),
              std::string::npos);
}

// The table-parameter file: slots, directories and the five names.
TEST_F(AmInit, TableParameterFile)
{
    // Zero-filled, so an entry that no line of the file sets can be recognised as null.
    const char *slots[AM_TABLE_FILE_COUNT] = {}, *dirs[AM_TABLE_FILE_COUNT] = {};
    am_set_engine_dir(engine.c_str());
    testing::internal::CaptureStdout();
    // SetUp copies no ASETF, and its absence gives 0 rather than an error.
    EXPECT_EQ(am_read_asetf(slots, dirs), 0);
    testing::internal::GetCapturedStdout();
    // T3 and D3 fill index 3, while F2 fills name index 1. The blank in "my table.f" is dropped,
    // and the empty D4 leaves its entry null.
    std::ofstream(engine + "/ASETF")
        << "T3: my table.f\nD3:/tables\nF2:second\nX1:bad\nT99:far\nD4:\n";
    testing::internal::CaptureStdout();
    int r = am_read_asetf(slots, dirs);
    std::string out = testing::internal::GetCapturedStdout();
    // The two lines reported as illegal do not fail the read.
    ASSERT_EQ(r, 1) << out;
    EXPECT_STREQ(slots[3], "mytable.f");
    EXPECT_STREQ(dirs[3], "/tables");
    EXPECT_EQ(dirs[4], nullptr);
    EXPECT_STREQ(am_asetf_names[1], "second");
    EXPECT_NE(out.find("Illegal format: ASETF: line 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Illegal format: ASETF: line 5\n"), std::string::npos) << out;
    EXPECT_NE(out.find("* TABLE2         => second\n* TABLE3         => NULL\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("----------- SET TABLE PARAMETAR by ["), std::string::npos) << out;
    // An exhausted arena.
    am.arena_fill = AM_LOAD_ARENA_SIZE;
    testing::internal::CaptureStdout();
    // With the fill mark at the arena's size there is no room left for the names.
    EXPECT_EQ(am_read_asetf(slots, dirs), -100);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("#ERROR : Malloc ERROR(ON GET TABLE NAME SET AREA)"), std::string::npos)
        << out;
    // The names are global and outlive the test; the loop variable is a reference so that the
    // array entries themselves become null.
    for (const char *&n : am_asetf_names)
        n = nullptr;
}
