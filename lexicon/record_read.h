// Reading records: every record a key reaches, in the flat form that the
// record trees, the entry rings and the writer share.
//
// Flat form of one record (big-endian sizes): the key + NUL (when asked);
// the record's ldm, extended with "c" + CP name for every c-block; one part
// per c-block of the selected S-blocks (the s object, unpacked for English
// keys; for a link c-block 0xFF and "c" + CP name + NUL; the c object with
// a CNAME field naming its CP, in a slot of the stored c object's size + 9);
// then one G part per part: u16 gnum, the g objects, the G-block's ldm.
// offsets[i] is the offset of part i, offsets[parts + i] that of its G part;
// gindex[i] = parts + i and gindex[parts + i] = -1.
#pragma once

#include "lexicon/db/dic_errors.h"
#include "lexicon/db/limits.h"

#include <cstdint>

#include "lexicon/db/dic_file.h"

// One item of the part table: the record's part count, its entry number,
// the buffer offset of its key and its first slot.  (Offsets are 32-bit: the
// buffer is larger than 16 bits can address.)
struct ReadKeyAllPart {
    int32_t parts;
    int32_t number;
    int32_t key_offset;
    int32_t first_slot;
};

int D_ReadKeyAll(DicHandle *h, const char *key, int *management, int *items, ReadKeyAllPart *table,
                 int16_t *gindex, int32_t *offsets, unsigned char *buffer, int slot_cap,
                 int buffer_cap);
int D_ReadKey(DicHandle *h, uint32_t address, int *management, int *parts, int16_t *gindex,
              int32_t *offsets, unsigned char *buffer, int slot_cap, int buffer_cap, int entry,
              int with_key);
// Reads the G-block of a CP key; its address, or -1 (DERR_CP_NAME, DERR_CP_LEAF, DERR_DATA_TYPE).
long D_ReadGblock(DicHandle *h, const char *cp_key, unsigned char *block, int cap);
