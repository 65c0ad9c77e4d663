// The proper nouns and the adjectives of places the import adds to the
// lexicons' headwords.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/zembrik-import/import_lexicon.h"
#include "tools/zembrik-import/name_list.h"
#include "tools/zembrik-import/wordnet_reader.h"

// Proper nouns for the WordNet names the name list writes as a Japanese
// place (Hiroshima 広島) or in katakana, and for the well-known Japanese
// places no other headword or given name spells (Hakone 箱根), headed by their romaji
// with long vowels once (Kyuushuu: Kyushu); the entries stay sorted by
// headword (bytewise: capitals first).
void import_add_names(const NameList &names,
                      const std::vector<std::pair<std::string, const WnWord *>> &wn_names,
                      const std::map<std::string, int> &heads,
                      const std::set<std::string> *hand_written,
                      const std::map<std::string, std::string> &edict_places,
                      std::vector<ImportEntry> &out);

// Adjectives of a place, written with a capital (Taiwanese, Thai, Swiss),
// that WordNet says pertain to a place (WnWord::place): the place's Japanese
// and の (台湾の), a derived sense, and where WordNet's noun of the word is a
// language (noun.communication) the place's language (Turkish トルコ語).  The
// place's Japanese is its hand-written rendering, else its proper noun's of
// `out`, else the name list's katakana.  A headword that is there already
// (hand-written: Japanese, Korean) keeps its own entry.  The entries stay
// sorted by headword.
void import_add_place_adjectives(const ImportSources &src, std::vector<ImportEntry> &out);
