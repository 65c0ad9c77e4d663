/*
 * Changes the feature structures behind a constituent's readings, or behind the idiom parts of
 * those readings, where they agree with the patterns of the call. read_roles sorts the arguments
 * into an EditCall; the routine then walks the -1-ended list, asks agrees about each structure,
 * and puts, unites, intersects or deletes a node. Lists are shortened in place. Pool exhaustion
 * shows in the global pool_error, which is cleared before a set operation and checked after it.
 * bi_lex_merge_into_item takes no patterns and reads the list directly.
 */
#include "builtins/reading_edits.h"

#include "builtins/reading_routines.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"

namespace {

// Where a routine keeps its `not` list.
enum NotPlace { NOT_OPTIONAL, NOT_FIXED };

// The roles of one call.
struct EditCall {
    int item = -1;
    std::int16_t *list = nullptr;  // the constituent's reading list, none when empty
    FeatureNode *value = nullptr;
    // Can be known even when value is null, which lets bi_lex_del_attr_matching work from the
    // attribute alone.
    SymbolId value_attr = -1;
    // patterns[k] and attrs[k] describe the same argument, for k below pattern_count.
    FeatureNode *patterns[RULE_MAX_ARGS];
    SymbolId attrs[RULE_MAX_ARGS];
    int pattern_count = 0;
    const SymbolId *negs = nullptr;  // 1-based positions of inverted patterns
    bool has_output = false;
    FeatureNode *output = nullptr;
    SymbolId output_attr = -1;
};

// The node of argument i and its last attribute, also when the variable's
// structure is missing.
FeatureNode *node_and_attr(BuiltinArgs *a, int i, SymbolId *attr)
{
    FeatureNode *n = arg_node(a, i, attr);
    if (*attr < 0)
        *attr = arg_last_attr(a, i);
    return n;
}

const SymbolId *not_positions(FeatureNode *n) { return n ? n->values : nullptr; }

// Walks the inputs with one cursor, p, so the order is not list, constituent, value, patterns.
// NOT_FIXED takes argument 0 as the not list whatever its attribute; otherwise it is one only if
// its last attribute is vocab.not_, and without it the constituent is argument 0.
void read_roles(BuiltinArgs *a, NotPlace place, bool with_value, EditCall *e)
{
    int p = 0;
    SymbolId attr = -1;
    FeatureNode *first = node_and_attr(a, 0, &attr);
    if (place == NOT_FIXED || (a->n_in > 0 && attr >= 0 && attr == vocab.not_)) {
        e->negs = not_positions(first);
        p = 1;
    }
    if (p < a->n_in)
        e->item = arg_item(a, p);
    e->list = item_reading_list(e->item);
    // The cursor moves on even when the argument was absent, so the later roles keep their
    // positions.
    ++p;
    if (with_value) {
        if (p < a->n_in)
            e->value = node_and_attr(a, p, &e->value_attr);
        ++p;
    }
    for (; p < a->n_in; ++p, ++e->pattern_count)
        e->patterns[e->pattern_count] = node_and_attr(a, p, &e->attrs[e->pattern_count]);
    if (a->count > a->n_in) {
        e->has_output = true;
        e->output = arg_node(a, a->n_in);
        // Unlike the value attribute, this has no fallback: an output argument without a node
        // leaves it at -1, and callers test e.output before using it.
        e->output_attr = e->output ? e->output->attr : -1;
    }
}

// A missing structure never agrees, so list numbers that name no reading are left alone by the
// callers.
bool agrees(const EditCall &e, const FeatureStruct *fs)
{
    return fs && fs_args_agree(e.patterns, fs, e.pattern_count, e.attrs, e.negs) == 1;
}

// The structure of list entry n, or none for a number that names no reading.
FeatureStruct *reading_fs(int n)
{
    return reading_valid(n) ? chart.lexnodes[n].structure : nullptr;
}

bool node_nonempty(const FeatureNode *n)
{
    return n && ((n->values && n->values[0] >= 0) || n->sub);
}

// The intersection of the value with a structure's node for the value
// attribute: *met tells whether it is non-empty.  -100 when a pool ran out.
int meet(const EditCall &e, const FeatureStruct *fs, FeatureNode **out, bool *met)
{
    *out = nullptr;
    *met = false;
    // A structure without the attribute counts as an empty intersection: the answer is 1 with met
    // false, and the caller decides what that means.
    const FeatureNode *own = fs_get(fs, e.value_attr);
    if (!own)
        return 1;
    pool_error = 0;
    FeatureNode *i = fs_node_intersect(e.value, own);
    if (pool_error == -100)
        return BI_FATAL;
    *met = node_nonempty(i);
    *out = i;
    return 1;
}

// The union of the value with a structure's node for the value attribute.
FeatureNode *joined(const EditCall &e, const FeatureStruct *fs)
{
    // Cleared here but checked by the callers, which must look for -100 before they store the
    // result.
    pool_error = 0;
    return fs_node_union(e.value, fs_get(fs, e.value_attr));
}

int list_length(const std::int16_t *list)
{
    int n = 0;
    // The bound keeps the count within the static arrays of CHART_MAX_LEXNODES entries that the
    // callers index with it.
    while (list && list[n] >= 0 && n < CHART_MAX_LEXNODES)
        ++n;
    return n;
}

// Keeps the entries whose keep[] is set, in order, ending the list by -1;
// the count kept.
int compact(std::int16_t *list, int n, const bool *keep)
{
    // kept never passes i, so the list can be rewritten while it is read. With 4, 7, 9 and the
    // middle one refused it becomes 4, 9, -1 and the answer is 2.
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (keep[i])
            list[kept++] = list[i];
    list[kept] = -1;
    return kept;
}

// ---------------------------------------------------------------------------
// Readings of a constituent

std::int32_t set_matching(BuiltinArgs *a, bool need_value)
{
    // The call must have exactly one output argument; it only names the attribute under which the
    // value is put.
    if (a->count < 2 || a->count - a->n_in != 1)
        return -1;
    EditCall e;
    read_roles(a, NOT_OPTIONAL, true, &e);
    if (!e.list)
        return 1;
    if (need_value && !holds_value(e.value))
        return 1;
    if (!e.output)
        return 1;
    for (int i = 0; e.list[i] >= 0; ++i) {
        FeatureStruct *fs = reading_fs(e.list[i]);
        // The one value node goes to every agreeing reading, hence the last argument 1; results
        // built for a single reading are passed with 0.
        if (agrees(e, fs) && fs_put_node(e.output_attr, e.value, fs, 1) == BI_FATAL)
            return BI_FATAL;
    }
    return 1;
}

enum RestrictMode { RESTRICT, RESTRICT_NONEMPTY, RESTRICT_SET, NARROW };

// What happens to one reading of a restricting routine.
enum ReadingFate : std::uint8_t { UNTOUCHED, TAKES_INTERSECTION, LOSES_OUTPUT, REMOVED };

// Slots 256, 349, 257 and 258: agreeing readings keep (or lose) the
// intersection of the value with their own node for the value attribute.
// The fates are decided first, so that slot 349 can leave everything as it
// was when no reading would stay.
std::int32_t restrict_readings(BuiltinArgs *a, RestrictMode mode)
{
    bool fixed_not = mode == RESTRICT_SET || mode == NARROW;
    // With a fixed not list the output may be absent: readings are then only filtered, or in mode
    // NARROW left as they are.
    if (fixed_not) {
        if (a->count < 3)
            return -1;
    } else if (a->n_in < 2 || a->count - a->n_in != 1) {
        return -1;
    }
    EditCall e;
    read_roles(a, fixed_not ? NOT_FIXED : NOT_OPTIONAL, true, &e);
    if (!e.list || !holds_value(e.value))
        return 1;
    if (e.has_output && !e.output)
        return 1;
    int n = list_length(e.list);
    // Static storage is shared by all calls, so restrict_readings must not be entered again while
    // it runs. inter[i] has meaning only where fate[i] is TAKES_INTERSECTION.
    static ReadingFate fate[CHART_MAX_LEXNODES];
    static FeatureNode *inter[CHART_MAX_LEXNODES];
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        fate[i] = UNTOUCHED;
        FeatureStruct *fs = reading_fs(e.list[i]);
        // In the two modes with a fixed not list, a reading that holds no value for the attribute
        // is left as it is; in the other two, an agreeing reading of this kind is removed.
        bool exempt = fixed_not && !holds_value(fs_get(fs, e.value_attr));
        if (agrees(e, fs) && !exempt) {
            bool met = false;
            if (meet(e, fs, &inter[i], &met) == BI_FATAL)
                return BI_FATAL;
            if (met)
                fate[i] = e.output ? TAKES_INTERSECTION : UNTOUCHED;
            else
                fate[i] = mode != NARROW ? REMOVED : e.output ? LOSES_OUTPUT : UNTOUCHED;
        }
        kept += fate[i] != REMOVED;
    }
    // Must come before the second loop, which writes to the structures: up to here nothing has
    // changed, so returning leaves readings and list intact.
    if (kept == 0 && mode == RESTRICT_NONEMPTY)
        return 1;
    static bool keep[CHART_MAX_LEXNODES];
    for (int i = 0; i < n; ++i) {
        FeatureStruct *fs = reading_fs(e.list[i]);
        keep[i] = fate[i] != REMOVED;
        if (fate[i] == TAKES_INTERSECTION &&
            fs_put_node(e.output_attr, inter[i], fs, 0) == BI_FATAL)
            return BI_FATAL;
        if (fate[i] == LOSES_OUTPUT)
            fs_delete(fs, e.output_attr);
    }
    compact(e.list, n, keep);
    // An emptied list is also unlinked from the constituent, except in the modes with a fixed not
    // list, where the index stays and points to a list that starts with -1.
    if (kept == 0 && !fixed_not)
        chart.items[e.item].readings = -1;
    return 1;
}

}  // namespace

std::int32_t bi_lex_set_matching_readings_if(BuiltinArgs *a) { return set_matching(a, true); }
std::int32_t bi_lex_set_matching_readings(BuiltinArgs *a) { return set_matching(a, false); }
std::int32_t bi_lex_restrict_readings(BuiltinArgs *a) { return restrict_readings(a, RESTRICT); }
std::int32_t bi_lex_restrict_readings_nonempty(BuiltinArgs *a)
{
    return restrict_readings(a, RESTRICT_NONEMPTY);
}
std::int32_t bi_lex_restrict_readings_set(BuiltinArgs *a)
{
    return restrict_readings(a, RESTRICT_SET);
}
std::int32_t bi_lex_narrow_readings_attr(BuiltinArgs *a) { return restrict_readings(a, NARROW); }

// Takes neither value nor output, so each argument after the constituent is a pattern. Entries
// that name no reading do not agree and therefore stay in the list.
std::int32_t bi_lex_drop_matching_readings(BuiltinArgs *a)
{
    if (a->n_in < 2 || a->count != a->n_in)
        return BI_FATAL;
    EditCall e;
    read_roles(a, NOT_OPTIONAL, false, &e);
    if (!e.list)
        return BI_TRUE;
    int n = list_length(e.list);
    static bool keep[CHART_MAX_LEXNODES];
    for (int i = 0; i < n; ++i)
        keep[i] = !agrees(e, reading_fs(e.list[i]));
    if (compact(e.list, n, keep) == 0)
        chart.items[e.item].readings = -1;
    return BI_TRUE;
}

// Only the attribute of the value argument matters; its node may be missing or empty. The readings
// stay in the list.
std::int32_t bi_lex_del_attr_matching(BuiltinArgs *a)
{
    if (a->count < 2)
        return BI_FALSE;
    EditCall e;
    read_roles(a, NOT_OPTIONAL, true, &e);
    if (!e.list || e.value_attr < 0)
        return BI_TRUE;
    for (int i = 0; e.list[i] >= 0; ++i) {
        FeatureStruct *fs = reading_fs(e.list[i]);
        if (agrees(e, fs))
            fs_delete(fs, e.value_attr);
    }
    return BI_TRUE;
}

std::int32_t bi_lex_add_to_matching_readings(BuiltinArgs *a)
{
    if (a->count < 3)
        return BI_FALSE;
    EditCall e;
    read_roles(a, NOT_OPTIONAL, true, &e);
    if (!e.list || !holds_value(e.value) || !e.output)
        return BI_TRUE;
    for (int i = 0; e.list[i] >= 0; ++i) {
        FeatureStruct *fs = reading_fs(e.list[i]);
        if (!agrees(e, fs))
            continue;
        // A reading without a node of its own still gets a result, unlike in the restricting
        // routines, where a missing node means an empty intersection.
        FeatureNode *u = joined(e, fs);
        if (pool_error == -100 || fs_put_node(e.output_attr, u, fs, 0) == BI_FATAL)
            return BI_FATAL;
    }
    return BI_TRUE;
}

// Gathers into one output instead of changing the readings. The not list must be present as a node
// at argument 0, and the value argument supplies just the attribute to collect.
std::int32_t bi_lex_collect_matching(BuiltinArgs *a)
{
    if (a->count < 4 || a->count > 49)
        return BI_FALSE;
    if (!arg_node(a, 0))
        return BI_FALSE;
    EditCall e;
    read_roles(a, NOT_FIXED, true, &e);
    if (e.item < 0)
        return BI_FALSE;
    if (!e.list || !e.has_output)
        return BI_TRUE;
    FeatureNode *gathered = nullptr;
    for (int i = 0; e.list[i] >= 0; ++i) {
        FeatureStruct *fs = reading_fs(e.list[i]);
        if (!agrees(e, fs))
            continue;
        const FeatureNode *own = fs_get(fs, e.value_attr);
        if (!holds_value(own))
            continue;
        pool_error = 0;
        gathered = fs_node_union(gathered, own);
        if (pool_error == -100)
            return BI_FATAL;
    }
    int o = a->n_in;
    if (gathered)
        return write_node(a, o, gathered, 1);
    // Nothing was gathered, so the output path is deleted rather than left with the value of an
    // earlier call.
    FeatureStruct *dest = arg_struct(a, o);
    return dest ? fs_delete_path(dest, a->raw[o]) : 1;
}

// With one input the whole structures of the readings are merged into the constituent's; with two,
// just the attributes listed in argument 1 are united and replaced there.
std::int32_t bi_lex_merge_into_item(BuiltinArgs *a)
{
    if (a->n_in < 1 || a->n_in > 2)
        return BI_FALSE;
    int k = arg_item(a, 0);
    const std::int16_t *list = item_reading_list(k);
    if (!list)
        return BI_TRUE;
    // A reference, so that a newly made structure is stored in the chart at once.
    FeatureStruct *&item_fs = chart.items[k].structure;
    if (!item_fs && !(item_fs = fs_new()))
        return BI_FATAL;
    if (a->n_in == 1) {
        bool copied = false;
        for (int i = 0; list[i] >= 0; ++i) {
            const FeatureStruct *fs = reading_fs(list[i]);
            // A reading may share the constituent's own structure; copying or merging that into
            // itself is avoided.
            if (!fs || fs == item_fs)
                continue;
            if (!copied) {
                if (fs_copy(item_fs, fs) != 1)
                    return BI_FATAL;
                copied = true;
            } else if (!fs_merge(item_fs, fs)) {
                return BI_FATAL;
            }
        }
        return BI_TRUE;
    }
    const FeatureNode *attrs = arg_node(a, 1);
    // The walk ends at the first value that is 0 or negative, so symbol 0 cannot be named as an
    // attribute here.
    for (const SymbolId *v = own_values(attrs); v && *v > 0; ++v) {
        FeatureNode *u = nullptr;
        for (int i = 0; list[i] >= 0; ++i) {
            const FeatureStruct *fs = reading_fs(list[i]);
            const FeatureNode *own = fs ? fs_get(fs, *v) : nullptr;
            if (!own)
                continue;
            pool_error = 0;
            u = fs_node_union(u, own);
            if (pool_error == -100)
                return BI_FATAL;
        }
        // No reading has the attribute, so the constituent loses it too; otherwise an older value
        // would outlive the merge.
        if (!u) {
            fs_delete(item_fs, *v);
        } else if (fs_put_node(*v, u, item_fs, 1) == BI_FATAL) {
            return BI_FATAL;
        }
    }
    return BI_TRUE;
}

// ---------------------------------------------------------------------------
// Idiom parts of the readings

namespace {

enum PartEdit { PART_NARROW, PART_DELETE, PART_UNION };

// The not list is always argument 0. All modes need a value that holds something, even
// PART_DELETE, which then uses just its attribute. Parts leave the reading's list but keep their
// entry in chart.parts.
std::int32_t edit_parts(BuiltinArgs *a, PartEdit mode)
{
    if (a->n_in < 3)
        return -1;
    if (mode != PART_DELETE && a->count - a->n_in != 1)
        return -1;
    EditCall e;
    read_roles(a, NOT_FIXED, true, &e);
    if (!e.list || !holds_value(e.value))
        return 1;
    if (mode != PART_DELETE && !e.output)
        return 1;
    for (int r = 0; e.list[r] >= 0; ++r) {
        if (!reading_valid(e.list[r]))
            continue;
        std::int16_t *parts = pool_list(chart.lexnodes[e.list[r]].parts);
        if (!parts)
            continue;
        int kept = 0;
        for (int p = 0; parts[p] >= 0; ++p) {
            std::int16_t number = parts[p];
            // A number beyond part_count gets no structure, does not agree and so stays in the
            // list.
            FeatureStruct *fs = number < chart.part_count ? chart.parts[number].structure : nullptr;
            bool stays = true;
            if (agrees(e, fs)) {
                // Deletion has two effects: the attribute leaves the part's structure and the part
                // leaves this reading's list.
                if (mode == PART_DELETE) {
                    fs_delete(fs, e.value_attr);
                    stays = false;
                } else if (mode == PART_UNION) {
                    FeatureNode *u = joined(e, fs);
                    if (pool_error == -100 || fs_put_node(e.output_attr, u, fs, 0) == BI_FATAL)
                        return BI_FATAL;
                } else {
                    FeatureNode *i = nullptr;
                    bool met = false;
                    if (meet(e, fs, &i, &met) == BI_FATAL)
                        return BI_FATAL;
                    if (met && fs_put_node(e.output_attr, i, fs, 0) == BI_FATAL)
                        return BI_FATAL;
                    // A part whose intersection is empty, or that lacks the attribute, is dropped
                    // from the list with its structure unchanged.
                    stays = met;
                }
            }
            if (stays)
                parts[kept++] = number;
        }
        // Written only after the whole list is walked; until then the old terminator still ends
        // the loop.
        parts[kept] = -1;
    }
    return 1;
}

}  // namespace

std::int32_t bi_lex_narrow_parts(BuiltinArgs *a) { return edit_parts(a, PART_NARROW); }
std::int32_t bi_lex_del_in_parts(BuiltinArgs *a) { return edit_parts(a, PART_DELETE); }
std::int32_t bi_lex_union_in_parts(BuiltinArgs *a) { return edit_parts(a, PART_UNION); }
