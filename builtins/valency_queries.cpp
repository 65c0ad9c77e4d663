/*
 * Answers rule calls that look up case-frame slots by grammatical columns, for English and for
 * Japanese. A call's arguments are first sorted into the query held in qs; row and slot tests then
 * run over the frames of argument 0, and fetched values gather in the results until finish writes
 * them to the asked outputs. Some variants also set flags on slots or deactivate frames, and the
 * marker routines at the end work from those flags. Because qs is shared, one query has to be
 * finished before the next begins.
 */
#include "builtins/valency_queries.h"

#include <cstring>

#include "analysis/case_frame.h"
#include "analysis/list_helpers.h"
#include "analysis/valency_query.h"
#include "builtins/case_frame_routines.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"

namespace {

// One call's query: per column the input's values, the output argument of
// each asked column (-1 none), and the POS selection.
struct Query {
    // Holds pointers to the value lists of the argument nodes, not copies, so they are good only
    // while those nodes stay unchanged. A null column was not asked about.
    ValencyQuery lists;
    std::int16_t outputs[VQ_COLUMNS];
    int position;  // 0 .. 6, -1 when no POS input was given
    // Argument numbers of all GMCASE outputs, since bi_case_ematch_mark fills each of them, while
    // outputs keeps just the first one per column.
    std::int16_t gmcase_outputs[RULE_MAX_ARGS];
    int gmcase_count;
};

// The per-call records; one call runs at a time.
struct QueryState {
    Query query;
    ValencyOutput matched;
    ValencyResults results;
};
QueryState qs;

// Finds the column by comparing ids from 1 upward, so column 0 is not found by this search. The
// three attributes tested afterwards have ids of their own outside that table.
int english_column(SymbolId attr)
{
    // A negative id means no attribute; rejecting it first keeps it from equalling a table entry
    // that is negative too.
    if (attr < 0)
        return -1;
    for (int c = 1; c < VQ_COLUMNS; ++c)
        if (vq.english[c] == attr)
            return c;
    if (attr == vq.idiom)
        return EC_BIT4;
    if (attr == vq.hparg)
        return EC_HPARG;
    if (attr == vq.hako)
        return EC_HAKO;
    return -1;
}

int japanese_column(SymbolId attr)
{
    if (attr < 0)
        return -1;
    for (int c = 1; c < VQ_JAPANESE_IDS; ++c)
        if (vq.japanese[c] == attr)
            return c;
    return -1;
}

// Resets the query and also the shared results, so values fetched by an earlier call cannot reach
// this call's outputs. The matched record is not reset here.
void query_clear(Query *q)
{
    std::memset(q->lists, 0, sizeof q->lists);
    for (std::int16_t &o : q->outputs)
        o = -1;
    q->position = -1;
    q->gmcase_count = 0;
    vq_results_clear(&qs.results);
}

// The English query: inputs with values name columns until one names none;
// outputs receive their columns until one names none (constants receive
// nothing).  1, or -1 for a POS value outside 1 to 7.
int english_query(BuiltinArgs *a, Query *q)
{
    query_clear(q);
    // Argument 0 is the frame variable, so the query columns start at argument 1.
    for (int i = 1; i < a->n_in; ++i) {
        SymbolId last = -1;
        FeatureNode *n = arg_node(a, i, &last);
        // An input without values is passed over and the scan goes on; only an attribute that
        // names no column ends it.
        if (!n || !n->values || n->values[0] < 0)
            continue;
        int c = english_column(last);
        if (c < 0)
            break;
        q->lists[c] = n->values;
        if (c == EC_POS) {
            // POS values count from 1 and slot positions from 0: POS 3 selects position 2. Outside
            // 1 to 7 the query is refused, and the callers then answer BI_FALSE without touching
            // the outputs.
            int p = sym_to_number(n->values[0]);
            if (p < 1 || p > 7)
                return -1;
            q->position = p - 1;
        }
    }
    for (int o = a->n_in; o < a->count; ++o) {
        if (a->raw[o][0] == RULE_CONST_KIND)
            continue;
        int c = english_column(arg_path_attr(a, o));
        if (c < 0)
            break;
        // Every GMCASE output is noted here, and the first one also goes into outputs below like
        // any other column.
        if (c == EC_GMCASE)
            q->gmcase_outputs[q->gmcase_count++] = static_cast<std::int16_t>(o);
        // When two outputs name the same column, the first one keeps it.
        if (q->outputs[c] < 0)
            q->outputs[c] = static_cast<std::int16_t>(o);
    }
    return 1;
}

// The Japanese query: an input with a node names a column (adding its
// values, if any) until one names none; every output names a column until
// one does not.
void japanese_query(BuiltinArgs *a, Query *q)
{
    query_clear(q);
    for (int i = 1; i < a->n_in; ++i) {
        SymbolId last = -1;
        FeatureNode *n = arg_node(a, i, &last);
        if (!n)
            continue;
        int c = japanese_column(last);
        if (c < 0)
            break;
        // An input with a node but no values leaves its column unasked, yet does not end the scan.
        if (n->values && n->values[0] >= 0)
            q->lists[c] = n->values;
    }
    for (int o = a->n_in; o < a->count; ++o) {
        int c = japanese_column(arg_path_attr(a, o));
        if (c < 0)
            break;
        if (q->outputs[c] < 0)
            q->outputs[c] = static_cast<std::int16_t>(o);
    }
}

// Answers 1 whether or not something matched, so a rule sees a failed search through cleared
// outputs rather than through the return value. Only a fatal error while writing changes the
// answer.
std::int32_t finish(BuiltinArgs *a, bool matched)
{
    int rc = matched ? vtbl_set_outputs(a, qs.query.outputs, &qs.results)
                     : vtbl_clear_outputs(a, qs.query.outputs);
    return rc == BI_FATAL ? BI_FATAL : 1;
}

// Tests one slot and, on success, adds its values to the shared results. The row test of the same
// entry has to come first, as both tests and the fetch work on the same matched record.
bool english_slot(int entry, int slot)
{
    if (vtbl_match_english_slot(entry, slot, qs.query.lists, &qs.matched) != 1)
        return false;
    vtbl_fetch_english(entry, slot, qs.query.lists, qs.query.outputs, &qs.matched, &qs.results);
    return true;
}

// Tries the first four open positions of an entry (or the POS position when
// it is among them); true when some slot was fetched.
bool try_open_positions(int entry)
{
    // The loop does not stop at the first success: each open position that passes adds its values
    // to the results.
    bool any = false;
    int open = open_count(entry);
    for (int k = 0; k < open && k < 4; ++k) {
        // The order array holds slot positions, so k counts open positions while p is the slot
        // tried. With order 2, 0 and POS 1 (position 0), k = 0 is passed over and k = 1 is tried.
        int p = cfm.list[entry].order[k];
        if (qs.query.position >= 0 && p != qs.query.position)
            continue;
        if (english_slot(entry, p))
            any = true;
    }
    return any;
}

}  // namespace

// ---------------------------------------------------------------------------
// English queries

std::int32_t bi_case_ematch_open(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1 || english_query(a, &qs.query) != 1)
        return BI_FALSE;
    bool any = false;
    for (int i = 0; entries[i] >= 0; ++i)
        if (vtbl_match_english_row(entries[i], qs.query.lists, &qs.matched) == 1 &&
            try_open_positions(entries[i]))
            any = true;
    return finish(a, any);
}

std::int32_t bi_case_ematch_slots(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1 || english_query(a, &qs.query) != 1)
        return BI_FALSE;
    bool any = false;
    for (int i = 0; entries[i] >= 0; ++i) {
        int e = entries[i];
        if (vtbl_match_english_row(e, qs.query.lists, &qs.matched) != 1)
            continue;
        const CaseFrame *f = entry_frame(e);
        // Walks the slots themselves, at most four and ending at the first missing one, without
        // asking whether a position is still open.
        for (int p = 0; p < 4 && frame_slot(f, p); ++p)
            if ((qs.query.position < 0 || p == qs.query.position) && english_slot(e, p))
                any = true;
    }
    return finish(a, any);
}

// Like bi_case_ematch_open, but frames that fail are deactivated afterwards, provided at least one
// frame passed. If none passes, all frames stay as they were.
std::int32_t bi_case_ematch_open_keep(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1 || english_query(a, &qs.query) != 1)
        return BI_FALSE;
    std::int16_t noted[100];
    int n_noted = 0;
    bool any = false;
    for (int i = 0; entries[i] >= 0; ++i) {
        int e = entries[i];
        bool row = vtbl_match_english_row(e, qs.query.lists, &qs.matched) == 1;
        bool passed = row && try_open_positions(e);
        any = any || passed;
        // A frame is noted when its row fails, or when its row passes but no slot does and no POS
        // was given. With a POS, a frame whose row passes stays active even if the slot at that
        // position fails.
        if (!row || (!passed && qs.query.position < 0)) {
            // The note array holds 100 entries; one more ends the call with BI_FATAL before any
            // frame has been deactivated.
            if (n_noted >= 100)
                return BI_FATAL;
            noted[n_noted++] = static_cast<std::int16_t>(e);
        }
    }
    // Deactivation waits until every frame has been tried, because only then is it known whether
    // anything matched.
    if (any)
        for (int i = 0; i < n_noted; ++i)
            entry_deactivate(noted[i]);
    std::int32_t rc = finish(a, any);
    frames_filter_var(a->raw[0][0]);
    return rc;
}

namespace {

// Lists of an idiom slot that must agree with the query, per argument type
// (SUBST .. ADV): SPL, and NUMBER as well.
const bool idiom_spl[VQ_FORMS] = {false, true, true, false, false, true, true, false, true,
                                  true,  true, true, true,  true,  true, true, true};
// Only types 1, 2 and 8 compare NUMBER; entries past the written ones are false. Type 5, for
// example, compares SPL but not NUMBER.
const bool idiom_number[VQ_FORMS] = {false, true, true, false, false, false, false, false, true};

// A query value list is given: present, first value neither 0 nor absent.
bool given(const SymbolId *q) { return q && q[0] >= 0 && q[0] != 0; }

// True when the two lists have a value in common. A null first list shares nothing, and reading
// stops after LIST_READ_MAX values even if no negative end mark has come.
bool shares(const SymbolId *a, const SymbolId *b)
{
    for (int i = 0; a && a[i] >= 0 && i < LIST_READ_MAX; ++i)
        if (list_has(b, a[i]))
            return true;
    return false;
}

// One idiom list of a slot against the query: -100 (not given in the
// template) passes; with a query the slot needs a sharing list, without
// one it must have none.
bool idiom_list_agrees(std::int32_t field, const SymbolId *q)
{
    if (field == -100)
        return true;
    const SymbolId *own = cf_list(field);
    // An unasked column is a test too: a slot that has its own list then fails.
    return given(q) ? (own && shares(own, q)) : !own;
}

// MARK_SKIP drops just this entry, MARK_MATCH lets its values be fetched, and MARK_FAIL abandons
// the whole call.
enum MarkStep { MARK_SKIP, MARK_MATCH, MARK_FAIL };

// The marking steps of one entry's slot at the position; MARK_FAIL ends the
// routine with -1.
MarkStep mark_slot(int entry, int position, bool *exact, bool roles[CASE_ROLES], SymbolId *gathered,
                   int *n_gathered)
{
    const ValencyQuery &q = qs.query.lists;
    CaseFrame *f = entry_frame(entry);
    CaseSlot *s = frame_slot(f, position);
    // The slot's DSPL list is tested unless the field is 0 or -100. With a query, a common value
    // or a list starting with A or X passes; without one, the list has to start with A or N.
    if (s->dspl != 0 && s->dspl != -100) {
        const SymbolId *own = cf_list(s->dspl);
        if (own && own[0] >= 0) {
            bool ok = given(q[EC_DSPL]) ? (shares(own, q[EC_DSPL]) || own[0] == vocab.at_A ||
                                           own[0] == vocab.at_X)
                                        : (own[0] == vocab.at_A || own[0] == vocab.at_N);
            if (!ok)
                return MARK_SKIP;
        }
    }
    // Slots with this flag need their SPL and NUMBER lists to agree as the argument type demands,
    // and get flag 8 when they do. A slot with no argument type skips both comparisons and gets
    // flag 8 at once.
    if (s->flags & 0x10) {
        bool spl = false, number = false;
        if (s->parg != 0) {
            int t = arg_type_index(s->parg);
            // An argument type missing from the index stops the whole call, not just this entry.
            if (t < 0)
                return MARK_FAIL;
            spl = idiom_spl[t];
            number = idiom_number[t];
        }
        if ((spl && !idiom_list_agrees(s->spl, q[EC_SPL])) ||
            (number && !idiom_list_agrees(s->number, q[EC_NUMBER])))
            return MARK_SKIP;
        s->flags = static_cast<std::uint8_t>(s->flags | 8);
    }
    // Flag 2 is the hit mark read by has_hit. It is set before the PSPL and PARG tests, so a slot
    // that fails those still keeps it.
    s->flags = static_cast<std::uint8_t>(s->flags | 2);
    int role = case_nth_open_slot(f->pattern, s->pos);
    const SymbolId *qp = q[EC_PSPL];
    SymbolId *matched_pspl = qs.matched.values[EC_PSPL];
    if (!qp || qp[0] == vocab.at_N) {
        // N asks for a slot without a PSPL list. When PSPL is not asked about at all, slots with
        // and without a list both pass.
        if (qp && cf_list(s->pspl))
            return MARK_SKIP;
        if (role >= 0)
            roles[role] = true;
        // Leaves a one-value list holding 0, closed by -1, so that the fetch does not see PSPL
        // values from an earlier slot.
        matched_pspl[0] = 0;
        matched_pspl[1] = -1;
    } else {
        if (list_intersect_values(cf_list(s->pspl), qp, matched_pspl, LIST_RESULT_CELLS) < 0)
            return MARK_SKIP;
        // The first PSPL value of the query is gathered once, and only if a PARG other than N was
        // asked for as well. This happens before the PARG test below, so it stands even if that
        // test rejects the slot.
        const SymbolId *qa = q[EC_PARG];
        if (given(qa) && qa[0] != vocab.at_N && !list_has(gathered, qp[0]) &&
            *n_gathered < LIST_READ_MAX - 1) {
            // The list is closed again after each addition because list_has reads it up to the end
            // mark. The limit of LIST_READ_MAX - 1 values keeps a cell free for that mark.
            gathered[(*n_gathered)++] = qp[0];
            gathered[*n_gathered] = -1;
        }
    }
    *exact = false;
    const SymbolId *qa = q[EC_PARG];
    // N matches only a slot without an argument type and counts as exact. Any other value needs a
    // slot that has one.
    if (qa && qa[0] == vocab.at_N) {
        if (s->parg != 0)
            return MARK_SKIP;
        *exact = true;
    } else if (qa) {
        if (s->parg == 0)
            return MARK_SKIP;
        bool compatible = false;
        // The loop goes on after a compatible type, since a later value may equal the slot's type
        // and make the match exact.
        for (int i = 0; qa[i] >= 0 && i < LIST_READ_MAX; ++i)
            if (arg_type_compatible(qa[i], s->parg)) {
                compatible = true;
                if (qa[i] == s->parg)
                    *exact = true;
            }
        if (!compatible)
            return MARK_SKIP;
    }
    return MARK_MATCH;
}

}  // namespace

// Works on a single position of every frame, sets flags on the slots it hits, and reports gathered
// PSPL values and roles through the GMCASE outputs. Without a POS, the position comes from the
// state of the first list entry, which moves on after a match, so repeated calls step through the
// positions.
std::int32_t bi_case_ematch_mark(BuiltinArgs *a)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1 || english_query(a, &qs.query) != 1)
        return BI_FALSE;
    bool roles[CASE_ROLES] = {};
    SymbolId gathered[LIST_READ_MAX] = {-1};
    int n_gathered = 0;
    bool pos_given = qs.query.position >= 0;
    // State 1 stands for position 0. State 0, or an empty frame list, gives -1, which selects the
    // plain search over open positions below.
    int position =
        pos_given ? qs.query.position : (entries[0] >= 0 ? cfm.list[entries[0]].state - 1 : -1);
    // The marking steps test PSPL and PARG themselves, after HIT is set, so
    // the slot test leaves them out.
    ValencyQuery slot_query;
    std::memcpy(slot_query, qs.query.lists, sizeof slot_query);
    slot_query[EC_PSPL] = slot_query[EC_PARG] = nullptr;
    bool any = false;
    // With no position to work on, this branch fetches like bi_case_ematch_open and marks nothing,
    // so the GMCASE outputs later receive an empty list.
    if (position == -1) {
        for (int i = 0; entries[i] >= 0; ++i)
            if (vtbl_match_english_row(entries[i], qs.query.lists, &qs.matched) == 1 &&
                try_open_positions(entries[i]))
                any = true;
    } else {
        for (int i = 0; entries[i] >= 0; ++i) {
            int e = entries[i];
            if (vtbl_match_english_row(e, qs.query.lists, &qs.matched) != 1 ||
                !position_open(e, position, 4) ||
                vtbl_match_english_slot(e, position, slot_query, &qs.matched) != 1)
                continue;
            bool exact = false;
            MarkStep step = mark_slot(e, position, &exact, roles, gathered, &n_gathered);
            // Leaves without writing or clearing the outputs; flags set on earlier entries remain.
            if (step == MARK_FAIL)
                return BI_FALSE;
            if (step == MARK_SKIP)
                continue;
            // Flag 4 records that the argument type matched exactly, not just compatibly.
            if (exact) {
                CaseSlot *s = frame_slot(entry_frame(e), position);
                s->flags = static_cast<std::uint8_t>(s->flags | 4);
            }
            // The state advances once per call, at the first match, for the whole run of list
            // entries up to the next negative frame number. With state 1, position 0 is worked on
            // now, the state becomes 2, and the next call without POS takes position 1. The run
            // stops moving at state 5.
            if (!pos_given && !any && cfm.list[entries[0]].state <= 4)
                for (int r = entries[0]; r < cfm.list_count && cfm.list[r].frame >= 0; ++r)
                    ++cfm.list[r].state;
            // The fetch gets the full query again, not the reduced copy used for the slot test.
            vtbl_fetch_english(e, position, qs.query.lists, qs.query.outputs, &qs.matched,
                               &qs.results);
            any = true;
        }
    }
    // Unlike the other English queries, this one answers BI_FALSE when nothing matched, after
    // clearing the outputs.
    if (!any) {
        if (finish(a, false) == BI_FATAL)
            return BI_FATAL;
        return BI_FALSE;
    }
    // GMCASE outputs get the gathered PSPL values and the marked roles.
    SymbolId marks[LIST_READ_MAX + CASE_ROLES];
    int n = 0;
    for (int i = 0; i < n_gathered; ++i)
        marks[n++] = gathered[i];
    for (int r = 0; r < CASE_ROLES; ++r)
        if (roles[r])
            marks[n++] = vq.roles[r];
    for (int i = 0; i < qs.query.gmcase_count; ++i)
        if (write_values(a, qs.query.gmcase_outputs[i], marks, n) != 1)
            return BI_FATAL;
    // Takes GMCASE out of the ordinary outputs, so that finish does not overwrite the list just
    // written.
    qs.query.outputs[EC_GMCASE] = -1;
    return finish(a, true);
}

// ---------------------------------------------------------------------------
// Japanese queries

std::int32_t japanese_query_in(BuiltinArgs *a, const std::int16_t *entries, JapaneseQueryKind kind)
{
    japanese_query(a, &qs.query);
    int var = a->raw[0][0];
    bool marking = kind == JQ_FIRST_MARK || kind == JQ_LAST_MARK;
    bool backwards = kind == JQ_LAST || kind == JQ_LAST_MARK;
    bool any = false;
    for (int i = 0; entries[i] >= 0; ++i) {
        int e = entries[i];
        bool passed = false;
        if (vtbl_match_japanese_row(e, var, qs.query.lists, &qs.matched) == 1) {
            int open = open_count(e);
            for (int k = 0; k < open; ++k) {
                // Searching backwards reads the open positions from the end: with three open, k =
                // 0 takes order[2] and k = 2 takes order[0].
                int p = cfm.list[e].order[backwards ? open - 1 - k : k];
                if (vtbl_match_japanese_slot(e, p, qs.query.lists, &qs.matched) != 1)
                    continue;
                passed = any = true;
                if (marking) {
                    CaseSlot *s = frame_slot(entry_frame(e), p);
                    if (s)
                        s->flags = static_cast<std::uint8_t>(s->flags | 2);
                }
                if (kind == JQ_FIRST_DROP)
                    entry_deactivate(e);
                vtbl_fetch_japanese(e, p, var, qs.query.lists, qs.query.outputs, &qs.matched,
                                    &qs.results);
                if (kind != JQ_ALL)
                    break;
            }
        }
        // Also covers entries whose row test failed, since passed is still false for them.
        if (kind == JQ_FIRST_KEEP && !passed)
            entry_deactivate(e);
    }
    // The marking kinds answer BI_FALSE on no match and leave the outputs as they were; the other
    // kinds clear them and answer 1.
    if (marking && !any)
        return BI_FALSE;
    return finish(a, any);
}

// Reads the arguments just to learn which outputs were asked for, then clears them as if nothing
// had matched. No frame is looked at.
std::int32_t japanese_query_clear(BuiltinArgs *a)
{
    japanese_query(a, &qs.query);
    return finish(a, false);
}

static std::int32_t japanese_query_of_var(BuiltinArgs *a, JapaneseQueryKind kind)
{
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    return japanese_query_in(a, entries, kind);
}

std::int32_t bi_case_jmatch_all(BuiltinArgs *a) { return japanese_query_of_var(a, JQ_ALL); }
std::int32_t bi_case_jmatch_first(BuiltinArgs *a) { return japanese_query_of_var(a, JQ_FIRST); }
std::int32_t bi_case_jmatch_last(BuiltinArgs *a) { return japanese_query_of_var(a, JQ_LAST); }
std::int32_t bi_case_jmatch_first_mark(BuiltinArgs *a)
{
    return japanese_query_of_var(a, JQ_FIRST_MARK);
}
std::int32_t bi_case_jmatch_last_mark(BuiltinArgs *a)
{
    return japanese_query_of_var(a, JQ_LAST_MARK);
}
std::int32_t bi_case_jmatch_first_drop(BuiltinArgs *a)
{
    return japanese_query_of_var(a, JQ_FIRST_DROP);
}
std::int32_t bi_case_jmatch_first_keep(BuiltinArgs *a)
{
    return japanese_query_of_var(a, JQ_FIRST_KEEP);
}

// ---------------------------------------------------------------------------
// Marker selection

namespace {

// Slot i and the slot its open position c names, for i = 0 .. 3 while the
// open positions last.
struct MarkerPair {
    CaseSlot *flagged;  // slot i
    CaseSlot *marked;   // slot c
};

// Pairs slots by counting i upward on one side and following the open order on the other. With
// order 2, 0 the pairs are slots 0 and 2, then 1 and 0. At most four are written, so out needs
// four cells, and either pointer may be null.
int marker_pairs(int entry, MarkerPair *out)
{
    const CaseFrame *f = entry_frame(entry);
    int open = open_count(entry), n = 0;
    for (int i = 0; i < open && i < 4; ++i)
        out[n++] = {frame_slot(f, i), frame_slot(f, cfm.list[entry].order[i])};
    return n;
}

bool has_hit(const CaseSlot *s) { return s && (s->flags & 2); }

// Keeps the active frames whose count is best (highest, or lowest when
// fewest), deactivates the others, writes the kept frame numbers to arg 2
// and drops the readings left without an active frame.
std::int32_t keep_by_count(BuiltinArgs *a, const std::int16_t *entries, const int *counts,
                           bool fewest)
{
    // Ten is above any possible count, as a frame has at most four pairs; -1 is below any.
    int best = fewest ? 10 : -1;
    bool first = true;
    for (int i = 0; entries[i] >= 0; ++i) {
        if (!entry_active(entries[i]))
            continue;
        if (fewest ? counts[i] < best : (first || counts[i] > best))
            best = counts[i];
        first = false;
    }
    SymbolId kept[FRAME_LIST_CELLS];
    int n = 0;
    // Ties are all kept: counts 2, 1, 2 with the highest wanted keep the first and third frame.
    // The counts array runs parallel to entries.
    for (int i = 0; entries[i] >= 0; ++i) {
        if (entry_active(entries[i]) && counts[i] == best)
            kept[n++] = cfm.list[entries[i]].frame;
        else
            entry_deactivate(entries[i]);
    }
    if (write_values(a, 2, kept, n) != 1)
        return BI_FATAL;
    frames_filter_var(a->raw[0][0]);
    return 1;
}

}  // namespace

// First marks slots as hit where the paired slot's case marker is in argument 1, then writes the
// markers of all hit pairs to argument 2, each once. Pairs hit by an earlier query are collected
// as well, even if their marker is not in the list.
std::int32_t bi_case_collect_markers(BuiltinArgs *a)
{
    if (a->n_in != 2 && a->count != 3)
        return BI_FATAL;
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    const SymbolId *markers = arg_values(a, 1);
    SymbolId out[FRAME_LIST_CELLS];
    int n = 0;
    for (int i = 0; entries[i] >= 0; ++i) {
        if (!entry_active(entries[i]))
            continue;
        MarkerPair pairs[4];
        int np = marker_pairs(entries[i], pairs);
        for (int k = 0; k < np; ++k) {
            MarkerPair &p = pairs[k];
            if (p.marked && p.flagged && list_has(markers, p.marked->case_marker))
                p.flagged->flags = static_cast<std::uint8_t>(p.flagged->flags | 2);
            if (has_hit(p.flagged) && p.marked && p.marked->case_marker >= 0) {
                bool seen = false;
                for (int j = 0; j < n && !seen; ++j)
                    seen = out[j] == p.marked->case_marker;
                // Once the array is full but for one cell, further markers are dropped without an
                // error.
                if (!seen && n < FRAME_LIST_CELLS - 1)
                    out[n++] = p.marked->case_marker;
            }
        }
    }
    return write_values(a, 2, out, n) == 1 ? 1 : BI_FATAL;
}

// Counts, per frame, the pairs that are hit and whose marker is in argument 1. It sets no hit
// flags itself, so a query or bi_case_collect_markers has to run before it. If no pair counts,
// every active frame ties at 0 and is kept.
std::int32_t bi_case_keep_most_marked(BuiltinArgs *a)
{
    if (a->n_in != 2 && a->count != 3)
        return BI_FATAL;
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    const SymbolId *markers = arg_values(a, 1);
    int counts[FRAME_LIST_CELLS] = {};
    for (int i = 0; entries[i] >= 0; ++i) {
        MarkerPair pairs[4];
        int np = marker_pairs(entries[i], pairs);
        for (int k = 0; k < np; ++k)
            if (pairs[k].marked && list_has(markers, pairs[k].marked->case_marker) &&
                has_hit(pairs[k].flagged))
                ++counts[i];
    }
    return keep_by_count(a, entries, counts, false);
}

std::int32_t bi_case_keep_fewest_open(BuiltinArgs *a)
{
    if (a->n_in != 2 && a->count != 3)
        return BI_FATAL;
    std::int16_t entries[FRAME_LIST_CELLS];
    if (arg_frames(a, entries) != 1)
        return BI_FALSE;
    const SymbolId *wanted = arg_values(a, 1);
    // Without a wanted list nothing is filtered, and argument 2 is not written.
    if (!wanted)
        return BI_TRUE;
    int counts[FRAME_LIST_CELLS] = {};
    for (int i = 0; entries[i] >= 0; ++i) {
        MarkerPair pairs[4];
        int np = marker_pairs(entries[i], pairs);
        // The wanted values number the pairs from 1. For wanted 1 and 3, a frame with slot 0 hit
        // and slot 2 not hit counts 1. A pair the frame does not have adds nothing, so frames with
        // fewer open positions tend to win.
        for (int k = 0; k < np; ++k)
            if (list_has(wanted, static_cast<SymbolId>(k + 1)) && !has_hit(pairs[k].flagged))
                ++counts[i];
    }
    return keep_by_count(a, entries, counts, true);
}
