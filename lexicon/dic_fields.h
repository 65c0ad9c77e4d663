// The field numbers the record level uses, the numbering of names (dnum)
// and the base templates that pack s and g objects.
//
// A dnum from 0 to 7494 is a SymbolId of the preset symbol table; from 20001
// it is a string of the block's local data map.
#pragma once

#include <cstdint>

struct DicFieldIds {
    int JINFL, EINFL, JSUBINFL, ESUBINFL, SB, OCN, JORGSPL, EORGSPL, JIHYO, EIHYO, JLM, JRM, CPRTY,
        CNAME, JCHUSHIN, SBASE, GBASE;
    int32_t generation;  // symbol-table generation the numbers belong to
    int ready;
};

extern DicFieldIds dic_fields;

// Looks the record-level names up (without creating them); 1.  A name the
// table lacks gets -1, which matches no field.
int D_InitFields();
// D_InitFields when the symbol table changed since; the numbers.
const DicFieldIds &dic_field_ids();

// The global number of a name (a preset symbol up to 7494), or -1.
int dnum_global(const char *name);
// The text of a number: an ldm string (strings[1..n]) or a symbol's name
// (a compound written with "=").  Empty when unknown.
const char *dnum_text(int dnum, const char *const *strings, int nstrings, char *buf, int size);
// The setuzoku-bango pair of a value: "a=b" text packs a low, b high; a
// compound symbol packs its two part codes the same way.
uint32_t dnum_pair(int dnum, const char *const *strings, int nstrings);

// Base templates.  Each result goes to out (cap bytes); 1 when the object was
// rewritten, 0 when it stays as it is (copied to out), -1 on failure.
int D_PackSBase(const unsigned char *obj, unsigned char *out, int cap);
int D_UnpackSBase(const unsigned char *obj, unsigned char *out, int cap);
int D_PackGBase(const unsigned char *obj, unsigned char *out, int cap);
int D_UnpackGBase(const unsigned char *obj, unsigned char *out, int cap);

// The fields of a template as text ("ECAT=N;EINFL=N;..."), or none; list is
// "SBASE" or "GBASE".
const char *base_template_text(const char *list, const char *name);

// Forgets the looked-up numbers (tests).
void dic_fields_reset();
