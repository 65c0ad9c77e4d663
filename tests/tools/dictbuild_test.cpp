/*
 * Runs the dictionary builder as a separate program and judges it from outside. Each test gets its
 * own scratch directory for sources and output, and run() turns a command line into an exit status
 * and the error text. The results are then opened with the dictionary reader, compared byte for
 * byte between builds, or, for bad sources, checked for the right message and for files left
 * behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/symbols.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/dic_fields.h"
#include "lexicon/record_read.h"

namespace {

const std::string tool = std::string(ZK_BINARY_DIR) + "/tools/zembrik-dictbuild/zembrik-dictbuild";
const std::string fixtures = std::string(ZK_FIXTURES_DIR) + "/dictbuild";
const std::string codes = std::string(ZK_SOURCE_DIR) + "/data/conncodes/conncodes.txt";

class DictBuild : public testing::Test {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zk-dictbuild-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        // A failed ASSERT can leave a test before its D_Close, so the reader's state is reset
        // before the files are removed.
        dic_reset();
        datasz_reset();
        std::filesystem::remove_all(dir);
    }
    // Runs the builder; its exit status, its error output in err.
    int run(const std::string &args, std::string &err)
    {
        std::string log = dir + "/stderr.txt";
        // A fixed date keeps the clock out of the output; the byte comparison of two builds
        // depends on it.
        std::string cmd = tool + " --date 1700000000 --codes " + codes + " " + args + " 2> " + log;
        int st = std::system(cmd.c_str());
        std::ifstream f(log);
        err.assign(std::istreambuf_iterator<char>(f), {});
        // Removed so that tests which list the directory find only what they or the builder put
        // there.
        std::filesystem::remove(log);
        // A builder ended by a signal gives -1, which cannot be mistaken for success.
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // A file that cannot be opened reads as empty, so callers comparing two results must first
    // make sure that one has content.
    std::vector<char> bytes(const std::string &path)
    {
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    std::string write_source(const std::string &name, const std::string &text)
    {
        std::string p = dir + "/" + name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the builder starts.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string dir;
};

TEST_F(DictBuild, BuiltDictionariesOpenAsBasicAndManagement)
{
    // The kind is the one read back from the opened dictionary. Keys are searched with an "e"
    // before the headword: "of" is looked up as "eof".
    struct Case {
        const char *source, *base, kind;
        const char *key;
    } cases[] = {
        {"basic.src", "EJIDIC", '1', "ewent"},
        {"mgmt.src", "EJKDIC", '2', "e_noun"},
    };
    // The symbols and field tables are set up once, before the first dictionary is opened.
    ASSERT_GE(sym_init_preset(), 0);
    D_InitFields();
    for (const Case &c : cases) {
        std::string err;
        ASSERT_EQ(run("--out " + dir + "/" + c.base + " " + fixtures + "/" + c.source, err), 0)
            << err;
        // The reader takes the base path without an extension, the same one given to --out; the
        // builder adds .bt and .dt.
        DicHandle *h = D_Open((dir + "/" + c.base).c_str(), "r", "EJ");
        ASSERT_NE(h, nullptr) << c.base << " d_errno " << d_errno;
        EXPECT_EQ(h->kind[0], c.kind);
        EXPECT_EQ(h->revision, 3);
        unsigned char kd[2048];
        EXPECT_GT(D_SearchKey(h, c.key, kd, sizeof kd), 0) << c.key;
        long keys = 0;
        EXPECT_EQ(D_BtCheck(h, &keys, nullptr, 0), 1);
        long blocks = 0;
        EXPECT_EQ(D_CheckBlocks(h, &blocks, nullptr, 0), 1);
        EXPECT_EQ(D_Close(h), 1);
    }
    // the pairs named in the source reach the scan: "of" carries PREP_R=PREP
    DicHandle *h = D_Open((dir + "/EJIDIC").c_str(), "r", "EJ");
    ASSERT_NE(h, nullptr);
    unsigned char kd[2048];
    ASSERT_GT(D_SearchKey(h, "eof", kd, sizeof kd), 0);
    EXPECT_EQ(kd[0], 2);
    // Puts four bytes together, highest first. The expected value has 8 in the upper half and 23
    // in the lower, so the bytes are 0, 8, 0, 23.
    EXPECT_EQ(kd[1 + 0] * 0x1000000 + kd[2] * 0x10000 + kd[3] * 0x100 + kd[4], (8 << 16) | 23);
    EXPECT_GT(D_SearchKey(h, "epoints^of^view", kd, sizeof kd), 0);
    EXPECT_GT(D_SearchKey(h, "edove", kd, sizeof kd), 0);
    D_Close(h);
}

TEST_F(DictBuild, RebuildIsByteIdentical)
{
    std::string err;
    // Built alone, these sources give kinds 1 and 2, and files that disagree on the kind are
    // refused; --kind 1 settles it for the pair.
    ASSERT_EQ(
        run("--kind 1 --out " + dir + "/A " + fixtures + "/basic.src " + fixtures + "/mgmt.src",
            err),
        0)
        << err;
    // A second directory lets the base name stay "A", so a difference could not come from the
    // name.
    std::filesystem::create_directory(dir + "/again");
    ASSERT_EQ(run("--kind 1 --out " + dir + "/again/A " + fixtures + "/basic.src " + fixtures +
                      "/mgmt.src",
                  err),
              0)
        << err;
    // "-" reads a source from standard input: the same dictionary again.
    std::filesystem::create_directory(dir + "/stdin");
    ASSERT_EQ(run("--kind 1 --out " + dir + "/stdin/A " + fixtures + "/basic.src - <" + fixtures +
                      "/mgmt.src",
                  err),
              0)
        << err;
    for (const char *ext : {".bt", ".dt"}) {
        std::vector<char> a = bytes(dir + "/A" + ext), b = bytes(dir + "/again/A" + ext);
        // Two missing files would both read as empty and compare equal.
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << ext << " differs";
        EXPECT_TRUE(a == bytes(dir + "/stdin/A" + ext))
            << ext << " differs when read from standard input";
    }
    for (const auto &e : std::filesystem::directory_iterator(dir + "/again"))
        EXPECT_TRUE(e.path().extension() == ".bt" || e.path().extension() == ".dt")
            << "left behind: " << e.path();
}

TEST_F(DictBuild, BadLinesAreReportedAndNothingIsLeft)
{
    // The expected text starts with the file and line blamed. A fault in a line names that line; a
    // missing cp line shows only when the entry is over and names the line where the entry began,
    // 1 and not 2.
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"entry x\n  s ECTA=N\n", "bad.src:2: unknown attribute \"ECTA\""},
        {"entry x\n  cp x_1\n", "bad.src:2: cp before the entry's first s line"},
        {"entry x\n  s +NOPE\n", "bad.src:2: unknown template \"+NOPE\""},
        {"entry x\n  s ECAT=N\n", "bad.src:1: entry has no cp line"},
        {"entry x\n  s ECAT=N\n  cp a\nentry x\n", "bad.src:4: headword \"x\" already given at"},
        {"entry x\n  s ECAT=N\n  cp a\nentry y\n  s ECAT=N\n  cp a\n",
         "bad.src:6: CP name \"a\" already used"},
        {"entry x\n  s SB{ OCN=NOPE=N }\n", "bad.src:2: unknown right connection code \"NOPE\""},
        {"entry x\n  s ECAT=\"N\n", "bad.src:2: unterminated quoted value"},
        {"entry x\n  s ECAT=N\n  cp a b-c\n", "bad.src:3:"},
        {"%kind 7\n", "bad.src:1: kind must be 1, 2, P or S"},
        {"  s ECAT=N\n", "bad.src:1: \"s\" before the first entry"},
    };
    for (const Case &c : cases) {
        std::string src = write_source("bad.src", c.text);
        std::string err;
        EXPECT_NE(run("--out " + dir + "/OUT " + src, err), 0) << c.text;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.text << "\n" << err;
        // run() has already removed its log, so anything beside the source was left by the failed
        // build.
        for (const auto &e : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(e.path().filename(), "bad.src") << "left behind: " << e.path();
    }
    // two files that disagree on the kind
    std::string a = write_source("a.src", "%kind 1\nentry x\n  s ECAT=N\n  cp a\n");
    std::string b = write_source("b.src", "%kind 2\nentry y\n  s ECAT=N\n  cp b\n");
    std::string err;
    EXPECT_NE(run("--out " + dir + "/OUT " + a + " " + b, err), 0);
    EXPECT_NE(err.find("b.src:1: kind 2 differs from 1"), std::string::npos) << err;
    // a failed rebuild leaves the old dictionary as it was
    ASSERT_EQ(run("--out " + dir + "/OUT " + a, err), 0) << err;
    // Taken before the failing build, which writes to the same base path.
    std::vector<char> before = bytes(dir + "/OUT.dt");
    std::string bad = write_source("c.src", "entry x\n  s ECTA=N\n");
    EXPECT_NE(run("--out " + dir + "/OUT " + bad, err), 0);
    EXPECT_TRUE(bytes(dir + "/OUT.dt") == before);
}

}  // namespace
