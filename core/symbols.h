// The symbol table: every attribute name and atomic value of the engine is a
// SymbolId indexing one entry.
//
// Codes 0 .. 999 are the numbers "0" .. "999", 1000 is the empty name, higher
// codes are names and compounds (part codes written with "=" between them; -9
// stands for an empty part).  Codes below perm_count are permanent (the
// preset grammar vocabulary); codes from perm_count to next_id - 1 are
// temporary and are dropped before each sentence by sym_reset_temp.  Any
// negative value ends a list of codes; the end mark written is -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/limits.h"

typedef int16_t SymbolId;

constexpr uint8_t SYM_KIND_NAME = 0;
constexpr uint8_t SYM_KIND_COMPOUND = 1;
constexpr SymbolId SYM_EMPTY_PART = -9;

struct SymbolEntry {
    uint8_t kind;      // SYM_KIND_NAME or SYM_KIND_COMPOUND
    const void *data;  // NUL-terminated name, or -1-terminated part list; none = empty entry
};

struct SymbolTable {
    SymbolEntry entries[SYM_MAX];
    int16_t perm_count;
    int16_t next_id;
    int32_t name_fill;
    int32_t seq_fill;
    char name_pool[SYM_NAME_POOL];
    SymbolId seq_pool[SYM_SEQ_POOL];
    int16_t perm_hash[SYM_PERM_HASH];  // the preset's layout; serves permanent additions
    int32_t generation;  // raised whenever the table is rebuilt, so caches of codes can tell
    // Every code in use is found through one index (symbols.cpp).  The codes
    // from keep_base up entered it since the last full reset; their slots are
    // listed in touched, so that the reset to keep_base clears only those.
    // More than SYM_TEMP_TOUCHED of them clear every temporary instead.
    int16_t keep_base;
    int16_t touched_count;
    int16_t touched[SYM_TEMP_TOUCHED];
    // Raised by every reset (resets) and whenever a code below keep_base may
    // change its meaning (keeps): see SymbolStamp.
    int32_t resets;
    int32_t keeps;
};

extern SymbolTable sym_table;

// The preset table as constant data: the generated image of a table built by
// sym_load_map from the grammar's symbol list (data/symbols).  offsets[i] is
// the offset of entry i's key in names (kind 0) or in seqs (kind 1).
struct SymbolPreset {
    int16_t count;
    int32_t name_fill;
    int32_t seq_fill;
    const char *names;
    const SymbolId *seqs;
    const uint8_t *kinds;
    const int32_t *offsets;
    const int16_t *perm_hash;  // SYM_PERM_HASH slots
};

// Makes the table the given image: copies its pools and permanent hash and
// points the entries at the copies; no hashing.  Returns 1, or -100 for an
// image that does not fit the table.
int sym_adopt(const SymbolPreset *preset);
// The generated image of the grammar's symbol list.
extern const SymbolPreset sym_preset_image;
// The built-in preset (sym_adopt of the generated image); 1 or -100.
int sym_init_preset();

// Lookup and interning.  Results: 0 permanent name, 1 temporary name,
// 2 permanent compound, 3 temporary compound; sym_lookup gives -1 (out = -1)
// for a compound whose parts exist but which does not; -100 otherwise.
int sym_lookup(const char *name, SymbolId *out);
int sym_intern(const char *name, SymbolId *out);
// The same for the len bytes at text (no NUL needed).
int sym_lookup_text(const char *text, size_t len, SymbolId *out);
int sym_intern_text(const char *text, size_t len, SymbolId *out);
int sym_split_compound(const char *name, SymbolId *out, int max_parts, int create);
// The name text of a plain name; none for a compound or a negative code.
const char *sym_name(SymbolId id);
// The part list of a compound, or none.
const SymbolId *sym_parts(SymbolId id);
// 1 when id is a code in use (0 .. next_id - 1 with a key), else 0.
inline int sym_valid(SymbolId id)
{
    return id >= 0 && id < sym_table.next_id && sym_table.entries[id].data != nullptr ? 1 : 0;
}

// Creation: the code, or -100.
int sym_add_name(const char *name);
int sym_add_seq(const SymbolId *parts);
int sym_add_temp_name(const char *name);
int sym_add_temp_seq(const SymbolId *parts);

// Numbers: the codes below SYM_NUMBER_COUNT are the numbers themselves,
// answered inline; any other number is a name (the _name functions).
int sym_from_number_name(int n);
int sym_to_number_name(SymbolId id);
inline int sym_from_number(int n)
{
    return n >= 0 && n < SYM_NUMBER_COUNT ? n : sym_from_number_name(n);
}
inline int sym_to_number(SymbolId id)
{
    return id >= 0 && id < SYM_NUMBER_COUNT ? id : sym_to_number_name(id);
}

// Rendering: appends to the text in buf (which holds cap + 2 bytes).
int symbols_to_text(char *buf, const SymbolId *ids, int cap);
int symbol_to_text(char *buf, const SymbolId *id, int cap);

// Lifecycle.  sym_reset_temp keeps the temporaries below mark (the start-up
// ones) with their codes and drops the rest; 1, or -100.
int sym_reset_temp(int mark);
// Builds the table from a symbol map file (none: the numbers and the empty
// name only); 1 or -100.
int sym_load_map(FILE *file);

// A cache of codes takes a stamp when it stores them; the codes still mean
// what they meant then while sym_stamp_holds gives true for the highest of
// them: always within one sentence (no reset since), and across resets for
// the codes that the resets keep (permanent and start-up codes).
struct SymbolStamp {
    int32_t resets;
    int32_t keeps;
};

inline SymbolStamp sym_stamp() { return SymbolStamp{sym_table.resets, sym_table.keeps}; }

inline bool sym_stamp_holds(SymbolStamp s, int highest_code)
{
    return s.resets == sym_table.resets ||
           (s.keeps == sym_table.keeps && highest_code < sym_table.keep_base);
}

// Hashes, for the preset generator and tests.
int sym_hash_name(const char *text, int size);
int sym_hash_seq(const SymbolId *list, int size);

// -1-ended code lists (the end mark is exactly -1, so -9 parts are codes).
int idseq_compare(const SymbolId *a, const SymbolId *b);
int idseq_copy(SymbolId *dst, const SymbolId *src);
int idseq_length(const SymbolId *list);
