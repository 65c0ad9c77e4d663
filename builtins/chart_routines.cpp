#include "builtins/chart_routines.h"

#include "analysis/chart.h"

int chart_item_cell(int item)
{
    if (item < 0 || item >= chart.item_count) return -100;
    const std::int16_t* mothers = chart.items[item].mothers;
    if (mothers == nullptr || mothers[0] > 0) return -100;
    return -mothers[0];
}
