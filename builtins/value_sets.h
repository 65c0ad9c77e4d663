// Value-set routines: tests and copies on the values that rules keep at the
// attribute paths of their variables.
#pragma once

#include "engine/fstruct.h"

// Recursive equality of two nodes: the same own values (mutual inclusion and
// the same count; no own values counts as an empty list), and for every
// sub-attribute that has a value on either side an equal valued sub-node of
// the same attribute on the other.  A missing node counts as an empty one.
// 1 equal, -1 not; no pool use.
int feat_equal(const FeatureNode *x, const FeatureNode *y);

// The value-set routines of the built-in table.
#include "engine/builtin_dispatch.h"

std::int32_t bi_val_subsumes(BuiltinArgs *a);
std::int32_t bi_val_intersect(BuiltinArgs *a);
std::int32_t bi_val_union(BuiltinArgs *a);
std::int32_t bi_val_all_set(BuiltinArgs *a);
std::int32_t bi_val_copy_if_set(BuiltinArgs *a);
std::int32_t bi_val_none_set(BuiltinArgs *a);
std::int32_t bi_val_equal(BuiltinArgs *a);
std::int32_t bi_val_difference(BuiltinArgs *a);
std::int32_t bi_val_first_eq(BuiltinArgs *a);
std::int32_t bi_val_delete(BuiltinArgs *a);
std::int32_t bi_val_get_by_joined_name(BuiltinArgs *a);
std::int32_t bi_val_choose_by_match(BuiltinArgs *a);
std::int32_t bi_val_get_attr_named(BuiltinArgs *a);
std::int32_t bi_val_copy_or_default(BuiltinArgs *a);
std::int32_t bi_val_first_in(BuiltinArgs *a);
std::int32_t bi_val_count(BuiltinArgs *a);
std::int32_t bi_val_set_default(BuiltinArgs *a);
std::int32_t bi_val_set_section_name(BuiltinArgs *a);
std::int32_t bi_val_set_action_name(BuiltinArgs *a);
std::int32_t bi_val_relate_ops(BuiltinArgs *a);
std::int32_t bi_val_union_all(BuiltinArgs *a);
std::int32_t bi_val_is_single(BuiltinArgs *a);

void register_value_set_builtins();
