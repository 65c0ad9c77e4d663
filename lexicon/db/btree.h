// The b-tree index of a dictionary: 2048-byte pages mapping each DicKey to a
// short piece of data.  Keys are NUL-terminated byte strings compared as
// unsigned bytes; every separator of an internal page is the greatest key of
// its subtree, and the rightmost leaf ends with the end marker 0xFF 0xFF.
#pragma once

#include <cstdint>

#include "lexicon/db/dic_file.h"

// Page layout (big-endian): u32 page word (parent offset, 0 for the root; a
// freed page has byte 0 | 0xC0), u16 bytes used, i16 level (0 leaf), i16 key
// count, u16 entry offsets (50 slots in a leaf, 100 in an internal page),
// then the entries.  Leaf entry: u16 length, byte key length, key, NUL,
// data.  Internal entry: u32 child offset, separator key, NUL.
enum BtreePageField { pg_word = 0, pg_used = 4, pg_level = 6, pg_count = 8, pg_slots = 10 };

// The stored end marker.
extern const char bt_end_marker[3];

// Exact lookup: copies the key's data and returns its length; 0 when the key
// is absent; -1 on failure.  "c" TAB number (> 0) is answered without a
// handle as the number's 4 big-endian bytes.
int D_SearchKey(DicHandle *h, const char *key, void *buf, int size);
// Longest stored key that is a prefix of text (kind letter first), never
// ending inside a two-byte character: its data length, the key's length in
// *matched; -1 with DERR_KEY_ABSENT when there is none.
int D_SearchLongest(DicHandle *h, const char *text, int *matched, void *buf, int size);
// D_SearchLongest over the keys of at least `least` bytes; -1 with
// DERR_KEY_ABSENT when there is none.
int D_SearchLongestFrom(DicHandle *h, const char *text, int least, int *matched, void *buf,
                        int size);
// Whether a stored key begins with prefix (one not empty): 1 when one may, 0
// when none does, -1 on failure.  A fixed dictionary's reader keeps its
// answers as D_SearchLongest does.
int D_HasPrefix(DicHandle *h, const char *prefix);

// Search of one page: the comparison of key with the entry at *pos (the lower
// bound, or the last entry with a positive result when every key is smaller),
// or -1 with DERR_KEY_NUMBER / DERR_BT_LEVEL when the page is out of range.
int D_BtSearchLeaf(const char *key, const unsigned char *page, int *pos);
int D_BtSearchNode(const char *key, const unsigned char *page, int *pos);
// Offset of the page of the given level on the key's path; -1 on failure.
long D_BtFindPage(DicHandle *h, const char *key, int level);
// Prefix compare of text and key over n bytes (see D_SearchLongest).
int D_snmtch(const char *text, const char *key, int n, int *pos, int prefix_flag);

// Byte shifts inside a range of length bytes: n places towards its end
// (from the end backwards, the last n bytes dropping off), or towards its
// start.
void D_BtShiftRight(unsigned char *start, int length, int n);
void D_BtShiftLeft(unsigned char *start, int length, int n);
// Builds target from entries first to last of a leaf (internal) source page,
// leaving out entry skip (-1: none), packed from the first entry byte, with
// the source's page word and level; 1, or -1 with DERR_KEY_NUMBER /
// DERR_BT_LEVEL.
int D_BtPackLeaf(unsigned char *target, const unsigned char *source, int first, int last, int skip);
int D_BtPackNode(unsigned char *target, const unsigned char *source, int first, int last, int skip);

// Changes, on a write handle that holds the lock.
int D_BtInsert(DicHandle *h, const char *key, const void *data, int len);
int D_BtReplace(DicHandle *h, const char *key, const void *data, int len);
int D_BtDelete(DicHandle *h, const char *key);

// Calls visit for every stored key in order (the end marker excluded) with
// its data; stops at the first visit that returns nonzero and returns that
// value, else 0; -1 on a damaged tree.
int D_BtForEach(DicHandle *h,
                int (*visit)(const char *key, const unsigned char *data, int len, void *ctx),
                void *ctx);

// Integrity check of the whole tree: levels, key order, separators, parent
// words and the end marker.  1 with the number of keys (end marker excluded)
// in *keys, or -1 with d_errno set and a description in why (when given).
int D_BtCheck(DicHandle *h, long *keys, char *why, int why_size);
