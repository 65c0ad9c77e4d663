// Calls from the request and lifecycle modules into modules that are built
// alongside them.  Each seam forwards to its module once that module is in
// the tree; until then it gives the stated fallback.
#pragma once
#include <cstdint>
#include <cstdio>

using SymbolId = std::int16_t;

// Code tables: the code of a symbol in table 0..9, or -1.
int seam_code_of(int table, SymbolId id);
// Dictionaries of the analysis: user dictionaries 1..3.
int seam_close_user_dicts();
int seam_open_user_dicts();
int seam_reopen_user_dict(int n, const char *path);

struct DicSet;

// Start-up steps of other modules, each 1 on success:
// A_INIT (1, -10 a system dictionary, -100 other), the rule list, the
// valency query columns (0 English, 1 Japanese), the built-in table, the
// fixed case-role paths, the rule modules' start-up hook, the multi-word
// table marked empty.
int seam_analysis_start(int direction, DicSet *dicset);
int seam_load_rule_list();
int seam_load_column_ids(int japanese);
void seam_init_builtin_table();
void seam_make_fixed_paths();
int seam_rule_start_hook();
void seam_empty_match_stack();
void seam_clear_multiword_table();

// Registers: the fixed structures of 60..79 at open; per sentence the item
// numbers and fixed structures; zero the structures of 70..79.
void seam_point_fixed_registers();
void seam_reset_sentence_registers();
void seam_clear_work_registers();
// Per sentence: the dictionary words of the lattice candidates and readings.
void seam_reset_reading_dic_words();

// Phases: analysis, analysis and transfer rule sets, dependency links.
int seam_analyse_sentence(const char *sentence);
int seam_run_rule_sets();
int seam_build_dependency_links();

// Close: the management and basic dictionaries; then user dictionaries.
int seam_close_system_dicts();

// Generation and sentence settings (they wait on the rule modules, the
// matcher, the registers and the chart).
int seam_load_generation_files();
int seam_run_rule_phases();
int seam_set_sentence_settings();
void seam_clear_marks_reset_flag();

// Code tables: the symbol of a code read from an item (a byte above 127 or
// a row the table lacks: -1; a failed intern: -100).
SymbolId seam_code_symbol(int table, int code);
// Word-form tables of the generation mode; negative on failure.
int seam_init_word_forms(int generation_mode);
// Case-frame pools back to their load marks.
void seam_reset_case_frame_pools();
// The structure of an idiom part of a reading, or none.
struct FeatureStruct;
FeatureStruct *seam_part_structure(int part);

// The generation decision tables "SDIC.F" and "AFUK.F": read one from an
// open file; 1, or -100.
enum GenTable { GEN_TABLE_SDIC = 0, GEN_TABLE_AFUK = 1 };
int seam_read_generation_table(int which, std::FILE *file);
