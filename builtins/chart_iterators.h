// Chart iterators: conditions that bind a variable to one constituent
// after another on backtracking (cells of a chain leftwards or rightwards,
// daughters, the chain of first mothers from a neighbouring cell, the
// constituents related to one in the dependency tree, the constituents
// between two generation units).  Each keeps its place in the output
// variable's register and reports a binding through the retry byte.
#pragma once
#include <cstdint>

#include "interpreter/builtin_dispatch.h"

std::int32_t bi_chart_each_left(BuiltinArgs *a);
std::int32_t bi_chart_each_right(BuiltinArgs *a);
std::int32_t bi_chart_each_left_sedgel(BuiltinArgs *a);
std::int32_t bi_chart_each_right_sedgel(BuiltinArgs *a);
std::int32_t bi_chart_each_daughter(BuiltinArgs *a);
std::int32_t bi_chart_each_mother_from_next(BuiltinArgs *a);
std::int32_t bi_chart_each_mother_from_prev(BuiltinArgs *a);
std::int32_t bi_chart_each_related(BuiltinArgs *a);
std::int32_t bi_chart_each_between(BuiltinArgs *a);
