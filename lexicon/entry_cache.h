// One entry of an A-block decoded for the readings of a word: its record's
// local names and headword, and per item of the entry the sense's pair codes,
// its s object as stored and unpacked (D_UnpackSBase), and its c blocks.  The
// decoding reads and checks the block once; the decoded entries of the fixed
// dictionaries (management, basic) are kept (up to entry_cache_slots of them
// of up to entry_cache_entry bytes each, in a ring of entry_cache_ring bytes)
// for as long as the data-file cache's lines and the symbol table: every
// write this process makes to a dictionary and every rebuild of the symbol
// table forget them, and an entry belongs to the handle that decoded it (its
// serial), so a dictionary opened again is decoded afresh.
#pragma once

#include <cstdint>

#include "lexicon/db/dic_file.h"

constexpr int entry_cache_slots = 16384;
constexpr int entry_cache_ring = 2 << 20;
constexpr int entry_cache_entry = 16384;
constexpr unsigned entry_pair_invalid = 0xFFFF;  // a pair index the block does not hold

// A decoded entry, read in order: the header, then each item, and in each
// item its c blocks.
struct DecodedEntry {
    const unsigned char *ldm;  // the local names (u16 size first)
    int key_len;               // bytes of the key after its language letter (-1: none)
    const char *key;           // those bytes (no NUL)
    int items;
    const unsigned char *next;  // the first item not yet read
};

struct DecodedItem {
    int sidx;   // the S-block's index
    int pairs;  // the item's pair count
    const unsigned char *
        pair_codes;  // pairs x u16 (big-endian): left code << 8 | right code, or entry_pair_invalid
    const unsigned char *sobj;      // the s object as stored
    const unsigned char *unpacked;  // unpacked, or none when unpacking failed
    int cblocks;
    const unsigned char *next;  // the first c block not yet read
};

struct DecodedCblock {
    const char *name;             // the CP name, NUL-ended
    int name_len;                 // its bytes, the NUL not counted
    const unsigned char *object;  // the c object
};

// Entry entry_no of the A-block at address: 1 with *out (valid until the next
// call), -1 when the block there is not an A-block, -100 on a read fault or a
// malformed block.
int entry_decode(DicHandle *h, int32_t address, int entry_no, DecodedEntry *out);
// The next item of e, the next c block of it.
void entry_next_item(DecodedEntry *e, DecodedItem *item);
void entry_next_cblock(DecodedItem *item, DecodedCblock *c);
