// Assembly of the basic dictionary's entries from the three packages: the
// English headwords and their parts of speech come from WordNet and
// freedict, the Japanese renderings from edict (English glosses read in
// reverse) and freedict, ranked, each with its conjugation class.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/zembrik-import/edict_reader.h"
#include "tools/zembrik-import/freedict_reader.h"
#include "tools/zembrik-import/headword_shape.h"
#include "tools/zembrik-import/jclass_map.h"
#include "tools/zembrik-import/jmdict_priority.h"
#include "tools/zembrik-import/name_list.h"
#include "tools/zembrik-import/wordnet_reader.h"

// Renderings kept per sense; the word-choice list shows them in this order.
constexpr int kMaxRenderings = 6;

struct Rendering {
    JForm form;
    int score = 0;
    bool common = false;  // edict (P)
    bool from_edict = false;
    bool from_freedict = false;
    bool guessed = false;  // class worked out from the ending only
};

// One sense of a headword: one part of its record.
struct ImportSense {
    EPos pos = EPOS_NOUN;
    bool transitive = false;  // verbs
    std::string esubinfl;     // "SP", "S", "ALL", "MORE", "SURF"
    std::string cnt;          // nouns: "C", "U" or "C/U"
    int lexfile = -1;         // nouns: WordNet's lexicographer file, -1 unknown
    std::string oclass;       // nouns: the object class (noun-classes.txt), or empty
    bool proper = false;      // nouns: a name (Hawaii ハワイ)
    bool participle = false;  // adjectives: a participle said by a verb in ている
                              // (crowded 混んでいる), read as the adjective after be
    std::string particle;     // verbs: the particle of a phrasal sense (PRT), which a
                              // verb takes from its phrase (call^back: call ... back)
    std::string vframe;       // verbs: the complements of its first WordNet synset
                              // (import_verb_frames: "TOINF", "ING", "TOINF/ING")
    std::string jframe;       // verbs: the frame of its first rendering whose object takes
                              // に or と (object-cases.txt: VT51, VT52), or empty
    bool derived = false;     // renderings made from the word it is derived from (DERIVED=T)
    bool both_frames = false;  // verbs: WordNet frames it with an object and without one
    std::vector<std::pair<std::string, std::string>> forms;  // irregular forms: "M:PL" "children"
    std::vector<Rendering> renderings;                       // best first
};

struct ImportEntry {
    std::string headword;
    std::vector<ImportSense> senses;  // in priority order
};

// Hand-checked first renderings (data/basicdict/choices.txt): the everyday
// Japanese word of a common headword in one part of speech.
struct Choice {
    std::string headword;
    EPos pos;
    std::string japanese;
};

// The rendering of a choice that leaves the headword's part of speech out
// (the adjective very, the noun being: rare senses the analysis would take).
inline constexpr const char *kChoiceNone = "-";

// Reads a choice list: lines "<headword> <n|v|a|r> <japanese|->"; "#" starts a
// comment line.  1, or -1 with `err` naming the file and line.
int import_read_choices(const std::string &path, std::vector<Choice> &out, std::string &err);

// The renderings of the hand-written entries, by part of speech and headword
// in their files' order (source_core_forms): the base words a derived word
// is made from (unhappy: happy 嬉しい).
struct CoreForms {
    std::map<std::string, std::vector<JForm>> by_pos[EPOS_COUNT];
};

struct ImportSources {
    const std::vector<EdictEntry> *edict = nullptr;
    const std::vector<FreedictEntry> *freedict = nullptr;
    const WordnetData *wordnet = nullptr;
    const PriorityIndex *priority = nullptr;  // JMdict's frequency marks
    const std::vector<Choice> *choices = nullptr;
    // Headwords of the hand-written sources (core and closed-class files).
    const std::set<std::string> *hand_written = nullptr;
    // Names in katakana: a WordNet name of one word that no hand-written file
    // has, and that is no other headword, becomes a proper noun.
    const NameList *names = nullptr;
    // Headwords of the closed-class source (determiners, pronouns,
    // prepositions, conjunctions, auxiliaries), which the grammar reads.
    const std::set<std::string> *closed = nullptr;
    const CoreForms *core_forms = nullptr;
    // Written forms of edict's nouns that take する (import_suru_nouns).
    const std::set<std::string> *suru_nouns = nullptr;
    // The hand-written verbs' phrasal senses, as phrases ("give^up").
    const std::set<std::string> *core_particle_verbs = nullptr;
};

// The object class of a noun whose nouns-classes class (WordNet) is none:
// an act said by a noun that takes する (決定, 散歩), which make, take and
// give say with する (make a decision: 決定をする).
inline constexpr const char *kSuruClass = "SURU";

// The written forms of the nouns of edict's common entries whose sense
// takes する (n and vs: 決定 decision, 散歩 walk).
std::set<std::string> import_suru_nouns(const std::vector<EdictEntry> &edict);
// The object class (OCLASS) of a noun: its WordNet class, else SURU where
// its first rendering is one of `suru`, else none ("").
std::string import_noun_class(const std::string &wordnet_class, const std::string &first_rendering,
                              const std::set<std::string> *suru);

// The VFRAME value of a verb whose first WordNet synset takes a to-infinitive
// (manage, pretend: TOINF) or an -ing form (enjoy, regret: ING), or both
// (begin: TOINF/ING), from its first_frames; "" for neither.
std::string import_verb_frames(std::uint64_t first_frames);

// Builds the entries, sorted by headword (bytewise).  Any source may be empty.
void import_build(const ImportSources &src, std::vector<ImportEntry> &out);

// Pieces exposed for tests.
// The headwords a phrase of "one's", "someone's" or "oneself" stands for
// in a text: one per possessive or reflexive pronoun in that word's place
// (make^up^one's^mind gives make^up^my^mind ... make^up^their^mind, by^oneself
// by^myself ... by^themselves); none for any other phrase.  A variant may be
// three bytes longer than kMaxHeadword (yourselves for oneself), which its
// CP name still holds.
std::vector<std::string> import_pronoun_phrases(const std::string &phrase);
// 1 when a phrase of an edict gloss or a freedict headword is kept as a
// headword in part of speech `pos`: an adverb or adjective (in a hurry, at
// any time, near at hand) that opens with no closed-class word but a
// preposition (or no, all, any for an adverb) and ends with none, or a noun
// of open-class words only (heavy snow, coal mine; not cup of tea, your
// family); a degree adverb first (very hungry, too much) is the grammar's,
// and a phrase opening with a verb's -ing or -ed form (reading book) the
// verb's with its object.
bool import_keeps_phrase(const std::string &phrase, EPos pos, const std::set<std::string> *closed,
                         const WordnetData *wn);
// 1 when an adjective sense whose renderings are all nouns that take の
// (木製の) is imported for `head`: the word is no hand-written one, no form
// of a verb (used, living, drunk), and an adjective in WordNet's sense
// counts at least half as often as in its commonest other part of speech
// (wooden, pink; not after, world, back).
bool import_keeps_no_adjective(const WordnetData *wn, const std::set<std::string> *hand_written,
                               const std::string &head);
