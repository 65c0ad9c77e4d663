// Translation speed on real sentences: sentences per CPU second and peak
// memory over the sentences of the evaluation pairs' English side (a line
// of several sentences cut as the translation tools cut it), the cost per
// word by sentence length, and sentences of 5 to 300 words made by joining
// short ones with ", and ", ", " or " and ".  Every benchmark here measures process CPU time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/eval_sentences.h"
#include "cutter/sentcut.h"
#include "engine/clause_split.h"
#include "engine/lifecycle.h"
#include "tests/data/golden_file.h"

namespace {

int word_count(const std::string &s) { return sentence_word_count(s.c_str()); }

std::vector<std::string> cut_pieces;

int keep_piece(int, int, int, const char *text)
{
    std::string t = text ? text : "";
    size_t b = t.find_first_not_of(' ');
    if (b != std::string::npos)
        cut_pieces.push_back(sjis_to_utf8_lossy(t.substr(b, t.find_last_not_of(' ') + 1 - b)));
    return 0;
}

// The sentences of one line, cut as the translation tools cut a line (the
// sentence cutter without user dictionaries); the line itself when it
// cannot be cut.
std::vector<std::string> line_sentences(const std::string &line)
{
    std::string sjis;
    if (utf8_to_sjis(line, sjis) != 1)
        return {line};
    sjis += "\n";
    cut_pieces.clear();
    sentcut_set_sink(keep_piece);
    const char *const no_dics[3] = {nullptr, nullptr, nullptr};
    sentcut_set_user_dics(no_dics);
    std::FILE *f = fmemopen(sjis.data(), sjis.size(), "rb");
    int r = f ? sentcut_file(f, 0, 40) : -2;
    if (f)
        std::fclose(f);
    if (r < 0 || cut_pieces.empty())
        return {line};
    return cut_pieces;
}

// The sentences of the evaluation pairs' English lines, a line of several
// sentences cut into them.
const std::vector<std::string> &real_sentences()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const std::string &line : eval_english_sentences())
            for (std::string &s : line_sentences(line))
                out.push_back(std::move(s));
        return out;
    }();
    return all;
}

// Short sentences ending in a period, joined with `join` (", and ", ", "
// or " and ") until the sentence has at least `words` words.
std::vector<std::string> joined_sentences(int words, int count, const char *join)
{
    std::vector<std::string> clauses;
    for (const std::string &s : real_sentences())
        if (s.size() > 1 && s.back() == '.' && word_count(s) <= 10)
            clauses.push_back(s.substr(0, s.size() - 1));
    std::vector<std::string> out;
    size_t next = 0;
    for (int i = 0; i < count && !clauses.empty(); ++i) {
        std::string s;
        while (word_count(s) < words) {
            s += (s.empty() ? "" : join) + clauses[next % clauses.size()];
            next += 7;
        }
        out.push_back(s + ".");
    }
    return out;
}

double peak_memory_mib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Translates the sentences round-robin; counters per CPU second.
void translate_all(benchmark::State &state, const std::vector<std::string> &sentences)
{
    if (sentences.empty()) {
        state.SkipWithError("no sentences (the evaluation pairs were not found)");
        return;
    }
    if (engine_start_in(ZK_ENGINE_DIR_DEFAULT) != 1) {
        state.SkipWithError("the engine does not start on the built engine directory");
        return;
    }
    GoldenCase c;
    golden_settings(0, c);
    long done = 0, translated = 0, words = 0;
    for (auto _ : state) {
        const std::string &s = sentences[static_cast<size_t>(done) % sentences.size()];
        translated += golden_translate(s).translated;
        words += word_count(s);
        ++done;
    }
    state.counters["sentences_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
    state.counters["cpu_s_per_word"] = benchmark::Counter(
        static_cast<double>(words), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["translated"] =
        static_cast<double>(translated) / static_cast<double>(done ? done : 1);
    state.counters["peak_MiB"] = peak_memory_mib();
    engine_stop();
}

void BM_RealSentences(benchmark::State &state) { translate_all(state, real_sentences()); }
BENCHMARK(BM_RealSentences)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

const int length_bands[][2] = {{1, 5}, {6, 10}, {11, 15}, {16, 25}, {26, 1000}};

void BM_SentencesByLength(benchmark::State &state)
{
    const int *band = length_bands[state.range(0)];
    std::vector<std::string> chosen;
    for (const std::string &s : real_sentences()) {
        int n = word_count(s);
        if (n >= band[0] && n <= band[1])
            chosen.push_back(s);
    }
    state.SetLabel(std::to_string(band[0]) +
                   (band[1] < 1000 ? "-" + std::to_string(band[1]) : "+") + " words");
    translate_all(state, chosen);
}
BENCHMARK(BM_SentencesByLength)
    ->DenseRange(0, 4)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

const char *const join_shapes[] = {", and ", ", ", " and "};

// The cost per word by length, 5 to 300 words, for each way of joining.
void BM_JoinedSentences(benchmark::State &state)
{
    const char *join = join_shapes[state.range(0)];
    int words = static_cast<int>(state.range(1));
    state.SetLabel(std::to_string(words) + " words joined with \"" + join + "\"");
    translate_all(state, joined_sentences(words, 20, join));
}
BENCHMARK(BM_JoinedSentences)
    ->ArgsProduct({{0, 1, 2}, {5, 10, 20, 40, 60, 80, 100, 150, 200, 300}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
