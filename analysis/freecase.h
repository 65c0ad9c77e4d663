// Free-case tables: rows of admissible feature values per column that
// decide the semantic case of a free complement.  A cell is a run of values
// in the common pool ended by FC_CELL_END; an exclusion cell holds its
// values negated.
#pragma once

#include <cstdint>

#include "analysis/limits.h"
#include "core/symbols.h"

struct FreeCaseTable {
    char name[8];
    SymbolId name_symbol;
    SymbolId columns[FC_COLUMNS];  // -1 ended
    int32_t row_count;
    int32_t first_row;  // -1 while the table has no rows
};

struct FreeCaseModule {
    FreeCaseTable tables[FC_TABLES];
    int32_t rows[FC_MAX_ROWS][FC_COLUMNS];  // cell offsets in the pool, -1 none
    int32_t row_count;
    int16_t pool[FC_POOL_CELLS];
    int32_t pool_fill;
};

extern FreeCaseModule fcm;

// The compiled-in tables (generated from the grammar's free-case source).
struct FreeCaseContent {
    int32_t table_count;
    FreeCaseTable tables[FC_TABLES];
    int32_t row_count;
    const int32_t (*rows)[FC_COLUMNS];
    int32_t pool_fill;
    const int16_t *pool;
};
extern const FreeCaseContent freecase_content;

// Empty tables (tests fill them in place).
void freecase_reset_module();
// The tables of the given content (engine start: freecase_content); 1, or
// -100 when it passes a limit.
int freecase_install(const FreeCaseContent &content);

// For AKO, 0VKO, XAKO and X0VKO: 1 when the name of a begins the name of b;
// for other attributes 1 when a equals b; else -1.
int vtbl_symbol_matches(SymbolId attr, SymbolId a, SymbolId b);

// A query: one pointer per column in the table's order, ended by a null
// pointer; each points at {attribute; values ...; -1}.  "@A" as first
// value is no condition.
int freecase_row_matches(int table, int row, const SymbolId *const *query);
int freecase_first_row(int table, const SymbolId *const *query);
int freecase_all_rows(int table, const SymbolId *const *query, int32_t *out);

// Output arguments of a built-in call whose path ends in a column of the
// table receive that column's cell of the row (nothing for an empty cell
// or row -1), or (row_to_fs) the distinct values of the column over a
// -1-ended list of rows.  1, or -100 when a store fails.
struct BuiltinArgs;
int freecase_cell_to_fs(int table, int row, BuiltinArgs *args);
int freecase_row_to_fs(int table, BuiltinArgs *args, const int32_t *rows);

// The text loader of the tables: the files "ATBL.F", "NTBL.F", "NMTBL.F"
// and "VTBL.F" of the engine directory become tables 0 to 3 in that order.
// A file is records ended by "%": a header "tbl <x> <y> COLUMN ..." (at
// most 49 columns), then rows of items NAME{v,v,...} ("-v" an excluded
// value), items apart by blanks or commas outside braces; every name is a
// symbol of the table.  1, or -100 with a message on the engine log naming
// the file.
int freecase_load();
