// Decision-table cells evaluated against feature nodes.
#include "builtins/dictionary_tables.h"

#include "analysis/dtable.h"
#include "analysis/limits.h"
#include "engine/fsops.h"
#include "engine/symbols.h"

// A term {negation flag, SymbolId} against a node.
static bool term_holds(const DecisionTable *t, const FeatureNode *node, int at)
{
    if (!node)
        return false;   // with no node the term is false, negated or not
    bool negated = t->values[at] == 1;
    SymbolId sym = t->values[at + 1];
    bool hit = false;
    const char *name = sym_name(sym);
    bool wildcard = name && name[0] && name[1] == '*';
    for (const SymbolId *v = node->values; v && *v >= 0 && !hit; ++v) {
        if (wildcard) {
            const char *vn = sym_name(*v);
            hit = vn && vn[0] == name[0];
        } else {
            hit = *v == sym;
        }
    }
    return hit != negated;
}

int dtable_match_cell(const DecisionTable *t, const FeatureNode *node, int row, int column)
{
    int16_t cell = t->row[row][column];
    if (cell == DT_PRESENT)
        return fs_node_has_value(node) == 1 ? 1 : -1;
    if (cell == DT_ANY)
        return 1;
    if (cell == DT_ABSENT)
        return fs_node_has_value(node) == 1 ? -1 : 1;
    if (cell < 0)
        return -1;
    bool stack[DT_EXPR_STACK];
    int depth = 0;
    for (int i = cell; i < t->test_count; ++i) {
        int16_t c = t->tests[i];
        if (c == DT_END)
            break;
        if (c >= 0) {
            if (depth >= DT_EXPR_STACK || c + 1 >= t->value_count)
                return -1;
            stack[depth++] = term_holds(t, node, c);
        } else if (depth >= 2 && (c == DT_AND || c == DT_OR)) {
            bool b = stack[--depth];
            bool a = stack[depth - 1];
            stack[depth - 1] = c == DT_AND ? (a && b) : (a || b);
        } else {
            return -1;
        }
    }
    return depth > 0 && stack[depth - 1] ? 1 : -1;
}
