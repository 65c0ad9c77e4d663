// Exact lookups and inserts on a dictionary of 100,000 keys, beside std::map
// with the same keys and data.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lexicon/db/btree.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/dic_journal.h"

namespace {

constexpr int bench_keys = 100000;

struct BenchDict {
    std::string dir, base;
    DicHandle *writer = nullptr;
    DicHandle *reader = nullptr;
    std::vector<std::string> keys;  // in random order
    std::map<std::string, std::string> map;
    long next = 0;  // counter of keys added by the insert benchmarks
};

// 7919 shares no factor with 10000000, so keys repeat only after ten million values of i, and
// neighbouring i land far apart: 1 gives e0007919word, 1263 wraps round to e0001697word.
std::string key_of(long i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "e%07ldword", (i * 7919) % 10000000);
    return buf;
}

// Built once, on the first call, and shared by the four benchmarks. The object is never deleted,
// so the exit handler can still reach it through dict().
BenchDict &dict()
{
    static BenchDict *d = [] {
        auto *b = new BenchDict;
        char tmpl[] = "/tmp/zk-dictbench-XXXXXX";
        b->dir = mkdtemp(tmpl);
        b->base = b->dir + "/bench";
        create_user_dict(b->base.c_str());
        // A bulk load: its writes are synced once, at close.
        dic_set_sync(1);
        b->writer = D_Open(b->base.c_str(), "t", "");
        const std::string data = "0123456789abcdef";
        for (long i = 0; i < bench_keys; i++) {
            std::string k = key_of(i);
            D_BtInsert(b->writer, k.c_str(), data.data(), static_cast<int>(data.size()));
            b->map[k] = data;
            b->keys.push_back(k);
        }
        b->next = bench_keys;
        // The fixed seed gives the same lookup order in each run, and both lookup benchmarks walk
        // it from the start.
        std::shuffle(b->keys.begin(), b->keys.end(), std::mt19937(1));
        // The writer stays open for the insert benchmark, so its control data is written out here,
        // before the reader opens the same files.
        D_WriteCtl(b->writer);
        b->reader = D_Open(b->base.c_str(), "r", "");
        std::atexit([] {
            D_Close(dict().reader);
            D_Close(dict().writer);
            std::filesystem::remove_all(dict().dir);
        });
        return b;
    }();
    return *d;
}

void BM_DicSearchKey(benchmark::State &state)
{
    BenchDict &d = dict();
    char buf[64];
    size_t i = 0;
    for (auto _ : state) {
        const std::string &k = d.keys[i++ % d.keys.size()];
        benchmark::DoNotOptimize(D_SearchKey(d.reader, k.c_str(), buf, sizeof buf));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DicSearchKey);

void BM_MapFind(benchmark::State &state)
{
    BenchDict &d = dict();
    char buf[64];
    size_t i = 0;
    for (auto _ : state) {
        const std::string &k = d.keys[i++ % d.keys.size()];
        auto it = d.map.find(k);
        // Copying the data out matches D_SearchKey, which is also handed a buffer to fill.
        if (it != d.map.end())
            it->second.copy(buf, sizeof buf);
        benchmark::DoNotOptimize(buf);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapFind);

void BM_DicInsert(benchmark::State &state)
{
    BenchDict &d = dict();
    const std::string data = "0123456789abcdef";
    for (auto _ : state) {
        // The library may call this function several times, so the counter lives in BenchDict and
        // goes on from call to call. The added x keeps new keys apart from the loaded ones; the
        // first is e1900000wordx.
        std::string k = key_of(d.next++) + "x";
        benchmark::DoNotOptimize(
            D_BtInsert(d.writer, k.c_str(), data.data(), static_cast<int>(data.size())));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DicInsert);

void BM_MapInsert(benchmark::State &state)
{
    BenchDict &d = dict();
    const std::string data = "0123456789abcdef";
    // Each call inserts into its own copy, made before the timed loop, so it starts again from
    // bench_keys entries and next can restart too. The dictionary in BM_DicInsert keeps growing
    // instead.
    std::map<std::string, std::string> m = d.map;
    long next = bench_keys;
    for (auto _ : state) {
        std::string k = key_of(next++) + "x";
        benchmark::DoNotOptimize(m.emplace(std::move(k), data));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapInsert);

}  // namespace
