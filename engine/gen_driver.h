// Generation driver: runs the rule groups of RSETF in number order over the
// constituents of the chart, each group walking them its own way ('b'
// bottom-up, 'd' depth-first with a down and an up module list, 't' over the
// ordered generation units, 'f' attribute filter), then resolves the
// alignment links of the output words.  The generation built-ins steer the
// walks through the state of builtins/gen_state.h.
#pragma once
#include <cstdint>

#include "builtins/gen_state.h"
#include "core/chart.h"
#include "core/limits.h"
#include "core/symbols.h"
#include "interpreter/rule_module.h"

struct FeatureStruct;
struct RuleGroup;

// Looks up the symbols of gen_vocab; called when generation starts.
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
// Sorts the ids ascending in place: 1, or -100 for an id found twice.
int sort_unique_ids(std::int16_t *list, int count);
int check_item_links(int item);
// check_item_links as the walks ask it: while the generation of a sentence
// keeps links (gen_driver_state.links_kept), each constituent is checked
// once and the answer kept.
int walk_item_links(int item);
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
bool item_is_mother(int item, int of);  // item among the mothers of `of`
bool item_is_daughter(int item, int of);
bool item_in_links(int item, int of);  // among `of`'s dependents or heads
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
