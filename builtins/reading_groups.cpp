/*
 * Edits and queries the group of readings that belongs to the reading held by a rule variable.
 * own_reading finds the variable's register and reading, group_of the -1-ended member list in the
 * chart's group pool, and group_call joins both with the argument roles in a GroupCall. Member
 * edits test each structure through view and may shorten the list in place. Frame routines first
 * collect the members' case frame entries into a local array, then pass it to a shared routine or
 * switch entries off. The empty value node, the register file, pool_error and vq_pdsid_reading are
 * shared state.
 */
#include "builtins/reading_groups.h"

#include "analysis/case_frame.h"
#include "analysis/valency_query.h"
#include "builtins/case_frame_routines.h"
#include "builtins/reading_routines.h"
#include "builtins/valency_queries.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"
#include "interpreter/rule_vars.h"

namespace {

// The group list of a reading in the group pool, or none.
std::int16_t *group_of(int reading)
{
    if (!reading_valid(reading))
        return nullptr;
    int g = chart.lexnodes[reading].group;
    // Points into the pool itself, so what a caller writes through it changes the group for
    // everyone who reads it later.
    return (g >= 0 && g < chart.group_fill) ? &chart.group_pool[g] : nullptr;
}

int group_length(const std::int16_t *g)
{
    int n = 0;
    // The bound stops the count at the size of the pool should no terminator be met; a null list
    // counts 0.
    while (g && g[n] >= 0 && n < GROUP_POOL_CELLS)
        ++n;
    return n;
}

// The reading argument 0's variable holds, -1 none.
int own_reading(const BuiltinArgs *a, int *reg)
{
    *reg = reading_arg_register(a, 0);
    int r = *reg >= 0 ? var_registers[*reg].item_b : -1;
    return reading_valid(r) ? r : -1;
}

// The frame runs of the group members, member by member, stopping after
// the member `stop` when it is not -1.  1, or -1 when they do not fit.
int group_frames(int reading, std::int16_t *out, int size, int stop)
{
    out[0] = -1;
    const std::int16_t *g = group_of(reading);
    int n = 0;
    for (int i = 0; g && g[i] >= 0; ++i) {
        for (int e = reading_frame_run(g[i]);
             e >= 0 && e < cfm.list_count && cfm.list[e].frame >= 0; ++e) {
            // Keeps a cell free for the closing -1: with size 4, three entries fit and the fourth
            // is refused. On refusal out is emptied, so no partial list is seen.
            if (n > size - 2) {
                out[0] = -1;
                return -1;
            }
            out[n++] = static_cast<std::int16_t>(e);
        }
        // Tested after the member's run has been copied, so the frames of the stop member are
        // included.
        if (g[i] == stop)
            break;
    }
    out[n] = -1;
    return 1;
}

// One call over a group: the variable and its reading, the members, the
// value argument (an empty node of the value attribute when it holds no
// value), the patterns and the output attribute.
struct GroupCall {
    int reg;
    int own;
    std::int16_t *members;
    SymbolId value_attr;
    FeatureNode *value;
    bool value_holds;
    FeatureNode *pats[RULE_MAX_ARGS];
    SymbolId attrs[RULE_MAX_ARGS];
    int np;
    bool has_output;
    SymbolId out_attr;
};

// Serves both as the value list of the empty node and, in agrees, as a list of no inverted
// patterns.
SymbolId empty_list[1] = {-1};
// One object for all calls: the next read_roles without a value overwrites it, so a GroupCall must
// not outlive the routine that filled it.
FeatureNode stand_in;

// Reads the argument roles; false when the output has no node.
bool read_roles(BuiltinArgs *a, GroupCall *c)
{
    SymbolId last = -1;
    c->value = arg_node(a, 1, &last);
    // When the node is missing the attribute comes from the argument's path, so a routine can
    // still name the attribute it works on.
    c->value_attr = last >= 0 ? last : arg_path_attr(a, 1);
    c->value_holds = holds_value(c->value);
    if (!c->value_holds) {
        stand_in = {nullptr, nullptr, empty_list, c->value_attr, 0};
        c->value = &stand_in;
    }
    c->np = 0;
    // Groups take no not list, so the patterns start at argument 2 and run to the last input.
    for (int i = 2; i < a->n_in; ++i, ++c->np) {
        c->attrs[c->np] = -1;
        c->pats[c->np] = arg_node(a, i, &c->attrs[c->np]);
        if (c->attrs[c->np] < 0)
            c->attrs[c->np] = arg_path_attr(a, i);
    }
    c->has_output = a->count > a->n_in;
    c->out_attr = -1;
    if (c->has_output) {
        FeatureNode *o = arg_node(a, a->n_in);
        // By now the value and the patterns are filled in; bi_lex_group_gather depends on this and
        // ignores the answer.
        if (!o)
            return false;
        c->out_attr = o->attr;
    }
    return true;
}

// The common checks of the member and part edits: 1 ready, 0 answer 1
// without effect, -1 bad counts.
int group_call(BuiltinArgs *a, GroupCall *c, int max_count)
{
    if (a->n_in < 1 || a->count < 2 || a->count > max_count)
        return -1;
    c->own = own_reading(a, &c->reg);
    // group_of accepts -1, so both lookups can be made before the one test below.
    c->members = group_of(c->own);
    if (c->own < 0 || !c->members)
        return 0;
    return read_roles(a, c) ? 1 : 0;
}

// The structure a member is tested and changed in: the variable's for its
// own reading.
FeatureStruct *view(const GroupCall &c, int m)
{
    // The variable may hold a structure of its own for this reading; without one the chart's is
    // used. m must be a valid reading, as it is not checked here.
    if (m == c.own && var_registers[c.reg].fs)
        return var_registers[c.reg].fs;
    return chart.lexnodes[m].structure;
}

bool agrees(const GroupCall &c, const FeatureStruct *fs)
{
    return fs_args_agree(c.pats, fs, c.np, c.attrs, empty_list) == 1;
}

// Bare: for every pattern with a node, the member's own structure holds no
// value for the pattern's attribute.
bool bare(const GroupCall &c, int m)
{
    for (int k = 0; k < c.np; ++k)
        if (c.pats[k] && fs_node_has_value(fs_get(chart.lexnodes[m].structure, c.attrs[k])) == 1)
            return false;
    return true;
}

// The member's own node for the value attribute.
FeatureNode *own_node(const GroupCall &c, int m)
{
    // Reads the chart's structure even for the variable's own reading, whereas patterns are
    // tested, and results mostly written, through view.
    return chart.lexnodes[m].structure ? fs_get(chart.lexnodes[m].structure, c.value_attr)
                                       : nullptr;
}

// Ends a narrowed group list after w members; an emptied group keeps the
// variable's reading.
void end_group(GroupCall &c, int w, int n)
{
    // Keeps a group from becoming empty through narrowing; n > 0 guarantees that the cell written
    // next exists.
    if (w == 0 && n > 0)
        c.members[w++] = static_cast<std::int16_t>(c.own);
    c.members[w] = -1;
}

// The kinds differ in the test and in the treatment of members without a value. The BARE kinds
// pick members by bare, the others by agrees. INTERSECT never drops a member.
enum Narrow { NARROW, NARROW_STRICT, NARROW_BARE, NARROW_BARE_STRICT, INTERSECT };

std::int32_t narrow_group(BuiltinArgs *a, Narrow kind)
{
    GroupCall c;
    int rc = group_call(a, &c, 14);
    if (rc <= 0)
        return rc < 0 ? -1 : 1;
    int n = group_length(c.members), w = 0;
    // w never passes i, so the list is rewritten as it is read. A member that names no valid
    // reading, or fails the test, stays untouched.
    for (int i = 0; i < n; ++i) {
        int m = c.members[i];
        bool stay = true;
        if (reading_valid(m)) {
            bool test = (kind == NARROW_BARE || kind == NARROW_BARE_STRICT) ? bare(c, m)
                                                                            : agrees(c, view(c, m));
            FeatureNode *own = test ? own_node(c, m) : nullptr;
            if (test && fs_node_has_value(own) == 1) {
                pool_error = 0;
                FeatureNode *inter = fs_node_intersect(c.value, own);
                if (pool_error == -100)
                    return BI_FATAL;
                if (inter) {
                    if (c.has_output && fs_put_node(c.out_attr, inter, view(c, m), 0) == BI_FATAL)
                        return BI_FATAL;
                } else if (kind == INTERSECT) {
                    // An empty intersection removes the output attribute instead of the member.
                    if (c.has_output)
                        fs_delete(chart.lexnodes[m].structure, c.out_attr);
                } else {
                    stay = false;
                }
            } else if (test) {
                // The member holds no value for the attribute. NARROW_STRICT drops it only if the
                // node is missing altogether, NARROW_BARE_STRICT in either case, and the other
                // kinds keep it.
                stay = !((kind == NARROW_STRICT && !own) || kind == NARROW_BARE_STRICT);
            }
        }
        if (stay)
            c.members[w++] = static_cast<std::int16_t>(m);
    }
    // INTERSECT has kept all members, so its list still carries the right terminator.
    if (kind != INTERSECT)
        end_group(c, w, n);
    return 1;
}

// Puts a node (copy 1) or the union with each agreeing member's own node
// under the output attribute.
std::int32_t put_in_group(BuiltinArgs *a, bool need_value, bool need_output, bool union_own)
{
    GroupCall c;
    int rc = group_call(a, &c, 14);
    if (rc < 0)
        return -1;
    // Comes before the test on rc, so a call without an output argument is fatal even if the
    // variable has no group.
    if (need_output && a->count <= a->n_in)
        return BI_FATAL;
    if (rc == 0)
        return 1;
    if ((need_value && !c.value_holds) || !c.has_output)
        return 1;
    for (int i = 0; c.members[i] >= 0; ++i) {
        int m = c.members[i];
        if (!reading_valid(m) || !agrees(c, view(c, m)))
            continue;
        FeatureNode *node = c.value;
        // The value node is shared by all agreeing members and is put with copy 1; a union is
        // built for one member and put with 0.
        int copy = 1;
        if (union_own) {
            pool_error = 0;
            node = fs_node_union(c.value, own_node(c, m));
            if (pool_error == -100)
                return BI_FATAL;
            copy = 0;
        }
        if (fs_put_node(c.out_attr, node, view(c, m), copy) == BI_FATAL)
            return BI_FATAL;
    }
    return 1;
}

}  // namespace

// Lists the frames of all members, for a variable given by its kind rather than by a routine's
// argument. out is made empty first, so it is a valid list after a failure too.
int var_case_frames(int kind, std::int16_t *out, int size)
{
    out[0] = -1;
    int reg = rule_var_index(kind);
    if (reg < 0 || reg == RULE_CONST_KIND || reg >= VAR_REGISTERS)
        return -1;
    int r = var_registers[reg].item_b;
    if (r < 0 || !reading_valid(r))
        return -1;
    return group_frames(r, out, size, -1);
}

// ---------------------------------------------------------------------------
// Member edits

std::int32_t bi_lex_group_set(BuiltinArgs *a) { return put_in_group(a, true, true, false); }
// Differs from bi_lex_group_set only in accepting a value argument that holds nothing; the empty
// node is then put under the output attribute.
std::int32_t bi_lex_group_put(BuiltinArgs *a) { return put_in_group(a, false, true, false); }
// A missing output argument is no error here: the call answers 1 without effect.
std::int32_t bi_lex_group_union(BuiltinArgs *a) { return put_in_group(a, false, false, true); }
std::int32_t bi_lex_group_narrow(BuiltinArgs *a) { return narrow_group(a, NARROW); }
std::int32_t bi_lex_group_narrow_strict(BuiltinArgs *a) { return narrow_group(a, NARROW_STRICT); }
std::int32_t bi_lex_group_narrow_bare(BuiltinArgs *a) { return narrow_group(a, NARROW_BARE); }
std::int32_t bi_lex_group_narrow_bare_strict(BuiltinArgs *a)
{
    return narrow_group(a, NARROW_BARE_STRICT);
}
std::int32_t bi_lex_group_intersect(BuiltinArgs *a) { return narrow_group(a, INTERSECT); }

std::int32_t bi_lex_del_attr_in_group(BuiltinArgs *a)
{
    GroupCall c;
    int rc = group_call(a, &c, 14);
    if (rc <= 0)
        return rc < 0 ? BI_FALSE : BI_TRUE;
    // Deletes through view, so for the variable's own reading the attribute leaves the structure
    // the variable holds. An output argument is not needed.
    for (int i = 0; c.members[i] >= 0; ++i)
        if (reading_valid(c.members[i]) && agrees(c, view(c, c.members[i])))
            fs_delete(view(c, c.members[i]), c.value_attr);
    return BI_TRUE;
}

// Unites what the agreeing members hold for the value attribute. Three endings are kept apart: a
// union is written out, agreement without any value writes an empty output, and no agreement
// leaves the output as it was.
std::int32_t bi_lex_group_gather(BuiltinArgs *a)
{
    if (a->count < 3 || a->count > 14)
        return BI_FALSE;
    GroupCall c;
    c.own = own_reading(a, &c.reg);
    if (c.own < 0)
        return BI_FATAL;
    c.members = group_of(c.own);
    // The answer is ignored on purpose of the flow below: without an output node the members are
    // still walked, and the write at the end decides for itself.
    read_roles(a, &c);
    FeatureNode *result = nullptr;
    bool agreed = false;
    // One reset is enough, since the check inside the loop leaves at the first -100.
    pool_error = 0;
    for (int i = 0; c.members && c.members[i] >= 0; ++i) {
        int m = c.members[i];
        if (!reading_valid(m) || !agrees(c, view(c, m)))
            continue;
        agreed = true;
        FeatureNode *own = own_node(c, m);
        if (fs_node_has_value(own) == 1)
            result = fs_node_union(result, own);
        if (pool_error == -100)
            return BI_FATAL;
    }
    if (a->count <= a->n_in)
        return BI_TRUE;
    if (result)
        return write_node(a, a->n_in, result, 1) == 1 ? 1 : BI_FATAL;
    if (agreed && arg_node(a, a->n_in))
        return write_empty(a, a->n_in) == 1 ? 1 : BI_FATAL;
    return BI_TRUE;
}

std::int32_t bi_lex_merge_group(BuiltinArgs *a)
{
    if (a->n_in != 1 && a->n_in != 2)
        return BI_FALSE;
    int reg;
    int own = own_reading(a, &reg);
    std::int16_t *g = group_of(own);
    int n = group_length(g);
    // A group headed by the variable's own reading is left alone. As the single-member branch puts
    // that reading at the head, repeating the call changes nothing.
    if (own < 0 || n == 0 || g[0] == own)
        return BI_TRUE;
    LexNode &r = chart.lexnodes[own];
    // A single other member is taken over whole: structure, parts, frame link and score. The
    // structure pointer is assigned, so both readings then share one structure.
    if (n == 1) {
        if (!reading_valid(g[0]))
            return BI_TRUE;
        const LexNode &m = chart.lexnodes[g[0]];
        r.structure = m.structure;
        r.parts = m.parts;
        r.frame_link = m.frame_link;
        r.score = m.score;
        g[0] = static_cast<std::int16_t>(own);
    } else {
        FeatureStruct *fs = fs_new();
        if (!fs)
            return BI_FATAL;
        for (int i = 0; i < n; ++i) {
            if (!reading_valid(g[i]) || !chart.lexnodes[g[i]].structure)
                continue;
            const FeatureStruct *s = chart.lexnodes[g[i]].structure;
            // Member 0 is copied into the new structure and later ones are merged in. If member 0
            // has no structure, the merging starts from the fresh one.
            if (i == 0 ? fs_copy(fs, s) != 1 : fs_merge(fs, s) == nullptr)
                return BI_FATAL;
        }
        // Only the structure is replaced here; parts, frame link, score and the member list stay
        // as they were.
        r.structure = fs;
    }
    // The register keeps its own pointer to the structure, and view prefers it, so it has to
    // follow the change.
    var_register_at(reg).fs = r.structure;
    return BI_TRUE;
}

// ---------------------------------------------------------------------------
// Idiom parts of the members

namespace {

enum PartEdit { PARTS_NARROW, PARTS_DELETE, PARTS_UNION };

// Applies one edit to the idiom parts of each member. Parts are tested in their own structures in
// chart.parts, not through view, and a part that goes is taken off the member's list only.
std::int32_t edit_group_parts(BuiltinArgs *a, PartEdit kind)
{
    GroupCall c;
    int rc = group_call(a, &c, RULE_MAX_ARGS);
    if (rc <= 0)
        return rc < 0 ? -1 : 1;
    // Deleting needs just the attribute, so an empty value argument is accepted for it; the other
    // two kinds then do nothing.
    if (kind != PARTS_DELETE && (!c.value_holds || !c.has_output))
        return 1;
    for (int i = 0; c.members[i] >= 0; ++i) {
        if (!reading_valid(c.members[i]))
            continue;
        std::int16_t *parts = pool_list(chart.lexnodes[c.members[i]].parts);
        int w = 0;
        for (int p = 0; parts && parts[p] >= 0; ++p) {
            bool stay = true;
            if (parts[p] < chart.part_count && agrees(c, chart.parts[parts[p]].structure)) {
                FeatureStruct *fs = chart.parts[parts[p]].structure;
                FeatureNode *own = fs ? fs_get(fs, c.value_attr) : nullptr;
                pool_error = 0;
                if (kind == PARTS_DELETE) {
                    fs_delete(fs, c.value_attr);
                    stay = false;
                } else if (kind == PARTS_UNION) {
                    FeatureNode *u = fs_node_union(c.value, own);
                    if (pool_error == -100 || fs_put_node(c.out_attr, u, fs, 0) == BI_FATAL)
                        return BI_FATAL;
                } else {
                    // A part without a value for the attribute gives no intersection and is
                    // dropped, whereas narrow_group in its plain kind keeps such a member.
                    FeatureNode *inter =
                        fs_node_has_value(own) == 1 ? fs_node_intersect(c.value, own) : nullptr;
                    if (pool_error == -100)
                        return BI_FATAL;
                    if (inter) {
                        if (fs_put_node(c.out_attr, inter, fs, 0) == BI_FATAL)
                            return BI_FATAL;
                    } else {
                        stay = false;
                    }
                }
            }
            if (stay)
                parts[w++] = parts[p];
        }
        // Without a parts list the loop did not run and there is no cell to close.
        if (parts)
            parts[w] = -1;
    }
    return 1;
}

}  // namespace

std::int32_t bi_lex_narrow_group_parts(BuiltinArgs *a) { return edit_group_parts(a, PARTS_NARROW); }
std::int32_t bi_lex_del_in_group_parts(BuiltinArgs *a) { return edit_group_parts(a, PARTS_DELETE); }
std::int32_t bi_lex_union_in_group_parts(BuiltinArgs *a)
{
    return edit_group_parts(a, PARTS_UNION);
}

// ---------------------------------------------------------------------------
// Frames of the group

namespace {

// The group's frames of argument 0's reading (all members, or up to its own
// reading); 1, or -1 when the variable holds no reading or they do not fit.
int arg_group_frames(const BuiltinArgs *a, std::int16_t *out, bool up_to_own)
{
    int reg;
    int own = own_reading(a, &reg);
    out[0] = -1;
    if (own < 0)
        return -1;
    // Up to the own reading means up to and including its frames; members listed after it do not
    // contribute.
    return group_frames(own, out, FRAME_LIST_CELLS, up_to_own ? own : -1);
}

std::int32_t group_jmatch(BuiltinArgs *a, JapaneseQueryKind kind, bool no_reading_fatal)
{
    int reg;
    int own = own_reading(a, &reg);
    if (own < 0)
        return no_reading_fatal ? BI_FATAL : -1;
    // A reading without a group is not an error: the query's outputs are handled by
    // japanese_query_clear and its answer is returned.
    if (!group_of(own))
        return japanese_query_clear(a);
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_group_frames(a, entries, true) != 1)
        return -1;
    // The variable holds a reading: PDSID is that reading's.
    vq_pdsid_reading = own;
    std::int32_t r = japanese_query_in(a, entries, kind);
    // The global must not keep this reading after the query, or a later one would take PDSID from
    // it; there is no return between setting and resetting.
    vq_pdsid_reading = -1;
    return r;
}

}  // namespace

std::int32_t bi_case_get_positions_2(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_group_frames(a, entries, false) != 1)
        return BI_FALSE;
    return case_get_positions_in(a, entries);
}

std::int32_t bi_case_keep_frames_by_attr_2(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_group_frames(a, entries, false) != 1)
        return BI_FALSE;
    return case_keep_frames_by_attr_in(a, entries);
}

std::int32_t bi_case_keep_listed_group_frames(BuiltinArgs *a)
{
    int reg;
    if (own_reading(a, &reg) < 0)
        return BI_FATAL;
    FeatureNode *listed = arg_node(a, 1);
    // Without a list nothing is switched off; the missing reading is tested earlier, so it stays
    // fatal in either case.
    if (!listed || !listed->values)
        return BI_TRUE;
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_group_frames(a, entries, true) != 1)
        return BI_FALSE;
    // The entries index cfm.list, while the argument lists frame numbers, hence the step through
    // the entry's frame.
    for (int i = 0; entries[i] >= 0; ++i)
        if (entry_active(entries[i]) && !list_has(listed->values, cfm.list[entries[i]].frame))
            entry_deactivate(entries[i]);
    return BI_TRUE;
}

std::int32_t bi_case_jmatch_group_last_mark(BuiltinArgs *a)
{
    return group_jmatch(a, JQ_LAST_MARK, true);
}
std::int32_t bi_case_jmatch_group_all(BuiltinArgs *a) { return group_jmatch(a, JQ_ALL, false); }
std::int32_t bi_case_jmatch_group_last(BuiltinArgs *a) { return group_jmatch(a, JQ_LAST, false); }

// Keeps the members that overlap every criterion and have an active frame entry, and records the
// key of each one's first active frame. With members 5, 8, 9, where 8 has no active entry, the
// group becomes 5, 9 with two keys.
std::int32_t bi_case_keep_group_frames(BuiltinArgs *a)
{
    if (a->count < 1)
        return BI_FALSE;
    GroupCall c;
    c.own = own_reading(a, &c.reg);
    if (c.own < 0)
        return BI_FATAL;
    c.members = group_of(c.own);
    if (!c.members)
        return BI_TRUE;
    FeatureNode *crit[RULE_MAX_ARGS];
    int nc = 0;
    bool all_nodes = true;
    for (int i = 1; i < a->n_in; ++i) {
        crit[nc] = arg_node(a, i);
        // One criterion without a node makes every member fail, so the group ends up empty;
        // end_group is not used here to restore the own reading.
        all_nodes = all_nodes && crit[nc];
        ++nc;
    }
    int n = group_length(c.members);
    if (n > 299)
        return BI_FATAL;
    std::int16_t all[299], kept[198];
    SymbolId keys[199];
    int n_qual = 0, n_kept = 0;
    for (int i = 0; i < n; ++i) {
        int m = c.members[i];
        // Stores the old list before any test, because the members are overwritten below and
        // align_with_readings needs both lists.
        all[i] = static_cast<std::int16_t>(m);
        if (!all_nodes || !reading_valid(m))
            continue;
        const FeatureStruct *fs = view(c, m);
        bool ok = true;
        for (int k = 0; k < nc && ok; ++k)
            ok = fs && fs_get_overlaps(fs, crit[k]) == 1;
        if (!ok)
            continue;
        if (++n_qual > 299)
            return BI_FATAL;
        for (int e = reading_frame_run(m); e >= 0 && cfm.list[e].frame >= 0; ++e)
            if (entry_active(e)) {
                if (n_kept >= 198)
                    return BI_FATAL;
                // keys and kept grow together, so position k in both stands for the same member;
                // leaving the loop at once gives each member a single key.
                keys[n_kept] = entry_frame(e)->key;
                kept[n_kept++] = static_cast<std::int16_t>(m);
                break;
            }
    }
    // Has to be read before the list is overwritten.
    bool was_first = c.members[0] == c.own;
    for (int i = 0; i < n_kept; ++i)
        c.members[i] = kept[i];
    c.members[n_kept] = -1;
    FeatureStruct *fs = var_registers[c.reg].fs;
    if (set_attr_if_present(fs, vocab._0JMAPS, keys, n_kept) != 1)
        return BI_FATAL;
    if (was_first)
        return BI_TRUE;
    return align_with_readings(fs, kept, n_kept, all, n);
}
