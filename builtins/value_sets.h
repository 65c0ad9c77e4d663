// Value-set routines: tests and copies on the values that rules keep at the
// attribute paths of their variables.
#pragma once

#include "core/fsops.h"
#include "core/fstruct.h"

// The value-set routines of the built-in table.
#include "interpreter/builtin_dispatch.h"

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
