// Generation driver: the phases, the bottom-up walk, the ordered-unit walk,
// the attribute filter and the helpers they share.  The depth-first walk is
// in gen_walk_df.cpp.
#include "engine/gen_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/case_frame.h"
#include "builtins/gen_output.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "engine/gen_setup.h"
#include "engine/lifecycle.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/dep_links.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"
#include "platform/message_box.h"

namespace {

GenDriverState &S = gen_driver_state;

SymbolId intern_name(const char *name)
{
    SymbolId id = -1;
    return sym_intern(name, &id) >= 0 ? id : -1;
}

ChartItem *item_at(int n) { return n >= 0 && n < chart.item_count ? &chart.items[n] : nullptr; }

bool in_list(const std::int16_t *list, int v)
{
    if (list)
        for (; *list >= 0; ++list)
            if (*list == v)
                return true;
    return false;
}

bool on_walk_stack(int item)
{
    for (int i = 0; i < S.walk_count; ++i)
        if (S.walk_stack[i] == item)
            return true;
    return false;
}

void walk_push(int item)
{
    if (S.walk_count < WALK_STACK_SIZE) {
        S.walk_stack[S.walk_count++] = static_cast<std::int16_t>(item);
        S.walk_stack[S.walk_count] = -1;
    }
}

void walk_pop()
{
    if (S.walk_count > 0)
        S.walk_stack[--S.walk_count] = -1;
}

int walk_top(int below = 0)
{
    int i = S.walk_count - 1 - below;
    return i >= 0 ? S.walk_stack[i] : -1;
}

void empty_saved(int depth)
{
    for (FeatureStruct *&f : ruleset_driver.frames[depth].saved)
        f = nullptr;
}

// The number of a symbol used as a sort key or a PAIR value.
int symbol_number(SymbolId id) { return id < 0 ? -1 : sym_to_number(id); }

}  // namespace

int gen_vocab_init()
{
    GenVocab &v = gen_vocab;
    v.pair = intern_name("PAIR");
    v.phase = intern_name("PHASE");
    v.hdord = intern_name("HDORD");
    v.ssord = intern_name("SSORD");
    v.ordid = intern_name("ORDID");
    v.cmd_a = intern_name("A");
    v.cmd_n = intern_name("N");
    v.cmd_r = intern_name("R");
    v.sym_f = intern_name("F");
    v.sym_b = intern_name("B");
    v.minus_one = intern_name("-1");
    return 1;
}

void gen_driver_reset()
{
    std::memset(&gen_driver_state, 0, sizeof gen_driver_state);
    S.gen_walk_start = -1;
    S.walk_stack[0] = -1;
    S.gen_order_list[0] = -1;
    S.module_command = -1;
    S.df_cursor = {-1, -1, -1, -1};
    S.list_selector = 1;
}

void clear_visited()
{
    for (int i = 0; i < chart.item_count; ++i)
        chart.items[i].visited = 0;
}

bool item_is_mother(int item, int of)
{
    ChartItem *it = item_at(of);
    if (it == nullptr || it->mothers == nullptr)
        return false;
    for (const std::int16_t *m = it->mothers; *m > 0; ++m)
        if (*m == item)
            return true;
    return false;
}

bool item_is_daughter(int item, int of)
{
    ChartItem *it = item_at(of);
    if (it == nullptr || it->daughters == nullptr)
        return false;
    for (const std::int16_t *d = it->daughters; *d > 0; ++d)
        if (*d == item)
            return true;
    return false;
}

bool item_in_links(int item, int of)
{
    ChartItem *it = item_at(of);
    return it && (in_list(it->dependents, item) || in_list(it->heads, item));
}

int walk_guard(int item)
{
    if (++S.steps > WALK_STEP_LIMIT)
        return -100;
    if (item == S.repeat_item) {
        if (++S.repeat_count >= WALK_REPEAT_LIMIT)
            return -100;
    } else {
        S.repeat_item = item;
        S.repeat_count = 0;
    }
    return 1;
}

int walk_fire(RuleNode *start, RuleNode *entry, RuleNode **leaf)
{
    *leaf = rule_match(start, entry, 3);
    if (*leaf == nullptr) {
        if (S.group_end_flag == 1)
            return 1;
        return match_state.result == -100 ? -100 : WALK_NO_RULE;
    }
    if (S.group_end_flag == 1)
        return 1;
    if (rule_exec_actions(3) != 1)
        return S.group_end_flag == 1 ? 1 : -100;
    return WALK_FIRED;
}

namespace {

// The length of a list ended by a value of at most `end`; -1 when it reaches
// the chart's capacity without an end.
int link_count(const std::int16_t *list, int end)
{
    int n = 0;
    for (; list && list[n] > end; ++n)
        if (n >= CHART_MAX_ITEMS)
            return -1;
    return n;
}

// How many of the first `n` values are `v`.
int count_of(const std::int16_t *list, int n, int v)
{
    int seen = 0;
    for (int i = 0; i < n; ++i)
        seen += list[i] == v;
    return seen;
}

// The length of a list ended by a negative value that holds, in order, the
// values of a list ended by 0 or less (none of them 0); -1 when it does not.
int same_in_order(const std::int16_t *list, const std::int16_t *ended_by_zero)
{
    if (list == nullptr || ended_by_zero == nullptr)
        return link_count(list, -1) == 0 && link_count(ended_by_zero, 0) == 0 ? 0 : -1;
    int n = 0;
    while (n < CHART_MAX_ITEMS && list[n] > 0 && list[n] == ended_by_zero[n])
        ++n;
    return list[n] < 0 && ended_by_zero[n] <= 0 ? n : -1;
}

// No value of the first n is among those before it.
bool all_different(const std::int16_t *list, int n)
{
    for (int i = 1; i < n; ++i)
        if (count_of(list, i, list[i]) != 0)
            return false;
    return true;
}

}  // namespace

int sort_unique_ids(std::int16_t *list, int count)
{
    // The smallest of the rest for each place; a value twice then stands
    // next to itself.
    for (int i = 0; i < count; ++i) {
        int least = i;
        for (int j = i + 1; j < count; ++j)
            if (list[j] < list[least])
                least = j;
        std::swap(list[i], list[least]);
        if (i > 0 && list[i] == list[i - 1])
            return -100;
    }
    return 1;
}

int check_item_links(int a)
{
    ChartItem *it = item_at(a);
    if (it == nullptr)
        return -100;
    // The dependents and heads (ended by a negative value) must be the
    // daughters and mothers (ended by 0 or less) as sets, each value once
    // on each side.  Usually the dependents are the daughters and the heads
    // the mothers, in the same order: then only a value twice is a fault.
    int nd = same_in_order(it->dependents, it->daughters);
    int nh = nd < 0 ? -1 : same_in_order(it->heads, it->mothers);
    if (nd >= 0 && nh >= 0 && nd + nh <= CHART_MAX_ITEMS) {
        if (!all_different(it->dependents, nd) || !all_different(it->heads, nh))
            return -100;
        for (int i = 0; i < nh; ++i)
            if (count_of(it->dependents, nd, it->heads[i]) != 0)
                return -100;
        return 1;
    }
    // Otherwise both sides, of one length, sorted must be the same list.
    nd = link_count(it->dependents, -1);
    nh = link_count(it->heads, -1);
    int ng = link_count(it->daughters, 0), nm = link_count(it->mothers, 0);
    if (nd < 0 || nh < 0 || ng < 0 || nm < 0 || nd + nh != ng + nm || nd + nh > CHART_MAX_ITEMS)
        return -100;
    std::int16_t one[CHART_MAX_ITEMS], two[CHART_MAX_ITEMS];
    std::copy_n(it->dependents, nd, one);
    std::copy_n(it->heads, nh, one + nd);
    std::copy_n(it->daughters, ng, two);
    std::copy_n(it->mothers, nm, two + ng);
    int n = nd + nh;
    if (sort_unique_ids(one, n) != 1 || sort_unique_ids(two, n) != 1)
        return -100;
    return std::equal(one, one + n, two) ? 1 : -100;
}

int walk_item_links(int a)
{
    if (!S.links_kept || a < 0 || a >= chart.item_count)
        return check_item_links(a);
    std::uint8_t &kept = S.link_check[a];
    if (kept == 0)
        kept = check_item_links(a) == 1 ? 1 : 2;
    return kept == 1 ? 1 : -100;
}

int follow_walk_control(RuleModule *module, RuleNode *leaf, RuleNode **start, RuleNode **entry)
{
    RuleControl *blk = leaf ? leaf->control : nullptr;
    int mode = blk ? blk->change_jump_mode : 0;
    RuleSetDriver &d = ruleset_driver;
    if (mode == 0) {
        *start = *entry = module;
        return 1;
    }
    if (mode == 10) {
        if (--d.call_depth < 0)
            return -100;
        *entry = d.frames[d.call_depth].resume_entry;
        *start = d.frames[d.call_depth].resume_start;
        return 1;
    }
    if (mode == 1 || mode == 3) {
        if (rule_find_resume(start, entry) != 1)
            return -100;
    } else {
        *entry = blk->change_jump_entry;
        *start = blk->change_jump_start;
    }
    if (mode < 3 || mode == 10)
        return 1;
    // A push: the return point comes from the return block after blk.
    const RuleControl *ret = blk + 1;
    RuleNode *rs = nullptr, *re = nullptr;
    if (ret->change_jump_mode == 3) {
        if (rule_find_resume(&rs, &re) != 1)
            return -100;
    } else {
        re = ret->change_jump_entry;
        rs = ret->change_jump_start;
    }
    RuleCallFrame &f = d.frames[d.call_depth];
    f.resume_entry = re;
    f.resume_start = rs;
    for (int i = 0; i < 10; ++i)
        f.saved[i] = var_registers[90 + i].fs;
    if (++d.call_depth >= WALK_CALL_DEPTH)
        return -100;
    empty_saved(d.call_depth);
    return 1;
}

void bind_walk_registers()
{
    reset_local_registers(3);
    // The PAIR registers are bound only where a rule names them.
    const std::uint8_t *named = gen_setup.pair_registers_named;
    bool pairs = engine_state.generation_mode == 1;
    bind_item_register(0, walk_top());
    if (pairs && named[0])
        bind_pair_vars(0, walk_top(), 'f');
    int below = walk_top(1);
    if (below >= 0) {
        bind_item_register(20, below);
        if (pairs && named[2])
            bind_pair_vars(20, below, 'f');
    } else {
        unbind_item_register(20);
        if (named[2])
            clear_pair_vars(20, 'f');
    }
    const RuleCallFrame &f = ruleset_driver.frames[ruleset_driver.call_depth];
    for (int i = 0; i < 10; ++i)
        var_register_at(90 + i).fs = f.saved[i];
}

namespace {

// The first item of a link list that the walk goes on to from item a: one
// not visited yet (or with two mothers, walked under each), not on the walk
// stack and not a mother of a; -1 when there is none.  The neighbour's own
// marks are read first, as they rule out most.
[[gnu::always_inline]] inline int unvisited_neighbour(const std::int16_t *l, int a)
{
    for (; l && *l >= 0; ++l) {
        int b = *l;
        const ChartItem *bi = item_at(b);
        if (bi == nullptr)
            continue;
        if (bi->visited != 0 && !(bi->mothers && bi->mothers[0] != 0 && bi->mothers[1] != 0))
            continue;
        if (!on_walk_stack(b) && !item_is_mother(b, a))
            return b;
    }
    return -1;
}

}  // namespace

void push_unvisited_neighbours()
{
    for (;;) {
        int a = walk_top();
        ChartItem *it = item_at(a);
        if (it == nullptr)
            return;
        int found = unvisited_neighbour(it->dependents, a);
        if (found < 0)
            found = unvisited_neighbour(it->heads, a);
        if (found < 0 || S.walk_count >= WALK_STACK_SIZE)
            return;
        walk_push(found);
    }
}

int run_rules_bottom_up(const RuleGroup &g)
{
    clear_visited();
    ruleset_driver.call_depth = 0;
    empty_saved(0);
    S.group_end_flag = 0;
    RuleModule *m = g.first;
    if (m == nullptr || m->first_child == nullptr)
        return 1;
    if (S.gen_walk_start < 0)
        return -100;
    RuleNode *start = m, *entry = m;
    S.walk_count = 0;
    walk_push(S.gen_walk_start);
    push_unvisited_neighbours();
    S.repeat_item = -1;
    for (;;) {
        int cur = walk_top();
        if (walk_item_links(cur) != 1 || walk_guard(cur) != 1)
            return -100;
        match_stack_reset();
        chart.items[cur].visited = 1;
        S.walk_command = gen_vocab.cmd_a;
        bind_walk_registers();
        RuleNode *leaf = nullptr;
        int r = walk_fire(start, entry, &leaf);
        if (r != WALK_FIRED)
            return r == WALK_NO_RULE ? -1 : r;
        if (S.walk_command == gen_vocab.cmd_n) {
            if (S.walk_count == 1)
                return 1;
            walk_pop();
            push_unvisited_neighbours();
        }
        if (follow_walk_control(m, leaf, &start, &entry) != 1)
            return -100;
    }
}

void reset_visit_marks()
{
    S.marks_reset_flag = 1;
    for (int i = 0; i < chart.item_count; ++i)
        chart.items[i].readings = -1;
    cf_reset_pools();
}

int climb_to_root(int a)
{
    for (;;) {
        ChartItem *it = item_at(a);
        if (it == nullptr)
            return -1;
        it->visited = 1;
        int up = it->heads && it->heads[0] >= 0 ? it->heads[0] : -1;
        if (up < 0) {
            S.gen_walk_start = a;
            return a;
        }
        ChartItem *u = item_at(up);
        if (u == nullptr || u->visited)
            return -1;
        a = up;
    }
}

int choose_pair_start()
{
    ChartItem *it = item_at(S.gen_walk_start);
    FeatureNode *pair = it ? fs_get(it->structure, gen_vocab.pair) : nullptr;
    if (pair == nullptr || pair->values == nullptr)
        return -100;
    for (const SymbolId *v = pair->values; *v >= 0; ++v) {
        if (*v == gen_vocab.minus_one)
            continue;
        int n = symbol_number(*v);
        if (n < 0 || n >= CHART_MAX_ITEMS)
            return -100;
        clear_visited();
        if (climb_to_root(n) >= 0)
            return 1;
    }
    return -100;
}

namespace {

// PHASE of register 60 selects the groups that run; none selects all.
bool group_selected(int n)
{
    FeatureNode *phase = fs_get(var_registers[60].fs, gen_vocab.phase);
    if (phase == nullptr || phase->values == nullptr || phase->values[0] < 0)
        return true;
    for (const SymbolId *v = phase->values; *v >= 0; ++v)
        if (symbol_number(*v) == n)
            return true;
    return false;
}

}  // namespace

namespace {

int run_groups()
{
    clear_register_items();
    S.gen_walk_start = dep_links.root_item;
    for (int n = GEN_FIRST_GROUP; n <= GEN_LAST_GROUP; ++n) {
        if (!group_selected(n))
            continue;
        if (n == 20)
            reset_visit_marks();
        if (n == 80 && engine_state.generation_mode == 1 && choose_pair_start() == -100)
            return -100;
        int gi = gen_setup.group_map[n];
        if (gi < 0)
            continue;
        const RuleGroup &g = gen_setup.groups[gi];
        S.steps = 0;
        int r = 1;
        switch (g.kind) {
        case 'b':
            reset_registers(3);
            r = run_rules_bottom_up(g);
            break;
        case 'd':
            reset_registers(3);
            r = run_rules_depth_first(g);
            break;
        case 't':
            reset_registers(3);
            r = run_rules_ordered(g);
            break;
        case 'f':
            filter_attributes(g);
            break;
        default:
            break;
        }
        if (r != 1)
            return -100;
    }
    align_resolve_links();
    return 1;
}

}  // namespace

int run_rule_phases()
{
    gen_output_reset_sentence();
    // The link checks of the last sentence are dropped; this sentence keeps
    // its own only when no rule can change a link.
    S.links_kept = gen_setup.rules_keep_links;
    if (S.links_kept)
        std::memset(S.link_check, 0, chart.item_count > 0 ? chart.item_count : 0);
    int r = run_groups();
    S.links_kept = 0;
    return r;
}
