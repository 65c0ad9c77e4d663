#include "tools/zembrik-import/import_lexicon.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <span>
#include <sstream>
#include <unordered_map>

#include "tools/zembrik-import/english_fields.h"
#include "tools/zembrik-import/import_names.h"
#include "tools/zembrik-import/text_codec.h"
#include "tools/zembrik-import/word_derivation.h"

namespace {

// Ranking weights.  An edict rendering starts at kEdictBase; being common
// and being an exact, early gloss raise it; register and field marks lower
// it.  A freedict mention adds kFreedictBonus, so two sources that agree
// beat either alone.
constexpr int kEdictBase = 100;
// Being common counts fully only for the first glosses of a sense: a word
// that is common for another meaning is no better a rendering of a gloss
// far down its list (船 "... vessel/seaplane").
constexpr int kCommonBonus = 40;
constexpr int kCommonLateGloss = 15;
constexpr int kLateGlossStep = -4;  // each place after the second
constexpr int kLateGlossFloor = -20;
constexpr int kExactGloss = 30;
constexpr int kNotedGloss = 0;
constexpr int kOnlyGloss = 10;
constexpr int kFirstGloss = 20;
constexpr int kSecondGloss = 10;
constexpr int kFirstSense = 10;
constexpr int kSecondSense = 5;
constexpr int kFreedictBase = 70;
constexpr int kFreedictBonus = 30;
constexpr int kFreedictFirst = 5;
constexpr int kFreedictFirstSense = 5;
constexpr int kGuessedClass = -20;
constexpr int kExpression = -30;
constexpr int kDerivedVerb = -20;
constexpr int kKanjiIrregular = -10;
constexpr int kKatakanaOnly = -15;
constexpr int kColloquial = -25;
constexpr int kRegister = -10;
constexpr int kField = -15;
// A noun that takes の rendering an adjective (木製の) yields to a true
// adjective of the same standing.
constexpr int kNounWithNo = -15;
// A verb rendered through a gloss of the verb and its preposition.
constexpr int kPrepGloss = -40;
// A rendering written with a kanji that no common word uses.
constexpr int kRareKanji = -15;
// A regular -ly adverb rendered by the adverbial form of its adjective.
constexpr int kDerivedAdverb = 25;

const char *const kDropTags[] = {"arch", "obs", "obsc", "rare", "X", "vulg", "m-sl"};
const char *const kColloquialTags[] = {"sl",  "derog", "col",  "joc", "fam",  "male",  "fem",
                                       "ksb", "kyb",   "osb",  "ktb", "kyu",  "nab",   "rkb",
                                       "thb", "tsb",   "tsug", "chn", "hist", "on-mim"};
const char *const kRegisterTags[] = {"hon",     "hum",  "pol",  "abbr",  "id",
                                     "proverb", "yoji", "poet", "quote", "sens"};
const char *const kNameTags[] = {"person", "place", "company", "given"};

template <size_t N>
bool any_in(const std::vector<std::string> &tags, const char *const (&list)[N])
{
    for (const std::string &t : tags)
        if (word_in_list(t, list))
            return true;
    return false;
}

bool has(const std::vector<std::string> &tags, const char *tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// A rendering before merging: the English key it serves and its form.
struct Candidate {
    JForm form;
    int score;
    bool common;
    bool guessed;
};

using CandidateIndex = std::unordered_map<std::string, std::vector<Candidate>>;

// The written form to use: the kana reading when the sense is usually
// written in kana or the kanji form is irregular or outdated.
const std::string &written_form(const EdictEntry &e, const EdictSense &s)
{
    if (e.reading.empty())
        return e.headword;
    if (has(s.misc, "uk") || has(e.kanji_info, "iK") || has(e.kanji_info, "oK") ||
        has(e.kanji_info, "ok"))
        return e.reading;
    return e.headword;
}

int sense_score(const EdictEntry &e, const EdictSense &s, size_t sense_index)
{
    int score = kEdictBase;
    if (sense_index == 0)
        score += kFirstSense;
    if (sense_index == 1)
        score += kSecondSense;
    if (any_in(s.misc, kColloquialTags))
        score += kColloquial;
    if (any_in(s.misc, kRegisterTags))
        score += kRegister;
    for (const std::string &t : s.misc)
        if (edict_is_misc_tag(t) && !word_in_list(t, kColloquialTags) &&
            !word_in_list(t, kRegisterTags) && !word_in_list(t, kDropTags) &&
            !word_in_list(t, kNameTags) && t != "uk")
            score += kField;  // a field of knowledge: a technical rendering
    if (has(s.pos, "exp"))
        score += kExpression;
    if (has(e.kanji_info, "iK") || has(e.kanji_info, "ik") || has(e.kanji_info, "io"))
        score += kKanjiIrregular;
    return score;
}

// The kana spelling of a rendering made from edict's `word`: its reading
// with the same ending (勉強する -> べんきょうする).
std::string kana_of(const EdictEntry &e, const std::string &word, const std::string &text)
{
    if (e.reading.empty() || word == e.reading || text.compare(0, word.size(), word) != 0)
        return "";
    return e.reading + text.substr(word.size());
}

void add_candidate(CandidateIndex &index, const std::string &key, JForm form, int score,
                   bool common)
{
    // Renderings are words in kana and kanji (no full-width letters or signs).
    if (!utf8_is_japanese(form.text) || !codec_fits_sjis(form.text))
        return;
    if (utf8_all_katakana(form.text))
        score += kKatakanaOnly;
    index[key].push_back(Candidate{form, score, common, false});
}

// JMdict's frequency marks of an edict form, as a small bonus that decides
// between renderings that score alike otherwise.
int priority_bonus(const PriorityIndex *priority, const EdictEntry &e)
{
    if (!priority)
        return 0;
    return jmdict_priority(*priority, e.headword, e.reading) / 2;
}

// The verb of a verb gloss key that is a verb and the preposition of its
// object ("deprive^of", "acquaint^with"); "" for any other key.
std::string verb_of_prep_gloss(const std::string &key)
{
    static const char *const kObjectPreps[] = {"of", "with", "from", "for", "against", "at"};
    size_t cut = key.find('^');
    if (cut == std::string::npos || key.find('^', cut + 1) != std::string::npos)
        return "";
    return word_in_list(key.substr(cut + 1), kObjectPreps) ? key.substr(0, cut) : "";
}

// Glosses of a common edict entry that are exactly a phrase become phrase
// headwords (in common, at any time), if among the first of their sense.
constexpr size_t kPhraseGlosses = 3;

// The kanji of edict's common headwords (marked (P)): a kanji outside them
// is rare, and a rendering written with one gives way to a rendering in
// common characters (刈る before 剪む for clip).
std::set<std::string> common_kanji(const std::vector<EdictEntry> &edict)
{
    std::set<std::string> out;
    for (const EdictEntry &e : edict) {
        if (!e.common)
            continue;
        std::string_view rest(e.headword);
        while (!rest.empty()) {
            std::string_view ch = utf8_first(rest);
            if (utf8_is_kanji(ch))
                out.emplace(ch);
            rest.remove_prefix(ch.size());
        }
    }
    return out;
}

bool has_rare_kanji(const std::string &text, const std::set<std::string> &common)
{
    std::string_view rest(text);
    while (!rest.empty()) {
        std::string_view ch = utf8_first(rest);
        if (utf8_is_kanji(ch) && !common.count(std::string(ch)))
            return true;
        rest.remove_prefix(ch.size());
    }
    return false;
}

// `idioms` gathers, by verb phrase gloss, the renderings of a first sense
// or of an expression (泣き崩れる "to break down crying"), of which
// keeps_verb_idiom asks the phrase's first: a later sense of a common verb
// is rarely what the phrase says first (決まる "to go well", 負ける "to
// reduce the price").
void index_edict(const std::vector<EdictEntry> &edict, const PriorityIndex *priority,
                 CandidateIndex (&index)[EPOS_COUNT], std::map<std::string, int> &phrases,
                 std::map<std::string, std::set<std::string>> &idioms)
{
    const std::set<std::string> common = common_kanji(edict);
    for (const EdictEntry &e : edict) {
        int marks = priority_bonus(priority, e);
        // Only where the lexicon knows common words at all (a test's few lines
        // may mark none).
        if (!common.empty() && has_rare_kanji(e.headword, common))
            marks += kRareKanji;
        for (size_t si = 0; si < e.senses.size(); si++) {
            const EdictSense &s = e.senses[si];
            if (any_in(s.misc, kDropTags) || any_in(s.misc, kNameTags))
                continue;
            const std::string &word = written_form(e, s);
            int base = sense_score(e, s, si) + marks;
            for (size_t gi = 0; gi < s.glosses.size(); gi++) {
                const EdictGloss &g = s.glosses[gi];
                bool verb_gloss = false;
                std::string key = import_gloss_key(g.core, verb_gloss);
                // A verb with the preposition of its object ("to deprive (someone)
                // of") also renders the verb alone, below the glosses of the verb
                // itself.
                std::string verb = verb_gloss ? verb_of_prep_gloss(key) : std::string();
                if (!verb.empty())
                    for (JForm f : jclass_from_tags(s.pos, word, EPOS_VERB)) {
                        f.kana = kana_of(e, word, f.text);
                        add_candidate(index[EPOS_VERB], verb, f, base + kPrepGloss, e.common);
                    }
                // A phrase is rendered only by a gloss that is exactly that phrase,
                // or that phrase with a note after it ("washing machine (laundry)"),
                // not by one whose note names the object of a longer phrase ("to
                // wash one's hands (of)": 見切りをつける is no washing of hands).
                if (key.empty() || (key.find('^') != std::string::npos && g.has_note &&
                                    (!g.tail_note || (verb_gloss && g.object_note))))
                    continue;
                int score = base + (g.has_note ? kNotedGloss : kExactGloss);
                if (gi == 0)
                    score += kFirstGloss;
                if (gi == 1)
                    score += kSecondGloss;
                if (gi >= 2)
                    score += std::max(kLateGlossFloor, kLateGlossStep * static_cast<int>(gi - 1));
                // A noun or adverb phrase is said by the entry that has it as a
                // meaning of its own, not by a common word's third or later sense
                // (スタンド "... (4) desk lamp": 電気スタンド, 袋 "... (3) dead
                // end": 行き止まり).  A verb keeps the full bonus there: a
                // common verb's later sense is often the everyday word (遊ぶ
                // "to hang out", 潰す "to while away").
                bool late_phrase_sense =
                    si >= 2 && !verb_gloss && key.find('^') != std::string::npos;
                if (e.common)
                    score += gi < 2 && !late_phrase_sense ? kCommonBonus : kCommonLateGloss;
                if (s.glosses.size() == 1)
                    score += kOnlyGloss;
                bool phrase_head = (e.common || marks > 0) && !g.has_note && gi < kPhraseGlosses &&
                                   key.find('^') != std::string::npos;
                auto add = [&](EPos p, const std::vector<std::string> &tags, int sc) {
                    for (JForm f : jclass_from_tags(tags, word, p)) {
                        f.kana = kana_of(e, word, f.text);
                        bool no_form = p == EPOS_ADJ && utf8_last(f.text) == u8v(u8"の");
                        add_candidate(index[p], key, f, sc + (no_form ? kNounWithNo : 0), e.common);
                        if (phrase_head && (import_phrase_of_words(key, '^', p) == key ||
                                            (p == EPOS_VERB && (import_is_particle_verb(key) ||
                                                                import_is_verb_noun_prep(key)))))
                            phrases[key] |= 1 << p;
                        if (phrase_head && p == EPOS_VERB && (si == 0 || has(s.pos, "exp")))
                            idioms[key].insert(f.text);
                    }
                };
                if (verb_gloss) {
                    add(EPOS_VERB, s.pos, score);
                    continue;
                }
                for (int p : {EPOS_NOUN, EPOS_ADJ, EPOS_ADV})
                    add(static_cast<EPos>(p), s.pos, score);
                // A noun that takes する renders the English verb of the same
                // spelling, by the first gloss of its sense only (勉強 "study" is
                // to study; a later gloss is a noun's meaning: 返事 "answer, reply").
                phrase_head = false;
                if (gi == 0 && has(s.pos, "vs"))
                    add(EPOS_VERB, {"vs"}, score + kDerivedVerb);
            }
        }
    }
}

// Edict entries by written form and by reading, for classing freedict's
// translations.
using FormIndex = std::unordered_map<std::string, std::vector<const EdictEntry *>>;

FormIndex index_forms(const std::vector<EdictEntry> &edict)
{
    FormIndex forms;
    for (const EdictEntry &e : edict) {
        forms[e.headword].push_back(&e);
        if (!e.reading.empty())
            forms[e.reading].push_back(&e);
    }
    return forms;
}

// The class of a freedict translation: from edict when it knows the word
// (common entries first), else from the ending.
bool class_translation(const FormIndex &forms, const PriorityIndex *priority,
                       const std::string &text, EPos pos, JForm &out, bool &guessed, bool &common,
                       int &marks)
{
    guessed = false;
    common = false;
    marks = 0;
    auto it = forms.find(text);
    if (it != forms.end()) {
        for (int pass = 0; pass < 2; pass++)
            for (const EdictEntry *e : it->second) {
                if ((pass == 0) != e->common)
                    continue;
                for (const EdictSense &s : e->senses) {
                    if (any_in(s.misc, kDropTags))
                        continue;
                    std::vector<JForm> f = jclass_from_tags(s.pos, text, pos);
                    if (f.empty() && pos == EPOS_VERB && has(s.pos, "vs"))
                        f = jclass_from_tags({"vs"}, text, pos);
                    if (!f.empty()) {
                        out = f[0];
                        common = e->common;
                        marks = priority_bonus(priority, *e);
                        return true;
                    }
                }
            }
        // Known to edict, but not as a word of this part of speech.
        if (pos != EPOS_NOUN)
            return false;
    }
    out = jclass_guess(text, pos);
    guessed = true;
    return out.cls != JCLASS_NONE;
}

EPos freedict_pos(const std::string &tag, bool &ok)
{
    ok = true;
    if (tag == "n")
        return EPOS_NOUN;
    if (tag == "v")
        return EPOS_VERB;
    if (tag == "adj")
        return EPOS_ADJ;
    if (tag == "adv")
        return EPOS_ADV;
    ok = false;
    return EPOS_NOUN;
}

void index_freedict(const std::vector<FreedictEntry> &freedict, const FormIndex &forms,
                    const PriorityIndex *priority, CandidateIndex (&index)[EPOS_COUNT],
                    std::map<std::string, int> &heads)
{
    for (const FreedictEntry &e : freedict) {
        bool ok = false;
        EPos pos = freedict_pos(e.pos, ok);
        if (!ok)
            continue;
        // A headword of several words is a phrase entry of its own (no longer,
        // right away), kept out where the grammar reads its words.
        std::string head = import_is_headword(e.headword)
                               ? e.headword
                               : import_phrase_of_words(e.headword, ' ', pos);
        if (head.empty())
            continue;
        bool added = false;
        for (size_t si = 0; si < e.senses.size(); si++) {
            const std::vector<std::string> &items = e.senses[si].translations;
            for (size_t ti = 0; ti < items.size(); ti++) {
                JForm form;
                bool guessed = false, common = false;
                int marks = 0;
                if (!class_translation(forms, priority, items[ti], pos, form, guessed, common,
                                       marks))
                    continue;
                int score = kFreedictBase + kFreedictBonus + marks;
                if (ti == 0)
                    score += kFreedictFirst;
                if (si == 0)
                    score += kFreedictFirstSense;
                if (guessed)
                    score += kGuessedClass;
                if (utf8_all_katakana(form.text))
                    score += kKatakanaOnly;
                Candidate c{form, score, common, guessed};
                if (!codec_fits_sjis(form.text))
                    continue;
                index[pos][head].push_back(c);
                added = true;
            }
        }
        if (added)
            heads[head] |= 1 << pos;
    }
}

// Merges the candidates of one headword and part of speech: one rendering
// per text, the best edict score plus the freedict bonus when both sources
// name it.
std::vector<Rendering> merge_candidates(const std::vector<Candidate> *edict,
                                        const std::vector<Candidate> *freedict)
{
    struct Merged {
        Rendering r;
        int edict_best = -1;
        int freedict_best = -1;
    };
    std::map<std::string, Merged> by_text;
    for (const std::vector<Candidate> *list : {edict, freedict}) {
        if (!list)
            continue;
        bool is_edict = list == edict;
        for (const Candidate &c : *list) {
            Merged &m = by_text[c.form.text];
            Rendering &r = m.r;
            // The best-scored source of a text decides its class (来る is くる,
            // a KAHEN verb, before the rarer きたる).
            int &best = is_edict ? m.edict_best : m.freedict_best;
            bool first = !r.from_edict && !r.from_freedict;
            if (first || (is_edict && c.score > best) || (!r.from_edict && c.score > best)) {
                bool t = r.form.transitive, i = r.form.intransitive;
                r.form = c.form;
                r.form.transitive = r.form.transitive || (!first && t);
                r.form.intransitive = r.form.intransitive || (!first && i);
                r.guessed = c.guessed;
            }
            r.common = r.common || c.common;
            if (is_edict) {
                r.from_edict = true;
                r.form.transitive = r.form.transitive || c.form.transitive;
                r.form.intransitive = r.form.intransitive || c.form.intransitive;
                m.edict_best = std::max(m.edict_best, c.score);
            } else {
                r.from_freedict = true;
                m.freedict_best = std::max(m.freedict_best, c.score);
            }
        }
    }
    std::vector<Rendering> out;
    for (auto &[text, m] : by_text) {
        if (m.edict_best >= 0)
            m.r.score = m.edict_best + (m.freedict_best >= 0 ? m.freedict_best - kFreedictBase : 0);
        else
            m.r.score = m.freedict_best;
        out.push_back(m.r);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Rendering &a, const Rendering &b) { return a.score > b.score; });
    // A kana spelling of a better rendering adds nothing (食べる, たべる).
    std::vector<Rendering> kept;
    for (const Rendering &r : out) {
        bool spelling = std::any_of(kept.begin(), kept.end(), [&](const Rendering &k) {
            return !k.form.kana.empty() && k.form.kana == r.form.text;
        });
        if (!spelling)
            kept.push_back(r);
    }
    return kept;
}

// Gives every -ly adverb the adverbial forms of its adjective's best
// renderings, as edict candidates of the adverb.
void derive_adverbs(const std::map<std::string, int> &heads,
                    CandidateIndex (&from_edict)[EPOS_COUNT],
                    const CandidateIndex (&from_freedict)[EPOS_COUNT])
{
    constexpr int kTaken = 3;
    for (const auto &[head, mask] : heads) {
        if (!(mask & (1 << EPOS_ADV)))
            continue;
        for (const std::string &stem : derive_adverb_stems(head)) {
            auto e = from_edict[EPOS_ADJ].find(stem);
            auto f = from_freedict[EPOS_ADJ].find(stem);
            if (e == from_edict[EPOS_ADJ].end() && f == from_freedict[EPOS_ADJ].end())
                continue;
            std::vector<Rendering> adj =
                merge_candidates(e == from_edict[EPOS_ADJ].end() ? nullptr : &e->second,
                                 f == from_freedict[EPOS_ADJ].end() ? nullptr : &f->second);
            for (size_t k = 0; k < adj.size() && k < kTaken; k++) {
                JForm adv;
                if (derive_adverbial_form(adj[k].form, adv))
                    from_edict[EPOS_ADV][head].push_back(
                        Candidate{adv, adj[k].score + kDerivedAdverb, adj[k].common, false});
            }
            break;
        }
    }
}

// Splits a verb's renderings into the transitive and the intransitive sense
// by the renderings' vt/vi marks; unmarked ones follow the English verb.  A
// verb of a particle and a preposition (live up to, get on with) always has
// the preposition's object: transitive, its case by the Japanese verb
// (object-cases.txt: 期待に添う, 友達と付き合う).
void verb_senses(const WordnetData *wn, const std::string &head, std::vector<Rendering> all,
                 std::vector<ImportSense> &out)
{
    const WnWord *w = import_wn_word(wn, WN_VERB, head);
    bool lean_transitive = !w || w->transitive_frames >= w->intransitive_frames;
    bool takes_object = import_particle_verb_takes_ing(head);
    ImportSense t, i;
    t.pos = i.pos = EPOS_VERB;
    t.transitive = true;
    for (const Rendering &r : all) {
        bool tr = takes_object                                ? true
                  : r.form.transitive && !r.form.intransitive ? true
                  : r.form.intransitive && !r.form.transitive ? false
                                                              : lean_transitive;
        ImportSense &s = tr ? t : i;
        if (static_cast<int>(s.renderings.size()) < kMaxRenderings)
            s.renderings.push_back(r);
    }
    for (ImportSense *s : {&t, &i}) {
        if (s->renderings.empty())
            continue;
        import_english_fields(wn, head, *s);
        out.push_back(std::move(*s));
    }
}

int sense_rank(const WordnetData *wn, const std::string &head, const ImportSense &s)
{
    static const WnPos wn_pos[EPOS_COUNT] = {WN_NOUN, WN_VERB, WN_ADJ, WN_ADV};
    const WnWord *w = import_wn_word(wn, wn_pos[s.pos], head);
    return w ? w->tag_count : 0;
}

// The class of a hand-chosen adjective said by a verb: one in ている or
// でいる or another one-row verb (疲れている, 混んでいる, 理解できる), or a
// phrase of a five-row verb whose past takes た (役に立つ: 役に立った, 気に入る:
// 気に入った; 免疫がある: 免疫がない).  The rows whose past takes だ (ぐ ぬ
// ぶ む) have no adjective forms in the grammar.
bool choice_adjective(const std::string &text, JForm &out)
{
    out = JForm{};
    out.text = text;
    std::string_view t(text);
    if (utf8_count(text) >= 4 && (t.ends_with(u8v(u8"ている")) || t.ends_with(u8v(u8"でいる")))) {
        out.cls = JCLASS_ICHIDAN;
        return true;
    }
    if (utf8_count(text) < 3)
        return false;
    JForm verb = jclass_guess(text, EPOS_VERB);
    static const GodanRow kTaRows[] = {GROW_KA, GROW_SA, GROW_TA, GROW_RA, GROW_WA};
    bool godan_ta = verb.cls == JCLASS_GODAN && std::find(std::begin(kTaRows), std::end(kTaRows),
                                                          verb.row) != std::end(kTaRows);
    if (!godan_ta && verb.cls != JCLASS_ICHIDAN)
        return false;
    out = verb;
    return true;
}

// Puts the hand-checked rendering first: the candidate of that text, or a
// new one classed through edict (or by its ending).
void put_choice_first(std::vector<Rendering> &all, const std::string &text, const FormIndex &forms,
                      const PriorityIndex *priority, EPos pos)
{
    int top = all.empty() ? 0 : all.front().score;
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const Rendering &r) { return r.form.text == text; });
    Rendering r;
    if (it != all.end()) {
        r = *it;
        all.erase(it);
    } else {
        bool guessed = false, common = false;
        int marks = 0;
        // An adverb chosen by hand is one, whatever edict calls the word
        // (ところで is a conjunction there); an adjective chosen by hand may be
        // a verb in ている (生きている), which the grammar conjugates as a verb.
        if (!class_translation(forms, priority, text, pos, r.form, guessed, common, marks)) {
            if (pos == EPOS_ADV)
                r.form = jclass_guess(text, pos);
            else if (pos == EPOS_ADJ && !choice_adjective(text, r.form))
                return;
            else if (pos != EPOS_ADJ)
                return;
            guessed = true;
        }
        r.common = common;
        r.guessed = guessed;
    }
    r.score = top + 1;
    all.insert(all.begin(), r);
}

// The imported senses of a hand-written headword stand beside the parts of
// speech its writer chose: a part of speech that WordNet's sense counts
// give less than an eighth of the headword's commonest one is left out
// (the noun go 囲碁, the adjective still 閑散だ, the adjective just 正当だ),
// as the analysis would otherwise take it now and then.  A part of speech
// in `chosen_mask` (one choices.txt names) stays.
void drop_rare_senses(const WordnetData *wn, const std::string &head, int chosen_mask,
                      std::vector<ImportSense> &senses)
{
    constexpr int kRareShare = 24;
    int top = 0;
    for (int p = 0; p < WN_POS_COUNT; p++)
        if (const WnWord *w = import_wn_word(wn, static_cast<WnPos>(p), head))
            top = std::max(top, w->tag_count);
    if (top == 0)
        return;
    std::erase_if(senses, [&](const ImportSense &s) {
        return !(chosen_mask & (1 << s.pos)) && sense_rank(wn, head, s) * kRareShare < top;
    });
}

// A noun that takes の rendering an adjective (木製の).
bool is_no_form(const Rendering &r)
{
    return r.form.cls == JCLASS_KEIYOUDOSHI && utf8_last(r.form.text) == u8v(u8"の");
}

// 1 when `w` is an inflected form of a WordNet verb: an exception form
// (drunk) or a regular -ed or -ing form (used, tried, living, stopped).
bool is_verb_form(const WordnetData &wn, const std::string &w)
{
    for (const auto &[base, forms] : wn.exc[WN_VERB])
        if (std::find(forms.begin(), forms.end(), w) != forms.end())
            return true;
    std::vector<std::string> bases;
    auto stems = [&](size_t cut) {
        std::string stem = w.substr(0, w.size() - cut);
        bases.push_back(stem);
        bases.push_back(stem + "e");
        if (stem.size() > 2 && stem.back() == stem[stem.size() - 2])
            bases.push_back(stem.substr(0, stem.size() - 1));
        if (!stem.empty() && stem.back() == 'i')
            bases.push_back(stem.substr(0, stem.size() - 1) + "y");
    };
    if (w.size() > 3 && word_ends_with(w, "ed"))
        stems(2);
    if (w.size() > 5 && word_ends_with(w, "ing"))
        stems(3);
    for (const std::string &b : bases)
        if (wn.words[WN_VERB].count(b))
            return true;
    return false;
}

// 1 when `w` is a form of another word (crying, opened, maria: mares) or
// its plural or -s form is a headword of its own (physic: physics,
// outskirt: outskirts): a synonym's sense would stand against that word's.
bool other_form(const WordnetData *wn, const std::map<std::string, int> &heads,
                const std::string &w)
{
    if (!wn)
        return false;
    if (is_verb_form(*wn, w) || heads.count(w + "s") || heads.count(w + "es"))
        return true;
    for (const auto &[base, forms] : wn->exc[WN_NOUN])
        if (std::find(forms.begin(), forms.end(), w) != forms.end())
            return true;
    return false;
}

// WordNet's sense tag count of `head` in part of speech `pos`.
int pos_tags(const WordnetData *wn, const std::string &head, int pos)
{
    static const WnPos wn_pos[EPOS_COUNT] = {WN_NOUN, WN_VERB, WN_ADJ, WN_ADV};
    const WnWord *w = import_wn_word(wn, wn_pos[pos], head);
    return w ? w->tag_count : 0;
}

// The renderings of a word no lexicon renders in part of speech `pos`: those
// of the first one-word lemma of its first WordNet synset that has some
// (skid: slip 滑る), ranked below the synonym's own, at most
// kSynonymRenderings.  A phrase takes none: its synonyms are rarely its
// equals (cup of tea: bag).
constexpr int kSynonym = -40;
constexpr size_t kSynonymRenderings = 3;
constexpr size_t kSynonymMinLetters = 4;

std::vector<Rendering> synonym_renderings(const WordnetData *wn, const std::string &head, EPos pos,
                                          const CandidateIndex (&from_edict)[EPOS_COUNT],
                                          const CandidateIndex (&from_freedict)[EPOS_COUNT])
{
    static const WnPos wn_pos[EPOS_COUNT] = {WN_NOUN, WN_VERB, WN_ADJ, WN_ADV};
    std::vector<Rendering> out;
    const WnWord *w = import_wn_word(wn, wn_pos[pos], head);
    if (!w)
        return out;
    for (const std::string &key : w->synonyms) {
        if (!import_is_headword(key))
            continue;
        auto e = from_edict[pos].find(key);
        auto f = from_freedict[pos].find(key);
        if (e == from_edict[pos].end() && f == from_freedict[pos].end())
            continue;
        out = merge_candidates(e == from_edict[pos].end() ? nullptr : &e->second,
                               f == from_freedict[pos].end() ? nullptr : &f->second);
        if (out.size() > kSynonymRenderings)
            out.resize(kSynonymRenderings);
        for (Rendering &r : out)
            r.score += kSynonym;
        return out;
    }
    return out;
}

// The first rendering of an edict phrase `head`, or "" for none.
std::string first_edict_rendering(const CandidateIndex &edict_verbs, const std::string &head)
{
    auto phrase = edict_verbs.find(head);
    if (phrase == edict_verbs.end())
        return "";
    std::vector<Rendering> ranked = merge_candidates(&phrase->second, nullptr);
    return ranked.empty() ? "" : ranked.front().form.text;
}

// 1 when edict or freedict renders the verb or phrase `part` as `text`.
bool renders_as(const CandidateIndex &edict_verbs, const CandidateIndex &freedict_verbs,
                const std::string &part, const std::string &text)
{
    for (const CandidateIndex *index : {&edict_verbs, &freedict_verbs}) {
        auto own = index->find(part);
        if (own != index->end() &&
            std::any_of(own->second.begin(), own->second.end(),
                        [&](const Candidate &c) { return c.form.text == text; }))
            return true;
    }
    return false;
}

// 1 when an edict phrasal verb of a verb, its particle and a preposition
// (look forward to, run out of, put up with) becomes a headword: WordNet
// has it, or has it without its preposition (look_forward, run_out), and
// its first rendering is none of the verb's own, as the verb and its
// particles would say as much.  A verb and one preposition (talk about,
// live in, fall off) is left to the case frames, which place its object;
// the common ones that mean more than their words are hand-written (take
// after, come across).
// 1 when WordNet has the phrase `head` as a verb, or the phrase without its
// last word (run_out for run^out^of).
bool wordnet_verb_or_shorter(const WordnetData &wn, const std::string &head)
{
    std::string lemma = head;
    std::replace(lemma.begin(), lemma.end(), '^', '_');
    return wn.words[WN_VERB].count(lemma) ||
           wn.words[WN_VERB].count(lemma.substr(0, lemma.rfind('_')));
}

bool keeps_particle_verb(const WordnetData *wn, const std::string &head,
                         const CandidateIndex &edict_verbs, const CandidateIndex &freedict_verbs)
{
    if (!wn || !import_particle_verb_takes_ing(head) || !wordnet_verb_or_shorter(*wn, head))
        return false;
    std::string shorter = head.substr(0, head.rfind('^'));
    std::string first = first_edict_rendering(edict_verbs, head);
    if (first.empty())
        return false;
    for (const std::string &part : {head.substr(0, head.find('^')), shorter})
        if (renders_as(edict_verbs, freedict_verbs, part, first))
            return false;
    return true;
}

}  // namespace

std::string import_verb_frames(std::uint64_t first_frames)
{
    std::string f;
    if (first_frames & (std::uint64_t{1} << kWnFrameToInfinitive))
        f = "TOINF";
    if (first_frames & (std::uint64_t{1} << kWnFrameGerund))
        f += f.empty() ? "ING" : "/ING";
    return f;
}

bool import_keeps_no_adjective(const WordnetData *wn, const std::set<std::string> *hand_written,
                               const std::string &head)
{
    if (!wn || (hand_written && hand_written->count(head)))
        return false;
    const WnWord *adj = import_wn_word(wn, WN_ADJ, head);
    if (!adj || adj->tag_count == 0 || is_verb_form(*wn, head))
        return false;
    int other = 0;
    for (int p : {WN_NOUN, WN_VERB, WN_ADV})
        if (const WnWord *w = import_wn_word(wn, static_cast<WnPos>(p), head))
            other = std::max(other, w->tag_count);
    return 2 * adj->tag_count >= other;
}

// 1 when WordNet's first synsets of verb `head` have frames with an object
// and frames without one (clear^up: clear up the table, the sky cleared up).
static bool verb_takes_both_frames(const WordnetData *wn, const std::string &head)
{
    const WnWord *w = import_wn_word(wn, WN_VERB, head);
    return w && w->transitive_frames > 0 && w->intransitive_frames > 0;
}

int import_read_choices(const std::string &path, std::vector<Choice> &out, std::string &err)
{
    return read_list_lines(path, err, [&](const std::string &where, std::string_view t) {
        std::istringstream fields{std::string(t)};
        Choice c;
        std::string pos, extra;
        fields >> c.headword >> pos >> c.japanese;
        static const std::map<std::string, EPos> kPos = {
            {"n", EPOS_NOUN}, {"v", EPOS_VERB}, {"a", EPOS_ADJ}, {"r", EPOS_ADV}};
        auto p = kPos.find(pos);
        if (c.japanese.empty() || (fields >> extra) || p == kPos.end() ||
            !(import_is_headword(c.headword) || import_is_phrase(c.headword)) ||
            !(utf8_is_japanese(c.japanese) || c.japanese == kChoiceNone)) {
            err = where + "expected \"<headword> <n|v|a|r> <japanese|->\"";
            return -1;
        }
        c.pos = p->second;
        out.push_back(c);
        return 1;
    });
}

bool import_keeps_phrase(const std::string &phrase, EPos pos, const std::set<std::string> *closed,
                         const WordnetData *wn)
{
    if (pos == EPOS_VERB)
        return false;
    std::vector<std::string> words = import_phrase_words(phrase);
    if (words.size() < 2)
        return false;
    static const char *const kDegree[] = {"very",  "too",   "so",     "more", "most", "less",
                                          "least", "quite", "rather", "much", "how",  "as",
                                          "just",  "not",   "last",   "next"};
    static const char *const kOpeningPreps[] = {"in",    "on",    "at",     "by",
                                                "for",   "from",  "with",   "without",
                                                "under", "after", "before", "over"};
    static const char *const kOpeningQuantifiers[] = {"no", "any"};
    auto is_closed = [&](const std::string &w) { return closed && closed->count(w); };
    if (word_in_list(words.front(), kDegree) || is_closed(words.back()))
        return false;
    // A verb's -ing or -ed form first is a verb with its object or particle
    // as often (reading books, fluttering down, taking care).
    if (wn && (word_ends_with(words.front(), "ing") || word_ends_with(words.front(), "ed")) &&
        is_verb_form(*wn, words.front()))
        return false;
    if (pos == EPOS_NOUN)
        return std::none_of(words.begin(), words.end(), is_closed);
    if (!is_closed(words.front()))
        return true;
    // A preposition before a time noun is the grammar's (at night 夜に, in
    // the morning).
    const WnWord *last = import_wn_word(wn, WN_NOUN, words.back());
    if (last && last->lexfile == 28)
        return false;  // noun.time
    return word_in_list(words.front(), kOpeningPreps) ||
           (pos == EPOS_ADV && word_in_list(words.front(), kOpeningQuantifiers));
}

namespace {

// Writes the verb senses of each phrase of a pronoun placeholder once per
// pronoun (import_pronoun_phrases) in place of the placeholder's, which no
// text spells; a headword that is there already (hand-written: do^my^best)
// keeps its own entry.  A noun or adverb phrase of a possessive is mostly
// what its words say (one's father 親父, on one's own 独自で, by oneself 一人
// for 一人で) and stays out.  A plural possessive takes its noun in either
// number (change^their^mind, change^their^minds).  The entries stay sorted
// by headword.
// 1 when an edict verb phrase of a verb and its object or complement
// (make sense, keep in mind, take into account) becomes a headword: its
// first word is a WordNet verb, its words are more than the verb and its
// particles, and its first rendering is none of the verb's own and comes
// from a first sense or an expression (index_edict's `idioms`).  The
// grammar's constructions stay out: a closed-class word last (think that),
// an -ing form after the verb (finish reading), home after it (call home),
// a linking verb before an adjective (get dark 暗くなる, feel sad 悲しい),
// a light verb before an article (make a decision: by its object's class).
bool keeps_verb_idiom(const WordnetData *wn, const std::set<std::string> *closed,
                      const std::string &head,
                      const std::map<std::string, std::set<std::string>> &idioms,
                      const CandidateIndex &edict_verbs, const CandidateIndex &freedict_verbs)
{
    static const char *const kLinking[] = {"get",  "become", "feel",  "look",
                                           "seem", "sound",  "taste", "smell"};
    static const char *const kLight[] = {"make", "take", "give", "have", "do"};
    static const char *const kArticles[] = {"a", "an", "the"};
    std::vector<std::string> words = import_phrase_words(head);
    const std::string &verb = words.front();
    if (!wn || words.size() < 2 || import_is_particle_verb(head) ||
        !wn->words[WN_VERB].count(verb) || (closed && closed->count(words.back())) ||
        (word_ends_with(words[1], "ing") && is_verb_form(*wn, words[1])) || words[1] == "home" ||
        (word_in_list(verb, kLinking) && wn->words[WN_ADJ].count(words[1])) ||
        (word_in_list(verb, kLight) && word_in_list(words[1], kArticles)))
        return false;
    std::string first = first_edict_rendering(edict_verbs, head);
    auto idiom = idioms.find(head);
    return !first.empty() && idiom != idioms.end() && idiom->second.count(first) &&
           !renders_as(edict_verbs, freedict_verbs, verb, first);
}

// 1 when an edict verb phrase of a verb, its noun and the preposition of
// its object (make fun of からかう, keep an eye on 見張る, take advantage of
// 利用する) becomes a headword, the phrase's object then being the
// Japanese verb's: WordNet has the phrase as a verb, or has it without its
// preposition (make_fun), and its first rendering is none of the verb's own
// and comes from a first sense or an expression (index_edict's `idioms`).
bool keeps_verb_noun_prep(const WordnetData *wn, const std::string &head,
                          const std::map<std::string, std::set<std::string>> &idioms,
                          const CandidateIndex &edict_verbs, const CandidateIndex &freedict_verbs)
{
    std::string verb = head.substr(0, head.find('^'));
    if (!wn || !import_is_verb_noun_prep(head) || !wn->words[WN_VERB].count(verb) ||
        !wordnet_verb_or_shorter(*wn, head))
        return false;
    std::string first = first_edict_rendering(edict_verbs, head);
    auto idiom = idioms.find(head);
    return !first.empty() && idiom != idioms.end() && idiom->second.count(first) &&
           !renders_as(edict_verbs, freedict_verbs, verb, first);
}

// The words after the verb of a verb phrase whose object stands before
// them (pick^up: "up"; take^into^account: "into^account"), or "": a
// particle that may follow the object, or a preposition and an open-class
// noun or adjective (take it into account, keep it in mind, take it for
// granted, put it to use); not to before a word tagged more often as a
// verb than as a noun, an infinitive (begin to run, fail to notice).
std::string split_particle_words(const WordnetData *wn, const std::set<std::string> *closed,
                                 const std::vector<std::string> &words)
{
    static const char *const kSplit[] = {"up",    "down",  "out",    "off",      "away",
                                         "back",  "on",    "in",     "around",   "over",
                                         "aside", "apart", "behind", "together", "alone"};
    static const char *const kPrep[] = {"into", "in", "for", "to", "at", "under", "on", "by"};
    if (words.size() == 2 && word_in_list(words[1], kSplit))
        return words[1];
    if (words.size() != 3 || !wn || !word_in_list(words[1], kPrep) ||
        (closed && closed->count(words[2])))
        return "";
    auto tags = [wn](WnPos pos, const std::string &w) {
        auto it = wn->words[pos].find(w);
        return it == wn->words[pos].end() ? -1 : it->second.tag_count;
    };
    int noun = tags(WN_NOUN, words[2]);
    if ((noun < 0 && tags(WN_ADJ, words[2]) < 0) ||
        (words[1] == "to" && tags(WN_VERB, words[2]) > noun))
        return "";
    return words[1] + "^" + words[2];
}

// Gives a verb the transitive sense of each of its imported phrasal verbs
// of a particle that may follow its object (call^back, figure^out), and of
// its idioms of a preposition and a noun that may (take^into^account), as a
// sense marked with the words after the verb (PRT), unless the verb has a
// hand-written one: before the rules the analysis keeps that sense where
// the words stand after the object (hold the boy back 抑える, put it back
// 戻す, take his age into account 考慮する), which the lexical scan cannot
// read as the phrase.  Only a verb with imported verb senses takes one: a
// noun (water) would gain a verb reading.
void add_split_particle_senses(const WordnetData *wn, const std::set<std::string> *closed,
                               const std::set<std::string> *core_particle_verbs,
                               std::vector<ImportEntry> &out)
{
    std::map<std::string, ImportSense> senses;  // by verb and particle
    for (const ImportEntry &e : out) {
        std::vector<std::string> words = import_phrase_words(e.headword);
        std::string particle = split_particle_words(wn, closed, words);
        if (particle.empty() || (core_particle_verbs && core_particle_verbs->count(e.headword)))
            continue;
        for (const ImportSense &s : e.senses)
            if (s.pos == EPOS_VERB && s.transitive) {
                ImportSense prt = s;
                prt.particle = particle;
                prt.forms.clear();
                import_english_fields(wn, words[0], prt);
                senses.emplace(e.headword, std::move(prt));
                break;
            }
    }
    if (senses.empty())
        return;
    std::map<std::string, size_t> at;
    for (size_t i = 0; i < out.size(); i++)
        at[out[i].headword] = i;
    for (auto &[phrase, s] : senses) {
        auto it = at.find(phrase.substr(0, phrase.find('^')));
        if (it == at.end())
            continue;
        std::vector<ImportSense> &verb = out[it->second].senses;
        if (std::any_of(verb.begin(), verb.end(),
                        [](const ImportSense &v) { return v.pos == EPOS_VERB; }))
            verb.push_back(std::move(s));
    }
}

// The phrase of a plural possessive (our, your, their) once more with its
// last noun in the plural: they changed their minds.
std::string plural_possessive_phrase(const WordnetData *wn, const std::string &phrase)
{
    std::vector<std::string> words = import_phrase_words(phrase);
    bool plural = std::any_of(words.begin(), words.end() - 1, [](const std::string &w) {
        return w == "our" || w == "your" || w == "their";
    });
    std::string last = plural ? import_noun_plural(wn, words.back()) : std::string();
    if (last.empty())
        return "";
    return phrase.substr(0, phrase.rfind('^') + 1) + last;
}

void add_pronoun_phrases(const WordnetData *wn, const std::set<std::string> *hand_written,
                         std::vector<ImportEntry> &out)
{
    std::set<std::string> taken;
    for (const ImportEntry &e : out)
        taken.insert(e.headword);
    std::vector<ImportEntry> variants;
    std::erase_if(out, [&](const ImportEntry &e) {
        std::vector<std::string> heads = import_pronoun_phrases(e.headword);
        if (heads.empty())
            return false;
        ImportEntry verbs;
        for (const ImportSense &s : e.senses)
            if (s.pos == EPOS_VERB)
                verbs.senses.push_back(s);
        for (size_t k = 0, n = heads.size(); k < n; k++) {
            std::string plural = plural_possessive_phrase(wn, heads[k]);
            if (!plural.empty())
                heads.push_back(plural);
        }
        for (const std::string &h : heads)
            if (!verbs.senses.empty() && !taken.count(h) &&
                !(hand_written && hand_written->count(h))) {
                verbs.headword = h;
                variants.push_back(verbs);
                taken.insert(h);
            }
        return true;
    });
    if (variants.empty())
        return;
    for (ImportEntry &v : variants)
        out.push_back(std::move(v));
    std::stable_sort(out.begin(), out.end(), [](const ImportEntry &a, const ImportEntry &b) {
        return a.headword < b.headword;
    });
}

}  // namespace

std::vector<std::string> import_pronoun_phrases(const std::string &phrase)
{
    static const char *const kPossessives[] = {"my", "your", "his", "her", "our", "their"};
    static const char *const kReflexives[] = {"myself",    "yourself",   "himself",   "herself",
                                              "ourselves", "yourselves", "themselves"};
    std::vector<std::string> out;
    if (!import_is_phrase(phrase))
        return out;
    std::vector<std::string> words = import_phrase_words(phrase);
    for (size_t i = 0; i < words.size(); i++) {
        bool possessive = words[i] == "one's" || words[i] == "someone's";
        if (!possessive && words[i] != "oneself")
            continue;
        std::span<const char *const> pronouns(kReflexives);
        if (possessive)
            pronouns = kPossessives;
        for (const char *pronoun : pronouns) {
            std::string h;
            for (size_t k = 0; k < words.size(); k++)
                h += (k ? "^" : "") + (k == i ? std::string(pronoun) : words[k]);
            out.push_back(h);
        }
        break;
    }
    return out;
}

std::set<std::string> import_suru_nouns(const std::vector<EdictEntry> &edict)
{
    std::set<std::string> out;
    for (const EdictEntry &e : edict) {
        if (!e.common)
            continue;
        for (const EdictSense &s : e.senses)
            if (has(s.pos, "n") && has(s.pos, "vs") && !any_in(s.misc, kDropTags))
                out.insert(written_form(e, s));
    }
    return out;
}

std::string import_noun_class(const std::string &wordnet_class, const std::string &first_rendering,
                              const std::set<std::string> *suru)
{
    if (!wordnet_class.empty())
        return wordnet_class;
    return suru && suru->count(first_rendering) ? kSuruClass : "";
}

void import_build(const ImportSources &src, std::vector<ImportEntry> &out)
{
    static const std::vector<EdictEntry> no_edict;
    static const std::vector<FreedictEntry> no_freedict;
    const std::vector<EdictEntry> &edict = src.edict ? *src.edict : no_edict;
    const std::vector<FreedictEntry> &freedict = src.freedict ? *src.freedict : no_freedict;
    const WordnetData *wn = src.wordnet;

    CandidateIndex from_edict[EPOS_COUNT];
    CandidateIndex from_freedict[EPOS_COUNT];
    std::map<std::string, int> edict_phrases;
    std::map<std::string, std::set<std::string>> verb_idioms;
    index_edict(edict, src.priority, from_edict, edict_phrases, verb_idioms);
    FormIndex forms = index_forms(edict);
    // Headwords and the parts of speech each may take: WordNet's common words
    // and freedict's entries.
    // WordNet decides the parts of speech of the words it knows; freedict adds
    // the words it does not know.
    std::map<std::string, int> heads, freedict_heads;
    std::vector<std::pair<std::string, const WnWord *>> wn_names;
    index_freedict(freedict, forms, src.priority, from_freedict, freedict_heads);
    if (wn) {
        static const EPos epos[WN_POS_COUNT] = {EPOS_NOUN, EPOS_VERB, EPOS_ADJ, EPOS_ADV};
        for (int p = 0; p < WN_POS_COUNT; p++)
            for (const auto &[lemma, w] : wn->words[p]) {
                if (import_is_headword(lemma))
                    heads[lemma] |= wordnet_is_name(w) ? 0 : 1 << epos[p];
                if (p == WN_NOUN && (wordnet_is_name(w) || w.capital_place) &&
                    import_is_headword(lemma))
                    wn_names.emplace_back(lemma, &w);
                // A phrase becomes an entry where edict has it as a gloss.
                std::string phrase = import_phrase_of_words(lemma, '_', epos[p]);
                if (!phrase.empty() && !wordnet_is_name(w))
                    heads[phrase] |= 1 << epos[p];
                // So does a WordNet verb of a particle and a preposition (live up
                // to, get on with) that a gloss of a common edict entry names,
                // however late: the words before the preposition say less.
                std::string particle_verb = lemma;
                std::replace(particle_verb.begin(), particle_verb.end(), '_', '^');
                auto glossed = from_edict[EPOS_VERB].find(particle_verb);
                if (p == WN_VERB && phrase.empty() &&
                    import_particle_verb_takes_ing(particle_verb) &&
                    glossed != from_edict[EPOS_VERB].end() &&
                    std::any_of(glossed->second.begin(), glossed->second.end(),
                                [](const Candidate &c) { return c.common; }) &&
                    keeps_particle_verb(wn, particle_verb, from_edict[EPOS_VERB],
                                        from_freedict[EPOS_VERB]))
                    heads[particle_verb] |= 1 << EPOS_VERB;
            }
    }
    // The phrases of edict's glosses and freedict's headwords that are kept.
    auto kept_phrase_mask = [&](const std::string &head, int mask) {
        if (head.find('^') == std::string::npos)
            return mask;
        int kept = 0;
        for (int p = 0; p < EPOS_COUNT; p++)
            if ((mask & (1 << p)) &&
                (p == EPOS_VERB
                     ? keeps_particle_verb(wn, head, from_edict[EPOS_VERB],
                                           from_freedict[EPOS_VERB]) ||
                           !import_pronoun_phrases(head).empty() ||
                           keeps_verb_idiom(wn, src.closed, head, verb_idioms,
                                            from_edict[EPOS_VERB], from_freedict[EPOS_VERB]) ||
                           keeps_verb_noun_prep(wn, head, verb_idioms, from_edict[EPOS_VERB],
                                                from_freedict[EPOS_VERB])
                     : import_keeps_phrase(head, static_cast<EPos>(p), src.closed, wn)))
                kept |= 1 << p;
        return kept;
    };
    for (const std::map<std::string, int> *more : {&freedict_heads, &edict_phrases})
        for (const auto &[head, mask] : *more) {
            int kept = kept_phrase_mask(head, mask);
            // An edict noun gloss of an adjective and its noun is what the words
            // say (new book: not 新書); one of two nouns is a compound of its own.
            if (more == &edict_phrases && wn &&
                wn->words[WN_ADJ].count(head.substr(0, head.find('^'))))
                kept &= ~(1 << EPOS_NOUN);
            auto known = heads.find(head);
            if (known == heads.end() && kept)
                heads[head] = kept;
            else if (known != heads.end() && head.find('^') != std::string::npos)
                known->second |= kept & (1 << EPOS_VERB);  // beside a WordNet noun (make up)
        }
    derive_adverbs(heads, from_edict, from_freedict);

    std::map<std::string, std::string> choice_index;
    if (src.choices)
        for (const Choice &c : *src.choices) {
            choice_index[c.headword + "\t" + std::to_string(c.pos)] = c.japanese;
            if (c.japanese != kChoiceNone)
                heads[c.headword] |= 1 << c.pos;
        }
    // A base word's renderings for derivation: its lexicons' ranked as its
    // own entry ranks them, or a WordNet name's katakana (Africa: アフリカ).
    auto base_renderings = [&](const std::string &word, EPos pos) {
        constexpr int kCoreScore = 300;
        if (src.core_forms) {
            auto c = src.core_forms->by_pos[pos].find(word);
            if (c != src.core_forms->by_pos[pos].end()) {
                std::vector<Rendering> own;
                for (const JForm &f : c->second) {
                    Rendering r;
                    r.form = f;
                    r.score = kCoreScore - static_cast<int>(own.size());
                    own.push_back(std::move(r));
                }
                return own;
            }
        }
        auto e = from_edict[pos].find(word);
        auto f = from_freedict[pos].find(word);
        std::vector<Rendering> all =
            merge_candidates(e == from_edict[pos].end() ? nullptr : &e->second,
                             f == from_freedict[pos].end() ? nullptr : &f->second);
        auto chosen = choice_index.find(word + "\t" + std::to_string(pos));
        if (chosen != choice_index.end() && chosen->second == kChoiceNone)
            return std::vector<Rendering>{};
        if (chosen != choice_index.end())
            put_choice_first(all, chosen->second, forms, src.priority, pos);
        const WnWord *name = import_wn_word(wn, WN_NOUN, word);
        if (all.empty() && pos == EPOS_NOUN && src.names && name && wordnet_is_name(*name)) {
            std::string written = word;
            written[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(written[0])));
            Rendering r;
            r.form.text = names_katakana(*src.names, written);
            r.form.cls = JCLASS_MEISHI;
            if (!r.form.text.empty() && codec_fits_sjis(r.form.text))
                all.push_back(std::move(r));
        }
        return all;
    };
    out.clear();
    for (const auto &[head, mask] : heads) {
        ImportEntry entry;
        entry.headword = head;
        // The commonest part of speech that the lexicons render: a part of
        // speech they do not render takes a synonym's renderings only where
        // WordNet tags it more often (mail as a verb), or where none is rendered.
        // Nor does a short word (don, isn: pieces of other tokens) or a name's
        // spelling (Don) take one.
        const WnWord *as_noun = import_wn_word(wn, WN_NOUN, head);
        bool name_too = as_noun && wordnet_is_name(*as_noun);
        int own_mask = 0, own_top = 0;
        for (int p = 0; p < EPOS_COUNT; p++)
            if (from_edict[p].count(head) || from_freedict[p].count(head)) {
                own_mask |= 1 << p;
                own_top = std::max(own_top, pos_tags(wn, head, p));
            }
        // Derived renderings stand where the lexicons render no other part of
        // speech that WordNet tags as often, whatever the word's spelling
        // names (northern: the Northern dialect).
        auto may_derive = [&](int p) {
            int other_top = 0;
            for (int q = 0; q < EPOS_COUNT; q++)
                if (q != p && (own_mask & (1 << q)))
                    other_top = std::max(other_top, pos_tags(wn, head, q));
            return import_is_headword(head) && head.size() >= kSynonymMinLetters &&
                   (other_top == 0 || pos_tags(wn, head, p) > other_top) &&
                   !other_form(wn, heads, head) &&
                   !(src.hand_written && src.hand_written->count(head));
        };
        for (int p = 0; p < EPOS_COUNT; p++) {
            if (!(mask & (1 << p)))
                continue;
            auto e = from_edict[p].find(head);
            auto f = from_freedict[p].find(head);
            // A phrase that edict renders is edict's: its glosses are exact, while
            // freedict's phrase headwords would only reorder spellings.
            if (e != from_edict[p].end() && head.find('^') != std::string::npos)
                f = from_freedict[p].end();
            std::vector<Rendering> all =
                merge_candidates(e == from_edict[p].end() ? nullptr : &e->second,
                                 f == from_freedict[p].end() ? nullptr : &f->second);
            auto chosen = choice_index.find(head + "\t" + std::to_string(p));
            if (chosen != choice_index.end() && chosen->second == kChoiceNone)
                continue;
            // A word no lexicon renders in this part of speech takes a synonym's
            // renderings, else those derived from the word it is made from.
            bool may_take_others = import_is_headword(head) && head.size() >= kSynonymMinLetters &&
                                   (own_mask == 0 || pos_tags(wn, head, p) > own_top) &&
                                   !name_too && !other_form(wn, heads, head) &&
                                   !(src.hand_written && src.hand_written->count(head));
            if (all.empty() && chosen == choice_index.end() && may_take_others)
                all = synonym_renderings(wn, head, static_cast<EPos>(p), from_edict, from_freedict);
            // (Or where a synonym's are nouns that take の only, which an
            // adjective rarely tagged as one does not keep.)
            bool derived = false;
            bool kept = !all.empty() &&
                        (p != EPOS_ADJ || !std::all_of(all.begin(), all.end(), is_no_form) ||
                         import_keeps_no_adjective(wn, src.hand_written, head));
            if (!kept && chosen == choice_index.end() && may_derive(p)) {
                bool person = p == EPOS_NOUN && as_noun && as_noun->lexfile == kWnNounPerson;
                std::vector<Rendering> made =
                    derive_renderings(head, static_cast<EPos>(p), person, base_renderings);
                if (!made.empty()) {
                    all = std::move(made);
                    derived = true;
                }
            }
            if (chosen != choice_index.end())
                put_choice_first(all, chosen->second, forms, src.priority, static_cast<EPos>(p));
            else if (p == EPOS_ADJ && !derived && std::all_of(all.begin(), all.end(), is_no_form) &&
                     !import_keeps_no_adjective(wn, src.hand_written, head))
                continue;
            if (all.empty())
                continue;
            // A compound of loanwords that only freedict gives says no more than
            // its words do (computer game コンピューターゲーム).
            if (p == EPOS_NOUN && head.find('^') != std::string::npos && !all.front().from_edict &&
                utf8_all_katakana(all.front().form.text))
                continue;
            if (p == EPOS_VERB) {
                // a hand-checked first rendering that edict does not mark
                // transitive is the everyday word whatever the frame (take
                // care 気をつける): the frame then ranks nothing
                bool both_frames =
                    verb_takes_both_frames(wn, head) &&
                    (chosen == choice_index.end() ||
                     (all.front().form.transitive && !all.front().form.intransitive));
                size_t before = entry.senses.size();
                verb_senses(wn, head, std::move(all), entry.senses);
                for (size_t k = before; k < entry.senses.size(); k++) {
                    entry.senses[k].derived = derived;
                    entry.senses[k].both_frames = both_frames;
                }
                continue;
            }
            ImportSense s;
            s.pos = static_cast<EPos>(p);
            s.participle = p == EPOS_ADJ && jclass_fits(all.front().form.cls, EPOS_VERB) && wn &&
                           is_verb_form(*wn, head);
            if (static_cast<int>(all.size()) > kMaxRenderings)
                all.resize(kMaxRenderings);
            s.renderings = std::move(all);
            s.derived = derived;
            import_english_fields(wn, head, s);
            if (p == EPOS_NOUN)
                s.oclass =
                    import_noun_class(s.oclass, s.renderings.front().form.text, src.suru_nouns);
            entry.senses.push_back(std::move(s));
        }
        if (src.hand_written && src.hand_written->count(head)) {
            int chosen_mask = 0;
            for (int p = 0; p < EPOS_COUNT; p++)
                if (choice_index.count(head + "\t" + std::to_string(p)))
                    chosen_mask |= 1 << p;
            drop_rare_senses(wn, head, chosen_mask, entry.senses);
        }
        if (entry.senses.empty())
            continue;
        std::stable_sort(entry.senses.begin(), entry.senses.end(),
                         [&](const ImportSense &a, const ImportSense &b) {
                             int ra = sense_rank(wn, head, a), rb = sense_rank(wn, head, b);
                             if (ra != rb)
                                 return ra > rb;
                             return a.renderings.front().score > b.renderings.front().score;
                         });
        out.push_back(std::move(entry));
    }
    add_split_particle_senses(wn, src.closed, src.core_particle_verbs, out);
    add_pronoun_phrases(wn, src.hand_written, out);
    if (src.names)
        import_add_names(*src.names, wn_names, heads, src.hand_written, edict_place_names(edict),
                         out);
    import_add_place_adjectives(src, out);
}
