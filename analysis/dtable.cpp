// Reading and matching of decision tables.
#include <cstdlib>
#include <cstring>

#include "analysis/am_init.h"
#include "analysis/dtable.h"
#include "analysis/limits.h"
#include "core/bytes.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "core/tablefile.h"
#include "platform/message_box.h"

static DecisionTable am_tables[6];

DecisionTable *am_decision_table(int slot)
{
    switch (slot) {
    case AM_F_AECC1:
        return &am_tables[0];
    case AM_F_AECC2:
        return &am_tables[1];
    case AM_F_ANPS1:
        return &am_tables[2];
    case AM_F_ANPS2:
        return &am_tables[3];
    case AM_F_AQID:
        return &am_tables[4];
    case AM_F_AFOD:
        return &am_tables[5];
    default:
        return nullptr;
    }
}

// Forgets the pools without freeing them. The memo must go with them, since its results point into
// the value pool.
void dtable_clear(DecisionTable *t) { std::memset(t, 0, sizeof *t); }

void dtable_reset_module()
{
    for (DecisionTable &t : am_tables)
        dtable_clear(&t);
}

// One pool: its length (negative counts as empty) and its cells.
static int read_pool(std::FILE *f, int limit, int16_t **cells, int16_t *count)
{
    // The limit must not be above DT_MAX_VALUES + 4, the size of buf. An empty pool still gets one
    // cell, so that its pointer is not null.
    int n = read_be16(f);
    if (n >= limit)
        return -100;
    if (n < 0)
        n = 0;
    int16_t buf[DT_MAX_VALUES + 4];
    for (int i = 0; i < n; ++i)
        buf[i] = static_cast<int16_t>(read_be16(f));
    if (n > 0 && framed_failed())
        return -100;
    *cells = static_cast<int16_t *>(load_alloc((n > 0 ? n : 1) * 2));
    if (!*cells)
        return -100;
    std::memcpy(*cells, buf, n * sizeof(int16_t));
    *count = static_cast<int16_t>(n);
    return 1;
}

// A test expression at `at` must end with -100 inside the test pool and
// name terms inside the value pool.
static bool expression_ok(const DecisionTable *t, int at)
{
    // Runs the postfix expression with a count in place of truth values: two terms and DT_AND go
    // 1, 2, 1. An operator with fewer than two operands is refused, and so is a term whose symbol
    // cell would lie past the value pool.
    int depth = 0;
    for (int i = at; i < t->test_count; ++i) {
        int16_t c = t->tests[i];
        if (c == DT_END)
            return depth >= 1;
        if (c >= 0) {
            if (c + 1 >= t->value_count)
                return false;
            ++depth;
        } else if (c == DT_AND || c == DT_OR) {
            if (depth < 2)
                return false;
            --depth;
        } else {
            return false;
        }
    }
    return false;
}

static bool result_ok(const DecisionTable *t, int at)
{
    // Readers of a result list walk to its first negative cell, so one must come before the pool
    // ends.
    for (int i = at; i < t->value_count; ++i)
        if (t->values[i] < 0)
            return true;
    return false;
}

// Cells that point outside the pools would be read past them; such a
// table is refused rather than trusted.
static bool cells_ok(const DecisionTable *t)
{
    for (int r = 0; r < t->rows; ++r) {
        const int16_t *row = t->row[r];
        // Negative cells are codes, not positions in the test pool, and need no check.
        for (int c = 0; c < t->tested; ++c)
            if (row[c] >= 0 && !expression_ok(t, row[c]))
                return false;
        int16_t res = row[t->tested];
        if (res >= 0 && !result_ok(t, res))
            return false;
    }
    return true;
}

// Rows come without a count: DT_END in any column ends the table, and a row cut short by it is not
// counted. The row limit ends the loop even if the mark never comes, so at most DT_MAX_ROWS - 1
// rows are accepted.
static int read_rows(DecisionTable *t, std::FILE *f, int16_t *work, int *rows)
{
    int k = t->columns;
    int n = 0;
    for (;;) {
        int16_t *row = work + n * (DT_MAX_COLUMNS + 1);
        for (int c = 0; c < k; ++c) {
            int v = read_be16(f);
            if (v == DT_END) {
                *rows = n;
                return 1;
            }
            row[c] = static_cast<int16_t>(v);
        }
        row[DT_MAX_COLUMNS] = static_cast<int16_t>(k);
        if (++n >= DT_MAX_ROWS)
            return -100;
    }
}

// The first letter of a wildcard symbol ("N*"), else 0.
static char wildcard_letter(SymbolId sym)
{
    const char *name = sym_name(sym);
    return name && name[0] && name[1] == '*' ? name[0] : 0;
}

// Every term's symbol classed once.
static int mark_wildcards(DecisionTable *t)
{
    // Runs parallel to the value pool, with letters only at the symbol cells of terms.
    t->wild = static_cast<char *>(load_alloc(t->value_count > 0 ? t->value_count : 1));
    if (!t->wild)
        return -100;
    std::memset(t->wild, 0, t->value_count > 0 ? t->value_count : 1);
    for (int i = 0; i < t->test_count; ++i)
        if (int16_t c = t->tests[i]; c >= 0 && c + 1 < t->value_count)
            t->wild[c + 1] = wildcard_letter(t->values[c + 1]);
    // The letters hold for this state of the symbol table; term_holds works them out anew once the
    // generation differs.
    t->wild_gen = sym_table.generation;
    return 1;
}

static int dtable_read_body(DecisionTable *t, std::FILE *f, int16_t *work)
{
    frame_counter_reset();
    t->columns = static_cast<int16_t>(read_be16(f));
    t->tested = static_cast<int16_t>(read_be16(f));
    int k = t->columns;
    // The tested count must stay below the column count, because the cell after the tested ones
    // holds the row's result.
    if (k > DT_MAX_COLUMNS || k < 1 || t->tested < 0 || t->tested >= k || framed_failed())
        return -100;
    SymbolId attrs[DT_MAX_COLUMNS];
    for (int c = 0; c < k; ++c)
        attrs[c] = static_cast<SymbolId>(read_be16(f));
    t->attrs = static_cast<SymbolId *>(load_alloc(k * 2));
    if (!t->attrs)
        return -100;
    std::memcpy(t->attrs, attrs, k * sizeof(SymbolId));
    int rows = 0;
    if (read_rows(t, f, work, &rows) < 0)
        return -100;
    t->row = static_cast<int16_t **>(
        load_alloc(static_cast<int>((rows > 0 ? rows : 1) * sizeof(int16_t *))));
    if (!t->row)
        return -100;
    for (int r = 0; r < rows; ++r) {
        t->row[r] = static_cast<int16_t *>(load_alloc(k * 2));
        if (!t->row[r])
            return -100;
        std::memcpy(t->row[r], work + r * (DT_MAX_COLUMNS + 1), k * sizeof(int16_t));
    }
    t->rows = static_cast<int16_t>(rows);
    if (read_pool(f, DT_MAX_TESTS, &t->tests, &t->test_count) < 0 ||
        read_pool(f, DT_MAX_VALUES, &t->values, &t->value_count) < 0)
        return -100;
    // Row cells can be judged only against both pools, so the check waits until these are read.
    if (!cells_ok(t))
        return -100;
    return mark_wildcards(t);
}

int dtable_read(DecisionTable *t, std::FILE *file)
{
    auto *work = static_cast<int16_t *>(std::malloc(DT_WORKBUF_BYTES));
    if (!work) {
        warn_box("メモリが不足しています。");
        return -100;
    }
    dtable_clear(t);
    int r = dtable_read_body(t, file, work);
    std::free(work);
    // A half-read table is cleared to no rows, so a search in it finds nothing.
    if (r != 1)
        dtable_clear(t);
    return r;
}

// A term {negation flag, SymbolId} against a node.
static bool term_holds(const DecisionTable *t, const FeatureNode *node, int at)
{
    if (!node)
        return false;  // with no node the term is false, negated or not
    bool negated = t->values[at] == 1;
    SymbolId sym = t->values[at + 1];
    bool hit = false;
    // A letter makes the term a wildcard: N* fits any value whose name begins with N.
    char letter =
        t->wild && t->wild_gen == sym_table.generation ? t->wild[at + 1] : wildcard_letter(sym);
    for (const SymbolId *v = node->values; v && *v >= 0 && !hit; ++v) {
        if (letter) {
            const char *vn = sym_name(*v);
            hit = vn && vn[0] == letter;
        } else {
            hit = *v == sym;
        }
    }
    // For a node with values 5, 8 the term {1, 5} is false and {1, 6} is true.
    return hit != negated;
}

// A cell that is one term (the common cell: a value the node must hold or
// lack) is decided by the term alone, as dtable_match_cell decides it.
static int match_cell_fast(const DecisionTable *t, const FeatureNode *node, int16_t cell, int row,
                           int column)
{
    if (cell >= 0 && cell + 1 < t->test_count && t->tests[cell] >= 0 &&
        t->tests[cell + 1] == DT_END && t->tests[cell] + 1 < t->value_count)
        return term_holds(t, node, t->tests[cell]) ? 1 : -1;
    return dtable_match_cell(t, node, row, column);
}

// Searches from *row on and leaves *row at the match, so that a caller can go on from the next.
// Null means no row matched; a matching row without a result answers an empty list, so
// dtable_union does not stop there.
const SymbolId *dtable_first_match(const FeatureStruct *fs, const DecisionTable *t, int16_t *row)
{
    const FeatureNode *node[DT_MAX_COLUMNS];
    int outcome[DT_MAX_COLUMNS];  // 0 none yet, 1 pass, -1 fail
    for (int c = 0; c < t->tested; ++c) {
        node[c] = fs_get(fs, t->attrs[c]);
        outcome[c] = 0;
    }
    for (; *row < t->rows; ++*row) {
        const int16_t *cells = t->row[*row];
        bool pass = true;
        for (int c = 0; c < t->tested && pass; ++c) {
            // A repeat takes the outcome last worked out for its column instead of matching again.
            // Outcomes start at 0 in each call, so a repeat with none before it fails the row.
            if (cells[c] == DT_REPEAT) {
                pass = outcome[c] == 1;
                continue;
            }
            outcome[c] = match_cell_fast(t, node[c], cells[c], *row, c);
            pass = outcome[c] == 1;
        }
        if (pass) {
            int16_t res = cells[t->tested];
            static const SymbolId empty[1] = {-1};
            return res >= 0 ? t->values + res : empty;
        }
    }
    return nullptr;
}

// The key of fs's tested nodes; its length, or -1 when a node has sub-nodes
// (their values decide too) or the values do not fit.
static int memo_key(const FeatureStruct *fs, const DecisionTable *t, int16_t *key,
                    SymbolId *highest)
{
    // Each column's values are followed by -3 for a node or -2 for none: values 5, 7 and then no
    // node give 5, 7, -3, -2. Without the marks, 5 and 7 in two columns would look like 5, 7 in
    // one. Values are 0 or more, so no mark can be taken for one.
    int n = 0;
    *highest = -1;
    for (int c = 0; c < t->tested; ++c) {
        const FeatureNode *node = fs_get(fs, t->attrs[c]);
        if (node && node->sub)
            return -1;
        for (const SymbolId *v = node ? node->values : nullptr; v && *v >= 0; ++v) {
            if (n >= DT_MEMO_KEY)
                return -1;
            key[n++] = *v;
            if (*v > *highest)
                *highest = *v;
        }
        if (n >= DT_MEMO_KEY)
            return -1;
        key[n++] = node ? -3 : -2;
    }
    return n;
}

// Each slot keeps one entry, the newer replacing the older; where no key can be built, the search
// runs without the memo. A null result is kept too, so the filled flag, not the pointer, tells
// whether an entry is there.
const SymbolId *dtable_first_match_memo(const FeatureStruct *fs, DecisionTable *t)
{
    int16_t key[DT_MEMO_KEY];
    SymbolId highest;
    int n = memo_key(fs, t, key, &highest);
    DecisionTable::MemoEntry *e = nullptr;
    if (n >= 0) {
        size_t bytes = static_cast<size_t>(n) * sizeof key[0];
        e = &t->memo[fnv1a(key, bytes) % DT_MEMO_SLOTS];
        // Different keys can share a slot, so the whole key is compared. The stamp matters because
        // wildcard terms go by symbol names, not only by the numbers in the key.
        if (e->filled && e->length == n && sym_stamp_holds(e->stamp, e->highest) &&
            std::memcmp(e->key, key, bytes) == 0)
            return e->result;
    }
    int16_t row = 0;
    const SymbolId *result = dtable_first_match(fs, t, &row);
    if (e) {
        std::memcpy(e->key, key, static_cast<size_t>(n) * sizeof key[0]);
        e->length = static_cast<int16_t>(n);
        e->filled = true;
        e->highest = highest;
        e->stamp = sym_stamp();
        e->result = result;
    }
    return result;
}

// Adding 5, 8 to 3, 5 gives 3, 5, 8. The out list must already be ended and have DT_UNION_MAX + 1
// cells; values beyond DT_UNION_MAX are dropped, and a null list adds nothing.
void dtable_add_unique(SymbolId *out, const SymbolId *b)
{
    int n = 0;
    while (out[n] >= 0)
        ++n;
    for (int i = 0; b && b[i] >= 0 && n < DT_UNION_MAX; ++i) {
        bool present = false;
        for (int j = 0; j < n && !present; ++j)
            present = out[j] == b[i];
        if (!present)
            out[n++] = b[i];
    }
    out[n] = -1;
}

SymbolId *dtable_union(const FeatureStruct *fs, const DecisionTable *t, const SymbolId *initial,
                       SymbolId *out)
{
    out[0] = -1;
    dtable_add_unique(out, initial);
    int16_t row = 0;
    while (const SymbolId *list = dtable_first_match(fs, t, &row)) {
        dtable_add_unique(out, list);
        // Without this step the search would find the same row again and never end.
        ++row;
    }
    return out;
}

// The target needs one cell more than the source has values. Duplicates stay; an empty or null
// source gives an empty list and -100.
int sort_id_list(const SymbolId *src, SymbolId *dst)
{
    int n = 0;
    while (src && src[n] >= 0) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = -1;
    if (n == 0)
        return -100;
    // Each pass carries the largest remaining number to the end, so the next can stop one earlier:
    // the first turns 7, 3, 5 into 3, 5, 7.
    for (int pass = 0; pass < n - 1; ++pass)
        for (int i = 0; i + 1 < n - pass; ++i)
            if (dst[i] > dst[i + 1]) {
                SymbolId x = dst[i];
                dst[i] = dst[i + 1];
                dst[i + 1] = x;
            }
    return 1;
}

int dtable_match_cell(const DecisionTable *t, const FeatureNode *node, int row, int column)
{
    int16_t cell = t->row[row][column];
    if (cell == DT_PRESENT)
        return fs_node_has_value(node) == 1 ? 1 : -1;
    // Passes even without a node, unlike a term.
    if (cell == DT_ANY)
        return 1;
    if (cell == DT_ABSENT)
        return fs_node_has_value(node) == 1 ? -1 : 1;
    if (cell < 0)
        return -1;
    // Terms push their truth value and an operator folds the top two into one: true, false, DT_OR
    // leaves true. An expression too deep for the stack fails the cell.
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
