// Negative-ended id lists and flag bits.
#include "core/id_lists.h"

// Searches, copies and extends lists in the caller's memory that carry their own end mark, and
// handles single bits of a byte.
int id_list_index(const SymbolId *list, SymbolId v)
{
    for (int i = 0; list && list[i] >= 0; i++)
        if (list[i] == v)
            return i;
    return -1;
}

int idseq_copy_n(SymbolId *dst, const SymbolId *src, int n)
{
    for (int i = 0; i < n; i++) {
        dst[i] = src[i];
        // Tested after the store, so the mark is copied too: 5, 7, -1 with n = 3 returns 2, while
        // n = 2 also returns 2 but leaves dst without a mark.
        if (src[i] < 0)
            return i;
    }
    return n;
}

int id_list_add_unique(SymbolId *list, SymbolId v)
{
    int i = 0;
    for (; list[i] >= 0; i++)
        if (list[i] == v)
            return i;
    list[i] = v;
    list[i + 1] = -1;
    return -1;
}

int int_list_add_unique(int32_t *list, int32_t v)
{
    int i = 0;
    for (; list[i] > 0; i++)
        if (list[i] == v)
            return i;
    list[i] = v;
    list[i + 1] = -1;
    return -1;
}

void set_flag_bit(uint8_t *byte, int n, int on)
{
    if (n < 0 || n > 7)
        return;
    // Any value of on other than 1 clears the bit, even 2.
    if (on == 1)
        *byte = static_cast<uint8_t>(*byte | (1u << n));
    else
        *byte = static_cast<uint8_t>(*byte & ~(1u << n));
}

int test_flag_bit(uint8_t byte, int n) { return n >= 0 && n <= 7 && ((byte >> n) & 1) ? 1 : 0; }
