/*
 * Holds the shared chart and resets it to one order entry.
 */
#include "analysis/chart.h"

#include <cstring>

ChartTables chart;

void chart_reset()
{
    std::memset(&chart, 0, sizeof chart);
    chart.order[0] = {-1, -1, -1, 1};
    chart.order_count = 1;
}
