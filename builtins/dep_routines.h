// Dependency routines: linking and unlinking constituents (neighbour lists
// and mother/daughter lists at once), link tests, iterators over related
// constituents, collecting and setting attribute values on them, and the
// span tests for crossing links.  Relations are named by the codes c
// (daughter direction), p (mother direction) and a (any).
#pragma once
#include <cstdint>

#include "interpreter/builtin_dispatch.h"

struct FeatureStruct;
struct FeatureNode;

// 1 when the structure's node of the pattern's attribute passes the
// pattern: @N missing or valueless, @X a first value, @M two or more
// values, @U exactly one, otherwise the two overlap.
bool dep_pattern_holds(const FeatureStruct *fs, const FeatureNode *pattern);
// The patterns of arguments first+1 .. first+n-1 hold for the structure,
// inverted at the 1-based positions that argument first's values list;
// with n of 1 or less there are none and it holds.
bool dep_patterns_agree(BuiltinArgs *a, const FeatureStruct *fs, int first, int n);

// Empties the relation table (tests; the engine never resets it).
void dep_relations_reset();
int dep_relation_count();

std::int32_t bi_dep_link(BuiltinArgs *a);
std::int32_t bi_dep_unlink(BuiltinArgs *a);
std::int32_t bi_dep_is_linked(BuiltinArgs *a);
std::int32_t bi_dep_each_related(BuiltinArgs *a);
std::int32_t bi_dep_each_related_excl(BuiltinArgs *a);
std::int32_t bi_dep_each_linked(BuiltinArgs *a);
std::int32_t bi_dep_each_linked_excl(BuiltinArgs *a);
std::int32_t bi_dep_collect_related(BuiltinArgs *a);
std::int32_t bi_dep_set_on_related(BuiltinArgs *a);
std::int32_t bi_dep_remove_on_related(BuiltinArgs *a);
std::int32_t bi_dep_add_relation(BuiltinArgs *a);
std::int32_t bi_dep_no_crossing_incl(BuiltinArgs *a);
std::int32_t bi_dep_no_crossing_ends(BuiltinArgs *a);
std::int32_t bi_dep_narrowest_span(BuiltinArgs *a);
