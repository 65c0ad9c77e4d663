// Cutting speed of the sentence cutter on a large English text, laid out as
// wrapped paragraphs, with peak memory.  The text is made at run time from
// the English column of the evaluation pairs, repeated to about 8 MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/eval_sentences.h"
#include "cutter/sentcut.h"

namespace {

constexpr size_t text_size = 8u << 20;

// Paragraphs of six sentences, wrapped at 72 columns, an empty line between.
const std::string &bench_text()
{
    static const std::string text = [] {
        std::vector<std::string> s = eval_english_sentences();
        std::string t, line;
        if (s.empty())
            s.push_back("No evaluation pairs were found, so this sentence stands in for them.");
        for (size_t i = 0; t.size() < text_size; ++i) {
            std::string words = s[i % s.size()] + " ";
            size_t start = 0;
            while (start < words.size()) {
                size_t blank = words.find(' ', start);
                std::string word = words.substr(start, blank - start);
                start = blank + 1;
                if (line.size() + word.size() + 1 > 72) {
                    t += line + "\n";
                    line.clear();
                }
                line += (line.empty() ? "" : " ") + word;
            }
            if (i % 6 == 5) {
                t += line + "\n\n";
                line.clear();
            }
        }
        return t + line + "\n";
    }();
    return text;
}

long pieces;
int count_piece(int, int, int, const char *)
{
    ++pieces;
    return 0;
}

double peak_memory_mib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_CutEnglishText(benchmark::State &state)
{
    const std::string &text = bench_text();
    // no settings file: no dictionaries
    char dir[] = "/tmp/zk-cutbench-XXXXXX";
    if (mkdtemp(dir))
        setenv("XDG_CONFIG_HOME", dir, 1);
    sentcut_set_sink(count_piece);
    sentcut_set_user_dics(nullptr);
    for (auto _ : state) {
        pieces = 0;
        std::FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
        int r = sentcut_file(f, 0, 40);
        std::fclose(f);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.counters["sentences"] = static_cast<double>(pieces);
    state.counters["peak_MiB"] = peak_memory_mib();
}
BENCHMARK(BM_CutEnglishText)->Unit(benchmark::kMillisecond);

}  // namespace
