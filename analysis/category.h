// English category numbers (ECTCAT) of the chart's constituents and their
// filter by the category compatibility matrix "ACMAT.F", and the NPOS
// values of the readings.
#pragma once

#include <cstdint>
#include <cstdio>

#include "analysis/limits.h"

struct CategoryModule {
    int16_t cmat[CAT_COUNT][CAT_COUNT];   // [left category][right category]
};

extern CategoryModule cat;

void cat_reset_module();
int cmat_load(std::FILE *file);
int ectcat_assign();
int ectcat_filter();
int npos_assign();
// The chart cells in sentence order from the first cell of the chain the
// rules stand on, at most 100, -1 ended; answers the count.
int cat_list_cells(int16_t *cells);
