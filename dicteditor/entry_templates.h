// The constant templates from which the entry dialogs build every new sense,
// and the rule by which a typed English word form is stored only when it
// differs from the generated one.
#pragma once

#include "lexicon/path_rings.h"

// One row: block type 2 s side, 3 c side, 4 the rendering (g side); a list
// ends at the first row of block type 0.  Rows of types 2 and 3 come first.
struct EntryTemplate {
    int32_t bl_type;
    char name[20];
    char value[20];
};

extern const EntryTemplate tmpl_noun_countable[];
extern const EntryTemplate tmpl_noun_uncountable[];
extern const EntryTemplate tmpl_verb_intransitive[];
extern const EntryTemplate tmpl_verb_transitive[];
extern const EntryTemplate tmpl_adj_keiyoushi[];
extern const EntryTemplate tmpl_adj_keiyoudoshi[];
extern const EntryTemplate tmpl_adj_doshi[];
extern const EntryTemplate tmpl_adverb[];
extern const EntryTemplate tmpl_unit_after[];
extern const EntryTemplate tmpl_unit_before[];
extern const EntryTemplate tmpl_unit_spelled[];

// Fills a new path's field list from the template's s and c rows and appends
// a rendering with the g rows and the translation as its text.  Consecutive
// rows with one name make one field with several values.  1, or -1 when the
// entry library runs out of memory.
int apply_entry_template(Path *path, const EntryTemplate *rows, const char *translation);

// Stores a typed word form under field (block type 2 of list) when, after
// normalising, it differs from the generated default; an empty form stores
// nothing.  1 stored, 0 not needed, -1 failure.
int store_form_text(DicData *list, const char *typed, const char *generated, const char *field);
