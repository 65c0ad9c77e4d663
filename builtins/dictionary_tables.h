// Built-in routines on data outside the sentence's structures: the decision
// tables loaded at start (AFUK.F, SDIC.F, AQID.F), the node-list tables, the
// free-case tables, compound-phrase (CP) lookups in the open dictionaries
// and word inflection through the word-form engines.
#pragma once

#include <cstdint>

#include "builtins/limits.h"
#include "core/fstruct.h"
#include "interpreter/builtin_dispatch.h"

struct DecisionTable;

// The key columns first .. first + n - 1 of a row search, each tested
// against its node (none: no value).  Remembers per column the outcome of
// its last test; a repeat cell passes when that outcome was a pass.  The
// first matching row at or after *cursor (left on it), or -1.  Every call is
// a new search.
int dtable_next_match(const DecisionTable *t, const FeatureNode *const *nodes, int first, int n,
                      int *cursor);
// The first matching row over all key columns; none unless n equals the
// key-column count.  *row gets the row (-1 none); the answer is its result
// list, or none.
const SymbolId *dtable_find_row(const DecisionTable *t, const FeatureNode *const *nodes, int n,
                                int *row);
// The value of column `column` of each listed row (a key column: its first
// term's symbol; a result column: the first id of its list), duplicates
// kept, into out (room for DICT_MATCH_ROWS + 1), -1-ended; the count.
int dtable_collect_column(const DecisionTable *t, const int *rows, int nrows, int column,
                          SymbolId *out);

// Node-list tables A, D and M: rows of key nodes and result nodes; a
// negative key count ends a table.  Nothing fills them in this system.
struct NodeListRow {
    std::int16_t key_count;
    FeatureNode *keys;     // chain of key nodes
    FeatureNode *results;  // chain of result nodes
};

struct DictionaryRoutines {
    NodeListRow table_a[NODE_TABLE_A_ROWS];
    NodeListRow table_d[NODE_TABLE_D_ROWS];
    NodeListRow table_m[NODE_TABLE_M_ROWS];
};
extern DictionaryRoutines dict_routines;

// Empties the node-list tables.
void dict_routines_reset();

std::int32_t bi_dic_afuk_rows(BuiltinArgs *a);         // 223
std::int32_t bi_dic_afuk_get2(BuiltinArgs *a);         // 222
std::int32_t bi_dic_afuk_get3(BuiltinArgs *a);         // 221
std::int32_t bi_dic_dtable_get(BuiltinArgs *a);        // 51
std::int32_t bi_dic_qid_lookup(BuiltinArgs *a);        // 173
std::int32_t bi_dic_sdic_lookup(BuiltinArgs *a);       // 316
std::int32_t bi_dic_node_table_get(BuiltinArgs *a);    // 307
std::int32_t bi_dic_node_table_merge(BuiltinArgs *a);  // 40
std::int32_t bi_dic_ntbl(BuiltinArgs *a);              // 347
std::int32_t bi_dic_lookup_cp(BuiltinArgs *a);         // 82
std::int32_t bi_dic_inflect_readings(BuiltinArgs *a);  // 285
std::int32_t bi_dic_inflect_word(BuiltinArgs *a);      // 312
