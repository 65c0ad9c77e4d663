// Fallbacks of the seams while the modules behind them are not in the tree.
#include "engine/engine_seams.h"

#include "analysis/analyse.h"
#include "analysis/case_frame.h"
#include "analysis/lattice_build.h"
#include "analysis/valency_query.h"

int seam_load_column_ids(int japanese)
{
    return japanese ? load_japanese_column_ids() : load_english_column_ids();
}

int seam_analyse_sentence(const char *sentence)
{
    return analyse_sentence(0, sentence);
}

void seam_reset_case_frame_pools()
{
    cf_reset_pools();
}

FeatureStruct *seam_part_structure(int part)
{
    return lat_part_structure(part);
}
