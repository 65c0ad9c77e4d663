// The load arena, from which every table loaded at start-up takes its
// memory, and the module record of the start-up.
#include <cstring>

#include "analysis/am_init.h"

AmModule am;

void am_reset_module()
{
    std::memset(&am, 0, sizeof am);
}

void *load_alloc(int n)
{
    if (n < 0)
        return nullptr;
    // Rounded to 8, not 4: the tables hold 64-bit pointers, which need that
    // alignment here.  Requests of 5 and 8 bytes still take 8.
    int rounded = (n + AM_LOAD_ALIGN - 1) & ~(AM_LOAD_ALIGN - 1);
    int32_t old = am.arena_fill;
    // The fill count keeps the addition, so every later request fails too.
    am.arena_fill = old > AM_LOAD_ARENA_SIZE - rounded ? AM_LOAD_ARENA_SIZE : old + rounded;
    if (am.arena_fill >= AM_LOAD_ARENA_SIZE)
        return nullptr;
    return am.arena + old;
}

void *load_alloc_2(int n)
{
    return load_alloc(n);
}

void am_set_engine_dir(const char *dir)
{
    am.engine_dir = dir;
}

const char *am_table_path(int file)
{
    return file >= 0 && file < AM_TABLE_FILE_COUNT ? am.table_path[file] : nullptr;
}

