// Pattern files (.PTN): entries "source => target %" that fix the
// translation of whole sentence shapes, with up to nine slots <np1>..<np9>,
// optional parts "( x )" and alternatives "[ x | y ]".  The loader expands
// every entry into the patterns it stands for, normalises them and reports
// the first error with the file's name and the entry's line.
#pragma once

#include <string>

// One loaded pattern.  Slots are written TAB "npN" TAB in both texts.
struct PatternEntry {
    unsigned char source_owned;  // 1 while the source is a group expansion's copy
    unsigned char target_state;  // 0 raw, 1 owns the target, 2 shares its owner's
    std::string source;
    std::string target;  // for state 2 the owner's text
    PatternEntry *next;
};

enum PatternReason {
    ptn_reason_general = 0,
    ptn_reason_open = 1,
    ptn_reason_memory = 2,
    ptn_reason_source_long = 3,
    ptn_reason_target_long = 4,
    ptn_reason_source = 5,
    ptn_reason_target = 6,
    ptn_reason_unended = 7,
    ptn_reason_expansion = 8,      // one entry would expand past ptn_expansion_limit
    ptn_reason_file_patterns = 9,  // the file would give more than ptn_file_pattern_limit
};

constexpr int ptn_text_limit = 511;
// The patterns one entry may expand into (its optional parts and
// alternatives multiply), and the patterns one file may give in all: a
// short entry must not make the server start take gigabytes.
constexpr int ptn_expansion_limit = 1000;
constexpr int ptn_file_pattern_limit = 20000;
constexpr int ptn_message_size = 512;

// Loads the file: on success its patterns replace those in force; on a
// failure those in force stay, *code is -1 (cannot open), -3 (format) or
// -4 (memory), *flag 1 and ptn_error_text() holds the message.
void ptn_load(const char *path, int *code, int *flag);
void ptn_free_all();
// The patterns in force, in file order; none when there are none.
const PatternEntry *ptn_list();
const char *ptn_error_text();
// The reason and line of the last failure (tests).
int ptn_error_reason();
int ptn_error_line();

// Normalises a text as a pattern source is (without the escapes): leading
// and trailing blanks cut, ',' written " , ", a blank before the final
// punctuation, runs of blanks made one, the first letter upper-cased.
std::string ptn_normalize_text(const std::string &text);
// The byte length of the final punctuation at the end of text (0 none);
// extra raises each length condition by that many bytes (1 for sentences,
// which also count ',').
int ptn_pattern_punct(const std::string &text, int extra);
