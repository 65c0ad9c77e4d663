// The conjugation-class guesser: from the ending of a Japanese translation
// (Shift-JIS, dictionary form) it decides the conjugation class of a verb
// and the Japanese part of speech of an adjective's translation, with an
// advice code where the guess is uncertain.  Also the English adverbs that
// never inflect.
#pragma once

#include "platform/window/window.h"

// The advice of the last guess: 0 none, else a number of show_conj_advice.
extern int conj_advice_code;

constexpr int conj_class_size = 8;   // "ICHIDAN" with its end
constexpr int jpos_name_size = 12;   // "KEIYOUDOSHI" with its end

// -1 an invalid byte, 0 a single-byte character present, 1 all double-byte.
int check_dbcs_text(const char *text);
// 1 when the text equals an entry of the none-ended list.
int in_str_list(const char *text, const char *const *list);
// 0 when the last n bytes of text and suffix are equal.
int ends_with(const char *text, const char *suffix, int n);

// 1 accepted ("DOSHI": the class written to out, conj_class_size bytes); 0
// refused after a message box over owner, or 0 without one for a part of
// speech other than "DOSHI", "KEIYOUSHI", "KEIYOUDOSHI".
int guess_conj_class(WindowHandle owner, const char *yakugo, char *out, const char *jpos);
// 1 and "KEIYOUSHI", "KEIYOUDOSHI" or "DOSHI" in out (jpos_name_size bytes);
// 0 after a message (out emptied).
int guess_jpos(WindowHandle owner, const char *yakugo, char *out);
// Shows the advice of conj_advice_code, if it has one.
void show_conj_advice(WindowHandle owner);
// The advice text of a code, or none.
const char *conj_advice_text(int code);
// 1 for how, there, here, where, when (exact).
int is_uninflected_adverb(const char *headword);
