// Shared set-up of the rule interpreter tests: fresh engine state, the tiny
// test routines the test grammars call by slot number, and hand-built
// charts.
#pragma once
#include <vector>

#include "interpreter/rule_module.h"

// Test routines, by slot:
//   @1 hold, @2 fail, @3 answers -999, @4 answers -100,
//   @5 ($v, {n}) iterator binding $v to the items 1..n in turn,
//   @6 ($v, {k}) holds when $v holds item k,
//   @7 ({k}) appends k to the log, @8 () raises the end flag,
//   @9 ({cell}) sets the restart cell, @10 ({field, value}) sets a PendingEdit field,
//   @11 ({k}) holds when the step counter is k, @12 () advances the step counter.
struct RuleTestState {
    std::vector<int> log;
    int step;
    int iterator_calls;
};
extern RuleTestState rule_test;

// Resets every module of the interpreter and installs the test routines.
void rule_env_reset();

// Builds a chart of n word cells chained under the head (cell k holds item
// k, whose structure has NID k); returns 1.
int build_chain_chart(int n);

// The module names of the engine, by their index.
int module_name_index(const char *name);

// Generated images of the test grammars.
extern ModuleImage zr_image_choice_in_list, zr_image_choice_across_nodes, zr_image_second_section,
    zr_image_negated, zr_image_all_fail, zr_image_fatal_negated, zr_image_else_jump,
    zr_image_actions, zr_image_mode_restart, zr_image_mode_resume, zr_image_mode_jump,
    zr_image_mode_push_resume, zr_image_mode_push_jump, zr_image_mode_push_n,
    zr_image_mode_pop_unpushed, zr_image_call_main, zr_image_call_callee, zr_image_endless,
    zr_image_merge_restart, zr_image_single, zr_image_wide_exhausted, zr_image_japanese_constant,
    zr_image_guard, zr_image_guard_set, zr_image_exact_tests, zr_image_guard_run,
    zr_image_guard_mixed, zr_image_unbound_path, zr_image_decided_choice, zr_image_held_test,
    zr_image_guard_second, zr_image_guard_wide, zr_image_guard_chain, zr_image_guard_deep,
    zr_image_decided_vars, zr_image_guard_run_slots, zr_image_guard_heads, zr_image_guard_paths,
    zr_image_guard_chain_pair, zr_image_guard_sections, zr_image_bare_nodes;
