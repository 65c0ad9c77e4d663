// Case frames: the valency-table rows loaded at start-up are the templates;
// for every sentence the built-in routines make instances of them for the
// readings of a constituent.  Frames, slots and their value lists live in
// fixed pools whose load marks keep the templates below them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "analysis/limits.h"
#include "core/symbols.h"

struct FeatureStruct;
struct FeatureNode;

struct CaseSlot {
    uint8_t flags;  // bit 0 present, 1 HIT, 2 HITLEV/FSHIFT, 3 IDHIT, 4 SPL given, 5 JORGSPL, 6 not
                    // GAPCON
    int32_t pos;
    int32_t pspl;  // pool offset; -a stands for attribute a of the reading
    int16_t parg;
    int32_t ako, trans, grmcase;
    int16_t case_marker;
    int32_t dspl, aspl, ajf, waspl, wajf, af, spl, number;
    int32_t role;  // column among SUB IOB DOB PREP COMP CONJ, -1 none
};

struct CaseFrame {
    int16_t owner;  // LexNode of an instance, 0 in templates
    int16_t key;    // -1 ends a table
    int16_t category;
    int32_t pattern;
    int32_t name_list;
    int32_t dirob;
    int32_t marker_list;
    int32_t voice;
    int32_t tense;
    uint8_t flags;  // bit 0 active
    uint8_t marks[3];
    int16_t slots[CF_FRAME_SLOTS];  // CaseSlot numbers, -1 none
};

struct FrameListEntry {
    int16_t frame;  // -1 ends the run of one reading
    int16_t state;  // 2 once the slot order is filled
    uint8_t order[CF_ORDER_SLOTS];
};

// One pattern-set record: a name and its list of pattern-name indexes.
struct PatternSet {
    int16_t name;  // -1 ends a set
    int32_t list;  // case value pool offset
};

struct CaseFrameModule {
    CaseFrame frames[CF_MAX_FRAMES];
    int32_t frame_count;
    CaseSlot slots[CF_MAX_SLOTS];
    int32_t slot_count;
    int16_t pool[CF_POOL_CELLS];
    int32_t pool_fill;
    FrameListEntry list[CF_FRAMELIST_MAX];
    int32_t list_count;
    // Load marks and the table starts.
    int32_t frame_mark, slot_mark, pool_mark;
    int32_t first_japanese, first_verbmap, first_english;
    int16_t japanese_slots, verbmap_slots, english_slots;  // slot count S of each table
    // Pattern-name table and the three pattern sets.
    int16_t name_count;  // the next index to give
    int16_t name_off[PSET_MAX_NAMES + 1];
    char name_text[PSET_NAME_TEXT];
    int32_t name_fill;
    PatternSet psets[PSET_MAX_RECORDS];
    int32_t pset_count;
    int32_t pset_start[3];  // -1 while a set is not loaded
    // Fixed ids.
    SymbolId esp[4], trans[4];
    int16_t p2, p3;
    // The marker pass (0 to 2) while the markers of a new Japanese frame
    // are assigned; -1 otherwise, when a frame's own marker list tells it.
    int marker_pass;
};

extern CaseFrameModule cfm;

void cf_reset_module();

// Pool helpers.  The offset of a new -1-ended copy of a list (n values, or
// up to its end mark when n is -1), or -100 when the pool is full.
int32_t cf_pool_add_list(const SymbolId *values, int n);
// A pool list as a SymbolId pointer (none for offset 0 or below).
const SymbolId *cf_list(int32_t offset);

// Instances.
int cf_instantiate(int16_t *out, int32_t readings, SymbolId key_attr, int type);
int cf_slot_order(int type, int entry);
int cf_marker_matches(SymbolId marker, int16_t key, int frame, FeatureStruct *reading);
int cf_has_special_marker(const int16_t *list);
int cf_split_by_marker(int frame, int sft_given, FeatureNode *sftcsh);
void cf_reset_pools();
// The marker result list of the last cf_marker_matches, -1 ended.
extern int16_t cf_marker_result[];
// The marker passes over the Japanese frame of FrameList entry `entry`
// (template key t): the entries from there on become the frames the passes
// leave.  1, or -100 when a pool runs out.
int cf_assign_markers(int entry, int16_t key, FeatureStruct *reading);

// Shared by the frame makers.  A preset symbol's code, or -1.
SymbolId cf_symbol(const char *name);
// The values of an attribute of a reading, none when it has none.
const SymbolId *cf_values_of(const FeatureStruct *fs, SymbolId attr);
// 1 when the pool list at off holds v.
bool cf_list_holds(int32_t off, SymbolId v);
// A new frame copied from frame t with its slots (role not copied), owned
// by reading owner: its number, -1 at the frame limit, -100 at the slot limit.
int cf_copy_frame(int t, int16_t owner);
// A new present slot without lists (dspl and aspl -100, no marker): its
// number, or -100 at the slot limit.
int cf_new_slot();

// The valency tables and pattern sets ("XJVTBL.F" ...); any path may be null.
int vtbl_load(const char *xjvtbl, const char *xevtbl, const char *xvmtbl, const char *xpset1,
              const char *xvmsft, const char *xjmsft);
int vtbl_read_table(std::FILE *file, int first_row, int16_t *slot_count, char *name_block);
int pset_load(const char *xpset1, const char *xvmsft, const char *xjmsft);
int pset_name_index(const char *name, int16_t *index);
// The text of pattern name n (1 ..), or none.
const char *pset_name_text(int n);
