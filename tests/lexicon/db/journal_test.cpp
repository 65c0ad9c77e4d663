// The rollback journal and what a writer finds when it takes the lock: a
// dead writer's journal, damage, lock temporaries; file permissions.
#include <sys/stat.h>

#include <csignal>
#include <cstring>

#include "core/bytes.h"
#include "db_fixture.h"
#include "lexicon/db/dic_journal.h"
#include "platform/message_box.h"

namespace {

class Journal : public DicTest {
  protected:
    // A writer that dies after `writes` system changes of inserting ekey2
    // into a dictionary that holds ekey1 (its journal, the commit mark, then
    // the pages): its journal stays behind.
    void die_in_commit(int writes)
    {
        DicHandle *h = create_and_open("t");
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(D_BtInsert(h, "ekey1", "one", 3), 1);
        ASSERT_EQ(D_Close(h), 1);
        pid_t pid = fork();
        if (pid == 0) {
            static int left;
            left = writes;
            DicHandle *w = D_Open(base.c_str(), "t", "");
            dic_set_write_hook([] {
                if (--left == 0)
                    raise(SIGKILL);
            });
            D_BtInsert(w, "ekey2", "two", 3);
            _exit(0);
        }
        int status;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(dic_journal_exists(base.c_str()));
    }
};

}  // namespace

// A writer dead after its journal and one page write: the next open (for
// reading too) rolls its change back.
TEST_F(Journal, DeadWritersChangeIsRolledBack)
{
    for (const char *mode : {"r", "w", "t"}) {
        die_in_commit(3);
        DicHandle *h = D_Open(base.c_str(), mode, "");
        ASSERT_NE(h, nullptr) << mode;
        EXPECT_FALSE(dic_journal_exists(base.c_str())) << mode;
        char buf[16];
        EXPECT_EQ(D_SearchKey(h, "ekey1", buf, sizeof buf), 3) << mode;
        EXPECT_EQ(D_SearchKey(h, "ekey2", buf, sizeof buf), 0) << mode;
        long n;
        EXPECT_EQ(D_BtCheck(h, &n, nullptr, 0), 1) << mode;
        EXPECT_EQ(n, 1) << mode;
        EXPECT_EQ(D_Close(h), 1);
        dic_reset();
        std::filesystem::remove(path(".bt"));
        std::filesystem::remove(path(".dt"));
    }
}

// A reader that cannot roll the journal back reads through it: the half
// written change is invisible.
TEST_F(Journal, ReaderReadsThroughTheJournal)
{
    die_in_commit(3);
    std::filesystem::rename(path(".jn"), path(".jn.kept"));
    DicHandle *r = D_Open(base.c_str(), "r", "");
    ASSERT_NE(r, nullptr);
    char buf[16];
    EXPECT_EQ(D_SearchKey(r, "ekey2", buf, sizeof buf), 3);  // the torn page
    std::string kept = path(".jn.kept");
    ASSERT_EQ(dic_journal_view(r, kept.c_str()), 1);
    EXPECT_EQ(D_SearchKey(r, "ekey2", buf, sizeof buf), 0);
    EXPECT_EQ(D_SearchKey(r, "ekey1", buf, sizeof buf), 3);
    long n;
    EXPECT_EQ(D_BtCheck(r, &n, nullptr, 0), 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(D_Close(r), 1);
}

// A damaged dictionary is not written: the writer's open fails with the
// check's code, names the dictionary and the damage, and leaves the files
// as they were; readers still open it.
TEST_F(Journal, WriterRefusesADamagedDictionary)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    char key[8];
    for (int i = 0; i < 3; i++) {
        std::snprintf(key, sizeof key, "ek%d", i);
        ASSERT_EQ(D_BtInsert(h, key, "d", 1), 1);
    }
    uint32_t root = get_u32be(dic_bt_header(h) + ctl_root);
    ASSERT_EQ(D_Close(h), 1);
    auto bt = read_file(".bt");
    uint32_t leaf = get_u32be(bt.data() + root + get_u16be(bt.data() + root + 10));
    size_t a = leaf + get_u16be(bt.data() + leaf + 10), b = leaf + get_u16be(bt.data() + leaf + 12);
    std::swap(bt[a + 5], bt[b + 5]);  // ek1 before ek0
    write_file(".bt", bt);
    const auto dt = read_file(".dt");
    box_reset();
    for (const char *mode : {"t", "w"}) {
        EXPECT_EQ(D_Open(base.c_str(), mode, ""), nullptr) << mode;
        EXPECT_EQ(d_errno, DERR_KEY_NUMBER) << mode;
        std::string text = dic_damage_text();
        EXPECT_NE(text.find(base), std::string::npos) << text;
        EXPECT_NE(text.find("keys out of order"), std::string::npos) << text;
    }
    EXPECT_EQ(read_file(".bt"), bt);
    EXPECT_EQ(read_file(".dt"), dt);
    EXPECT_FALSE(std::filesystem::exists(path(".lk")));
    DicHandle *r = D_Open(base.c_str(), "r", "");
    EXPECT_NE(r, nullptr);
}

// Lock temporaries of processes that died are removed when the lock is next
// taken; a live process's temporary stays.
TEST_F(Journal, StrayLockTemporariesOfDeadProcessesGo)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    auto put_temp = [&](const char *suffix, const void *token, size_t n) {
        std::string p = path(".lk.") + suffix;
        FILE *f = std::fopen(p.c_str(), "wb");
        std::fwrite(token, 1, n, f);
        std::fclose(f);
        return p;
    };
    int32_t dead = dead_token(), live = static_cast<int32_t>(getpid() % 64000);
    std::string d = put_temp("aB3dE9", &dead, 4), e = put_temp("zzzzzz", &dead, 0),
                l = put_temp("Qq1Qq1", &live, 4), other = put_temp("toolong1", &dead, 4);
    DicHandle *h = D_Open(base.c_str(), "t", "");
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(std::filesystem::exists(d));
    EXPECT_FALSE(std::filesystem::exists(e));
    EXPECT_TRUE(std::filesystem::exists(l));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(D_Close(h), 1);
}

// A user's dictionary is private however the process's mask is set; the
// engine's dictionaries are readable by every user.
TEST_F(Journal, PermissionsOfNewDictionaries)
{
    mode_t old = umask(077);
    struct Row {
        const char *name;
        char kind;
        unsigned mode;
    } rows[] = {
        {"/user", 'P', 0600}, {"/basic", '1', 0644}, {"/manage", '2', 0644}, {"/tech", 'S', 0644}};
    for (const Row &r : rows) {
        std::string b = dir + r.name;
        ASSERT_EQ(create_dictionary(b.c_str(), "EJ", r.kind, r.kind == 'P' ? 101 : 3), 1);
        for (const char *ext : {".bt", ".dt"}) {
            struct stat st;
            ASSERT_EQ(stat((b + ext).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, r.mode) << r.name << ext;
        }
    }
    umask(old);
}

// A whole transaction of several calls reaches the files at its end, and a
// failed one leaves nothing, the in-memory headers included.
TEST_F(Journal, FailedTransactionLeavesNothing)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    unsigned char before[128];
    std::memcpy(before, dic_bt_header(h), 128);
    dic_begin(h);
    char key[300];
    for (int i = 0; i < 30; i++) {
        std::snprintf(key, sizeof key, "e%03d%0200d", i, 0);
        ASSERT_EQ(D_BtInsert(h, key, "x", 1), 1);
    }
    EXPECT_EQ(read_file(".bt").size(), 6144u);  // nothing written yet
    EXPECT_EQ(dic_end(h, -1), -1);
    EXPECT_EQ(std::memcmp(before + 4, dic_bt_header(h) + 4, 4), 0);  // the root
    EXPECT_EQ(get_u32be(dic_bt_header(h)), 6144u);
    long n;
    EXPECT_EQ(D_BtCheck(h, &n, nullptr, 0), 1);
    EXPECT_EQ(n, 0);
    dic_begin(h);
    for (int i = 0; i < 30; i++) {
        std::snprintf(key, sizeof key, "e%03d%0200d", i, 0);
        ASSERT_EQ(D_BtInsert(h, key, "x", 1), 1);
    }
    EXPECT_EQ(dic_end(h, 1), 1);
    EXPECT_GT(read_file(".bt").size(), 6144u);
    EXPECT_EQ(D_BtCheck(h, &n, nullptr, 0), 1);
    EXPECT_EQ(n, 30);
    EXPECT_EQ(D_Close(h), 1);
}
