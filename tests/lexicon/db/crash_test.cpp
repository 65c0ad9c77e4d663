// Writers that die at any moment: the dictionary they leave opens, passes
// the whole check and holds the changes of the calls that returned, or those
// and the one in flight.
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "db_fixture.h"
#include "lexicon/db/dic_journal.h"
#include "write_script.h"

namespace {

std::vector<Op> script()
{
    std::vector<Op> ops;
    for (int i = 0; i < 40; i++)
        ops.push_back({'i', long_key(i), "d" + std::to_string(i)});
    ops.push_back({'g', "cone", g_block(300, 'a')});
    ops.push_back({'g', "ctwo", g_block(100, 'b')});
    for (int i = 0; i < 40; i += 3)
        ops.push_back({'r', long_key(i), std::string(1 + i * 7, 'r')});
    ops.push_back({'g', "cone", g_block(200, 'c')});  // in place
    ops.push_back({'g', "ctwo", g_block(700, 'd')});  // moved
    for (int i = 1; i < 40; i += 2)
        ops.push_back({'d', long_key(i), ""});
    for (int i = 40; i < 50; i++)
        ops.push_back({'i', long_key(i), "n" + std::to_string(i)});
    return ops;
}

Model model_after(const std::vector<Op> &ops, size_t n)
{
    Model m;
    for (size_t i = 0; i < n && i < ops.size(); i++)
        apply(m, ops[i]);
    return m;
}

// The process ends itself after this many system changes (0: never).
struct Kill {
    long at;
    long count;
};
Kill kill_point;

void count_and_die()
{
    if (++kill_point.count == kill_point.at)
        kill(getpid(), SIGKILL);
}

class Crash : public DicTest {
  protected:
    void SetUp() override
    {
        DicTest::SetUp();
        shared = static_cast<long *>(
            mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(shared, MAP_FAILED);
    }
    void TearDown() override
    {
        munmap(shared, 4096);
        DicTest::TearDown();
    }

    // Opens the dictionary for writing, checks it whole and reads it; the
    // failure's description, or "" with the contents in *m.
    std::string inspect(Model *m)
    {
        DicHandle *h = D_Open(base.c_str(), "t", "");
        if (!h)
            return "open failed " + std::to_string(d_errno) + " " + dic_damage_text();
        long n;
        char why[160] = "";
        std::string bad;
        if (D_BtCheck(h, &n, why, sizeof why) < 0 || D_CheckBlocks(h, &n, why, sizeof why) < 0)
            bad = std::string("check failed: ") + why;
        Reading r{h, {}};
        if (bad.empty() && D_BtForEach(h, read_entry, &r) != 0)
            bad = "walk failed";
        if (D_Close(h) != 1)
            bad += " close failed";
        *m = r.m;
        std::error_code ec;
        if (dic_journal_exists(base.c_str()) || std::filesystem::exists(path(".lk"), ec))
            bad += " journal or lock file left";
        return bad;
    }

    long *shared = nullptr;
};

}  // namespace

// The writer dies after its j-th system change, for every j of the script.
TEST_F(Crash, KillAfterEveryWriteLeavesAWholeDictionary)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    const auto bt0 = read_file(".bt"), dt0 = read_file(".dt");
    const std::vector<Op> ops = script();
    // shared[0]: calls that returned; shared[1]: system changes of a whole run.
    auto writer = [&](long at) {
        pid_t pid = fork();
        if (pid == 0) {
            kill_point = {at, 0};
            dic_set_write_hook(count_and_die);
            DicHandle *h = D_Open(base.c_str(), "t", "");
            if (!h)
                _exit(3);
            for (size_t i = 0; i < ops.size(); i++) {
                if (run_op(h, ops[i]) < 0)
                    _exit(4);
                shared[0] = static_cast<long>(i + 1);
            }
            if (D_Close(h) != 1)
                _exit(5);
            shared[1] = kill_point.count;
            _exit(0);
        }
        int status;
        waitpid(pid, &status, 0);
        return status;
    };
    restore(bt0, dt0);
    shared[0] = shared[1] = 0;
    int status = writer(0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const long total = shared[1];
    ASSERT_GT(total, 200);
    RecordProperty("points", static_cast<int>(total));
    Model whole;
    ASSERT_EQ(inspect(&whole), "");
    ASSERT_EQ(whole, model_after(ops, ops.size()));

    int damaged = 0;
    for (long j = 1; j <= total; j++) {
        restore(bt0, dt0);
        shared[0] = 0;
        status = writer(j);
        ASSERT_TRUE(WIFSIGNALED(status)) << "point " << j << " status " << status;
        size_t done = static_cast<size_t>(shared[0]);
        Model m;
        std::string bad = inspect(&m);
        if (bad.empty() && m != model_after(ops, done) && m != model_after(ops, done + 1))
            bad = "contents differ after " + std::to_string(done) + " calls";
        if (!bad.empty()) {
            ADD_FAILURE() << "point " << j << ": " << bad;
            damaged++;
        }
    }
    EXPECT_EQ(damaged, 0);
}

// Four writers take turns on one dictionary, each opening it for one change;
// kills from outside hit them at random moments.
TEST_F(Crash, RandomKillsOfWritersTakingTurns)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    constexpr int writers = 4;
    // shared[w]: changes writer w finished.  Change n of writer w stores the
    // key wN; every fifth removes the key of two changes before.
    auto key_of = [](int w, long n) {
        return "e" + std::to_string(w) + "-" + std::to_string(n) + std::string(150, 'x');
    };
    auto expected = [&](int w, long done, Model &m) {
        for (long n = 0; n < done; n++) {
            if (n % 5 == 4)
                m.erase(key_of(w, n - 2));
            else
                m[key_of(w, n)] = std::to_string(n);
        }
    };
    auto start = [&](int w) {
        pid_t pid = fork();
        if (pid == 0) {
            for (long n = shared[w];; n = ++shared[w]) {
                DicHandle *h;
                while (!(h = D_Open(base.c_str(), "t", ""))) {
                    if (d_errno != DERR_FILE_LOCKED)
                        _exit(3);
                    usleep(200);
                }
                std::string k = n % 5 == 4 ? key_of(w, n - 2) : key_of(w, n), v = std::to_string(n);
                int r = n % 5 == 4
                            ? D_BtDelete(h, k.c_str())
                            : D_BtReplace(h, k.c_str(), v.data(), static_cast<int>(v.size()));
                if (r < 0 && !(n % 5 == 4 && d_errno == DERR_KEY_ABSENT))
                    _exit(4);
                if (D_Close(h) != 1)
                    _exit(5);
            }
        }
        return pid;
    };
    pid_t pids[writers];
    for (int w = 0; w < writers; w++) {
        shared[w] = 0;
        pids[w] = start(w);
    }
    std::mt19937 rng(7);
    for (int k = 0; k < 60; k++) {
        usleep(2000 + rng() % 8000);
        int w = static_cast<int>(rng() % writers);
        kill(pids[w], SIGKILL);
        int status;
        waitpid(pids[w], &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer " << w << " ended with " << status;
        pids[w] = start(w);
    }
    for (int w = 0; w < writers; w++) {
        kill(pids[w], SIGKILL);
        waitpid(pids[w], nullptr, 0);
    }
    Model m;
    ASSERT_EQ(inspect(&m), "");
    for (int w = 0; w < writers; w++) {
        Model mine, a, b;
        for (const auto &[k, v] : m)
            if (k.rfind("e" + std::to_string(w) + "-", 0) == 0)
                mine[k] = v;
        expected(w, shared[w], a);
        expected(w, shared[w] + 1, b);
        EXPECT_TRUE(mine == a || mine == b)
            << "writer " << w << " after " << shared[w] << " changes";
        EXPECT_GT(shared[w], 0);
    }
    for (const auto &e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".lk."), std::string::npos) << e.path();
}

// A write that fails part-way (the file size limit stops an append after an
// overwrite went through) reports the system's reason and leaves both
// files as they were.
TEST_F(Crash, FailedWriteLeavesTheFilesAsTheyWere)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(D_BtInsert(h, "eone", "1", 1), 1);
    ASSERT_EQ(D_Close(h), 1);
    const auto bt0 = read_file(".bt"), dt0 = read_file(".dt");
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        DicHandle *w = D_Open(base.c_str(), "t", "");
        if (!w)
            _exit(3);
        struct rlimit lim = {dt0.size(), dt0.size()};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string g = g_block(300, 'g');
        dic_begin(w);
        if (D_BtReplace(w, "eone", "22", 2) != 1)
            _exit(4);
        long at = D_AppendBlock(w, g.data(), 300);
        if (dic_end(w, at) != -1 || d_errno != DERR_DT_WRITE || d_syserrno != EFBIG)
            _exit(5);
        char buf[8];
        if (D_SearchKey(w, "eone", buf, sizeof buf) != 1 || buf[0] != '1')
            _exit(6);
        _exit(D_Close(w) == 1 ? 0 : 7);
    }
    int status;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto bt1 = read_file(".bt"), dt1 = read_file(".dt");
    // The changed times (and their copies) are the only bytes a writer that
    // changed nothing may leave different.
    ASSERT_TRUE(bt1.size() > 128 && dt1.size() > 128);
    for (size_t at : {8, 53 + 8})
        std::copy(bt0.begin() + at, bt0.begin() + at + 4, bt1.begin() + at);
    // So does the commit mark, which moves on with every commit begun.
    std::copy(bt0.begin() + dic_mark_offset, bt0.begin() + dic_mark_offset + 8,
              bt1.begin() + dic_mark_offset);
    for (size_t at : {8, 57 + 8})
        std::copy(dt0.begin() + at, dt0.begin() + at + 4, dt1.begin() + at);
    EXPECT_EQ(bt1, bt0);
    EXPECT_EQ(dt1, dt0);
    EXPECT_FALSE(dic_journal_exists(base.c_str()));
}
