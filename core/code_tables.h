// The ten code tables.  Result items, hint items, word lists and dialogs
// carry parts of speech, verb forms, uses, conjugation forms, relations and
// voices as small codes: the row numbers of these constant tables.  Each
// table is an array of HinsiRow ended by a row whose name is none.
#pragma once

#include "core/symbols.h"

#include <cstdint>

struct HinsiRow {
    const char *name;   // the symbol text
    const char *label;  // Japanese label for the user interface, or none
    uint32_t flag;      // 0 or 1, user-interface data
};

constexpr int code_table_count = 10;

enum CodeTableNo {
    code_english_pos = 0,   // English parts of speech
    code_verb_form = 1,     // verb forms
    code_use = 2,           // uses
    code_use_second = 3,    // uses (second set)
    code_use_ing = 4,       // uses of the present participle
    code_use_en = 5,        // uses of the past participle
    code_conjugation = 6,   // conjugation forms
    code_relation = 7,      // relations
    code_voice = 8,         // voices
    code_japanese_pos = 9,  // Japanese parts of speech
};

extern const HinsiRow *const code_tables[code_table_count];

// Rows of a table before its end row; -1 for a table outside 0..9.
int code_table_rows(int table);

// The code of a SymbolId in a table (its first row of the same text), or -1:
// for a negative or unused id, a table outside 0..9, a text that is empty,
// longer than 256 bytes or in no row.  A compound's text is its parts each
// followed by "=", so no compound matches a row.
int hint_code_of(int table, SymbolId id);
// The SymbolId of a row's name, interned; -1 for a table outside 0..9 or a
// code outside the table's rows; -100 when interning fails.
int hint_symbol_of(int table, int code);
