// Helpers on -1-ended SymbolId lists used by the valency queries and the
// analysis.  A list is read up to LIST_READ_MAX values.
#pragma once

#include "core/symbols.h"

constexpr int LIST_READ_MAX = 100;

// Place of value among the first 100 entries, or -1.
int list_find_value(const SymbolId *list, SymbolId value);
// Writes each value of first once for every equal value of second, then -1
// (out holds cap cells with the end mark); the number written, or -1 when
// none.
int list_intersect_values(const SymbolId *first, const SymbolId *second, SymbolId *out, int cap);
// Writes (-1-ended, at most 100) every query value whose name begins with
// the name of some table value; 1, or -1 when none is written or table is
// missing (out is then the empty list).
int list_keep_prefixed(const SymbolId *table, SymbolId *out, const SymbolId *query);
// The same for the query values whose name begins with no table value's name.
int list_drop_prefixed(const SymbolId *table, const SymbolId *query, SymbolId *out);
// Maps each role symbol of roles to its column (0 SUB, 1 IOB, 2 DOB, 3 PREP,
// 4 COMP, 5 CONJ) and gives the place of the first value in the given
// column; -1 when none, or when a value is not a role symbol.
int list_slot_position(const SymbolId *roles, int column);
// Appends value unless present; the list holds at most 99 values and its
// end.  1, or -100 for a full list (nothing added).
int list_add_unique(SymbolId *list, SymbolId value);
// The same with room for 999 values; the value's place, or -100.
int list_add_unique_1000(SymbolId *list, SymbolId value);
// Adds every value of second to first with list_add_unique; 1.
int list_merge_unique(SymbolId *first, const SymbolId *second);
// The place of the first value (at most 100 read) whose name equals pattern
// name n (1..134) of the analysis pattern-name table, or -1.
int list_find_fixed_name(const SymbolId *list, int n);
