// String routines: join, cut, measure, test and rewrite the names of values
// and turn the results back into symbols.  Texts are Shift-JIS; a
// double-byte character is never split.
#pragma once

#include "interpreter/builtin_dispatch.h"

std::int32_t bi_str_concat(BuiltinArgs *a);
std::int32_t bi_str_is_numeral(BuiltinArgs *a);
std::int32_t bi_str_codes_under(BuiltinArgs *a);
std::int32_t bi_str_has_digit(BuiltinArgs *a);
std::int32_t bi_str_prefix_score(BuiltinArgs *a);
std::int32_t bi_str_map_voice(BuiltinArgs *a);
std::int32_t bi_str_prefixes(BuiltinArgs *a);
std::int32_t bi_str_all_prefixed(BuiltinArgs *a);
std::int32_t bi_str_length(BuiltinArgs *a);
std::int32_t bi_str_upper(BuiltinArgs *a);
std::int32_t bi_str_match_particles(BuiltinArgs *a);
std::int32_t bi_str_drop_commas(BuiltinArgs *a);
std::int32_t bi_str_join_words(BuiltinArgs *a);
std::int32_t bi_str_replace(BuiltinArgs *a);
std::int32_t bi_str_capitalize(BuiltinArgs *a);
std::int32_t bi_str_char_part(BuiltinArgs *a);
std::int32_t bi_str_contains(BuiltinArgs *a);
std::int32_t bi_str_kktable_rewrite(BuiltinArgs *a);
std::int32_t bi_str_to_fullwidth(BuiltinArgs *a);
std::int32_t bi_str_cap_class(BuiltinArgs *a);
std::int32_t bi_str_substring(BuiltinArgs *a);
std::int32_t bi_str_char_classes(BuiltinArgs *a);
