/*
 * Builds throwaway engine directories for the analysis tests, runs sentences and reads back the
 * results. A directory gets copies of the built engine's tables, then two system dictionaries made
 * from source text by an external tool; user dictionaries are added the same way. Each sentence
 * run first resets the shared pools, so readings must be taken from the chart before the next run.
 */
#include "tests/analysis/analysis_env.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "analysis/analyse.h"
#include "analysis/hints.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "engine/lifecycle.h"

namespace fs = std::filesystem;

namespace {

const std::string tool = std::string(ZK_BINARY_DIR) + "/tools/zembrik-dictbuild/zembrik-dictbuild";
const std::string codes = std::string(ZK_SOURCE_DIR) + "/data/conncodes/conncodes.txt";

bool build_dictionary(const std::string &dir, const char *base, const char *kind,
                      const std::string &source, std::string *why)
{
    std::string src = dir + "/" + base + ".src";
    // The unnamed stream closes at the end of this statement, so the source is complete on disk
    // before the tool reads it.
    std::ofstream(src, std::ios::binary) << source;
    std::string log = dir + "/" + base + ".log";
    std::string cmd = tool + " --date 1700000000 --codes " + codes + " --kind " + kind + " --out " +
                      dir + "/" + base + " " + src + " 2> " + log;
    int st = std::system(cmd.c_str());
    std::ifstream f(log);
    std::string err{std::istreambuf_iterator<char>(f), {}};
    fs::remove(log);
    fs::remove(src);
    if (st != 0 && why)
        *why = err;
    return st == 0;
}

}  // namespace

std::string analysis_engine_dir(const std::string &mgmt, const std::string &basic, std::string *why)
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/zk-analysis-XXXXXX";
    if (!mkdtemp(tmpl))
        return {};
    std::string dir = tmpl;
    for (const auto &e : fs::directory_iterator(ZK_ENGINE_DIR_DEFAULT)) {
        std::string name = e.path().filename().string();
        // rfind at position 0 matches only a prefix, so the engine's own EJKDIC and EJIDIC files
        // are left out and built afresh below.
        if (name.rfind("EJKDIC", 0) == 0 || name.rfind("EJIDIC", 0) == 0 || !e.is_regular_file())
            continue;
        fs::copy_file(e.path(), dir + "/" + name);
    }
    if (!build_dictionary(dir, "EJKDIC", "2", mgmt, why) ||
        !build_dictionary(dir, "EJIDIC", "1", basic, why)) {
        fs::remove_all(dir);
        return {};
    }
    return dir;
}

std::string analysis_user_dictionary(const std::string &dir, const char *base,
                                     const std::string &source, std::string *why)
{
    return build_dictionary(dir, base, "P", source, why) ? dir + "/" + base : std::string();
}

void analysis_engine_remove(const std::string &dir)
{
    if (!dir.empty())
        fs::remove_all(dir);
}

std::string fixture_text(const std::string &relative)
{
    std::ifstream f(std::string(ZK_FIXTURES_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

int analyse_as_translation(const char *text, int mode)
{
    // A failed pool reset gives -2 and failed settings give -1, both before any analysis starts.
    if (pool_reset_to_marks(&pool_marks) != 1)
        return -2;
    reset_sentence_pools();
    reset_word_tables();
    if (set_sentence_settings() != 1)
        return -1;
    return analyse_sentence(static_cast<int16_t>(mode), text);
}

std::string values_text(const FeatureStruct *fs, const char *attr)
{
    SymbolId a;
    if (!fs || sym_lookup(attr, &a) < 0 || a < 0)
        return "";
    FeatureNode *n = fs_get(fs, a);
    std::string out;
    // The value list ends at a negative id; without a node the loop does not run and the text
    // stays empty.
    for (const SymbolId *v = n ? n->values : nullptr; v && *v >= 0; ++v) {
        char buf[1100] = "";
        symbol_to_text(buf, v, 1000);
        if (!out.empty())
            out += "/";
        out += buf;
    }
    return out;
}

std::string first_value(const FeatureStruct *fs, const char *attr)
{
    std::string all = values_text(fs, attr);
    return all.substr(0, all.find('/'));
}

std::vector<int> item_readings(int item)
{
    std::vector<int> out;
    if (item < 0 || item >= chart.item_count)
        return out;
    // A negative start means no readings; otherwise they run on in the pool up to the first
    // negative cell.
    for (int32_t r = chart.items[item].readings; r >= 0 && value_pool.cells[r] >= 0; ++r)
        out.push_back(value_pool.cells[r]);
    return out;
}
