/*
 * Answers the unknown-word read and most chart passes with a plain 1. Only the merge touches data:
 * it follows each cell's item to its reading list in the value pool, up to a negative cell, and
 * merges those readings' structures into the item's.
 */
#include "analysis/analyse_seams.h"

#include "analysis/chart.h"
#include "engine/fsops.h"

int lat_user_category_switch = 0;

int lat_read_unknown(int, unsigned char *) { return 1; }
int lat_collect_dicecat() { return 1; }
int lat_prune_by_usecat() { return 1; }
int lat_prune_by_attr(SymbolId) { return 1; }
int lat_copy_uscp() { return 1; }
int lat_unescape_uvalue(FeatureStruct *, FeatureNode *, SymbolId, int) { return 1; }
int lat_apply_user_category() { return 1; }

int lat_merge_readings()
{
    for (int c = 0; c < chart.cell_count; ++c) {
        int item = chart.cells[c].item;
        if (item < 0 || chart.items[item].readings < 0)
            continue;
        for (int32_t r = chart.items[item].readings; value_pool.cells[r] >= 0; ++r)
            fs_merge(chart.items[item].structure, chart.lexnodes[value_pool.cells[r]].structure);
    }
    return 1;
}
