// Valency queries: the column tables of the English and Japanese case-frame
// queries, the role, verb-pattern and form tables, the matchers of one
// FrameList entry's frame and slot against a query, and the frame lists of
// a rule variable's constituent.
#pragma once

#include <cstdint>

#include "analysis/limits.h"
#include "core/symbols.h"

// Columns of the English query (1-based positions in vq.english).
enum EnglishColumn {
    EC_ROWID = 1,
    EC_ECAT,
    EC_PX,
    EC_HPX1,
    EC_HPX2,
    EC_EDOREN,
    EC_VP,
    EC_VOICE,
    EC_LTENSE,
    EC_GCP,
    EC_POS,
    EC_HIT,
    EC_HITLEV,
    EC_ORIGS,
    EC_PSPL,
    EC_AKO,
    EC_PARG,
    EC_GMCASE,
    EC_CASE,
    EC_XPOS,
    EC_GRMCASE,
    EC_DSPL,
    EC_SPL,
    EC_NUMBER,
    EC_WASPL,
    EC_WAJF,
    EC_ASPL,
    EC_AJF,
    EC_AF,
    EC_TRANS,
    EC_IDHIT,
    EC_BIT4 = 32,
    EC_HPARG,
    EC_HAKO,
};

// Columns of the Japanese query.
enum JapaneseColumn {
    JC_ROWID = 1,
    JC_SAT,
    JC_0JMAPS,
    JC_JCAT,
    JC_POSN,
    JC_POSCSH,
    JC_PL1,
    JC_PL2,
    JC_PL3,
    JC_0VKO,
    JC_DIROB,
    JC_HIT,
    JC_FSHIFT,
    JC_POS,
    JC_CSH,
    JC_AKO,
    JC_SJCAT,
    JC_SF,
    JC_CASE,
    JC_XPOS,
    JC_POSP,
    JC_NEGP,
    JC_IHIT,
    JC_SHIT,
    JC_JIDIOM,
    JC_JORGSPL,
    JC_SAKO,
    JC_OCSH,
    JC_GAPCON,
    JC_PDSID,
};

struct ValencyQueryModule {
    SymbolId english[VQ_ENGLISH_IDS];  // column ids, -1 unnamed
    SymbolId japanese[VQ_JAPANESE_IDS];
    SymbolId iako, idiom, hparg, hako, gmcase, idhit, ipl1;
    SymbolId roles[CASE_ROLES];
    SymbolId forms[VQ_FORMS];             // -1 beyond the 17 forms
    uint8_t form_ok[VQ_FORMS][VQ_FORMS];  // [query form][slot form]
    uint8_t frame_marks[20][10];
};

extern ValencyQueryModule vq;

void vq_reset_module();

// The column (0 SUB .. 5 CONJ) of the k-th role (1-based) of verb pattern
// 1..15, or -1 when it has fewer roles.
int case_nth_open_slot(int pattern, int k);

// 1, or -100 when a name cannot be interned.
int load_english_column_ids();
int load_japanese_column_ids();

// A query or output record: one -1-ended list per column, or none.
using ValencyQuery = const SymbolId *[VQ_COLUMNS];
struct ValencyOutput {
    SymbolId values[VQ_COLUMNS][LIST_RESULT_CELLS];  // [0] = -1 when nothing was put
};

int vtbl_match_english_row(int entry, const ValencyQuery &query, ValencyOutput *out);
int vtbl_match_english_slot(int entry, int slot, const ValencyQuery &query, ValencyOutput *out);
int vtbl_match_japanese_row(int entry, int var, const ValencyQuery &query, ValencyOutput *out);
int vtbl_match_japanese_slot(int entry, int slot, const ValencyQuery &query, ValencyOutput *out);

// The values gathered from every match of one query, per column, -1-ended
// and without duplicates: 99 values at most, 999 for ROWID.
struct ValencyResults {
    SymbolId values[VQ_COLUMNS][VQ_RESULT_CELLS];
};
void vq_results_clear(ValencyResults *results);

// Adds to the results the values of every wanted column (wanted[c] >= 0)
// of one entry's frame and its slot (slot -1: the frame only).  matched is
// the output of the entry's row and slot match.  1.
int vtbl_fetch_english(int entry, int slot, const ValencyQuery &query, const int16_t *wanted,
                       const ValencyOutput *matched, ValencyResults *results);
int vtbl_fetch_japanese(int entry, int slot, int var, const ValencyQuery &query,
                        const int16_t *wanted, const ValencyOutput *matched,
                        ValencyResults *results);

// outputs[c] is the argument that receives column c, -1 none.  set stores
// each column's gathered list at its argument's path (an empty list clears
// it); clear empties every such path.  1, or -100 when a store fails.
struct BuiltinArgs;
int vtbl_set_outputs(BuiltinArgs *args, const int16_t *outputs, const ValencyResults *results);
int vtbl_clear_outputs(BuiltinArgs *args, const int16_t *outputs);

// Frames of a rule variable's constituent (var is a RuleArg kind byte).
int frames_of_var(int var, int16_t *out, int size);
int frames_filter_var(int var);
int frame_owner_pdsid(int var, int entry);
// The first PDSID value of a reading (LexNode), -1 when it has none.
int reading_pdsid(int reading);
// The reading a Japanese row test takes PDSID from when the query's
// variable holds a reading rather than a constituent (the group queries);
// -1: the reading of the variable's constituent that owns the entry.
extern int vq_pdsid_reading;
