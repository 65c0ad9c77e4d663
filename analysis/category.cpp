// Category assignment from the decision tables and the category-sequence
// filter.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "analysis/am_init.h"
#include "analysis/category.h"
#include "analysis/dtable.h"
#include "analysis/lattice_passes.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/vocab.h"
#include "interpreter/ruleset_driver.h"
#include "platform/message_box.h"

CategoryModule cat;

void cat_reset_module() { std::memset(&cat, 0, sizeof cat); }

int cmat_load(std::FILE *file)
{
    char kept[CAT_LINE_CHARS];
    for (int r = 0; r < CAT_COUNT; ++r) {
        int n = 0;
        int ch;
        while ((ch = std::fgetc(file)) != EOF && ch != '\n') {
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f')
                continue;
            kept[n++] = static_cast<char>(ch);
            if (n == CAT_LINE_CHARS)
                break;  // a longer line goes on as the next row
        }
        if (ch == EOF)
            return 1;  // an unfinished last line is not stored
        for (int c = 0; c < n && c < CAT_COUNT; ++c)
            cat.cmat[r][c] = static_cast<int16_t>(
                std::isdigit(static_cast<unsigned char>(kept[c])) ? kept[c] - '0' : 0);
    }
    return 1;
}

int cat_list_cells(int16_t *cells)
{
    // The first cell of the chain the rules stand on; before the rules run,
    // the first child of the chart head.
    int c = -1;
    int pos = ruleset_driver.current_position;
    if (pos > 0 && pos < chart.cell_count) {
        c = chart_first_cell(pos);
    } else {
        int32_t head = chart.cell_count > 0 ? chart.cells[0].children : -1;
        if (head >= 0 && head < value_pool.fill)
            c = value_pool.cells[head];
    }
    int n = 0;
    while (c > 0 && c < CHART_MAX_CELLS && c < chart.cell_count && n < CAT_MAX_CELLS) {
        cells[n++] = static_cast<int16_t>(c);
        c = chart.cells[c].next;
    }
    cells[n] = -1;
    return n;
}

static ChartItem *cell_item(int cell)
{
    int item = chart.cells[cell].item;
    return item >= 0 && item < chart.item_count ? &chart.items[item] : nullptr;
}

int ectcat_assign()
{
    SymbolId ectcat = vocab.ECTCAT;
    int16_t cells[CAT_MAX_CELLS + 1];
    cat_list_cells(cells);
    for (int i = 0; cells[i] >= 0; ++i) {
        ChartItem *it = cell_item(cells[i]);
        if (!it || !it->structure)
            continue;
        SymbolId list[DT_UNION_MAX + 1];
        int16_t row = 0;
        const SymbolId *first =
            dtable_first_match(it->structure, am_decision_table(AM_F_AECC1), &row);
        dtable_union(it->structure, am_decision_table(AM_F_AECC2), first, list);
        if (list[0] < 0) {
            list[0] = CAT_NONE;
            list[1] = -1;
        }
        fs_put_values(ectcat, list, it->structure, 1);
    }
    return 1;
}

int npos_assign(bool by_routine)
{
    SymbolId npos = vocab.NPOS;
    int16_t cells[CAT_MAX_CELLS + 1];
    cat_list_cells(cells);
    for (int i = 0; cells[i] >= 0; ++i) {
        ChartItem *it = cell_item(cells[i]);
        if (!it)
            return -100;
        // Where the item holds its readings as the analysis merged them, a
        // reading merged again adds only its new NPOS node.
        bool merged = by_routine && lat_readings_merged(chart.cells[cells[i]].item, 1);
        for (int32_t k = it->readings; k >= 0 && k < value_pool.fill && value_pool.cells[k] >= 0;
             ++k) {
            int ln = value_pool.cells[k];
            if (ln >= chart.lexnode_count || !chart.lexnodes[ln].structure)
                continue;
            FeatureStruct *fs = chart.lexnodes[ln].structure;
            // Readings of the same part of speech and number are answered
            // alike.
            const SymbolId *a = dtable_first_match_memo(fs, am_decision_table(AM_F_ANPS1));
            const SymbolId *b = dtable_first_match_memo(fs, am_decision_table(AM_F_ANPS2));
            SymbolId list[DT_UNION_MAX + 1];
            list[0] = -1;
            dtable_add_unique(list, a);
            dtable_add_unique(list, b);
            if (list[0] < 0)
                continue;
            if (fs_put_values(npos, list, fs, 1) != 1)
                return -100;
            if (!(merged ? lat_merge_again(it->structure, fs, npos, lat_reading_put_whole(ln))
                         : fs_merge(it->structure, fs)))
                return -100;
        }
    }
    return 1;
}
