// Generation walk control and the source-word and slot records the
// generation rules fill (builtins/gen_walk.cpp).
#pragma once
#include <cstdint>

#include "interpreter/builtin_dispatch.h"

std::int32_t bi_gen_set_walk_start(BuiltinArgs *a);
std::int32_t bi_gen_set_walk_node(BuiltinArgs *a);
std::int32_t bi_var_is_walk_start(BuiltinArgs *a);
// Sets the side and the next module together or, when either argument is refused, neither.
std::int32_t bi_gen_set_walk_step(BuiltinArgs *a);
std::int32_t bi_gen_set_walk_range(BuiltinArgs *a);
std::int32_t bi_ctrl_end_rule_set(BuiltinArgs *a);
// The source-word setters take the word number from argument 0 and expect all arguments to be
// inputs; a call with an output argument is fatal.
std::int32_t bi_gen_set_word_genkei(BuiltinArgs *a);
std::int32_t bi_gen_set_word_codes(BuiltinArgs *a);
std::int32_t bi_gen_set_word_text2(BuiltinArgs *a);
std::int32_t bi_gen_set_word_text3(BuiltinArgs *a);
std::int32_t bi_gen_set_word_cands(BuiltinArgs *a);
std::int32_t bi_gen_set_word_flag4(BuiltinArgs *a);
std::int32_t bi_gen_set_word_flag8(BuiltinArgs *a);
std::int32_t bi_gen_set_word_flag20(BuiltinArgs *a);
std::int32_t bi_gen_set_word_flag40(BuiltinArgs *a);
std::int32_t bi_gen_add_case_note(BuiltinArgs *a);
std::int32_t bi_gen_add_code_list(BuiltinArgs *a);
// Fills the first record listed in argument 0 and copies the result to the others listed there.
std::int32_t bi_gen_set_slot_record(BuiltinArgs *a);
std::int32_t bi_gen_set_slot_flag40(BuiltinArgs *a);
std::int32_t bi_gen_set_slot_flag08(BuiltinArgs *a);
std::int32_t bi_gen_set_slot_flag30(BuiltinArgs *a);
