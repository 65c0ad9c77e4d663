/*
 * Checks how environment variables pick the settings and temporary folders, how a bare file name
 * is joined to the settings folder, and that a result too long for its buffer is refused. The
 * later tests work on real files in scratch folders under the build folder and cover the creation,
 * naming and locking of temporary files and the sweep of those left by ended processes. The
 * environment belongs to the whole process, so each test that changes it holds an EnvGuard.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Restores an environment variable when the test ends.
class EnvGuard {
  public:
    // The guard keeps the pointer and not a copy, so the name must outlive it; the tests pass
    // string literals.
    explicit EnvGuard(const char *name) : name_(name)
    {
        // A later setenv may overwrite what getenv points to, so the value is copied at once.
        const char *v = std::getenv(name);
        had_ = v != nullptr;
        if (had_)
            old_ = v;
    }
    ~EnvGuard()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    // Null removes the variable while "" sets it to an empty value; the tables below use both.
    void set(const char *v)
    {
        if (v)
            setenv(name_, v, 1);
        else
            unsetenv(name_);
    }

  private:
    const char *name_;
    // Tells an unset variable from an empty one, as old_ is empty in both cases but they are
    // restored by different calls.
    bool had_;
    std::string old_;
};

TEST(Folders, ConfigDirFollowsXdgThenHome)
{
    EnvGuard xdg("XDG_CONFIG_HOME"), home("HOME");
    // A relative XDG_CONFIG_HOME is passed over like an unset or empty one and HOME takes its
    // place. With HOME missing or relative as well, there is no folder to name and the call fails.
    struct Case {
        const char *xdg, *home, *want;  // want none: -1
    } cases[] = {
        {"/x/cfg", "/home/u", "/x/cfg/zembrik"},
        {nullptr, "/home/u", "/home/u/.config/zembrik"},
        {"", "/home/u", "/home/u/.config/zembrik"},
        {"relative/cfg", "/home/u", "/home/u/.config/zembrik"},
        {nullptr, nullptr, nullptr},
        {nullptr, "relative", nullptr},
    };
    for (const Case &c : cases) {
        xdg.set(c.xdg);
        home.set(c.home);
        char buf[folder_path_capacity];
        int r = config_dir(buf, sizeof buf);
        if (!c.want) {
            EXPECT_EQ(r, -1) << (c.home ? c.home : "(no home)");
            continue;
        }
        ASSERT_EQ(r, 1);
        EXPECT_STREQ(buf, c.want);
    }
    xdg.set("/x/cfg");
    // "/x/cfg/zembrik" takes 14 bytes and the NUL, so ten are too few; the call fails instead of
    // cutting the path.
    char small[10];
    EXPECT_EQ(config_dir(small, sizeof small), -1);
}

TEST(Folders, SettingsFileNames)
{
    EnvGuard xdg("XDG_CONFIG_HOME");
    xdg.set("/x/cfg");
    // Only a name without a slash is put in the settings folder. A path, absolute or relative,
    // comes back as it is, and an empty name is refused.
    struct Case {
        const char *name, *want;
    } cases[] = {
        {"DORUVURO.INI", "/x/cfg/zembrik/DORUVURO.INI"},
        {"/etc/z/zembrej.ini", "/etc/z/zembrej.ini"},
        {"sub/a.ini", "sub/a.ini"},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        char buf[folder_path_capacity];
        int r = config_file_path(c.name, buf, sizeof buf);
        EXPECT_EQ(r, c.want ? 1 : -1) << c.name;
        if (c.want) {
            EXPECT_STREQ(buf, c.want);
        }
    }
    // "/x/cfg/zembrik/" and the name: 23 bytes and the NUL fit 24, one more does not.
    char small[24];
    EXPECT_EQ(config_file_path("12345678", small, sizeof small), 1);
    EXPECT_STREQ(small, "/x/cfg/zembrik/12345678");
    EXPECT_EQ(config_file_path("123456789", small, sizeof small), -1);
    // A path that is passed through obeys the same limit: 5 and 19 bytes make 24, which leaves no
    // room for the NUL.
    EXPECT_EQ(config_file_path("/etc/1234567890123456789", small, sizeof small), -1);
}

TEST(Folders, ConfigDirEnsureMakesTheFolder)
{
    EnvGuard xdg("XDG_CONFIG_HOME");
    std::string base = std::string(ZK_BINARY_DIR) + "/test-scratch-XXXXXX";
    // mkdtemp writes the chosen name over the six X in place and makes the folder, so base must be
    // a writable string.
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    std::string cfg = base + "/deeper/cfg";
    // Neither deeper nor cfg exists yet, so the whole chain of folders has to be made.
    xdg.set(cfg.c_str());
    char buf[folder_path_capacity];
    ASSERT_EQ(config_dir_ensure(buf, sizeof buf), 1);
    struct stat st;
    ASSERT_EQ(stat(buf, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(config_dir_ensure(buf, sizeof buf), 1);  // already there
    std::string cmd = "rm -rf '" + base + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(Folders, TempDirFollowsTmpdir)
{
    EnvGuard tmp("TMPDIR");
    // The result ends in exactly one slash, so a file name can be appended directly. A relative
    // TMPDIR counts as none.
    struct Case {
        const char *tmpdir, *want;
    } cases[] = {
        {nullptr, "/tmp/"},
        {"/var/t", "/var/t/"},
        {"/var/t/", "/var/t/"},
        {"rel", "/tmp/"},
    };
    for (const Case &c : cases) {
        tmp.set(c.tmpdir);
        char buf[folder_path_capacity];
        ASSERT_EQ(temp_dir(buf, sizeof buf), 1);
        EXPECT_STREQ(buf, c.want);
    }
}

TEST(Folders, TempFilesAreNewPrivateAndDistinct)
{
    std::string dir = std::string(ZK_BINARY_DIR) + "/test-scratch-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    // Without a mask the modes seen below come from the creating call alone; a mask such as 077
    // would turn 0666 into 0600 and hide a wrong mode.
    mode_t old = umask(0);
    char a[folder_path_capacity], b[folder_path_capacity];
    ASSERT_EQ(temp_file_name(dir.c_str(), "ZEMBR", a, sizeof a), 1);
    ASSERT_EQ(temp_file_name((dir + "/").c_str(), "ZEMBR", b, sizeof b), 1);
    umask(old);
    EXPECT_STRNE(a, b);
    std::string prefix = dir + "/ZEMBR";
    EXPECT_EQ(std::string(a).compare(0, prefix.size(), prefix), 0) << a;
    struct stat st;
    ASSERT_EQ(stat(a, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);

    // The kept descriptor reads and writes the new file itself.
    char d[folder_path_capacity];
    int fd = temp_file_create(dir.c_str(), "ZEMBR", d, sizeof d);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "ab", 2), 2);
    char back[2] = {};
    // pread takes its own offset, so it reads from the start although the write left the file
    // position at 2.
    EXPECT_EQ(pread(fd, back, 2, 0), 2);
    EXPECT_EQ(std::string(back, 2), "ab");
    ASSERT_EQ(stat(d, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 2);
    close(fd);
    // A slash in the prefix would place the file in some other folder, so it is refused, here and
    // by temp_file_name below.
    EXPECT_EQ(temp_file_create(dir.c_str(), "a/b", d, sizeof d), -1);

    char c[folder_path_capacity];
    EXPECT_EQ(temp_file_name((dir + "/missing").c_str(), "ZEMBR", c, sizeof c), -1);
    EXPECT_EQ(temp_file_name(dir.c_str(), "a/b", c, sizeof c), -1);
    // Eight bytes cannot hold even the folder, and a cut name is not handed out.
    EXPECT_EQ(temp_file_name(dir.c_str(), "ZEMBR", c, 8), -1);
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(Folders, TempNamesAreUnpredictableAndCarryTheirOwner)
{
    std::string dir = std::string(ZK_BINARY_DIR) + "/test-scratch-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    // DIR/ZEMBR<pid>-<16 upper-case hex digits>.tmp
    const std::string head = dir + "/ZEMBR" + std::to_string(getpid()) + "-";
    auto has_form = [&](const std::string &name) {
        // The 20 bytes after the head are 16 digits and ".tmp". The size is tested first, so the
        // compares and the loop stay inside the string.
        if (name.size() != head.size() + 20 || name.compare(0, head.size(), head) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            return false;
        for (std::size_t i = head.size(); i < head.size() + 16; ++i)
            if (!std::isdigit((unsigned char)name[i]) && (name[i] < 'A' || name[i] > 'F'))
                return false;
        return true;
    };
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        char n[folder_path_capacity];
        int fd = temp_file_create(dir.c_str(), "ZEMBR", n, sizeof n);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(has_form(n)) << n;
        // Successive names share nothing but the pid: no counter to guess.
        std::string tail = std::string(n).substr(std::string(n).size() - 20);
        // Looks for the first 8 of the 16 digits in the tails gathered so far. A counter in the
        // low digits would leave these eight unchanged and so be found.
        EXPECT_EQ(seen.find(tail.substr(0, 8)), std::string::npos) << n;
        seen += tail;
        // The creator holds the file locked while it is open.
        int other = open(n, O_RDONLY);
        // flock belongs to the open file description, and the second open made a new one, so the
        // request conflicts even within one process. LOCK_NB makes it fail instead of wait.
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        close(other);
        close(fd);
    }
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(Folders, SweepRemovesOnlyTheOwnFilesOfDeadProcesses)
{
    std::string dir = std::string(ZK_BINARY_DIR) + "/test-scratch-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    // A pid that is surely gone: a child that has ended and been reaped.
    pid_t dead = fork();
    // _exit skips the exit handlers and does not flush the buffers copied from the parent, so no
    // test output appears twice.
    if (dead == 0)
        _exit(0);
    // An ended child keeps its pid until it is reaped, so the wait must come before the sweep.
    waitpid(dead, nullptr, 0);
    // The parent of the test process serves as another process that is still running.
    std::string d = std::to_string(dead), live = std::to_string(getppid());
    auto make = [&](const std::string &name) {
        std::ofstream(dir + "/" + name) << "the user's text";
        return dir + "/" + name;
    };
    // This file has the right prefix, all 16 digits, a dead pid and no lock. The next four each
    // miss just one of these, so each condition is tested alone.
    std::string gone = make("ZEMBR" + d + "-0123456789ABCDEF.tmp");
    std::string running = make("ZEMBR" + live + "-0123456789ABCDEF.tmp");
    std::string locked = make("ZEMBR" + d + "-FEDCBA9876543210.tmp");
    std::string other_name = make("ZEMBR" + d + "-0123.tmp");
    std::string other_prefix = make("KEEP" + d + "-0123456789ABCDEF.tmp");
    std::string target = make("target");
    std::string link = dir + "/ZEMBR" + d + "-00000000000000AA.tmp";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    char own[folder_path_capacity];
    int own_fd = temp_file_create(dir.c_str(), "ZEMBR", own, sizeof own);
    ASSERT_GE(own_fd, 0);
    // The lock lasts as long as hold is open and marks the file as in use although its pid is
    // dead.
    int hold = open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(flock(hold, LOCK_EX), 0);

    EXPECT_EQ(temp_sweep_dead(dir.c_str(), "ZEMBR"), 1);
    struct Case {
        std::string path;
        bool kept;
    } cases[] = {{gone, false},        {running, true}, {locked, true}, {other_name, true},
                 {other_prefix, true}, {target, true},  {own, true}};
    for (const Case &c : cases)
        EXPECT_EQ(access(c.path.c_str(), F_OK) == 0, c.kept) << c.path;
    struct stat st;
    // lstat looks at the link itself; access, as used above, would follow it to the target.
    EXPECT_EQ(lstat(link.c_str(), &st), 0) << "a link is never followed nor removed";
    // This releases the lock, which makes that file the one the second sweep may remove.
    close(hold);
    close(own_fd);
    // Another user's file is never touched (root can make one).
    if (getuid() == 0) {
        std::string foreign = make("ZEMBR" + d + "-1111111111111111.tmp");
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_EQ(temp_sweep_dead(dir.c_str(), "ZEMBR"), 1) << "only the unlocked own file";
        EXPECT_EQ(access(foreign.c_str(), F_OK), 0);
    }
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
