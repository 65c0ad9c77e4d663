// Test helpers of the valency tests: table sources compiled by the table
// compiler into a scratch folder, and symbol lists printed as names.
#pragma once

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "analysis/case_frame.h"
#include "analysis/valency_query.h"
#include "core/chart.h"
#include "core/symbols.h"
#include "tests/core/fs_support.h"

// Fresh symbols, pools, frames, query tables and chart.
inline void valency_env_reset()
{
    fs_test_reset();
    cf_reset_module();
    vq_reset_module();
    chart_reset();
}

// A reading made from a text structure: its LexNode number.
inline int test_reading(const char *text)
{
    int n = chart.lexnode_count++;
    chart.lexnodes[n] = LexNode{parse_fs(text), -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1, {-1}};
    return n;
}

// A -1-ended ValuePool list of readings.
inline int32_t test_reading_list(std::initializer_list<int> readings)
{
    int32_t at = value_pool.fill;
    for (int r : readings)
        value_pool.cells[value_pool.fill++] = static_cast<SymbolId>(r);
    value_pool.cells[value_pool.fill++] = -1;
    return at;
}

inline std::string valency_work_dir()
{
    std::string dir = std::string(ZK_BINARY_DIR) + "/test-valency-" + std::to_string(getpid());
    std::system(("mkdir -p " + dir).c_str());
    return dir;
}

// Writes a file into the scratch folder; its path.
inline std::string write_file(const std::string &name, const std::string &text)
{
    std::string path = valency_work_dir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Compiles a source text of the given kind; the output path, "" on failure.
inline std::string compile(const char *kind, const std::string &name, const std::string &text)
{
    static const std::string tool =
        std::string(ZK_BINARY_DIR) + "/tools/zembrik-tables/zembrik-tables";
    std::string src = write_file(name + ".txt", text), out = valency_work_dir() + "/" + name;
    std::string cmd = tool + " " + kind + " " + src + " " + out + " 2>/dev/null";
    return std::system(cmd.c_str()) == 0 ? out : "";
}

// The names of a -1-ended list joined by ",".
inline std::string names(const SymbolId *list)
{
    std::string text;
    for (int i = 0; list && list[i] >= 0; ++i) {
        const char *n = sym_name(list[i]);
        text += (i ? "," : "") + std::string(n ? n : "?");
    }
    return text;
}
