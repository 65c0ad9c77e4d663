// Registration of the built-in routines.  Each family of routines has one
// function that registers its slots; fill_builtin_slots calls them all, and
// the engine hands fill_builtin_slots to init_builtin_table at start.
//
// To add a family: write `void register_<family>_builtins()` in the
// family's file, calling builtin_register(slot, routine) for each slot it
// fills, declare it below and add it to the list in slot_table.cpp.
#pragma once
#include "interpreter/builtin_dispatch.h"

// Stores a routine in a slot; a slot beyond the table is ignored.
void builtin_register(int slot, BuiltinRoutine routine);

// Registers every family's routines into builtin_table.
void fill_builtin_slots();

// Families.
void register_stub_builtins();  // builtin_nop and the DUMMY stubs
void register_value_set_builtins();
void register_compound_list_builtins();
void register_number_builtins();
void register_string_builtins();
void register_feature_builtins();
void register_var_control_builtins();
void register_stub_routine_builtins();
void register_gen_output_builtins();  // output order and word emitter
void register_gen_walk_builtins();    // generation walk control and source-word records
void register_reading_builtins();  // readings (builtins/reading_routines.h)
void register_case_frame_builtins();  // case frames (builtins/case_frame_routines.h)
void register_chart_builtins();    // chart routines and edit requests (builtins/chart_routines.h)
void register_valency_query_builtins();  // valency queries and markers (builtins/valency_queries.h)
void register_reading_edit_builtins();  // pattern-matched reading edits (builtins/reading_edits.h)
void register_chart_iterator_builtins();  // chart iterators (builtins/chart_iterators.h)
void register_dep_builtins();      // dependency routines (builtins/dep_routines.h)
void register_reading_group_builtins();  // reading groups (builtins/reading_groups.h)
void register_arc_builtins();      // arc-chart routines (builtins/arc_routines.h)
void register_dictionary_builtins();    // tables, CP lookups, inflection (builtins/dictionary_tables.h)
