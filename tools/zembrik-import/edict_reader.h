// Reader of the edict file (JMdict/EDICT, one line per headword form):
//   KANJI [KANA] /(pos) (1) (misc) gloss/gloss/(pos) (2) gloss/(P)/
// or KANA /.../ for words written in kana only.  The file is EUC-JP; lines
// are converted to UTF-8 one by one and a line that cannot be converted is
// skipped.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct EdictGloss {
    std::string core;  // without parenthesised notes, blanks trimmed
    bool has_note;     // a parenthesised note was removed
    bool tail_note;    // every note follows the gloss's words ("washing machine (laundry)")
    bool object_note;  // the first note after its words is a preposition before someone
                       // or something ("to wash one's hands (of someone)")
};

struct EdictSense {
    std::vector<std::string> pos;   // part-of-speech tags: "n", "vs", "v5k", "adj-i" ...
    std::vector<std::string> misc;  // usage and field tags: "uk", "arch", "comp" ...
    std::vector<EdictGloss> glosses;
};

struct EdictEntry {
    std::string headword;                 // kanji form, or the kana when there is none
    std::string reading;                  // kana reading; empty for kana-only lines
    bool common = false;                  // marked (P)
    std::vector<std::string> kanji_info;  // "iK", "oK", "ateji" ... of the headword form
    std::vector<EdictSense> senses;
};

// Parses one line (UTF-8).  1: `out` filled; 0: not an entry (the file's
// header line, an empty line); -1: malformed (no gloss part).
int edict_parse_line(std::string_view line, EdictEntry &out);

// Reads the whole EUC-JP file.  Returns 1, or -1 with `err` when the file
// cannot be read.  `skipped` counts lines that were unconvertible or malformed.
int edict_read_file(const std::string &path, std::vector<EdictEntry> &out, int &skipped,
                    std::string &err);

// The Japanese of places by their English name as edict writes them: a
// noun sense whose first gloss is the name alone, without a note (Taiwan
// 台湾, Vietnam ベトナム), with no usage mark but kana (not an abbreviation,
// 台 Taiwan, nor slang, ワイハ Hawaii) and no irregular or old spelling; its kana where the sense
// is usually written in kana (智利 [チリ]: チリ).  A common (P) entry wins, else the first in
// katakana; other kanji spellings (土国 Turkey) are rare and stay out.
std::map<std::string, std::string> edict_place_names(const std::vector<EdictEntry> &edict);

// Tag classes, exposed for the mapping and its tests.
bool edict_is_pos_tag(std::string_view tag);
bool edict_is_kanji_tag(std::string_view tag);
bool edict_is_misc_tag(std::string_view tag);
