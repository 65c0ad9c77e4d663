// How a new sense of a user dictionary is built, for the dictionary editor
// and for zembrik-dict alike: the constant templates of every kind of sense,
// the fields each kind adds to its template, the rule by which a typed
// English word form is stored only when it differs from the generated one,
// the default forms from the word-form tables, the conjugation-class guesser
// of a Japanese translation and the text routines that normalise headwords
// and translations.  The callers show what it refuses.
#pragma once

#include "lexicon/path_rings.h"

// One row: block type 2 s side, 3 c side, 4 the rendering (g side); a list
// ends at the first row of block type 0.  Rows of types 2 and 3 come first.
struct EntryTemplate {
    int32_t bl_type;
    char name[20];
    char value[20];
};

extern const EntryTemplate tmpl_noun_countable[];
extern const EntryTemplate tmpl_noun_uncountable[];
extern const EntryTemplate tmpl_verb_intransitive[];
extern const EntryTemplate tmpl_verb_transitive[];
extern const EntryTemplate tmpl_adj_keiyoushi[];
extern const EntryTemplate tmpl_adj_keiyoudoshi[];
extern const EntryTemplate tmpl_adj_doshi[];
extern const EntryTemplate tmpl_adverb[];
extern const EntryTemplate tmpl_unit_after[];
extern const EntryTemplate tmpl_unit_before[];
extern const EntryTemplate tmpl_unit_spelled[];

// Fills a new path's field list from the template's s and c rows and appends
// a rendering with the g rows and the translation as its text.  Consecutive
// rows with one name make one field with several values.  1, or -1 when the
// entry library runs out of memory.
int apply_entry_template(Path *path, const EntryTemplate *rows, const char *translation);

constexpr int entry_form_size = 136;  // one English or Japanese word form
constexpr int entry_form_limit = 133;
constexpr int entry_headword_limit = 125;  // bytes of a headword
constexpr int entry_yakugo_limit = 58;     // bytes of a translation

// Stores a typed word form under field (block type 2 of list) when, after
// normalising, it differs from the generated default; an empty form stores
// nothing.  1 stored, 0 not needed, -1 failure.
int store_changed_form(DicData *list, const char *typed, const char *generated, const char *field);

// Text routines.  skip_blanks: the first character that is neither a blank
// nor the full-width blank.  normalize_headword: a final blank cut, then the
// half-width form (at most 133 bytes), in place.  normalize_yakugo: leading
// blanks skipped, then normalize_headword.
const char *skip_blanks(const char *text);
void normalize_headword(char *text);
void normalize_yakugo(char *text);
// Byte position of marker in text; -1 when absent or text is empty.
int find_marker(const char *text, const char *marker);
// The form after marker in a word-form engine's output, up to "}", into out
// (entry_form_size bytes); empty when the marker is missing.
void take_form(const char *forms, const char *marker, char *out);

// The English forms of the verb dialog, in this order, with their fields.
constexpr int verb_form_count = 4;
extern const char *const verb_form_fields[verb_form_count];  // M:S M:ING M:ED M:EN

// Default forms from the word-form tables: the plural of a noun (SP), the
// comparative and superlative of an adjective or adverb (by the rules of the
// class or, by_rule 0, only when the word-form table lists the word; 0 then
// when it does not) and the four verb forms.
void entry_noun_plural(const char *headword, char *out);
int entry_comparison_forms(const char *pos, const char *cls, const char *headword, int by_rule,
                           char *comparative, char *superlative);
void entry_verb_forms(const char *headword, char (*out)[entry_form_size]);
// The verb forms offered to the user: the defaults with the final consonant
// doubled where English spelling doubles it and the tables do not (a word of
// one vowel letter ending in one vowel and one consonant: snib -> snibbed,
// snibbing).  Other forms stay as generated.
void entry_suggest_verb_forms(const char *headword, const char (*generated)[entry_form_size],
                              char (*out)[entry_form_size]);
// The negative (M:MIZEN1) and passive (M:MIZEN3) examples of a Japanese verb
// in its conjugation class.
void entry_japanese_examples(const char *cls, const char *word, char *negative, char *passive);

// Meaning classes of a noun: the word of the editor's radios and its AKO.
struct NounMeaning {
    const char *word;
    const char *ako;
};
constexpr int noun_meaning_count = 6;
extern const NounMeaning noun_meanings[noun_meaning_count];  // HITO MONO KOUI BASYO JIKAN RYOU

// Sense builders: the template of the kind, then the fields of the choices.
// Each gives 1, or -1 when the entry library fails.
// countable: tmpl_noun_countable with the plural stored when it differs;
// else tmpl_noun_uncountable.  meaning: a word of noun_meanings (KOUI adds
// the second AKO 2121).
int build_noun_sense(Path *path, int countable, const char *yakugo, const char *meaning,
                     const char *plural, const char *plural_default);
// cls: the translation's class, NKTYPE of the rendering (GODAN or none keeps
// the template's); forms and defaults: verb_form_count forms each.
int build_verb_sense(Path *path, int transitive, const char *yakugo, const char *cls,
                     const char (*forms)[entry_form_size], const char (*defaults)[entry_form_size]);
// Comparison of an adjective or adverb: 0 "more" (the template's), 1 -er
// forms (ESUBINFL and AF ALL, the typed forms stored when they differs),
// 2 none (ESUBINFL SURF, AF NO).
struct ComparisonChoice {
    int kind;
    const char *comparative, *superlative;
    const char *comparative_default, *superlative_default;
};
// jpos KEIYOUSHI, KEIYOUDOSHI (cls KEIDO1 or KEIDO2) or DOSHI (cls the verb
// class as for build_verb_sense).
int build_adj_sense(Path *path, const char *jpos, const char *yakugo, const char *cls,
                    const ComparisonChoice *comparison);
int build_adverb_sense(Path *path, const char *yakugo, const ComparisonChoice *comparison);

// A new sense at the end of the own entry of a key's ring as path_read made
// it (found: its count), the own entry made when the key has none: the
// path, or none when the entry library fails.  *own gets the own entry and
// *ring the ring's sentinel (new when the ring was empty).
Path *ring_add_sense(Entry **ring, int found, Entry **own);

// The conjugation-class guesser.  The advice of the last guess: 0 none,
// else a code of conj_advice_text.
extern int conj_advice_code;
constexpr int conj_class_size = 8;  // "ICHIDAN" with its end
constexpr int jpos_name_size = 12;  // "KEIYOUDOSHI" with its end
// The seven classes of the class radios, in their order.
extern const char *const conj_class_names[7];

// Why a translation was refused: the caption and text of the message.
struct ConjRefusal {
    const char *caption;
    char text[400];
};

// -1 an invalid byte, 0 a single-byte character present, 1 all double-byte.
int check_dbcs_text(const char *text);
// 1 when the text equals an entry of the none-ended list.
int in_str_list(const char *text, const char *const *list);
// 0 when the last n bytes of text and suffix are equal.
int ends_with(const char *text, const char *suffix, int n);
// 1 accepted ("DOSHI": the class written to out, conj_class_size bytes);
// 0 refused with the reason in why; 0 with an empty reason for a part of
// speech other than "DOSHI", "KEIYOUSHI", "KEIYOUDOSHI".
int conj_class_rules(const char *yakugo, char *out, const char *jpos, ConjRefusal *why);
// 1 and "KEIYOUSHI", "KEIYOUDOSHI" or "DOSHI" in out (jpos_name_size bytes);
// 0 refused with the reason (out emptied).
int jpos_rules(const char *yakugo, char *out, ConjRefusal *why);
// The advice text of a code, or none.
const char *conj_advice_text(int code);
// 1 for how, there, here, where, when (exact).
int is_uninflected_adverb(const char *headword);
