/*
 * Takes lists of symbols from the input arguments, picks, pairs, splits or rewrites their values,
 * and writes new lists to later arguments. A compound value is a -1-ended run of parts: the first
 * part is its head, the rest its tail. The head and tail routines are thin wrappers that hand
 * select_values a Selection and an output index. Others gather values in a Result or a local array
 * and write once everything has fitted. BI_FATAL reports a passed limit or a symbol that cannot be
 * made, while an input that does not apply gives a plain failure, an empty list or success without
 * output.
 */
#include "builtins/compound_lists.h"

#include "core/vocab.h"
#include "interpreter/bi_args.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int result_capacity = 1000;  // values one routine collects
// Serves both as the size of the callers' arrays and as the bound tested before a write, so the
// two must change together.
constexpr int expand_limit = 100;      // an expanded case list
constexpr int split_part_limit = 198;  // one part of a split
constexpr int rest_limit = 997;        // the rest after the first value
constexpr int copy_limit = 999;        // values copied by slot 22
constexpr int replace_limit = 98;      // values of a list rewritten by slot 49
constexpr int diff_limit = 99;         // values subtracted by slot 286
constexpr int pair_text_limit = 500;   // a rendered list of slot 20
// A projected compound holds at most this many parts; its buffer has one more cell for the end
// mark.
constexpr int max_parts = 10;

// Collected result values.
struct Result {
    // The first n cells are valid and there is no end mark, so the list must be passed on together
    // with n.
    SymbolId v[result_capacity];
    int n = 0;
    // Set when a value had to be dropped. Adding goes on quietly, and write_result turns the flag
    // into a fatal result, so callers need no test after each add.
    bool full = false;

    void add(SymbolId x)
    {
        if (n < result_capacity)
            v[n++] = x;
        else
            full = true;
    }
    bool has(SymbolId x) const { return std::find(v, v + n, x) != v + n; }
    void add_unique(SymbolId x)
    {
        if (!has(x))
            add(x);
    }
};

// Stops at exactly -1, whereas the loops over value lists stop at any negative cell.
int part_count(const SymbolId *parts)
{
    int n = 0;
    while (parts[n] != -1)
        ++n;
    return n;
}

// An empty part stands as the empty name when it becomes a value.
SymbolId as_value(SymbolId part) { return part == SYM_EMPTY_PART ? 1000 : part; }

// Reads the parts without a test, so v must be compound; select_values skips plain values before
// it gets here.
SymbolId head_of(SymbolId v) { return as_value(sym_parts(v)[0]); }

// The tail; -100 when the compound of the rest cannot be made.
SymbolId tail_of(SymbolId v)
{
    const SymbolId *parts = sym_parts(v);
    if (part_count(parts) == 2)
        return as_value(parts[1]);
    // parts + 1 still ends in the -1 of the whole value, so the rest can be passed on without a
    // copy. For (a, b, c) this makes (b, c); a two-part value took the plain branch above.
    int id = sym_add_temp_seq(parts + 1);
    return id < 0 ? BI_FATAL : (SymbolId)id;
}

// For v = (a, b, c) a compound q must equal the whole rest (b, c), while a plain q is compared
// with the second part b.
bool tail_matches(SymbolId v, SymbolId q)
{
    const SymbolId *parts = sym_parts(v);
    if (part_count(parts) < 2)
        return false;
    if (!is_compound(q))
        return q == as_value(parts[1]);
    return idseq_compare(sym_parts(q), parts + 1) == 0;
}

// A null list counts as empty, and any negative cell ends it.
bool in_list(const SymbolId *list, SymbolId x)
{
    for (; list && *list >= 0; ++list)
        if (*list == x)
            return true;
    return false;
}

bool tail_in(SymbolId v, const SymbolId *list)
{
    for (; list && *list >= 0; ++list)
        if (tail_matches(v, *list))
            return true;
    return false;
}

bool non_empty(const FeatureNode *n) { return own_count(n) > 0; }

std::int32_t write_result(BuiltinArgs *a, int o, const Result &r)
{
    // Tested before writing, so a list cut off at the capacity never reaches the output.
    if (r.full)
        return BI_FATAL;
    return write_values(a, o, r.v, r.n);
}

// What a compound value of A must satisfy to be kept: nothing, its head standing in B, or its tail
// matching a value of B.
enum Select { sel_none, sel_head_in_b, sel_tail_in_b };
enum Take { take_head, take_tail, take_value };

// One pass of a head or tail selection over A's compound values.
struct Selection {
    Select test;
    Take take;
    // Drops repeats among the taken results, not among the input values: (a, x) and (b, x) give
    // the tail x once when set, twice when not.
    bool unique;
};

// Shared by the head, tail and keep routines. Plain values of A are skipped, and the order of A is
// kept. When an input is empty or nothing is selected, an optional call writes an empty list and a
// strict one returns -1.
std::int32_t select_values(BuiltinArgs *a, Selection s, bool optional, bool need_b, int out)
{
    FeatureNode *na = arg_node(a, 0), *nb = need_b ? arg_node(a, 1) : nullptr;
    if (!non_empty(na) || (need_b && !non_empty(nb)))
        return optional ? write_empty(a, out) : -1;
    Result r;
    for (const SymbolId *p = own_values(na); *p >= 0; ++p) {
        SymbolId v = *p;
        if (!is_compound(v))
            continue;
        if (s.test == sel_head_in_b && !in_list(own_values(nb), head_of(v)))
            continue;
        if (s.test == sel_tail_in_b && !tail_in(v, own_values(nb)))
            continue;
        SymbolId x = s.take == take_head ? head_of(v) : s.take == take_tail ? tail_of(v) : v;
        // tail_of reports failure through the value itself, so this must be tested before x is
        // stored as a symbol.
        if (x == BI_FATAL)
            return BI_FATAL;
        if (s.unique)
            r.add_unique(x);
        else
            r.add(x);
    }
    if (r.n == 0)
        return optional ? write_empty(a, out) : -1;
    return write_result(a, out, r);
}

// Exact test of the argument shape: n_in inputs and count arguments in total.
bool counts(BuiltinArgs *a, int n_in, int count) { return a->n_in == n_in && a->count == count; }

// Expands a list: each case-group symbol becomes its member cases.
int expand_cases(const SymbolId *list, SymbolId *out, bool unique)
{
    // Returns the number of values written to out, or BI_FATAL. out gets no end mark and must hold
    // expand_limit cells.
    int n = 0;
    auto add = [&](SymbolId x) {
        // A repeat counts as success and takes no room, so with unique set the limit applies to
        // distinct values.
        if (unique && std::find(out, out + n, x) != out + n)
            return true;
        if (n >= expand_limit)
            return false;
        out[n++] = x;
        return true;
    };
    for (; list && *list >= 0; ++list) {
        const SymbolId *members = fixed_path_find(*list);
        if (!members) {
            if (!add(*list))
                return BI_FATAL;
            continue;
        }
        for (; *members >= 0; ++members)
            if (!add(*members))
                return BI_FATAL;
    }
    return n;
}

// Writes the 1-based places in B where the first value of A stands: for c in (c, d, c) it gives 1
// and 3. With an empty input or no match, the optional form returns 1 and leaves the output
// unwritten.
std::int32_t positions(BuiltinArgs *a, bool optional)
{
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (!non_empty(na) || !non_empty(nb))
        return optional ? 1 : -1;
    SymbolId x = first_value(na);
    SymbolId out[99];
    int k = 0, pos = 0;
    for (const SymbolId *p = own_values(nb); *p >= 0; ++p) {
        ++pos;
        if (*p != x)
            continue;
        // At most 98 places are collected; one more match is fatal.
        if (k >= 98)
            return BI_FATAL;
        int id = sym_from_number(pos);
        if (id < 0)
            return BI_FATAL;
        out[k++] = (SymbolId)id;
    }
    if (k == 0)
        return optional ? 1 : -1;
    return write_values(a, 2, out, k);
}

// Cuts B in two after as many values as the smallest or largest number in A. With A = (2, 5) and
// four values in B, the smallest gives parts of 2 and 2, the largest is held to 4 and gives 4 and
// 0.
std::int32_t split_by_number(BuiltinArgs *a, bool largest)
{
    if (!counts(a, 2, 4))
        return -1;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (!non_empty(na))
        return 1;
    int n = 0;
    bool first = true;
    for (const SymbolId *p = own_values(na); *p >= 0; ++p) {
        // The whole of A is checked before B is looked at, so a compound here is fatal even when B
        // is empty.
        if (is_compound(*p))
            return BI_FATAL;
        int v = sym_to_number(*p);
        // The first value is taken whatever it is, so n's starting 0 cannot win as a false minimum
        // or maximum.
        if (first || (largest ? v > n : v < n))
            n = v;
        first = false;
    }
    if (!non_empty(nb))
        return -1;
    const SymbolId *b = own_values(nb);
    int total = own_count(nb);
    // Keeps the cut within B: zero or a negative number puts everything in the second part.
    int cut = n <= 0 ? 0 : std::min(n, total);
    if (cut > split_part_limit || total - cut > split_part_limit)
        return BI_FATAL;
    int r = write_values(a, 2, b, cut);
    // The second part is written only after the first write returned 1; otherwise that result is
    // passed on.
    return r == 1 ? write_values(a, 3, b + cut, total - cut) : r;
}

std::int32_t split_first(BuiltinArgs *a, bool optional)
{
    if (!counts(a, 1, 3))
        return -1;
    FeatureNode *na = arg_node(a, 0);
    if (!non_empty(na)) {
        if (!optional)
            return -1;
        int r = write_empty(a, 1);
        return r == 1 ? write_empty(a, 2) : r;
    }
    int n = own_count(na);
    // The bound is on the rest, so a list of 998 values still passes and 999 is fatal.
    if (n - 1 > rest_limit)
        return BI_FATAL;
    int r = write_values(a, 1, own_values(na), 1);
    return r == 1 ? write_values(a, 2, own_values(na) + 1, n - 1) : r;
}

// The parts of v at the given 1-based positions: one position gives the
// part (v itself beyond the parts), several the compound of the parts
// found.  -100 when the compound cannot be made.
SymbolId project_parts(SymbolId v, const SymbolId *positions, int npos)
{
    const SymbolId *parts = sym_parts(v);
    int np = part_count(parts);
    if (npos == 1) {
        int p = sym_to_number(positions[0]);
        return p >= 1 && p <= np ? as_value(parts[p - 1]) : v;
    }
    SymbolId found[max_parts + 1];
    int k = 0;
    // Parts come in the order of the positions, and positions outside v are skipped. For v = (a,
    // b, c), positions 3, 1 give (c, a), positions 3, 7 give c, and 7, 8 give v itself.
    for (int i = 0; i < npos && k < max_parts; ++i) {
        int p = sym_to_number(positions[i]);
        if (p >= 1 && p <= np)
            found[k++] = parts[p - 1];
    }
    if (k == 0)
        return v;
    // A single part becomes a value and needs as_value; with several, the raw parts are kept
    // because they stay parts of a compound.
    if (k == 1)
        return as_value(found[0]);
    found[k] = -1;
    int id = sym_add_temp_seq(found);
    return id < 0 ? BI_FATAL : (SymbolId)id;
}

}  // namespace

// Makes a symbol "x=y" for each x of A with each y of B, A in the outer loop: (a, b) and (c, d)
// give a=c, a=d, b=c, b=d. More than 1000 pairs, such as 40 by 30, are fatal.
std::int32_t bi_list_pair_all(BuiltinArgs *a)
{
    if (!counts(a, 2, 3))
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (!holds_value(na))
        return BI_FALSE;
    if (!holds_value(nb))
        return write_empty(a, 2);
    // Each list's rendered text is bounded as one comma-separated text.
    char check[pair_text_limit + 4] = "";
    if (symbols_to_text(check, own_values(na), pair_text_limit) != 1)
        return BI_FATAL;
    check[0] = '\0';
    if (symbols_to_text(check, own_values(nb), pair_text_limit) != 1)
        return BI_FATAL;
    Result r;
    for (const SymbolId *x = own_values(na); x && *x >= 0; ++x)
        for (const SymbolId *y = own_values(nb); y && *y >= 0; ++y) {
            // Room for two texts at the limit, the "=" and the terminator.
            char text[2 * pair_text_limit + 8] = "";
            if (symbol_to_text(text, x, pair_text_limit) != 1)
                return BI_FATAL;
            std::strcat(text, "=");
            size_t n = std::strlen(text);
            if (symbol_to_text(text + n, y, pair_text_limit) != 1)
                return BI_FATAL;
            SymbolId id;
            if (sym_intern(text, &id) < 0 || id < 0)
                return BI_FATAL;
            r.add(id);
        }
    return write_result(a, 2, r);
}

// The first argument holds the number k of the input to copy, counted from 0 with the selector
// itself as 0. With three inputs, 2 copies the last one to argument 3, and 3 is refused.
std::int32_t bi_list_copy_indexed(BuiltinArgs *a)
{
    if (a->n_in < 2 || a->count <= a->n_in)
        return BI_FALSE;
    SymbolId kv = first_value(arg_node(a, 0));
    if (kv < 0 || is_compound(kv))
        return BI_FALSE;
    int k = sym_to_number(kv);
    if (k < 0 || k >= a->n_in)
        return BI_FALSE;
    FeatureNode *picked = arg_node(a, k);
    int n = own_count(picked);
    if (n == 0)
        return BI_FALSE;
    if (n > copy_limit)
        return BI_FATAL;
    return write_values(a, a->n_in, own_values(picked), n);
}

std::int32_t bi_list_count(BuiltinArgs *a)
{
    return write_number(a, a->n_in, own_count(arg_node(a, 0)));
}

std::int32_t bi_list_split_first(BuiltinArgs *a) { return split_first(a, false); }
std::int32_t bi_list_split_first_opt(BuiltinArgs *a) { return split_first(a, true); }

// Only the first letter of the mode counts: * replaces each old value, F the first cell, L the
// last. For (a, b, a) with old a and new c these give (c, b, c), (c, b, a) and (a, b, c). F and L
// ignore the old value.
std::int32_t bi_list_replace_value(BuiltinArgs *a)
{
    if (!counts(a, 4, 5))
        return BI_FALSE;
    const char *mode = plain_name(first_value(arg_node(a, 3)));
    if (!mode)
        return BI_FALSE;
    char m = mode[0];
    if (m != '*' && m != 'F' && m != 'L')
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0);
    SymbolId old_v = first_value(arg_node(a, 1)), new_v = first_value(arg_node(a, 2));
    // Nothing to replace or nothing to put in: succeeds without writing the output.
    if (!own_values(na) || new_v < 0 || (m == '*' && old_v < 0))
        return BI_TRUE;
    int n = own_count(na);
    if (n > replace_limit)
        return BI_FATAL;
    SymbolId out[replace_limit];
    std::copy(own_values(na), own_values(na) + n, out);
    if (m == '*') {
        for (int i = 0; i < n; ++i)
            if (out[i] == old_v)
                out[i] = new_v;
    } else if (n > 0) {
        // The n > 0 test above keeps L from writing before the array when the list is empty.
        out[m == 'F' ? 0 : n - 1] = new_v;
    }
    return write_values(a, 4, out, n);
}

// Joins the first two arguments in order and keeps repeats; a missing list adds nothing.
std::int32_t bi_list_concat(BuiltinArgs *a)
{
    Result r;
    for (int i = 0; i < 2; ++i)
        for (const SymbolId *p = own_values(arg_node(a, i)); p && *p >= 0; ++p)
            r.add(*p);
    return write_result(a, a->n_in, r);
}

std::int32_t bi_list_heads(BuiltinArgs *a)
{
    if (!counts(a, 1, 2))
        return BI_FALSE;
    return select_values(a, {sel_none, take_head, true}, false, false, 1);
}

// Unlike the strict form, this one keeps repeated heads, and a wrong argument shape is fatal
// instead of false. These differences vary between the pairs below too, so check each wrapper
// before merging any.
std::int32_t bi_list_heads_opt(BuiltinArgs *a)
{
    if (!counts(a, 1, 2))
        return BI_FATAL;
    return select_values(a, {sel_none, take_head, false}, true, false, 1);
}

std::int32_t bi_list_tails(BuiltinArgs *a)
{
    if (a->count <= a->n_in)
        return BI_FALSE;
    return select_values(a, {sel_none, take_tail, true}, false, false, 1);
}

std::int32_t bi_list_tails_opt(BuiltinArgs *a)
{
    if (!counts(a, 1, 2))
        return BI_FALSE;
    return select_values(a, {sel_none, take_tail, true}, true, false, 1);
}

// With A = (a, x), (b, y), (a, z) and B = a, the result is x, z.
std::int32_t bi_list_tails_by_head(BuiltinArgs *a)
{
    if (a->count <= a->n_in)
        return BI_FALSE;
    return select_values(a, {sel_head_in_b, take_tail, true}, false, true, 2);
}

std::int32_t bi_list_tails_by_head_opt(BuiltinArgs *a)
{
    if (!counts(a, 2, 3))
        return BI_FALSE;
    return select_values(a, {sel_head_in_b, take_tail, true}, true, true, 2);
}

std::int32_t bi_list_keep_by_head(BuiltinArgs *a)
{
    if (!counts(a, 2, 3))
        return BI_FALSE;
    return select_values(a, {sel_head_in_b, take_value, false}, false, true, 2);
}

std::int32_t bi_list_keep_by_head_opt(BuiltinArgs *a)
{
    if (!counts(a, 2, 3))
        return BI_FATAL;
    return select_values(a, {sel_head_in_b, take_value, false}, true, true, 2);
}

// The reverse lookup: (a, x), (b, y) with B = x gives a. Repeated heads are kept.
std::int32_t bi_list_heads_by_tail(BuiltinArgs *a)
{
    if (!counts(a, 2, 3))
        return BI_FALSE;
    return select_values(a, {sel_tail_in_b, take_head, false}, false, true, 2);
}

std::int32_t bi_list_heads_by_tail_opt(BuiltinArgs *a)
{
    if (!counts(a, 2, 3))
        return BI_FATAL;
    return select_values(a, {sel_tail_in_b, take_head, false}, true, true, 2);
}

std::int32_t bi_list_keep_by_tail(BuiltinArgs *a)
{
    if (!counts(a, 2, 3))
        return BI_FATAL;
    return select_values(a, {sel_tail_in_b, take_value, false}, false, true, 2);
}

std::int32_t bi_list_keep_by_tail_opt(BuiltinArgs *a)
{
    if (!counts(a, 2, 3))
        return BI_FALSE;
    return select_values(a, {sel_tail_in_b, take_value, false}, true, true, 2);
}

// Expands the case groups in both lists and keeps A's cases that also stand in B, in A's order. An
// empty A gives an empty list, but an empty B means no restriction and gives all of expanded A.
std::int32_t bi_list_expand_intersect(BuiltinArgs *a)
{
    if (a->count <= a->n_in)
        return BI_FALSE;
    int out = a->count - 1;
    FeatureNode *na = arg_node(a, 0);
    if (!non_empty(na))
        return write_empty(a, out);
    SymbolId ea[expand_limit], eb[expand_limit];
    int na_n = expand_cases(own_values(na), ea, true);
    if (na_n < 0)
        return BI_FATAL;
    FeatureNode *nb = arg_node(a, 1);
    if (!non_empty(nb))
        return write_values(a, out, ea, na_n);
    // Repeats are harmless in a list that is just searched, but they do count towards the limit
    // here.
    int nb_n = expand_cases(own_values(nb), eb, false);
    if (nb_n < 0)
        return BI_FATAL;
    SymbolId common[expand_limit];
    int k = 0;
    for (int i = 0; i < na_n; ++i)
        if (std::find(eb, eb + nb_n, ea[i]) != eb + nb_n)
            common[k++] = ea[i];
    return write_values(a, out, common, k);
}

// Follows each value of A with the first cell of every fixed_paths row that lists it as a member.
// Added keys are not looked up in turn, so this climbs one level.
std::int32_t bi_list_add_path_heads(BuiltinArgs *a)
{
    if (a->count <= a->n_in)
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0);
    if (!non_empty(na))
        return BI_FALSE;
    Result r;
    for (const SymbolId *p = own_values(na); *p >= 0; ++p) {
        r.add(*p);
        for (int g = 0; g < fixed_path_count; ++g) {
            SymbolId key = fixed_paths[g][0];
            // Skips a key already collected: when row K holds m, the list K, m stays K, m.
            if (key < 0 || r.has(key))
                continue;
            for (int m = 1; m < fixed_path_width && fixed_paths[g][m] >= 0; ++m)
                if (fixed_paths[g][m] == *p) {
                    r.add(key);
                    break;
                }
        }
    }
    return write_result(a, 1, r);
}

std::int32_t bi_list_positions(BuiltinArgs *a) { return positions(a, false); }
std::int32_t bi_list_positions_opt(BuiltinArgs *a) { return positions(a, true); }
std::int32_t bi_list_split_min(BuiltinArgs *a) { return split_by_number(a, false); }
std::int32_t bi_list_split_max(BuiltinArgs *a) { return split_by_number(a, true); }

// Keeps the compound values that meet all conditions in C, then projects them to the positions in
// B. A condition (2, b) asks that part 2 be b: with B = 3, (a, b, c) gives c. An empty C keeps
// every compound value.
std::int32_t bi_list_project_where(BuiltinArgs *a)
{
    if (!counts(a, 3, 4))
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1), *nc = arg_node(a, 2);
    if (!non_empty(na))
        return BI_FALSE;
    const SymbolId *pos = own_values(nb);
    int npos = own_count(nb);
    // No positions, or a compound in first place, asks for the whole value instead of a
    // projection.
    bool all_parts = npos == 0 || is_compound(pos[0]);
    Result r;
    for (const SymbolId *p = own_values(na); *p >= 0; ++p) {
        SymbolId v = *p;
        if (!is_compound(v))
            continue;
        const SymbolId *parts = sym_parts(v);
        int np = part_count(parts);
        bool keep = true;
        for (const SymbolId *c = own_values(nc); c && *c >= 0 && keep; ++c) {
            if (!is_compound(*c))
                continue;
            const SymbolId *cond = sym_parts(*c);
            int where = sym_to_number(as_value(cond[0]));
            // The range test must come before the comparison, which indexes parts. A position
            // beyond the value therefore fails the condition and drops the value.
            keep = where >= 1 && where <= np && cond[1] != -1 &&
                   as_value(parts[where - 1]) == as_value(cond[1]);
        }
        if (!keep)
            continue;
        SymbolId x = all_parts ? v : project_parts(v, pos, npos);
        if (x == BI_FATAL)
            return BI_FATAL;
        r.add(x);
    }
    return write_result(a, 3, r);
}

// Stricter than bi_list_project_where: a value lacking any requested position is dropped, so
// project_parts never falls back to the whole value here. Positions 1, 3 drop (a, b) and turn (a,
// b, c) into (a, c).
std::int32_t bi_list_project(BuiltinArgs *a)
{
    if (a->count <= a->n_in)
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (!non_empty(na) || !non_empty(nb))
        return BI_FALSE;
    const SymbolId *pos = own_values(nb);
    int npos = own_count(nb);
    Result r;
    for (const SymbolId *p = own_values(na); *p >= 0; ++p) {
        if (!is_compound(*p))
            continue;
        int np = part_count(sym_parts(*p));
        bool within = true;
        for (int i = 0; i < npos && within; ++i) {
            // A compound is no position; 0 lies outside the range and so drops the value.
            int q = is_compound(pos[i]) ? 0 : sym_to_number(pos[i]);
            within = q >= 1 && q <= np;
        }
        if (!within)
            continue;
        SymbolId x = project_parts(*p, pos, npos);
        if (x == BI_FATAL)
            return BI_FATAL;
        r.add(x);
    }
    return write_result(a, 2, r);
}

// Subtracts by occurrence: each value of B cancels at most one equal value of A, the earliest. (a,
// a, b) minus (a) leaves (a, b).
std::int32_t bi_list_diff(BuiltinArgs *a)
{
    if (!counts(a, 2, 3))
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (!non_empty(na) || !non_empty(nb))
        return BI_FALSE;
    int nbn = own_count(nb);
    // Must precede the loop, since used has one flag for each value of B and holds just this many.
    if (nbn > diff_limit)
        return BI_FATAL;
    bool used[diff_limit] = {};
    const SymbolId *b = own_values(nb);
    Result r;
    for (const SymbolId *p = own_values(na); *p >= 0; ++p) {
        bool matched = false;
        for (int j = 0; j < nbn && !matched; ++j)
            if (!used[j] && b[j] == *p)
                used[j] = matched = true;
        if (!matched)
            r.add(*p);
    }
    // The remainder is held to 100 values, well below what Result could carry.
    if (r.n > 100)
        return BI_FATAL;
    return write_result(a, 2, r);
}
