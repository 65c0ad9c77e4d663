// The promises of the built-in routines, checked.  The matcher keeps the
// nodes it found across a call of a routine declared a reader (READS in
// interpreter/builtin_slots.h), and generation keeps what it found out about
// the constituents' links across the rules of a set whose routines are all
// link-keeping (LINKS).  In the sanitizer build (ZK_CHECK_PROMISES) the
// dispatcher takes the state each promise covers before such a call and
// compares it after: a broken promise stops the program with the routine's
// name, the slot and what changed.  In debug and sanitizer builds
// (ZK_CHECK_INVARIANTS) every call also asserts the pools' invariants.
#pragma once
#include <cstdint>

#include "interpreter/builtin_dispatch.h"

// The build sets these for the interpreter library; elsewhere both are off.
#ifndef ZK_CHECK_PROMISES
#define ZK_CHECK_PROMISES 0
#endif
#ifndef ZK_CHECK_INVARIANTS
#define ZK_CHECK_INVARIANTS 0
#endif

// Whether this build checks the promises (ZK_CHECK_PROMISES), and the
// pools' invariants.
bool promise_checks_on();
bool invariant_checks_on();

// Digests of the state a promise covers.
struct PromiseState {
    std::uint64_t pools;      // fill marks of the value, node and structure pools
    std::uint64_t registers;  // every register's binding and loaded cell
    std::uint64_t arguments;  // the contents of the call's argument structures
    std::uint64_t chart;      // cells, constituents, readings, edit requests
    std::uint64_t links;      // constituents' links and visit marks, the walk
};

// The walk's part of the link state (walk stack, walk start, unit list):
// set by the layer that owns the walk; none leaves it out.
extern std::uint64_t (*promise_walk_digest)();

// Calls the routine of `slot`, registered now as `routine`, checking the
// promises its row makes for this call; the routine's result.
std::int32_t promise_checked_call(int slot, BuiltinRoutine routine, BuiltinArgs *a);
// Stops the program, naming the slot's routine, when the pools' fill marks
// stand outside their tables.
void check_pool_invariants(int slot);

// Whether the call's promises are checked: a reader called with every
// argument an input, or a link-keeper, each only for the routine it was
// declared with.
inline bool promise_watched(int slot, BuiltinRoutine routine, const BuiltinArgs *a)
{
    const BuiltinSlot &s = builtin_table[slot];
    return (s.reader == routine && a->n_in == a->count) || builtin_link_keeper(slot) == routine;
}
