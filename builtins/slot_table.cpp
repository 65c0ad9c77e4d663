#include "builtins/slot_table.h"

void builtin_register(int slot, BuiltinRoutine routine)
{
    if (slot < 0 || slot >= BUILTIN_SLOTS) return;
    builtin_table[slot].routine = routine;
}

// One line per family of routines.
void fill_builtin_slots()
{
    register_stub_builtins();
}
