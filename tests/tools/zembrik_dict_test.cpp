#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/bytes.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/record_block.h"

namespace {

// Runs the tool; its standard output and exit status.
std::string run_dict_tool(const std::string &args, int *status)
{
    std::string cmd = std::string(ZK_BINARY_DIR) + "/tools/zembrik-dict/zembrik-dict " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    int st = pclose(p);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

std::string block(char letter, int size)
{
    std::string b(static_cast<size_t>(size), '\0');
    b[0] = letter;
    put_u16be(size, b.data() + 2);
    put_u16be(size, b.data() + size - 2);
    return b;
}

}  // namespace

TEST(ZembrikDict, CreateListLookupCheck)
{
    char tmpl[] = "/tmp/zk-dicttool-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string base = std::string(tmpl) + "/user";
    int status;
    run_dict_tool("create " + base, &status);
    ASSERT_EQ(status, 0);
    run_dict_tool("create " + base, &status);
    EXPECT_EQ(status, 1);

    // A headword (Shift-JIS; UTF-8 on the command line) whose one entry points at an A-block, and a CP.
    DicHandle *h = D_Open(base.c_str(), "t", "");
    ASSERT_NE(h, nullptr);
    // A priority-only A-block of the key, padded to 40 bytes by its area.
    AblockDesc d;
    std::memset(&d, 0, sizeof d);
    d.key = "e\x88\x9F";
    d.key_len = 3;
    unsigned char prty[40 - 18] = {};
    put_u16be(sizeof prty, prty);
    d.prty = prty;
    std::string a(64, '\0');
    a.resize(static_cast<size_t>(D_MakeAdata(&d, reinterpret_cast<unsigned char *>(a.data()), 64)));
    ASSERT_EQ(a.size(), 40u);
    std::string g = block('G', 30);
    long at = D_AppendBlock(h, a.data(), static_cast<int>(a.size()));
    ASSERT_GT(at, 0);
    unsigned char kd[] = {0, 1, 0x01, 0, 0, 0, 0, 0, 0};  // no pairs, one own entry numbered 1
    put_u32be(static_cast<uint32_t>(at), kd + 4);
    ASSERT_EQ(D_BtInsert(h, "e\x88\x9F", kd, sizeof kd), 1);
    ASSERT_EQ(D_WriteG(h, "cCP1", g.data(), static_cast<int>(g.size())), 1);
    ASSERT_EQ(D_Close(h), 1);

    EXPECT_EQ(run_dict_tool("keys " + base, &status), "cCP1\ne\xE4\xBA\x9C\n");
    EXPECT_EQ(status, 0);
    std::string out = run_dict_tool("lookup --raw " + base + " e\xE4\xBA\x9C", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("entry: kind 0, number 1, A-block at 32896"), std::string::npos) << out;
    out = run_dict_tool("lookup --raw " + base + " cCP1", &status);
    EXPECT_NE(out.find("G-block at 33024"), std::string::npos) << out;
    run_dict_tool("lookup --raw " + base + " eabsent", &status);
    EXPECT_EQ(status, 1);
    out = run_dict_tool("check " + base, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind("2 keys, 2 blocks", 0), 0u) << out;

    // The A-block's trailer damaged: check finds it.
    FILE *f = std::fopen((base + ".dt").c_str(), "r+b");
    std::fseek(f, at + 38, SEEK_SET);
    std::fputc(0x7F, f);
    std::fclose(f);
    out = run_dict_tool("check " + base, &status);
    EXPECT_EQ(status, 1) << out;
    // Damage that no journal explains: repair says so, naming the dictionary,
    // and leaves the files alone.
    out = run_dict_tool("check --repair " + base, &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(base + ": "), std::string::npos) << out;
    EXPECT_NE(out.find("the journal does not repair it"), std::string::npos) << out;
    run_dict_tool("check --repair " + base + "-none", &status);
    EXPECT_EQ(status, 1);
    std::filesystem::remove_all(tmpl);
}

TEST(ZembrikDict, AddAndLookUpWords)
{
    char tmpl[] = "/tmp/zk-dictadd-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string base = std::string(tmpl) + "/user";
    int status;
    // Added words, the dictionary made by the first; lookup reaches a word by
    // its forms too.  (Japanese in UTF-8 written as bytes: narrow literals are
    // Shift-JIS here.)
    struct Case {
        std::string args;
        std::string lookup;
        std::string shows;
    } cases[] = {
        {"zorblet \xE3\x82\xBE\xE3\x83\xAB", "zorblets", "zorblet (noun): \xE3\x82\xBE\xE3\x83\xAB"},
        {"--pos=verb frobnicate \xE6\xB7\xB7\xE3\x81\x9C\xE3\x82\x8B", "frobnicated",
         "frobnicate (verb): \xE6\xB7\xB7\xE3\x81\x9C\xE3\x82\x8B"},
        {"\"snow globe\" \xE7\x90\x83 --pos noun", "\"snow globe\"", "snow globe (noun): \xE7\x90\x83"},
    };
    for (const Case &c : cases) {
        std::string out = run_dict_tool("add " + base + " " + c.args, &status);
        EXPECT_EQ(status, 0) << c.args << "\n" << out;
        out = run_dict_tool("lookup " + base + " " + c.lookup, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find(c.shows), std::string::npos) << out;
    }
    std::string out = run_dict_tool("check " + base, &status);
    EXPECT_EQ(status, 0) << out;
    out = run_dict_tool("lookup " + base + " absent", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "absent: not found\n");

    struct Bad {
        std::string args;
        int status;
        const char *says;
    } bad[] = {
        {"add " + base + " one", 2, "usage: add BASE ENGLISH JAPANESE"},
        {"add --pos=pronoun " + base + " x y", 2, "--pos: unknown value 'pronoun'"},
        {"add " + base + " zorblet \xE7\x90\x83", 1, "is already in the dictionary"},
        {"lookup /nonexistent/zz word", 1, "/nonexistent/zz: cannot open: the dictionary's files"},
        {"frob x", 2, "unknown command 'frob'"},
        {"--help", 0, "Usage: zembrik-dict create BASE"},
        {"--version", 0, "zembrik-dict (Zembrik/EJ"},
    };
    for (const Bad &b : bad) {
        out = run_dict_tool(b.args, &status);
        EXPECT_EQ(status, b.status) << b.args << "\n" << out;
        EXPECT_NE(out.find(b.says), std::string::npos) << b.args << "\n" << out;
    }
    std::filesystem::remove_all(tmpl);
}
