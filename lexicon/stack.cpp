/*
 * Keeps bytes in one reallocatable heap buffer with sp as the offset of the next free byte: a push
 * copies in at sp and moves it up, a pop moves it back and leaves the capacity alone. Growth may
 * move the buffer, so positions that must outlive a push are kept as offsets, as mark is.
 * stack_free and stack_take_string both end the record's life; the latter leaves the buffer to the
 * caller.
 */
#include "lexicon/stack.h"

#include "lexicon/dic_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Allocation failures are reported and the caller gets none.
static void *stack_alloc(void *old, size_t size, int line)
{
    return old ? dd_realloc(old, size, line, "stack") : dd_malloc(size, line, "stack");
}

// A negative depth is a programming error.
static void stack_check(int n_after)
{
    if (n_after < 0) {
        std::fprintf(stderr, "%s:%d: assertion \"p->sp >= 0\" failed\n", "stack", __LINE__);
        std::exit(1);
    }
}

Stack *stack_new()
{
    Stack *s = static_cast<Stack *>(stack_alloc(nullptr, sizeof(Stack), __LINE__));
    if (s)
        *s = Stack{0, 0, 0, nullptr};
    return s;
}

void stack_free(Stack *stack)
{
    if (!stack)
        return;
    std::free(stack->buf);
    std::free(stack);
}

// capacity grows in whole 64-byte steps past what is needed.
static bool stack_grow(Stack *p, int n)
{
    // With capacity 64, sp 60 and n 10 the shortfall is 6, so one step is added and cap becomes
    // 128.
    int32_t cap = p->capacity + ((n + p->sp - p->capacity) / 64 + 1) * 64;
    char *b = static_cast<char *>(stack_alloc(p->buf, static_cast<size_t>(cap), __LINE__));
    if (!b)
        return false;
    // The fields change only after the allocation succeeded, so a failed push leaves sp, buf and
    // capacity as they were.
    p->buf = b;
    p->capacity = cap;
    return true;
}

char *stack_push(Stack *p, const void *source, int n)
{
    stack_check(p->sp);
    stack_check(p->sp + n);
    if (p->capacity - p->sp < n && !stack_grow(p, n))
        return nullptr;
    char *at = p->buf + p->sp;
    // Without a source the n bytes are reserved but not initialised; the caller fills them through
    // the returned address.
    if (source && n > 0)
        std::memcpy(at, source, static_cast<size_t>(n));
    p->sp += n;
    return at;
}

void stack_pop(Stack *p, void *target, int n)
{
    // Checked before sp moves: popping more than the stack holds ends the process.
    stack_check(p->sp - n);
    p->sp -= n;
    if (target && n > 0)
        std::memcpy(target, p->buf + p->sp, static_cast<size_t>(n));
}

int stack_size(const Stack *p) { return p->sp; }

void stack_shrink(Stack *p)
{
    if (!p->buf || p->sp == 0)
        return;
    char *b = static_cast<char *>(stack_alloc(p->buf, static_cast<size_t>(p->sp), __LINE__));
    if (b) {
        p->buf = b;
        p->capacity = p->sp;
    }
}

void stack_push_string(Stack *p, const char *text)
{
    if (text)
        stack_push(p, text, static_cast<int>(std::strlen(text)));
}

void stack_drop(Stack *p, int n) { stack_pop(p, nullptr, n); }

char *stack_take_string(Stack *p)
{
    // If this push fails the record is not freed and still belongs to the caller.
    if (!stack_push(p, "", 1))
        return nullptr;
    stack_shrink(p);
    char *b = p->buf;
    std::free(p);
    return b;
}

void stack_set_mark(Stack *p, int position) { p->mark = position; }

char *stack_top_ptr(Stack *p, int offset) { return p->buf + p->sp + offset; }

char *stack_mark_ptr(Stack *p, int offset) { return p->buf + p->mark + offset; }
