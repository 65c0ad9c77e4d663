// Dictionary checks of the cutter: does a mark lie inside a word or phrase
// the user dictionaries know, is a word known in some capitalisation, is a
// capital letter with a period the initial of a personal name.  Keys are
// "e" followed by the text.  A dictionary that is not open is skipped; with
// none open every check answers no.
#pragma once

// Cuts every run of white space down to its first character; a given
// length drops by one for each removed character that lay within it.
void sentcut_collapse_blanks(char *text, int *length);

// Longest-prefix match of key in JEKDIC, JEIDIC and user dictionaries 1 to 3
// (the udic form: the user dictionaries only): the first matched length m
// that equals length (exact) or reaches it, and does not end inside a word;
// -1 when none.
int sentcut_dic_match(const char *key, int length, int exact);
int sentcut_udic_match(const char *key, int length, int exact);
// 1 when the word is known as it stands, capitalised or in lower case.
int sentcut_word_known(const char *word, int length, int exact);
// The key "e" + word with its first character upper-cased (flag 0) or
// lower-cased (flag 1) and the rest lower-cased; 1 when it differs from the
// word, -1 when it is the same.
int sentcut_case_variant(const char *word, int flag, char *out, int cap);

// A word start: a line of the ring and a column in it.
struct SentcutWordPos {
    int line;
    int col;
};
// The last word start of the line strictly before pos, else the last one
// before the last character of the previous line; 1 or -1 (none).
int sentcut_prev_word(int line, int pos, SentcutWordPos *out);
// The word start before the one last given, into the previous line.
int sentcut_prev_word_next(SentcutWordPos *out);
// The first word start of the line after pos, else the next line's indent.
int sentcut_next_word(int line, int pos, SentcutWordPos *out);

// 1 when the mark at column `mark` of the line lies in a user-dictionary
// word or phrase or is the period of a name initial (one in a run of
// initials before a name, or one the dictionaries' name test accepts); -1
// otherwise.
int sentcut_in_dic_word(int mark, int line);
// 1 when the capital letter before the period at column `period` is the
// initial of a personal name; -1 when not; -100 when no phrase can be built.
// Mode 0 may look at the next line, mode 1 (the list-marker test) never.
int sentcut_dic_phrase(int line, int period, int mode);
// The name test of a phrase: exact (mode 0) or prefix (mode 1).  It resets
// the engine's pools, and only when some dictionary holds a candidate.
int sentcut_is_name(char *phrase, int mode);
