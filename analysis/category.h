// English category numbers (ECTCAT) of the chart's constituents and their
// filter by the category compatibility matrix "ACMAT.F", and the NPOS
// values of the readings.
#pragma once

#include <cstdint>
#include <cstdio>

#include "analysis/limits.h"

struct CategoryModule {
    int16_t cmat[CAT_COUNT][CAT_COUNT];  // [left category][right category]
};

extern CategoryModule cat;

void cat_reset_module();
int cmat_load(std::FILE *file);
int ectcat_assign();
int ectcat_filter();
// NPOS on every reading of the chain's cells, each reading merged into its
// item again; by_routine when the routine of the rules calls it (the only
// call since the analysis, where lat_readings_merged tells so).  1, or -100.
int npos_assign(bool by_routine = false);
// The chart cells in sentence order from the first cell of the chain the
// rules stand on, at most 100, -1 ended; answers the count.
int cat_list_cells(int16_t *cells);
