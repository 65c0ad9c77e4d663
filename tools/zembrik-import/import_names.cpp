// The proper nouns and the adjectives of places the import adds to the
// lexicons' headwords.
#include "tools/zembrik-import/import_names.h"

#include <algorithm>
#include <cctype>

#include "tools/zembrik-import/english_fields.h"
#include "tools/zembrik-import/headword_shape.h"
#include "tools/zembrik-import/text_codec.h"

namespace {

// A sense of one rendering.
ImportSense sense_of(EPos pos, const std::string &japanese, JClass cls)
{
    ImportSense s;
    s.pos = pos;
    Rendering r;
    r.form.text = japanese;
    r.form.cls = cls;
    s.renderings.push_back(std::move(r));
    return s;
}

// The proper flag set here is what import_add_place_adjectives later looks for to find a place's
// Japanese. The sense holds exactly one rendering, so renderings.front() is valid on it.
ImportEntry proper_noun(const std::string &name, const std::string &japanese, int lexfile)
{
    ImportSense s = sense_of(EPOS_NOUN, japanese, JCLASS_MEISHI);
    s.proper = true;
    s.lexfile = lexfile;
    ImportEntry e;
    e.headword = name;
    e.senses.push_back(std::move(s));
    return e;
}

constexpr int kLexfileLocation = 15;  // WordNet's noun.location
constexpr int kLexfileObject = 17;    // noun.object: mountains, lakes, islands

// A name that may be a Japanese place: one of a place or a natural object
// (not Nike, a goddess), of four letters or more (not USA, read as 宇佐).
bool is_place_name(const std::string &name, int lexfile)
{
    // size() counts bytes, which equals letters for plain ASCII names. Both conditions must hold,
    // so a three-letter location gets no place spelling.
    return name.size() >= 4 && (lexfile == kLexfileLocation || lexfile == kLexfileObject);
}

constexpr int kLexfileLanguage = 10;  // noun.communication

}  // namespace

// Works in two passes: first the WordNet names, then the name list's places that the first pass
// did not meet. New entries are appended to `out` and sorted in once at the end, so the order of
// `out` does not hold while the loops run.
void import_add_names(const NameList &names,
                      const std::vector<std::pair<std::string, const WnWord *>> &wn_names,
                      const std::map<std::string, int> &heads,
                      const std::set<std::string> *hand_written,
                      const std::map<std::string, std::string> &edict_places,
                      std::vector<ImportEntry> &out)
{
    size_t before = out.size();
    // A lemma present in `heads` with the value 0 does not count as taken; only a nonzero value
    // blocks the name. The hand-written set is asked for both the capital and the lemma spelling.
    auto taken = [&](const std::string &name, const std::string &lemma) {
        auto other = heads.find(lemma);
        return (other != heads.end() && other->second != 0) ||
               (hand_written && (hand_written->count(name) || hand_written->count(lemma)));
    };
    // Filled before any test can skip a lemma, so the second pass also leaves out names that the
    // first one looked at and rejected.
    std::set<std::string> named;
    for (const auto &[lemma, w] : wn_names) {
        std::string name = lemma;
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        named.insert(lemma);
        // a common word first that WordNet also writes with a capital as a
        // place (turkey, Turkey) is that place where edict names it so: the
        // capital spelling heads it (Turkey トルコ beside turkey 七面鳥)
        if (!wordnet_is_name(*w)) {
            auto place = edict_places.find(name);
            // Here only the capital spelling must be free, since the lemma is expected to head its
            // own common word. Any entry in `heads` blocks it, whatever its value.
            if ((hand_written && hand_written->count(name)) || heads.count(name) ||
                place == edict_places.end() || !codec_fits_sjis(place->second))
                continue;
            out.push_back(proper_noun(name, place->second, kLexfileLocation));
            continue;
        }
        if (taken(name, lemma))
            continue;
        // The Japanese is tried in order: the list's place spelling, edict's place for a location
        // (not for a natural object), then katakana. Each step runs only if the one before gave
        // nothing.
        std::string japanese = is_place_name(name, w->lexfile) ? names_place(names, name) : "";
        auto edict_place = edict_places.find(name);
        if (japanese.empty() && w->lexfile == kLexfileLocation && edict_place != edict_places.end())
            japanese = edict_place->second;
        if (japanese.empty())
            japanese = names_katakana(names, name);
        if (japanese.empty() || !codec_fits_sjis(japanese))
            continue;
        out.push_back(proper_noun(name, japanese, w->lexfile));
    }
    for (const auto &[key, candidates] : names.places) {
        std::string name = key;
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (named.count(key) || taken(name, key) || names_given(names, name))
            continue;
        // The location class is passed as given, so only the four-letter minimum can still turn a
        // name down here. There is no katakana fallback in this pass.
        std::string japanese =
            is_place_name(name, kLexfileLocation) ? names_place(names, name) : "";
        if (!japanese.empty() && codec_fits_sjis(japanese))
            out.push_back(proper_noun(name, japanese, kLexfileLocation));
    }
    if (out.size() == before)
        return;
    // std::string compares as unsigned bytes, which puts capitals before small letters. The stable
    // sort keeps an existing entry ahead of a new one with the same headword.
    std::stable_sort(out.begin(), out.end(), [](const ImportEntry &a, const ImportEntry &b) {
        return a.headword < b.headword;
    });
}

void import_add_place_adjectives(const ImportSources &src, std::vector<ImportEntry> &out)
{
    if (!src.wordnet)
        return;
    // Only an entry's first sense is looked at, and emplace keeps the first of several equal
    // headwords. A proper first sense must have at least one rendering.
    std::map<std::string, std::string> proper;  // headword -> its first rendering
    std::set<std::string> heads;
    for (const ImportEntry &e : out) {
        heads.insert(e.headword);
        if (!e.senses.empty() && e.senses.front().proper)
            proper.emplace(e.headword, e.senses.front().renderings.front().form.text);
    }
    // Proper nouns are found only if they are in `out` already, so names must be added before this
    // function runs. An empty result makes the caller skip the adjective.
    auto place_japanese = [&](const std::string &place) -> std::string {
        if (src.core_forms) {
            auto c = src.core_forms->by_pos[EPOS_NOUN].find(place);
            if (c != src.core_forms->by_pos[EPOS_NOUN].end() && !c->second.empty())
                return c->second.front().text;
        }
        auto p = proper.find(place);
        if (p != proper.end())
            return p->second;
        return src.names ? names_katakana(*src.names, place) : "";
    };
    size_t before = out.size();
    for (const auto &[lemma, w] : src.wordnet->words[WN_ADJ]) {
        if (w.place.empty() || !import_is_headword(lemma))
            continue;
        std::string head = lemma;
        head[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(head[0])));
        std::string japanese = place_japanese(w.place);
        if (heads.count(head) || (src.hand_written && src.hand_written->count(head)) ||
            japanese.empty() || !codec_fits_sjis(japanese))
            continue;
        // The English fields are looked up under the lemma as WordNet keys it, not under the
        // capital headword.
        auto sense = [&](EPos pos, const std::string &text, JClass cls) {
            ImportSense s = sense_of(pos, text, cls);
            s.derived = true;
            import_english_fields(src.wordnet, lemma, s);
            return s;
        };
        ImportEntry e;
        e.headword = head;
        // The の is part of the form's text, as jclass_from_tags does for adj-no: 台湾 becomes 台湾の.
        e.senses.push_back(
            sense(EPOS_ADJ, japanese + std::string(u8v(u8"の")), JCLASS_KEIYOUDOSHI));
        // The language sense comes second, so the adjective stays the entry's first sense: トルコ
        // gives トルコの, then トルコ語.
        const WnWord *noun = import_wn_word(src.wordnet, WN_NOUN, lemma);
        if (noun && noun->lexfile == kLexfileLanguage)
            e.senses.push_back(
                sense(EPOS_NOUN, japanese + std::string(u8v(u8"語")), JCLASS_MEISHI));
        out.push_back(std::move(e));
    }
    if (out.size() == before)
        return;
    std::stable_sort(out.begin(), out.end(), [](const ImportEntry &a, const ImportEntry &b) {
        return a.headword < b.headword;
    });
}
