// Feature-structure routines: they change the shape of structures rather
// than the values in them: copy and clear whole variable structures, move
// attributes between structures, build and take apart nested nodes, and
// rework nested structures level by level (depth, inserting, removing and
// merging levels, searching a chain of nested levels).  The depth walks
// never change their input: they work on a deep copy.
#pragma once

#include "interpreter/builtin_dispatch.h"

std::int32_t bi_feat_copy_struct(BuiltinArgs *a);
std::int32_t bi_feat_lift_sub_attrs(BuiltinArgs *a);
std::int32_t bi_feat_bundle(BuiltinArgs *a);
std::int32_t bi_feat_nest(BuiltinArgs *a);
std::int32_t bi_feat_depth(BuiltinArgs *a);
std::int32_t bi_feat_drop_empty_levels(BuiltinArgs *a);
std::int32_t bi_feat_merge_at_depths(BuiltinArgs *a);
std::int32_t bi_feat_insert_levels(BuiltinArgs *a);
std::int32_t bi_feat_extract_at_depths(BuiltinArgs *a);
std::int32_t bi_feat_chain_find(BuiltinArgs *a);
std::int32_t bi_feat_chain_find_all(BuiltinArgs *a);
std::int32_t bi_feat_chain_excise(BuiltinArgs *a);
std::int32_t bi_feat_split_first(BuiltinArgs *a);
std::int32_t bi_feat_take_values_at_depths(BuiltinArgs *a);
std::int32_t bi_feat_insert_levels_attr(BuiltinArgs *a);
std::int32_t bi_feat_copy_named_attr(BuiltinArgs *a);
std::int32_t bi_feat_clear_structs(BuiltinArgs *a);
std::int32_t bi_feat_merge_at_depths_set(BuiltinArgs *a);
std::int32_t bi_feat_list_attrs(BuiltinArgs *a);
std::int32_t bi_feat_get_indirect(BuiltinArgs *a);
std::int32_t bi_feat_add_sub(BuiltinArgs *a);
