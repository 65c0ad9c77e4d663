// Fallbacks of the seams while the modules behind them are not in the tree.
#include "engine/engine_seams.h"


int seam_load_column_ids(int)
{
    return 1;
}

int seam_analyse_sentence(const char *)
{
    return -100;
}

void seam_reset_case_frame_pools() {}

FeatureStruct *seam_part_structure(int)
{
    return nullptr;
}
