// Hooks the lattice builder calls when it abandons a sentence; in this
// program they do nothing.
#pragma once

// abort_hook_1's result is what its caller passes to abort_hook_2; it is 0.
int abort_hook_1(int code);
void abort_hook_2(int value);
void abort_hook_3();
