// A fresh directory per test and small helpers over the dictionary files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/db/dic_lock.h"

// The lock token of a process that has ended.
inline int32_t dead_token()
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return static_cast<int32_t>(pid % 64000);
}

class DicTest : public testing::Test {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zk-dicdb-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        base = dir + "/user";
        d_errno = 0;
        // Syncs guard against power loss, which no test here simulates.
        dic_set_sync(0);
        // A lock held by another handle of the test is refused after a
        // short wait; the tests of waiting set the real pause.
        dic_set_lock_pause(30);
    }
    void TearDown() override
    {
        dic_set_lock_pause(1500);
        dic_set_sync(2);
        dic_reset();
        datasz_reset();
        std::filesystem::remove_all(dir);
    }
    std::string path(const char *ext) const { return base + ext; }
    std::vector<unsigned char> read_file(const char *ext) const
    {
        std::ifstream f(path(ext), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    void write_file(const char *ext, const std::vector<unsigned char> &bytes) const
    {
        std::ofstream f(path(ext), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char *>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    // Only the two files of the dictionary, with these contents.
    void restore(const std::vector<unsigned char> &bt, const std::vector<unsigned char> &dt)
    {
        for (const auto &e : std::filesystem::directory_iterator(dir))
            std::filesystem::remove(e.path());
        write_file(".bt", bt);
        write_file(".dt", dt);
        chmod(path(".bt").c_str(), 0600);
        chmod(path(".dt").c_str(), 0600);
    }
    DicHandle *create_and_open(const char *mode = "t")
    {
        EXPECT_EQ(create_user_dict(base.c_str()), 1);
        return D_Open(base.c_str(), mode, "");
    }

    std::string dir, base;
};
