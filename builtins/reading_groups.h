// Reading-group routines: pattern-matched edits of the readings grouped
// with the reading a variable holds and of their idiom parts, gathering and
// merging over the members, and the case-frame queries and filters over
// the members' frames.  Also the frame list of a variable's reading group.
#pragma once
#include <cstdint>

#include "interpreter/builtin_dispatch.h"

// The FrameList entries of the frame runs of every member of the group of
// the reading that the variable (a RuleArg kind byte) holds, member by
// member, -1-ended; at most size - 2 entries.  1, or -1 (out holds just -1)
// for a constant, a global or an unbound variable, a bad register or a list
// that does not fit.
int var_case_frames(int kind, std::int16_t *out, int size);

std::int32_t bi_lex_group_set(BuiltinArgs *a);
std::int32_t bi_lex_group_put(BuiltinArgs *a);
std::int32_t bi_lex_group_narrow(BuiltinArgs *a);
std::int32_t bi_lex_group_narrow_strict(BuiltinArgs *a);
std::int32_t bi_lex_group_narrow_bare(BuiltinArgs *a);
std::int32_t bi_lex_group_narrow_bare_strict(BuiltinArgs *a);
std::int32_t bi_lex_group_intersect(BuiltinArgs *a);
std::int32_t bi_lex_group_union(BuiltinArgs *a);
std::int32_t bi_lex_del_attr_in_group(BuiltinArgs *a);
std::int32_t bi_lex_group_gather(BuiltinArgs *a);
std::int32_t bi_lex_merge_group(BuiltinArgs *a);
std::int32_t bi_lex_narrow_group_parts(BuiltinArgs *a);
std::int32_t bi_lex_del_in_group_parts(BuiltinArgs *a);
std::int32_t bi_lex_union_in_group_parts(BuiltinArgs *a);

std::int32_t bi_case_get_positions_2(BuiltinArgs *a);
std::int32_t bi_case_keep_frames_by_attr_2(BuiltinArgs *a);
std::int32_t bi_case_keep_listed_group_frames(BuiltinArgs *a);
std::int32_t bi_case_jmatch_group_last_mark(BuiltinArgs *a);
std::int32_t bi_case_jmatch_group_all(BuiltinArgs *a);
std::int32_t bi_case_jmatch_group_last(BuiltinArgs *a);
std::int32_t bi_case_keep_group_frames(BuiltinArgs *a);
