// Deleting records and the order of the records a key reaches: the priority
// area of a key's own A-block lists its other entries with the headwords
// they belong to.
//
// Priority area: u16 size (2 = empty); n (entries other than the own one);
// own (the own entry's number, 0 when none); n numbers ascending, the own
// number skipped; n NUL-terminated keys of the records those entries point
// at, in the same order.
#pragma once

#include "lexicon/db/limits.h"

#include <cstdint>

#include "lexicon/db/dic_file.h"

// An item of D_WritePrty: parts of the record, the entry's number, the
// buffer offset of the headword text naming the record, the record's first
// slot.  Item 0 stands for the key's own entry.
struct PrtyItem {
    int16_t parts;
    int16_t number;
    int32_t text_offset;
    int16_t first_slot;
};

int D_Deletekey(DicHandle *h, const char *key);
int D_DeleteCP(DicHandle *h, const char *cp_key);
int D_WriteKeyAll(DicHandle *h, const char *key, int mode, int entries, const PrtyItem *items,
                  int16_t *gindex, int32_t *offsets, unsigned char *data);
int D_WritePrty(DicHandle *h, const char *key, int flag, int entries, const PrtyItem *items,
                const unsigned char *data);
int D_RefreshPrty(DicHandle *h, const char *key);
// The area for a KeyData and the address of the key's own A-block (0 none).
int D_BuildPrtyArea(DicHandle *h, const unsigned char *kd, int kd_len, unsigned char *area,
                    uint32_t *own);
int D_NewCounterKey(DicHandle *h, char *key);
int D_HandOverCP(DicHandle *h, const char *key, const char *cp_key);
