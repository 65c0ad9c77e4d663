// Reader of the frequency marks of JMdict as the freedict Japanese-English
// dictionary (dictd form) carries them.  The first line of each entry lists
// its written forms and readings, each with its marks in brackets:
//   [ichi1]  [news1]  [nf10]  明白 /pron/,  [ichi1] めいはく /pron/
// news1/2, ichi1/2, spec1/2 and gai1/2 say that the word is in the first
// (1) or second (2) frequency list of a source; nfNN is its rank in sets of
// 500 words of the newspaper list (01 the commonest).  The marks grade how
// common a kanji/reading pair is, finer than edict's one common mark.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

struct PriorityIndex {
    // "written\treading" and "reading\t" (kana-only words) -> score.
    std::unordered_map<std::string, int> by_pair;
};

// The score of the marks of one form: 0 for none, up to 24.
int jmdict_mark_score(std::string_view marks);

// Adds the forms of one entry's first line; 1, or 0 when the line lists no
// form.
int jmdict_parse_headline(std::string_view line, PriorityIndex &out);

// Reads every entry the index names (the data file unpacked).  1, or -1 with
// `err` naming the file and line.
int jmdict_read(const std::string &index_path, const std::string &dict_path, PriorityIndex &out,
                std::string &err);

// The score of the edict form `written` read `reading` (empty for a word
// written in kana only); 0 when the marks say nothing.
int jmdict_priority(const PriorityIndex &index, const std::string &written,
                    const std::string &reading);
