// The shapes of English headwords: which words and "^"-joined phrases the
// importer takes as headwords, which phrases are phrasal verbs or idioms of
// a verb, a noun and a preposition, and the irregular forms WordNet's
// exceptions give a verb or an adjective.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tools/zembrik-import/jclass_map.h"

// Longest headword imported, in bytes: its CP names (source_cp_name) stay
// within the 59 bytes a CP name may have.
constexpr size_t kMaxHeadword = 24;
// Words of a phrase headword ("traffic^light", "give^up"); the lexical scan
// joins up to five.
constexpr int kMaxPhraseWords = 5;

// 1 when `word` is one of `list`.
template <size_t N>
bool word_in_list(const std::string &word, const char *const (&list)[N])
{
    for (const char *l : list)
        if (word == l)
            return true;
    return false;
}
// 1 when `s` ends in `tail`.
bool word_ends_with(const std::string &s, const char *tail);

// The English headword a gloss core stands for: "to eat" gives "eat" as a
// verb gloss, "traffic light" the phrase "traffic^light"; a core that is not
// lower-case words gives "".
std::string import_gloss_key(const std::string &core, bool &verb_gloss);
// 1 when the text can be an English headword of ours (one lower-case word).
bool import_is_headword(const std::string &word);
// 1 for a phrase headword: two to kMaxPhraseWords headwords joined by "^".
bool import_is_phrase(const std::string &phrase);
// The phrase headword of a WordNet lemma of several words ("traffic_light"
// gives "traffic^light"); "" for one word, and for the phrases that the
// grammar reads as its own constructions (have to, a lot, each other).
std::string import_phrase_of_lemma(const std::string &lemma);
// The same for words joined by `sep` (a freedict headword, an edict gloss)
// in part of speech `pos`: an adverb may open with a quantifier (no longer,
// all the time), which a noun phrase of the grammar's own would not.
std::string import_phrase_of_words(const std::string &words, char sep, EPos pos);
// 1 for a phrasal verb's words: a verb (no auxiliary) and one to three
// particles or prepositions after it (take^after, look^forward^to,
// run^out^of, put^up^with).
bool import_is_particle_verb(const std::string &phrase);
// The words of a "^"-joined phrase.
std::vector<std::string> import_phrase_words(const std::string &phrase);
// 1 for a verb, its noun (with an article or without) and the preposition
// of the phrase's object: make^fun^of, keep^an^eye^on, take^advantage^of.
bool import_is_verb_noun_prep(const std::string &phrase);
// 1 when a phrasal verb's phrase ends in a preposition, whose object may be
// an -ing form (look forward to seeing, put up with waiting).
bool import_particle_verb_takes_ing(const std::string &phrase);
// Irregular verb forms from WordNet's exceptions: M:S, M:ED, M:EN, M:ING.
std::vector<std::pair<std::string, std::string>>
import_verb_forms(const std::string &base, const std::vector<std::string> &inflected);
// Comparative and superlative from the exceptions: M:COM, M:SUP.
std::vector<std::pair<std::string, std::string>>
import_degree_forms(const std::vector<std::string> &inflected);
