// The comparison group that the adjective and adverb dialogs share: more and
// most, -er and -est with their forms, or no comparison.
#pragma once

#include "lexicon/entry_templates.h"
#include "platform/window/window.h"

struct ComparisonGroup {
    int type_label, more, er, none;
    int forms_first, forms_last, comparative, superlative;
    int (*generate)(const char *cls, int by_rule);
};

void comparison_more(WindowHandle w, const ComparisonGroup *g);
void comparison_er(WindowHandle w, const ComparisonGroup *g);
void comparison_none(WindowHandle w, const ComparisonGroup *g);
// A new sense: -er,-est when the headword is listed in the English table;
// 1 when it was.
int comparison_from_table(WindowHandle w, const ComparisonGroup *g);
// Shows the stored ESUBINFL; 1, or 0 after the missing-field message.
int comparison_show(WindowHandle w, const ComparisonGroup *g);
// The empty, read-only state of a copied sense.
void comparison_lock(WindowHandle w, const ComparisonGroup *g);
// The validation steps 2 and 3; 1 passed, 0 after a message.
int comparison_validate(WindowHandle w, const ComparisonGroup *g);
// The comparison chosen: the kind and the typed forms (read into the two
// buffers, entry_form_size bytes each) with their defaults.
void comparison_choice(WindowHandle w, const ComparisonGroup *g, ComparisonChoice *c,
                       char *comparative, char *superlative);
// The click of one of the three radios; 1 when it was one.
int comparison_command(WindowHandle w, const ComparisonGroup *g, int id);
