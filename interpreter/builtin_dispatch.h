// Built-in dispatch and action execution.  Every condition and action of a
// compiled rule is a call of a built-in routine by slot number through
// builtin_table; call_decoded passes the argument block laid out when the
// instruction's module was linked, call_builtin fills one from the
// instruction's bytes.
#pragma once
#include <cstdint>

#include "core/limits.h"
#include "interpreter/rule_module.h"

// BuiltinRoutine (rule_module.h) results.
constexpr std::int32_t BI_TRUE = 1;             // holds, or done
constexpr std::int32_t BI_FALSE = -1;           // fails (a negated test holds)
constexpr std::int32_t BI_FATAL = -100;         // the sentence is abandoned
constexpr std::int32_t BI_FALSE_ALWAYS = -999;  // fails whatever the polarity

struct BuiltinSlot {
    std::uint8_t kind;
    std::uint8_t byte2;
    char name[20];
    std::uint8_t byte3;
    std::int16_t word1;
    std::int16_t word2;
    BuiltinRoutine routine;  // none: the slot has no routine (reported and fails)
    // A test the matcher may screen (RULE_SCREEN_ALL, _ANY; 0 none) while
    // `routine` is still `screened`; exact: the screen is the test's whole
    // result, so the matcher may decide the test without calling it.
    std::uint8_t screen;
    std::uint8_t exact;
    BuiltinRoutine screened;
    // A routine that, called without outputs (all its arguments inputs),
    // only reads: no structure, register or chart cell changes (define_reader).
    BuiltinRoutine reader;
};

// The table itself.  It is read through builtin_table and written only by
// the functions below, which raise builtin_screens_serial where a screen
// may change.
extern BuiltinSlot builtin_slot_store[BUILTIN_SLOTS];
inline constexpr const BuiltinSlot (&builtin_table)[BUILTIN_SLOTS] = builtin_slot_store;
// Raised (never 0) whenever a slot's routine, screen or screened routine may
// change: by init_builtin_table, set_builtin_routine, define_screen and
// define_exact_screen.  The matcher keeps what it took of the screens while
// the serial stays, and takes a screen only while the slot's routine is the
// screened one.
extern std::uint32_t builtin_screens_serial;
extern BuiltinArgs builtin_args;

// The block call_builtin fills, and its arrays.
extern void *builtin_arg_values[RULE_MAX_ARGS];
extern const std::uint8_t *builtin_arg_raw[RULE_MAX_ARGS];

// Empties the routines of the table, then lets `fill` register them (the
// built-in routines' fill_builtin_slots, given by the engine at start).
void init_builtin_table(void (*fill)());
void define_builtin(int slot, int kind, int byte2, const char *name, int byte3, int word1,
                    int word2);
// Puts a routine in a slot (none: the slot has none).
void set_builtin_routine(int slot, BuiltinRoutine routine);
// Declares the slot's routine, as registered now, a test of the screen kind
// that changes nothing: with two arguments, a variable and a constant of own
// values, as its only inputs and outputs, it fails unless the variable's
// node holds every (RULE_SCREEN_ALL) or one (RULE_SCREEN_ANY) of the
// constant's values among its own values; with one or more variables with
// paths, it fails unless every node holds a value, own or below it
// (RULE_SCREEN_SET), or when one does (RULE_SCREEN_UNSET); with variables
// only, it fails unless every variable's register holds a constituent
// (RULE_SCREEN_BOUND).  Guards use the screens of one and of two arguments.
void define_screen(int slot, std::uint8_t kind);
// The same for a routine that, in those forms, holds exactly when the screen
// lets it: the matcher then decides the test from the node and calls nothing.
void define_exact_screen(int slot, std::uint8_t kind);
// Declares the slot's routine, as registered now, a reader: called with
// every argument an input it changes nothing, so the nodes a caller found
// before the call stand after it.
void define_reader(int slot);
// Declares the slot's routine, as registered now, link-keeping: it changes
// no constituent's links or visit mark, the walk stack, the walk start or
// the unit list (interpreter/promise_checks.h checks it).
void define_link_keeper(int slot);
// The routine the slot was declared link-keeping with, or none.
BuiltinRoutine builtin_link_keeper(int slot);
// Whether a call of the decoded instruction only reads (see define_reader).
inline bool call_only_reads(const DecodedInstr *d)
{
    const BuiltinSlot &s = builtin_table[d->slot];
    return d->args.n_in == d->args.count && s.reader == s.routine && s.routine != nullptr;
}
// The empty routine of slots 0 and 244: answers 0, which fails a condition.
std::int32_t builtin_nop(BuiltinArgs *args);

// Calls the routine of `slot` with the arguments starting at the AGN_A byte
// `p`, in the shared block builtin_args: the routine's result; -100 for 50 or more arguments or a
// slot beyond the table; -1 (reported once per slot on stderr) for a slot whose routine is not
// built.
std::int32_t call_builtin(int slot, const std::uint8_t *p);
// The same for an instruction decoded at link time, in its own block.
std::int32_t call_decoded(const DecodedInstr *d);

// Runs the actions of the matched path; 1, or -100.
int rule_exec_actions(int mode);
int rule_exec_node_actions(RuleNode *node);
int rule_exec_action(const RuleInstr *instr);

// SymbolId list helpers; lists end at their first negative value.
int id_lists_meet(const std::int16_t *a, const std::int16_t *b);
std::int16_t *id_list_filter(const std::int16_t *a, const std::int16_t *b);
int id_list_union(const std::int16_t *a, const std::int16_t *b, std::int16_t *out);
int id_list_intersection(const std::int16_t *a, const std::int16_t *b, std::int16_t *out);
int id_list_difference(const std::int16_t *a, const std::int16_t *b, std::int16_t *out);

// Slot numbers of unbuilt routines that were called (for tests and traces).
struct DispatchState {
    bool reported[BUILTIN_SLOTS];
    int missing_calls;
    std::uint8_t scratch_retry[2];  // the retry bytes of actions
    // Routines called so far (wrapping): a caller that marks the count can
    // tell later whether any routine, able to change structures, ran since.
    std::uint32_t calls;
};
extern DispatchState dispatch_state;
void dispatch_reset();
