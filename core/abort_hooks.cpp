// The abort hooks, empty.
#include "core/abort_hooks.h"

int abort_hook_1(int) { return 0; }
void abort_hook_2(int) {}
int abort_hook_calls = 0;

void abort_hook_3() { abort_hook_calls++; }
