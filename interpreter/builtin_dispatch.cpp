/*
 * Runs the condition and action calls of compiled rules and keeps the slot table they go through.
 * A routine must stand in its slot before it is declared a screen, a reader or a link keeper,
 * since those declarations copy the pointer found there. At run time rule_exec_actions walks the
 * matched entries and sends each action through its own decoded block or, undecoded, through the
 * block call_builtin shares, and -100 ends the walk at once. The id-list helpers at the end serve
 * lists closed by a negative value.
 */
#include "interpreter/builtin_dispatch.h"

#include <cstdio>
#include <cstring>

#include "core/fstruct.h"
#include "interpreter/matcher.h"
#include "interpreter/promise_checks.h"
#include "interpreter/rule_vars.h"
#include "interpreter/slot_names.h"
#include "platform/message_queue.h"

BuiltinSlot builtin_slot_store[BUILTIN_SLOTS];
std::uint32_t builtin_screens_serial = 1;
void *builtin_arg_values[RULE_MAX_ARGS];
const std::uint8_t *builtin_arg_raw[RULE_MAX_ARGS];
BuiltinArgs builtin_args = {builtin_arg_values, builtin_arg_raw, 0, 0};
DispatchState dispatch_state;
// Kept beside the table: only the promise checks read it.
static BuiltinRoutine link_keepers[BUILTIN_SLOTS];

// Clearing the reported flags lets each empty slot be reported once more; the call count restarts
// at 0 too, so a count marked before the reset means nothing after it.
void dispatch_reset() { std::memset(&dispatch_state, 0, sizeof dispatch_state); }

static void screens_changed()
{
    // The step after 0xFFFFFFFF gives 0, which is replaced by 1, so 0 never equals a current
    // serial.
    if (++builtin_screens_serial == 0)
        builtin_screens_serial = 1;
}

void init_builtin_table(void (*fill)())
{
    screens_changed();
    for (BuiltinSlot &s : builtin_slot_store) {
        s.routine = s.screened = s.reader = nullptr;
        s.screen = s.exact = 0;
    }
    for (BuiltinRoutine &k : link_keepers)
        k = nullptr;
    // Runs last, after every routine and declaration is cleared, so what fill registers stays.
    // Names and the numeric fields are not cleared above and keep their old contents unless
    // define_builtin sets them.
    if (fill)
        fill();
}

void define_builtin(int slot, int kind, int byte2, const char *name, int byte3, int word1,
                    int word2)
{
    if (slot < 0 || slot >= BUILTIN_SLOTS)
        return;
    BuiltinSlot &s = builtin_slot_store[slot];
    s.kind = static_cast<std::uint8_t>(kind);
    s.byte2 = static_cast<std::uint8_t>(byte2);
    // Cuts a long name to 19 characters and the terminator; a null name becomes an empty one.
    std::snprintf(s.name, sizeof s.name, "%s", name ? name : "");
    s.byte3 = static_cast<std::uint8_t>(byte3);
    s.word1 = static_cast<std::int16_t>(word1);
    s.word2 = static_cast<std::int16_t>(word2);
}

void set_builtin_routine(int slot, BuiltinRoutine routine)
{
    if (slot < 0 || slot >= BUILTIN_SLOTS)
        return;
    // The screened and reader pointers stay as they were. With a different routine here they no
    // longer match it, so the old declarations lapse until they are made again.
    builtin_slot_store[slot].routine = routine;
    screens_changed();
}

void define_screen(int slot, std::uint8_t kind)
{
    if (slot < 0 || slot >= BUILTIN_SLOTS)
        return;
    BuiltinSlot &s = builtin_slot_store[slot];
    s.screen = kind;
    s.exact = 0;
    // Remembers which routine the screen describes; a later change of routine then shows as a
    // mismatch.
    s.screened = s.routine;
    screens_changed();
}

void define_exact_screen(int slot, std::uint8_t kind)
{
    // Must come first, because define_screen sets exact back to 0.
    define_screen(slot, kind);
    if (slot >= 0 && slot < BUILTIN_SLOTS)
        builtin_slot_store[slot].exact = 1;
}

void define_reader(int slot)
{
    if (slot >= 0 && slot < BUILTIN_SLOTS)
        builtin_slot_store[slot].reader = builtin_slot_store[slot].routine;
}

void define_link_keeper(int slot)
{
    if (slot >= 0 && slot < BUILTIN_SLOTS)
        link_keepers[slot] = builtin_table[slot].routine;
}

BuiltinRoutine builtin_link_keeper(int slot)
{
    return slot >= 0 && slot < BUILTIN_SLOTS ? link_keepers[slot] : nullptr;
}

std::int32_t builtin_nop(BuiltinArgs *) { return 0; }

// The routine called as this build calls it: with the pools' invariants
// asserted (debug and sanitizer builds) and its promises checked (sanitizer
// build; interpreter/promise_checks.h).
[[gnu::always_inline]] static inline std::int32_t
run_builtin([[maybe_unused]] int slot, BuiltinRoutine routine, BuiltinArgs *a)
{
#if ZK_CHECK_INVARIANTS
    check_pool_invariants(slot);
#endif
#if ZK_CHECK_PROMISES
    if (promise_watched(slot, routine, a))
        return promise_checked_call(slot, routine, a);
#endif
    return routine(a);
}

static std::int32_t missing_routine(int slot)
{
    ++dispatch_state.missing_calls;
    // The range is tested before the slot indexes the reported flags; a slot out of range is
    // fatal, while an empty one is an ordinary failure.
    if (slot < 0 || slot >= BUILTIN_SLOTS) {
        std::fprintf(stderr, "call_builtin: slot %d is beyond the built-in table\n", slot);
        return -100;
    }
    if (!dispatch_state.reported[slot]) {
        dispatch_state.reported[slot] = true;
        std::fprintf(stderr, "call_builtin: slot %d (%s) has no routine yet\n", slot,
                     builtin_slot_name(slot));
    }
    return -1;
}

std::int32_t call_builtin(int slot, const std::uint8_t *p)
{
    // The bytes are the argument count, the number of inputs, then the arguments one after
    // another.
    int count = p[0];
    if (count >= RULE_MAX_ARGS)
        return -100;
    BuiltinArgs &a = builtin_args;
    a.value = builtin_arg_values;
    a.raw = builtin_arg_raw;
    a.count = static_cast<std::uint8_t>(count);
    a.n_in = p[1];
    const std::uint8_t *arg = p + 2;
    for (int i = 0; i < count; ++i) {
        // Points into the instruction's own bytes, at the argument's kind byte, so those bytes
        // must outlive the call.
        builtin_arg_raw[i] = arg;
        int k = arg[0];
        if (k == RULE_CONST_KIND) {
            std::uint32_t h = (std::uint32_t(arg[1]) << 24) | (std::uint32_t(arg[2]) << 16) |
                              (std::uint32_t(arg[3]) << 8) | arg[4];
            builtin_arg_values[i] = rule_const_node(h);
            // A constant takes five bytes: its kind and a handle with the high byte first. Handle
            // bytes 0, 0, 1, 2 give 258.
            arg += 5;
            continue;
        }
        if (k >= VAR_REGISTERS) {
            // A register byte beyond the table: the code is malformed.
            std::fprintf(stderr, "call_builtin: slot %d argument %d names register %d\n", slot, i,
                         k);
            return -100;
        }
        builtin_arg_values[i] = register_value(k);
        // A variable takes its register byte, a length byte and two bytes for each unit of that
        // length: a length of 3 moves on by 8 bytes.
        arg += 2 + 2 * arg[1];
    }
    // Tested after the arguments are read, so a bad register gives -100 even when the slot is
    // empty.
    if (slot < 0 || slot >= BUILTIN_SLOTS || builtin_table[slot].routine == nullptr)
        return missing_routine(slot);
    ++dispatch_state.calls;
    return run_builtin(slot, builtin_table[slot].routine, &a);
}

// Stores the structures of a decoded instruction's variables in its
// argument block and calls its routine with the block; inline in the action
// loop, which runs most calls.  The block is the instruction's own, so a
// nested call of another instruction leaves it alone.
[[gnu::always_inline]] static inline std::int32_t dispatch_decoded(const DecodedInstr *d)
{
    // Routines take their block as their own; none changes its fields.
    BuiltinArgs *a = const_cast<BuiltinArgs *>(&d->args);
    void **values = a->value;
    const DecodedVar *v = rule_decoded_vars + d->vars;
    // Only variables are stored anew, as registers may be rebound between two calls; the
    // constants' entries are left as they stand in the block.
    for (const DecodedVar *end = v + d->var_count; v != end; ++v)
        values[v->at] = register_value(v->reg);
    BuiltinRoutine routine = builtin_table[d->slot].routine;
    ++dispatch_state.calls;
    return routine ? run_builtin(d->slot, routine, a) : missing_routine(d->slot);
}

std::int32_t call_decoded(const DecodedInstr *d) { return dispatch_decoded(d); }

// An action's result under its polarity; -999 is a plain failure.
static int action_result(const RuleInstr *instr, std::int32_t r)
{
    // Comes before the polarity test, so a negated action cannot turn this failure into success.
    if (r == -999)
        return -1;
    // Polarity 2 swaps 1 and -1; other results, such as 0 and -100, pass unchanged.
    if (instr_polarity(instr) == 2) {
        if (r == 1)
            r = -1;
        else if (r == -1)
            r = 1;
    }
    return r;
}

int rule_exec_action(const RuleInstr *instr)
{
    match_state.retry_slot = dispatch_state.scratch_retry;
    return action_result(instr, call_builtin(instr_slot(instr), instr_args(instr)));
}

// The actions of one node: 1, or -100 when one is fatal.  Polarity and
// -999 turn only holding and failing round, never -100, so the decoded
// calls are checked for -100 alone.
[[gnu::always_inline]] static inline int exec_node_actions(RuleAction **act)
{
    for (; *act; ++act) {
        if (const DecodedInstr *d = (*act)->decoded) {
            for (; !decoded_end(d); ++d)
                if (dispatch_decoded(d) == -100)
                    return -100;
            continue;
        }
        RuleInstr **list = (*act)->list;
        if (list == nullptr)
            continue;
        for (; *list; ++list)
            if (rule_exec_action(*list) == -100)
                return -100;
    }
    return 1;
}

[[gnu::always_inline]] static inline int run_node_actions(const RuleNode *node)
{
    if (node->actions == nullptr)
        return 1;
    // Only the matcher moves the retry slot, and no action runs the matcher:
    // one store serves every action of the node.
    match_state.retry_slot = dispatch_state.scratch_retry;
    return exec_node_actions(node->actions);
}

int rule_exec_node_actions(RuleNode *node) { return run_node_actions(node); }

int rule_exec_actions(int mode)
{
    pump_pending(1);
    match_state.phase = 3;
    match_state.mode = static_cast<std::int16_t>(mode);
    // Entries run from base up to, not including, top. A fatal action leaves the effects of
    // earlier ones in place.
    for (int i = match_state.base; i < match_state.top; ++i) {
        const MatchEntry &e = match_state.stack[i];
        if (!e.skipped && run_node_actions(e.node) == -100)
            return -100;
    }
    return 1;
}

static bool id_in(const std::int16_t *list, std::int16_t id)
{
    for (; *list >= 0; ++list)
        if (*list == id)
            return true;
    return false;
}

int id_lists_meet(const std::int16_t *a, const std::int16_t *b)
{
    if (a == nullptr || b == nullptr)
        return -1;
    for (; *a >= 0; ++a)
        if (id_in(b, *a))
            return 1;
    return -1;
}

std::int16_t *id_list_filter(const std::int16_t *a, const std::int16_t *b)
{
    // A missing list gives none without setting pool_error, which tells this case from a full
    // pool.
    if (a == nullptr || b == nullptr)
        return nullptr;
    ValueWriter w;
    vp_begin(&w);
    for (; *a >= 0; ++a) {
        if (!id_in(b, *a))
            continue;
        if (vp_add(&w, *a) != 1) {
            pool_error = -100;
            return nullptr;
        }
    }
    std::int16_t *list = vp_end(&w);
    if (list == nullptr)
        pool_error = -100;
    return list;
}

int id_list_union(const std::int16_t *a, const std::int16_t *b, std::int16_t *out)
{
    int n = 0;
    if (a)
        for (const std::int16_t *p = a; *p >= 0; ++p)
            out[n++] = *p;
    if (b)
        for (; *b >= 0; ++b)
            if (a == nullptr || !id_in(a, *b))
                out[n++] = *b;
    // Lists 2, 5 and 5, 7 give 2, 5, 7, -1 and the result 4, as the terminator is counted. The
    // caller's array needs room for both lists and the terminator.
    out[n] = -1;
    return n + 1;
}

// Intersection and difference read the first list up to its first value of
// 0 or below.
static int id_list_select(const std::int16_t *a, const std::int16_t *b, std::int16_t *out,
                          bool keep_common)
{
    // Returns 0 and leaves out untouched; an empty selection instead writes -1 and returns 1.
    if (a == nullptr || b == nullptr)
        return 0;
    int n = 0;
    for (; *a > 0; ++a)
        if (id_in(b, *a) == keep_common)
            out[n++] = *a;
    out[n] = -1;
    return n + 1;
}

int id_list_intersection(const std::int16_t *a, const std::int16_t *b, std::int16_t *out)
{
    // From 3, 5, 8 and 5 it keeps 5, returning 2; the difference keeps 3 and 8, returning 3.
    return id_list_select(a, b, out, true);
}

int id_list_difference(const std::int16_t *a, const std::int16_t *b, std::int16_t *out)
{
    return id_list_select(a, b, out, false);
}
