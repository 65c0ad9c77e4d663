// Arc-chart routines: the rule window's arcs and vertices, inserting an
// arc with a new reading, moving arcs in their vertex lists, saving the
// window and testing what follows the window's positions.
#pragma once
#include <cstdint>

#include "interpreter/builtin_dispatch.h"

std::int32_t bi_chart_get_arc_vertex(BuiltinArgs *a);
std::int32_t bi_chart_set_arc_reading(BuiltinArgs *a);
std::int32_t bi_chart_insert_arc(BuiltinArgs *a);
std::int32_t bi_chart_move_arc(BuiltinArgs *a);
std::int32_t bi_chart_save_window(BuiltinArgs *a);
std::int32_t bi_chart_no_next_arc(BuiltinArgs *a);
std::int32_t bi_chart_no_marked_arc(BuiltinArgs *a);
std::int32_t bi_chart_set_window_side(BuiltinArgs *a);
