// Fallbacks of the seams while the modules behind them are not in the tree.
#include "engine/engine_seams.h"

#include "analysis/am_init.h"
#include "engine/lifecycle.h"
#include "lexicon/db/dic_file.h"

#include <cstdio>
#include <cstring>

int seam_code_of(int, SymbolId)
{
    return -1;
}

int seam_close_user_dicts()
{
    return am_close_user_dicts();
}

int seam_open_user_dicts()
{
    return am_open_user_dicts(&engine_dicset);
}

// Closes user dictionary n (1..3) and opens it again when its path is set;
// a failed open leaves the slot empty without a report.
int seam_reopen_user_dict(int n, const char *path)
{
    int slot = AM_DIC_USER1 + n - 1;
    if (am.dic[slot] != nullptr) {
        D_Close(am.dic[slot]);
        am.dic[slot] = nullptr;
    }
    if (path != nullptr && path[0] != 0)
        am.dic[slot] = D_Open(path, "r", "EJ");
    return 1;
}


// The analysis, the rule list and the built-in table are not in the tree
// yet: start-up reports the analysis module as failed.
int seam_analysis_start(int, DicSet *)
{
    return -100;
}

int seam_load_rule_list()
{
    return -100;
}

int seam_load_column_ids(int)
{
    return 1;
}

void seam_init_builtin_table() {}
void seam_make_fixed_paths() {}

int seam_rule_start_hook()
{
    return 1;
}

void seam_empty_match_stack() {}
void seam_clear_multiword_table() {}

void seam_point_fixed_registers() {}
void seam_reset_sentence_registers() {}
void seam_clear_work_registers() {}
void seam_reset_reading_dic_words() {}

int seam_analyse_sentence(const char *)
{
    return -100;
}

int seam_run_rule_sets()
{
    return -100;
}

int seam_build_dependency_links()
{
    return 1;
}

int seam_close_system_dicts()
{
    return am_close_system_dicts();
}

int seam_load_generation_files()
{
    return 1;
}

int seam_run_rule_phases()
{
    return -100;
}

int seam_set_sentence_settings()
{
    return 1;
}

void seam_clear_marks_reset_flag() {}

SymbolId seam_code_symbol(int, int)
{
    return -1;
}

int seam_init_word_forms(int)
{
    return 1;
}

void seam_reset_case_frame_pools() {}

FeatureStruct *seam_part_structure(int)
{
    return nullptr;
}

// The decision-table reader is not in the tree yet: the file is taken as
// read.
int seam_read_generation_table(int, std::FILE *)
{
    return 1;
}
