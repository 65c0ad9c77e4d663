// A growable byte stack: collects strings that the field-tree and entry
// readers and writers free in bulk.
#pragma once

#include <cstdint>

struct Stack {
    int32_t sp;        // bytes in use, never negative
    int32_t mark;      // set by stack_set_mark
    int32_t capacity;  // bytes allocated
    char *buf;         // none until the first push
};

Stack *stack_new();
void stack_free(Stack *stack);
// Makes room for n bytes, copies them from source when given; returns their
// address in the buffer (valid until the next push).
char *stack_push(Stack *stack, const void *source, int n);
// Drops n bytes, copying them to target when given.
void stack_pop(Stack *stack, void *target, int n);
int stack_size(const Stack *stack);
void stack_shrink(Stack *stack);
void stack_push_string(Stack *stack, const char *text);
void stack_drop(Stack *stack, int n);
// Pushes a NUL, frees the record and hands the buffer to the caller.
char *stack_take_string(Stack *stack);
void stack_set_mark(Stack *stack, int position);
char *stack_top_ptr(Stack *stack, int offset);
char *stack_mark_ptr(Stack *stack, int offset);
