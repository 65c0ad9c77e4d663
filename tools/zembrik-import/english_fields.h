// The English side of an imported sense from WordNet: its inflection class
// and irregular forms, a noun's countability and class, a verb's
// complements, and a noun's plural.
#pragma once
#include <string>

#include "tools/zembrik-import/import_lexicon.h"
#include "tools/zembrik-import/wordnet_reader.h"

// WordNet's word `w` in part of speech `pos` ("^"-joined phrases looked up
// with WordNet's "_"), or null.
const WnWord *import_wn_word(const WordnetData *wn, WnPos pos, const std::string &w);
// Fills the English inflection fields of `s` (esubinfl, cnt, lexfile,
// oclass, vframe, forms) for headword `head` by its part of speech.
void import_english_fields(const WordnetData *wn, const std::string &head, ImportSense &s);
// The plural of a WordNet noun (mind: minds, life: lives), "" for a word
// that is no noun or a plural already (hands, teeth).
std::string import_noun_plural(const WordnetData *wn, const std::string &w);
