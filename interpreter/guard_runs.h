// Runs of guarded siblings: consecutive siblings without control blocks
// whose first tests all test one variable path against constants.  When one
// of them fails its guard, the matcher finds the next member whose tests may
// hold from the values at the path (a member holds none of them unless its
// constants hold one) and goes on as if every member before it had failed
// its guard too.
#pragma once
#include <algorithm>
#include <cstdint>

#include "interpreter/rule_module.h"

// One value of a constant of a member's first tests.
struct GuardRunTrigger {
    std::int16_t value;
    std::uint16_t member;  // the member's place in its run
};

constexpr int GUARD_RUN_SLOTS = 4;  // distinct test slots of one run
constexpr int GUARD_RUN_MIN = 3;    // members of the shortest run kept

struct GuardRun {
    const RuleArg *var;               // the path all the members' tests share
    std::uint16_t path;               // its path number (GuardTest::path)
    RuleNode *const *members;         // in sibling order
    const GuardRunTrigger *triggers;  // by value, then member
    std::uint16_t count;
    std::uint16_t trigger_count;
    std::uint16_t slots[GUARD_RUN_SLOTS];
    std::uint8_t slot_count;
    // Taken from the built-in table (see guard_runs_take_screens): whether
    // every slot holds its screened routine, screening a test of two
    // (RULE_SCREEN_ALL or _ANY).
    bool screened;
};

constexpr int GUARD_RUNS = 2048;
constexpr int GUARD_RUN_MEMBERS = RULE_GUARD_NODES;
constexpr int GUARD_RUN_TRIGGERS = 16384;
extern GuardRun guard_runs[GUARD_RUNS];

// Finds the runs of a linked image's sibling chains, after its guards are
// made, in the image's own range of the tables (given at its first link; an
// image that does not fit has no runs).
void link_guard_runs(ModuleImage *image);
// Forgets every range (with rule_modules_reset).
void guard_runs_reset();
// Takes the screens of every run's slots from the built-in table.
void guard_runs_take_screens();

// The run and place of a node's guard, or none.
inline const GuardRunPlace *guard_run_place(const RuleNode *node)
{
    const RuleGuard *g = node->guard;
    return g != nullptr && g->place.run != nullptr ? &g->place : nullptr;
}
// The order of a run's triggers: by value, then member.
inline bool guard_run_trigger_before(const GuardRunTrigger &a, const GuardRunTrigger &b)
{
    return a.value != b.value ? a.value < b.value : a.member < b.member;
}

// The place of the first member after `after` with a constant value among
// `values` (-1-ended own values; none: no value), or the run's count.
// Inline: the matcher asks it after most failing guards of a run.
inline int guard_run_next(const GuardRun *run, int after, const std::int16_t *values)
{
    int next = run->count;
    if (values == nullptr)
        return next;
    const GuardRunTrigger *begin = run->triggers;
    const GuardRunTrigger *end = begin + run->trigger_count;
    for (; *values >= 0; ++values) {
        const GuardRunTrigger key = {*values, static_cast<std::uint16_t>(after + 1)};
        const GuardRunTrigger *p = std::lower_bound(begin, end, key, guard_run_trigger_before);
        if (p != end && p->value == *values && p->member < next)
            next = p->member;
    }
    return next;
}
