// Sentences per second and peak memory over the golden sentences, in the
// plain style, through translate_request on the built engine directory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "engine/lifecycle.h"
#include "tests/data/golden_file.h"

namespace {

void BM_GoldenSentences(benchmark::State &state)
{
    std::string error;
    std::vector<GoldenCase> cases =
        read_golden(std::string(ZK_FIXTURES_DIR) + "/golden/sentences.tsv", &error);
    // An empty list has to stop here, because cases[0] and the remainder by cases.size() below
    // need at least one case.
    if (!error.empty() || cases.empty()) {
        state.SkipWithError(error.empty() ? "no golden sentences" : error.c_str());
        return;
    }
    if (engine_start_in(ZK_ENGINE_DIR_DEFAULT) != 1) {
        state.SkipWithError("the engine does not start on the built engine directory");
        return;
    }
    // Set once, from the first case, and kept for the whole run; the loop takes only the English
    // and the first expected answer from each case.
    golden_settings(0, cases[0]);
    long done = 0, translated = 0, matched = 0;
    for (auto _ : state) {
        const GoldenCase &c = cases[static_cast<size_t>(done) % cases.size()];
        GoldenResult r = golden_translate(c.english);
        translated += r.translated;
        // A match counts only for a translated sentence, so as_golden cannot exceed translated.
        // With 200 done, 180 translated and 150 equal to expected[0], the counters read 0.9 and
        // 0.75.
        matched += r.translated && r.japanese == c.expected[0];
        ++done;
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["sentences_per_s"] =
        benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
    state.counters["translated"] =
        static_cast<double>(translated) / static_cast<double>(done ? done : 1);
    state.counters["as_golden"] =
        static_cast<double>(matched) / static_cast<double>(done ? done : 1);
    state.counters["peak_MiB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
    engine_stop();
}
BENCHMARK(BM_GoldenSentences);

}  // namespace
