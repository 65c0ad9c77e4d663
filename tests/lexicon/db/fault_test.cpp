// Writes that fail instead of dying: from the J-th changing file call of a
// scripted run of writers on, every write fails (a full disk, a failing
// disk), for every J.  Afterwards the dictionary passes the check, holds
// exactly the changes whose calls said they were made, and takes the next
// writer's change.
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "db_fixture.h"
#include "write_script.h"

namespace {

// The dictionary before the script, and the script: each change is one
// writer that opens the dictionary, makes it and closes it, as `add` does.
std::vector<Op> before_ops()
{
    std::vector<Op> ops;
    for (int i = 0; i < 24; i++)
        ops.push_back({'i', long_key(i), "d" + std::to_string(i)});
    ops.push_back({'g', "cone", g_block(300, 'a')});
    return ops;
}

std::vector<Op> script()
{
    return {
        {'i', long_key(30), "n30"},
        {'i', long_key(31), "n31"},
        {'r', long_key(3), std::string(90, 'r')},
        {'g', "cone", g_block(200, 'b')},  // in place
        {'d', long_key(5), ""},
        {'g', "cone", g_block(700, 'c')},  // moved
        {'i', long_key(32), "n32"},
        {'g', "ctwo", g_block(150, 'd')},
        {'d', long_key(30), ""},
        {'i', long_key(33), "n33"},
    };
}

// What one writer of the script said: 1 made, 2 failed; and for a failure
// whether its message carried the system's reason.
struct Said {
    int status;
    int with_reason;
    int code;
};

class Faults : public DicTest {
  protected:
    void SetUp() override
    {
        DicTest::SetUp();
        said = static_cast<Said *>(
            mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(said, MAP_FAILED);
        ASSERT_EQ(create_user_dict(base.c_str()), 1);
        DicHandle *h = D_Open(base.c_str(), "t", "");
        ASSERT_NE(h, nullptr);
        for (const Op &op : before_ops()) {
            ASSERT_EQ(run_op(h, op), 1);
            apply(start, op);
        }
        ASSERT_EQ(D_Close(h), 1);
        bt0 = read_file(".bt");
        dt0 = read_file(".dt");
    }
    void TearDown() override
    {
        munmap(said, 4096);
        DicTest::TearDown();
    }

    void restore() { DicTest::restore(bt0, dt0); }

    // Runs the script in a child whose writes fail from the at-th changing
    // file call on (0: none); the number of changing calls it made.
    long run_script(long at, int err)
    {
        const std::vector<Op> ops = script();
        std::memset(said, 0, 4096);
        pid_t pid = fork();
        if (pid == 0) {
            dic_set_dry_sync(true);
            dic_set_sync(2);
            dic_set_fault(at, err);
            for (size_t i = 0; i < ops.size(); i++) {
                DicHandle *h = D_Open(base.c_str(), "t", "");
                bool made = h && run_op(h, ops[i]) >= 0;
                said[i].code = made ? 0 : d_errno;
                said[i].with_reason =
                    !made && d_sysreason() && std::strcmp(d_sysreason(), std::strerror(err)) == 0;
                if (h)
                    D_Close(h);
                said[i].status = made ? 1 : 2;
            }
            said[ops.size()].status = static_cast<int>(dic_file_calls());
            _exit(0);
        }
        int status;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return said[ops.size()].status;
    }

    // The check of a reader and the whole contents; "" or what is wrong.
    std::string inspect(Model *m)
    {
        DicHandle *h = D_Open(base.c_str(), "r", "");
        if (!h)
            return "open failed " + std::to_string(d_errno);
        long n;
        char why[160] = "";
        std::string bad;
        if (D_BtCheck(h, &n, why, sizeof why) < 0 || D_CheckBlocks(h, &n, why, sizeof why) < 0)
            bad = std::string("check failed: ") + why;
        Reading r{h, {}};
        if (bad.empty() && D_BtForEach(h, read_entry, &r) != 0)
            bad = "walk failed";
        D_Close(h);
        *m = r.m;
        return bad;
    }

    // Every point of one kind of failure; the damaged points, each reported.
    int every_point(int err, bool want_reasons)
    {
        const std::vector<Op> ops = script();
        restore();
        long total = run_script(0, 0);
        EXPECT_GT(total, 100);
        int damaged = 0;
        for (long j = 1; j <= total; j++) {
            restore();
            run_script(j, err);
            Model want = start;
            std::string bad;
            for (size_t i = 0; i < ops.size(); i++) {
                if (said[i].status == 1)
                    apply(want, ops[i]);
                else if (said[i].status != 2)
                    bad += " writer " + std::to_string(i) + " did not end";
                else if (want_reasons && !said[i].with_reason)
                    bad += " writer " + std::to_string(i) + " failed with " +
                           std::to_string(said[i].code) + " without the reason";
            }
            Model got;
            std::string found = inspect(&got);
            if (!found.empty())
                bad += " " + found;
            else if (got != want)
                bad += " the contents differ from what the writers said";
            // The next writer, without failures, makes its change.
            dic_set_sync(0);
            DicHandle *h = D_Open(base.c_str(), "t", "");
            if (!h || D_BtInsert(h, "enext", "x", 1) != 1 || D_Close(h) != 1)
                bad += " the next writer failed with " + std::to_string(d_errno);
            char x[4];
            if (!(h = D_Open(base.c_str(), "r", "")) || D_SearchKey(h, "enext", x, sizeof x) != 1)
                bad += " the next writer's change is not there";
            if (h)
                D_Close(h);
            if (!bad.empty()) {
                ADD_FAILURE() << strerror(err) << " from call " << j << ":" << bad;
                damaged++;
            }
        }
        RecordProperty(err == ENOSPC ? "enospc_points" : "eio_points", static_cast<int>(total));
        return damaged;
    }

    Said *said = nullptr;
    Model start;
    std::vector<unsigned char> bt0, dt0;
};

}  // namespace

TEST_F(Faults, FullDiskFromEveryCallOn) { EXPECT_EQ(every_point(ENOSPC, true), 0); }

TEST_F(Faults, FailingDiskFromEveryCallOn) { EXPECT_EQ(every_point(EIO, true), 0); }

// A writer whose undo failed keeps the journal for the next holder and
// writes nothing more: its later calls fail with the first failure's
// reason.
TEST_F(Faults, BrokenHandleRefusesLaterCommits)
{
    DicHandle *h = D_Open(base.c_str(), "t", "");
    ASSERT_NE(h, nullptr);
    dic_set_sync(0);
    // The journal is written (open, write), then the first file write
    // fails, and with it the undo.
    dic_set_fault(3, ENOSPC);
    EXPECT_EQ(D_BtInsert(h, "enew", "1", 1), -1);
    EXPECT_EQ(h->broken, 1);
    EXPECT_STREQ(d_sysreason(), std::strerror(ENOSPC));
    dic_set_fault(0, 0);
    EXPECT_TRUE(dic_journal_exists(base.c_str()));
    const auto jn = read_file(".jn");
    EXPECT_EQ(D_BtInsert(h, "eother", "2", 1), -1);
    EXPECT_EQ(d_errno, h->broken_code);
    EXPECT_EQ(D_Close(h), -1);
    EXPECT_EQ(read_file(".jn"), jn);
    EXPECT_FALSE(std::filesystem::exists(path(".lk")));
    Model m;
    EXPECT_EQ(inspect(&m), "");
    EXPECT_EQ(m, start);
    EXPECT_FALSE(dic_journal_exists(base.c_str()));
}
