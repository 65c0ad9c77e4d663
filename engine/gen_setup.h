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
#include "builtins/gen_state.h"
#include "core/limits.h"
#include "core/symbols.h"
#include "interpreter/rule_module.h"

struct FeatureStruct;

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

int id_list_pos(const SymbolId *list, SymbolId id);

// named[r] (VAR_REGISTERS entries) := 1 when an instruction of a linked
// rule module names register r as an argument, else 0; 1, or -1 when an
// image's code cannot be read through (then nothing is known).
int rules_name_registers(std::uint8_t *named);
// Sets gen_setup.pair_registers_named from the linked modules; called once
// every module is linked.
void note_pair_registers_named();
// Sets gen_setup.rules_keep_links from the code of the groups' modules:
// 1 when each of their instructions calls a routine known to leave the
// links and walk state alone, else 0.
void note_rules_keep_links();

// Token reader of the debug settings: blanks dropped, a delimiter ends a
// token and is returned, nested comments skipped; -1 at the end of the file.
int rule_read_token(char *buffer, int size, std::FILE *file, const char *delimiters);
int skip_nested_comment(std::FILE *file);
