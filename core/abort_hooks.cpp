// The abort hooks, empty.
#include "core/abort_hooks.h"

int abort_hook_1(int) { return 0; }
void abort_hook_2(int) {}
void abort_hook_3() {}
