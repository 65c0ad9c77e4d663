// Renderings of a word that no lexicon renders, built from the renderings of
// the word it is made from by a prefix or a suffix (quick -> 速い gives
// quickly -> 速く, happy -> 幸せだ gives unhappy -> 幸せではない, imagine ->
// 想像する gives imaginable -> 想像できる).  They are guesses: the importer
// ranks them below any rendering of a lexicon and marks their senses
// derived (DERIVED=T on the cp line).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/zembrik-import/import_lexicon.h"

// The ranked renderings of a base word in a part of speech, empty when no
// lexicon renders it.
using DeriveBaseLookup = std::function<std::vector<Rendering>(const std::string &word, EPos pos)>;

// Renderings derived for `head` in part of speech `pos`, best first, at most
// kDerivedRenderings; empty when no rule and base fit.  `person` is true for
// a noun WordNet files under noun.person.
std::vector<Rendering> derive_renderings(const std::string &head, EPos pos, bool person,
                                         const DeriveBaseLookup &base);

// Renderings taken from the base.
constexpr size_t kDerivedRenderings = 2;
// A derived rendering ranks this far below its base's.
constexpr int kDerivedScore = -30;

// The Japanese forms the rules build, exposed for tests; each answers false
// when the form has no such derivation.
// The negative of an adjective: 高い -> 高くない, 親切だ -> 親切ではない, いい ->
// よくない; of an adjective said by a verb: 理解できる -> 理解できない.
bool derive_negative_adjective(const JForm &adj, JForm &out);
// The potential of a verb, as the one-row verb an adjective in -able is said
// by: 想像する -> 想像できる, 食べる -> 食べられる, 読む -> 読める.
bool derive_potential(const JForm &verb, JForm &out);
// The stem a verb takes before すぎる and other verbs: 食べる -> 食べ, 読む -> 読み,
// 勉強する -> 勉強し, 来る -> 来.
bool derive_verb_stem(const JForm &verb, std::string &out);
// The adjectives a regular -ly adverb may be made from: quickly -> quick,
// happily -> happy, gently -> gentle, basically -> basic.
std::vector<std::string> derive_adverb_stems(const std::string &adv);
// The adverbial form of an adjective rendering: 速い -> 速く, 静かだ -> 静かに.
bool derive_adverbial_form(const JForm &adj, JForm &out);
