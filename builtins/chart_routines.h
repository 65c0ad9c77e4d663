// Chart routines of the built-in table.
#pragma once

// The chart cell that holds constituent k: the negated first entry of its
// mother list when that entry is 0 or below; -100 when it is above 0, when
// k is negative or beyond the chart's items.
int chart_item_cell(int item);
