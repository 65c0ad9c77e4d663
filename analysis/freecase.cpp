// Row lookups in the free-case tables.
#include "analysis/freecase.h"

#include <cstring>

#include "core/symbol_cache.h"
#include "interpreter/bi_args.h"

// Keeps the free-case tables in one module-wide store and finds the rows that a query admits.
// freecase_install resets the store and copies content in; until then the lookups find no rows. A
// lookup walks the table's run of rows, tests each column by column, and compares symbols by
// equality or by the beginning of their names. The two functions that fill output arguments take
// such row numbers and read the values of one column from the shared pool.
FreeCaseModule fcm;

void freecase_reset_module()
{
    // Zero would pass for a real symbol, row number or pool offset, so the name symbols, column
    // ends, first rows and cells are set to -1 after the clearing.
    std::memset(&fcm, 0, sizeof fcm);
    for (FreeCaseTable &t : fcm.tables) {
        t.name_symbol = -1;
        t.columns[0] = -1;
        t.first_row = -1;
    }
    for (auto &row : fcm.rows)
        for (int32_t &c : row)
            c = -1;
}

int vtbl_symbol_matches(SymbolId attr, SymbolId a, SymbolId b)
{
    const char *name = sym_name(attr);
    bool prefix = name && (!std::strcmp(name, "AKO") || !std::strcmp(name, "0VKO") ||
                           !std::strcmp(name, "XAKO") || !std::strcmp(name, "X0VKO"));
    if (!prefix)
        return a == b ? 1 : -1;
    const char *na = sym_name(a), *nb = sym_name(b);
    if (!na || !nb)
        return a == b ? 1 : -1;
    // Only a may be the shorter name: "N1" against "N12" gives 1, "N12" against "N1" gives -1.
    return std::strncmp(na, nb, std::strlen(na)) == 0 ? 1 : -1;
}

namespace {

bool column_passes(SymbolId attr, const SymbolId *values, const int16_t *cell)
{
    // The sign of the first value decides for the whole cell. With an excluded cell {-5, -7} and
    // an attribute compared by equality, query {5, 9} passes because of 9, while {5} fails.
    if (cell[0] < 0 && cell[0] != FC_CELL_END) {
        // Exclusion: some query value that no cell value matches.
        for (int q = 0; values[q] >= 0; ++q) {
            bool matched = false;
            for (int c = 0; cell[c] != FC_CELL_END && !matched; ++c)
                matched =
                    vtbl_symbol_matches(attr, values[q], static_cast<SymbolId>(-cell[c])) == 1;
            if (!matched)
                return true;
        }
        // An empty query list also ends here, so it never passes an exclusion.
        return false;
    }
    // For a plain cell one matching pair is enough. Here the cell value is the one whose name may
    // be the beginning of the query value's name.
    for (int c = 0; cell[c] != FC_CELL_END; ++c)
        for (int q = 0; values[q] >= 0; ++q)
            if (vtbl_symbol_matches(attr, cell[c], values[q]) == 1)
                return true;
    return false;
}

}  // namespace

int freecase_row_matches(int table, int row, const SymbolId *const *query)
{
    if (table < 0 || table >= FC_TABLES || row < 0 || row >= fcm.row_count || !query)
        return -1;
    const FreeCaseTable &t = fcm.tables[table];
    static FixedName any_name{"@A"};
    SymbolId any = sym_fixed(&any_name);
    int i = 0;
    for (; query[i] && i < FC_COLUMNS - 1 && t.columns[i] >= 0; ++i) {
        // Entry 0 of a query list is its attribute; the values start behind it. Queries and table
        // columns are paired by position alone.
        const SymbolId *values = query[i] + 1;
        int32_t cell = fcm.rows[row][i];
        if ((values[0] >= 0 && values[0] == any) || cell < 0)
            continue;
        if (!column_passes(query[i][0], values, fcm.pool + cell))
            return -1;
    }
    // A query with more columns than the table fails; one with fewer leaves the remaining columns
    // untested.
    return query[i] ? -1 : 1;
}

int freecase_first_row(int table, const SymbolId *const *query)
{
    if (table < 0 || table >= FC_TABLES || fcm.tables[table].first_row < 0)
        return -1;
    const FreeCaseTable &t = fcm.tables[table];
    // A table's rows are contiguous: first_row 10 with row_count 3 tests rows 10, 11 and 12.
    for (int r = t.first_row; r < t.first_row + t.row_count; ++r)
        if (freecase_row_matches(table, r, query) == 1)
            return r;
    return -1;
}

int freecase_all_rows(int table, const SymbolId *const *query, int32_t *out)
{
    int n = 0;
    if (table >= 0 && table < FC_TABLES && fcm.tables[table].first_row >= 0) {
        const FreeCaseTable &t = fcm.tables[table];
        for (int r = t.first_row; r < t.first_row + t.row_count; ++r)
            if (freecase_row_matches(table, r, query) == 1)
                out[n++] = r;
    }
    // The list is ended even when nothing matched, so out needs room for row_count + 1 entries.
    out[n] = -1;
    return 1;
}

int freecase_install(const FreeCaseContent &c)
{
    freecase_reset_module();
    // The reset has already happened, so refused content leaves empty tables, not the previous
    // ones.
    if (c.table_count < 0 || c.table_count > FC_TABLES || c.row_count < 0 ||
        c.row_count > FC_MAX_ROWS || c.pool_fill < 0 || c.pool_fill > FC_POOL_CELLS)
        return -100;
    for (int t = 0; t < c.table_count; ++t)
        fcm.tables[t] = c.tables[t];
    for (int r = 0; r < c.row_count; ++r)
        for (int k = 0; k < FC_COLUMNS; ++k)
            fcm.rows[r][k] = c.rows[r][k];
    fcm.row_count = c.row_count;
    std::memcpy(fcm.pool, c.pool, sizeof fcm.pool[0] * c.pool_fill);
    fcm.pool_fill = c.pool_fill;
    return 1;
}

namespace {

// The column of the table that output o names, or -1.
int output_column(int table, BuiltinArgs *a, int o)
{
    SymbolId attr = arg_last_attr(a, o);
    const SymbolId *cols = fcm.tables[table].columns;
    for (int k = 0; attr >= 0 && k < FC_COLUMNS - 1 && cols[k] >= 0; ++k)
        if (cols[k] == attr)
            return k;
    return -1;
}

bool valid_table(int table) { return table >= 0 && table < FC_TABLES; }

}  // namespace

int freecase_cell_to_fs(int table, int row, BuiltinArgs *a)
{
    if (!valid_table(table))
        return 1;
    for (int o = a->n_in; o < a->count; ++o) {
        int col = output_column(table, a, o);
        if (col < 0)
            continue;
        // A row out of range counts as an empty cell, and write_values is then called with a null
        // list and length 0.
        int32_t cell = row >= 0 && row < fcm.row_count ? fcm.rows[row][col] : -1;
        int n = 0;
        while (cell >= 0 && fcm.pool[cell + n] != FC_CELL_END)
            ++n;
        if (write_values(a, o, cell >= 0 ? fcm.pool + cell : nullptr, n) < 0)
            return -100;
    }
    return 1;
}

int freecase_row_to_fs(int table, BuiltinArgs *a, const int32_t *rows)
{
    if (!valid_table(table))
        return 1;
    // Static and therefore shared by all calls; each output argument refills it from the start.
    static SymbolId values[FC_UNION_MAX + 1];
    for (int o = a->n_in; o < a->count; ++o) {
        int col = output_column(table, a, o);
        if (col < 0)
            continue;
        int n = 0;
        for (int i = 0; rows && rows[i] >= 0; ++i) {
            if (rows[i] >= fcm.row_count || fcm.rows[rows[i]][col] < 0)
                continue;
            for (const int16_t *v = fcm.pool + fcm.rows[rows[i]][col]; *v != FC_CELL_END; ++v) {
                bool seen = false;
                for (int j = 0; j < n && !seen; ++j)
                    seen = values[j] == *v;
                // Rows with cells {3, 4} and {4, 7} give 3, 4, 7. New values beyond FC_UNION_MAX
                // are dropped without an error.
                if (!seen && n < FC_UNION_MAX)
                    values[n++] = *v;
            }
        }
        if (write_values(a, o, values, n) < 0)
            return -100;
    }
    return 1;
}
