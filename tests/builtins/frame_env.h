// Test set-up for the case-frame families: the reading environment plus
// valency tables and pattern sets compiled by the table tool from small
// sources, and a compact text of a constituent's frames.
#pragma once
#include <string>

struct FeatureStruct;

// Fresh reading environment, case-frame module and column tables; then the
// given sources (none for absent) are compiled and loaded.
void frame_env_reset(const char *english, const char *japanese = nullptr,
                     const char *pset1 = nullptr);
// Makes the frames of constituent k's readings from the English (type 2) or
// Japanese (type 1) templates; cf_instantiate's answer.
int make_frames(int k, int type);
// The frames of constituent k, entry by entry: "<frame><a|-><o|->[open positions]s<state>",
// separated by blanks.
std::string frames_text(int k);
// The flags of slot i of the frame of FrameList entry e: "p" present, "h"
// HIT, "l" HITLEV, "i" IDHIT, or "x" when absent.
std::string slot_flags(int e, int i);

// Calls a slot with arguments written as text: blank-separated
// "<register>[.<ATTR>...]", inputs first, then ";" and the outputs
// ("1 60.ECAT ; 150.OUT").  reentry as for call_slot.
int call_text(int slot, const char *args, int reentry = 0);
// The values of an attribute of a structure, "{a,b}" ("-" when absent).
std::string values_text(const FeatureStruct *fs, const char *attr);

// English templates: V/V open (pattern 8: SUB IOB DOB) with slots 0-2 and
// PSPL TO on slot 1, V/N closed with slots 0 and 2, N/V open with HPX1 and
// one slot.  The instances of a reading with VP V and one with VP N are
// frames 4 and 5, and 6.
extern const char *const english_frames_source;
