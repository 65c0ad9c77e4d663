// Calls from the engine into modules that are still being built.  Each seam
// forwards to its module once that module is in the tree; until then it
// gives the stated fallback.
#pragma once
#include <cstdint>

using SymbolId = std::int16_t;
struct FeatureStruct;

// The valency query columns, 0 English, 1 Japanese: 1 (fallback: 1).
int seam_load_column_ids(int japanese);
// Sentence analysis into the chart: 1 (fallback: -100, the analysis fails).
int seam_analyse_sentence(const char *sentence);
// Case-frame pools back to their load marks (fallback: nothing).
void seam_reset_case_frame_pools();
// The structure of an idiom part of a reading, or none (fallback: none).
FeatureStruct *seam_part_structure(int part);
