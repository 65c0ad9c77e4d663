// The pieces of a record write shared by its modes: S-blocks from parts,
// CP tables, the update mode.  Used by record_write.cpp and shared_cp.cpp.
#pragma once

#include <cstdint>

#include "lexicon/db/dic_file.h"
#include "lexicon/record_block.h"
#include "lexicon/record_write.h"

struct SblockInput {
    const char *key;
    int parts;
    const int16_t *gindex;
    const int32_t *offsets;
    const unsigned char *data;
    unsigned char *ldm;  // the record's ldm copy (write_ldm_max bytes)
    bool fresh_names;
};

// The old CPs of the record being replaced; keep[i] is set for each
// ordinary CP that a new c-block reuses.
struct OldCPs {
    int n_own;
    CPKeySlot *own;
    bool *keep;
    int n_link;
    CPKeySlot *link;
};

// The S-blocks built (back to back in the caller's buffer), the rebuilt ldm
// and the CP table: per ordinary c-block its CP key and G-part slot.
struct SblockSet {
    int count;
    int offset[ablock_sblocks_max];
    bool any_link;
    unsigned char ldm[write_ldm_max];
    int n_cp;
    char cp_key[write_parts_max][cp_key_max + 4];
    int cp_gslot[write_parts_max];
    int n_link;
    char link_key[write_parts_max][cp_key_max + 4];  // shared CPs linked to
};

int D_MakeSblocks(DicHandle *h, const SblockInput *in, OldCPs *old, SblockSet *out,
                  unsigned char *buf, int cap);
int D_WriteKeyUpdate(DicHandle *h, const char *key, int parts, const int16_t *gindex,
                     const int32_t *offsets, const unsigned char *data);
int D_WriteGpart(DicHandle *h, const char *cp_key, const unsigned char *gpart);
// The pair table (the union of the derived keys' pairs, ascending) and the
// entry table (entry j for derived key j: its S-blocks with their pair
// indexes, written to entries) of a record.  1 or -1.
struct DerivedList;
int record_entry_tables(AblockDesc *d, const DerivedList *list, unsigned char *entries, int cap);
// The part's s object size and, for a link part, the CP key after the marker
// (nullptr for an ordinary part); the c object follows.
const unsigned char *part_cobject(const unsigned char *part, const char **link_key);
