#include "tools/zembrik-import/english_fields.h"

#include <algorithm>

#include "tools/zembrik-import/headword_shape.h"

namespace {

// The syllables of an English word, by its vowel groups (a silent final e
// not counted): short words take -er and -est.
int syllables(const std::string &w)
{
    int n = 0;
    bool prev_vowel = false;
    for (char c : w) {
        bool v = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
        if (v && !prev_vowel)
            n++;
        prev_vowel = v;
    }
    if (w.size() > 2 && w.back() == 'e' && w[w.size() - 2] != 'l' && n > 1)
        n--;
    return n;
}

// A phrase's forms are those of its words, which the dictionary builder
// makes (gave^up, traffic^lights): it has no exceptions of its own.
const std::vector<std::string> *exc_of(const WordnetData *wn, WnPos pos, const std::string &w)
{
    if (!wn || w.find('^') != std::string::npos)
        return nullptr;
    auto it = wn->exc[pos].find(w);
    return it == wn->exc[pos].end() ? nullptr : &it->second;
}

// The past of the regular paradigm (without doubling: stopped is an
// exception of WordNet's).
std::string regular_past(const std::string &w)
{
    if (word_ends_with(w, "e"))
        return w + "d";
    if (w.size() > 1 && word_ends_with(w, "y") &&
        std::string("aeiou").find(w[w.size() - 2]) == std::string::npos)
        return w.substr(0, w.size() - 1) + "ied";
    return w + "ed";
}

}  // namespace

const WnWord *import_wn_word(const WordnetData *wn, WnPos pos, const std::string &w)
{
    if (!wn)
        return nullptr;
    std::string lemma = w;
    std::replace(lemma.begin(), lemma.end(), '^', '_');
    auto it = wn->words[pos].find(lemma);
    return it == wn->words[pos].end() ? nullptr : &it->second;
}

void import_english_fields(const WordnetData *wn, const std::string &head, ImportSense &s)
{
    switch (s.pos) {
    case EPOS_NOUN: {
        const WnWord *w = import_wn_word(wn, WN_NOUN, head);
        // A compound WordNet lacks is classed by its last word, its head
        // (older brother: brother, a person).
        if (!w && head.find('^') != std::string::npos)
            w = import_wn_word(wn, WN_NOUN, head.substr(head.rfind('^') + 1));
        int lex = w ? w->lexfile : -1;
        s.lexfile = lex;
        if (w)
            s.oclass = w->oclass;
        if (lex == 27) {  // noun.substance
            s.esubinfl = "S";
            s.cnt = "U";
        } else {
            s.esubinfl = "SP";
            // act, attribute, cognition, feeling, food, phenomenon, possession,
            // process, state: counted and uncounted alike
            bool both = lex == 4 || lex == 7 || lex == 9 || lex == 12 || lex == 13 || lex == 19 ||
                        lex == 21 || lex == 22 || lex == 26;
            s.cnt = both ? "C/U" : "C";
            if (const std::vector<std::string> *x = exc_of(wn, WN_NOUN, head))
                s.forms.emplace_back("M:PL", x->front());
        }
        break;
    }
    case EPOS_VERB:
        s.esubinfl = "ALL";
        if (const WnWord *w = import_wn_word(wn, WN_VERB, head))
            s.vframe = import_verb_frames(w->first_frames);
        if (s.vframe.empty() && import_particle_verb_takes_ing(head))
            s.vframe = "ING";
        if (const std::vector<std::string> *x = exc_of(wn, WN_VERB, head)) {
            s.forms = import_verb_forms(head, *x);
            // One exception made from the base for past and participle alike
            // (spilt, burnt, shown, pled) is a variant: the regular -ed form
            // stands beside it (spilled, pleaded), unless that spelling is a
            // noun, verb or adverb of its own (an adjective of that spelling is
            // the participle itself: dreamed, shaved).  A doubled consonant
            // after one syllable is the only spelling (hopped, not hoped, which
            // is hope's; stopped).
            std::string regular = regular_past(head);
            bool other_word = false;
            for (int p : {WN_NOUN, WN_VERB, WN_ADV})
                other_word = other_word || wn->words[p].count(regular);
            std::string *ed = nullptr, *en = nullptr;
            for (auto &[code, text] : s.forms) {
                if (code == "M:ED")
                    ed = &text;
                if (code == "M:EN")
                    en = &text;
            }
            bool from_base =
                ed && (ed->compare(0, head.size(), head) == 0 ||
                       ed->compare(0, head.size() - 1, head, 0, head.size() - 1) == 0 ||
                       (head.size() >= 4 && ed->compare(0, 3, head, 0, 3) == 0));
            bool doubled = ed && syllables(head) == 1 && *ed == head + head.back() + "ed";
            if (ed && en && *ed == *en && from_base && *ed != regular && !other_word && !doubled) {
                *ed += "/" + regular;
                *en += "/" + regular;
            }
        }
        break;
    case EPOS_ADJ: {
        const std::vector<std::string> *x = exc_of(wn, WN_ADJ, head);
        if (x)
            s.forms = import_degree_forms(*x);
        int n = syllables(head);
        bool short_word = n == 1 || (n == 2 && word_ends_with(head, "y"));
        s.esubinfl = !s.forms.empty() || short_word ? "ALL" : "MORE";
        break;
    }
    case EPOS_ADV: {
        const std::vector<std::string> *x = exc_of(wn, WN_ADV, head);
        if (x)
            s.forms = import_degree_forms(*x);
        if (!s.forms.empty() || (syllables(head) == 1 && import_wn_word(wn, WN_ADJ, head)))
            s.esubinfl = "ALL";
        else if (word_ends_with(head, "ly"))
            s.esubinfl = "MORE";
        else
            s.esubinfl = "SURF";
        break;
    }
    default:
        break;
    }
}

std::string import_noun_plural(const WordnetData *wn, const std::string &w)
{
    if (!wn || !wn->words[WN_NOUN].count(w) || word_ends_with(w, "s"))
        return "";
    for (const auto &[base, forms] : wn->exc[WN_NOUN])
        if (std::find(forms.begin(), forms.end(), w) != forms.end())
            return "";
    if (const std::vector<std::string> *x = exc_of(wn, WN_NOUN, w))
        return x->front();
    if (w.size() > 1 && word_ends_with(w, "y") &&
        std::string("aeiou").find(w[w.size() - 2]) == std::string::npos)
        return w.substr(0, w.size() - 1) + "ies";
    if (word_ends_with(w, "sh") || word_ends_with(w, "ch") || word_ends_with(w, "x"))
        return w + "es";
    return w + "s";
}
