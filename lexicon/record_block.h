// Record blocks of the data file: the A-block of a headword (entry table,
// S-blocks with their c-blocks, m-block, local data map, priority area) and
// the G-block of a CP; their descriptors, parsing, serialising and checks,
// and the local data map (ldm) helpers.  All numbers big-endian.
//
// A-block: 'A', edit flags, u16 size, K, key + NUL, u32 date, u16 user ID,
// mnum; mnum 0: priority area.  Else: mnum u16 m-block offsets; pnum and pnum
// u32 pairs; entry table (u16 size; entnum; entnum u16 offsets; entries);
// snum (u16) and snum u16 S-block offsets; ldm; priority area; m-blocks;
// S-blocks.  A u16 trailer repeats the size.
// Entry: u16 count; count times {u16 S-block index; k; k pair indexes}.
// S-block: u16 size; s object; m-block number; u16 c-block count; c-blocks.
// c-block: flags (0x80 link); CP name without 'c' + NUL; c object.
// G-block: 'G', flags (0x20 CP area), u16 size, L, CP key + NUL, u32 date,
// u16 user ID, ldm, second area, u16 gnum, g objects, CP area, trailer.
#pragma once

#include "lexicon/db/dic_errors.h"
#include "lexicon/db/limits.h"

#include <cstdint>
#include <cstring>

#include "core/bytes.h"

constexpr int aflag_update = 0x10;  // written by the update mode
constexpr int aflag_link = 0x20;    // a c-block links to an existing CP
constexpr int aflag_lock = 0x80;    // record lock
constexpr int gflag_cparea = 0x20;
constexpr int cblock_link = 0x80;

struct AblockDesc {
    int size;
    int flags;
    int key_len;
    const char *key;
    uint32_t date;
    int user_id;
    int mnum;
    const unsigned char *mblock[ablock_mblocks_max];
    int pnum;
    uint32_t pairs[ablock_pairs_max];
    int entnum;
    const unsigned char *entry[ablock_entries_max];
    int snum;
    const unsigned char *sblock[ablock_sblocks_max];
    const unsigned char *ldm;  // none for a priority-only block
    const unsigned char *prty;
};

struct GblockDesc {
    int size;
    int flags;
    int name_len;
    const char *name;  // the CP key, 'c' first
    uint32_t date;
    int user_id;
    const unsigned char *ldm;
    const unsigned char *second;
    int gnum;
    const unsigned char *gobj[gblock_objects_max];
    const unsigned char *cparea;  // none when flag 0x20 is clear
};

// One CP key of an A-block (D_ListCPKeys) with its ldm number.
struct CPKeySlot {
    char key[cp_key_max + 4];
    int32_t number;
};

// Parsing without the structure check (counts clamped with their messages).
// 1, or -1 when the block's areas do not fit its size.
int D_SetAblock(AblockDesc *d, const unsigned char *block);
int D_SetGblock(GblockDesc *d, const unsigned char *block);
// Serialising; the block's size, or -1 when it exceeds cap (DERR_BUFFER).  A
// missing area is written empty (00 02).
int D_MakeAdata(const AblockDesc *d, unsigned char *out, int cap);
int D_MakeGdata(const GblockDesc *d, unsigned char *out, int cap);
// The structure check of an A-block read for its record; 1, or -1 with
// DERR_BAD_DATA (messages on the standard output).  lang is the key's letter.
int D_CheckAblock(const unsigned char *block, int lang);
int D_CheckSblock(const unsigned char *sblock, int size, int mnum);

// Byte lengths of the parts.
int ablock_entry_len(const unsigned char *entry);
int area_size(const unsigned char *area);  // u16 size word, 2 for none

// A bounded writer of block bytes (numbers big-endian): ok turns false, and
// stays so, at the first write that does not fit.
struct BlockWriter {
    unsigned char *out;
    int cap;
    int pos;
    bool ok;

    void bytes(const void *p, int n)
    {
        if (!ok || n < 0 || pos + n > cap) {
            ok = false;
            return;
        }
        std::memcpy(out + pos, p, static_cast<size_t>(n));
        pos += n;
    }
    void u8(int v)
    {
        unsigned char b = static_cast<unsigned char>(v);
        bytes(&b, 1);
    }
    void u16(int v)
    {
        unsigned char b[2];
        put_be16(v, b);
        bytes(b, 2);
    }
    void u32(uint32_t v)
    {
        unsigned char b[4];
        put_be32(v, b);
        bytes(b, 4);
    }
    // An area as it stands (u16 size first), an empty one for none.
    void area(const unsigned char *a)
    {
        static const unsigned char empty_area[2] = {0, 2};
        const unsigned char *p = a ? a : empty_area;
        bytes(p, area_size(p));
    }
    void patch16(int at, int v)
    {
        if (ok)
            put_be16(v, out + at);
    }
};
// The c-blocks of an S-block: count and the first one.
int sblock_cblocks(const unsigned char *sblock, const unsigned char **first);
// Steps over one c-block (flags, name, object).
const unsigned char *cblock_next(const unsigned char *cblock);
const char *cblock_name(const unsigned char *cblock);
const unsigned char *cblock_object(const unsigned char *cblock);
const unsigned char *sblock_object(const unsigned char *sblock);

// ldm: u16 size, then NUL-terminated strings; string i (from 1) is dnum
// 20000 + i.  list[i] gets string i (list holds max + 1 slots); the count.
int D_SplitLdm(const unsigned char *ldm, const char **list, int max);
// Index (from 1) of text in the ldm, appending it when absent (the ldm grows
// in place; cap is its room).  -1 when it does not fit.
int D_LdmAdd(unsigned char *ldm, int cap, const char *text);
// Every local number of obj (fields and values) moved from the old ldm to
// the new one, written to out.  1 or -1.
int D_RemapLdm(const unsigned char *obj, const unsigned char *old_ldm, unsigned char *new_ldm,
               int ldm_cap, unsigned char *out, int cap);
int D_ListCPKeys(const AblockDesc *d, int *n_own, CPKeySlot *own, int *n_link, CPKeySlot *link,
                 int max);
int D_AddCPNames(unsigned char *ldm, int cap, int n_own, CPKeySlot *own, int n_link,
                 CPKeySlot *link);
