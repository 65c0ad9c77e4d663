// Routine names of the built-in table's slots, for the rule compiler and
// for reports.
#pragma once
#include "core/limits.h"

// The routine name of a slot, or none beyond the table.
const char* builtin_slot_name(int slot);
// The first slot whose routine has this name, or -1.
int builtin_slot_by_name(const char* name);
