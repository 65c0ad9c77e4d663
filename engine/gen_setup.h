// Generation set-up: everything generation needs from the engine directory,
// loaded once at start-up.
//
// RSETF (rule groups), text tokens:
//   <group number> DF <down-list modules> % <up-list modules, "-"/"NULL" keep a place> %
//   <group number> BU <module> %        bottom-up walk with one module
//   <group number> TF <module> %        walk over the ordered generation units
//   <group number> FFF<name>            keep only the attributes listed in that file
// GFIELD: attribute names (kept, read by nothing).
// "SINF.F": conjugation rewrite rows NAME!X1,X2,...!Y1,...!TEXT1;TEXT2!Z1,...%
// "SDIC.F", "AFUK.F": decision tables.  EGGIF (optional): the generation
// defaults in the feature-structure text form, put into register 69.
#pragma once
#include <cstdint>
#include <cstdio>

#include "analysis/dtable.h"
#include "engine/limits.h"
#include "engine/rule_module.h"
#include "engine/symbols.h"

struct FeatureStruct;

// One generation rule group.
struct RuleGroup {
    char kind;              // 'b' bottom-up, 'd' depth-first, 't' ordered units, 'f' filter; ' ' free
    RuleModule *first;      // 'b', 't': the module; 'd': the down list
    RuleModule *second;     // 'd': the up list
    SymbolId *keep;         // 'f': the attributes to keep, -1-ended
    const char *names1[GROUP_LIST_NAMES];  // paths, for reference only
    const char *names2[GROUP_LIST_NAMES];
};

// One conjugation rewrite row of KKTABLE.
struct KkRow {
    SymbolId name;          // -1 after the last row
    SymbolId *list1;
    SymbolId *list2;
    const char *text1;
    const char *text2;
    SymbolId *list3;
};

struct GenSetup {
    RuleGroup groups[MAX_RULE_GROUPS];
    int group_count;
    std::int32_t group_map[GROUP_MAP_SIZE];   // group number -> RuleGroup index, -1 none
    // A module list of a 'd' group is a run of records ended by an empty
    // record (first_child none).
    RuleModule modules[GEN_MODULE_RECORDS];
    int module_count;
    SymbolId gen_field_list[GEN_FIELD_MAX + 1];
    KkRow kktable[KKTABLE_ROWS + 1];
    int kk_rows;
    DecisionTable sdic;
    DecisionTable afuk;
    char text_pool[GEN_TEXT_POOL];            // module paths and KKTABLE texts
    int text_fill;
};
extern GenSetup gen_setup;

// Resets the module (tests); every group free, no rows.
void gen_setup_reset();

int load_generation_files();
void read_gfield(std::FILE *file);
int default_gfield();
int read_rsetf(std::FILE *file);
int read_rsetf_group(std::FILE *file, int group);
SymbolId *read_symbol_list(std::FILE *file);
int load_kktable(const char *path);
int read_kktable_record(const char *record, int row_count);
int load_sdic(const char *path);
int read_eggif(std::FILE *file);

// PAIR routines: the PAIR values of an item bind registers base+1..base+9
// (mode 'n' maps base 101..109 to 110..190 and ignores other bases).
void bind_pair_vars(int base, int item, int mode);
void clear_pair_vars(int base, int mode);
int id_list_pos(const SymbolId *list, SymbolId id);

// Token reader of the debug settings: blanks dropped, a delimiter ends a
// token and is returned, nested comments skipped; -1 at the end of the file.
int rule_read_token(char *buffer, int size, std::FILE *file, const char *delimiters);
int skip_nested_comment(std::FILE *file);
