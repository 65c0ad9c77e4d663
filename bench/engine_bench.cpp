// Engine start-up time, and sentences per second and peak memory through
// translate_request on the engine directory the build produced.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/lifecycle.h"
#include "engine/request.h"
#include "lexicon/db/dic_file.h"

namespace {

// On Linux ru_maxrss is in KiB, hence the division: 204800 gives 200.0. It is the high-water mark
// of the whole process, so a benchmark that runs later also reports what earlier ones needed.
double peak_memory_mib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The built engine directory when the engine starts on it; else a copy of
// its tables with empty system dictionaries and an empty rule list, so that
// the start itself can be timed.
std::string start_dir(benchmark::State &state)
{
    namespace fs = std::filesystem;
    std::fflush(stdout);
    // A trial start decides the directory, and the engine is stopped again on both paths so that
    // the timed loop begins with it stopped.
    if (engine_start_in(ZK_ENGINE_DIR_DEFAULT) == 1) {
        engine_stop();
        return ZK_ENGINE_DIR_DEFAULT;
    }
    engine_stop();
    fs::path dir = fs::temp_directory_path() / "zk-bench-engine";
    // copy_file throws when its target exists, so a folder left by an earlier run has to go first.
    // The dictionaries and QSETF are made after the copy loop for the same reason: a copied file
    // of the same name would collide with them.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto &e : fs::directory_iterator(ZK_ENGINE_DIR_DEFAULT))
        if (e.is_regular_file())
            fs::copy_file(e.path(), dir / e.path().filename());
    create_dictionary((dir / "EJKDIC").c_str(), "EJ", '2', 3);
    create_dictionary((dir / "EJIDIC").c_str(), "EJ", '1', 3);
    if (!fs::exists(dir / "QSETF"))
        std::fclose(std::fopen((dir / "QSETF").c_str(), "w"));
    state.SetLabel("built tables, empty dictionaries");
    return dir.string();
}

void BM_EngineStart(benchmark::State &state)
{
    std::string dir = start_dir(state);
    int ok = 0;
    for (auto _ : state) {
        // Both the start and the stop fall inside the timed region. ok keeps the result of the
        // last iteration, so the started counter is 1 or 0 for that one start.
        ok = engine_start_in(dir.c_str());
        engine_stop();
    }
    state.counters["started"] = ok == 1;
    state.counters["peak_MiB"] = peak_memory_mib();
}
BENCHMARK(BM_EngineStart)->Unit(benchmark::kMillisecond);

const char *const sentences[] = {
    "This is a pen.",    "I read a book.",     "The dog runs.",     "She is happy.",
    "We have two cats.", "He went to school.", "It is a good day.", "They like music.",
};

std::vector<unsigned char> request_of(const char *text)
{
    std::vector<unsigned char> rec(8192);
    tagrecord_init(rec.data());
    const unsigned char status[6] = {};
    tagrecord_append(rec.data(), 8192, TAG_STATUS, status, sizeof status);
    // The length counts the closing zero byte: "This is a pen." has 14 characters and is appended
    // as 15 bytes.
    tagrecord_append(rec.data(), 8192, TAG_GENBUN, reinterpret_cast<const unsigned char *>(text),
                     static_cast<int>(std::strlen(text)) + 1);
    return rec;
}

void BM_TranslateRequest(benchmark::State &state)
{
    if (engine_start_in(ZK_ENGINE_DIR_DEFAULT) != 1) {
        state.SkipWithError("the engine does not start on the built engine directory");
        return;
    }
    std::vector<std::vector<unsigned char>> requests;
    for (const char *s : sentences)
        requests.push_back(request_of(s));
    std::vector<unsigned char> work(8192);
    long translated = 0, done = 0;
    for (auto _ : state) {
        const auto &r = requests[done % requests.size()];
        // translate_request leaves its result in the record it is given, so each iteration works
        // on a fresh copy and the prepared request stays as built.
        std::memcpy(work.data(), r.data(), tagrecord_total(r.data()));
        translate_request(work.data(), 8192);
        int len = 0;
        const unsigned char *flag = tagrecord_find(work.data(), TAG_TRFLAG, &len);
        // A record without TAG_TRFLAG adds 0, as does one with the lowest bit of byte 6 set.
        translated += flag && (flag[6] & 0x01) == 0;
        ++done;
    }
    state.counters["sentences_per_s"] =
        benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
    state.counters["translated"] = static_cast<double>(translated) / (done ? done : 1);
    state.counters["peak_MiB"] = peak_memory_mib();
    engine_stop();
}
BENCHMARK(BM_TranslateRequest);

}  // namespace
