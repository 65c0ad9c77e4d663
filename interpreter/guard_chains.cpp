#include "interpreter/guard_chains.h"

#include <algorithm>

#include "core/fstruct.h"
#include "interpreter/builtin_dispatch.h"

namespace {

GuardChain chains[GUARD_CHAINS];
RuleNode *chain_members[GUARD_CHAIN_ROWS];
GuardChainPath chain_paths[GUARD_CHAIN_PATHS];
GuardChainTrigger chain_triggers[GUARD_CHAIN_TRIGGERS];

// Each image's ranges: 1 + the first index, 0 before its first link, -1
// when the tables were full.
struct ChainRanges {
    int chains[RULE_IMAGE_IDS + 1];
    int members[RULE_IMAGE_IDS + 1];
    int paths[RULE_IMAGE_IDS + 1];
    int triggers[RULE_IMAGE_IDS + 1];
    int chain_fill, member_fill, path_fill, trigger_fill;
} ranges;

// Room a chain's tables may take: its members, one path per test and one
// trigger per constant value at most.
struct ChainSize {
    int chains, members, paths, triggers;
};

int own_values(const FeatureNode *n)
{
    int k = 0;
    while (n->values[k] >= 0)
        ++k;
    return k;
}

ChainSize size_of(RuleNode *first, int count)
{
    ChainSize s = {1, count, 0, 0};
    RuleNode *x = first;
    for (int m = 0; m < count; ++m, x = x->next_sibling) {
        if (x->guard == nullptr)
            continue;
        for (int i = 0; i < x->guard->count; ++i) {
            ++s.paths;
            if (guard_tests(x->guard)[i].konst)
                s.triggers += own_values(guard_tests(x->guard)[i].konst);
        }
    }
    return s;
}

// Calls visit(first, count) for every chain of the sibling list that starts
// at first: its members cut into pieces of at most GUARD_CHAIN_MEMBERS.
template <typename Visit>
void each_list_chain(RuleNode *first, Visit visit)
{
    for (RuleNode *x = first; x != nullptr;) {
        int count = 0;
        RuleNode *y = x;
        while (y != nullptr && count < GUARD_CHAIN_MEMBERS) {
            ++count;
            y = y->next_sibling;
        }
        if (count >= GUARD_CHAIN_MIN)
            visit(x, count);
        x = y;
    }
}

template <typename Visit>
void each_chain(ModuleImage *image, Visit visit)
{
    each_sibling_list(image, [&](RuleNode *first) { each_list_chain(first, visit); });
}

// The place of a test's path among the chain's, entered when new; -1 when
// there is no room.
int chain_path(GuardChain &c, GuardChainPath *paths, const GuardTest &t)
{
    for (int i = 0; i < c.path_count; ++i)
        if (paths[i].var == t.var)
            return i;
    if (c.path_count == GUARD_CHAIN_PATHS_EACH)
        return -1;
    paths[c.path_count] = {t.var, t.path, 0, 0, 0, 0, 0};
    return c.path_count++;
}

// The place of a test's slot among the chain's, entered when new; -1 when
// there is no room.
int chain_slot(GuardChain &c, std::uint16_t slot)
{
    for (int i = 0; i < c.slot_count; ++i)
        if (c.slots[i] == slot)
            return i;
    if (c.slot_count == GUARD_CHAIN_SLOTS)
        return -1;
    c.slots[c.slot_count] = slot;
    return c.slot_count++;
}

// A trigger of the chain's path p under construction: (path place, value).
struct Pending {
    std::uint8_t path;
    std::int16_t value;
    std::uint64_t members;
};

bool pending_before(const Pending &a, const Pending &b)
{
    return a.path != b.path ? a.path < b.path : a.value < b.value;
}

// Fills one chain in the rows given; answers the triggers it took.
int fill_chain(GuardChain &c, RuleNode *first, int count, RuleNode **members, GuardChainPath *paths,
               GuardChainTrigger *triggers, Pending *pending)
{
    c = GuardChain{};
    c.members = members;
    c.paths = paths;
    c.triggers = triggers;
    c.count = static_cast<std::uint8_t>(count);
    int n = 0;
    RuleNode *x = first;
    for (int m = 0; m < count; ++m, x = x->next_sibling) {
        members[m] = x;
        std::uint64_t bit = std::uint64_t{1} << m;
        const RuleGuard *g = x->guard;
        bool fixed = g == nullptr || x->control != nullptr;
        int first_pending = n;
        for (int i = 0; !fixed && i < g->count; ++i) {
            const GuardTest &t = guard_tests(g)[i];
            int p = t.path == GUARD_NO_PATH ? -1 : chain_path(c, paths, t);
            if (p < 0 || chain_slot(c, t.slot) < 0) {
                fixed = true;
                break;
            }
            if (t.konst == nullptr)
                continue;
            for (const std::int16_t *v = t.konst->values; *v >= 0; ++v)
                pending[n++] = {static_cast<std::uint8_t>(p), *v, bit};
        }
        if (fixed) {
            c.fixed_members |= bit;
            n = first_pending;
        }
        if (g != nullptr)
            rule_guard_area[guard_index(x)].guard.chain = {&c, static_cast<std::uint8_t>(m)};
    }
    std::sort(pending, pending + n, pending_before);
    int t = 0;
    for (int i = 0; i < n; ++i) {
        const Pending &e = pending[i];
        GuardChainPath &p = paths[e.path];
        if (p.trigger_count > 0 && triggers[t - 1].value == e.value) {
            triggers[t - 1].members |= e.members;
            continue;
        }
        if (p.trigger_count == 0)
            p.first_trigger = static_cast<std::uint16_t>(t);
        triggers[t++] = {e.value, e.members};
        ++p.trigger_count;
        p.value_bits |= guard_chain_value_bit(e.value);
    }
    return t;
}

Pending pending_rows[GUARD_CHAIN_TRIGGERS];

}  // namespace

void guard_chains_reset() { ranges = {}; }

void link_guard_chains(ModuleImage *image)
{
    for (int i = 0; i < image->node_count; ++i) {
        int g = guard_index(&image->nodes[i]);
        if (g >= 0)
            rule_guard_area[g].guard.chain = {nullptr, 0};
    }
    int id = image->image_id;
    if (ranges.chains[id] == 0) {
        ChainSize all = {0, 0, 0, 0};
        each_chain(image, [&](RuleNode *first, int count) {
            ChainSize s = size_of(first, count);
            all = {all.chains + s.chains, all.members + s.members, all.paths + s.paths,
                   all.triggers + s.triggers};
        });
        if (ranges.chain_fill + all.chains > GUARD_CHAINS ||
            ranges.member_fill + all.members > GUARD_CHAIN_ROWS ||
            ranges.path_fill + all.paths > GUARD_CHAIN_PATHS ||
            ranges.trigger_fill + all.triggers > GUARD_CHAIN_TRIGGERS) {
            ranges.chains[id] = -1;
        } else {
            ranges.chains[id] = ranges.chain_fill + 1;
            ranges.members[id] = ranges.member_fill;
            ranges.paths[id] = ranges.path_fill;
            ranges.triggers[id] = ranges.trigger_fill;
            ranges.chain_fill += all.chains;
            ranges.member_fill += all.members;
            ranges.path_fill += all.paths;
            ranges.trigger_fill += all.triggers;
        }
    }
    if (ranges.chains[id] < 0)
        return;
    int c = ranges.chains[id] - 1, m = ranges.members[id], p = ranges.paths[id],
        t = ranges.triggers[id];
    each_chain(image, [&](RuleNode *first, int count) {
        ChainSize s = size_of(first, count);
        fill_chain(chains[c++], first, count, &chain_members[m], &chain_paths[p],
                   &chain_triggers[t], pending_rows);
        m += s.members;
        p += s.paths;
        t += s.triggers;
    });
}

void guard_chains_take_screens()
{
    for (int i = 0; i < ranges.chain_fill; ++i) {
        GuardChain &c = chains[i];
        c.tried_members = c.fixed_members;
        c.stamp = 0;
        for (int k = 0; k < c.path_count; ++k)
            c.paths[k].set_members = c.paths[k].unset_members = 0;
        for (int m = 0; m < c.count; ++m) {
            std::uint64_t bit = std::uint64_t{1} << m;
            const RuleGuard *g = c.members[m]->guard;
            if ((c.fixed_members & bit) != 0)
                continue;
            for (int k = 0; k < g->count; ++k) {
                const GuardTest &t = guard_tests(g)[k];
                if (t.screen == 0) {
                    c.tried_members |= bit;
                    break;
                }
                if (t.konst != nullptr)
                    continue;
                GuardChainPath *q = c.paths;
                while (q->var != t.var)
                    ++q;
                (t.screen == RULE_SCREEN_SET ? q->set_members : q->unset_members) |= bit;
            }
        }
    }
}

void guard_chains_forget()
{
    for (int i = 0; i < ranges.chain_fill; ++i)
        chains[i].stamp = 0;
}
