// Pattern-matched reading edits: routines that set, restrict, delete,
// collect and merge a value over those readings (or idiom parts) of a
// constituent that agree with pattern arguments.
//
// Argument roles: an optional `not` list (recognised by its last attribute
// `not`; some routines keep it fixed at argument 0), the variable holding the
// constituent, the value argument (its node and last attribute), the pattern
// arguments up to the last input, then the output argument, of which only
// the node's attribute is used.
#pragma once
#include <cstdint>

#include "interpreter/builtin_dispatch.h"

std::int32_t bi_lex_set_matching_readings_if(BuiltinArgs *a);    // 255
std::int32_t bi_lex_set_matching_readings(BuiltinArgs *a);       // 308
std::int32_t bi_lex_drop_matching_readings(BuiltinArgs *a);      // 294
std::int32_t bi_lex_restrict_readings(BuiltinArgs *a);           // 256
std::int32_t bi_lex_restrict_readings_nonempty(BuiltinArgs *a);  // 349
std::int32_t bi_lex_restrict_readings_set(BuiltinArgs *a);       // 257
std::int32_t bi_lex_narrow_readings_attr(BuiltinArgs *a);        // 258
std::int32_t bi_lex_del_attr_matching(BuiltinArgs *a);           // 259
std::int32_t bi_lex_add_to_matching_readings(BuiltinArgs *a);    // 260
std::int32_t bi_lex_collect_matching(BuiltinArgs *a);            // 250
std::int32_t bi_lex_merge_into_item(BuiltinArgs *a);             // 251
std::int32_t bi_lex_narrow_parts(BuiltinArgs *a);                // 247
std::int32_t bi_lex_del_in_parts(BuiltinArgs *a);                // 248
std::int32_t bi_lex_union_in_parts(BuiltinArgs *a);              // 249
