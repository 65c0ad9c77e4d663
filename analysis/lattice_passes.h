// The passes the analysis driver runs over the finished chart before the
// rules start: categories of a cell's readings, pruning by hints and by
// second-choice marks, the dictionaries of the user's chosen translations,
// the unification of a cell's readings into its constituent, and the
// (switched-off) user categories.
//
// Every pass walks the cells from the head cell through the next links and
// stops at the first next number below 1; a cell's readings are the
// LexNodes of its ChartItem's reading list.
#pragma once

#include <cstdint>

#include "core/chart.h"
#include "core/fstruct.h"

// One record of the user-category word table.
struct UserCategoryRecord {
    const char *word;   // the word's text
    SymbolId category;  // a part of speech or a subclass symbol
    UserCategoryRecord *next;
};

constexpr int USER_CATEGORY_LISTS = 27;  // "A" to "Z" and all other first bytes

// An item whose readings lat_merge_readings merged, every one of them: its
// structure and reading list then, under the serial of that run.
struct MergedItem {
    uint32_t serial;
    int32_t readings;
    const FeatureStruct *structure;
};

// A reading that lat_merge_readings put in whole (fs_merge_whole): its
// structure then, under the serial of that run.
struct WholeReading {
    uint32_t serial;
    const FeatureStruct *structure;
};

struct LatPassModule {
    UserCategoryRecord *user_categories[USER_CATEGORY_LISTS];
    int16_t user_category_switch;  // nothing sets it; 0 keeps the pass off
    uint32_t merge_serial;         // of the last lat_merge_readings, from 1
    uint32_t merge_calls;          // dispatch_state.calls when it ran
    MergedItem merged[CHART_MAX_ITEMS];
    WholeReading whole[CHART_MAX_LEXNODES];
};

extern LatPassModule lpass;

void lat_passes_reset_module();

// ValuePool index of the reading list of a cell's item, or -100 when the
// cell has no item or the item has no list.
int cell_lexnode_list(int cell);

// DICECAT and DICESUBCATDE on every reading of a cell.  1, or -100 when a
// pool is full.
int lat_collect_dicecat();
// Where readings carry both CB and USECAT, only they stay.  1 or -100.
int lat_prune_by_usecat();
// Drops readings marked by the attribute (WWY: first value G; CB: not a
// user dictionary) where at least one other reading stays.  1.
int lat_prune_by_attr(SymbolId attr);
// Keeps only the listed readings (-1 ended LexNode numbers) of a cell.
void lat_replace_readings(const int16_t *kept, int cell);
// USCB = the dictionaries of the readings whose CP the user chose.  1 or
// -100.
int lat_copy_uscp();
// Unifies every reading of a cell into its item's structure; failures are
// passed over.  1.
int lat_merge_readings();
// Whether item k holds its readings as the last lat_merge_readings left it,
// for a caller to whom `calls` routine calls have run since (its own among
// them) and none more: between the analysis and the rules no code writes
// to the chart, and the rules write only through routines.
bool lat_readings_merged(int k, uint32_t calls);
// Whether the last lat_merge_readings put reading r in whole, as its
// structure is now.  Where nothing but a put of values under an attribute
// has changed the reading since (as lat_readings_merged vouches for its
// item), it is still put in whole: such a put leaves a node with a value
// list and no sub-nodes, and adds no second node of an attribute.
bool lat_reading_put_whole(int r);
// fs_merge(item, fs) for a reading that a merge has put into the item,
// where since then nothing has changed in the item but by merges and in the
// reading but its node of attr: where the merge could only add that node,
// only that node is merged.  known_whole: the reading is known to be put in
// whole (lat_reading_put_whole), which is otherwise checked.
FeatureStruct *lat_merge_again(FeatureStruct *item, const FeatureStruct *fs, SymbolId attr,
                               bool known_whole = false);
// When the first value of node has escaped periods ("．"), stores the name
// with plain periods as the attribute's only value.  1, or -100 when a pool
// is full.
int lat_unescape_uvalue(FeatureStruct *fs, FeatureNode *node, SymbolId attr, int reading);
// A particle after the object of its verb (pick the book up, turn the
// light off): where a verb one to LAT_SPLIT_OBJECT_WORDS nominal words
// before the particle has a sense for it (PRT) and no noun phrase follows
// the particle (an adverb may: call you back later), the verb keeps only those senses and the
// particle's readings are marked PRTSPLIT, which the word-class rules read.  So with a sense
// whose particle is of several words (PRT into^account: take his age into account), all of
// whose words are marked.  Up, down, off, out or away after the object
// (opening with a pronoun or determiner) of a verb without such a sense is
// marked too, saying nothing (gulp it down).  1, or -100 when a pool is full.
int lat_join_split_particles();
// A particle said after be as the state it names (is over 終わって, the light
// is on ついて, is off 消えて: the adverb sense marked EASP STAT): after a form
// of be (not and one adverb may stand between), or after be first in the
// sentence and its subject of one to four nominal words, with no noun phrase, number
// or verb after it, the word keeps only those senses; elsewhere it loses
// them (over the river, on the table).  1.
int lat_select_state_particles();
// USECAT from the user-category table.  1, or -100 for a reading without
// EORGSPL or ECAT.
int lat_apply_user_category();
