// Number routines: tests on numbers, integer arithmetic, filters of number
// lists by comparison and by ranges, and rewrites of numeral texts.  Numbers
// stand as symbols: 0 to 999 are themselves, another plain name is the
// number its text spells, a compound is no number.
#pragma once

#include "interpreter/builtin_dispatch.h"

std::int32_t bi_num_is_zero(BuiltinArgs *a);
std::int32_t bi_num_is_positive(BuiltinArgs *a);
std::int32_t bi_num_is_negative(BuiltinArgs *a);
std::int32_t bi_num_is_odd(BuiltinArgs *a);
std::int32_t bi_num_keep_gt(BuiltinArgs *a);
std::int32_t bi_num_keep_lt(BuiltinArgs *a);
std::int32_t bi_num_keep_ge(BuiltinArgs *a);
std::int32_t bi_num_keep_le(BuiltinArgs *a);
std::int32_t bi_num_sum(BuiltinArgs *a);
std::int32_t bi_num_subtract(BuiltinArgs *a);
std::int32_t bi_num_mul(BuiltinArgs *a);
std::int32_t bi_num_div(BuiltinArgs *a);
std::int32_t bi_num_max(BuiltinArgs *a);
std::int32_t bi_num_min(BuiltinArgs *a);
std::int32_t bi_num_add_each(BuiltinArgs *a);
std::int32_t bi_num_max_of(BuiltinArgs *a);
std::int32_t bi_num_min_of(BuiltinArgs *a);
std::int32_t bi_num_mod(BuiltinArgs *a);
std::int32_t bi_num_shift_point(BuiltinArgs *a);
std::int32_t bi_num_trim_zeros(BuiltinArgs *a);
std::int32_t bi_num_keep_in_ranges(BuiltinArgs *a);
std::int32_t bi_num_digit_counts(BuiltinArgs *a);
std::int32_t bi_num_compose_numeral(BuiltinArgs *a);
std::int32_t bi_num_to_kanji_units(BuiltinArgs *a);
