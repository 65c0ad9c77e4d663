#include "tools/zembrik-import/headword_shape.h"

#include <algorithm>

bool word_ends_with(const std::string &s, const char *tail)
{
    std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool import_is_headword(const std::string &word)
{
    if (word.empty() || word.size() > kMaxHeadword)
        return false;
    if (word[0] < 'a' || word[0] > 'z')
        return false;
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || c == '-' || c == '\''))
            return false;
    return word.back() != '-';
}

bool import_is_phrase(const std::string &phrase)
{
    if (phrase.size() > kMaxHeadword)
        return false;
    int words = 0;
    size_t at = 0;
    for (;;) {
        size_t end = phrase.find('^', at);
        std::string word =
            phrase.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!import_is_headword(word))
            return false;
        words++;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return words >= 2 && words <= kMaxPhraseWords;
}

std::string import_gloss_key(const std::string &core, bool &verb_gloss)
{
    verb_gloss = core.compare(0, 3, "to ") == 0;
    std::string key = verb_gloss ? core.substr(3) : core;
    if (import_is_headword(key))
        return key;
    std::replace(key.begin(), key.end(), ' ', '^');
    return import_is_phrase(key) ? key : std::string();
}

std::string import_phrase_of_lemma(const std::string &lemma)
{
    return import_phrase_of_words(lemma, '_', EPOS_NOUN);
}

std::string import_phrase_of_words(const std::string &words, char sep, EPos pos)
{
    if (words.find(sep) == std::string::npos)
        return "";
    std::string phrase = words;
    std::replace(phrase.begin(), phrase.end(), sep, '^');
    if (!import_is_phrase(phrase))
        return "";
    std::string first = phrase.substr(0, phrase.find('^'));
    std::string last = phrase.substr(phrase.rfind('^') + 1);
    // Phrases whose words the grammar reads as constructions of its own:
    // auxiliaries and their kin (have to, used to, be able), articles and
    // quantifiers (a lot, no one, each other), and a closing preposition,
    // whose object the case frames and the free-case table place (talk about
    // it: について, live in Tokyo: に, fall off the bed: から); the phrasal
    // verbs of in, on and off that are common are hand-written (get on).
    static const char *const kGrammarFirst[] = {"a",     "an",   "the",  "be",   "have",  "has",
                                                "had",   "do",   "does", "did",  "used",  "going",
                                                "ought", "let",  "no",   "each", "every", "all",
                                                "any",   "some", "one",  "this", "that"};
    static const char *const kGrammarLast[] = {
        "to",      "of",     "about",   "at",     "for",     "with",   "from",    "into",
        "onto",    "by",     "as",      "like",   "through", "across", "against", "toward",
        "towards", "upon",   "without", "within", "after",   "before", "during",  "since",
        "until",   "among",  "between", "beyond", "than",    "in",     "on",      "off",
        "over",    "around", "along",   "past",   "under"};
    // Phrases that open a clause or an infinitive (in order to, in case it
    // rains) belong to the clause rules.
    static const char *const kGrammarPhrases[] = {"in^order", "in^case"};
    // An adverb of no or any and its word is one word (no longer もう, any
    // more これ以上): no noun phrase follows for the grammar to read.  All,
    // every and some before a time noun are the grammar's (all day 一日中).
    static const char *const kAdverbFirst[] = {"no", "any"};
    bool adverb_of_quantifier = pos == EPOS_ADV && word_in_list(first, kAdverbFirst);
    if ((word_in_list(first, kGrammarFirst) && !adverb_of_quantifier) ||
        word_in_list(last, kGrammarLast) || word_in_list(phrase, kGrammarPhrases))
        return "";
    return phrase;
}

std::vector<std::string> import_phrase_words(const std::string &phrase)
{
    std::vector<std::string> words;
    for (size_t at = 0;;) {
        size_t end = phrase.find('^', at);
        words.push_back(phrase.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return words;
        at = end + 1;
    }
}

namespace {

// The words that follow a verb as its particle or its preposition.
const char *const kVerbParticles[] = {
    "up",    "down",  "out",     "off",   "away",     "back",  "on",      "in",
    "over",  "round", "around",  "about", "by",       "along", "through", "across",
    "after", "into",  "onto",    "for",   "with",     "of",    "to",      "at",
    "from",  "upon",  "forward", "apart", "together", "aside", "ahead",   "behind"};
const char *const kVerbPrepositions[] = {"to",   "of",   "for",  "with",  "at",    "from",
                                         "into", "onto", "upon", "about", "after", "on"};

}  // namespace

bool import_is_particle_verb(const std::string &phrase)
{
    static const char *const kAuxiliaries[] = {"be",  "have", "has",   "had",   "do", "does",
                                               "did", "used", "going", "ought", "let"};
    if (!import_is_phrase(phrase))
        return false;
    std::vector<std::string> words = import_phrase_words(phrase);
    if (words.size() > 3 || word_in_list(words.front(), kAuxiliaries))
        return false;
    return std::all_of(words.begin() + 1, words.end(),
                       [](const std::string &w) { return word_in_list(w, kVerbParticles); });
}

bool import_is_verb_noun_prep(const std::string &phrase)
{
    static const char *const kAuxiliaries[] = {"be",  "have", "has",   "had",   "do", "does",
                                               "did", "used", "going", "ought", "let"};
    static const char *const kObjectPreps[] = {"of", "to", "for", "with", "at", "on", "in"};
    static const char *const kArticles[] = {"a", "an", "the"};
    if (!import_is_phrase(phrase) || import_is_particle_verb(phrase))
        return false;
    std::vector<std::string> words = import_phrase_words(phrase);
    if (words.size() < 3 || words.size() > 4 || word_in_list(words.front(), kAuxiliaries) ||
        !word_in_list(words.back(), kObjectPreps) ||
        (words.size() == 4 && !word_in_list(words[1], kArticles)))
        return false;
    const std::string &noun = words[words.size() - 2];
    return !word_in_list(noun, kVerbParticles) && !word_in_list(noun, kArticles);
}

bool import_particle_verb_takes_ing(const std::string &phrase)
{
    std::vector<std::string> words = import_phrase_words(phrase);
    return words.size() >= 3 && import_is_particle_verb(phrase) &&
           word_in_list(words.back(), kVerbPrepositions);
}

std::vector<std::pair<std::string, std::string>>
import_verb_forms(const std::string &base, const std::vector<std::string> &inflected)
{
    std::vector<std::pair<std::string, std::string>> forms;
    std::string third, ing;
    std::vector<std::string> past;
    for (const std::string &f : inflected) {
        if (word_ends_with(f, "ing")) {
            if (ing.empty())
                ing = f;
        } else if (word_ends_with(f, "s") && !word_ends_with(f, "ss") &&
                   f.size() <= base.size() + 2 && f.compare(0, 1, base, 0, 1) == 0) {
            if (third.empty())
                third = f;
        } else {
            past.push_back(f);
        }
    }
    // Of two past forms the participle is the one in -n/-en, or with u for
    // the base's i (begun, sung).
    auto participle_score = [&](const std::string &f) {
        int s = 0;
        if (word_ends_with(f, "n") || word_ends_with(f, "ne"))
            s += 2;
        if (word_ends_with(f, "en"))
            s += 1;
        if (f.find('u') != std::string::npos && base.find('i') != std::string::npos &&
            base.find('u') == std::string::npos)
            s += 2;
        return s;
    };
    std::string ed, en;
    if (past.size() == 1) {
        ed = en = past[0];
        // run, come and their compounds change the vowel of the past only.
        if (word_ends_with(base, "run") || word_ends_with(base, "come"))
            en = base;
    } else if (past.size() >= 2) {
        size_t best = 0;
        for (size_t k = 1; k < past.size(); k++)
            if (participle_score(past[k]) > participle_score(past[best]))
                best = k;
        en = past[best];
        ed = past[best == 0 ? 1 : 0];
    }
    if (!third.empty())
        forms.emplace_back("M:S", third);
    if (!ed.empty())
        forms.emplace_back("M:ED", ed);
    if (!en.empty())
        forms.emplace_back("M:EN", en);
    if (!ing.empty())
        forms.emplace_back("M:ING", ing);
    return forms;
}

std::vector<std::pair<std::string, std::string>>
import_degree_forms(const std::vector<std::string> &inflected)
{
    std::string com, sup;
    for (const std::string &f : inflected) {
        if (word_ends_with(f, "est") || word_ends_with(f, "most")) {
            if (sup.empty())
                sup = f;
        } else if (com.empty()) {
            com = f;
        }
    }
    std::vector<std::pair<std::string, std::string>> forms;
    if (!com.empty())
        forms.emplace_back("M:COM", com);
    if (!sup.empty())
        forms.emplace_back("M:SUP", sup);
    return forms;
}
