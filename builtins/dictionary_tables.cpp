// Decision tables, node-list tables and free-case tables consulted by the
// rules.
#include "builtins/dictionary_tables.h"

#include <cstring>

#include "analysis/am_init.h"
#include "analysis/dtable.h"
#include "analysis/freecase.h"
#include "analysis/limits.h"
#include "builtins/gen_state.h"
#include "core/fsops.h"
#include "core/symbols.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"

DictionaryRoutines dict_routines;

void dict_routines_reset() { std::memset(&dict_routines, 0, sizeof dict_routines); }

// ---------------------------------------------------------------------------
// Row search

int dtable_next_match(const DecisionTable *t, const FeatureNode *const *nodes, int first, int n,
                      int *cursor)
{
    if (!t || first < 0)
        return -1;
    int end = first + n < t->tested ? first + n : t->tested;
    int outcome[DT_MAX_COLUMNS];
    for (int &o : outcome)
        o = -1;
    for (int r = *cursor < 0 ? 0 : *cursor; r < t->rows; ++r) {
        bool pass = true;
        for (int c = first; c < end && pass; ++c) {
            if (t->row[r][c] != DT_REPEAT)
                outcome[c] = dtable_match_cell(t, nodes[c - first], r, c);
            pass = outcome[c] == 1;
        }
        if (pass) {
            *cursor = r;
            return r;
        }
    }
    *cursor = t->rows;
    return -1;
}

const SymbolId *dtable_find_row(const DecisionTable *t, const FeatureNode *const *nodes, int n,
                                int *row)
{
    *row = -1;
    if (!t || n != t->tested)
        return nullptr;
    int cursor = 0;
    *row = dtable_next_match(t, nodes, 0, n, &cursor);
    if (*row < 0)
        return nullptr;
    static const SymbolId empty[1] = {-1};
    int16_t res = t->row[*row][t->tested];
    return res >= 0 && res < t->value_count ? t->values + res : empty;
}

int dtable_collect_column(const DecisionTable *t, const int *rows, int nrows, int column,
                          SymbolId *out)
{
    int n = 0;
    for (int i = 0; t && i < nrows && n < DICT_MATCH_ROWS && column >= 0 && column < t->columns;
         ++i) {
        int16_t cell = t->row[rows[i]][column];
        SymbolId v = -1;
        if (cell >= 0 && column < t->tested) {
            int16_t term = cell < t->test_count ? t->tests[cell] : -1;
            if (term >= 0 && term + 1 < t->value_count)
                v = t->values[term + 1];
        } else if (cell >= 0 && cell < t->value_count) {
            v = t->values[cell];
        }
        if (v >= 0)
            out[n++] = v;
    }
    out[n] = -1;
    return n;
}

namespace {

// Every matching row, at most DICT_MATCH_ROWS; the count.
int all_matches(const DecisionTable *t, const FeatureNode *const *nodes, int first, int n,
                int *rows)
{
    int count = 0;
    for (int cursor = 0; count < DICT_MATCH_ROWS; ++cursor) {
        int r = dtable_next_match(t, nodes, first, n, &cursor);
        if (r < 0)
            break;
        rows[count++] = r;
    }
    return count;
}

// The nodes of inputs from .. from + n - 1.
void input_nodes(BuiltinArgs *a, int from, int n, const FeatureNode **nodes)
{
    for (int i = 0; i < n; ++i)
        nodes[i] = arg_node(a, from + i);
}

// Output o gets column `column` of the rows; an output the call lacks is
// passed over.  1 or -100.
int store_column(BuiltinArgs *a, int o, const DecisionTable *t, const int *rows, int nrows,
                 int column)
{
    if (o >= a->count)
        return 1;
    SymbolId values[DICT_MATCH_ROWS + 1];
    int n = dtable_collect_column(t, rows, nrows, column, values);
    return write_values(a, o, values, n);
}

int list_length(const SymbolId *list)
{
    int n = 0;
    while (list && list[n] >= 0)
        ++n;
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// AFUK.F, the decision tables by letter, AQID.F and SDIC.F

namespace {

// The rows of a table whose key columns from `first` on match the inputs.
int input_matches(BuiltinArgs *a, const DecisionTable *t, int first, int *rows)
{
    const FeatureNode *nodes[RULE_MAX_ARGS];
    input_nodes(a, 0, a->n_in, nodes);
    return all_matches(t, nodes, first, a->n_in, rows);
}

}  // namespace

std::int32_t bi_dic_afuk_rows(BuiltinArgs *a)
{
    const DecisionTable *t = &gen_setup.afuk;
    int rows[DICT_MATCH_ROWS];
    int n = input_matches(a, t, 1, rows);
    return store_column(a, a->n_in, t, rows, n, 0);
}

std::int32_t bi_dic_afuk_get2(BuiltinArgs *a)
{
    const DecisionTable *t = &gen_setup.afuk;
    int rows[DICT_MATCH_ROWS];
    int n = input_matches(a, t, 0, rows);
    if (store_column(a, a->n_in, t, rows, n, t->tested + 2) == BI_FATAL)
        return BI_FATAL;
    return store_column(a, a->n_in + 1, t, rows, n, t->tested + 3);
}

std::int32_t bi_dic_afuk_get3(BuiltinArgs *a)
{
    const DecisionTable *t = &gen_setup.afuk;
    if (a->n_in != t->tested)
        return BI_FALSE;
    int rows[DICT_MATCH_ROWS];
    int n = input_matches(a, t, 0, rows);
    const int columns[3] = {t->tested, t->tested + 1, 0};
    for (int i = 0; i < 3; ++i)
        if (store_column(a, a->n_in + i, t, rows, n, columns[i]) == BI_FATAL)
            return BI_FATAL;
    return BI_TRUE;
}

std::int32_t bi_dic_dtable_get(BuiltinArgs *a)
{
    // The tables of the letters H, J, L, T and Y: nothing loads them.
    static const DecisionTable unloaded = {};
    const char *name = plain_name(first_value(arg_node(a, 0)));
    const DecisionTable *t = nullptr;
    if (name && name[0] == 'F')
        t = &gen_setup.afuk;
    else if (name && name[0] && std::strchr("HJLTY", name[0]))
        t = &unloaded;
    if (!t)
        return BI_FALSE;
    if (t->rows <= 0)
        return BI_TRUE;
    if (a->n_in != t->tested + 1)
        return BI_FALSE;
    const FeatureNode *nodes[RULE_MAX_ARGS];
    input_nodes(a, 1, a->n_in - 1, nodes);
    int row = -1;
    const SymbolId *list = dtable_find_row(t, nodes, a->n_in - 1, &row);
    if (!list || a->n_in >= a->count)
        return BI_TRUE;
    return write_values(a, a->n_in, list, list_length(list));
}

std::int32_t bi_dic_qid_lookup(BuiltinArgs *a)
{
    const DecisionTable *t = am_decision_table(AM_F_AQID);
    FeatureNode *key[3] = {arg_node(a, 0), arg_node(a, 1), arg_node(a, 2)};
    SymbolId result[DT_UNION_MAX + 1] = {-1};
    bool many1 = holds_value(key[1]), many2 = holds_value(key[2]);
    // One value of a key at a time: a node of the key's attribute holding it.
    SymbolId one1[2] = {-1, -1}, one2[2] = {-1, -1};
    FeatureNode single1 = {}, single2 = {};
    single1.values = one1;
    single2.values = one2;
    if (key[1])
        single1.attr = key[1]->attr;
    if (key[2])
        single2.attr = key[2]->attr;
    int row = -1;
    if (!many1 && !many2) {
        dtable_add_unique(result, dtable_find_row(t, key, 3, &row));
    } else {
        const SymbolId *values1 = many1 ? own_values(key[1]) : nullptr;
        const SymbolId *values2 = many2 ? own_values(key[2]) : nullptr;
        int n1 = many1 ? list_length(values1) : 1;
        int n2 = many2 ? list_length(values2) : 1;
        for (int i = 0; i < n1; ++i)
            for (int j = 0; j < n2; ++j) {
                const FeatureNode *nodes[3] = {key[0], key[1], key[2]};
                if (many1) {
                    one1[0] = values1[i];
                    nodes[1] = &single1;
                }
                if (many2) {
                    one2[0] = values2[j];
                    nodes[2] = &single2;
                }
                dtable_add_unique(result, dtable_find_row(t, nodes, 3, &row));
            }
    }
    if (a->count <= 3)
        return BI_TRUE;
    return write_values(a, 3, result, list_length(result));
}

std::int32_t bi_dic_sdic_lookup(BuiltinArgs *a)
{
    const DecisionTable *t = &gen_setup.sdic;
    if (a->n_in != t->tested || a->count != t->columns)
        return BI_FATAL;
    int rows[DICT_MATCH_ROWS];
    int n = input_matches(a, t, 0, rows);
    if (n == 0)
        return BI_FALSE;
    for (int j = a->n_in; j < a->count; ++j)
        if (store_column(a, j, t, rows, n, j) == BI_FATAL)
            return BI_FATAL;
    return BI_TRUE;
}

// ---------------------------------------------------------------------------
// Node-list tables

namespace {

// Every input has a key node of its attribute, and a key node with a first
// value agrees with the input.
bool node_row_matches(const NodeListRow &row, FeatureNode *const *inputs, int n)
{
    if (row.key_count != n)
        return false;
    for (int i = 0; i < n; ++i) {
        FeatureNode *key = fs_list_find(row.keys, inputs[i]->attr);
        if (!key)
            return false;
        if (first_value(key) >= 0 && fs_value_agrees(key, inputs[i]) == -1)
            return false;
    }
    return true;
}

// Puts a copy of every result node where the attribute holds no value yet.
int fs_merge_absent(FeatureStruct *fs, const FeatureNode *results)
{
    for (const FeatureNode *r = results; r; r = r->next) {
        if (fs && holds_value(fs_get(fs, r->attr)))
            continue;
        if (fs_put_node(r->attr, const_cast<FeatureNode *>(r), fs, 1) == BI_FATAL)
            return BI_FATAL;
    }
    return 1;
}

// Puts a copy of every result node, replacing what stands there.
int fs_put_all(FeatureStruct *fs, const FeatureNode *results)
{
    for (const FeatureNode *r = results; r; r = r->next)
        if (fs_put_node(r->attr, const_cast<FeatureNode *>(r), fs, 1) == BI_FATAL)
            return BI_FATAL;
    return 1;
}

std::int32_t node_table_lookup(BuiltinArgs *a, bool replace)
{
    SymbolId letter = first_value(arg_node(a, 0));
    if (letter < 0)
        return -1;
    const char *name = plain_name(letter);
    NodeListRow *rows = nullptr;
    int size = 0;
    switch (name ? name[0] : 0) {
    case 'A':
        rows = dict_routines.table_a, size = NODE_TABLE_A_ROWS;
        break;
    case 'D':
        rows = dict_routines.table_d, size = NODE_TABLE_D_ROWS;
        break;
    case 'M':
        rows = dict_routines.table_m, size = NODE_TABLE_M_ROWS;
        break;
    default:
        return 1;
    }
    // An input whose path leads nowhere stands as a node without value.
    FeatureNode blank[RULE_MAX_ARGS] = {};
    FeatureNode *inputs[RULE_MAX_ARGS];
    int n = 0;
    for (int i = 1; i < a->n_in; ++i, ++n) {
        inputs[n] = arg_node(a, i);
        if (!inputs[n]) {
            blank[n].attr = arg_last_attr(a, i);
            inputs[n] = &blank[n];
        }
    }
    for (int r = 0; r < size && rows[r].key_count >= 0; ++r) {
        if (!node_row_matches(rows[r], inputs, n))
            continue;
        FeatureStruct *out = arg_struct(a, a->n_in);
        return replace ? fs_put_all(out, rows[r].results) : fs_merge_absent(out, rows[r].results);
    }
    return 1;
}

}  // namespace

std::int32_t bi_dic_node_table_get(BuiltinArgs *a) { return node_table_lookup(a, false); }
std::int32_t bi_dic_node_table_merge(BuiltinArgs *a) { return node_table_lookup(a, true); }

// ---------------------------------------------------------------------------
// Free-case tables

namespace {

// The table named by a symbol among the loaded ones, or -1.
int freecase_table_named(SymbolId name)
{
    for (int i = 0; i < FC_TABLES && fcm.tables[i].name_symbol >= 0; ++i)
        if (fcm.tables[i].name_symbol == name)
            return i;
    return -1;
}

// The query of inputs 2 .. n_in - 1: one term per column of the table, in
// the table's order; a column no input names is "@A".  A term holds the
// input's values, or NEX when the input holds none.  -100 when the query
// does not fit.
int build_query(int table, BuiltinArgs *a, const SymbolId **query, SymbolId *cells)
{
    const FreeCaseTable &t = fcm.tables[table];
    // Each input's path and node are read once, not once per column; an
    // input beyond the argument count names no column.
    const int inputs = a->n_in < a->count ? a->n_in : a->count;
    SymbolId last[RULE_MAX_ARGS];
    const FeatureNode *found[RULE_MAX_ARGS];
    for (int i = 2; i < inputs; ++i) {
        last[i] = arg_last_attr(a, i);
        found[i] = arg_node(a, i);
    }
    int pos = 0;
    int c = 0;
    for (; c < FC_COLUMNS - 1 && t.columns[c] >= 0; ++c) {
        int input = -1;
        for (int i = 2; i < inputs && input < 0; ++i)
            if (last[i] == t.columns[c] || (found[i] && found[i]->attr == t.columns[c]))
                input = i;
        const FeatureNode *node = input >= 0 ? found[input] : nullptr;
        int n = holds_value(node) ? own_count(node) : 1;
        if (pos + n + 2 > NTBL_QUERY_CELLS)
            return BI_FATAL;
        query[c] = cells + pos;
        cells[pos++] = t.columns[c];
        if (input < 0)
            cells[pos++] = vocab.at_A;
        else if (!holds_value(node))
            cells[pos++] = vocab.NEX;
        else
            for (int k = 0; k < n; ++k)
                cells[pos++] = node->values[k];
        cells[pos++] = -1;
    }
    query[c] = nullptr;
    return 1;
}

}  // namespace

std::int32_t bi_dic_ntbl(BuiltinArgs *a)
{
    if (a->n_in < 2)
        return BI_FATAL;
    SymbolId name = first_value(arg_node(a, 0));
    int table = name >= 0 ? freecase_table_named(name) : -1;
    if (table < 0)
        return BI_FATAL;
    // UNION is not a preset symbol: the rules' constant is made when they
    // are loaded, after the fixed ids were looked up.
    SymbolId how = first_value(arg_node(a, 1));
    SymbolId all = vocab.UNION >= 0 ? vocab.UNION : symbol_id("UNION");
    if (how < 0 || (how != vocab.ONE && how != all))
        return BI_FATAL;
    const SymbolId *query[FC_COLUMNS];
    static SymbolId cells[NTBL_QUERY_CELLS];
    if (build_query(table, a, query, cells) == BI_FATAL)
        return BI_FATAL;
    if (a->count == a->n_in)
        return freecase_first_row(table, query) >= 0 ? BI_TRUE : BI_FALSE;
    if (how == vocab.ONE)
        return freecase_cell_to_fs(table, freecase_first_row(table, query), a) == BI_FATAL
                   ? BI_FATAL
                   : 1;
    static int32_t rows[FC_MAX_ROWS + 1];
    freecase_all_rows(table, query, rows);
    return freecase_row_to_fs(table, a, rows) == BI_FATAL ? BI_FATAL : 1;
}
