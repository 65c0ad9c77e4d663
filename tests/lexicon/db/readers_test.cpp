// Readers beside a live writer: every lookup finds its key, every CP key
// leads to its whole G-block, and the check passes, while the writer splits
// pages, moves blocks and commits as fast as it can.  ZK_DICT_SOAK_SECONDS
// sets how long the readers read (2 s unless given; a minute for a soak).
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bytes.h"
#include "db_fixture.h"
#include "write_script.h"

namespace {

constexpr int stable_keys = 40, cp_keys = 4, readers = 2;

std::string stable_key(int i) { return "es" + std::to_string(100 + i) + std::string(120, 's'); }
std::string cp_key(int i) { return "cp" + std::to_string(i); }
// The data of a stable key: a version, then the key's number.
std::string stable_data(int version, int i)
{
    return "v" + std::to_string(version) + std::string(static_cast<size_t>(version % 7 * 9), '.') +
           "-" + std::to_string(i);
}

constexpr long min_commits = 10;

int soak_seconds()
{
    const char *s = std::getenv("ZK_DICT_SOAK_SECONDS");
    return s && std::atoi(s) > 0 ? std::atoi(s) : 2;
}

struct Shared {
    std::atomic<int> stop;
    std::atomic<long> lookups[readers];
    std::atomic<long> failed[readers];
    std::atomic<long> commits;
    char first_failure[readers][160];
};

using Readers = DicTest;

// One round of the writer: every stable key gets a new version (longer or
// shorter, so entries move and leaves split), long keys come and go, and a
// CP's G-block grows or shrinks (moved or rewritten in place).
bool write_round(const std::string &base, int round)
{
    DicHandle *h = D_Open(base.c_str(), "t", "");
    if (!h)
        return false;
    bool ok = true;
    for (int i = round % 4; i < stable_keys && ok; i += 4) {
        std::string d = stable_data(round, i);
        ok = D_BtReplace(h, stable_key(i).c_str(), d.data(), static_cast<int>(d.size())) == 1;
    }
    std::string churn = long_key(round % 60);
    unsigned char buf[8];
    if (ok && D_SearchKey(h, churn.c_str(), buf, sizeof buf) > 0)
        ok = D_BtDelete(h, churn.c_str()) == 1;
    else if (ok)
        ok = D_BtInsert(h, churn.c_str(), "c", 1) == 1;
    std::string g = g_block(100 + (round * 53) % 600, static_cast<char>('a' + round % 26));
    ok = ok &&
         D_WriteG(h, cp_key(round % cp_keys).c_str(), g.data(), static_cast<int>(g.size())) == 1;
    return D_Close(h) == 1 && ok;
}

// One lookup of a reader: "" or what was wrong.
std::string read_once(DicHandle *h, unsigned n)
{
    if (n % 3 == 2) {
        // A CP: its key and its block, read as one.
        DicRead reading(h);
        unsigned char addr[8];
        std::string key = cp_key(static_cast<int>(n / 3 % cp_keys));
        if (D_SearchKey(h, key.c_str(), addr, sizeof addr) != 4)
            return key + ": no address, " + std::to_string(d_errno);
        unsigned char block[1024];
        int size = D_ReadBlock(h, get_u32be(addr), block, sizeof block);
        if (size < 100 || block[0] != 'G')
            return key + ": no G-block at " + std::to_string(get_u32be(addr));
        for (int i = 5; i < size - 2; i++)
            if (block[i] != block[4])
                return key + ": a block of two writes";
        return "";
    }
    if (n % 97 == 0) {
        long keys;
        char why[160] = "";
        if (D_BtCheck(h, &keys, why, sizeof why) != 1 ||
            D_CheckBlocks(h, &keys, why, sizeof why) != 1)
            return std::string("check: ") + why;
        return "";
    }
    int i = static_cast<int>(n / 3 % stable_keys);
    char data[256];
    int len = D_SearchKey(h, stable_key(i).c_str(), data, sizeof data - 1);
    if (len <= 0)
        return "key " + std::to_string(i) + ": " +
               (len == 0 ? "absent" : "failed " + std::to_string(d_errno));
    data[len] = 0;
    std::string tail = "-" + std::to_string(i);
    if (data[0] != 'v' || std::string(data).size() < tail.size() ||
        std::string(data).compare(std::string(data).size() - tail.size(), tail.size(), tail) != 0)
        return "key " + std::to_string(i) + ": another key's data";
    return "";
}

}  // namespace

TEST_F(Readers, NoLookupFailsBesideALiveWriter)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    DicHandle *h = D_Open(base.c_str(), "t", "");
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < stable_keys; i++) {
        std::string d = stable_data(0, i);
        ASSERT_EQ(D_BtInsert(h, stable_key(i).c_str(), d.data(), static_cast<int>(d.size())), 1);
    }
    for (int i = 0; i < cp_keys; i++) {
        std::string g = g_block(200, 'a');
        ASSERT_EQ(D_WriteG(h, cp_key(i).c_str(), g.data(), static_cast<int>(g.size())), 1);
    }
    ASSERT_EQ(D_Close(h), 1);
    auto *sh = static_cast<Shared *>(
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(sh, MAP_FAILED);
    new (sh) Shared{};
    pid_t writer = fork();
    if (writer == 0) {
        for (int round = 1; !sh->stop; round++) {
            if (!write_round(base, round))
                _exit(1);
            sh->commits++;
        }
        _exit(0);
    }
    pid_t pids[readers];
    for (int r = 0; r < readers; r++) {
        pids[r] = fork();
        if (pids[r] == 0) {
            // One handle for the whole run, as the server keeps it.
            DicHandle *rh = D_Open(base.c_str(), "r", "");
            if (!rh) {
                std::snprintf(sh->first_failure[r], sizeof sh->first_failure[r],
                              "the reader's open failed (%d)", d_errno);
                _exit(1);
            }
            for (unsigned n = static_cast<unsigned>(r); !sh->stop; n++) {
                std::string bad = read_once(rh, n);
                sh->lookups[r]++;
                if (!bad.empty() && sh->failed[r]++ == 0)
                    std::snprintf(sh->first_failure[r], sizeof sh->first_failure[r], "%s",
                                  bad.c_str());
            }
            _exit(0);
        }
    }
    sleep(static_cast<unsigned>(soak_seconds()));
    // On a loaded machine the writer may be slow to start: let it reach its
    // minimum of rounds (for at most a minute more) before the readers stop.
    for (int waited = 0; sh->commits <= min_commits && waited < 600; waited++)
        usleep(100000);
    sh->stop = 1;
    int status;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
    long lookups = 0;
    for (int r = 0; r < readers; r++) {
        waitpid(pids[r], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "reader " << r << ": " << sh->first_failure[r];
        EXPECT_EQ(sh->failed[r], 0) << "reader " << r << ": " << sh->first_failure[r];
        lookups += sh->lookups[r];
    }
    EXPECT_GT(sh->commits, min_commits);
    RecordProperty("commits", static_cast<int>(sh->commits));
    RecordProperty("lookups", static_cast<int>(lookups));
    munmap(sh, sizeof(Shared));
}
