// Registration of the built-in routines: fill_builtin_slots stores the
// routine of every row of ZK_BUILTIN_SLOTS (interpreter/builtin_slots.h)
// in its slot and declares the rows' readers and exact screens; the engine
// hands it to init_builtin_table at start.  The table is the only place a
// slot gets its routine.
#pragma once

// Registers every slot's routine into builtin_table.
void fill_builtin_slots();
