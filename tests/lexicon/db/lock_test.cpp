#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "db_fixture.h"

using Locking = DicTest;

namespace {

// One byte through a pipe, so the two processes take turns.
void say(int fd) { ASSERT_EQ(write(fd, "x", 1), 1); }
void await(int fd)
{
    char c;
    ASSERT_EQ(read(fd, &c, 1), 1);
}

}  // namespace

// Two processes contend for one dictionary: the lock decides.
TEST_F(Locking, TwoProcessesTakeTurns)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    pid_t pid = fork();
    if (pid == 0) {
        DicHandle *h = D_Open(base.c_str(), "t", "");
        int ok = h && D_BtInsert(h, "echild", "c", 1) == 1;
        say(to_parent[1]);
        await(to_child[0]);
        ok = ok && D_Close(h) == 1;
        say(to_parent[1]);
        _exit(ok ? 0 : 1);
    }
    await(to_parent[0]);
    EXPECT_EQ(D_Open(base.c_str(), "t", ""), nullptr);
    EXPECT_EQ(d_errno, DERR_FILE_LOCKED);
    DicHandle *w = D_Open(base.c_str(), "w", "");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(D_Lock(w, 3), -1);
    EXPECT_EQ(d_errno, DERR_FILE_LOCKED);
    DicHandle *r = D_Open(base.c_str(), "r", "");
    ASSERT_NE(r, nullptr);
    say(to_child[1]);
    await(to_parent[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    DicHandle *t = D_Open(base.c_str(), "t", "");
    ASSERT_NE(t, nullptr);
    char buf[4];
    EXPECT_EQ(D_SearchKey(t, "echild", buf, sizeof buf), 1);
    EXPECT_EQ(D_SearchKey(r, "echild", buf, sizeof buf), 1);
    EXPECT_EQ(D_Close(t), 1);
    EXPECT_EQ(D_Lock(w, 3), 1);
    EXPECT_EQ(D_Unlock(w), 1);
}

// A writer killed while it holds the lock: the next writer recovers the lock
// and keeps every page the dead writer appended.
TEST_F(Locking, LockOfAKilledWriterIsRecovered)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    pid_t pid = fork();
    if (pid == 0) {
        DicHandle *h = D_Open(base.c_str(), "t", "");
        char key[16];
        for (int i = 0; h && i < 3000; i++) {
            std::snprintf(key, sizeof key, "e%05d", i);
            if (D_BtInsert(h, key, "dead", 4) != 1)
                _exit(1);
        }
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(std::filesystem::exists(path(".lk")));
    DicHandle *r = D_Open(base.c_str(), "r", "");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(D_GetLockFlag(r), dic_flags_locked);

    DicHandle *h = D_Open(base.c_str(), "t", "");
    ASSERT_NE(h, nullptr) << d_errno;
    char key[16], buf[8];
    for (int i = 0; i < 3000; i++) {
        std::snprintf(key, sizeof key, "e%05d", i);
        ASSERT_EQ(D_SearchKey(h, key, buf, sizeof buf), 4) << key;
    }
    for (int i = 3000; i < 6000; i++) {
        std::snprintf(key, sizeof key, "e%05d", i);
        ASSERT_EQ(D_BtInsert(h, key, "live", 4), 1) << key;
    }
    long keys;
    EXPECT_EQ(D_BtCheck(h, &keys, nullptr, 0), 1);
    EXPECT_EQ(keys, 6000);
    EXPECT_EQ(D_Close(h), 1);
    EXPECT_FALSE(std::filesystem::exists(path(".lk")));
    EXPECT_EQ(D_GetLockFlag(r), dic_flags_free);
}

TEST_F(Locking, LockFileHoldsTheTokenAndPermissionIsChecked)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    auto lk = read_file(".lk");
    ASSERT_EQ(lk.size(), 4u);
    int32_t token;
    std::memcpy(&token, lk.data(), 4);
    EXPECT_EQ(token, getpid() % 64000);
    EXPECT_EQ(D_CheckPermission("no-slash"), access(".", W_OK) == 0 ? 1 : -1);
    EXPECT_EQ(D_CheckPermission("/nonexistent-dir/x.lk"), -1);
    char buf[dic_lock_path_size];
    EXPECT_EQ(D_LockFileName("/nonexistent-dir/x", buf), -1);
    EXPECT_EQ(d_errno, DERR_NOT_PERMITTED);
    // A lock file of a live process is never taken for stale.
    EXPECT_EQ(dic_break_stale_lock(path(".lk").c_str()), 0);
    EXPECT_EQ(D_Close(h), 1);
}

// A full disk while the lock is taken is told as such, with the system's
// reason; a lock held by nobody is taken over whatever its token says.
TEST_F(Locking, FullDiskWhileLockingAndAStaleTokenOfALiveProcess)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    dic_set_fault(1, ENOSPC);
    EXPECT_EQ(D_Open(base.c_str(), "t", ""), nullptr);
    EXPECT_EQ(d_errno, DERR_LOCK_FILE);
    EXPECT_STREQ(d_sysreason(), std::strerror(ENOSPC));
    dic_set_fault(0, 0);
    // A dead writer's lock file and flags, with the token of a live
    // process (this one's).
    int32_t live = static_cast<int32_t>(getpid() % 64000);
    write_file(".lk", {reinterpret_cast<unsigned char *>(&live),
                       reinterpret_cast<unsigned char *>(&live) + 4});
    for (const char *ext : {".bt", ".dt"}) {
        auto b = read_file(ext);
        b[44] = '*';
        write_file(ext, b);
    }
    DicHandle *h = D_Open(base.c_str(), "t", "");
    ASSERT_NE(h, nullptr) << d_errno;
    EXPECT_EQ(D_BtInsert(h, "ekey", "k", 1), 1);
    EXPECT_EQ(D_Close(h), 1);
    EXPECT_FALSE(std::filesystem::exists(path(".lk")));
}

// Writers that take turns wait for each other instead of failing: four
// processes, each opening the dictionary for every one of its changes.
TEST_F(Locking, WritersTakingTurnsWaitForTheLock)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    dic_set_lock_pause(1500);
    constexpr int writers = 4, changes = 25;
    pid_t pids[writers];
    for (int w = 0; w < writers; w++) {
        pids[w] = fork();
        if (pids[w] == 0) {
            int refused = 0;
            for (int n = 0; n < changes; n++) {
                DicHandle *h = D_Open(base.c_str(), "t", "");
                if (!h) {
                    refused++;
                    continue;
                }
                char key[32];
                std::snprintf(key, sizeof key, "e%d-%d", w, n);
                if (D_BtInsert(h, key, "v", 1) != 1)
                    refused++;
                usleep(500);  // the lock is held a little while
                if (D_Close(h) != 1)
                    refused++;
            }
            _exit(refused);
        }
    }
    for (pid_t pid : pids) {
        int status;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "changes refused";
    }
    DicHandle *r = D_Open(base.c_str(), "r", "");
    ASSERT_NE(r, nullptr);
    long keys;
    EXPECT_EQ(D_BtCheck(r, &keys, nullptr, 0), 1);
    EXPECT_EQ(keys, writers * changes);
}
