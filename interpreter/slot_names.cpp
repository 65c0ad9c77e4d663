// Routine name and promises of every slot of the built-in table, made from
// ZK_BUILTIN_SLOTS.  The rule compiler reads the names to let a rule call a
// routine by name; the dispatcher names a slot in its reports.  Plain data
// with no dependencies, so the compiler can link it without the engine.

#include "interpreter/slot_names.h"

#include <cstring>

#include "interpreter/builtin_slots.h"

const char *builtin_slot_name(int slot)
{
    if (slot < 0 || slot >= BUILTIN_SLOTS)
        return nullptr;
    return builtin_slot_row::rows[slot].routine;
}

int builtin_slot_by_name(const char *name)
{
    // Names that stand in two slots give the first; slot 0 and 244 are the
    // empty routine, which no rule needs by name.
    for (int i = 0; i < BUILTIN_SLOTS; ++i)
        if (std::strcmp(builtin_slot_row::rows[i].routine, name) == 0)
            return i;
    return -1;
}

bool builtin_slot_reads(int slot)
{
    return slot >= 0 && slot < BUILTIN_SLOTS &&
           (builtin_slot_row::rows[slot].promise & builtin_slot_row::READS) != 0;
}

bool builtin_slot_keeps_links(int slot)
{
    return slot >= 0 && slot < BUILTIN_SLOTS &&
           (builtin_slot_row::rows[slot].promise & builtin_slot_row::LINKS) != 0;
}

std::uint8_t builtin_slot_exact_screen(int slot)
{
    if (slot < 0 || slot >= BUILTIN_SLOTS)
        return 0;
    return builtin_slot_row::rows[slot].screen;
}
