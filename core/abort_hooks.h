// Hooks the lattice builder and the node allocators call when they abandon
// their work; in this program they do nothing but count the calls of the
// last one (for tests).
#pragma once

// abort_hook_1's result is what its caller passes to abort_hook_2; it is 0.
int abort_hook_1(int code);
void abort_hook_2(int value);
void abort_hook_3();
// How often abort_hook_3 has run.
extern int abort_hook_calls;
