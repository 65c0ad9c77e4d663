// The Japanese conjugation classes of our grammar and how the package data
// maps onto them: edict part-of-speech tags (v5k, v1, vs, adj-i, adj-na ...)
// for words edict knows, and the word's ending for the others.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// English part of speech of a headword's sense.
enum EPos { EPOS_NOUN = 0, EPOS_VERB = 1, EPOS_ADJ = 2, EPOS_ADV = 3, EPOS_COUNT = 4 };

enum JClass {
    JCLASS_NONE = 0,
    JCLASS_MEISHI,       // noun
    JCLASS_GODAN,        // five-row verb, row by its last kana
    JCLASS_ICHIDAN,      // one-row verb
    JCLASS_SAHEN,        // noun + する, and する itself
    JCLASS_SAHEN1,       // one kanji + する (愛する type)
    JCLASS_ZAHEN,        // ずる verbs
    JCLASS_KAHEN,        // 来る and its compounds
    JCLASS_KEIYOUSHI,    // い adjective
    JCLASS_KEIYOUDOSHI,  // な adjective, written with だ
    JCLASS_FUKUSHI       // adverb
};

// Rows of the five-row verbs; the irregular members keep their own row so
// that the conjugation tables can tell them apart.
enum GodanRow {
    GROW_NONE = 0,
    GROW_KA,
    GROW_GA,
    GROW_SA,
    GROW_TA,
    GROW_NA,
    GROW_BA,
    GROW_MA,
    GROW_RA,
    GROW_WA,      // ends in う
    GROW_KA_IKU,  // 行く: 行って
    GROW_RA_ARU,  // ある: negative ない
    GROW_RA_HON,  // なさる, くださる: imperative in い
    GROW_WA_TOU   // 問う: 問うて
};

// One Japanese rendering with its class.
struct JForm {
    std::string text;  // the dictionary form as written in the rendering (UTF-8)
    JClass cls = JCLASS_NONE;
    GodanRow row = GROW_NONE;
    bool transitive = false;    // edict vt
    bool intransitive = false;  // edict vi
    std::string kana;           // the same rendering spelt in kana, when known
};

// The renderings that a sense with the part-of-speech tags `tags` of the
// word `word` gives for an English headword of part of speech `pos`; empty
// when the tags have no class of ours for that part of speech.  A noun
// tagged vs gives the SAHEN verb word + する; an adjective tagged adj-na is
// written with だ.  The form carries the sense's vt and vi marks.
std::vector<JForm> jclass_from_tags(const std::vector<std::string> &tags, std::string_view word,
                                    EPos pos);

// The row that a five-row verb's last kana gives; GROW_NONE when it ends in
// no u-row kana.
GodanRow jclass_row_of_ending(std::string_view word);

// Class of a word that edict does not know, by its ending: verbs (する, ずる,
// 来る, i/e-row kana + る, other u-row kana), adjectives (い, or a stem that
// takes だ), nouns and adverbs as they stand.  Empty form (JCLASS_NONE) when
// the word cannot be a word of that part of speech.
JForm jclass_guess(std::string_view word, EPos pos);

// Field values of our dictionary: JGINFL and NKTYPE names of a class.
const char *jclass_jginfl(JClass cls);
const char *jclass_nktype(JClass cls);
const char *jclass_row_name(GodanRow row);  // "KA" ... for tests and listings

// 1 when the class renders an English word of that part of speech.
bool jclass_fits(JClass cls, EPos pos);
