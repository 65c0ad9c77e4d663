#include "builtins/case_frame_routines.h"

#include <cstdio>
#include <cstring>

#include "analysis/case_frame.h"
#include "analysis/list_helpers.h"
#include "analysis/valency_query.h"
#include "builtins/limits.h"
#include "builtins/reading_routines.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"
#include "interpreter/rule_vars.h"

// ---------------------------------------------------------------------------
// Shared frame helpers

int arg_frames(const BuiltinArgs *a, std::int16_t *out)
{
    out[0] = -1;
    if (a->count < 1)
        return -1;
    if (frames_of_var(a->raw[0][0], out, FRAME_LIST_CELLS) != 1) {
        out[0] = -1;
        return -1;
    }
    return 1;
}

CaseFrame *entry_frame(int entry)
{
    if (entry < 0 || entry >= cfm.list_count)
        return nullptr;
    int f = cfm.list[entry].frame;
    return (f >= 0 && f < cfm.frame_count) ? &cfm.frames[f] : nullptr;
}

CaseSlot *frame_slot(const CaseFrame *f, int index)
{
    if (!f || index < 0 || index >= CF_FRAME_SLOTS)
        return nullptr;
    int s = f->slots[index];
    return (s >= 0 && s < cfm.slot_count) ? &cfm.slots[s] : nullptr;
}

int open_count(int entry)
{
    int n = 0;
    while (n < CF_ORDER_SLOTS && cfm.list[entry].order[n] != 255)
        ++n;
    return n;
}

bool position_open(int entry, int position, int n)
{
    int open = open_count(entry);
    for (int i = 0; i < open && i < n; ++i)
        if (cfm.list[entry].order[i] == position)
            return true;
    return false;
}

bool entry_active(int entry)
{
    const CaseFrame *f = entry_frame(entry);
    return f && (f->flags & 1);
}

void entry_deactivate(int entry)
{
    CaseFrame *f = entry_frame(entry);
    if (f)
        f->flags = static_cast<std::uint8_t>(f->flags & ~1);
}

bool list_has(const SymbolId *list, SymbolId v)
{
    for (int i = 0; list && i < LIST_READ_MAX && list[i] >= 0; ++i)
        if (list[i] == v)
            return true;
    return false;
}

int arg_type_index(SymbolId v)
{
    for (int i = 0; i < VQ_FORMS; ++i)
        if (vq.forms[i] >= 0 && vq.forms[i] == v)
            return i;
    return -1;
}

bool arg_type_compatible(SymbolId filler, SymbolId slot_type)
{
    int s = arg_type_index(slot_type);
    if (s < 0)
        return filler == slot_type;
    int q = arg_type_index(filler);
    return q >= 0 && vq.form_ok[q][s];
}

int reading_frame_run(int reading)
{
    if (!reading_valid(reading))
        return -1;
    int e = chart.lexnodes[reading].frame_link;
    return (e >= 0 && e < cfm.list_count && cfm.list[e].frame >= 0) ? e : -1;
}

bool reading_has_active_frame(int reading)
{
    for (int e = reading_frame_run(reading); e >= 0 && e < cfm.list_count && cfm.list[e].frame >= 0;
         ++e)
        if (entry_active(e))
            return true;
    return false;
}

int set_attr_if_present(FeatureStruct *fs, SymbolId attr, SymbolId *values, int n)
{
    if (!fs || attr < 0 || !fs_get(fs, attr))
        return 1;
    values[n] = -1;
    return fs_put_values(attr, values, fs, 1) == BI_FATAL ? BI_FATAL : 1;
}

SymbolId arg_path_attr(BuiltinArgs *a, int i)
{
    SymbolId last = -1;
    arg_node(a, i, &last);
    if (last < 0)
        last = arg_last_attr(a, i);
    return last;
}

const SymbolId *arg_values(BuiltinArgs *a, int i)
{
    FeatureNode *n = arg_node(a, i);
    return (n && n->values && n->values[0] >= 0) ? n->values : nullptr;
}

namespace {

SymbolId ecol(int c) { return vq.english[c]; }

const SymbolId *values_of(const FeatureNode *n)
{
    return (n && n->values && n->values[0] >= 0) ? n->values : nullptr;
}

SymbolId path_attr(BuiltinArgs *a, int i) { return arg_path_attr(a, i); }

// The input among 1 .. n_in-1 whose path ends in attr, or -1.
int input_named(BuiltinArgs *a, SymbolId attr)
{
    for (int i = 1; i < a->n_in; ++i)
        if (attr >= 0 && path_attr(a, i) == attr)
            return i;
    return -1;
}

// The category of an optional category input among the inputs: 1 with *cat
// the category (-1 none given), -1 when it holds no value.
int category_input(BuiltinArgs *a, SymbolId *cat)
{
    *cat = -1;
    int i = input_named(a, ecol(EC_ECAT));
    if (i < 0)
        return 1;
    const SymbolId *v = values_of(arg_node(a, i));
    if (!v)
        return -1;
    *cat = v[0];
    return 1;
}

// The category of the second input of slots 64 and 63: 1 with *cat (-1
// none given), 0 when the input is unusable (the routine answers 1).
int second_category(BuiltinArgs *a, SymbolId *cat)
{
    *cat = -1;
    if (a->n_in < 2)
        return 1;
    SymbolId last = -1;
    const SymbolId *v = values_of(arg_node(a, 1, &last));
    if (!v || last != ecol(EC_ECAT))
        return 0;
    *cat = v[0];
    return 1;
}

bool of_category(int entry, SymbolId cat) { return cat < 0 || entry_frame(entry)->category == cat; }

// The first value of input i as a number, or -1 when it holds none.
int number_input(BuiltinArgs *a, int i, bool *given)
{
    *given = false;
    if (i < 0)
        return -1;
    const SymbolId *v = values_of(arg_node(a, i));
    if (!v)
        return -1;
    *given = true;
    return sym_to_number(v[0]);
}

int hitlev_count(const CaseFrame *f)
{
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const CaseSlot *s = frame_slot(f, i);
        if (s && (s->flags & 4))
            ++n;
    }
    return n;
}

// Appends v to a list of at most cap values unless present; false when full.
bool add_unique(SymbolId *list, int *n, int cap, SymbolId v)
{
    for (int i = 0; i < *n; ++i)
        if (list[i] == v)
            return true;
    if (*n >= cap)
        return false;
    list[(*n)++] = v;
    return true;
}

}  // namespace

int align_with_readings(FeatureStruct *fs, const std::int16_t *kept, int n_kept,
                        const std::int16_t *all, int n_all)
{
    if (!fs)
        return 1;
    for (int b = 0; b < FS_BUCKETS; ++b) {
        for (FeatureNode *n = fs->heads[b], *next = nullptr; n; n = next) {
            next = n->next;
            if (fs_node_has_value(n) != 1)
                continue;
            SymbolId attr = n->attr;
            FeatureNode *kept_union = nullptr, *all_union = nullptr;
            bool kept_holds = false, any_holds = false;
            // Every algebra call clears pool_error first, so each is tested
            // on its own: a pool that ran out in an earlier call must not be
            // hidden by a later one that succeeded.
            for (int pass = 0; pass < 2; ++pass) {
                const std::int16_t *list = pass ? kept : all;
                int count = pass ? n_kept : n_all;
                for (int i = 0; i < count; ++i) {
                    if (!reading_valid(list[i]) || !chart.lexnodes[list[i]].structure)
                        continue;
                    FeatureNode *r = fs_get(chart.lexnodes[list[i]].structure, attr);
                    if (fs_node_has_value(r) != 1)
                        continue;
                    FeatureNode *&u = pass ? kept_union : all_union;
                    u = fs_node_union(u, r);
                    if (pool_error == -100)
                        return BI_FATAL;
                    (pass ? kept_holds : any_holds) = true;
                }
            }
            if (!any_holds)
                continue;
            if (!kept_holds) {
                fs_delete(fs, attr);
                continue;
            }
            FeatureNode *inter = fs_node_intersect(n, kept_union);
            if (pool_error == -100)
                return BI_FATAL;
            FeatureNode *rest = fs_node_difference(n, all_union);
            if (pool_error == -100)
                return BI_FATAL;
            FeatureNode *joined = fs_node_union(inter, rest);
            if (pool_error == -100)
                return BI_FATAL;
            if (fs_put_node(attr, joined, fs, 0) == BI_FATAL)
                return BI_FATAL;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Open positions

std::int32_t bi_case_any_open_frame(BuiltinArgs *a)
{
    SymbolId cat;
    if (second_category(a, &cat) == 0)
        return BI_TRUE;
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    for (int i = 0; entries[i] >= 0; ++i) {
        const CaseFrame *f = entry_frame(entries[i]);
        if (f && (f->flags & 1) && (f->flags & 2) && of_category(entries[i], cat))
            return BI_TRUE;
    }
    return BI_FALSE;
}

std::int32_t bi_case_close_filled_frames(BuiltinArgs *a)
{
    SymbolId cat;
    if (second_category(a, &cat) == 0)
        return BI_TRUE;
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    for (int i = 0; entries[i] >= 0; ++i) {
        int e = entries[i];
        CaseFrame *f = entry_frame(e);
        if (!f || !(f->flags & 1) || !of_category(e, cat))
            continue;
        int open = open_count(e);
        if (open == 0 || (open == 1 && cfm.list[e].order[0] == 0))
            f->flags = static_cast<std::uint8_t>(f->flags & ~2);
    }
    return BI_TRUE;
}

std::int32_t case_get_positions_in(BuiltinArgs *a, const std::int16_t *entries)
{
    SymbolId cat;
    if (category_input(a, &cat) != 1)
        return BI_FALSE;
    int ip = input_named(a, ecol(EC_PSPL)), ia = input_named(a, ecol(EC_PARG));
    const SymbolId *pspl = ip >= 0 ? values_of(arg_node(a, ip)) : nullptr;
    const SymbolId *parg = ia >= 0 ? values_of(arg_node(a, ia)) : nullptr;
    bool pspl_none = ip >= 0 && (!pspl || pspl[0] == vocab.at_N);
    bool parg_none = ia >= 0 && (!parg || parg[0] == vocab.at_N);
    bool passed[3] = {};
    for (int i = 0; entries[i] >= 0; ++i) {
        int e = entries[i];
        const CaseFrame *f = entry_frame(e);
        if (!f || !(f->flags & 1) || !of_category(e, cat))
            continue;
        for (int p = 0; p < 3; ++p) {
            if (!position_open(e, p, CF_ORDER_SLOTS))
                continue;
            const CaseSlot *s = frame_slot(f, p);
            if (!s)
                continue;
            const SymbolId *slot_pspl = cf_list(s->pspl);
            bool ok = true;
            if (ip >= 0) {
                if (pspl_none) {
                    ok = !slot_pspl;
                } else {
                    ok = false;
                    for (int k = 0; pspl[k] >= 0 && !ok; ++k)
                        ok = list_has(slot_pspl, pspl[k]);
                }
            }
            if (ok && ia >= 0) {
                if (parg_none) {
                    ok = s->parg == 0;
                } else {
                    ok = false;
                    for (int k = 0; parg[k] >= 0 && !ok && s->parg != 0; ++k)
                        ok = arg_type_compatible(parg[k], s->parg);
                }
            }
            if (ok)
                passed[p] = true;
        }
    }
    SymbolId out[3];
    int n = 0;
    for (int p = 0; p < 3; ++p)
        if (passed[p])
            out[n++] = static_cast<SymbolId>(p + 1);
    if (n == 0)
        return BI_FALSE;
    return write_values(a, a->n_in, out, n) == 1 ? 1 : BI_FATAL;
}

std::int32_t bi_case_get_positions(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    return case_get_positions_in(a, entries);
}

std::int32_t bi_case_fill_position(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    SymbolId cat;
    if (category_input(a, &cat) != 1)
        return BI_FALSE;
    if (entries[0] < 0)
        return BI_TRUE;
    bool given;
    int pos = number_input(a, input_named(a, ecol(EC_POS)), &given);
    pos = given ? pos - 1 : cfm.list[entries[0]].state - 2;
    for (int i = 0; entries[i] >= 0; ++i) {
        int e = entries[i];
        CaseFrame *f = entry_frame(e);
        if (!f)
            continue;
        int open = open_count(e), at = -1;
        for (int k = 0; k < open; ++k)
            if (cfm.list[e].order[k] == pos)
                at = k;
        if (at < 0) {
            entry_deactivate(e);
            continue;
        }
        if (!(f->flags & 1) || !of_category(e, cat))
            continue;
        CaseSlot *s = frame_slot(f, pos);
        if (!s || !(s->flags & 2)) {
            entry_deactivate(e);
            continue;
        }
        s->flags = static_cast<std::uint8_t>(s->flags | 1);
        std::uint8_t *order = cfm.list[e].order;
        for (int k = at; k + 1 < CF_ORDER_SLOTS; ++k)
            order[k] = order[k + 1];
        order[CF_ORDER_SLOTS - 1] = 255;
    }
    return BI_TRUE;
}

std::int32_t bi_case_unfill_position(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    bool given = false;
    int b = -1;
    if (a->n_in >= 2) {
        SymbolId last = -1;
        FeatureNode *n = arg_node(a, 1, &last);
        if (!n)
            return BI_FALSE;
        if (last == ecol(EC_POS) && values_of(n)) {
            given = true;
            b = sym_to_number(n->values[0]);
            if (b < 1 || b > 4)
                return BI_FALSE;
        }
    }
    if (entries[0] < 0)
        return BI_TRUE;
    if (!given)
        b = cfm.list[entries[0]].state - 1;
    if (b < 1)
        return BI_TRUE;
    int p = b - 1;
    for (int i = 0; entries[i] >= 0; ++i) {
        int e = entries[i];
        CaseFrame *f = entry_frame(e);
        bool slots_up_to = f != nullptr;
        for (int k = 0; k <= p && slots_up_to; ++k)
            slots_up_to = frame_slot(f, k) != nullptr;
        if (!slots_up_to)
            continue;
        if (position_open(e, p, CF_ORDER_SLOTS)) {
            if (b < 3 || !position_open(e, b - 2, CF_ORDER_SLOTS))
                f->flags = static_cast<std::uint8_t>(f->flags | 1);
        } else if (f->flags & 1) {
            std::uint8_t *order = cfm.list[e].order;
            int open = open_count(e);
            if (open < CF_ORDER_SLOTS) {
                int at = 0;
                while (at < open && order[at] < p)
                    ++at;
                for (int k = open; k > at; --k)
                    order[k] = order[k - 1];
                order[at] = static_cast<std::uint8_t>(p);
                if (open + 1 < CF_ORDER_SLOTS)
                    order[open + 1] = 255;
            }
            f->flags = static_cast<std::uint8_t>(f->flags | 2);
            CaseSlot *s = frame_slot(f, p);
            s->flags = static_cast<std::uint8_t>((s->flags | 1) & ~(2 | 4 | 8));
        }
        if (!given)
            --cfm.list[e].state;
    }
    return BI_TRUE;
}

// ---------------------------------------------------------------------------
// Filters, scores and order

std::int32_t case_keep_frames_by_attr_in(BuiltinArgs *a, const std::int16_t *entries)
{
    SymbolId attr = -1;
    const SymbolId *v = values_of(arg_node(a, 1, &attr));
    if (!v)
        return BI_FALSE;
    int bit = -1;
    if (attr == ecol(EC_PX))
        bit = 1;
    else if (attr == ecol(EC_HPX1))
        bit = 2;
    else if (attr == ecol(EC_HPX2))
        bit = 3;
    else if (attr != ecol(EC_ECAT) && attr != ecol(EC_VP) && attr != ecol(EC_VOICE) &&
             attr != ecol(EC_LTENSE))
        return BI_FALSE;
    const char *first = sym_name(v[0]);
    bool want_set = first && first[0] == 'P';
    for (int i = 0; entries[i] >= 0; ++i) {
        const CaseFrame *f = entry_frame(entries[i]);
        if (!f || !(f->flags & 1))
            continue;
        bool keep;
        if (bit >= 0) {
            keep = ((f->flags >> bit) & 1) == (want_set ? 1 : 0);
        } else if (attr == ecol(EC_ECAT)) {
            keep = list_has(v, f->category);
        } else if (attr == ecol(EC_VP)) {
            keep = list_has(v, f->key);
        } else {
            const SymbolId *own = cf_list(attr == ecol(EC_VOICE) ? f->voice : f->tense);
            keep = false;
            for (int k = 0; own && own[k] >= 0 && k < LIST_READ_MAX && !keep; ++k)
                keep = list_has(v, own[k]);
        }
        if (!keep)
            entry_deactivate(entries[i]);
    }
    return BI_TRUE;
}

std::int32_t bi_case_keep_frames_by_attr(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    return case_keep_frames_by_attr_in(a, entries);
}

std::int32_t bi_case_keep_listed_frames(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    const SymbolId *v = values_of(arg_node(a, 1));
    if (!v)
        return BI_TRUE;
    for (int i = 0; entries[i] >= 0; ++i)
        if (entry_active(entries[i]) && !list_has(v, cfm.list[entries[i]].frame))
            entry_deactivate(entries[i]);
    return BI_TRUE;
}

std::int32_t bi_case_add_frame_score(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    if (path_attr(a, 1) != ecol(EC_ROWID))
        return BI_FALSE;
    const SymbolId *rows = values_of(arg_node(a, 1));
    if (!rows)
        return BI_TRUE;
    const SymbolId *amount = values_of(arg_node(a, 2));
    if (path_attr(a, 2) != vq.ipl1 || !amount)
        return BI_FALSE;
    int add = sym_to_number(amount[0]);
    for (int i = 0; entries[i] >= 0; ++i) {
        CaseFrame *f = entry_frame(entries[i]);
        if (f && (f->flags & 1) && list_has(rows, cfm.list[entries[i]].frame))
            f->tense += add;
    }
    return BI_TRUE;
}

std::int32_t bi_case_sort_frames(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    if (path_attr(a, 1) != ecol(EC_ROWID))
        return BI_FALSE;
    const SymbolId *rows = values_of(arg_node(a, 1));
    if (!rows)
        return BI_TRUE;
    SymbolId out[FRAME_LIST_CELLS];
    std::int32_t score[FRAME_LIST_CELLS];
    int n = 0;
    for (int i = 0; entries[i] >= 0; ++i) {
        const CaseFrame *f = entry_frame(entries[i]);
        if (!f || !(f->flags & 1) || !list_has(rows, cfm.list[entries[i]].frame))
            continue;
        // Insertion after every frame of at least the same score keeps ties
        // in frame-list order.
        int at = n;
        while (at > 0 && score[at - 1] < f->tense)
            --at;
        for (int k = n; k > at; --k) {
            out[k] = out[k - 1];
            score[k] = score[k - 1];
        }
        out[at] = cfm.list[entries[i]].frame;
        score[at] = f->tense;
        ++n;
    }
    return write_values(a, a->n_in, out, n) == 1 ? 1 : BI_FATAL;
}

// ---------------------------------------------------------------------------
// Keeping readings by their frames

namespace {

// The readings of a list (at most max_all) and those that overlap every
// further input; 1, -1 for an input without a node, -100 beyond a limit.
int qualifying_readings(BuiltinArgs *a, const std::int16_t *list, std::int16_t *all, int *n_all,
                        int max_all, std::int16_t *qual, int *n_qual, int max_qual)
{
    FeatureNode *crit[RULE_MAX_ARGS];
    int nc = 0;
    for (int i = 1; i < a->n_in; ++i) {
        crit[nc] = arg_node(a, i);
        if (!crit[nc])
            return -1;
        ++nc;
    }
    *n_all = *n_qual = 0;
    for (int i = 0; list[i] >= 0; ++i) {
        if (*n_all >= max_all)
            return BI_FATAL;
        all[(*n_all)++] = list[i];
        if (!reading_valid(list[i]))
            continue;
        const FeatureStruct *fs = chart.lexnodes[list[i]].structure;
        bool ok = true;
        for (int c = 0; c < nc && ok; ++c)
            ok = fs && fs_get_overlaps(fs, crit[c]) == 1;
        if (!ok)
            continue;
        if (*n_qual >= max_qual)
            return BI_FATAL;
        qual[(*n_qual)++] = list[i];
    }
    return 1;
}

// Rewrites a reading list in place to n readings.
void rewrite_list(std::int16_t *list, const std::int16_t *keep, int n)
{
    for (int i = 0; i < n; ++i)
        list[i] = keep[i];
    list[n] = -1;
}

}  // namespace

std::int32_t bi_case_keep_best_frames(BuiltinArgs *a)
{
    if (a->count < 1 || a->count > 29)
        return BI_FATAL;
    int k = arg_item(a, 0);
    if (k < 0)
        return BI_FALSE;
    std::int16_t *list = item_reading_list(k);
    if (!list)
        return BI_TRUE;
    std::int16_t all[299], qual[299];
    int n_all, n_qual;
    int rc = qualifying_readings(a, list, all, &n_all, 299, qual, &n_qual, 299);
    if (rc != 1)
        return rc;
    int best_hits = -1;
    for (int i = 0; i < n_qual; ++i)
        for (int e = reading_frame_run(qual[i]); e >= 0 && cfm.list[e].frame >= 0; ++e) {
            const CaseFrame *f = entry_frame(e);
            if ((f->flags & 1) && !(f->flags & 2) && hitlev_count(f) > best_hits)
                best_hits = hitlev_count(f);
        }
    if (best_hits < 0)
        return BI_TRUE;
    std::int16_t best[100];
    SymbolId keys[101];
    int n_best = 0, n_keys = 0;
    std::int16_t kept[299];
    int n_kept = 0;
    for (int i = 0; i < n_qual; ++i) {
        bool owns_best = false;
        int run = reading_frame_run(qual[i]);
        for (int e = run; e >= 0 && cfm.list[e].frame >= 0; ++e) {
            const CaseFrame *f = entry_frame(e);
            if ((f->flags & 1) && !(f->flags & 2) && hitlev_count(f) == best_hits) {
                if (n_best >= 100)
                    return BI_FATAL;
                best[n_best++] = static_cast<std::int16_t>(e);
                add_unique(keys, &n_keys, 100, f->key);
                owns_best = true;
            }
        }
        if (run < 0 || owns_best)
            kept[n_kept++] = qual[i];
    }
    for (int i = 0; i < n_qual; ++i)
        for (int e = reading_frame_run(qual[i]); e >= 0 && cfm.list[e].frame >= 0; ++e) {
            bool is_best = false;
            for (int b = 0; b < n_best && !is_best; ++b)
                is_best = best[b] == e;
            if (!is_best)
                entry_deactivate(e);
        }
    rewrite_list(list, kept, n_kept);
    FeatureStruct *fs = arg_struct(a, 0);
    if (set_attr_if_present(fs, vocab.VP, keys, n_keys) != 1)
        return BI_FATAL;
    return align_with_readings(fs, kept, n_kept, all, n_all);
}

std::int32_t bi_lex_keep_framed_readings(BuiltinArgs *a)
{
    if (a->count < 1 || a->count > 29)
        return BI_FATAL;
    int k = arg_item(a, 0);
    if (k < 0)
        return BI_FALSE;
    std::int16_t *list = item_reading_list(k);
    if (!list)
        return BI_TRUE;
    std::int16_t all[300], qual[99];
    int n_all, n_qual;
    int rc = qualifying_readings(a, list, all, &n_all, 300, qual, &n_qual, 99);
    if (rc != 1)
        return rc;
    std::int16_t kept[99];
    SymbolId keys[199];
    int n_kept = 0, n_keys = 0;
    for (int i = 0; i < n_qual; ++i)
        for (int e = reading_frame_run(qual[i]); e >= 0 && cfm.list[e].frame >= 0; ++e)
            if (entry_active(e)) {
                if (n_keys >= 198)
                    return BI_FATAL;
                keys[n_keys++] = entry_frame(e)->key;
                kept[n_kept++] = qual[i];
                break;
            }
    rewrite_list(list, kept, n_kept);
    FeatureStruct *fs = arg_struct(a, 0);
    if (set_attr_if_present(fs, vocab._0JMAPS, keys, n_keys) != 1)
        return BI_FATAL;
    return align_with_readings(fs, kept, n_kept, all, n_all);
}

std::int32_t bi_lex_drop_dead_readings(BuiltinArgs *a)
{
    if (a->n_in != 1 && a->count != 1)
        return BI_FATAL;
    std::int16_t *list = item_reading_list(arg_item(a, 0));
    if (!list)
        return BI_TRUE;
    int n = 0;
    while (list[n] >= 0)
        ++n;
    if (value_pool.fill + n + 1 > VALUE_POOL_CELLS - 2)
        return BI_FATAL;
    std::int32_t at = value_pool.fill;
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (reading_frame_run(list[i]) < 0 || reading_has_active_frame(list[i]))
            value_pool.cells[at + m++] = list[i];
    if (m == 0)
        return BI_TRUE;
    value_pool.cells[at + m] = -1;
    value_pool.fill = at + m + 1;
    chart.items[arg_item(a, 0)].readings = at;
    return BI_TRUE;
}

std::int32_t bi_case_store_frame_rows(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FATAL;
    int k = arg_item(a, 0);
    if (k < 0)
        return BI_FATAL;
    std::int16_t *list = item_reading_list(k);
    if (!list)
        return BI_TRUE;
    SymbolId attr = path_attr(a, 1);
    if (attr < 0)
        return BI_FATAL;
    for (int i = 0; list[i] >= 0; ++i) {
        if (!reading_valid(list[i]) || !chart.lexnodes[list[i]].structure)
            continue;
        FeatureStruct *fs = chart.lexnodes[list[i]].structure;
        SymbolId rows[FRAME_LIST_CELLS];
        int n = 0;
        for (int e = reading_frame_run(list[i]);
             e >= 0 && cfm.list[e].frame >= 0 && n < FRAME_LIST_CELLS - 1; ++e)
            rows[n++] = cfm.list[e].frame;
        if (n == 0) {
            fs_delete(fs, attr);
            continue;
        }
        FeatureNode *node = new_value_node(attr, rows, n);
        if (!node || fs_put_node(attr, node, fs, 0) == BI_FATAL)
            return BI_FATAL;
    }
    return BI_TRUE;
}

// ---------------------------------------------------------------------------
// Frame information

std::int32_t bi_case_frame_codes(BuiltinArgs *a)
{
    const SymbolId *v = values_of(arg_node(a, 0));
    int frame = v ? sym_to_number(v[0]) : -1;
    if (frame < 0 || frame >= cfm.frame_count)
        return BI_FALSE;
    const SymbolId *codes = cf_list(cfm.frames[frame].marker_list);
    if (!codes)
        return write_empty(a, a->n_in) == 1 ? 1 : BI_FATAL;
    SymbolId out[LIST_READ_MAX];
    int n = 0;
    int start = cfm.pset_start[0];
    for (int i = 0; codes[i] >= 0 && i < LIST_READ_MAX; ++i) {
        SymbolId name = -1;
        for (int r = start; start >= 0 && r < cfm.pset_count && cfm.psets[r].name != -1 && name < 0;
             ++r)
            if (list_has(cfm.pool + cfm.psets[r].list, codes[i]))
                name = cfm.psets[r].name;
        if (name < 0)
            break;
        out[n++] = name;
    }
    return write_values(a, a->n_in, out, n) == 1 ? 1 : BI_FATAL;
}

std::int32_t bi_case_frame_slot_names(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FALSE;
    const SymbolId *v = values_of(arg_node(a, 0));
    int frame = v ? sym_to_number(v[0]) : -1;
    if (frame < 0 || frame >= cfm.frame_count)
        return BI_FALSE;
    std::int32_t word = cfm.frames[frame].tense;
    if (word < 0 || word + 28 > cfm.pool_fill)
        return write_empty(a, 1) == 1 ? 1 : BI_FATAL;
    const SymbolId *block = cfm.pool + word;
    auto holds = [&](int g) {
        for (int c = 0; c < 7; ++c)
            if (block[g * 7 + c] >= 0 && block[g * 7 + c] != vocab.star)
                return true;
        return false;
    };
    // Groups from the last to the first: the first holding a cell is passed
    // over, each further one becomes an OPRG node; written first group first.
    int groups[4], n = 0;
    bool skipped = false;
    for (int g = 3; g >= 0; --g) {
        if (!holds(g))
            continue;
        if (!skipped) {
            skipped = true;
            continue;
        }
        groups[n++] = g;
    }
    FeatureNode *first = nullptr;
    for (int i = 0; i < n; ++i) {
        SymbolId names[7];
        int m = 0;
        for (int c = 0; c < 7; ++c) {
            SymbolId cell = block[groups[i] * 7 + c];
            if (cell < 0 || cell == vocab.star || !sym_name(cell))
                continue;
            char text[SYM_MAX_TEXT + 4];
            std::snprintf(text, sizeof text, "%d=%s", c + 1, sym_name(cell));
            if (sym_intern(text, &names[m]) < 0)
                return BI_FATAL;
            ++m;
        }
        FeatureNode *node = new_value_node(vocab.OPRG, names, m);
        if (!node)
            return BI_FATAL;
        node->next = first;  // groups[] runs from the last group: prepend
        first = node;
    }
    if (!first)
        return write_empty(a, 1) == 1 ? 1 : BI_FATAL;
    FeatureNode *holder = fs_node_make(path_attr(a, 1), nullptr);
    if (!holder)
        return BI_FATAL;
    holder->sub = first;
    return write_node(a, 1, holder, 0) == 1 ? 1 : BI_FATAL;
}

// ---------------------------------------------------------------------------
// Making and expanding frames

static std::int32_t make_frames(BuiltinArgs *a, bool english_templates)
{
    int k = arg_item(a, 0);
    if (k < 0)
        return BI_FALSE;
    std::int16_t *list = item_reading_list(k);
    if (!list)
        return BI_TRUE;
    int n = 0;
    while (list[n] >= 0)
        ++n;
    if (n > 198)
        return BI_FATAL;
    std::int16_t out;
    SymbolId key = english_templates ? vocab.VP : vocab._0JMAPS;
    return cf_instantiate(&out, chart.items[k].readings, key, english_templates ? 2 : 1) == 1
               ? 1
               : BI_FATAL;
}

std::int32_t bi_case_make_frames_vp(BuiltinArgs *a) { return make_frames(a, direction_ej()); }

std::int32_t bi_case_make_frames_jmaps(BuiltinArgs *a) { return make_frames(a, !direction_ej()); }

std::int32_t bi_case_expand_frames(BuiltinArgs *a)
{
    if (a->n_in != 3 || a->count != 5)
        return BI_FATAL;
    int k = arg_item(a, 0);
    if (k < 0)
        return BI_FATAL;
    const SymbolId *marker = values_of(arg_node(a, 1));
    const SymbolId *listed = values_of(arg_node(a, 2));
    if (!marker || !listed)
        return BI_TRUE;
    SymbolId matched[128], made[128];
    int n_matched = 0, n_made = 0;
    std::int16_t *list = item_reading_list(k);
    for (int i = 0; list && list[i] >= 0; ++i) {
        int run = reading_frame_run(list[i]);
        if (run < 0)
            continue;
        int first_new = n_made;
        for (int e = run; e < cfm.list_count && cfm.list[e].frame >= 0; ++e) {
            int f = cfm.list[e].frame;
            if (!list_has(listed, f))
                continue;
            if (cf_marker_matches(marker[0], cfm.frames[f].key, f,
                                  chart.lexnodes[list[i]].structure) == -1 ||
                cf_has_special_marker(cf_marker_result) != 1)
                continue;
            int before = cfm.frame_count;
            if (cf_split_by_marker(f, 0, nullptr) == BI_FATAL)
                return BI_FATAL;
            if (n_matched >= 128)
                return BI_FATAL;
            matched[n_matched++] = static_cast<SymbolId>(f);
            for (int g = before; g < cfm.frame_count; ++g) {
                if (n_made >= 128)
                    return BI_FATAL;
                made[n_made++] = static_cast<SymbolId>(g);
            }
        }
        if (n_made == first_new)
            continue;
        int old_len = 0;
        while (cfm.list[run + old_len].frame >= 0)
            ++old_len;
        int at = cfm.list_count;
        if (at + old_len + (n_made - first_new) + 1 > 498)
            return BI_FALSE;
        for (int j = 0; j < old_len; ++j)
            cfm.list[at + j] = cfm.list[run + j];
        for (int j = first_new; j < n_made; ++j) {
            FrameListEntry &fe = cfm.list[at + old_len + j - first_new];
            fe = {};
            fe.frame = made[j];
        }
        int end = at + old_len + n_made - first_new;
        cfm.list[end] = {};
        cfm.list[end].frame = -1;
        cfm.list_count = end + 1;
        chart.lexnodes[list[i]].frame_link = static_cast<std::int16_t>(at);
        cf_slot_order(1, at);
    }
    if (write_values(a, 3, matched, n_matched) != 1 || write_values(a, 4, made, n_made) != 1)
        return BI_FATAL;
    return BI_TRUE;
}
