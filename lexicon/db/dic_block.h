// Blocks of a dictionary's data file: after its 128-byte header the file is
// a sequence of 128-byte units; a block starts on a unit and occupies
// ceil(size / 128) of them, zero-padded.  Framing (big-endian): letter ('A'
// headword record, 'G' CP data, 'F' freed unit), flag byte (0x80 record
// lock), u16 size, body, u16 size again.  New blocks go to the data end;
// freed units are counted and never reused.
#pragma once

#include <cstdint>

#include "lexicon/db/dic_file.h"

// Reads the block at addr: its size, -1 with d_errno set, or the negated
// size with DERR_BUFFER when it is larger than the buffer.
int D_ReadBlock(DicHandle *h, uint32_t addr, void *buf, int size);

// Lends / takes back a 64000-byte block buffer (four static ones, then the
// heap).
unsigned char *alloc_datasz();
void free_datasz(unsigned char *buf);

// Block writes: a write handle that holds the lock (DERR_OPEN_MODE,
// DERR_FILE_NOT_LOCKED).  The block's address, or -1.
long D_AppendBlock(DicHandle *h, const void *block, int len);
// 1, or -1 with DERR_PAGE_SIZE when the old block's units do not suffice.
int D_WriteBlockInPlace(DicHandle *h, uint32_t addr, const void *block, int len);
// In place, or appended with the old block freed: the block's address or -1.
long D_RewriteBlock(DicHandle *h, uint32_t addr, const void *block, int len);
// Turns every unit of the block into a freed unit and writes both headers.
int D_FreeBlock(DicHandle *h, uint32_t addr);
// Stores a CP's G-block under its CP key ("c" + name); 1 or -1.
int D_WriteG(DicHandle *h, const char *cp_key, const void *block, int len);

// Walks every block from the record area's start to the data end, checking
// its framing.  1 with the count of blocks (freed units excluded) in
// *blocks, or -1 with d_errno set and a description in why.
int D_CheckBlocks(DicHandle *h, long *blocks, char *why, int why_size);

// Returns every lent buffer; for tests.
void datasz_reset();
