// Generation driver: runs the rule groups of RSETF in number order over the
// constituents of the chart, each group walking them its own way ('b'
// bottom-up, 'd' depth-first with a down and an up module list, 't' over the
// ordered generation units, 'f' attribute filter), then resolves the
// alignment links of the output words.  The generation built-ins steer the
// walks through the state below.
#pragma once
#include <cstdint>

#include "analysis/chart.h"
#include "engine/limits.h"
#include "engine/rule_module.h"
#include "engine/symbols.h"

struct FeatureStruct;
struct RuleGroup;

// Depth-first cursor: constituent numbers, -1 none.
struct DfCursor {
    std::int16_t current;
    std::int16_t next;
    std::int16_t previous;
    std::int16_t before_previous;
};

// A return point of the ordered walk's own stack.
struct WalkReturn {
    int mode;
    RuleNode *entry;
    RuleNode *start;
};

struct GenDriverState {
    std::int32_t walk_start;                 // where the walks start (slot 83 may set it)
    std::int16_t walk_stack[WALK_STACK_SIZE + 1];
    int walk_count;
    SymbolId walk_command;                   // "A", "N", "R" or a number 0..998 (slot 230)
    std::int16_t group_end_flag;             // slot 273: end the running group with success
    DfCursor df_cursor;
    std::int16_t list_selector;              // 1 down list, 2 up list
    SymbolId module_command;                 // -1, "N" or a module number (slot 231)
    SymbolId list_switch;                    // "F" or "B" (slot 231)
    std::int16_t up_flag;                    // slot 227
    SymbolId climb_direction;                // "F" or "B" (slot 230)
    std::int16_t climb_flag;
    std::int16_t gen_units[CHART_MAX_ITEMS + 1];  // ordered generation units, -1-ended
    std::int16_t gen_unit_pos;
    WalkReturn returns[WALK_CALL_DEPTH];
    int return_count;
    std::uint8_t marks_reset_flag;
    // Guards against walks that never end.
    int repeat_item;
    int repeat_count;
    long steps;
};
extern GenDriverState gen_driver_state;

// Symbols the driver compares with; looked up when generation starts.
struct GenVocab {
    SymbolId pair, phase, hdord, ssord, ordid;
    SymbolId cmd_a, cmd_n, cmd_r, sym_f, sym_b, minus_one;
};
extern GenVocab gen_vocab;
int gen_vocab_init();

// Resets the driver state (tests).
void gen_driver_reset();

int run_rule_phases();
int run_rules_bottom_up(const RuleGroup &group);
int run_rules_depth_first(const RuleGroup &group);
int run_rules_ordered(const RuleGroup &group);
void filter_attributes(const RuleGroup &group);

void push_unvisited_neighbours();
void bind_walk_registers();
int choose_pair_start();
int climb_to_root(int item);
void df_cursor_start();
void bind_df_registers();
int df_switch_list(int k);
int df_advance();
int df_next();
int df_next_neighbour();
void df_unmark_subtree(int item);
void reset_visit_marks();
int check_item_links(int item);
int sort_unique_ids(std::int16_t *list, int count);
int order_generation_units();
int order_generation_subtree(int item);
int number_generation_units();
int bind_unit_registers();
int bind_register_pair(int n, int item);
void clear_register_pair(int n);
void collect_reachable(int item, std::int16_t *out, int *count);
void fs_keep_attrs(FeatureStruct *fs, const SymbolId *list);

// Helpers shared by the walks.
void clear_visited();
bool item_is_mother(int item, int of);     // item among the mothers of `of`
bool item_is_daughter(int item, int of);
bool item_in_links(int item, int of);      // among `of`'s dependents or heads
void bind_item_register(int n, int item);  // fs, both item numbers, bound 1
void unbind_item_register(int n);
// Follows the fired leaf's control in a 'b' or 'd' walk: 1, or -100.
int follow_walk_control(RuleModule *module, RuleNode *leaf, RuleNode **start, RuleNode **entry);
// Matches at the walk's position and runs the fired rule's actions:
// WALK_FIRED with the leaf, WALK_NO_RULE when no rule fired, otherwise the
// walk's result (1 ended by the end flag, -100).
constexpr int WALK_FIRED = 2;
constexpr int WALK_NO_RULE = 3;
int walk_fire(RuleNode *start, RuleNode *entry, RuleNode **leaf);
// Counts one step on `item`; -100 when a walk repeats without end.
int walk_guard(int item);
