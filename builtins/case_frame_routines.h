// Case-frame routines: making the frames of a constituent's readings,
// testing, filling and unfilling their open positions, filtering, scoring
// and sorting frames, and keeping the readings whose frames fit.  Also the
// frame helpers that the valency queries and the reading groups share.
#pragma once
#include <cstdint>

#include "core/symbols.h"
#include "interpreter/builtin_dispatch.h"

struct CaseFrame;
struct CaseSlot;
struct FeatureStruct;

// A list of FrameList entries with its -1 end.
constexpr int FRAME_LIST_CELLS = 1000;

// The FrameList entries of the constituent of argument 0's variable
// (-1-ended, at most 999): 1, or -1.
int arg_frames(const BuiltinArgs *a, std::int16_t *out);
// The frame of a FrameList entry, none for an end entry or a bad number.
CaseFrame *entry_frame(int entry);
// The slot at an index of a frame, none when absent.
CaseSlot *frame_slot(const CaseFrame *f, int index);
// The number of open positions of an entry (up to its 255 end, at most 7).
int open_count(int entry);
// The position is among the first n open positions of the entry.
bool position_open(int entry, int position, int n);
// The frame at entries[i] is active.
bool entry_active(int entry);
void entry_deactivate(int entry);
// The place of an argument type in the form table (SUBST 0 .. ADV 16), -1.
int arg_type_index(SymbolId type);
// A filler's argument type satisfies a slot's argument type.
bool arg_type_compatible(SymbolId filler, SymbolId slot_type);
// Some value of a -1-ended list (at most 100 read) is v.
bool list_has(const SymbolId *list, SymbolId v);

// Brings a variable's structure in line with the readings kept out of a
// list of readings: attributes only dropped readings hold are removed, the
// others narrowed to the kept readings' values (values no reading holds
// stay).  1, or -100 when a pool runs out.
int align_with_readings(FeatureStruct *fs, const std::int16_t *kept, int n_kept,
                        const std::int16_t *all, int n_all);

// The first FrameList entry of a reading's frame run, -1 when it has none.
int reading_frame_run(int reading);
// Some frame of the reading's run is active.
bool reading_has_active_frame(int reading);
// When the structure has the attribute, sets it to the n values (values has
// room for the end mark); 1, or -100.
int set_attr_if_present(FeatureStruct *fs, SymbolId attr, SymbolId *values, int n);

// The last attribute of argument i's path (a constant's own attribute).
SymbolId arg_path_attr(BuiltinArgs *a, int i);
// The own values of argument i's node, none when it has none.
const SymbolId *arg_values(BuiltinArgs *a, int i);

// The frame routines that also run over a reading group's frames.
std::int32_t case_get_positions_in(BuiltinArgs *a, const std::int16_t *entries);
std::int32_t case_keep_frames_by_attr_in(BuiltinArgs *a, const std::int16_t *entries);

std::int32_t bi_case_any_open_frame(BuiltinArgs *a);
std::int32_t bi_case_close_filled_frames(BuiltinArgs *a);
std::int32_t bi_case_keep_frames_by_attr(BuiltinArgs *a);
std::int32_t bi_case_keep_listed_frames(BuiltinArgs *a);
std::int32_t bi_case_get_positions(BuiltinArgs *a);
std::int32_t bi_case_fill_position(BuiltinArgs *a);
std::int32_t bi_case_unfill_position(BuiltinArgs *a);
std::int32_t bi_case_add_frame_score(BuiltinArgs *a);
std::int32_t bi_case_sort_frames(BuiltinArgs *a);
std::int32_t bi_case_keep_best_frames(BuiltinArgs *a);
std::int32_t bi_lex_keep_framed_readings(BuiltinArgs *a);
std::int32_t bi_lex_drop_dead_readings(BuiltinArgs *a);
std::int32_t bi_case_store_frame_rows(BuiltinArgs *a);
std::int32_t bi_case_frame_codes(BuiltinArgs *a);
std::int32_t bi_case_frame_slot_names(BuiltinArgs *a);
std::int32_t bi_case_make_frames_vp(BuiltinArgs *a);
std::int32_t bi_case_make_frames_jmaps(BuiltinArgs *a);
std::int32_t bi_case_expand_frames(BuiltinArgs *a);
