/*
 * Stores the routine of each row of ZK_BUILTIN_SLOTS in its slot, then goes through
 * builtin_slot_row::rows to declare the exact screens, readers and link keepers. The routines go
 * in first because the declarations hold for the routine registered at that time. The last step
 * hands walk_digest to the promise checks, which condenses the state of the generation walk into
 * one number.
 */
#include "builtins/slot_table.h"

#include "builtins/arc_routines.h"
#include "builtins/case_frame_routines.h"
#include "builtins/chart_iterators.h"
#include "builtins/chart_routines.h"
#include "builtins/compound_lists.h"
#include "builtins/dep_routines.h"
#include "builtins/dictionary_tables.h"
#include "builtins/engine_stubs.h"
#include "builtins/feature_routines.h"
#include "builtins/gen_output.h"
#include "builtins/gen_state.h"
#include "builtins/gen_walk.h"
#include "builtins/number_routines.h"
#include "builtins/reading_edits.h"
#include "builtins/reading_groups.h"
#include "builtins/reading_routines.h"
#include "builtins/string_routines.h"
#include "builtins/stub_routines.h"
#include "builtins/valency_queries.h"
#include "builtins/value_sets.h"
#include "builtins/var_control.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/builtin_slots.h"
#include "interpreter/promise_checks.h"

namespace {

// The walk's part of what a link-keeping routine leaves alone: the walk
// start, the walk stack and the list of generation units.
std::uint64_t walk_digest()
{
    const GenDriverState &g = gen_driver_state;
    std::uint64_t h = 1469598103934665603ull;
    // Xor comes before the multiplication, so the digest depends on the order of the values as
    // well as on the values themselves.
    auto mix = [&h](std::int64_t v) { h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull; };
    mix(g.gen_walk_start);
    mix(g.walk_count);
    // The second bound stops at index WALK_STACK_SIZE even if walk_count is larger.
    for (int i = 0; i < g.walk_count && i <= WALK_STACK_SIZE; ++i)
        mix(g.walk_stack[i]);
    mix(g.gen_order_count);
    for (int i = 0; i <= CHART_MAX_ITEMS && g.gen_order_list[i] >= 0; ++i)
        mix(g.gen_order_list[i]);
    return h;
}

}  // namespace

void fill_builtin_slots()
{
#define ZK_REGISTER_SLOT(slot, fn, promise, screen) set_builtin_routine(slot, fn);
    ZK_BUILTIN_SLOTS(ZK_REGISTER_SLOT)
#undef ZK_REGISTER_SLOT
    // Readers and screens hold for the routine as registered, so they follow.
    for (const BuiltinSlotRow &row : builtin_slot_row::rows) {
        if (row.screen != builtin_slot_row::NONE)
            define_exact_screen(row.slot, row.screen);
        // The promise is a set of bits, so one row can be both a reader and a link keeper.
        if (row.promise & builtin_slot_row::READS)
            define_reader(row.slot);
        if (row.promise & builtin_slot_row::LINKS)
            define_link_keeper(row.slot);
    }
    promise_walk_digest = walk_digest;
}
