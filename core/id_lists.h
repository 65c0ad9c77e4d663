// Lists of SymbolIds ended by the first negative value (written -1), lists
// of 32-bit values ended by the first value of 0 or below, and bits of a
// flag byte.
#pragma once

#include <cstdint>

#include "core/symbols.h"

// Position (from 0) of v in the list, -1 when absent or the list is none.
int id_list_index(const SymbolId *list, SymbolId v);
// Copies at most n cells, stopping after the first negative cell has been
// copied; the number of cells copied before it (n when none was met).
int idseq_copy_n(SymbolId *dst, const SymbolId *src, int n);
// The position of v if present; otherwise appends v and a new end mark and
// returns -1.  The list must have room for one more cell.
int id_list_add_unique(SymbolId *list, SymbolId v);
int int_list_add_unique(int32_t *list, int32_t v);

void set_flag_bit(uint8_t *byte, int n, int on);  // bit 0 is the lowest
int test_flag_bit(uint8_t byte, int n);           // 1 set, 0 clear
