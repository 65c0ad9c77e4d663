// Valency queries: the English queries that search a constituent's case
// frames for an open slot fitting a filler (one of them marks the matched
// slots for the fill routine), the Japanese queries over the transfer-side
// frames, and the choice of frames by their case markers.
#pragma once
#include <cstdint>

#include "interpreter/builtin_dispatch.h"

// How a Japanese query walks the open positions of an entry and ends.
enum JapaneseQueryKind {
    JQ_ALL,         // every passing slot is fetched
    JQ_FIRST,       // the first passing slot of each entry
    JQ_LAST,        // the last passing slot of each entry
    JQ_FIRST_MARK,  // as JQ_FIRST, the slot marked HIT; nothing matched: -1
    JQ_LAST_MARK,   // as JQ_LAST, marked; nothing matched: -1
    JQ_FIRST_DROP,  // as JQ_FIRST, the matched frame deactivated
    JQ_FIRST_KEEP,  // as JQ_FIRST, frames without a passing slot deactivated
};

// The Japanese query of the call's arguments over a list of FrameList
// entries (-1-ended).
std::int32_t japanese_query_in(BuiltinArgs *a, const std::int16_t *entries, JapaneseQueryKind kind);
// Clears every output the Japanese query of the call's arguments asks for;
// 1, or -100.
std::int32_t japanese_query_clear(BuiltinArgs *a);

std::int32_t bi_case_ematch_open(BuiltinArgs *a);
std::int32_t bi_case_ematch_slots(BuiltinArgs *a);
std::int32_t bi_case_ematch_open_keep(BuiltinArgs *a);
std::int32_t bi_case_ematch_mark(BuiltinArgs *a);

std::int32_t bi_case_jmatch_all(BuiltinArgs *a);
std::int32_t bi_case_jmatch_first(BuiltinArgs *a);
std::int32_t bi_case_jmatch_last(BuiltinArgs *a);
std::int32_t bi_case_jmatch_first_mark(BuiltinArgs *a);
std::int32_t bi_case_jmatch_last_mark(BuiltinArgs *a);
std::int32_t bi_case_jmatch_first_drop(BuiltinArgs *a);
std::int32_t bi_case_jmatch_first_keep(BuiltinArgs *a);
std::int32_t bi_case_collect_markers(BuiltinArgs *a);
std::int32_t bi_case_keep_most_marked(BuiltinArgs *a);
std::int32_t bi_case_keep_fewest_open(BuiltinArgs *a);
