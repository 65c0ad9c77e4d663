// Names of people and places in katakana, read from the Japanese proper-name
// lexicon (enamdict, EUC-JP; lines "ハワイ /(p) Hawaii/").  A name that
// WordNet knows but the grammar's own files do not (Hawaii, Mozart,
// Switzerland) is written the way Japanese writes it (ハワイ, モーツァルト,
// スイス) instead of being spelt out by the katakana table of unknown words.
// Japanese place names are read from the same lexicon in their kanji
// (京都 [きょうと] /(p,s) Kyouto/): Hakone 箱根, Fuji 富士.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct NameCandidate {
    std::string katakana;
    int gloss = 0;            // place of the English name among the line's glosses
    bool classified = false;  // the line names its kind (place, surname ...), not (u)
    bool given = false;       // a given name: (m), (f) or (g)
};

struct PlaceCandidate {
    std::string written;  // the headword, with a kanji
    int gloss = 0;        // place of the name among the line's glosses
};

struct NameList {
    // English name (one capitalised word) -> candidates in file order.
    std::map<std::string, std::vector<NameCandidate>> names;
    std::vector<std::string> heads;  // every katakana headword read, sorted
    // Japanese place names by their key (name_key of the gloss) -> candidates
    // whose reading, read as Hepburn romaji, is the gloss.
    std::map<std::string, std::vector<PlaceCandidate>> places;
    std::vector<std::string> place_heads;   // headwords of places and stations, sorted
    std::map<std::string, int> head_lines;  // lines of each headword with a kanji
};

// The key a romaji name is found by: lower case, macrons and apostrophes
// dropped, a long o or u written once (Kyouto, Kyōto and Kyoto: "kyoto";
// Niigata keeps its ii), m before b, m or p as n (Shimbashi: "shinbashi").
std::string name_key(std::string_view romaji);

// The Hepburn romaji of a reading in hiragana, "" when it holds anything
// else (とうきょう: "toukyou", しんばし: "shinbashi").
std::string kana_romaji(std::string_view hiragana);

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

// Whether the lexicon writes the name in katakana as a given name, its first
// gloss (Ken ケン, Emi エミ): such a name stays the person's, not a place's.
bool names_given(const NameList &list, const std::string &name);

// The kanji of a well-known Japanese place of that name, "" when there is
// none: the candidate whose gloss comes first on its line, then the one
// with most names of places beginning with it for each line of its
// headword (仙台 over 千代, a spelling of many given names), and only where
// at least `kPlaceNames` names of places begin with it (富士山, 富士川 ...),
// so that a rare spelling of a foreign name (布哇 Hawaii) stays out.
constexpr int kPlaceNames = 10;
std::string names_place(const NameList &list, const std::string &name);
