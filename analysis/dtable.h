// Decision tables: rows that test a fixed set of attributes of a feature
// structure and, when every test passes, yield a list of SymbolIds.  The
// analysis reads six of them at start-up ("AECC1.F", "AECC2.F", "ANPS1.F",
// "ANPS2.F", "AQID.F", "AFOD.F"); generation reads its own with the same
// reader.
#pragma once

#include <cstdint>
#include <cstdio>

#include "analysis/limits.h"
#include "core/symbols.h"

struct FeatureNode;
struct FeatureStruct;

// Codes of a tested cell; a cell of 0 or more is a test-pool offset.
constexpr int16_t DT_REPEAT = -1;
constexpr int16_t DT_ABSENT = -2;
constexpr int16_t DT_ANY = -3;
constexpr int16_t DT_PRESENT = -4;
// Codes inside a test expression.
constexpr int16_t DT_AND = -1;
constexpr int16_t DT_OR = -2;
constexpr int16_t DT_END = -100;

// All arrays lie in the load arena and live for the whole run.
struct DecisionTable {
    int16_t columns;  // 1 to 20
    int16_t tested;   // the first `tested` columns are tests
    int16_t rows;     // 0 to 499
    SymbolId *attrs;  // attribute of each column
    int16_t **row;    // rows of `columns` cells
    int16_t *tests;   // test expressions
    int16_t test_count;
    int16_t *values;  // result lists and expression terms
    int16_t value_count;
    // Per value cell: where a term's symbol is a wildcard ("N*": any value
    // whose name begins with N) its first letter, else 0; made when the
    // table is read, for the symbol table of generation wild_gen.
    char *wild;
    int32_t wild_gen;
    // First-match answers from row 0 by the values of the tested nodes
    // (dtable_first_match_memo), one per slot of the key's hash; emptied
    // with the table.
    struct MemoEntry {
        int16_t key[DT_MEMO_KEY];  // per tested column: -2 no node, else its values and -3
        int16_t length;
        bool filled;
        SymbolId highest;  // the highest code in the key
        SymbolStamp stamp;
        const SymbolId *result;
    } memo[DT_MEMO_SLOTS];
};

// The analysis tables by their file slot (AM_F_AECC1 ... AM_F_AFOD); none
// for any other slot.
DecisionTable *am_decision_table(int slot);
void dtable_reset_module();
void dtable_clear(DecisionTable *t);

int dtable_read(DecisionTable *t, std::FILE *file);
// One tested cell of row `row`, column `column` against the node of the
// column's attribute (or none): 1 pass, -1 fail.  The repeat cell is the
// caller's; the table is never changed.
int dtable_match_cell(const DecisionTable *t, const FeatureNode *node, int row, int column);

const SymbolId *dtable_first_match(const FeatureStruct *fs, const DecisionTable *t, int16_t *row);

// dtable_first_match from row 0, answered where it can be from the table's
// memo: a row's outcome depends only on the values its tested nodes hold, so
// a structure whose tested nodes hold the same values as one asked before,
// in the same order and without sub-nodes, gets the same answer while those
// values mean what they meant (the symbol stamp).
const SymbolId *dtable_first_match_memo(const FeatureStruct *fs, DecisionTable *t);
SymbolId *dtable_union(const FeatureStruct *fs, const DecisionTable *t, const SymbolId *initial,
                       SymbolId *out);
// Id-list union with a cap: appends to the -1-ended
// `out` the ids of `add` it does not hold yet, at most 100 in all.
void dtable_add_unique(SymbolId *out, const SymbolId *add);
int sort_id_list(const SymbolId *src, SymbolId *dst);
