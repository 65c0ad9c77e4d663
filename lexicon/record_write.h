// Writing records: a headword's own record from the flat form of the
// readers (record_read.h), its S-blocks and CP names, one G-block per CP,
// shared CPs with their CP areas, and the derived keys brought in step.
//
// Input of a write: data begins with the record's ldm; part i lies at
// data + offsets[i] (s object; 0xFF and "c" + CP name + NUL for a part that
// links to an existing CP; c object) and its G part at
// data + offsets[gindex[i]] (u16 gnum, g objects, ldm).
#pragma once

#include "lexicon/db/limits.h"

#include <cstdint>

#include "lexicon/db/dic_file.h"

// mode 0 new, 1 update (a management-CP link record).  1 or -1.
int D_WriteKey(DicHandle *h, const char *key, int mode, int parts, const int16_t *gindex,
               const int32_t *offsets, const unsigned char *data);
int D_WriteKeyNewCP(DicHandle *h, const char *key, int mode, int parts, const int16_t *gindex,
                    const int32_t *offsets, const unsigned char *data);
// A fresh CP name (without 'c') for a headword key.
int D_NewCPName(DicHandle *h, const char *key, char *name, int size);
int D_MakeCPName(const char *key, char *name, int size);
// The CP-area edit: the area holds headwords without their language letter.
// Direction +1 adds, -1 removes; the new area's size.
int D_EditCPArea(const unsigned char *old_area, unsigned char *new_area, const char *key,
                 int direction);
int D_UpdateCCPa(DicHandle *h, const char *cp_key, const char *key, int direction);
int D_GetCCPdata(DicHandle *h, const char *cp_key, unsigned char *cblock, int cap,
                 unsigned char *ldm);
// Link c-block from a source c-block: flag and name kept, local numbers moved
// to ldm, CPRTY replaced by cprty (an object; empty removes it).  Its length.
int D_BuildLinkCblock(const unsigned char *source, const unsigned char *source_ldm,
                      const unsigned char *cprty, unsigned char *ldm, int ldm_cap,
                      unsigned char *out, int cap);
int D_RefreshLinkedKeys(DicHandle *h, const char *cp_key, const unsigned char *cparea,
                        const unsigned char *cblock, const unsigned char *ldm, int lang);

// The time written into blocks: seconds since 1970, from the clock set here
// (none: the system's).
uint32_t record_time();
void record_set_clock(uint32_t (*clock)());
// Forgets the CP-name generator's state and the clock (tests).
void record_write_reset();
