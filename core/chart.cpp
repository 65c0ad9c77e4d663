/*
 * Empties the chart, in full or just where records were written, and finds the cell that holds a
 * constituent; the quick clear relies on the counts and the LexNode peak in chart to know how far
 * writing went.
 */
#include "core/chart.h"

#include <cstring>

ChartTables chart;

void chart_reset()
{
    std::memset(&chart, 0, sizeof chart);
    chart.order[0] = {-1, -1, -1, 1};
    chart.order_count = 1;
}

namespace {

template <typename T, int N>
int written(const T (&)[N], int used)
{
    if (used < 0)
        return 0;
    // The record at the count is included: with N 100, a count of 40 gives 41, and 99 or 100 gives
    // 100.
    return used + 1 < N ? used + 1 : N;
}

template <typename T, int N>
void clear_first(T (&records)[N], int used)
{
    std::memset(records, 0, sizeof(T) * static_cast<size_t>(written(records, used)));
}

}  // namespace

int chart_lexnodes_written()
{
    int used = chart.lexnode_count > chart.lexnode_peak ? chart.lexnode_count : chart.lexnode_peak;
    return written(chart.lexnodes, used);
}

void chart_clear_used()
{
    clear_first(chart.cells, chart.cell_count);
    clear_first(chart.items, chart.item_count);
    std::memset(chart.lexnodes, 0, sizeof(LexNode) * static_cast<size_t>(chart_lexnodes_written()));
    clear_first(chart.order, chart.order_count);
    clear_first(chart.parts, chart.part_count);
    std::memset(chart.group_pool, 0, sizeof chart.group_pool);
    // The counts go to zero only now, because the clears above size themselves by them.
    chart.cell_count = chart.item_count = chart.lexnode_count = chart.part_count = 0;
    chart.group_fill = chart.lexnode_peak = 0;
    chart.order[0] = {-1, -1, -1, 1};
    chart.order_count = 1;
}

int chart_item_cell(int item)
{
    if (item < 0 || item >= chart.item_count)
        return -100;
    const std::int16_t *mothers = chart.items[item].mothers;
    if (mothers == nullptr || mothers[0] > 0)
        return -100;
    // An entry of -7 gives cell 7, and 0 gives cell 0.
    return -mothers[0];
}
