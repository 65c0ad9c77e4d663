// The engine's trace points, empty.
#include "core/trace_hooks.h"

void hook_rule_step() {}
void hook_frame_row() {}
void hook_table_row() {}
void hook_request_text(const char *) {}
void hook_arg_value(int, const void *) {}
