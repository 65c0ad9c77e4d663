#include "core/chart.h"

#include <cstring>

ChartTables chart;

void chart_reset()
{
    std::memset(&chart, 0, sizeof chart);
    chart.order[0] = {-1, -1, -1, 1};
    chart.order_count = 1;
}

int chart_item_cell(int item)
{
    if (item < 0 || item >= chart.item_count) return -100;
    const std::int16_t* mothers = chart.items[item].mothers;
    if (mothers == nullptr || mothers[0] > 0) return -100;
    return -mothers[0];
}
