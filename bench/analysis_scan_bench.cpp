// The lexical scan of a twenty-word sentence over a dictionary of 5,000
// words, with the compiled connection matrix and reverse endings.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "analysis/am_init.h"
#include "analysis/lattice.h"
#include "analysis/lex_scan.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_file.h"

namespace {

constexpr int bench_words = 5000;

// Writes i + 1 in base 26, lowest digit first and with a for 0, then adds x. The top digit is
// never 0, so different i give different words: 0 gives bx, 25 gives abx.
std::string word_of(int i)
{
    std::string w;
    for (int n = i + 1; n > 0; n /= 26)
        w.push_back(static_cast<char>('a' + n % 26));
    return w + "x";
}

// One noun pair (1=N, 11=N_SG) and one entry.
std::string noun_data()
{
    // The block holds zero bytes, so its length of 15 is passed; without it the string would end
    // after the first byte.
    return std::string("\x01\x00\x01\x00\x0B\x01\x01\x01\x00\x00\x00\x00\x03\xE8\x00", 15);
}

// Built on the first call and closed before it is opened for reading; later calls return the same
// handle.
DicHandle *bench_dictionary()
{
    static DicHandle *dic = [] {
        std::string dir =
            (std::filesystem::temp_directory_path() / ("zk_scan_bench_" + std::to_string(getpid())))
                .string();
        std::filesystem::create_directories(dir);
        std::string base = dir + "/words";
        create_user_dict(base.c_str());
        DicHandle *w = D_Open(base.c_str(), "e", "EJ");
        std::string data = noun_data();
        for (int i = 0; i < bench_words; ++i)
            D_BtInsert(w, ("e" + word_of(i)).c_str(), data.data(), static_cast<int>(data.size()));
        D_Close(w);
        return D_Open(base.c_str(), "r", "EJ");
    }();
    return dic;
}

void load_tables()
{
    std::string dir = ZK_ENGINE_DIR_DEFAULT;
    std::FILE *f = std::fopen((dir + "/AEMAT.F").c_str(), "rb");
    if (f) {
        emat_load(f);
        std::fclose(f);
    }
    am_open_revdata((dir + "/AREVDATA.F").c_str());
    revdata_load();
}

void BM_ScanSentence(benchmark::State &state)
{
    am_reset_module();
    lex_reset_module();
    load_tables();
    am.dic[AM_DIC_BASIC] = bench_dictionary();
    std::string sentence;
    // Every fifth word is blorfed, which matches no key, since the stored words end in x. The
    // other sixteen are stored words: i = 1 takes word 211, eix. The largest index, 18 * 211 =
    // 3798, stays below bench_words.
    for (int i = 0; i < 20; ++i)
        sentence +=
            (i % 5 == 4 ? "blorfed" : word_of(i * 211 % bench_words)) + (i == 19 ? "." : " ");
    for (auto _ : state) {
        int r = lex_scan_sentence(sentence.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.counters["words"] = lat.count;
}
BENCHMARK(BM_ScanSentence);

}  // namespace
