// Keys per second into a user dictionary, written the way the dictionary
// editor and the learning of a chosen translation write: open for writing,
// one key with its block, close.  Every change is on the disk when the
// close returns.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/bytes.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_file.h"

namespace {

void BM_UserDictWrite(benchmark::State &state)
{
    char tmpl[] = "/tmp/zk-dictwrite-XXXXXX";
    std::string dir = mkdtemp(tmpl), base = dir + "/user";
    create_user_dict(base.c_str());
    unsigned char g[200] = {'G', 0};
    put_u16be(sizeof g, g + 2);
    put_u16be(sizeof g, g + sizeof g - 2);
    long i = 0;
    for (auto _ : state) {
        char key[32];
        std::snprintf(key, sizeof key, "c%07ldword", (i++ * 7919) % 10000000);
        DicHandle *h = D_Open(base.c_str(), "t", "");
        if (!h || D_WriteG(h, key, g, sizeof g) != 1 || D_Close(h) != 1) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.counters["keys/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_UserDictWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace
