// Chains of guarded siblings: an index over the first tests of consecutive
// siblings of up to 64 sections in all, whatever paths they read.  When one
// member fails its guard, the matcher finds the next member whose guard may
// hold from the values at the chain's paths, and goes on as if every member
// before it had failed its guard too: a member holds none of its tests
// unless a constant of one of them names a value at its path, or a test of
// one argument finds its path set (or unset) as it asks.
//
// A chain's masks have a bit per section of each member (per test of its
// guard; one for a member without a guard): a member may hold when one of
// its sections may.  A section whose first test the matcher decides
// exactly fails, too, when one of the decided tests after it fails (the
// section's head); a chain also indexes those tests by their paths, so that
// a member whose sections all fail so is passed over without looking at its
// guard.
#pragma once
#include <cstdint>

#include "interpreter/rule_module.h"

constexpr int GUARD_CHAIN_MEMBERS = 64;     // sections of the members of one chain (one bit each)
constexpr int GUARD_CHAIN_MIN = 4;          // members of the shortest chain kept
constexpr int GUARD_CHAIN_SLOTS = 8;        // distinct test slots of one chain
constexpr int GUARD_CHAIN_PATHS_EACH = 64;  // distinct paths of one chain (one bit each)
constexpr int GUARD_CHAIN_SCAN = 16;        // triggers of a path scanned rather than halved

// The members that name a value at one path of a chain.
struct GuardChainTrigger {
    std::int16_t value;
    std::uint64_t members;
};

// A run of triggers laid out again for looking values up by a hash: the
// trigger of a value sits at or after slot (value * GUARD_TRIGGER_HASH) >>
// shift of `slots`, before the next free slot (value -1), wrapping; a table
// is at least twice the run's length, so that it has free slots.  None
// (slots none) when there was no room: the run is searched then.
struct GuardTriggerHash {
    const GuardChainTrigger *slots;
    std::uint32_t mask;  // the table's length less one
    std::uint8_t shift;  // 32 less the table length's bits
};
constexpr std::uint32_t GUARD_TRIGGER_HASH = 0x9E3779B1u;

// How the matcher looks up a numbered path of a chain: a path of one
// attribute in the bucket of its register's structure, any other by its
// steps (attr -1).
struct GuardChainStep {
    std::int16_t attr;
    std::uint8_t reg, bucket;
};
GuardChainStep guard_chain_step(std::uint16_t path);

// One path the members' tests read, with the members a value there or its
// absence lets through.
struct GuardChainPath {
    const RuleArg *var;  // the shared variable argument (GuardTest::var)
    std::uint16_t path;  // its path number
    std::uint16_t first_trigger;
    std::uint16_t trigger_count;  // sorted by value
    GuardChainStep step;
    // A bit per trigger value (guard_chain_value_bit): a value whose bit is
    // clear names no trigger, and is not searched for.
    std::uint64_t value_bits;
    GuardTriggerHash hash;  // made with the screens
    // Taken from the built-in table (guard_chains_take_screens): members with
    // a test of one argument that a value at the path (set) or none (unset)
    // lets hold.
    std::uint64_t set_members, unset_members;
    std::uint64_t set_or_unset;  // the two together, asked first
};

// The triggers of one kind of head test at a path: the members whose
// tests there name a value, in a run of the chain's head triggers, and the
// members that have such a test.
struct GuardChainValues {
    std::uint16_t first_trigger;
    std::uint16_t trigger_count;  // sorted by value
    std::uint64_t value_bits;     // as GuardChainPath::value_bits
    GuardTriggerHash hash;        // as GuardChainPath::hash
    std::uint64_t members;
};

// A path read by the head tests of a chain's members, taken from the
// built-in table (guard_chains_take_screens) like the screens of the tests.
// A member fails at it when its node there holds none of the values of a
// test that asks for one of them or for all (`need`), holds a value of a
// negated such test (`refuse`), or holds a value where a test asks for none
// (`unset_members`) or none where one asks for a value (`set_members`).
struct GuardChainHead {
    const RuleArg *var;
    std::uint16_t path;
    GuardChainStep step;
    GuardChainValues need, refuse;
    std::uint64_t set_members, unset_members;
};

struct GuardChain {
    RuleNode *const *members;         // in sibling order
    const std::uint8_t *unit_member;  // per bit, the member whose section it is
    GuardChainPath *paths;
    const GuardChainTrigger *triggers;  // each path's run of them
    // The head paths and their triggers in the chain's rows, which hold
    // head_room paths and head_trigger_room triggers.
    GuardChainHead *heads;
    GuardChainTrigger *head_triggers;
    std::uint64_t *member_heads;  // per section bit, its head paths by bit
    std::uint16_t head_room, head_trigger_room;
    std::uint8_t head_count;
    std::uint8_t count;  // members
    std::uint8_t units;  // their section bits
    std::uint8_t path_count;
    // The paths of one attribute come first, by register; the paths from
    // deep_from on are looked up by their steps.
    std::uint8_t deep_from;
    std::uint16_t slots[GUARD_CHAIN_SLOTS];
    std::uint8_t slot_count;
    // Members that are always tried: without a guard, with a control block,
    // with a test whose path is not numbered or with more tests than bits.
    std::uint64_t fixed_members;
    // Taken from the built-in table: fixed_members and those with a test
    // whose slot is not screened for its form or does not hold its screened
    // routine.
    std::uint64_t tried_members;
    // Sections that head paths may show failing: of members not tried
    // without a control block, whose first test is exact and decoded, with a
    // head test indexed.
    std::uint64_t head_members;
    // The matcher's memo, while its kept nodes carry this stamp: the
    // members that may hold, and the head paths it read (a bit each) with
    // the sections they fail.  Head paths are read only for the members the
    // walk would go on to.
    std::uint32_t stamp;
    std::uint64_t may_hold;
    std::uint64_t head_done;
    std::uint64_t head_failing;
};

constexpr int GUARD_CHAINS = 2048;
constexpr int GUARD_CHAIN_ROWS = RULE_GUARD_NODES;       // members of all chains
constexpr int GUARD_CHAIN_UNIT_ROWS = RULE_GUARD_CELLS;  // their sections
constexpr int GUARD_CHAIN_PATHS = 8192;
constexpr int GUARD_CHAIN_TRIGGERS = 16384;
constexpr int GUARD_CHAIN_HEADS = 4096;           // head paths of all chains
constexpr int GUARD_CHAIN_HEAD_TRIGGERS = 16384;  // their triggers
constexpr int GUARD_CHAIN_HEADS_EACH = 64;        // head paths of one chain (one bit each)
// The tables of all runs of triggers: a table is less than four times its
// run's length, so every run has room.
constexpr int GUARD_TRIGGER_SLOTS = 4 * (GUARD_CHAIN_TRIGGERS + GUARD_CHAIN_HEAD_TRIGGERS);

// Finds the chains of a linked image's sibling lists, after its guards are
// made, in the image's own range of the tables (given at its first link; an
// image that does not fit has none).
void link_guard_chains(ModuleImage *image);
// Forgets every range (with rule_modules_reset).
void guard_chains_reset();
// Takes the screens of every chain's tests from the built-in table.
void guard_chains_take_screens();
// Forgets every chain's memo (when the matcher's stamps start again).
void guard_chains_forget();

// The chain of a guarded node and its place in it, or none.
inline GuardChain *guard_chain_of(const RuleNode *node, int *member)
{
    const RuleGuard *g = node->guard;
    if (g == nullptr || g->chain.chain == nullptr)
        return nullptr;
    *member = g->chain.member;
    return g->chain.chain;
}

inline std::uint64_t guard_chain_value_bit(std::int16_t value)
{
    return std::uint64_t{1} << (static_cast<unsigned>(value) & 63u);
}

// The members of a run of `count` triggers (with their value bits) that a
// value among `values` (-1-ended own values; none: no value) names.
inline std::uint64_t guard_triggers_named(const GuardChainTrigger *begin, int count,
                                          std::uint64_t value_bits, const std::int16_t *values)
{
    std::uint64_t m = 0;
    if (values == nullptr || count == 0)
        return m;
    const GuardChainTrigger *end = begin + count;
    // A few triggers are scanned in order, more are searched by halves.
    if (count <= GUARD_CHAIN_SCAN) {
        for (; *values >= 0; ++values) {
            if ((value_bits & guard_chain_value_bit(*values)) == 0)
                continue;
            for (const GuardChainTrigger *t = begin; t != end && t->value <= *values; ++t)
                if (t->value == *values)
                    m |= t->members;
        }
        return m;
    }
    for (; *values >= 0; ++values) {
        if ((value_bits & guard_chain_value_bit(*values)) == 0)
            continue;
        const GuardChainTrigger *lo = begin, *hi = end;
        while (lo < hi) {
            const GuardChainTrigger *mid = lo + (hi - lo) / 2;
            if (mid->value < *values)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo != end && lo->value == *values)
            m |= lo->members;
    }
    return m;
}

// Lays a run of `count` triggers out in the `room` slots from `slots` (see
// GuardTriggerHash); none when they do not fit.  *used: the slots taken.
GuardTriggerHash guard_triggers_hash(const GuardChainTrigger *run, int count,
                                     GuardChainTrigger *slots, int room, int *used);

// The members that a value among `values` (-1-ended own values) names in
// a run's table.
inline std::uint64_t guard_hash_named(const GuardTriggerHash &h, const std::int16_t *values)
{
    std::uint64_t m = 0;
    for (; *values >= 0; ++values) {
        const std::int16_t v = *values;
        std::uint32_t i = (static_cast<std::uint32_t>(v) * GUARD_TRIGGER_HASH) >> h.shift;
        for (;; i = (i + 1) & h.mask) {
            const GuardChainTrigger &t = h.slots[i];
            if (t.value == v) {
                m |= t.members;
                break;
            }
            if (t.value < 0)
                break;
        }
    }
    return m;
}

// The members of a chain that a value among `values` at the chain's path p
// lets through.
inline std::uint64_t guard_chain_triggered(const GuardChain *c, const GuardChainPath &p,
                                           const std::int16_t *values)
{
    if (p.hash.slots != nullptr)
        return guard_hash_named(p.hash, values);
    return guard_triggers_named(c->triggers + p.first_trigger, p.trigger_count, p.value_bits,
                                values);
}

// The members of a chain that one of `values` names among the triggers v
// of a head path.
inline std::uint64_t guard_chain_head_named(const GuardChain *c, const GuardChainValues &v,
                                            const std::int16_t *values)
{
    if (v.hash.slots != nullptr)
        return guard_hash_named(v.hash, values);
    return guard_triggers_named(c->head_triggers + v.first_trigger, v.trigger_count, v.value_bits,
                                values);
}
