// Variable and control routines: tests on rule variables, binding a
// variable to a constituent by number, reading and copying bindings, a
// fresh structure for a global variable, storing values into a variable,
// unbinding; the constant answers and two switches that nothing reads.
#pragma once

#include "interpreter/builtin_dispatch.h"

#include <cstdint>

std::int32_t bi_var_all_bound(BuiltinArgs *a);
std::int32_t bi_var_same_item(BuiltinArgs *a);
std::int32_t bi_var_copy_binding(BuiltinArgs *a);
std::int32_t bi_var_is_one_input(BuiltinArgs *a);
std::int32_t bi_var_bind_item(BuiltinArgs *a);
std::int32_t bi_var_get_item(BuiltinArgs *a);
std::int32_t bi_var_new_global(BuiltinArgs *a);
std::int32_t bi_var_store_attrs(BuiltinArgs *a);
std::int32_t bi_var_clear(BuiltinArgs *a);

std::int32_t bi_ctrl_true_s15(BuiltinArgs *a);
std::int32_t bi_ctrl_true_s21(BuiltinArgs *a);
std::int32_t bi_ctrl_true_s97(BuiltinArgs *a);
std::int32_t bi_ctrl_true_s146(BuiltinArgs *a);
std::int32_t bi_ctrl_fail(BuiltinArgs *a);
std::int32_t bi_ctrl_set_cat_flags(BuiltinArgs *a);
std::int32_t bi_ctrl_set_window_mode(BuiltinArgs *a);

// The words of the two switches (slots 136 and 145); nothing reads them.
struct VarControlState {
    std::int16_t cat_flags[4];          // C, E, V, N
    std::int16_t window_mode_words[2];  // variables 0..9, 20..29
};
extern VarControlState var_control_state;
void var_control_reset();
