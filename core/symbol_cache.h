// Codes of fixed names looked up again and again while translating (the
// attribute names a routine reads).
#pragma once

#include "core/symbols.h"

// The code of the name, or -1 (missing, or a compound that does not exist).
// A small table keyed by the name's address remembers the code of a
// permanent name, and a hit counts only while that code is still a permanent
// name of the same text.  The answer is always the one sym_lookup gives;
// temporary and missing names are looked up every time.
SymbolId sym_fixed(const char *name);

// One fixed name of constant text (a static of its reader) with the answer
// of its last lookup: a code stays while its stamp holds, and a missing
// name stays missing while no code was made since and no reset ran.  The
// answer is always the one sym_lookup gives.
struct FixedName {
    const char *name;
    SymbolId id = -1;
    int16_t next_id = -1;  // for a missing name: the next code when it was looked up
    SymbolStamp stamp = {-1, -1};
};

// Looks the name up again and keeps the answer.
SymbolId sym_fixed_lookup(FixedName *f);

inline SymbolId sym_fixed(FixedName *f)
{
    bool holds = f->id >= 0
                     ? sym_stamp_holds(f->stamp, f->id)
                     : f->stamp.resets == sym_table.resets && f->next_id == sym_table.next_id;
    return holds ? f->id : sym_fixed_lookup(f);
}
