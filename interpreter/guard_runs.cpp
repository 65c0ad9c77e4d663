/*
 * Builds the tables that let the matcher pass over guarded siblings. An image's first link walks
 * its sibling chains to count runs, members and triggers and reserves a range in three shared
 * tables; each link of an image with a range then walks them again to fill it and point the
 * members' guards at their runs. The matcher's take_screens runs the screening pass afterwards,
 * and passes over members only in runs marked screened.
 */
#include "interpreter/guard_runs.h"

#include <algorithm>

#include "core/fstruct.h"
#include "interpreter/builtin_dispatch.h"

GuardRun guard_runs[GUARD_RUNS];

namespace {

RuleNode *run_members[GUARD_RUN_MEMBERS];
GuardRunTrigger run_triggers[GUARD_RUN_TRIGGERS];

// Each image's ranges: 1 + the first index, 0 before its first link, -1
// when the tables were full.
struct RunRanges {
    int runs[RULE_IMAGE_IDS + 1];
    // Unlike runs, this and triggers hold the plain first index, read only when runs is positive.
    int members[RULE_IMAGE_IDS + 1];
    int triggers[RULE_IMAGE_IDS + 1];
    int run_fill, member_fill, trigger_fill;
} ranges;

// The path a node's first tests all share when every one has a constant and
// the node has no control block; none otherwise.
const RuleArg *run_var(const RuleNode *n)
{
    const RuleGuard *g = n->guard;
    if (g == nullptr || n->control != nullptr || g->count == 0)
        return nullptr;
    // Paths are compared by pointer, so the tests must share one RuleArg.
    for (int i = 0; i < g->count; ++i)
        if (guard_tests(g)[i].konst == nullptr || guard_tests(g)[i].var != guard_tests(g)[0].var)
            return nullptr;
    return guard_tests(g)[0].var;
}

int own_values(const FeatureNode *n)
{
    int k = 0;
    while (n->values[k] >= 0)
        ++k;
    return k;
}

// The distinct slots of the members' tests into slots: their count, or -1
// for more than a run keeps.
int run_slots(RuleNode *first, int count, std::uint16_t *slots)
{
    int n = 0;
    RuleNode *x = first;
    for (int m = 0; m < count; ++m, x = x->next_sibling)
        for (int i = 0; i < x->guard->count; ++i) {
            std::uint16_t s = guard_tests(x->guard)[i].slot;
            if (std::find(slots, slots + n, s) != slots + n)
                continue;
            // Asked after the search, so a repeated slot still passes when the array is full.
            if (n == GUARD_RUN_SLOTS)
                return -1;
            slots[n++] = s;
        }
    return n;
}

int run_trigger_count(RuleNode *first, int count)
{
    int n = 0;
    RuleNode *x = first;
    for (int m = 0; m < count; ++m, x = x->next_sibling)
        for (int i = 0; i < x->guard->count; ++i)
            n += own_values(guard_tests(x->guard)[i].konst);
    return n;
}

// Calls visit(first, count) for every run of the chain that starts at first.
template <typename Visit>
void each_chain_run(RuleNode *first, Visit visit)
{
    for (RuleNode *x = first; x != nullptr;) {
        const RuleArg *var = run_var(x);
        if (var == nullptr) {
            x = x->next_sibling;
            continue;
        }
        int count = 0;
        RuleNode *y = x;
        // The limit keeps places within 16 bits; a longer stretch goes on as another run from y.
        while (y != nullptr && run_var(y) == var && count < 0xFFFF) {
            ++count;
            y = y->next_sibling;
        }
        std::uint16_t slots[GUARD_RUN_SLOTS];
        if (count >= GUARD_RUN_MIN && run_slots(x, count, slots) > 0)
            visit(x, count);
        // A stretch not kept is passed over whole, not tried again from its second member.
        x = y;
    }
}

template <typename Visit>
void each_run(ModuleImage *image, Visit visit)
{
    each_sibling_list(image, [&](RuleNode *first) { each_chain_run(first, visit); });
}

}  // namespace

// The tables keep their contents, but with run_fill at 0 the screening pass visits no run and the
// next link writes from the start.
void guard_runs_reset() { ranges = {}; }

void link_guard_runs(ModuleImage *image)
{
    for (int i = 0; i < image->node_count; ++i) {
        int g = guard_index(&image->nodes[i]);
        // Cleared before the early return below, so guard_run_place answers none for an image
        // without a range.
        if (g >= 0)
            rule_guard_area[g].guard.place = {nullptr, 0};
    }
    int id = image->image_id;
    if (ranges.runs[id] == 0) {
        int runs = 0, members = 0, triggers = 0;
        each_run(image, [&](RuleNode *first, int count) {
            ++runs;
            members += count;
            triggers += run_trigger_count(first, count);
        });
        // All or nothing: with run_fill at 2046, three runs would need 2049 places, so the image
        // gets -1 and no fill moves. Later links keep that answer until a reset.
        if (ranges.run_fill + runs > GUARD_RUNS ||
            ranges.member_fill + members > GUARD_RUN_MEMBERS ||
            ranges.trigger_fill + triggers > GUARD_RUN_TRIGGERS) {
            ranges.runs[id] = -1;
        } else {
            ranges.runs[id] = ranges.run_fill + 1;
            ranges.members[id] = ranges.member_fill;
            ranges.triggers[id] = ranges.trigger_fill;
            ranges.run_fill += runs;
            ranges.member_fill += members;
            ranges.trigger_fill += triggers;
        }
    }
    if (ranges.runs[id] < 0)
        return;
    int r = ranges.runs[id] - 1, m = ranges.members[id], t = ranges.triggers[id];
    each_run(image, [&](RuleNode *first, int count) {
        GuardRun &run = guard_runs[r++];
        run.var = run_var(first);
        run.path = guard_tests(first->guard)[0].path;
        run.members = &run_members[m];
        run.triggers = &run_triggers[t];
        run.count = static_cast<std::uint16_t>(count);
        run.slot_count = static_cast<std::uint8_t>(run_slots(first, count, run.slots));
        int n = 0;
        RuleNode *x = first;
        for (int k = 0; k < count; ++k, x = x->next_sibling) {
            run_members[m++] = x;
            rule_guard_area[guard_index(x)].guard.place = {&run, static_cast<std::uint16_t>(k)};
            for (int i = 0; i < x->guard->count; ++i)
                for (const std::int16_t *v = guard_tests(x->guard)[i].konst->values; *v >= 0; ++v)
                    run_triggers[t + n++] = {*v, static_cast<std::uint16_t>(k)};
        }
        // guard_run_next searches this order by binary search. Constants {5}, {3, 5}, {7} give
        // (3,1), (5,0), (5,1), (7,2); after member 0 with value 5, the key (5,1) finds member 1.
        std::sort(&run_triggers[t], &run_triggers[t + n], guard_run_trigger_before);
        run.trigger_count = static_cast<std::uint16_t>(n);
        t += n;
    });
}

void guard_runs_take_screens()
{
    for (int r = 0; r < ranges.run_fill; ++r) {
        GuardRun &run = guard_runs[r];
        run.screened = true;
        for (int i = 0; i < run.slot_count; ++i) {
            const BuiltinSlot &s = builtin_table[run.slots[i]];
            // One unfit slot bars the whole run, since passing over relies on tests failing when
            // the node holds none of their constants' values.
            if ((s.screen != RULE_SCREEN_ALL && s.screen != RULE_SCREEN_ANY) ||
                s.screened == nullptr || s.routine != s.screened)
                run.screened = false;
        }
    }
}
