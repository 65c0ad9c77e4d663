// The conjugation-class guesser over a dialog: the rules (lexicon/
// entry_templates.h) with their refusals shown as warning boxes over the
// owner, and the advice that goes with a guess.
#pragma once

#include "lexicon/entry_templates.h"
#include "platform/window/window.h"

// 1 accepted ("DOSHI": the class written to out, conj_class_size bytes); 0
// refused after a message box over owner, or 0 without one for a part of
// speech other than "DOSHI", "KEIYOUSHI", "KEIYOUDOSHI".
int guess_conj_class(WindowHandle owner, const char *yakugo, char *out, const char *jpos);
// 1 and "KEIYOUSHI", "KEIYOUDOSHI" or "DOSHI" in out (jpos_name_size bytes);
// 0 after a message (out emptied).
int guess_jpos(WindowHandle owner, const char *yakugo, char *out);
// Shows the advice of conj_advice_code, if it has one.
void show_conj_advice(WindowHandle owner);
