// zembrik-tables: what it writes for good sources and how it names the
// file and line of a bad one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "analysis/am_init.h"
#include "analysis/dtable.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"

namespace {

const std::string tool = std::string(ZK_BINARY_DIR) + "/tools/zembrik-tables/zembrik-tables";
// Passed to the tool on each run; the code names used in the emat sources below, and the row and
// bit positions expected for them, depend on what this file registers.
const std::string registry = std::string(ZK_SOURCE_DIR) + "/data/conncodes/conncodes.txt";

struct ToolRun {
    // The raw value from std::system, a wait status rather than an exit code, so the tests only
    // compare it with zero.
    int status;
    std::string output;  // the compiled file, empty when none was left
    std::string errors;
};

// Writes the source to a scratch file, runs the tool on it through the shell and gathers what it
// left. With a non-null table the compiled file is also copied there, which needs the run to have
// produced one.
ToolRun compile(const std::string &kind, const std::string &source, const char *table = nullptr)
{
    // The process id keeps test processes running side by side apart. Calls within one process
    // share the folder, so they must not overlap.
    std::string dir =
        (std::filesystem::temp_directory_path() / ("zk_tables_" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dir);
    // The error cases expect the name table.txt in the messages. The paths go into the command
    // unquoted, so the temporary folder's path must hold no blanks or shell characters.
    std::string src = dir + "/table.txt", out = dir + "/OUT.F", err = dir + "/err.txt";
    std::ofstream(src) << source;
    // Without this, an output left by an interrupted run could pass for this one's.
    std::remove(out.c_str());
    std::string cmd =
        tool + " " + kind + " " + src + " " + out + " --conncodes " + registry + " 2>" + err;
    ToolRun r;
    r.status = std::system(cmd.c_str());
    std::ifstream o(out, std::ios::binary), e(err);
    std::stringstream os, es;
    os << o.rdbuf();
    es << e.rdbuf();
    r.output = os.str();
    r.errors = es.str();
    // Must come before the folder is removed, as the compiled file goes with it.
    if (table)
        std::filesystem::copy_file(out, table, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(dir);
    return r;
}

struct ErrorCase {
    const char *kind;
    const char *source;
    const char *message;  // expected after "table.txt:"
};

const ErrorCase error_cases[] = {
    {"emat", "N_SG : V\nBOGUS : V\n", "table.txt:2: unknown right code \"BOGUS\""},
    {"emat", "# c\nN_SG : V NOPE\n", "table.txt:2: unknown left code \"NOPE\""},
    {"emat", "N_SG V\n", "table.txt:1: expected \"<right code> : <left codes>\""},
    {"cmat", "0 0 x\n", "table.txt:1: expected"},
    {"cmat", "0 128 1\n", "table.txt:1: expected"},
    {"revdata", "ed\n", "table.txt:1: ending \"ed\" before the first section"},
    {"revdata", "[_verbz]\n", "table.txt:1: unknown section \"[_verbz]\""},
    {"revdata", "[_verb]\nabcdefghij\n",
     "table.txt:2: an ending is one word of at most 9 characters"},
    {"dtable", "columns ECAT : ECTCAT\nrow NOPE : 1\n", "table.txt:2: unknown symbol \"NOPE\""},
    {"dtable", "columns ECAT : ECTCAT\nrow N|(V : 1\n", "table.txt:2: missing \")\""},
    {"dtable", "columns ECAT : ECTCAT\nrow !(N|V) : 1\n",
     "table.txt:2: \"!\" applies to a symbol only"},
    {"dtable", "columns ECAT : ECTCAT\nrow N V : 1\n", "table.txt:2: a row holds 1 tested cells"},
    {"dtable", "columns ECAT : ECTCAT\nrow \" : 1\n",
     "table.txt:2: '\"' in the first row repeats nothing"},
    {"dtable", "columns ECAT ECTCAT\n",
     "table.txt:1: expected \"columns <tested...> : <results...>\""},
    {"dtable", "row N : 1\n", "table.txt:1: \"row\" before \"columns\""},
};

TEST(TableCompiler, ErrorsNameFileAndLine)
{
    for (const ErrorCase &c : error_cases) {
        ToolRun r = compile(c.kind, c.source);
        EXPECT_NE(r.status, 0) << c.source;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.source << " gave: " << r.errors;
        EXPECT_TRUE(r.output.empty()) << c.source;
    }
}

TEST(TableCompiler, ConnectionMatrixRows)
{
    // Each output line is 64 hex digits, 256 bits, with the lowest left code in the highest bit.
    // Codes 1 and 5 give 1000 1000, which is "88".
    ToolRun r = compile("emat", "N_SG : V N\nBOS_R : *\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    std::istringstream lines(r.output);
    std::string line;
    int n = 0;
    std::string row11, row127;
    while (std::getline(lines, line)) {
        // Counted before the comparisons, so lines are numbered from 1.
        ++n;
        EXPECT_EQ(line.size(), 64u);
        if (n == 11)
            row11 = line;
        if (n == 127)
            row127 = line;
    }
    EXPECT_EQ(n, 256);
    EXPECT_EQ(row11.substr(0, 2), "88");   // left codes 1 (N) and 5 (V)
    EXPECT_EQ(row127.substr(0, 2), "FF");  // every registered left code, 1 to 10 among them
}

TEST(TableCompiler, ReverseEndingsAreWrittenReversed)
{
    ToolRun r = compile("revdata", "[_verbed]\ned\nied\n[_adv]\nly\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.output.find("[index]\n_verbed\nde\ndei\n[index]\n_adv\nyl\n"), std::string::npos)
        << r.output;
}

TEST(TableCompiler, CategoryMatrixDefaultsAndRanges)
{
    // The default fills cells that no line names, so row 2 is all twos. Rows 0 and 1 are zeroed by
    // the wildcard, then "1 5 9" replaces one cell: column 5 counts from 0 and is the sixth
    // character of row 1.
    ToolRun r = compile("cmat", "default 2\n0-1 * 0\n1 5 9\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    std::istringstream lines(r.output);
    std::string row0, row1, row2;
    std::getline(lines, row0);
    std::getline(lines, row1);
    std::getline(lines, row2);
    EXPECT_EQ(row0, std::string(128, '0'));
    EXPECT_EQ(row1.substr(0, 7), "0000090");
    EXPECT_EQ(row2, std::string(128, '2'));
}

TEST(TableCompiler, DecisionTableParsesAndMatches)
{
    // Lies outside the scratch folder of compile(), which is gone by the time the table is read.
    std::string path =
        (std::filesystem::temp_directory_path() / ("zk_dtable_" + std::to_string(getpid()) + ".F"))
            .string();
    // "&" binds tighter than "|": V alone matches row 0, which it could not if N were required on
    // both sides.
    ToolRun r = compile("dtable",
                        "columns ECAT NUMBER : ECTCAT NPOS\n"
                        "row N&!PL|V  *  : 10,11 -\n"
                        "row \"      -  : 20 N\n"
                        "row A*     +  : 30 -\n",
                        path.c_str());
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(sym_init_preset(), 1);
    am_reset_module();
    fs_pool_reset();
    std::FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    DecisionTable t;
    ASSERT_EQ(dtable_read(&t, f), 1);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(t.columns, 4);
    EXPECT_EQ(t.tested, 2);
    EXPECT_EQ(t.rows, 3);
    // Gives -1 when the lookup sets nothing. That is also the list terminator, so a misspelt name
    // would cut a value list short.
    auto id = [](const char *n) {
        SymbolId s = -1;
        sym_lookup(n, &s);
        return s;
    };
    struct Case {
        std::vector<const char *> ecat;
        const char *number;  // none: absent
        int row;             // -1: no row
        // First id of the matched row's result list, 10 for "10,11"; not looked at when no row is
        // expected.
        SymbolId first;
    };
    const Case cases[] = {
        {{"N"}, nullptr, 0, 10},
        // row 0 fails, so the repeat of row 1 fails too
        {{"N", "PL"}, nullptr, -1, 0},
        {{"V"}, "PL", 0, 10},
        {{"ADJ"}, "SIN", 2, 30},
        {{"ADV"}, nullptr, -1, 0},
    };
    for (const Case &c : cases) {
        FeatureStruct *fs = fs_new();
        std::vector<SymbolId> v;
        for (const char *n : c.ecat)
            v.push_back(id(n));
        // Value lists end with -1.
        v.push_back(-1);
        fs_put_values(id("ECAT"), v.data(), fs, 1);
        // Without a number the feature is left out of the structure altogether, rather than set to
        // an empty list.
        if (c.number) {
            SymbolId nv[] = {id(c.number), -1};
            fs_put_values(id("NUMBER"), nv, fs, 1);
        }
        int16_t row = 0;
        const SymbolId *list = dtable_first_match(fs, &t, &row);
        // A null list means no row matched; the row index is then not checked.
        if (c.row < 0) {
            EXPECT_EQ(list, nullptr) << c.ecat[0];
            continue;
        }
        ASSERT_NE(list, nullptr) << c.ecat[0];
        EXPECT_EQ(row, c.row) << c.ecat[0];
        EXPECT_EQ(list[0], c.first) << c.ecat[0];
    }
}

}  // namespace
