// Compound-value and list routines.  A compound value (parts joined by "=")
// is read as a head, its first part, and a tail: the second part for two
// parts, else the compound of the second and following parts.  A node's
// own ValueList is read as an ordered list: split, joined, counted,
// searched, subtracted as a multiset, and deep-case groups are expanded.
// The strict form of a selection answers -1 when it finds nothing; the
// optional form (_opt) then empties its output and answers 1.
#pragma once

#include "interpreter/builtin_dispatch.h"

std::int32_t bi_list_pair_all(BuiltinArgs *a);
std::int32_t bi_list_copy_indexed(BuiltinArgs *a);
std::int32_t bi_list_count(BuiltinArgs *a);
std::int32_t bi_list_split_first(BuiltinArgs *a);
std::int32_t bi_list_replace_value(BuiltinArgs *a);
std::int32_t bi_list_concat(BuiltinArgs *a);
std::int32_t bi_list_heads(BuiltinArgs *a);
std::int32_t bi_list_tails(BuiltinArgs *a);
std::int32_t bi_list_tails_by_head(BuiltinArgs *a);
std::int32_t bi_list_keep_by_head(BuiltinArgs *a);
std::int32_t bi_list_heads_by_tail(BuiltinArgs *a);
std::int32_t bi_list_keep_by_tail(BuiltinArgs *a);
std::int32_t bi_list_expand_intersect(BuiltinArgs *a);
std::int32_t bi_list_add_path_heads(BuiltinArgs *a);
std::int32_t bi_list_heads_by_tail_opt(BuiltinArgs *a);
std::int32_t bi_list_positions(BuiltinArgs *a);
std::int32_t bi_list_split_min(BuiltinArgs *a);
std::int32_t bi_list_split_max(BuiltinArgs *a);
std::int32_t bi_list_positions_opt(BuiltinArgs *a);
std::int32_t bi_list_split_first_opt(BuiltinArgs *a);
std::int32_t bi_list_project_where(BuiltinArgs *a);
std::int32_t bi_list_tails_by_head_opt(BuiltinArgs *a);
std::int32_t bi_list_heads_opt(BuiltinArgs *a);
std::int32_t bi_list_tails_opt(BuiltinArgs *a);
std::int32_t bi_list_keep_by_head_opt(BuiltinArgs *a);
std::int32_t bi_list_keep_by_tail_opt(BuiltinArgs *a);
std::int32_t bi_list_project(BuiltinArgs *a);
std::int32_t bi_list_diff(BuiltinArgs *a);
