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
    register_value_set_builtins();
    register_compound_list_builtins();
    register_number_builtins();
    register_string_builtins();
    register_feature_builtins();
    register_var_control_builtins();
    register_stub_routine_builtins();
    register_gen_output_builtins();
    register_gen_walk_builtins();
    register_reading_builtins();
    register_case_frame_builtins();
    register_chart_builtins();
    register_valency_query_builtins();
    register_reading_edit_builtins();
    register_chart_iterator_builtins();
    register_dep_builtins();
    register_reading_group_builtins();
    register_arc_builtins();
    register_dictionary_builtins();
}
