// Calls from the engine into modules that are still being built.  Each seam
// forwards to its module once that module is in the tree; until then it
// gives the stated fallback.
#pragma once
#include <cstdint>

using SymbolId = std::int16_t;
struct FeatureStruct;

// Code tables: the code of a symbol in table 0..9, or -1 (fallback: -1).
int seam_code_of(int table, SymbolId id);
// The symbol of a code read from an item: -1 for a byte above 127 or a row
// the table lacks, -100 when interning fails (fallback: -1).
SymbolId seam_code_symbol(int table, int code);
// The valency query columns, 0 English, 1 Japanese: 1 (fallback: 1).
int seam_load_column_ids(int japanese);
// The fixed case-role paths (fallback: nothing).
void seam_make_fixed_paths();
// Sentence analysis into the chart: 1 (fallback: -100, the analysis fails).
int seam_analyse_sentence(const char *sentence);
// Case-frame pools back to their load marks (fallback: nothing).
void seam_reset_case_frame_pools();
// The structure of an idiom part of a reading, or none (fallback: none).
FeatureStruct *seam_part_structure(int part);
