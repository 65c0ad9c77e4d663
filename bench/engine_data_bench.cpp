// Speed of the engine's data model: symbol lookup, attribute paths, copies
// and the per-sentence reset of the pools.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/fsops.h"
#include "tests/core/fs_support.h"

namespace {

std::vector<uint8_t> path(std::initializer_list<const char *> names)
{
    std::vector<uint8_t> arg = {1, static_cast<uint8_t>(names.size())};
    for (const char *n : names) {
        SymbolId id = sym(n);
        arg.push_back(static_cast<uint8_t>(id >> 8));
        arg.push_back(static_cast<uint8_t>(id & 0xFF));
    }
    return arg;
}

// Gives back what the copies took from the pools.
void give_back(const PoolMarks &marks)
{
    value_pool.fill = marks.value_fill;
    fs_static_set_used(marks.static_nodes);
}

// A structure shaped like a word's: a score of attributes, a few nested.
FeatureStruct *word_structure()
{
    FeatureStruct *fs = fs_new();
    fs_from_list(fs, parse_nodes("#ECAT.{N}#ESUBCAT.{NCMN}#EKEY1.{table}#WORDN.{3}#NUMBER.{SIN,PL}"
                                 "#SPL.{table}#JCAT.{CMN}#CB.{1,2,3}#VP.{P1}#CASE.{SUB,DOB}"
                                 "#JMAPS.{SUB.{GA},DOB.{WO},IOB.{NI}}#ST.{D}#TENSE.{P}#VOICE.{ACT}"
                                 "#POS.{N}#AKO.{X}#ELM.{1}#EDN.{2}#LSTP.{0}#IDE.{9}"));
    return fs;
}

void BM_sym_lookup(benchmark::State &state)
{
    fs_test_reset();
    const char *names[] = {"USECAT",    "SUB=COMP=S", "17",
                           "JCANDLIST", "M:RENYOU1",  "ought^to=NARANAI"};
    SymbolId id;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sym_lookup(names[i], &id));
        i = (i + 1) % 6;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_sym_lookup);

void BM_fs_get_path(benchmark::State &state)
{
    fs_test_reset();
    FeatureStruct *fs = word_structure();
    std::vector<uint8_t> arg = path({"JMAPS", "DOB"});
    SymbolId last;
    for (auto _ : state)
        benchmark::DoNotOptimize(fs_get_path(fs, arg.data(), &last));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_fs_get_path);

void BM_fs_set_path(benchmark::State &state)
{
    fs_test_reset();
    FeatureStruct *fs = word_structure();
    FeatureNode *value = parse_nodes("#CASE.{SUB}");
    std::vector<uint8_t> arg = path({"JMAPS", "DOB"});
    PoolMarks marks;
    pool_marks_save(&marks);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fs_set_path(value, fs, arg.data(), 1));
        if (++n == 10000) {
            give_back(marks);
            n = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_fs_set_path);

void BM_fs_copy(benchmark::State &state)
{
    fs_test_reset();
    FeatureStruct *src = word_structure();
    FeatureStruct *dst = fs_new();
    PoolMarks marks;
    pool_marks_save(&marks);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fs_copy(dst, src));
        if (++n == 500) {
            give_back(marks);
            n = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_fs_copy);

// The reset before a sentence, with a few start-up temporaries to re-enter.
void BM_pool_reset(benchmark::State &state)
{
    fs_test_reset();
    SymbolId id;
    for (int i = 0; i < 20; i++)
        sym_intern(("STARTUP" + std::to_string(i)).c_str(), &id);
    pool_marks_save(&pool_marks);
    for (auto _ : state)
        benchmark::DoNotOptimize(pool_reset_to_marks(&pool_marks));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_pool_reset);

// What a sentence drops: range(0) new temporary names and as many
// structures and nodes, then the reset.  Compared with BM_pool_reset, the
// reset costs no more than the temporaries themselves.
void BM_sentence_temporaries_and_reset(benchmark::State &state)
{
    fs_test_reset();
    SymbolId id;
    for (int i = 0; i < 20; i++)
        sym_intern(("STARTUP" + std::to_string(i)).c_str(), &id);
    pool_marks_save(&pool_marks);
    int n = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < n; i++)
        names.push_back("SENTENCE" + std::to_string(i));
    for (auto _ : state) {
        for (int i = 0; i < n; i++) {
            sym_intern(names[static_cast<size_t>(i)].c_str(), &id);
            fs_new();
            fs_node_make(id, nullptr);
        }
        benchmark::DoNotOptimize(pool_reset_to_marks(&pool_marks));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_sentence_temporaries_and_reset)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
