// KeyData, the data of a headword key in the b-tree, and its edits.
//
// Layout: n; n u32 setuzoku-bango pairs (distinct, ascending as signed);
// e; e KeyEntry records.  KeyEntry: kind << 6 | number (kind 0 own, 1
// derived); k; k pair indexes; u32 A-block address; entry number in that
// A-block.
#pragma once

#include "lexicon/db/dic_errors.h"
#include "lexicon/db/limits.h"

#include <cstdint>

#include "lexicon/db/dic_file.h"

constexpr int keyentry_kind_own = 0;
constexpr int keyentry_kind_derived = 1;
constexpr uint32_t no_address = 0;  // no block lies at the data file's start

// A parsed KeyData (pointers into the bytes).
struct KeyView {
    int npairs;
    uint32_t pairs[keydata_pairs_max];
    int nentries;
    int entry_off[keydata_entries_max];  // offset of each KeyEntry
    int length;
};

// Parses key data; 1, or -1 when it is malformed.
int keydata_parse(const unsigned char *kd, int len, KeyView *v);
// Fields of the KeyEntry at offset off.
int keyentry_kind(const unsigned char *kd, int off);
int keyentry_number(const unsigned char *kd, int off);
uint32_t keyentry_address(const unsigned char *kd, int off);
int keyentry_entry(const unsigned char *kd, int off);
int keyentry_npairs(const unsigned char *kd, int off);
const unsigned char *keyentry_pair_indexes(const unsigned char *kd, int off);

// Offset of the first entry matching every criterion (-1: any), or -1 with
// DERR_NO_DATA; a kind other than -1 to 2 gives DERR_DATA_TYPE.
int D_FindKeyEntry(const unsigned char *kd, int number, int kind, long address, int entry);
// New KeyData = old plus one entry; its length, or -1 (DERR_BUFFER too large).
int D_BuildKeyData(const unsigned char *old_kd, unsigned char *new_kd, const uint32_t *pairs,
                   int npairs, int number, int kind, uint32_t address, int entry);
// Merges two ascending pair lists without duplicates; map[i] is the index in
// the result of a[i].  The count.
int D_MergePairs(const uint32_t *a, int na, const uint32_t *b, int nb, uint32_t *out, int *map);
// New KeyData = old without the entry at off; its length, or -1 (DERR_NO_DATA).
int D_DropKeyEntry(const unsigned char *old_kd, unsigned char *new_kd, int off);

// Key edits on a write handle under the lock.  number -2 keeps the replaced
// entry's number.  1 or -1.
int D_PutKeyEntry(DicHandle *h, const char *key, uint32_t old_address, const uint32_t *pairs,
                  int npairs, int number, int kind, uint32_t new_address, int entry);
int D_RemoveKeyEntry(DicHandle *h, const char *key, int number, int kind, long address, int entry);
int D_RepointKey(DicHandle *h, const char *key, uint32_t old_address, uint32_t new_address);
