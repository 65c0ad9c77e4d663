#include "tools/zembrik-import/word_derivation.h"

#include <algorithm>

#include "tools/zembrik-import/text_codec.h"

namespace {

// What a rule makes of its base's renderings.
enum DeriveKind {
    DK_ADVERB,     // quick -> quickly: 速く
    DK_NEGATIVE,   // happy -> unhappy: 幸せではない
    DK_POTENTIAL,  // imagine -> imaginable: 想像できる
    DK_OF_NOUN,    // north -> northern: 北の
    DK_WITHOUT,    // home -> homeless: 家のない
    DK_QUALITY,    // kind -> kindness: 親切さ
    DK_PERSON,     // guzzle -> guzzler: がぶ飲みする人
    DK_AGAIN,      // marry -> remarry: 再結婚する
    DK_TOO_MUCH    // eat -> overeat: 食べすぎる
};

struct DeriveRule {
    bool prefix;  // the affix opens the word, else ends it
    const char *affix;
    EPos pos;       // of the derived word
    EPos base_pos;  // of the word it is made from
    DeriveKind kind;
};

// In the order they are tried; the first rule whose base some lexicon
// renders gives the word its renderings.  in- and its assimilated forms
// stand for "not" only before an adjective (infamous is rendered on its own).
const DeriveRule kRules[] = {
    {false, "ly", EPOS_ADV, EPOS_ADJ, DK_ADVERB},
    {true, "un", EPOS_ADJ, EPOS_ADJ, DK_NEGATIVE},
    {true, "non", EPOS_ADJ, EPOS_ADJ, DK_NEGATIVE},
    {true, "dis", EPOS_ADJ, EPOS_ADJ, DK_NEGATIVE},
    {true, "in", EPOS_ADJ, EPOS_ADJ, DK_NEGATIVE},
    {true, "im", EPOS_ADJ, EPOS_ADJ, DK_NEGATIVE},
    {true, "il", EPOS_ADJ, EPOS_ADJ, DK_NEGATIVE},
    {true, "ir", EPOS_ADJ, EPOS_ADJ, DK_NEGATIVE},
    {false, "able", EPOS_ADJ, EPOS_VERB, DK_POTENTIAL},
    {false, "ible", EPOS_ADJ, EPOS_VERB, DK_POTENTIAL},
    {false, "less", EPOS_ADJ, EPOS_NOUN, DK_WITHOUT},
    {false, "ical", EPOS_ADJ, EPOS_NOUN, DK_OF_NOUN},
    {false, "ic", EPOS_ADJ, EPOS_NOUN, DK_OF_NOUN},
    {false, "al", EPOS_ADJ, EPOS_NOUN, DK_OF_NOUN},
    {false, "ary", EPOS_ADJ, EPOS_NOUN, DK_OF_NOUN},
    {false, "ern", EPOS_ADJ, EPOS_NOUN, DK_OF_NOUN},
    {false, "ian", EPOS_ADJ, EPOS_NOUN, DK_OF_NOUN},
    {false, "n", EPOS_ADJ, EPOS_NOUN, DK_OF_NOUN},
    {false, "ive", EPOS_ADJ, EPOS_NOUN, DK_OF_NOUN},
    {false, "ive", EPOS_ADJ, EPOS_VERB, DK_OF_NOUN},
    {false, "ness", EPOS_NOUN, EPOS_ADJ, DK_QUALITY},
    {false, "er", EPOS_NOUN, EPOS_VERB, DK_PERSON},
    {false, "or", EPOS_NOUN, EPOS_VERB, DK_PERSON},
    {true, "re", EPOS_VERB, EPOS_VERB, DK_AGAIN},
    {true, "over", EPOS_VERB, EPOS_VERB, DK_TOO_MUCH},
};

// A base shorter than this is no word the affix was added to (unit, reed).
constexpr size_t kMinBase = 3;

bool ends_with(const std::string &s, std::string_view tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool is_vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// The words a suffix may have been added to, likeliest first: with the e
// the suffix took (tone -> tonal, imagine -> imaginable), the rest as it
// stands, with y for the i it made (happy -> happiness, rely -> reliable,
// history -> historical), with a for a place's (Canada -> Canadian), or
// without the consonant it doubled (forget -> forgettable, run -> runner).
// The -n of a place follows its a only (Africa -> African).
std::vector<std::string> suffix_bases(const std::string &rest, const DeriveRule &r)
{
    std::vector<std::string> out;
    if (rest.size() < kMinBase)
        return out;
    bool of_noun = r.kind == DK_OF_NOUN;
    if (std::string_view(r.affix) == "n") {
        if (rest.back() == 'a')
            out.push_back(rest);
        return out;
    }
    bool consonant = !is_vowel(rest.back()) && rest.back() != 'y';
    if (consonant)
        out.push_back(rest + "e");
    out.push_back(rest);
    if (rest.back() == 'i')
        out.push_back(rest.substr(0, rest.size() - 1) + "y");
    if (of_noun && consonant) {
        out.push_back(rest + "y");
        out.push_back(rest + "a");
    }
    size_t n = rest.size();
    if (n >= 4 && rest[n - 1] == rest[n - 2] && consonant)
        out.push_back(rest.substr(0, n - 1));
    return out;
}

// The prefix fits the word it opens: in- is im- before b, m and p, il-
// before l and ir- before r.
bool prefix_fits(const char *affix, const std::string &rest)
{
    std::string_view a(affix);
    if (a == "in")
        return rest.size() >= 4 && rest[0] != 'b' && rest[0] != 'm' && rest[0] != 'p' &&
               rest[0] != 'l' && rest[0] != 'r';
    if (a == "im")
        return rest[0] == 'b' || rest[0] == 'm' || rest[0] == 'p';
    if (a == "il")
        return rest[0] == 'l';
    if (a == "ir")
        return rest[0] == 'r';
    return true;
}

// The kana of the same consonant in another vowel row: a five-row verb's
// last kana in the a-row (negative), i-row (stem) and e-row (potential).
struct RowKana {
    const char8_t *u, *a, *i, *e;
};
const RowKana kRowKana[] = {{u8"う", u8"わ", u8"い", u8"え"}, {u8"く", u8"か", u8"き", u8"け"},
                            {u8"ぐ", u8"が", u8"ぎ", u8"げ"}, {u8"す", u8"さ", u8"し", u8"せ"},
                            {u8"つ", u8"た", u8"ち", u8"て"}, {u8"ぬ", u8"な", u8"に", u8"ね"},
                            {u8"ぶ", u8"ば", u8"び", u8"べ"}, {u8"む", u8"ま", u8"み", u8"め"},
                            {u8"る", u8"ら", u8"り", u8"れ"}};

const RowKana *row_kana(std::string_view text)
{
    std::string_view last = utf8_last(text);
    for (const RowKana &r : kRowKana)
        if (last == u8v(r.u))
            return &r;
    return nullptr;
}

std::string cat(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }

bool is_suru(const JForm &f)
{
    return (f.cls == JCLASS_SAHEN || f.cls == JCLASS_SAHEN1) &&
           std::string_view(f.text).ends_with(u8v(u8"する"));
}

// The noun of a する verb (勉強する -> 勉強).
std::string suru_noun(const JForm &f)
{
    return f.text.substr(0, f.text.size() - u8v(u8"する").size());
}

// The plain negative of a verb: 読む -> 読まない, 食べる -> 食べない.
bool verb_negative(const JForm &verb, std::string &out)
{
    std::string_view stem = utf8_drop_last(verb.text);
    if (is_suru(verb)) {
        out = suru_noun(verb) + std::string(u8v(u8"しない"));
    } else if (verb.cls == JCLASS_ICHIDAN || verb.cls == JCLASS_KAHEN) {
        out = cat(stem, u8v(u8"ない"));
    } else if (verb.cls == JCLASS_GODAN && verb.row == GROW_RA_ARU) {
        out = cat(utf8_drop_last(stem), u8v(u8"ない"));  // ある -> ない
    } else if (verb.cls == JCLASS_GODAN && row_kana(verb.text)) {
        out = cat(stem, u8v(row_kana(verb.text)->a)) + std::string(u8v(u8"ない"));
    } else {
        return false;
    }
    return true;
}

JForm make(std::string text, JClass cls)
{
    JForm f;
    f.text = std::move(text);
    f.cls = cls;
    return f;
}

bool derive_form(DeriveKind kind, const JForm &base, JForm &out)
{
    std::string_view stem = utf8_drop_last(base.text);
    std::string text;
    switch (kind) {
    case DK_ADVERB:
        return derive_adverbial_form(base, out);
    case DK_NEGATIVE:
        return derive_negative_adjective(base, out);
    case DK_POTENTIAL:
        return derive_potential(base, out);
    case DK_OF_NOUN:
        if (base.cls == JCLASS_MEISHI)
            text = base.text;
        else if (is_suru(base))
            text = suru_noun(base);
        else
            return false;
        out = make(text + std::string(u8v(u8"の")), JCLASS_KEIYOUDOSHI);
        return true;
    case DK_WITHOUT:
        if (base.cls != JCLASS_MEISHI)
            return false;
        out = make(base.text + std::string(u8v(u8"のない")), JCLASS_KEIYOUSHI);
        return true;
    case DK_QUALITY:
        if (base.cls == JCLASS_KEIYOUSHI && std::string_view(base.text).ends_with(u8v(u8"いい")))
            text = cat(utf8_drop_last(stem), u8v(u8"よさ"));
        else if (base.cls == JCLASS_KEIYOUSHI ||
                 (base.cls == JCLASS_KEIYOUDOSHI && utf8_last(base.text) == u8v(u8"だ")))
            text = cat(stem, u8v(u8"さ"));
        else
            return false;
        out = make(text, JCLASS_MEISHI);
        return true;
    case DK_PERSON:
        if (!jclass_fits(base.cls, EPOS_VERB))
            return false;
        out = make(base.text + std::string(u8v(u8"人")), JCLASS_MEISHI);
        return true;
    case DK_AGAIN:
        if (!jclass_fits(base.cls, EPOS_VERB))
            return false;
        out = base;
        out.kana.clear();
        // 再 joins a noun of two characters or more (再確認する); another verb
        // takes 再び before it.
        if (is_suru(base) && utf8_count(suru_noun(base)) >= 2)
            out.text = std::string(u8v(u8"再")) + base.text;
        else
            out.text = std::string(u8v(u8"再び")) + base.text;
        return true;
    case DK_TOO_MUCH:
        if (!derive_verb_stem(base, text))
            return false;
        out = base;
        out.kana.clear();
        out.text = text + std::string(u8v(u8"すぎる"));
        out.cls = JCLASS_ICHIDAN;
        out.row = GROW_NONE;
        return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> derive_adverb_stems(const std::string &adv)
{
    std::vector<std::string> stems;
    if (adv.size() < 5 || adv.compare(adv.size() - 2, 2, "ly") != 0)
        return stems;
    stems.push_back(adv.substr(0, adv.size() - 2));
    if (adv.compare(adv.size() - 3, 3, "ily") == 0)
        stems.push_back(adv.substr(0, adv.size() - 3) + "y");
    stems.push_back(adv.substr(0, adv.size() - 1) + "e");
    if (adv.compare(adv.size() - 4, 4, "ally") == 0)
        stems.push_back(adv.substr(0, adv.size() - 4));
    return stems;
}

bool derive_adverbial_form(const JForm &adj, JForm &out)
{
    out = JForm{};
    out.cls = JCLASS_FUKUSHI;
    std::string_view stem = utf8_drop_last(adj.text);
    if (adj.cls == JCLASS_KEIYOUSHI)
        out.text = std::string(stem) + std::string(u8v(u8"く"));
    else if (adj.cls == JCLASS_KEIYOUDOSHI)
        out.text = std::string(stem) + std::string(u8v(u8"に"));
    else
        return false;
    return true;
}

bool derive_negative_adjective(const JForm &adj, JForm &out)
{
    std::string_view text(adj.text);
    std::string_view stem = utf8_drop_last(text);
    std::string neg;
    if (adj.cls == JCLASS_KEIYOUSHI && text.ends_with(u8v(u8"いい")))
        neg = cat(utf8_drop_last(stem), u8v(u8"よくない"));
    else if (adj.cls == JCLASS_KEIYOUSHI)
        neg = cat(stem, u8v(u8"くない"));
    else if (adj.cls == JCLASS_KEIYOUDOSHI && utf8_last(text) == u8v(u8"だ"))
        neg = cat(stem, u8v(u8"ではない"));
    else if (!jclass_fits(adj.cls, EPOS_VERB) || !verb_negative(adj, neg))
        return false;  // a noun that takes の (木製の) has no negative adjective
    out = make(neg, JCLASS_KEIYOUSHI);
    return true;
}

bool derive_potential(const JForm &verb, JForm &out)
{
    std::string_view stem = utf8_drop_last(verb.text);
    std::string text;
    if (is_suru(verb) && utf8_count(suru_noun(verb)) >= 2)
        text = suru_noun(verb) + std::string(u8v(u8"できる"));
    else if (verb.cls == JCLASS_ICHIDAN || verb.cls == JCLASS_KAHEN)
        text = cat(stem, u8v(u8"られる"));
    else if (verb.cls == JCLASS_GODAN && verb.row != GROW_RA_ARU && row_kana(verb.text))
        text = cat(stem, u8v(row_kana(verb.text)->e)) + std::string(u8v(u8"る"));
    else
        return false;  // 愛する, ある: no potential of this shape
    out = make(text, JCLASS_ICHIDAN);
    return true;
}

bool derive_verb_stem(const JForm &verb, std::string &out)
{
    std::string_view stem = utf8_drop_last(verb.text);
    if (is_suru(verb))
        out = suru_noun(verb) + std::string(u8v(u8"し"));
    else if (verb.cls == JCLASS_ICHIDAN || verb.cls == JCLASS_KAHEN)
        out = std::string(stem);
    else if (verb.cls == JCLASS_GODAN && row_kana(verb.text))
        out = cat(stem, u8v(row_kana(verb.text)->i));
    else
        return false;
    return true;
}

std::vector<Rendering> derive_renderings(const std::string &head, EPos pos, bool person,
                                         const DeriveBaseLookup &base)
{
    std::vector<Rendering> out;
    for (const DeriveRule &r : kRules) {
        if (r.pos != pos || (r.kind == DK_PERSON && !person))
            continue;
        std::string_view affix(r.affix);
        if (head.size() < affix.size() + kMinBase)
            continue;
        std::vector<std::string> bases;
        if (r.prefix) {
            if (head.compare(0, affix.size(), affix) != 0)
                continue;
            std::string rest = head.substr(affix.size());
            if (prefix_fits(r.affix, rest))
                bases.push_back(rest);
        } else if (r.kind == DK_ADVERB) {
            bases = derive_adverb_stems(head);
        } else if (ends_with(head, affix)) {
            bases = suffix_bases(head.substr(0, head.size() - affix.size()), r);
        }
        for (const std::string &b : bases) {
            std::vector<Rendering> from = base(b, r.base_pos);
            for (const Rendering &f : from) {
                Rendering d = f;
                if (!derive_form(r.kind, f.form, d.form))
                    continue;
                if (!codec_fits_sjis(d.form.text))
                    continue;
                d.score = f.score + kDerivedScore;
                d.guessed = false;
                if (std::none_of(out.begin(), out.end(),
                                 [&](const Rendering &o) { return o.form.text == d.form.text; }))
                    out.push_back(d);
                if (out.size() >= kDerivedRenderings)
                    return out;
            }
            if (!out.empty())
                return out;
        }
    }
    return out;
}
