// Names of people and places in katakana, read from the Japanese proper-name
// lexicon (enamdict, EUC-JP; lines "ハワイ /(p) Hawaii/").  A name that
// WordNet knows but the grammar's own files do not (Hawaii, Mozart,
// Switzerland) is written the way Japanese writes it (ハワイ, モーツァルト,
// スイス) instead of being spelt out by the katakana table of unknown words.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct NameCandidate {
    std::string katakana;
    int gloss = 0;            // place of the English name among the line's glosses
    bool classified = false;  // the line names its kind (place, surname ...), not (u)
};

struct NameList {
    // English name (one capitalised word) -> candidates in file order.
    std::map<std::string, std::vector<NameCandidate>> names;
    std::vector<std::string> heads;  // every katakana headword read, sorted
};

// Adds the candidates of one UTF-8 line: a headword written in katakana only
// (with ー and ・), without a reading, and each gloss that is one capitalised
// word (a note in brackets after it is dropped: "Paris (France)").  Other
// lines add nothing.
void names_add_line(std::string_view line, NameList &list);

// Reads the lexicon file; 1, or -1 with `err` naming the file.
int names_read(const std::string &path, NameList &list, std::string &err);

// The katakana of an English name, "" when the lexicon has none: the
// candidate whose gloss comes first on its line, then one whose kind the
// lexicon gives (ウォーカー "(s) Walker" over ウォルカー "(u) Walker"), then
// the one that begins the most headwords of the lexicon (ケンブリッジ, written
// in many names, over the rare ケムブリッヂ), then the first read.
std::string names_katakana(const NameList &list, const std::string &name);
