#include "interpreter/guard_chains.h"

#include <algorithm>
#include <bit>

#include "core/fstruct.h"
#include "interpreter/builtin_dispatch.h"

namespace {

GuardChain chains[GUARD_CHAINS];
RuleNode *chain_members[GUARD_CHAIN_ROWS];
std::uint64_t chain_member_heads[GUARD_CHAIN_UNIT_ROWS];
std::uint8_t chain_unit_members[GUARD_CHAIN_UNIT_ROWS];
GuardChainPath chain_paths[GUARD_CHAIN_PATHS];
GuardChainTrigger chain_triggers[GUARD_CHAIN_TRIGGERS];
GuardChainHead chain_heads[GUARD_CHAIN_HEADS];
GuardChainTrigger chain_head_triggers[GUARD_CHAIN_HEAD_TRIGGERS];
// The tables of the runs of triggers, made again with the screens.
GuardChainTrigger trigger_slots[GUARD_TRIGGER_SLOTS];
int trigger_slot_fill;

// Each image's ranges: 1 + the first index, 0 before its first link, -1
// when the tables were full.
struct ChainRanges {
    int chains[RULE_IMAGE_IDS + 1];
    int members[RULE_IMAGE_IDS + 1];
    int units[RULE_IMAGE_IDS + 1];
    int paths[RULE_IMAGE_IDS + 1];
    int triggers[RULE_IMAGE_IDS + 1];
    int heads[RULE_IMAGE_IDS + 1];
    int head_triggers[RULE_IMAGE_IDS + 1];
    int chain_fill, member_fill, unit_fill, path_fill, trigger_fill, head_fill, head_trigger_fill;
} ranges;

// Room a chain's tables may take: its members and their sections, one path
// per test and one trigger per constant value at most; for the head tests
// of its sections, one head path each (at most GUARD_CHAIN_HEADS_EACH) and
// one trigger per constant value.
struct ChainSize {
    int chains, members, units, paths, triggers, heads, head_triggers;
};

ChainSize operator+(const ChainSize &a, const ChainSize &b)
{
    return {a.chains + b.chains,
            a.members + b.members,
            a.units + b.units,
            a.paths + b.paths,
            a.triggers + b.triggers,
            a.heads + b.heads,
            a.head_triggers + b.head_triggers};
}

// The bits a member takes in a chain: one per test of its guard, one when it
// has none or more tests than a chain has bits (it is then always tried).
int units_of(const RuleNode *x)
{
    const RuleGuard *g = x->guard;
    return g == nullptr || g->count > GUARD_CHAIN_MEMBERS ? 1 : g->count;
}

// The mask of `count` bits from bit `first`.
std::uint64_t unit_bits(int first, int count)
{
    std::uint64_t all = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    return all << first;
}

int own_values(const FeatureNode *n)
{
    int k = 0;
    while (n->values[k] >= 0)
        ++k;
    return k;
}

// The decoded list of section k of a member whose tests after the first
// may be head tests; none.
const DecodedInstr *head_list(const RuleNode *x, int k)
{
    const RuleGuard *g = x->guard;
    if (g == nullptr || g->count > GUARD_CHAIN_MEMBERS || x->control != nullptr)
        return nullptr;
    const DecodedInstr *first = guard_tests(g)[k].first;
    return first != nullptr && !decoded_end(first) ? first : nullptr;
}

bool head_form(const DecodedInstr *d)
{
    return (d->test_form == 1 || d->test_form == 2) && d->path != GUARD_NO_PATH;
}

ChainSize size_of(RuleNode *first, int count)
{
    ChainSize s = {1, count, 0, 0, 0, 0, 0};
    RuleNode *x = first;
    for (int m = 0; m < count; ++m, x = x->next_sibling) {
        s.units += units_of(x);
        if (x->guard == nullptr)
            continue;
        for (int i = 0; i < x->guard->count; ++i) {
            ++s.paths;
            if (guard_tests(x->guard)[i].konst)
                s.triggers += own_values(guard_tests(x->guard)[i].konst);
            const DecodedInstr *d = head_list(x, i);
            for (d = d ? d + 1 : nullptr; d && !decoded_end(d); ++d) {
                if (!head_form(d))
                    continue;
                ++s.heads;
                if (d->test_form == 2)
                    s.head_triggers += own_values(decoded_const(d, 1));
            }
        }
    }
    s.heads = std::min(s.heads, GUARD_CHAIN_HEADS_EACH);
    s.head_triggers = std::min(s.head_triggers, GUARD_CHAIN_HEAD_TRIGGERS);
    return s;
}

// Calls visit(first, count) for every chain of the sibling list that starts
// at first: its members cut into pieces of at most GUARD_CHAIN_MEMBERS
// sections.
template <typename Visit>
void each_list_chain(RuleNode *first, Visit visit)
{
    for (RuleNode *x = first; x != nullptr;) {
        int count = 0, units = 0;
        RuleNode *y = x;
        while (y != nullptr && units + units_of(y) <= GUARD_CHAIN_MEMBERS) {
            ++count;
            units += units_of(y);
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
    paths[c.path_count] = {t.var, t.path, 0, 0, guard_chain_step(t.path), 0, {}, 0, 0, 0};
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
int fill_chain(GuardChain &c, RuleNode *first, int count, RuleNode **members,
               std::uint8_t *unit_member, GuardChainPath *paths, GuardChainTrigger *triggers,
               Pending *pending)
{
    c = GuardChain{};
    c.members = members;
    c.unit_member = unit_member;
    c.paths = paths;
    c.triggers = triggers;
    c.count = static_cast<std::uint8_t>(count);
    int n = 0, u = 0;
    RuleNode *x = first;
    for (int m = 0; m < count; ++m, x = x->next_sibling) {
        members[m] = x;
        const int units = units_of(x);
        for (int k = 0; k < units; ++k)
            unit_member[u + k] = static_cast<std::uint8_t>(m);
        const RuleGuard *g = x->guard;
        bool fixed = g == nullptr || x->control != nullptr || g->count > GUARD_CHAIN_MEMBERS;
        int first_pending = n;
        for (int i = 0; !fixed && i < g->count; ++i) {
            std::uint64_t bit = std::uint64_t{1} << (u + i);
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
            c.fixed_members |= unit_bits(u, units);
            n = first_pending;
        }
        if (g != nullptr)
            rule_guard_area[guard_index(x)].guard.chain = {&c, static_cast<std::uint8_t>(m),
                                                           static_cast<std::uint8_t>(u),
                                                           static_cast<std::uint8_t>(u + units)};
        u += units;
    }
    c.units = static_cast<std::uint8_t>(u);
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
    // The paths of one attribute first, those of one register together: the
    // matcher takes its structure once for them.
    auto deep = [](const GuardChainPath &a) { return a.step.attr < 0; };
    std::stable_sort(paths, paths + c.path_count,
                     [&](const GuardChainPath &a, const GuardChainPath &b) {
                         return deep(a) != deep(b) ? deep(b) : a.step.reg < b.step.reg;
                     });
    c.deep_from =
        static_cast<std::uint8_t>(std::find_if(paths, paths + c.path_count, deep) - paths);
    return t;
}

Pending pending_rows[GUARD_CHAIN_TRIGGERS];

// A head trigger under construction: (head path place, refusing, value).
struct HeadPending {
    std::uint8_t head;
    std::uint8_t refuse;
    std::int16_t value;
    std::uint64_t members;
};

bool head_pending_before(const HeadPending &a, const HeadPending &b)
{
    if (a.head != b.head)
        return a.head < b.head;
    return a.refuse != b.refuse ? a.refuse < b.refuse : a.value < b.value;
}

HeadPending head_pending_rows[GUARD_CHAIN_HEAD_TRIGGERS];

// The place of a head test's path among the chain's head paths, entered
// when new; -1 when there is no room.
int head_place(GuardChain &c, const DecodedInstr *d)
{
    for (int i = 0; i < c.head_count; ++i)
        if (c.heads[i].path == d->path)
            return i;
    if (c.head_count == c.head_room)
        return -1;
    c.heads[c.head_count] = {decoded_raw(d, 0), d->path, guard_chain_step(d->path), {}, {}, 0, 0};
    return c.head_count++;
}

// Enters one decided test of member `bit` as a head test: false when the
// matcher's result for it cannot be told from one path's node by the head
// paths' kinds of test (a test of several variables or of a register, a
// negated test of all of several values), or there is no room for it.
bool take_head_test(GuardChain &c, const DecodedInstr *d, std::uint64_t bit, int *pending)
{
    bool of_set = d->decide == RULE_SCREEN_SET || d->decide == RULE_SCREEN_UNSET;
    bool of_values = d->decide == RULE_SCREEN_ALL || d->decide == RULE_SCREEN_ANY;
    if (!head_form(d) || (!of_set && !of_values) || (of_values && d->test_form != 2))
        return false;
    if (of_values && *pending + own_values(decoded_const(d, 1)) > c.head_trigger_room)
        return false;
    int h = head_place(c, d);
    if (h < 0)
        return false;
    GuardChainHead &head = c.heads[h];
    if (of_set) {
        bool wants_value = (d->decide == RULE_SCREEN_SET) != (d->negated != 0);
        (wants_value ? head.set_members : head.unset_members) |= bit;
        c.member_heads[std::countr_zero(bit)] |= std::uint64_t{1} << h;
        return true;
    }
    const FeatureNode *k = decoded_const(d, 1);
    bool refuse = d->negated != 0;
    if (refuse && d->decide == RULE_SCREEN_ALL && k->values[1] >= 0)
        return false;
    (refuse ? head.refuse : head.need).members |= bit;
    for (const std::int16_t *v = k->values; *v >= 0; ++v)
        head_pending_rows[(*pending)++] = {static_cast<std::uint8_t>(h),
                                           static_cast<std::uint8_t>(refuse), *v, bit};
    c.member_heads[std::countr_zero(bit)] |= std::uint64_t{1} << h;
    return true;
}

// Takes the head paths of a chain from the decided tests after the first
// test of each section that may have them, up to the first test the matcher
// would call: any of them failing fails the section.
void take_heads(GuardChain &c)
{
    c.head_count = 0;
    c.head_members = 0;
    for (int u = 0; u < c.units; ++u)
        c.member_heads[u] = 0;
    int n = 0;
    for (int u = 0, k = 0; u < c.units && c.head_room > 0; ++u) {
        // k: the section of bit u in its member.
        k = u > 0 && c.unit_member[u - 1] == c.unit_member[u] ? k + 1 : 0;
        std::uint64_t bit = std::uint64_t{1} << u;
        const RuleNode *x = c.members[c.unit_member[u]];
        const DecodedInstr *first = head_list(x, k);
        if ((c.tried_members & bit) != 0 || first == nullptr || !guard_tests(x->guard)[k].exact)
            continue;
        for (const DecodedInstr *d = first + 1; !decoded_end(d) && d->decide != 0; ++d)
            if (take_head_test(c, d, bit, &n))
                c.head_members |= bit;
    }
    std::sort(head_pending_rows, head_pending_rows + n, head_pending_before);
    int t = 0;
    for (int i = 0; i < n; ++i) {
        const HeadPending &e = head_pending_rows[i];
        GuardChainValues &v = e.refuse ? c.heads[e.head].refuse : c.heads[e.head].need;
        if (v.trigger_count > 0 && c.head_triggers[t - 1].value == e.value) {
            c.head_triggers[t - 1].members |= e.members;
            continue;
        }
        if (v.trigger_count == 0)
            v.first_trigger = static_cast<std::uint16_t>(t);
        c.head_triggers[t++] = {e.value, e.members};
        ++v.trigger_count;
        v.value_bits |= guard_chain_value_bit(e.value);
    }
}

// The table of one run of a chain's triggers, in the free slots.
GuardTriggerHash hash_run(const GuardChainTrigger *run, int count)
{
    int used = 0;
    GuardTriggerHash h = guard_triggers_hash(run, count, trigger_slots + trigger_slot_fill,
                                             GUARD_TRIGGER_SLOTS - trigger_slot_fill, &used);
    trigger_slot_fill += used;
    return h;
}

// The tables of every run of a chain's triggers.
void hash_triggers(GuardChain &c)
{
    for (int k = 0; k < c.path_count; ++k) {
        GuardChainPath &p = c.paths[k];
        p.hash = p.trigger_count > 0 ? hash_run(c.triggers + p.first_trigger, p.trigger_count)
                                     : GuardTriggerHash{};
    }
    for (int k = 0; k < c.head_count; ++k)
        for (GuardChainValues *v : {&c.heads[k].need, &c.heads[k].refuse})
            v->hash = v->trigger_count > 0
                          ? hash_run(c.head_triggers + v->first_trigger, v->trigger_count)
                          : GuardTriggerHash{};
}

}  // namespace

GuardTriggerHash guard_triggers_hash(const GuardChainTrigger *run, int count,
                                     GuardChainTrigger *slots, int room, int *used)
{
    *used = 0;
    int bits = 1;
    while ((1 << bits) < 2 * count)
        ++bits;
    const int length = 1 << bits;
    if (count <= 0 || bits > 16 || length > room)
        return {};
    for (int i = 0; i < length; ++i)
        slots[i] = {-1, 0};
    const std::uint32_t mask = static_cast<std::uint32_t>(length - 1);
    const auto shift = static_cast<std::uint8_t>(32 - bits);
    for (int k = 0; k < count; ++k) {
        std::uint32_t i = (static_cast<std::uint32_t>(run[k].value) * GUARD_TRIGGER_HASH) >> shift;
        while (slots[i].value >= 0)
            i = (i + 1) & mask;
        slots[i] = run[k];
    }
    *used = length;
    return {slots, mask, shift};
}

GuardChainStep guard_chain_step(std::uint16_t path)
{
    const GuardPathSteps &s = guard_path_steps[path];
    return {static_cast<std::int16_t>(s.length == 1 ? s.attrs[0] : -1), s.reg, s.bucket};
}

void guard_chains_reset() { ranges = {}; }

void link_guard_chains(ModuleImage *image)
{
    for (int i = 0; i < image->node_count; ++i) {
        int g = guard_index(&image->nodes[i]);
        if (g >= 0)
            rule_guard_area[g].guard.chain = {nullptr, 0, 0, 0};
    }
    int id = image->image_id;
    if (ranges.chains[id] == 0) {
        ChainSize all = {0, 0, 0, 0, 0, 0, 0};
        each_chain(image, [&](RuleNode *first, int count) { all = all + size_of(first, count); });
        if (ranges.chain_fill + all.chains > GUARD_CHAINS ||
            ranges.member_fill + all.members > GUARD_CHAIN_ROWS ||
            ranges.unit_fill + all.units > GUARD_CHAIN_UNIT_ROWS ||
            ranges.path_fill + all.paths > GUARD_CHAIN_PATHS ||
            ranges.trigger_fill + all.triggers > GUARD_CHAIN_TRIGGERS) {
            ranges.chains[id] = -1;
        } else {
            ranges.chains[id] = ranges.chain_fill + 1;
            ranges.members[id] = ranges.member_fill;
            ranges.units[id] = ranges.unit_fill;
            ranges.paths[id] = ranges.path_fill;
            ranges.triggers[id] = ranges.trigger_fill;
            ranges.chain_fill += all.chains;
            ranges.member_fill += all.members;
            ranges.unit_fill += all.units;
            ranges.path_fill += all.paths;
            ranges.trigger_fill += all.triggers;
            // Without room for the head paths the chains are kept without them.
            ranges.heads[id] = -1;
            if (ranges.head_fill + all.heads <= GUARD_CHAIN_HEADS &&
                ranges.head_trigger_fill + all.head_triggers <= GUARD_CHAIN_HEAD_TRIGGERS) {
                ranges.heads[id] = ranges.head_fill;
                ranges.head_triggers[id] = ranges.head_trigger_fill;
                ranges.head_fill += all.heads;
                ranges.head_trigger_fill += all.head_triggers;
            }
        }
    }
    if (ranges.chains[id] < 0)
        return;
    int c = ranges.chains[id] - 1, m = ranges.members[id], u = ranges.units[id],
        p = ranges.paths[id], t = ranges.triggers[id], h = ranges.heads[id],
        ht = ranges.head_triggers[id];
    each_chain(image, [&](RuleNode *first, int count) {
        ChainSize s = size_of(first, count);
        GuardChain &chain = chains[c++];
        fill_chain(chain, first, count, &chain_members[m], &chain_unit_members[u], &chain_paths[p],
                   &chain_triggers[t], pending_rows);
        bool heads = h >= 0;
        chain.member_heads = &chain_member_heads[u];
        chain.heads = heads ? &chain_heads[h] : nullptr;
        chain.head_triggers = heads ? &chain_head_triggers[ht] : nullptr;
        chain.head_room = static_cast<std::uint16_t>(heads ? s.heads : 0);
        chain.head_trigger_room = static_cast<std::uint16_t>(heads ? s.head_triggers : 0);
        m += s.members;
        u += s.units;
        p += s.paths;
        t += s.triggers;
        if (heads) {
            h += s.heads;
            ht += s.head_triggers;
        }
    });
}

void guard_chains_take_screens()
{
    trigger_slot_fill = 0;
    for (int i = 0; i < ranges.chain_fill; ++i) {
        GuardChain &c = chains[i];
        c.tried_members = c.fixed_members;
        c.stamp = 0;
        for (int k = 0; k < c.path_count; ++k)
            c.paths[k].set_members = c.paths[k].unset_members = c.paths[k].set_or_unset = 0;
        for (int m = 0, u = 0; m < c.count; u += units_of(c.members[m]), ++m) {
            const RuleGuard *g = c.members[m]->guard;
            if ((c.fixed_members >> u & 1) != 0)
                continue;
            for (int k = 0; k < g->count; ++k) {
                const GuardTest &t = guard_tests(g)[k];
                std::uint64_t bit = std::uint64_t{1} << (u + k);
                // A test that is always called lets its member through.
                if (t.screen == 0) {
                    c.tried_members |= unit_bits(u, g->count);
                    break;
                }
                if (t.konst != nullptr)
                    continue;
                GuardChainPath *q = c.paths;
                while (q->var != t.var)
                    ++q;
                (t.screen == RULE_SCREEN_SET ? q->set_members : q->unset_members) |= bit;
                q->set_or_unset |= bit;
            }
        }
        take_heads(c);
        hash_triggers(c);
    }
}

void guard_chains_forget()
{
    for (int i = 0; i < ranges.chain_fill; ++i)
        chains[i].stamp = 0;
}
