// Derived keys: every inflected form and variant spelling of a headword is a
// key of its own whose KeyData carries a derived KeyEntry pointing at the
// headword's A-block.  This module computes a record's derived keys from its
// S-blocks and keeps the keys in step when a record is written, moved or
// deleted.
#pragma once

#include "lexicon/db/limits.h"

#include <cstdint>

#include "lexicon/db/dic_file.h"
#include "lexicon/forms/subinfl.h"
#include "lexicon/record_block.h"

// One derived key: its text (language letter first) and the S-blocks it
// reaches, each with its setuzoku-bango pairs.
struct DerivedKey {
    const char *key;
    int nsb;
    int16_t sidx[ablock_sblocks_max];
    uint8_t npairs[ablock_sblocks_max];
    uint32_t pairs[ablock_sblocks_max][derived_pairs_max];
};

// The derived keys of one record: element 0 is the headword, the others in
// the order their forms first occur; an element's index is its entry number.
struct DerivedList {
    int count;
    DerivedKey *items[derived_keys_max];
    char text[derived_text_max];
    int text_used;
};

void derived_list_init(DerivedList *list);
int D_CollectDerivedKeys(const AblockDesc *d, DerivedList *list);
int D_ExpandSblockForms(const char *key, const unsigned char *sblock, const char *const *strings,
                        int nstrings, FormRecord *records, char *buf, int cap, int *forms,
                        int lang);
int D_ExpandForms(const char *word, const unsigned char *sobj, const char *const *strings,
                  int nstrings, FormRecord *records, int records_cap, char *buf, int cap, int *used,
                  int *forms, int lang);
int D_AddDerivedForms(int sidx, const FormRecord *records, const char *buf, int forms,
                      DerivedList *list, int lang);
// The pairs of an element: the union over its S-blocks, ascending.
int derived_key_pairs(const DerivedKey *k, uint32_t *out, int max);
int D_UpdateDerivedKeys(DicHandle *h, const DerivedList *new_list, uint32_t old_address,
                        uint32_t new_address, const DerivedList *old_list);
int D_RepointKeys(DicHandle *h, const DerivedList *list, uint32_t old_address,
                  uint32_t new_address);
// The sign conversion of English key texts (in place).
void D_ConvertSC(char *text, int lang);
void D_FreePtrList(DerivedList *list);
// True for the "@N" pseudo form, which gets no key.
bool derived_key_is_none(const char *key);

// Rewrites an A-block at its address and re-points the keys when it moves;
// the block's address or -1.
long D_RewriteAblock(DicHandle *h, uint32_t address, const unsigned char *block, int len);
