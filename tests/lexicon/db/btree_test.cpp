#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <string>
#include <sys/file.h>
#include <vector>

#include "core/bytes.h"
#include "db_fixture.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_errno.h"

using Btree = DicTest;

namespace {

std::string random_key(std::mt19937 &rng)
{
    static const char *const pieces[] = {"a", "b", "c", "ab", "ba", "\x82\xA0", "\x88\x9F", "z"};
    std::string k = rng() % 8 == 0 ? "c" : "e";
    int n = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; i++)
        k += pieces[rng() % 8];
    return k;
}

std::string make_data(std::mt19937 &rng, const std::string &key)
{
    size_t n = key[0] == 'c' ? 4 : rng() % 50 == 0 ? 600 + rng() % 900 : rng() % 40;
    std::string d(n, '\0');
    for (char &c : d)
        c = static_cast<char>(rng());
    return d;
}

int collect(const char *key, const unsigned char *data, int len, void *ctx)
{
    auto *m = static_cast<std::map<std::string, std::string> *>(ctx);
    (*m)[key] = std::string(reinterpret_cast<const char *>(data), static_cast<size_t>(len));
    return 0;
}

// The stored contents of a handle, checked for integrity on the way.
std::map<std::string, std::string> contents(DicHandle *h)
{
    long keys = -1;
    char why[128] = "";
    EXPECT_EQ(D_BtCheck(h, &keys, why, sizeof why), 1) << why << " d_errno " << d_errno;
    std::map<std::string, std::string> m;
    EXPECT_EQ(D_BtForEach(h, collect, &m), 0);
    EXPECT_EQ(keys, static_cast<long>(m.size()));
    return m;
}

int level_of_root(DicHandle *h)
{
    unsigned char page[2048];
    EXPECT_EQ(dic_read_index(h, get_u32be(dic_bt_header(h) + ctl_root), page, 2048), 1);
    return get_be16(page + 6);
}

}  // namespace

// Random inserts, replaces and deletes against std::map, closing and opening
// again between rounds; a reader that stays open sees every round's result.
TEST_F(Btree, MatchesAMapOracle)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    DicHandle *reader = D_Open(base.c_str(), "r", "");
    ASSERT_NE(reader, nullptr);
    std::mt19937 rng(12345);
    std::map<std::string, std::string> oracle;
    static unsigned char buf[2048];
    for (int round = 0; round < 8; round++) {
        for (int op = 0; op < 2500; op++) {
            std::string k = random_key(rng);
            bool present = oracle.count(k) != 0;
            switch (rng() % 3) {
            case 0: {
                std::string d = make_data(rng, k);
                int r = D_BtInsert(h, k.c_str(), d.data(), static_cast<int>(d.size()));
                if (present) {
                    ASSERT_EQ(r, -1);
                    ASSERT_EQ(d_errno, DERR_KEY_EXISTS);
                } else {
                    ASSERT_EQ(r, 1) << "insert " << k << " d_errno " << d_errno;
                    oracle[k] = d;
                }
                break;
            }
            case 1: {
                std::string d = make_data(rng, k);
                ASSERT_EQ(D_BtReplace(h, k.c_str(), d.data(), static_cast<int>(d.size())), 1)
                    << d_errno;
                oracle[k] = d;
                break;
            }
            default: {
                int r = D_BtDelete(h, k.c_str());
                if (present) {
                    ASSERT_EQ(r, 1) << "delete " << k << " d_errno " << d_errno;
                    oracle.erase(k);
                } else {
                    ASSERT_EQ(r, -1);
                    ASSERT_EQ(d_errno, DERR_KEY_ABSENT);
                }
            }
            }
        }
        ASSERT_EQ(D_Close(h), 1);
        h = D_Open(base.c_str(), "t", "EJ");
        ASSERT_NE(h, nullptr) << d_errno;
        ASSERT_EQ(contents(h), oracle) << "round " << round;
        for (const auto &[k, d] : oracle) {
            ASSERT_EQ(D_SearchKey(reader, k.c_str(), buf, sizeof buf), static_cast<int>(d.size()))
                << k;
            ASSERT_EQ(std::memcmp(buf, d.data(), d.size()), 0);
        }
    }
    // Emptying the tree frees every page but the root's path to the end marker.
    for (const auto &kv : oracle)
        ASSERT_EQ(D_BtDelete(h, kv.first.c_str()), 1) << kv.first;
    EXPECT_TRUE(contents(h).empty());
    EXPECT_EQ(D_BtDelete(h, bt_end_marker), -1);
    EXPECT_EQ(D_Close(h), 1);
    EXPECT_EQ(D_Close(reader), 1);
}

// The longest stored prefix, of any length and of at least a given length,
// against a brute-force scan of the stored keys; keys never end inside a
// two-byte character of the text.  A user
// dictionary's writer reads copies of the pages, a fixed dictionary's reader
// reads them in place.
TEST_F(Btree, LongestPrefixMatchesBruteForce)
{
    auto check = [this](bool fixed) {
        if (fixed) {
            ASSERT_EQ(create_dictionary(base.c_str(), "EJ", 'S', dic_fixed_revision), 1);
        }
        DicHandle *h = fixed ? D_Open(base.c_str(), "e", "EJ") : create_and_open("t");
        ASSERT_NE(h, nullptr);
        std::mt19937 rng(777);
        std::map<std::string, std::string> stored;
        static const char *const chars[] = {"a", "b", "\x82\xA0", "\x82\xA2", "\x88"};
        auto text_of = [&](int n) {
            std::string t = "e";
            for (int i = 0; i < n; i++)
                t += chars[rng() % 4];
            return t;
        };
        for (int i = 0; i < 3000; i++) {
            std::string k = text_of(1 + static_cast<int>(rng() % 7));
            if (rng() % 3 == 0)
                k = k.substr(0, k.size() - 1);  // may end inside a character
            if (k.size() < 2 || stored.count(k))
                continue;
            std::string d = std::to_string(i);
            ASSERT_EQ(D_BtInsert(h, k.c_str(), d.data(), static_cast<int>(d.size())), 1);
            stored[k] = d;
        }
        if (fixed) {
            ASSERT_EQ(D_Close(h), 1);
            h = D_Open(base.c_str(), "r", "EJ");
            ASSERT_NE(h, nullptr);
        }
        for (int i = 0; i < 3000; i++) {
            std::string t = text_of(static_cast<int>(rng() % 10));
            std::vector<size_t> bounds;  // character boundaries of t
            for (size_t p = 1; p <= t.size();
                 p += is_sjis_lead(static_cast<unsigned char>(t[p])) ? 2 : 1)
                bounds.push_back(p);
            // Every key, and the keys of at least `least` bytes.
            int least = 2 + static_cast<int>(rng() % 6);
            for (int from : {2, least}) {
                std::string best;
                for (size_t b : bounds)
                    if (b >= static_cast<size_t>(from) && stored.count(t.substr(0, b)))
                        best = t.substr(0, b);
                char buf[64];
                int matched = -1;
                int r = from == 2
                            ? D_SearchLongest(h, t.c_str(), &matched, buf, sizeof buf)
                            : D_SearchLongestFrom(h, t.c_str(), from, &matched, buf, sizeof buf);
                if (best.empty()) {
                    ASSERT_EQ(r, -1) << t << " from " << from;
                    ASSERT_EQ(d_errno, DERR_KEY_ABSENT);
                } else {
                    ASSERT_EQ(r, static_cast<int>(stored[best].size())) << t << " want " << best;
                    ASSERT_EQ(matched, static_cast<int>(best.size())) << t;
                    ASSERT_EQ(std::string(buf, static_cast<size_t>(r)), stored[best]);
                }
            }
            // The prefix test, asked twice (a fixed reader answers the second
            // time from what it kept).
            auto low = stored.lower_bound(t);
            int begins = low != stored.end() && low->first.compare(0, t.size(), t) == 0;
            ASSERT_EQ(D_HasPrefix(h, t.c_str()), begins) << t;
            ASSERT_EQ(D_HasPrefix(h, t.c_str()), begins) << t;
        }
        EXPECT_EQ(D_Close(h), 1);
    };
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed dictionary" : "user dictionary");
        check(fixed);
        std::filesystem::remove(path(".bt"));
        std::filesystem::remove(path(".dt"));
    }
}

// A fixed dictionary's reader answers a repeated search or prefix test as
// the first time, a buffer too small included, and sees the keys written
// since it was opened again.
TEST_F(Btree, RepeatedLongestMatchOfAFixedDictionary)
{
    ASSERT_EQ(create_dictionary(base.c_str(), "EJ", 'S', dic_fixed_revision), 1);
    auto write = [this](const std::vector<std::pair<const char *, const char *>> &keys) {
        DicHandle *w = D_Open(base.c_str(), "e", "EJ");
        ASSERT_NE(w, nullptr);
        for (const auto &[k, d] : keys)
            ASSERT_EQ(D_BtInsert(w, k, d, static_cast<int>(std::strlen(d))), 1) << k;
        ASSERT_EQ(D_Close(w), 1);
    };
    struct Row {
        const char *text;
        int result, matched;
        const char *data;
    };
    auto expect = [this](const std::vector<Row> &rows) {
        DicHandle *r = D_Open(base.c_str(), "r", "EJ");
        ASSERT_NE(r, nullptr);
        for (int round = 0; round < 2; ++round)
            for (const Row &row : rows) {
                char buf[16] = "";
                int matched = 0;
                ASSERT_EQ(D_SearchLongest(r, row.text, &matched, buf, sizeof buf), row.result)
                    << row.text;
                if (row.result < 0) {
                    EXPECT_EQ(d_errno, DERR_KEY_ABSENT) << row.text;
                    continue;
                }
                EXPECT_EQ(matched, row.matched) << row.text;
                EXPECT_EQ(std::string(buf, static_cast<size_t>(row.result)), row.data) << row.text;
                EXPECT_EQ(D_SearchLongest(r, row.text, &matched, buf, row.result - 1), -1)
                    << row.text;
                EXPECT_EQ(d_errno, DERR_BUFFER);
            }
        ASSERT_EQ(D_Close(r), 1);
    };
    auto prefixes = [this](int dog, int cats) {
        DicHandle *r = D_Open(base.c_str(), "r", "EJ");
        ASSERT_NE(r, nullptr);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(D_HasPrefix(r, "edo"), dog);
            EXPECT_EQ(D_HasPrefix(r, "ecats"), cats);
            EXPECT_EQ(D_HasPrefix(r, "eca"), 1);
        }
        ASSERT_EQ(D_Close(r), 1);
    };
    write({{"ecat", "cat"}});
    expect({{"ecats", 3, 4, "cat"}, {"edog", -1, 0, ""}});
    prefixes(0, 0);
    write({{"ecats", "cats"}, {"edog", "dog"}});
    expect({{"ecats", 4, 5, "cats"}, {"edog", 3, 4, "dog"}});
    prefixes(1, 1);
}

// A fixed reader's search may begin in the leaf of the search before it: the
// searches walk every key and the gaps between them in order, so that each
// one lands in that leaf, just before it or just after it, and every answer
// is the stored one.
TEST_F(Btree, SearchesAcrossLeavesOfAFixedReader)
{
    ASSERT_EQ(create_dictionary(base.c_str(), "EJ", 'S', dic_fixed_revision), 1);
    DicHandle *w = D_Open(base.c_str(), "e", "EJ");
    ASSERT_NE(w, nullptr);
    auto key = [](int n) {
        char k[16];
        std::snprintf(k, sizeof k, "e%05d", n);
        return std::string(k);
    };
    for (int n = 0; n < 4000; n += 2)  // even numbers only: the odd ones are gaps
        ASSERT_EQ(D_BtInsert(w, key(n).c_str(), key(n).c_str() + 1, 5), 1) << n;
    ASSERT_EQ(D_Close(w), 1);
    DicHandle *h = D_Open(base.c_str(), "r", "EJ");
    ASSERT_NE(h, nullptr);
    ASSERT_GE(level_of_root(h), 1);
    for (int step : {1, -1})
        for (int n = step > 0 ? 0 : 3999; n >= 0 && n < 4000; n += step) {
            const std::string k = key(n);
            bool stored = n % 2 == 0;
            char buf[16];
            int matched = 0;
            ASSERT_EQ(D_SearchKey(h, k.c_str(), buf, sizeof buf), stored ? 5 : 0) << k;
            // The longest key before the text's end: the key itself, else none
            // (a key of another number is no prefix of it).
            std::string text = k + "x";
            ASSERT_EQ(D_SearchLongest(h, text.c_str(), &matched, buf, sizeof buf), stored ? 5 : -1)
                << text;
            if (stored) {
                EXPECT_EQ(std::string(buf, 5), k.substr(1)) << text;
            }
            ASSERT_EQ(D_HasPrefix(h, k.c_str()), stored ? 1 : 0) << k;
            ASSERT_EQ(D_HasPrefix(h, (k + "0").c_str()), 0) << k;
        }
    EXPECT_EQ(D_Close(h), 1);
}

TEST_F(Btree, LongestPrefixExamples)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    for (const char *k : {"ea", "eab", "eabcd"})
        ASSERT_EQ(D_BtInsert(h, k, k, static_cast<int>(std::strlen(k))), 1);
    static const struct {
        const char *text;
        int result, matched;
    } rows[] = {
        {"eabcx", 3, 3}, {"eaz", 2, 2}, {"eabcd", 5, 5}, {"ez", -1, 0}, {"ea", 2, 2},
    };
    for (const auto &r : rows) {
        char buf[16];
        int matched = 0;
        EXPECT_EQ(D_SearchLongest(h, r.text, &matched, buf, sizeof buf), r.result) << r.text;
        if (r.result > 0)
            EXPECT_EQ(matched, r.matched) << r.text;
        else
            EXPECT_EQ(d_errno, DERR_KEY_ABSENT);
    }
    char small[2];
    int matched;
    EXPECT_EQ(D_SearchLongest(h, "eabcx", &matched, small, sizeof small), -1);
    EXPECT_EQ(d_errno, DERR_BUFFER);
    EXPECT_EQ(D_Close(h), 1);
}

TEST_F(Btree, KeyRulesAndPseudoKeys)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    unsigned char buf[16];
    EXPECT_EQ(D_SearchKey(nullptr, "c\t1234", buf, sizeof buf), 4);
    EXPECT_EQ(get_u32be(buf), 1234u);
    EXPECT_EQ(D_SearchKey(nullptr, "c\t0", buf, sizeof buf), -1);
    EXPECT_EQ(d_errno, DERR_HANDLE);
    EXPECT_EQ(D_SearchKey(h, "c\t-5", buf, sizeof buf), 0);
    static const struct {
        const char *key;
        int len;
        int code;
    } bad[] = {
        {"cname", 5, DERR_CP_LEAF},
        {"", 1, DERR_KEY_NUMBER},
        {"\xFF\xFF", 0, DERR_KEY_NUMBER},
        {"\xFF\xFF\x01", 1, DERR_KEY_NUMBER},
    };
    for (const auto &b : bad) {
        EXPECT_EQ(D_BtInsert(h, b.key, "12345", b.len), -1) << b.key;
        EXPECT_EQ(d_errno, b.code) << b.key;
    }
    std::string big(1940, 'x');
    EXPECT_EQ(D_BtInsert(h, "ebig", big.data(), static_cast<int>(big.size())), -1);
    EXPECT_EQ(d_errno, DERR_PAGE_SIZE);
    EXPECT_EQ(D_BtInsert(h, "eabc", "0123456789", 10), 1);
    EXPECT_EQ(D_SearchKey(h, "eabc", buf, sizeof buf), 10);
    EXPECT_EQ(D_SearchKey(h, "eabc", buf, 4), -1);
    EXPECT_EQ(d_errno, DERR_BUFFER);
    EXPECT_EQ(D_Close(h), 1);
}

// Page-level shape of splits and deletions.
TEST(BtreeHelpers, ShiftsAndPacks)
{
    unsigned char b[6] = {1, 2, 3, 4, 5, 6};
    D_BtShiftRight(b + 1, 4, 1);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 6), (std::vector<unsigned char>{1, 2, 2, 3, 4, 6}));
    D_BtShiftLeft(b, 6, 2);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 4), (std::vector<unsigned char>{2, 3, 4, 6}));

    // A leaf of the keys ea, eb, ec: packing 0..2 without 1 keeps ea and ec.
    unsigned char leaf[bt_page_size] = {}, out[bt_page_size];
    put_u32be(4096, leaf);
    put_u16be(3, leaf + pg_count);
    unsigned at = bt_leaf_entries;
    for (int i = 0; i < 3; ++i) {
        char key[3] = {'e', static_cast<char>('a' + i), 0};
        put_u16be(static_cast<int>(at), leaf + pg_slots + 2 * i);
        put_u16be(2 + 1 + 4, leaf + at);  // key 2, data 1
        leaf[at + 2] = 2;
        std::memcpy(leaf + at + 3, key, 3);
        leaf[at + 6] = static_cast<unsigned char>('0' + i);
        at += 7;
    }
    put_u16be(static_cast<int>(at), leaf + pg_used);
    ASSERT_EQ(D_BtPackLeaf(out, leaf, 0, 2, 1), 1);
    EXPECT_EQ(get_u16be(out + pg_count), 2);
    EXPECT_EQ(get_u16be(out + pg_used), bt_leaf_entries + 14);
    EXPECT_EQ(get_u32be(out), 4096u);
    int pos;
    EXPECT_EQ(D_BtSearchLeaf("ec", out, &pos), 0);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(D_BtPackLeaf(out, leaf, 0, 3, -1), -1);
    EXPECT_EQ(d_errno, DERR_KEY_NUMBER);
    EXPECT_EQ(D_BtPackNode(out, leaf, 0, 2, -1), -1) << "a leaf is no internal page";
    EXPECT_EQ(d_errno, DERR_BT_LEVEL);
}

TEST_F(Btree, SplitsAndFreesPages)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    char key[16];
    for (int i = 0; i < 49; i++) {
        std::snprintf(key, sizeof key, "e%03d", i);
        ASSERT_EQ(D_BtInsert(h, key, "d", 1), 1);
    }
    // The leaf holds 49 keys and the end marker; the next insert splits it.
    ASSERT_EQ(D_BtInsert(h, "e100", "d", 1), 1);
    ASSERT_EQ(D_Close(h), 1);
    auto bt = read_file(".bt");
    ASSERT_EQ(bt.size(), 4u * 2048);
    const unsigned char *left = bt.data() + 4096, *right = bt.data() + 6144,
                        *root = bt.data() + 2048;
    EXPECT_EQ(get_u16be(left + 8), 26);
    EXPECT_EQ(get_u16be(right + 8), 25);  // 24 entries and the new key
    EXPECT_EQ(get_u16be(root + 8), 2);
    EXPECT_EQ(get_u32be(right), 2048u);

    h = D_Open(base.c_str(), "t", "");
    ASSERT_NE(h, nullptr);
    // Deleting a leaf's greatest key moves its separator; deleting a leaf's
    // every key frees it.
    ASSERT_EQ(D_BtDelete(h, "e025"), 1);
    unsigned char sep[8];
    ASSERT_EQ(D_Close(h), 1);
    bt = read_file(".bt");
    std::memcpy(sep, bt.data() + 2048 + get_u16be(bt.data() + 2048 + 10) + 4, 5);
    EXPECT_STREQ(reinterpret_cast<char *>(sep), "e024");
    h = D_Open(base.c_str(), "t", "");
    for (int i = 0; i < 25; i++) {
        std::snprintf(key, sizeof key, "e%03d", i);
        ASSERT_EQ(D_BtDelete(h, key), 1) << key;
    }
    ASSERT_EQ(D_Close(h), 1);
    bt = read_file(".bt");
    EXPECT_EQ(bt[4096] & 0xC0, 0xC0);
    EXPECT_EQ(get_u16be(bt.data() + 2048 + 8), 1);

    // Enough keys for a root split: the root moves to the file's end.
    h = D_Open(base.c_str(), "t", "");
    for (int i = 0; i < 6000; i++) {
        std::snprintf(key, sizeof key, "e%05d", i);
        ASSERT_EQ(D_BtInsert(h, key, "data", 4), 1) << key;
    }
    uint32_t root_off = get_u32be(dic_bt_header(h) + ctl_root);
    EXPECT_NE(root_off, 2048u);
    ASSERT_EQ(D_Close(h), 1);
    bt = read_file(".bt");
    EXPECT_EQ(get_u16be(bt.data() + root_off + 6), 2);
    EXPECT_EQ(get_u32be(bt.data() + 4), root_off);
}

namespace {

// What the write hook checks: every key in committed must be found by an
// independent reader after each single write of the writer.
struct WatchState {
    DicHandle *reader;
    std::vector<std::string> committed;
    int writes, misses, checked;
};
WatchState watch;

void check_reader()
{
    watch.writes++;
    // While a commit changes the files (its mark odd, or its exclusive lock
    // held), a reader waits for it: in another process, which the readers
    // test shows; this one would wait for itself.
    int fd = dup(watch.reader->bt_fd);
    int probe = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY);
    bool busy = (dic_read_mark(watch.reader) & 1) || flock(probe, LOCK_SH | LOCK_NB) != 0;
    close(probe);
    close(fd);
    if (busy)
        return;
    watch.checked++;
    char buf[64];
    for (const auto &k : watch.committed)
        if (D_SearchKey(watch.reader, k.c_str(), buf, sizeof buf) != 4)
            watch.misses++;
}

}  // namespace

// A reader looking between any two writes of inserts and deletes, splits of
// leaves, internal pages and the root among them, finds every key that is
// not being changed.
TEST_F(Btree, ReaderFindsEveryKeyBetweenAnyTwoWrites)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    watch = {D_Open(base.c_str(), "r", ""), {}, 0, 0, 0};
    ASSERT_NE(watch.reader, nullptr);
    std::mt19937 rng(5);
    std::vector<std::string> keys;
    for (int i = 0; i < 400; i++) {
        // Long keys: few fit a page, so the tree grows several levels.
        std::string k = "e" + std::to_string(rng() % 1000000) + std::string(150 + rng() % 90, 'k');
        keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::shuffle(keys.begin(), keys.end(), rng);
    dic_set_write_hook(check_reader);
    for (const auto &k : keys) {
        ASSERT_EQ(D_BtInsert(h, k.c_str(), "data", 4), 1)
            << d_errno << " after " << watch.committed.size();
        watch.committed.push_back(k);
    }
    EXPECT_GE(level_of_root(h), 3);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (const auto &k : keys) {
        watch.committed.erase(std::find(watch.committed.begin(), watch.committed.end(), k));
        ASSERT_EQ(D_BtDelete(h, k.c_str()), 1);
    }
    dic_set_write_hook(nullptr);
    EXPECT_GT(watch.writes, 500);
    EXPECT_GT(watch.checked, 500);
    EXPECT_EQ(watch.misses, 0);
    EXPECT_EQ(D_Close(h), 1);
}
