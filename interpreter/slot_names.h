// Routine names and promises of the built-in table's slots
// (interpreter/builtin_slots.h), for the rule compiler, for reports and for
// the callers that keep caches across calls.
#pragma once
#include <cstdint>

#include "core/limits.h"

// The routine name of a slot, or none beyond the table.
const char *builtin_slot_name(int slot);
// The first slot whose routine has this name, or -1.
int builtin_slot_by_name(const char *name);
// Whether the slot's routine is declared a reader (READS): called with
// every argument an input, it changes nothing.
bool builtin_slot_reads(int slot);
// Whether the slot's routine is declared link-keeping (LINKS).
bool builtin_slot_keeps_links(int slot);
// The slot's exact screen (RULE_SCREEN_*), or 0.
std::uint8_t builtin_slot_exact_screen(int slot);
