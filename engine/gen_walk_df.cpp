// The depth-first walk of 'd' groups: a cursor of four constituents walks
// down the dependency links with the group's down list of modules and back
// up with its up list; the fired rules steer it (walk command, module
// command, list switch, up flag, climbs).
#include <initializer_list>

#include "engine/gen_driver.h"
#include "engine/gen_setup.h"
#include "engine/lifecycle.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"

namespace {

// Steers a cursor through the dependency links, trying the down list of modules on the way down
// and the up list on the way back. At each constituent run_rules_depth_first fires rules,
// df_advance carries out the walk command, df_switch_list the module command, and df_next moves on
// once the list is used up. The cursor, the walk stack, the list selector (1 down, 2 up) and the
// visited marks form one shared state: the stack holds the path from the start, and the marks
// decide which neighbours are still open.
GenDriverState &S = gen_driver_state;
DfCursor &C = gen_driver_state.df_cursor;

ChartItem *item_at(int n) { return n >= 0 && n < chart.item_count ? &chart.items[n] : nullptr; }

void push(int item)
{
    // A negative item or a full stack leaves everything as it was. The -1 is kept behind the top,
    // so the array needs one cell more than WALK_STACK_SIZE.
    if (item >= 0 && S.walk_count < WALK_STACK_SIZE) {
        S.walk_stack[S.walk_count++] = static_cast<std::int16_t>(item);
        S.walk_stack[S.walk_count] = -1;
    }
}

// Positions outside the path give -1, so near the start the cursor's previous fields simply become
// empty.
int stack_at(int i) { return i >= 0 && i < S.walk_count ? S.walk_stack[i] : -1; }

void set_visited(int item, int v)
{
    if (ChartItem *it = item_at(item))
        it->visited = static_cast<std::int16_t>(v);
}

// The PAIR registers are bound only where a rule names them.
void bind_or_clear(int n, int item)
{
    bool pairs = engine_state.generation_mode == 1 && gen_setup.pair_registers_named[n / 10];
    if (item >= 0) {
        bind_item_register(n, item);
        if (pairs)
            bind_pair_vars(n, item, 'f');
    } else {
        unbind_item_register(n);
        if (pairs)
            clear_pair_vars(n, 'f');
    }
}

// The restart of the walk: every mark cleared, the down list from the start.
void restart()
{
    // Marks go first, because df_cursor_start looks for the next neighbour and reads them.
    clear_visited();
    df_cursor_start();
}

// Length of a module list: the records before its empty record.
int list_length(RuleModule *list)
{
    int n = 0;
    while (list && n < GROUP_LIST_NAMES && list[n].first_child != nullptr)
        ++n;
    return n;
}

RuleModule *selected_list(const RuleGroup &g) { return S.list_selector == 2 ? g.second : g.first; }

int climb(int n)
{
    ChartItem *cur = item_at(C.current);
    if (S.climb_direction == gen_vocab.sym_f && S.climb_flag == 1) {
        // Daughters marked 2 keep that mark through the reset further down, which touches marks of
        // 1 only.
        for (const std::int16_t *d = cur ? cur->daughters : nullptr; d && *d > 0; ++d)
            if (item_at(*d) && item_at(*d)->visited == 1)
                item_at(*d)->visited = 2;
    } else if (S.climb_direction == gen_vocab.sym_f) {
        df_unmark_subtree(C.current);
    }
    // Climbing as far as the start or beyond begins the walk anew: with 3 items on the stack, 3
    // levels restart and 2 do not.
    if (S.walk_count <= n) {
        restart();
        return C.current;
    }
    int popped_from = S.walk_count - n;
    // With stack 2, 5, 7, 9 and n = 2 the count becomes 2, so current is 5, previous is 2 and
    // before_previous is -1.
    S.walk_count -= n;
    C.current = static_cast<std::int16_t>(stack_at(S.walk_count - 1));
    C.previous = static_cast<std::int16_t>(stack_at(S.walk_count - 2));
    C.before_previous = static_cast<std::int16_t>(stack_at(S.walk_count - 3));
    if (S.climb_direction == gen_vocab.sym_f) {
        S.list_selector = 1;
        // The popped cells still hold their items, so their marks can be taken off and the down
        // list can enter them again. The cells must not be wiped before this loop.
        for (int i = popped_from; i < popped_from + n && S.walk_stack[i] >= 0; ++i)
            if (item_at(S.walk_stack[i]) && item_at(S.walk_stack[i])->visited == 1)
                item_at(S.walk_stack[i])->visited = 0;
    } else {
        S.list_selector = 2;
    }
    C.next = static_cast<std::int16_t>(stack_at(S.walk_count));
    if (!item_is_daughter(C.next, C.current))
        C.next = static_cast<std::int16_t>(df_next_neighbour());
    for (int i = S.walk_count; i <= S.walk_count + n && i <= WALK_STACK_SIZE; ++i)
        S.walk_stack[i] = -1;
    // Marking the neighbour keeps the up list from descending into it.
    if (S.climb_direction == gen_vocab.sym_b && C.next >= 0)
        set_visited(C.next, 1);
    return C.current;
}

}  // namespace

// Leaves the visited marks alone; callers clear them first. The selector and current must be set
// before the last line, since df_next_neighbour reads both.
void df_cursor_start()
{
    S.list_selector = 1;
    S.walk_count = 0;
    push(S.gen_walk_start);
    C.current = static_cast<std::int16_t>(S.gen_walk_start);
    C.previous = C.before_previous = -1;
    C.next = static_cast<std::int16_t>(df_next_neighbour());
}

void bind_df_registers()
{
    set_visited(C.current, 1);
    reset_local_registers(3);
    bind_or_clear(0, C.current);
    bind_or_clear(10, C.next);
    bind_or_clear(20, C.previous);
    bind_or_clear(30, C.before_previous);
    // Registers 90 to 99 are loaded from the frame at the present call depth, saved[0] into 90 and
    // so on.
    const RuleCallFrame &f = ruleset_driver.frames[ruleset_driver.call_depth];
    for (int i = 0; i < 10; ++i)
        var_register_at(90 + i).fs = f.saved[i];
}

// Tries dependents, then heads, and returns the first open item, or -1. Links for which
// item_is_mother(b, C.current) holds are skipped, so going back up is left to the stack. On the
// down list a visited daughter is unmarked with its subtree and returned, to be walked again.
int df_next_neighbour()
{
    ChartItem *it = item_at(C.current);
    if (it == nullptr)
        return -1;
    for (const std::int16_t *l : {it->dependents, it->heads})
        for (; l && *l >= 0; ++l) {
            int b = *l;
            ChartItem *bi = item_at(b);
            if (bi == nullptr || item_is_mother(b, C.current))
                continue;
            if (bi->visited == 0)
                return b;
            if (S.list_selector == 1 && item_is_mother(C.current, b)) {
                df_unmark_subtree(b);
                return b;
            }
        }
    return -1;
}

void df_unmark_subtree(int a)
{
    ChartItem *it = item_at(a);
    if (it == nullptr || it->visited == 0)
        return;
    // The mark is cleared before descending and unmarked items end the recursion, so cycles
    // terminate. Neither mothers nor the cursor's current item are entered.
    it->visited = 0;
    for (const std::int16_t *l : {it->dependents, it->heads})
        for (; l && *l >= 0; ++l)
            if (!item_is_mother(*l, a) && *l != C.current)
                df_unmark_subtree(*l);
}

int df_next()
{
    set_visited(C.current, 1);
    if (S.list_selector == 1) {
        // With no neighbour left the cursor stays put and the up list takes over at the same
        // constituent.
        if (C.next < 0) {
            C.next = static_cast<std::int16_t>(df_next_neighbour());
            if (C.next < 0)
                S.list_selector = 2;
        } else if (S.up_flag == 1 || !item_in_links(C.next, C.current)) {
            S.list_selector = 2;
            // The neighbour is pushed without being entered, so that the later pop finds it on
            // top: stack 2, 5 with next 7 becomes 2, 5, 7, and popping leaves current at 5.
            push(C.next);
        } else {
            push(C.next);
            C.before_previous = C.previous;
            C.previous = C.current;
            C.current = C.next;
            C.next = static_cast<std::int16_t>(df_next_neighbour());
        }
        return C.current;
    }
    // On the up list an open neighbour turns the walk down again before anything is popped.
    C.next = static_cast<std::int16_t>(df_next_neighbour());
    if (C.next >= 0) {
        S.list_selector = 1;
        return C.current;
    }
    // Just the start is left, so the walk is over; the caller tests for this -1.
    if (S.walk_count <= 1)
        return -1;
    // The item being left becomes next and the one below it current: stack 2, 5, 7 gives next 7,
    // current 5, previous 2. The fields are read before the count drops.
    C.next = static_cast<std::int16_t>(stack_at(S.walk_count - 1));
    C.current = static_cast<std::int16_t>(stack_at(S.walk_count - 2));
    C.previous = static_cast<std::int16_t>(stack_at(S.walk_count - 3));
    C.before_previous = static_cast<std::int16_t>(stack_at(S.walk_count - 4));
    S.walk_stack[--S.walk_count] = -1;
    return C.current;
}

int df_advance()
{
    SymbolId cmd = S.walk_command;
    if (cmd == gen_vocab.cmd_n)
        return df_next();
    if (cmd == gen_vocab.cmd_a) {
        // The cursor stays, but a neighbour that is no longer linked to current is dropped. With
        // the up flag set, a linked neighbour is pushed as already passed.
        if (C.next >= 0 && item_in_links(C.next, C.current)) {
            if (S.up_flag == 1) {
                S.list_selector = 2;
                push(C.next);
            }
        } else {
            C.next = -1;
            if (S.up_flag == 1)
                S.list_selector = 2;
        }
        return C.current;
    }
    if (cmd == gen_vocab.cmd_r) {
        restart();
        return C.current;
    }
    // A plain number from 0 to 998 is the count of levels to climb; the named commands are
    // compared before it.
    if (cmd >= 0 && cmd <= 998)
        return climb(cmd);
    return -100;
}

int df_switch_list(int k)
{
    if (S.list_switch == gen_vocab.sym_f && S.list_selector == 2) {
        S.list_selector = 1;
        // Going back down reopens the neighbour's subtree; the opposite switch marks the neighbour
        // so that it is passed over.
        df_unmark_subtree(C.next);
    } else if (S.list_switch == gen_vocab.sym_b && S.list_selector == 1) {
        S.list_selector = 2;
        set_visited(C.next, 1);
    }
    if (S.module_command == gen_vocab.cmd_n)
        return k + 1;
    // Module commands count from 1: command 3 selects index 2. The index applies to the list
    // chosen after the switch.
    return S.module_command - 1;
}

int run_rules_depth_first(const RuleGroup &g)
{
    RuleModule *list = g.first;
    clear_visited();
    df_cursor_start();
    S.group_end_flag = 0;
    S.repeat_item = -1;
    for (;;) {
        int k = 0;
        bool advance = false;
        while (!advance) {
            // One module of the current list at the current constituent.
            if (k < 0 || k >= list_length(list))
                break;
            RuleModule *m = &list[k];
            RuleNode *start = m, *entry = m;
            ruleset_driver.call_depth = 0;
            // Saved registers are emptied for each module start, so nothing left by an earlier run
            // shows up in registers 90 to 99.
            for (FeatureStruct *&f : ruleset_driver.frames[0].saved)
                f = nullptr;
            for (;;) {
                if (walk_item_links(C.current) != 1 || walk_guard(C.current) != 1)
                    return -100;
                match_stack_reset();
                S.walk_command = gen_vocab.cmd_a;
                // Kept to notice whether the firing or the move changes the list; after such a
                // change k restarts at 0, as an index into the old list means nothing in the new
                // one.
                int selector = S.list_selector;
                S.module_command = -1;
                S.up_flag = 0;
                bind_df_registers();
                RuleNode *leaf = nullptr;
                int fired = walk_fire(start, entry, &leaf);
                if (fired == WALK_NO_RULE) {
                    k = S.list_selector == selector ? k + 1 : 0;
                    list = selected_list(g);
                    advance = k >= GROUP_LIST_NAMES;
                    break;
                }
                if (fired != WALK_FIRED)
                    return fired;
                if (df_advance() < 0)
                    return 1;
                list = selected_list(g);
                if (S.module_command >= 0) {
                    k = df_switch_list(k);
                    list = selected_list(g);
                    advance = k >= GROUP_LIST_NAMES;
                    break;
                }
                RuleControl *blk = leaf->control;
                int mode = blk ? blk->change_jump_mode : 0;
                bool changed = S.list_selector != selector;
                // Without a jump k stays as it is, so the same module runs again from its root at
                // the constituent the cursor now has; it gives way when no rule fires. A mode 10
                // return is followed even if the list changed.
                if (mode == 0 || (mode != 10 && changed)) {
                    if (changed)
                        k = 0;
                    break;
                }
                if (follow_walk_control(m, leaf, &start, &entry) != 1) {
                    // A failed return is an error, while another jump that cannot be followed just
                    // ends the work at this constituent.
                    if (mode == 10)
                        return -100;
                    advance = true;
                    break;
                }
            }
        }
        if (df_next() == -1)
            return 1;
        list = selected_list(g);
    }
}
