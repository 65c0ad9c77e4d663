/*
 * Scores the competing readings of a chart item against feature criteria, picks or merges the best
 * of them, and adds, walks, copies and links readings. An item's readings field indexes a -1-ended
 * list in the ValuePool; the numbers there index chart.lexnodes, whose parts and frame_link lead
 * on to idiom parts and case frames. The scoring routines change the scores that the choosing
 * routines later compare, so scoring has to come first. The walking routines keep their place
 * between retries in the output variable's register. Pool lists, chart rows and registers are
 * shared state, mostly edited in place.
 */
#include "builtins/reading_routines.h"

#include <cstring>

#include "analysis/case_frame.h"
#include "analysis/category.h"
#include "analysis/request_state.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"

// ---------------------------------------------------------------------------
// Shared accessors

std::int16_t *pool_list(std::int32_t index)
{
    // Index 0 counts as no list, just like a negative one, so a list cannot start at cell 0. The
    // result points into the pool itself: a write through it changes the list for every holder of
    // the same index.
    if (index <= 0 || index >= VALUE_POOL_CELLS)
        return nullptr;
    return &value_pool.cells[index];
}

// An empty list gives null too, so a caller past the null test has at least one entry and its end
// mark, two cells in all. bi_lex_select_best_reading needs both when it writes list[0] and
// list[1].
std::int16_t *item_reading_list(int k)
{
    if (k < 0 || k >= chart.item_count)
        return nullptr;
    std::int16_t *list = pool_list(chart.items[k].readings);
    return (list && list[0] >= 0) ? list : nullptr;
}

bool reading_valid(int n) { return n >= 0 && n < chart.lexnode_count; }

void unbind_var(int reg)
{
    if (reg < 0 || reg >= VAR_REGISTERS)
        return;
    unbind_register(reg);
    var_register_at(reg).bound = 0;
}

// The reading must be a valid row, because it indexes chart.lexnodes directly. The register's
// bound and iteration fields stay as they were; bi_lex_add_reading resets iteration itself after
// the call.
void bind_register_reading(int reg, int reading)
{
    VarRegister &v = var_register_at(reg);
    v.fs = chart.lexnodes[reading].structure;
    v.item_a = v.item_b = static_cast<std::int16_t>(reading);
}

// Compares the reading with what the retry registers of the open choice points hold now.
// bi_lex_each_linked_reading uses this to pass over a reading that another open choice already
// has.
bool reading_held_by_choice(int reading)
{
    for (int c = 0; c < match_state.choice_top && c < MATCH_CHOICE_POINTS; ++c) {
        std::uint8_t bytes[2] = {match_state.choices[c].retry_a, match_state.choices[c].retry_b};
        // A retry byte outside the register range names no variable and is skipped before it can
        // index var_registers.
        for (std::uint8_t b : bytes)
            if (b < VAR_REGISTERS && var_registers[b].item_b == reading)
                return true;
    }
    return false;
}

bool direction_ej() { return rule_run.direction == 2; }

// Appends a -1-ended copy of n cells (and the end mark) at the pool's end;
// the index, or -100 when the ValuePool is full.
static std::int32_t pool_append(const std::int16_t *cells, int n, int extra)
{
    // The room needed is n cells, one more when extra is given, and one for the end mark. Three
    // readings plus a new one take 5 cells. The test comes before any write, so a full pool is
    // left untouched.
    if (value_pool.fill + n + (extra >= 0 ? 1 : 0) + 1 >= VALUE_POOL_CELLS - 1)
        return BI_FATAL;
    std::int32_t at = value_pool.fill;
    std::int16_t *out = &value_pool.cells[at];
    for (int i = 0; i < n; ++i)
        out[i] = cells[i];
    int m = n;
    if (extra >= 0)
        out[m++] = static_cast<std::int16_t>(extra);
    out[m++] = -1;
    value_pool.fill += m;
    return at;
}

// A null list has length 0, so an item without readings can be passed straight on to pool_append.
static int list_length(const std::int16_t *list)
{
    int n = 0;
    while (list && list[n] >= 0 && n < VALUE_POOL_CELLS)
        ++n;
    return n;
}

static void deactivate_frames_of(int reading, int chosen);
static bool best_active_frame_score(int reading, long *score);
static int frame_run_numbers(int reading, SymbolId *out);

// Makes a blank reading when row is negative or invalid, otherwise a copy of row with fs as its
// features. The copy gets its own structure, linked list and group, but keeps the same parts index
// and frame_link, so it shares the part list and the frame run with its original. The row is
// stored and lexnode_count raised at the very end, so a failure on the way leaves no half-built
// reading in the chart.
int reading_new(int row, const FeatureStruct *fs)
{
    if (chart.lexnode_count >= CHART_MAX_LEXNODES)
        return BI_FATAL;
    FeatureStruct *s = fs_new();
    if (s == nullptr)
        return BI_FATAL;
    int n = chart.lexnode_count;
    LexNode ln;
    // Filling with 0xFF bytes sets the signed integer fields to -1, which reads as "none" for
    // parts, frame_link and group and as an empty linked list.
    std::memset(&ln, 0xFF, sizeof ln);
    ln.structure = s;
    ln.score = 0;
    ln.group = -1;
    if (row < 0 || !reading_valid(row)) {
        // In this direction a blank reading starts a group with itself as the one member, stored
        // as its number and -1. In the other case its group stays -1.
        if (direction_ej()) {
            if (chart.group_fill + 2 > GROUP_POOL_LIMIT)
                return BI_FATAL;
            ln.group = static_cast<std::int16_t>(chart.group_fill);
            chart.group_pool[chart.group_fill++] = static_cast<std::int16_t>(n);
            chart.group_pool[chart.group_fill++] = -1;
        }
    } else {
        if (fs && fs_copy(s, fs) != 1)
            return BI_FATAL;
        const LexNode &old = chart.lexnodes[row];
        ln.parts = old.parts;
        ln.score = old.score;
        ln.frame_link = old.frame_link;
        std::memcpy(ln.linked, old.linked, sizeof ln.linked);
        if (old.group >= 0 && old.group < chart.group_fill) {
            // Copies the group to the pool's end, putting the new number in place of row when row
            // is the first member. With group 4, 7, -1 at index 10, fill 13, row 4 and new number
            // 9, cells 13 to 15 become 9, 7, -1 and fill becomes 16. group_fill stays put during
            // the loop, so the copy does not read its own output.
            int at = chart.group_fill;
            for (int i = old.group; i < chart.group_fill; ++i) {
                if (at >= GROUP_POOL_LIMIT)
                    return BI_FATAL;
                std::int16_t v = chart.group_pool[i];
                if (i == old.group && v == row)
                    v = static_cast<std::int16_t>(n);
                chart.group_pool[at++] = v;
                if (v < 0)
                    break;
            }
            // The source can run up to group_fill without an end mark; the copy is then closed
            // here so that later walks stop.
            if (chart.group_pool[at - 1] >= 0) {
                if (at >= GROUP_POOL_LIMIT)
                    return BI_FATAL;
                chart.group_pool[at++] = -1;
            }
            ln.group = static_cast<std::int16_t>(chart.group_fill);
            chart.group_fill = at;
        }
    }
    chart.lexnodes[n] = ln;
    chart.lexnode_count = n + 1;
    return n;
}

// ---------------------------------------------------------------------------
// Scoring

enum ScoreTest { OVERLAP, PREFIX, PREFIX_REV };

// A symbol without a name matches nothing. The comparison is case-sensitive and covers just the
// length of the prefix, so equal names match as well.
static bool name_begins(SymbolId value, SymbolId prefix)
{
    const char *v = sym_name(value);
    const char *p = sym_name(prefix);
    if (!v || !p)
        return false;
    return std::strncmp(v, p, std::strlen(p)) == 0;
}

// Looks at the node's own value list alone; values further down in sub-nodes do not count here,
// unlike with fs_node_has_value.
static bool own_values_nonempty(const FeatureNode *n)
{
    return n && n->values && n->values[0] >= 0;
}

// The criteria are joined by "and": one failure rejects the structure. Within a criterion one
// matching pair of values is enough. A null criterion is passed over, so a set of null criteria
// accepts even a null structure.
static bool passes_criteria(const FeatureStruct *fs, FeatureNode *const *crit,
                            const SymbolId *attrs, int n, ScoreTest test)
{
    for (int i = 0; i < n; ++i) {
        const FeatureNode *c = crit[i];
        if (c == nullptr)
            continue;
        // A criterion without values is passed over by the prefix test and
        // fails the others.
        if (test == PREFIX && !own_values_nonempty(c))
            continue;
        if (test == OVERLAP && fs_node_has_value(c) != 1)
            return false;
        if (test == PREFIX_REV && !own_values_nonempty(c))
            return false;
        const FeatureNode *r = fs ? fs_get(fs, attrs[i]) : nullptr;
        if (r == nullptr)
            return false;
        if (test == OVERLAP) {
            if (fs_node_overlaps(r, c) != 1)
                return false;
            continue;
        }
        if (!own_values_nonempty(r))
            return false;
        bool hit = false;
        // PREFIX asks whether the structure's value begins with the criterion's, PREFIX_REV the
        // reverse. With "abc" in the structure and "ab" in the criterion, PREFIX hits and
        // PREFIX_REV does not.
        for (const SymbolId *rv = r->values; *rv >= 0 && !hit; ++rv)
            for (const SymbolId *cv = c->values; *cv >= 0 && !hit; ++cv)
                hit = test == PREFIX ? name_begins(*rv, *cv) : name_begins(*cv, *rv);
        if (!hit)
            return false;
    }
    return true;
}

// Argument 0 gives the item, argument 1 the number to add, and the arguments from 2 on the
// criteria, each with the attribute to look up in the structures. An item without readings is a
// success with nothing done, while a missing amount gives BI_FALSE. With parts set, the same test
// and addition apply to the idiom parts and the readings' own scores stay unchanged.
static std::int32_t score_readings(BuiltinArgs *a, ScoreTest test, bool parts,
                                   std::int32_t bad_count)
{
    if (test == PREFIX_REV) {
        if (a->n_in < 3 || a->count >= RULE_MAX_ARGS)
            return bad_count;
    } else if (a->n_in < 3 || a->n_in > 49) {
        return bad_count;
    }
    std::int16_t *list = item_reading_list(arg_item(a, 0));
    if (list == nullptr)
        return BI_TRUE;
    FeatureNode *amount = fs_get_path(a->value[1], a->raw[1], nullptr);
    if (!own_values_nonempty(amount))
        return BI_FALSE;
    int add = sym_to_number(amount->values[0]);
    FeatureNode *crit[RULE_MAX_ARGS];
    SymbolId attrs[RULE_MAX_ARGS];
    int n = 0;
    // Argument i lands in slot i - 2, so crit and attrs run in step. An argument that leads to no
    // node leaves a null criterion, which passes_criteria ignores.
    for (int i = 2; i < a->n_in; ++i, ++n) {
        attrs[n] = -1;
        crit[n] = fs_get_path(a->value[i], a->raw[i], &attrs[n]);
    }
    for (int r = 0; list[r] >= 0; ++r) {
        if (!reading_valid(list[r]))
            continue;
        LexNode &ln = chart.lexnodes[list[r]];
        if (!parts) {
            if (passes_criteria(ln.structure, crit, attrs, n, test))
                ln.score = static_cast<std::int16_t>(ln.score + add);
            continue;
        }
        // A part is scored once for each time a reading's list names it, so a part listed under
        // two readings of the item gains the amount twice.
        std::int16_t *pl = pool_list(ln.parts);
        for (int p = 0; pl && pl[p] >= 0; ++p) {
            if (pl[p] >= chart.part_count)
                continue;
            IdiomPart &part = chart.parts[pl[p]];
            if (passes_criteria(part.structure, crit, attrs, n, test))
                part.score = static_cast<std::int16_t>(part.score + add);
        }
    }
    return BI_TRUE;
}

std::int32_t bi_lex_score_by_overlap(BuiltinArgs *a)
{
    return score_readings(a, OVERLAP, false, -1);
}
std::int32_t bi_lex_score_by_prefix(BuiltinArgs *a) { return score_readings(a, PREFIX, false, -1); }
std::int32_t bi_lex_score_by_prefix_rev(BuiltinArgs *a)
{
    return score_readings(a, PREFIX_REV, false, -1);
}
// A bad argument count returns -100 here, where the other scoring routines return -1.
std::int32_t bi_lex_score_parts_by_overlap(BuiltinArgs *a)
{
    return score_readings(a, OVERLAP, true, -100);
}
std::int32_t bi_lex_score_parts_by_prefix(BuiltinArgs *a)
{
    return score_readings(a, PREFIX, true, -1);
}
std::int32_t bi_lex_score_parts_by_prefix_rev(BuiltinArgs *a)
{
    return score_readings(a, PREFIX_REV, true, -1);
}

// ---------------------------------------------------------------------------
// Choosing the best reading

// A node with values of its own holds one without a walk of its sub-nodes.
static inline bool holds_attr(const FeatureStruct *fs, SymbolId attr)
{
    const FeatureNode *n = fs ? fs_get(fs, attr) : nullptr;
    if (n == nullptr)
        return false;
    if (n->values && n->values[0] >= 0)
        return true;
    return fs_node_has_value(n) == 1;
}

// Some idiom part of a reading of the list, other than `except`, holds a
// value for attr.
static bool other_part_holds(const std::int16_t *list, int except, SymbolId attr)
{
    for (int r = 0; list[r] >= 0; ++r) {
        if (!reading_valid(list[r]))
            continue;
        const std::int16_t *pl = pool_list(chart.lexnodes[list[r]].parts);
        for (int p = 0; pl && pl[p] >= 0; ++p)
            if (pl[p] != except && pl[p] < chart.part_count &&
                holds_attr(chart.parts[pl[p]].structure, attr))
                return true;
    }
    return false;
}

static bool other_reading_holds(const std::int16_t *list, int except, SymbolId attr)
{
    for (int r = 0; list[r] >= 0; ++r)
        if (list[r] != except && reading_valid(list[r]) &&
            holds_attr(chart.lexnodes[list[r]].structure, attr))
            return true;
    return false;
}

// The structures of the other readings of a list (other than one) or of
// their idiom parts (other than one), gathered once for a choice of the best
// reading: the choice writes only its new structure, so what they hold stays
// as it is while the choice asks.  More than fit: none gathered (ok false),
// and the choice asks other_reading_holds and other_part_holds instead.
struct Holders {
    static constexpr int cap = 128;
    const FeatureStruct *fs[cap];
    int n = 0;
    bool ok = true;
    std::uint64_t buckets = 0;  // the buckets any of them may fill
    void add(const FeatureStruct *s)
    {
        if (!s)
            return;
        // Once the array is full, further structures are dropped and ok goes false. From then on
        // hold would answer from an incomplete set, so callers must look at ok first.
        if (n == cap) {
            ok = false;
        } else {
            fs[n++] = s;
            buckets |= s->filled;
        }
    }
    // b must be the bucket of attr. A clear bit in buckets means that none of the gathered
    // structures has anything there, which settles the question without a search.
    bool hold(SymbolId attr, unsigned b) const
    {
        if (!(buckets >> b & 1))
            return false;
        for (int i = 0; i < n; ++i)
            if (holds_attr(fs[i], attr))
                return true;
        return false;
    }
};

static void gather_other_readings(const std::int16_t *list, int except, Holders *h)
{
    for (int r = 0; list[r] >= 0; ++r)
        if (list[r] != except && reading_valid(list[r]))
            h->add(chart.lexnodes[list[r]].structure);
}

static void gather_other_parts(const std::int16_t *list, int except, Holders *h)
{
    for (int r = 0; list[r] >= 0; ++r) {
        if (!reading_valid(list[r]))
            continue;
        const std::int16_t *pl = pool_list(chart.lexnodes[list[r]].parts);
        for (int p = 0; pl && pl[p] >= 0; ++p)
            if (pl[p] != except && pl[p] < chart.part_count)
                h->add(chart.parts[pl[p]].structure);
    }
}

// The first attribute of argument i's path (a constant's own attribute).
static SymbolId first_path_attr(const BuiltinArgs *a, int i)
{
    const std::uint8_t *raw = a->raw[i];
    if (raw[0] == RULE_CONST_KIND) {
        const FeatureNode *n = static_cast<const FeatureNode *>(a->value[i]);
        return n ? n->attr : -1;
    }
    if (raw[1] == 0)
        return -1;
    // The attribute is stored high byte first: bytes 1 and 44 give 1 * 256 + 44 = 300.
    return static_cast<SymbolId>((raw[2] << 8) | raw[3]);
}

// put_unless_held_in, out of the caller's loop.
template <typename Held>
[[gnu::noinline]] static int put_unless_held_out(FeatureStruct *fs, unsigned b,
                                                 const FeatureNode *n, const Held &held)
{
    return put_unless_held_in(fs, b, n, held);
}

// put_unless_held_in for every node of from.  The attribute valued in fs
// already is tested first, in the loop itself.  rare: few nodes go past that
// test, and the rest of the work is a call, so that the loop keeps its own
// state in registers.  unheld: buckets in which held holds no attribute; into
// such a bucket that fs leaves empty the valued nodes are copied as they come.
template <bool rare, typename Held>
[[gnu::noinline]] static int put_all_unless_held(FeatureStruct *fs, const FeatureStruct *from,
                                                 const Held &held, std::uint64_t unheld)
{
    // Each turn clears the lowest set bit of m, so the loop visits just the buckets marked in
    // from->filled. A null source does nothing and counts as success.
    for (std::uint64_t m = from ? from->filled : 0; m; m &= m - 1) {
        unsigned b = static_cast<unsigned>(fs_first_bucket(m));
        const FeatureNode *n = from->heads[b];
        // No duplicate test is needed on this path: fs has no node in the bucket and held has no
        // attribute there. The copies are chained through tail, which keeps the order of the
        // source.
        if (n && !fs->heads[b] && (unheld >> b & 1)) {
            FeatureNode **tail = &fs->heads[b];
            for (; n; n = n->next) {
                if (fs_node_has_value(n) != 1)
                    continue;
                FeatureNode *copy = fs_node_copy(n);
                if (!copy)
                    return BI_FATAL;
                *tail = copy;
                tail = &copy->next;
            }
            // The bit is set even if no node had a value to copy, so a set bit means that the
            // bucket may hold nodes, not that it does.
            fs->filled |= std::uint64_t{1} << b;
            continue;
        }
        for (; n; n = n->next) {
            const FeatureNode *have = fs->heads[b];
            while (have && have->attr != n->attr)
                have = have->next;
            // A node that is present in fs but has no value does not block the copy; it goes on to
            // the full test.
            if (have && fs_node_has_value(have) == 1)
                continue;
            int r = rare ? put_unless_held_out(fs, b, n, held) : put_unless_held_in(fs, b, n, held);
            if (r == BI_FATAL)
                return BI_FATAL;
        }
    }
    return BI_TRUE;
}

// Picks the winning reading and idiom part, switches off the losers' frames, and builds a new
// structure for the item from three layers: the winning part, then the winning reading, then the
// item's old features. An earlier layer takes precedence, and features that a losing reading or
// part also holds are left out of the later layers. The remaining arguments name further
// attributes to drop from the old features.
std::int32_t bi_lex_select_best_reading(BuiltinArgs *a)
{
    int k = arg_item(a, 0);
    std::int16_t *list = item_reading_list(k);
    if (list == nullptr)
        return BI_TRUE;
    SymbolId leave_out[RULE_MAX_ARGS];
    int n_leave = 0;
    for (int i = 1; i < a->n_in; ++i)
        leave_out[n_leave++] = first_path_attr(a, i);

    long best = -10000;
    int chosen = -1, chosen_part = -1;
    for (int r = 0; list[r] >= 0; ++r) {
        if (!reading_valid(list[r]))
            continue;
        const LexNode &ln = chart.lexnodes[list[r]];
        bool part_chosen = false;
        const std::int16_t *pl = pool_list(ln.parts);
        for (int p = 0; pl && pl[p] >= 0; ++p) {
            if (pl[p] >= chart.part_count)
                continue;
            // A part competes with the sum of its own and its reading's score. The comparison is
            // strict, so the first of equals wins: a reading of score 5 with parts of 2 and 4
            // reaches 9 through the second part, and a later total of 9 does not displace it.
            long v = long(ln.score) + chart.parts[pl[p]].score;
            if (v > best) {
                best = v;
                chosen = list[r];
                chosen_part = pl[p];
                part_chosen = true;
            }
        }
        // Without its part, a reading competes on its own score just when it has a CP node and
        // none of its parts has taken the lead in this turn.
        if (!part_chosen && ln.structure && fs_get(ln.structure, vocab.CP) && ln.score > best) {
            best = ln.score;
            chosen = list[r];
            chosen_part = -1;
        }
    }
    // No part and no reading with CP came through, so the highest plain score decides, again with
    // the first of equals winning. chosen_part stays -1.
    if (chosen < 0) {
        long top = -10000;
        for (int r = 0; list[r] >= 0; ++r)
            if (reading_valid(list[r]) && chart.lexnodes[list[r]].score > top) {
                top = chart.lexnodes[list[r]].score;
                chosen = list[r];
            }
    }
    if (chosen < 0)
        return BI_FALSE;
    // A loser may share its frame run with the winner, so the chosen number is passed along and
    // the frames it owns stay active.
    for (int r = 0; list[r] >= 0; ++r)
        if (list[r] != chosen && reading_valid(list[r]))
            deactivate_frames_of(list[r], chosen);

    FeatureStruct *built = fs_new();
    if (built == nullptr)
        return BI_FATAL;
    if (chosen_part >= 0 && chart.parts[chosen_part].structure &&
        fs_copy(built, chart.parts[chosen_part].structure) != 1)
        return BI_FATAL;
    // Gathering the other structures once spares a walk over the whole list for each attribute. If
    // there are more than Holders can take, the two lambdas fall back to that walk.
    Holders parts, readings;
    gather_other_parts(list, chosen_part, &parts);
    gather_other_readings(list, chosen, &readings);
    auto part_holds = [&](SymbolId attr, unsigned b) {
        return parts.ok ? parts.hold(attr, b) : other_part_holds(list, chosen_part, attr);
    };
    auto reading_holds = [&](SymbolId attr, unsigned b) {
        return readings.ok ? readings.hold(attr, b) : other_reading_holds(list, chosen, attr);
    };
    LexNode &cl = chart.lexnodes[chosen];
    if (put_all_unless_held<false>(built, cl.structure, part_holds,
                                   parts.ok ? ~parts.buckets : 0) == BI_FATAL)
        return BI_FATAL;
    FeatureStruct *old = chart.items[k].structure;
    // The attributes to leave out are reported as held, which keeps them out of the new structure.
    // A bucket mask cannot express that, so the call below passes 0 for unheld and has each
    // attribute tested.
    auto item_held = [&](SymbolId attr, unsigned b) {
        for (int i = 0; i < n_leave; ++i)
            if (leave_out[i] == attr)
                return true;
        return reading_holds(attr, b) || part_holds(attr, b);
    };
    if (put_all_unless_held<true>(built, old, item_held, 0) == BI_FATAL)
        return BI_FATAL;
    // The list may be cut down only now: the fallback lambdas above still read the losing entries
    // from it.
    list[0] = static_cast<std::int16_t>(chosen);
    list[1] = -1;
    chart.items[k].structure = built;
    // The variable's register has its own pointer to the structure, so it must be moved along with
    // the item's or it would go on showing the old features.
    var_register_at(reading_arg_register(a, 0)).fs = built;
    std::int16_t *pl = pool_list(cl.parts);
    if (pl) {
        // With chosen_part -1 this write is itself the end mark and empties the list. Copies made
        // by reading_new use the same part list, so the cut reaches them too.
        pl[0] = static_cast<std::int16_t>(chosen_part);
        if (chosen_part >= 0)
            pl[1] = -1;
    }
    return BI_TRUE;
}

// The readings come from the item in register 0, while argument 0 names the item that receives the
// winner's features. The source list and the scores are left as they are. An optional second
// argument receives the frame numbers of the winner's run.
std::int32_t bi_lex_copy_best_reading(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count > 2)
        return BI_FALSE;
    int k = arg_item(a, 0);
    if (k < 0)
        return BI_TRUE;
    int k0 = register_item(0);
    if (k0 < 0)
        return BI_FALSE;
    std::int16_t *list = item_reading_list(k0);
    if (list == nullptr)
        return BI_TRUE;
    long top = -100000;
    for (int r = 0; list[r] >= 0; ++r)
        if (reading_valid(list[r]) && chart.lexnodes[list[r]].score > top)
            top = chart.lexnodes[list[r]].score;
    int tied[51], n_tied = 0;
    for (int r = 0; list[r] >= 0; ++r)
        if (reading_valid(list[r]) && chart.lexnodes[list[r]].score == top) {
            // A fifty-first reading with the top score ends the call: it reports success and
            // copies nothing.
            if (n_tied == 50)
                return BI_TRUE;
            tied[n_tied++] = list[r];
        }
    if (n_tied == 0)
        return BI_TRUE;
    int chosen = tied[0];
    // Equal scores are settled in this direction by the best active frame. Tied readings without
    // such a frame cannot displace the first one, and equal frame scores keep the earlier reading.
    if (direction_ej()) {
        long best = -99999;
        bool any = false;
        for (int i = 0; i < n_tied; ++i) {
            long s;
            if (best_active_frame_score(tied[i], &s) && (!any || s > best)) {
                any = true;
                best = s;
                chosen = tied[i];
            }
        }
    }
    FeatureStruct *src = chart.lexnodes[chosen].structure;
    if (src == nullptr)
        return BI_TRUE;
    FeatureStruct *dst = chart.items[k].structure;
    for (int b = 0; b < FS_BUCKETS; ++b)
        for (FeatureNode *n = src->heads[b]; n; n = n->next)
            if (fs_put_node(n->attr, n, dst, 1) == BI_FATAL)
                return BI_FATAL;
    if (a->count == 2) {
        static SymbolId numbers[CF_FRAMELIST_MAX];
        if (write_values(a, 1, numbers, frame_run_numbers(chosen, numbers)) == BI_FATAL)
            return BI_FATAL;
    }
    return BI_TRUE;
}

std::int32_t bi_lex_merge_readings(BuiltinArgs *a)
{
    if (a->n_in != 1 && a->count != 1)
        return BI_FALSE;
    int k = arg_item(a, 0);
    std::int16_t *list = item_reading_list(k);
    if (list == nullptr)
        return BI_TRUE;
    // The readings are merged in a structure of their own first. A failure during the merge
    // therefore leaves the item's structure unchanged, and each attribute is put into it once,
    // with the combined content.
    FeatureStruct *merged = fs_new();
    if (merged == nullptr)
        return BI_FATAL;
    for (int r = 0; list[r] >= 0; ++r)
        if (reading_valid(list[r]) && chart.lexnodes[list[r]].structure &&
            fs_merge(merged, chart.lexnodes[list[r]].structure) == nullptr)
            return BI_FATAL;
    FeatureStruct *dst = chart.items[k].structure;
    for (int b = 0; b < FS_BUCKETS; ++b)
        for (FeatureNode *n = merged->heads[b]; n; n = n->next)
            if (fs_put_node(n->attr, n, dst, 1) == BI_FATAL)
                return BI_FATAL;
    return BI_TRUE;
}

std::int32_t bi_lex_has_reading_info(BuiltinArgs *)
{
    int k = var_registers[0].item_a;
    if (k < 0)
        return BI_FATAL;
    std::int16_t *list = item_reading_list(k);
    if (list == nullptr)
        return BI_FALSE;
    for (int r = 0; list[r] >= 0; ++r) {
        if (!reading_valid(list[r]) || !chart.lexnodes[list[r]].structure)
            continue;
        const FeatureStruct *fs = chart.lexnodes[list[r]].structure;
        // bi_lex_add_reading gives its readings a PDSID value, so that attribute alone does not
        // count as information.
        for (int b = 0; b < FS_BUCKETS; ++b)
            for (FeatureNode *n = fs->heads[b]; n; n = n->next)
                if (n->attr != vocab.PDSID && fs_node_has_value(n) == 1)
                    return BI_TRUE;
    }
    return BI_FALSE;
}

// ---------------------------------------------------------------------------
// Adding and walking readings

std::int32_t bi_lex_add_reading(BuiltinArgs *a)
{
    if (a->n_in > 29 || a->count > 29)
        return BI_FALSE;
    int reg = reading_arg_register(a, 0);
    if (reg < 0)
        return BI_FALSE;
    int k = register_item(reg);
    if (k < 0)
        return BI_FATAL;
    int out_reg = -1;
    if (a->count > a->n_in) {
        int kind = a->raw[a->n_in][0];
        if (kind == RULE_CONST_KIND || kind <= 100)
            return BI_FALSE;
        out_reg = kind;
    }
    // The last readings are kept for the engine's own inserts.
    if (chart.lexnode_count >= CHART_MAX_LEXNODES - 2)
        return BI_FATAL;
    // The list cannot grow in place, so a longer copy goes to the pool's end: 3, 5, -1 with new
    // reading 8 becomes 3, 5, 8, -1 at a new index. Both the copy and the structure exist before
    // the item is switched over, so running out of either leaves the item with its old list.
    std::int16_t *list = item_reading_list(k);
    int n = chart.lexnode_count;
    std::int32_t at = pool_append(list, list_length(list), n);
    if (at < 0)
        return BI_FATAL;
    FeatureStruct *fs = fs_new();
    if (fs == nullptr)
        return BI_FATAL;
    chart.items[k].readings = at;
    LexNode &ln = chart.lexnodes[n];
    std::memset(&ln, 0xFF, sizeof ln);
    ln.structure = fs;
    // The score starts at -1 here, not at 0 as in reading_new, and group stays -1 in both
    // directions.
    ln.score = -1;
    chart.lexnode_count = n + 1;
    int id = sym_from_number(n);
    if (id < 0)
        return BI_FATAL;
    SymbolId v[2] = {static_cast<SymbolId>(id), -1};
    if (fs_put_values(vocab.PDSID, v, fs, 1) != 1)
        return BI_FATAL;
    // Each further argument is stored under the last attribute of its path. One that leads to no
    // node is skipped without failing the call.
    for (int i = 1; i < a->n_in; ++i) {
        SymbolId last = -1;
        FeatureNode *node = fs_get_path(a->value[i], a->raw[i], &last);
        if (node && last >= 0 && fs_put_node(last, node, fs, 1) == BI_FATAL)
            return BI_FATAL;
    }
    if (out_reg >= 0) {
        bind_register_reading(out_reg, n);
        var_register_at(out_reg).iteration = 0;
    }
    return BI_TRUE;
}

// Gives the readings of an item that agree with the patterns one at a time, one per call. Argument
// 0 is the control node, 1 the excluded values under not_, 2 the item, and those from 3 on the
// patterns; the first output argument is the variable to set. When no further reading agrees, the
// variable is unbound and the call fails.
std::int32_t bi_lex_each_reading(BuiltinArgs *a)
{
    if (a->n_in < 3 || a->count <= a->n_in)
        return BI_FATAL;
    int out = a->raw[a->n_in][0];
    if (out == RULE_CONST_KIND || out >= VAR_REGISTERS)
        return BI_FATAL;
    FeatureNode *control = fs_get_path(a->value[0], a->raw[0], nullptr);
    if (control == nullptr || control->values == nullptr)
        return BI_FALSE;
    VarRegister &v = var_register_at(out);
    // Under FIX a retry gives up at once, so the first match is the only one offered.
    if (control->values[0] == vocab.FIX && match_state.retry_call == 1) {
        unbind_var(out);
        return BI_FALSE;
    }
    if (match_state.retry_call == 0)
        v.iteration = 0;
    std::int16_t *list = item_reading_list(arg_item(a, 2));
    if (list == nullptr) {
        unbind_var(out);
        return BI_FALSE;
    }
    SymbolId last = -1;
    FeatureNode *nots = fs_get_path(a->value[1], a->raw[1], &last);
    if (last != vocab.not_)
        return BI_FATAL;
    static const SymbolId none[1] = {-1};
    const SymbolId *negs = (nots && nots->values) ? nots->values : none;
    FeatureNode *pats[RULE_MAX_ARGS];
    SymbolId attrs[RULE_MAX_ARGS];
    int np = 0;
    for (int i = 3; i < a->n_in; ++i, ++np) {
        attrs[np] = -1;
        pats[np] = fs_get_path(a->value[i], a->raw[i], &attrs[np]);
    }
    int len = list_length(list);
    for (int i = v.iteration; i < len; ++i) {
        // The place to resume is stored before the tests, so a retry starts behind this entry
        // whatever its outcome. It is a position in the list; bi_lex_add_reading appends at the
        // end and leaves earlier positions valid.
        v.iteration = static_cast<std::int16_t>(i + 1);
        int r = list[i];
        if (!reading_valid(r))
            continue;
        if (fs_args_agree(pats, chart.lexnodes[r].structure, np, attrs, negs) != 1)
            continue;
        v.fs = chart.lexnodes[r].structure;
        v.item_a = v.item_b = static_cast<std::int16_t>(r);
        v.bound = 0;
        if (match_state.retry_slot)
            match_state.retry_slot[0] = static_cast<std::uint8_t>(out);
        return BI_TRUE;
    }
    unbind_var(out);
    return BI_FALSE;
}

std::int32_t bi_lex_each_linked_reading(BuiltinArgs *a)
{
    if (a->count <= a->n_in || a->n_in < 1)
        return BI_FALSE;
    int out = a->raw[a->n_in][0];
    if (out == RULE_CONST_KIND || out >= VAR_REGISTERS)
        return BI_FALSE;
    VarRegister &v = var_register_at(out);
    if (match_state.retry_call == 0) {
        // A variable that already holds a reading on the first call is accepted as it is, without
        // checking it against the links.
        if (v.item_b >= 0)
            return BI_TRUE;
        v.iteration = 0;
    }
    int reg = reading_arg_register(a, 0);
    int src = reg >= 0 ? var_registers[reg].item_b : -1;
    if (!reading_valid(src))
        return BI_FALSE;
    const LexNode &ln = chart.lexnodes[src];
    for (int i = v.iteration; i < READING_LINKS && ln.linked[i] >= 0; ++i) {
        int c = ln.linked[i];
        if (!reading_valid(c) || reading_held_by_choice(c))
            continue;
        v.fs = chart.lexnodes[c].structure;
        v.item_b = static_cast<std::int16_t>(c);
        v.iteration = static_cast<std::int16_t>(i + 1);
        if (match_state.retry_slot)
            match_state.retry_slot[0] = static_cast<std::uint8_t>(out);
        return BI_TRUE;
    }
    // Clearing the register when the links run out lets a later first call start a new walk
    // instead of accepting a stale reading.
    v.item_b = -1;
    v.fs = nullptr;
    v.iteration = 0;
    return BI_FALSE;
}

static int arg_reading(const BuiltinArgs *a, int i)
{
    int reg = reading_arg_register(a, i);
    int r = reg >= 0 ? var_registers[reg].item_b : -1;
    return reading_valid(r) ? r : -1;
}

// The link runs one way, from the first reading to the second. Adding a link that is already there
// succeeds without a change, and a full list gives BI_FALSE. A full list has no end mark, which is
// why the walks over linked also stop at READING_LINKS.
std::int32_t bi_lex_add_linked_reading(BuiltinArgs *a)
{
    int first = arg_reading(a, 0), second = arg_reading(a, 1);
    if (first < 0 || second < 0)
        return BI_FALSE;
    std::int16_t *links = chart.lexnodes[first].linked;
    int place = 0;
    for (; place < READING_LINKS && links[place] >= 0; ++place)
        if (links[place] == second)
            return BI_TRUE;
    if (place == READING_LINKS)
        return BI_FALSE;
    links[place] = static_cast<std::int16_t>(second);
    if (place + 1 < READING_LINKS)
        links[place + 1] = -1;
    return BI_TRUE;
}

std::int32_t bi_lex_del_linked_reading(BuiltinArgs *a)
{
    if (a->count != 2)
        return BI_FALSE;
    int first = arg_reading(a, 0), second = arg_reading(a, 1);
    if (first < 0 || second < 0)
        return BI_FALSE;
    std::int16_t *links = chart.lexnodes[first].linked;
    int at = -1, n = 0;
    for (; n < READING_LINKS && links[n] >= 0; ++n)
        if (links[n] == second && at < 0)
            at = n;
    if (at < 0)
        return BI_FALSE;
    // Closes the gap and keeps the order: removing 7 from 4, 7, 9 leaves 4, 9, -1. Just the first
    // occurrence goes.
    for (int i = at; i + 1 < n; ++i)
        links[i] = links[i + 1];
    links[n - 1] = -1;
    return BI_TRUE;
}

// Replaces the first occurrence of `old` in the linked lists reachable from
// reading r; true once replaced.
static bool replace_linked(int r, int old, int repl, bool *seen)
{
    // Links can form cycles, and seen is what ends the recursion. The caller passes the same array
    // for each root, so readings already searched from one root are not searched again from the
    // next.
    if (!reading_valid(r) || seen[r])
        return false;
    seen[r] = true;
    std::int16_t *links = chart.lexnodes[r].linked;
    // The reading's own links are checked in full before going deeper, so a direct link is
    // replaced in preference to one further down.
    for (int i = 0; i < READING_LINKS && links[i] >= 0; ++i)
        if (links[i] == old) {
            links[i] = static_cast<std::int16_t>(repl);
            return true;
        }
    for (int i = 0; i < READING_LINKS && links[i] >= 0; ++i)
        if (replace_linked(links[i], old, repl, seen))
            return true;
    return false;
}

// Gives each variable a new reading: a blank one with its own number as NID if it held none,
// otherwise a copy of the one it held. A copy keeps the NID that came with the copied features. If
// a later argument fails, the variables before it keep their new readings.
std::int32_t bi_lex_make_readings(BuiltinArgs *a)
{
    for (int i = 0; i < a->count; ++i) {
        int reg = reading_arg_register(a, i);
        if (reg < 0)
            continue;
        VarRegister &v = var_register_at(reg);
        int old = reading_valid(v.item_b) ? v.item_b : -1;
        int n;
        if (old < 0) {
            n = reading_new(-1, nullptr);
            if (n < 0)
                return n;
            int id = sym_from_number(n);
            if (id < 0)
                return BI_FATAL;
            SymbolId vals[2] = {static_cast<SymbolId>(id), -1};
            if (fs_put_values(vocab.NID, vals, chart.lexnodes[n].structure, 1) != 1)
                return BI_FATAL;
        } else {
            n = reading_new(old, chart.lexnodes[old].structure);
            if (n < 0)
                return n;
        }
        v.fs = chart.lexnodes[n].structure;
        v.item_b = static_cast<std::int16_t>(n);
        // The first link to the old reading found from the roots is pointed at the copy, so that a
        // walk through it reaches the new reading. The register is updated beforehand, so a root
        // that is this very variable is searched from the copy.
        if (old >= 0 && v.bound != 1) {
            bool seen[CHART_MAX_LEXNODES] = {};
            const int roots[4] = {0, 10, 20, 30};
            for (int root : roots)
                if (replace_linked(var_registers[root].item_b, old, n, seen))
                    break;
        }
    }
    return BI_TRUE;
}

std::int32_t bi_lex_copy_reading_info(BuiltinArgs *a)
{
    if (a->count != 2 || a->n_in != 2)
        return BI_FALSE;
    FeatureNode *w = fs_get_path(a->value[0], a->raw[0], nullptr);
    FeatureNode *r = fs_get_path(a->value[1], a->raw[1], nullptr);
    if (!own_values_nonempty(w) || !own_values_nonempty(r))
        return BI_FALSE;
    int word = sym_to_number(w->values[0]), reading = sym_to_number(r->values[0]);
    if (word < 0 || word >= 200 || word >= MAX_SOURCE_WORDS || reading < 0 || reading >= 800)
        return BI_FALSE;
    const LexNode &ln = chart.lexnodes[reading];
    SourceWord &sw = source_word_table.words[word];
    // Called once both numbers have passed their range tests and before the word's fields change.
    source_word_dic_written(word);
    // The fields are cut to their low 8 or 16 bits and stored signed, so -1, the fill value of a
    // new reading, remains -1.
    sw.dicno = static_cast<std::int8_t>(ln.dic_slot & 0xFF);
    sw.dic_record = ln.a_block;
    sw.dic_value = static_cast<std::int16_t>(ln.s_index & 0xFFFF);
    sw.dic_index = static_cast<std::int8_t>(ln.entry_no & 0xFF);
    return BI_TRUE;
}

std::int32_t bi_lex_assign_npos(BuiltinArgs *)
{
    return npos_assign(true) == BI_FATAL ? BI_FATAL : 1;
}

std::int32_t bi_lex_redo_categories(BuiltinArgs *)
{
    // The filter runs after the assignment and is skipped when that fails. Results other than
    // BI_FATAL are reported as 1.
    if (ectcat_assign() == BI_FATAL)
        return BI_FATAL;
    return ectcat_filter() == BI_FATAL ? BI_FATAL : 1;
}

// ---------------------------------------------------------------------------
// Frames of readings: the run of FrameList entries that frame_link names.

// The FrameList entries of a reading's run, from its first to its end entry.
static int run_end(int first)
{
    // A negative or out-of-range start comes back unchanged, so the callers' loops from first to
    // the end do nothing for a reading without frames.
    int e = first;
    while (e >= 0 && e < cfm.list_count && cfm.list[e].frame >= 0)
        ++e;
    return e;
}

// Deactivates the frames of the reading's run that the chosen reading does
// not own (a copied reading shares its original's run).
static void deactivate_frames_of(int reading, int chosen)
{
    int first = chart.lexnodes[reading].frame_link;
    for (int e = first, end = run_end(first); e >= 0 && e < end; ++e) {
        CaseFrame &f = cfm.frames[cfm.list[e].frame];
        // Bit 0 of flags marks a frame as active; the other bits are kept.
        if (f.owner != chosen)
            f.flags = static_cast<std::uint8_t>(f.flags & ~1);
    }
}

// The highest score of an active frame the reading owns; false without one.
static bool best_active_frame_score(int reading, long *score)
{
    bool any = false;
    *score = -99999;
    int first = chart.lexnodes[reading].frame_link;
    for (int e = first, end = run_end(first); e >= 0 && e < end; ++e) {
        const CaseFrame &f = cfm.frames[cfm.list[e].frame];
        // The value used as the score is the frame's tense field. The owner test matters because a
        // copied reading shares the run of its original, and frames of the other one must not
        // count.
        if (!(f.flags & 1) || f.owner != reading || f.tense < -99999)
            continue;
        if (!any || f.tense > *score)
            *score = f.tense;
        any = true;
    }
    return any;
}

// The frame numbers of the reading's run as number symbols; their count.
static int frame_run_numbers(int reading, SymbolId *out)
{
    int n = 0;
    int first = chart.lexnodes[reading].frame_link;
    // out needs room for CF_FRAMELIST_MAX entries. No end mark is written, so callers must use the
    // returned count, and a number that gets no symbol is left out.
    for (int e = first, end = run_end(first); e >= 0 && e < end && n < CF_FRAMELIST_MAX; ++e) {
        int id = sym_from_number(cfm.list[e].frame);
        if (id >= 0)
            out[n++] = static_cast<SymbolId>(id);
    }
    return n;
}
