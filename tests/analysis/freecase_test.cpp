// Free-case row lookups over a small table filled in place.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/core/fs_support.h"
#include <cstdio>
#include <unistd.h>

#include "analysis/am_init.h"
#include "analysis/freecase.h"
#include "interpreter/builtin_dispatch.h"

namespace {

// A cell of the given values in the pool; its offset.
int32_t cell(std::vector<SymbolId> values, bool exclude = false)
{
    int32_t at = fcm.pool_fill;
    // An excluded value is stored negated, so the sign alone tells it from a wanted one.
    for (SymbolId v : values)
        fcm.pool[fcm.pool_fill++] = exclude ? static_cast<int16_t>(-v) : v;
    // Cells lie back to back in the pool; the end mark keeps a reader from running on into the
    // next cell.
    fcm.pool[fcm.pool_fill++] = FC_CELL_END;
    return at;
}

TEST(FreeCase, SymbolMatches)
{
    fs_test_reset();
    // The pair 12 and 123 matches under AKO but not under CASE, so matching by leading part
    // depends on the attribute. Under AKO, 12 takes in 123, which begins with it, and refuses 13.
    static const struct {
        const char *attr, *a, *b;
        int result;
    } cases[] = {
        {"AKO", "12", "123", 1},   {"AKO", "12", "13", -1},   {"0VKO", "ab", "ab", 1},
        {"CASE", "12", "123", -1}, {"CASE", "LOC", "LOC", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vtbl_symbol_matches(sym(c.attr), sym(c.a), sym(c.b)), c.result)
            << c.attr << " " << c.a << " " << c.b;
}

TEST(FreeCase, RowMatches)
{
    fs_test_reset();
    // Cells left unfilled after this reset set no condition: row 0 takes any AKO, row 2 any PSF.
    freecase_reset_module();
    FreeCaseTable &t = fcm.tables[0];
    t.columns[0] = sym("PSF");
    t.columns[1] = sym("AKO");
    t.columns[2] = -1;
    t.first_row = 0;
    t.row_count = 3;
    fcm.row_count = 3;
    fcm.rows[0][0] = cell({sym("aboard")});
    fcm.rows[1][0] = cell({sym("about")});
    fcm.rows[1][1] = cell({sym("12")});
    // Row 2 catches what the rows above let through: "about" with AKO 13 fails row 1, since 13
    // does not begin with 12, and passes here because 13 is not X.
    fcm.rows[2][1] = cell({sym("X")}, true);
    SymbolId any[] = {sym("PSF"), sym("@A"), -1};
    SymbolId aboard[] = {sym("PSF"), sym("aboard"), -1}, about[] = {sym("PSF"), sym("about"), -1};
    SymbolId ako123[] = {sym("AKO"), sym("123"), -1}, ako13[] = {sym("AKO"), sym("13"), -1};
    // X alone fails the exclusion cell, X with Y passes it: one value outside the exclusion is
    // enough.
    SymbolId akox[] = {sym("AKO"), sym("X"), -1}, akoxy[] = {sym("AKO"), sym("X"), sym("Y"), -1};
    SymbolId akoany[] = {sym("AKO"), sym("@A"), -1};
    static const struct {
        const char *what;
        const SymbolId *q0, *q1, *q2;
        int first;
    } cases[] = {
        {"aboard", aboard, akoany, nullptr, 0},
        {"about with AKO 123", about, ako123, nullptr, 1},
        {"about with AKO 13", about, ako13, nullptr, 2},
        {"exclusion rejects X", any, akox, nullptr, -1},
        {"exclusion accepts X, Y", any, akoxy, nullptr, 2},
        {"more columns than the table", aboard, akoany, akoany, -1},
    };
    for (const auto &c : cases) {
        // The list of terms ends at the first null pointer, so a case with a null q2 asks about
        // two columns.
        const SymbolId *q[] = {c.q0, c.q1, c.q2, nullptr};
        int first = freecase_first_row(0, q);
        // The exclusion cases ask about row 2 directly. A search from the top would stop at row 0,
        // which accepts "@A" for PSF and has no AKO cell.
        if (c.what == std::string("exclusion rejects X") ||
            c.what == std::string("exclusion accepts X, Y")) {
            // Rows 0 and 1 have no AKO exclusion; only row 2 tests it.
            EXPECT_EQ(freecase_row_matches(0, 2, q), c.first == 2 ? 1 : -1) << c.what;
            continue;
        }
        // In the last case the third term lies beyond the table's two columns, and that alone
        // turns a match on row 0 into -1.
        EXPECT_EQ(first, c.first) << c.what;
    }
    // "@A" satisfies plain, empty and excluding cells alike, so all three rows are found and -1
    // follows them in the output.
    const SymbolId *all_q[] = {any, akoany, nullptr};
    int32_t rows[8];
    ASSERT_EQ(freecase_all_rows(0, all_q, rows), 1);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[2], 2);
    EXPECT_EQ(rows[3], -1);
}

// A query over every column of a table: the given values, "@A" elsewhere.
struct Query {
    // Owns the storage that pointers refers to. A copied Query would still point into the
    // original's terms, so use a Query where it was built.
    std::vector<std::vector<SymbolId>> terms;
    std::vector<const SymbolId *> pointers;
    Query(int table, const std::map<std::string, std::vector<std::string>> &given)
    {
        const FreeCaseTable &t = fcm.tables[table];
        for (int k = 0; t.columns[k] >= 0; ++k) {
            std::vector<SymbolId> term{t.columns[k]};
            // The lookup goes from column to given value, so a given name that is no column of
            // this table is silently left out of the query.
            auto it = given.find(sym_name(t.columns[k]));
            if (it == given.end())
                term.push_back(sym("@A"));
            else
                for (const std::string &v : it->second)
                    term.push_back(sym(v.c_str()));
            term.push_back(-1);
            terms.push_back(term);
        }
        // Pointers are taken from the stored copies in a second pass; the term built in the loop
        // above is gone after its own iteration.
        for (auto &term : terms)
            pointers.push_back(term.data());
        pointers.push_back(nullptr);
    }
};

// The SUBFEA of the first row that matches, "-" for none.
std::string first_sense(int table, const std::map<std::string, std::vector<std::string>> &given)
{
    Query q(table, given);
    int row = freecase_first_row(table, q.pointers.data());
    if (row < 0)
        return "-";
    int col = 0;
    while (fcm.tables[table].columns[col] >= 0 && fcm.tables[table].columns[col] != sym("SUBFEA"))
        ++col;
    int32_t cell = fcm.rows[row][col];
    // A negative offset is an empty cell and gives "", which stays distinct from "-" for no row.
    // Of a filled cell just the first value is returned.
    return cell < 0 ? "" : sym_name(fcm.pool[cell]);
}

TEST(FreeCase, CompiledInTables)
{
    fs_test_reset();
    ASSERT_EQ(freecase_install(freecase_content), 1);
    // This order fixes the table numbers used in the rest of the test: 1 is VTBL, 2 is ATBL.
    static const char *const names[] = {"NTBL", "VTBL", "ATBL", "NMTBL"};
    for (int t = 0; t < 4; ++t) {
        EXPECT_STREQ(fcm.tables[t].name, names[t]);
        EXPECT_EQ(fcm.tables[t].name_symbol, sym(names[t]));
    }
    // The tables share one row array and follow each other in it, so row numbers count from the
    // start of the array and not of the table.
    EXPECT_EQ(fcm.tables[0].first_row, 0);
    EXPECT_EQ(fcm.tables[1].first_row, fcm.tables[0].row_count);
    // NTBL row 0: "aboard" and no other condition.
    Query aboard(0, {{"PSF", {"aboard"}}});
    EXPECT_EQ(freecase_first_row(0, aboard.pointers.data()), 0);
    // Columns a case does not name are asked with "@A". Neighbouring cases change few conditions,
    // so a different sense can be traced to them: "about" gives 0ABOUTTIM with TIME and 0ABOUT
    // with person.
    static const struct {
        int table;
        std::map<std::string, std::vector<std::string>> query;
        const char *sense;
    } cases[] = {
        {0, {{"PSF", {"about"}}, {"AKO2", {"TIME"}}}, "0ABOUTTIM"},
        {0, {{"PSF", {"about"}}, {"AKO2", {"person"}}}, "0ABOUT"},
        {0, {{"PSF", {"nowhere"}}}, "-"},
        {1, {{"PSF", {"by"}}, {"VF1", {"EN"}}, {"ECAT2", {"N"}}, {"AKO2", {"person"}}}, "0BYAGT"},
        {1, {{"PSF", {"by"}}, {"VF1", {"ING"}}, {"ECAT2", {"N"}}, {"AKO2", {"bus"}}}, "0BY"},
        {1,
         {{"PSF", {"with"}}, {"ECAT2", {"N"}}, {"AKO2", {"knife"}}},
         "0WITHINST"},                                                            // not excluded
        {1, {{"PSF", {"with"}}, {"ECAT2", {"N"}}, {"AKO2", {"TIME"}}}, "0WITH"},  // excluded
        {1, {{"PSF", {"with"}}, {"ECAT2", {"N"}}, {"AKO2", {"HUM"}}}, "0WITH"},   // a companion
        {1,
         {{"PSF", {"with"}}, {"ECAT2", {"N"}}, {"ESUBCAT2", {"NPRP"}}, {"AKO2", {"NEX"}}},
         "0WITH"},  // a name
        {3, {{"PSF", {"of"}}}, "0OF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(first_sense(c.table, c.query), c.sense) << c.table << " " << c.sense;
    // ATBL only tells whether a class and an aspect go together.
    Query fast_state(2, {{"ADV", {"VELO"}}, {"EASP", {"STAT"}}}),
        fast_act(2, {{"ADV", {"VELO"}}, {"EASP", {"ACT"}}});
    EXPECT_EQ(freecase_first_row(2, fast_state.pointers.data()), -1);
    EXPECT_EQ(freecase_first_row(2, fast_act.pointers.data()), fcm.tables[2].first_row);
}

TEST(FreeCase, CellsAndColumnUnionsGoToTheOutputs)
{
    fs_test_reset();
    freecase_reset_module();
    FreeCaseTable &t = fcm.tables[0];
    t.columns[0] = sym("PSF");
    t.columns[1] = sym("CASE");
    t.columns[2] = -1;
    t.first_row = 0;
    t.row_count = fcm.row_count = 2;
    // Row 0 gets no PSF cell, which is what makes the first call below clear PSF.
    fcm.rows[0][1] = cell({sym("LOC")});
    fcm.rows[1][0] = cell({sym("in")});
    fcm.rows[1][1] = cell({sym("LOC"), sym("TIM")});
    for (const char *name : {"X", "OTHER", "old", "kept"})
        sym(name);
    FeatureStruct *fs = parse_fs("#X.{CASE.{old},PSF.{old},OTHER.{kept}}");
    PathArg case_path("X.CASE"), psf_path("X.PSF"), other_path("X.OTHER");
    // The outputs share one structure and differ in their paths; the last name of a path picks the
    // column, as CASE in X.CASE.
    void *values[] = {fs, fs, fs};
    const std::uint8_t *raw[] = {case_path.data(), psf_path.data(), other_path.data()};
    BuiltinArgs a = {values, raw, 0, 3};
    // Row 0: CASE gets its cell, PSF (an empty cell) is cleared, OTHER is no column.
    ASSERT_EQ(freecase_cell_to_fs(0, 0, &a), 1);
    EXPECT_EQ(node_text(fs_get(fs, sym("X"))), "X.{CASE.{LOC},OTHER.{kept}}");
    // A list of rows, ended by -1, gives each column the union of its cells: {LOC} and {LOC,TIM}
    // make {LOC,TIM} with LOC once, and the empty PSF cell adds nothing to {in}.
    const int32_t rows[] = {0, 1, -1};
    ASSERT_EQ(freecase_row_to_fs(0, &a, rows), 1);
    EXPECT_EQ(node_text(fs_get(fs, sym("X"))), "X.{CASE.{LOC,TIM},OTHER.{kept},PSF.{in}}");
    // Row -1 stands for no row: outputs that name a column are cleared, while OTHER keeps its
    // value.
    ASSERT_EQ(freecase_cell_to_fs(0, -1, &a), 1);
    EXPECT_EQ(node_text(fs_get(fs, sym("X"))), "X.{OTHER.{kept}}");
}

// The text loader: four files of the engine directory, tables in file order.
TEST(FreeCase, TextLoader)
{
    fs_test_reset();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char dir[] = "/tmp/zk-freecase-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // In these texts a % closes the header and each row, a minus sign marks an excluded value, and
    // a row may leave out columns, as the one in VTBL.F does with PSF.
    const struct {
        int file;
        const char *name, *text;
    } files[] = {
        {AM_F_ATBL, "ATBL.F", "tbl 1 2 ADV EASP%\nADV{VELO} EASP{ACT,MOM}%ADV{-VELO}%\n"},
        {AM_F_NTBL, "NTBL.F", "tbl a b PSF CASE%PSF{aboard},CASE{LOC}%"},
        {AM_F_NMTBL, "NMTBL.F", "tbl a b PSF%"},
        {AM_F_VTBL, "VTBL.F", "tbl a b PSF CASE%CASE{LOC}%"},
    };
    std::vector<std::string> paths;
    for (const auto &f : files) {
        paths.push_back(std::string(dir) + "/" + f.name);
        std::FILE *w = std::fopen(paths.back().c_str(), "w");
        std::fputs(f.text, w);
        std::fclose(w);
        am.table_path[f.file] = paths.back().c_str();
    }
    ASSERT_EQ(freecase_load(), 1);
    EXPECT_STREQ(fcm.tables[0].name, "ATBL");
    EXPECT_EQ(fcm.tables[0].row_count, 2);
    EXPECT_EQ(fcm.tables[1].first_row, 2);
    EXPECT_EQ(fcm.tables[2].row_count, 0);
    // An empty table has first row -1 and takes up no number: after two ATBL rows and one NTBL
    // row, VTBL still starts at 3.
    EXPECT_EQ(fcm.tables[2].first_row, -1);
    EXPECT_EQ(fcm.tables[3].first_row, 3);
    EXPECT_EQ(fcm.row_count, 4);
    Query velo(0, {{"ADV", {"VELO"}}, {"EASP", {"MOM"}}});
    EXPECT_EQ(freecase_first_row(0, velo.pointers.data()), 0);
    // FAST fails row 0, which wants VELO, and passes row 1, which excludes it.
    Query fast(0, {{"ADV", {"FAST"}}});
    EXPECT_EQ(freecase_first_row(0, fast.pointers.data()), 1) << "the exclusion row";
    Query aboard(1, {{"PSF", {"aboard"}}});
    EXPECT_EQ(freecase_first_row(1, aboard.pointers.data()), 2);

    // Failures: a missing file, a row item without its brace, an unknown column.
    std::remove(paths[2].c_str());
    EXPECT_EQ(freecase_load(), -100);
    // Each text replaces NMTBL.F, which opening for writing creates again, while the other three
    // files stay valid. The last one differs in its first word, tab in place of tbl.
    for (const char *bad : {"tbl a b PSF%PSF{aboard%", "tbl a b PSF%CASE{LOC}%", "tab a b PSF%"}) {
        std::FILE *w = std::fopen(paths[2].c_str(), "w");
        std::fputs(bad, w);
        std::fclose(w);
        EXPECT_EQ(freecase_load(), -100) << bad;
    }
    // The files go first because rmdir removes only an empty directory.
    for (const std::string &p : paths)
        std::remove(p.c_str());
    rmdir(dir);
    // The global paths point into the strings of this test, so they are cleared before those
    // strings are destroyed.
    for (const auto &f : files)
        am.table_path[f.file] = nullptr;
    freecase_reset_module();
}

}  // namespace
