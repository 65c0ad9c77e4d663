// Chart routines: new constituents, mother and daughter links, visited
// flags, moving a cell between constituents, finding cells, and the chart
// edits that actions request (applied by the engine after the fired rule).
// Also the list helpers the chart iterators and dependency routines share.
#pragma once
#include <cstdint>

#include "interpreter/builtin_dispatch.h"

// A constituent number names a made constituent.
bool item_valid(int k);
// Cells of a -1-ended list before its end (0 for none).
int item_list_length(const std::int16_t *list);
// Cells of a 0-ended mother list before its end (0 for none).
int mother_list_length(const std::int16_t *list);
// 1 when v stands in the -1-ended list.
bool item_list_has(const std::int16_t *list, int v);
// A copy of the first n cells of list at the top of the ValuePool with v
// appended and `end` after it; none when the pool is full.
std::int16_t *pool_list_grow(const std::int16_t *list, int n, int v, int end);
// Removes the first v of a list of n cells in place (the rest moves up,
// the end mark included); 1 when found.
bool list_remove_first(std::int16_t *list, int n, int v);

// The chart cell of argument i's variable (var_cell), -1 none.
int arg_var_cell(const BuiltinArgs *a, int i);
// Binds a register to constituent k: structure and both item numbers.
void bind_register_item(int reg, int k);

std::int32_t bi_chart_new_constituents(BuiltinArgs *a);
std::int32_t bi_chart_new_pair_constituents(BuiltinArgs *a);
std::int32_t bi_chart_add_daughter(BuiltinArgs *a);
std::int32_t bi_chart_remove_daughter(BuiltinArgs *a);
std::int32_t bi_chart_bind_mother(BuiltinArgs *a);
std::int32_t bi_chart_bind_nth_cell(BuiltinArgs *a);
std::int32_t bi_chart_cell_not_before(BuiltinArgs *a);
std::int32_t bi_chart_set_visited(BuiltinArgs *a);
std::int32_t bi_chart_neighbours_visited(BuiltinArgs *a);
std::int32_t bi_chart_no_daughter_visited(BuiltinArgs *a);
std::int32_t bi_chart_set_current(BuiltinArgs *a);
std::int32_t bi_chart_take_cell(BuiltinArgs *a);
std::int32_t bi_chart_move_cell(BuiltinArgs *a);
std::int32_t bi_chart_req_merge(BuiltinArgs *a);
std::int32_t bi_chart_req_merge_keep(BuiltinArgs *a);
std::int32_t bi_chart_req_delete(BuiltinArgs *a);
std::int32_t bi_chart_req_insert(BuiltinArgs *a);
std::int32_t bi_chart_mark_cells(BuiltinArgs *a);
std::int32_t bi_chart_req_move_range(BuiltinArgs *a);
std::int32_t bi_chart_req_move_chain(BuiltinArgs *a);
std::int32_t bi_chart_req_detach(BuiltinArgs *a);
std::int32_t bi_chart_set_restart(BuiltinArgs *a);
std::int32_t bi_chart_force_edits(BuiltinArgs *a);
