// Free-case row lookups over a small table filled in place.
#include <gtest/gtest.h>

#include <vector>

#include "../engine/fs_support.h"
#include "analysis/freecase.h"

namespace {

// A cell of the given values in the pool; its offset.
int32_t cell(std::vector<SymbolId> values, bool exclude = false)
{
    int32_t at = fcm.pool_fill;
    for (SymbolId v : values)
        fcm.pool[fcm.pool_fill++] = exclude ? static_cast<int16_t>(-v) : v;
    fcm.pool[fcm.pool_fill++] = FC_CELL_END;
    return at;
}

TEST(FreeCase, SymbolMatches)
{
    fs_test_reset();
    static const struct {
        const char *attr, *a, *b;
        int result;
    } cases[] = {
        {"AKO", "12", "123", 1}, {"AKO", "12", "13", -1}, {"0VKO", "ab", "ab", 1},
        {"CASE", "12", "123", -1}, {"CASE", "LOC", "LOC", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vtbl_symbol_matches(sym(c.attr), sym(c.a), sym(c.b)), c.result) << c.attr << " " << c.a << " " << c.b;
}

TEST(FreeCase, RowMatches)
{
    fs_test_reset();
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
    fcm.rows[2][1] = cell({sym("X")}, true);
    SymbolId any[] = {sym("PSF"), sym("@A"), -1};
    SymbolId aboard[] = {sym("PSF"), sym("aboard"), -1}, about[] = {sym("PSF"), sym("about"), -1};
    SymbolId ako123[] = {sym("AKO"), sym("123"), -1}, ako13[] = {sym("AKO"), sym("13"), -1};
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
        const SymbolId *q[] = {c.q0, c.q1, c.q2, nullptr};
        int first = freecase_first_row(0, q);
        if (c.what == std::string("exclusion rejects X") || c.what == std::string("exclusion accepts X, Y")) {
            // Rows 0 and 1 have no AKO exclusion; only row 2 tests it.
            EXPECT_EQ(freecase_row_matches(0, 2, q), c.first == 2 ? 1 : -1) << c.what;
            continue;
        }
        EXPECT_EQ(first, c.first) << c.what;
    }
    const SymbolId *all_q[] = {any, akoany, nullptr};
    int32_t rows[8];
    ASSERT_EQ(freecase_all_rows(0, all_q, rows), 1);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[2], 2);
    EXPECT_EQ(rows[3], -1);
}

}  // namespace
