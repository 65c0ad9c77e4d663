/*
 * Gives a Japanese word its dictionary form and conjugation class for one part of speech, either
 * from edict's tags or, without tags, from the word's ending alone. Both ways build a JForm whose
 * class stays JCLASS_NONE when nothing fits; the tag route turns that into an empty list, while
 * the guess returns it as it is. Godan verbs also carry a row, which is checked against or read
 * from the last kana. The remaining functions turn classes and rows into the names used for them
 * and test whether a class suits a part of speech.
 */
#include "tools/zembrik-import/jclass_map.h"

#include <algorithm>

#include "tools/zembrik-import/text_codec.h"

namespace {

struct RowEnding {
    const char8_t *kana;
    GodanRow row;
};

// る maps to GROW_RA for every word, one-row verbs included, so a caller must settle ichidan and
// the irregular verbs by itself.
const RowEnding kRowEndings[] = {{u8"う", GROW_WA}, {u8"く", GROW_KA}, {u8"ぐ", GROW_GA},
                                 {u8"す", GROW_SA}, {u8"つ", GROW_TA}, {u8"ぬ", GROW_NA},
                                 {u8"ぶ", GROW_BA}, {u8"む", GROW_MA}, {u8"る", GROW_RA}};

// `row` and `ending` differ only for the irregular godan verbs: 行く with v5k-s ends in く, so its
// ending is GROW_KA, but it gets the row GROW_KA_IKU.
struct GodanTag {
    const char *tag;
    GodanRow row;
    GodanRow ending;  // the row of the last kana the word must have
};

// Tags are compared whole, so v5k never matches v5k-s. The order matters only for a word with
// several godan tags, where the first one in this table wins.
const GodanTag kGodanTags[] = {{"v5k", GROW_KA, GROW_KA},       {"v5g", GROW_GA, GROW_GA},
                               {"v5s", GROW_SA, GROW_SA},       {"v5t", GROW_TA, GROW_TA},
                               {"v5n", GROW_NA, GROW_NA},       {"v5b", GROW_BA, GROW_BA},
                               {"v5m", GROW_MA, GROW_MA},       {"v5r", GROW_RA, GROW_RA},
                               {"v5u", GROW_WA, GROW_WA},       {"v5k-s", GROW_KA_IKU, GROW_KA},
                               {"v5r-i", GROW_RA_ARU, GROW_RA}, {"v5aru", GROW_RA_HON, GROW_RA},
                               {"v5u-s", GROW_WA_TOU, GROW_WA}};

// Kana of the i and e rows: before る they mark a one-row verb.
const char8_t *const kIERowKana[] = {u8"い", u8"き", u8"し", u8"ち", u8"に", u8"ひ", u8"み",
                                     u8"り", u8"ぎ", u8"じ", u8"び", u8"ぴ", u8"え", u8"け",
                                     u8"せ", u8"て", u8"ね", u8"へ", u8"め", u8"れ", u8"げ",
                                     u8"ぜ", u8"で", u8"べ", u8"ぺ"};

bool has_tag(const std::vector<std::string> &tags, std::string_view tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// A byte comparison is enough: in UTF-8 a whole character can match only at a character boundary.
bool ends_with(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

JForm make(std::string text, JClass cls, GodanRow row = GROW_NONE)
{
    JForm f;
    f.text = std::move(text);
    f.cls = cls;
    f.row = row;
    return f;
}

// The verb class of a sense's tags; JCLASS_NONE when it has none of ours.
JForm verb_from_tags(const std::vector<std::string> &tags, std::string_view word)
{
    // The first godan tag found decides. If the word's last kana disagrees with it, the result is
    // no class at all, and the tags below are not tried.
    for (const GodanTag &g : kGodanTags)
        if (has_tag(tags, g.tag))
            return jclass_row_of_ending(word) == g.ending
                       ? make(std::string(word), JCLASS_GODAN, g.row)
                       : JForm{};
    if (has_tag(tags, "v1") || has_tag(tags, "v1-s"))
        return ends_with(word, u8v(u8"る")) ? make(std::string(word), JCLASS_ICHIDAN) : JForm{};
    // Compounds are accepted here because the tag already tells them from godan verbs in くる;
    // jclass_guess, without a tag, has to be stricter.
    if (has_tag(tags, "vk"))
        return ends_with(word, u8v(u8"来る")) || ends_with(word, u8v(u8"くる"))
                   ? make(std::string(word), JCLASS_KAHEN)
                   : JForm{};
    if (has_tag(tags, "vz"))
        return ends_with(word, u8v(u8"ずる")) ? make(std::string(word), JCLASS_ZAHEN) : JForm{};
    if (has_tag(tags, "vs-s"))
        return ends_with(word, u8v(u8"する")) ? make(std::string(word), JCLASS_SAHEN1) : JForm{};
    if (has_tag(tags, "vs-i"))
        return ends_with(word, u8v(u8"する")) ? make(std::string(word), JCLASS_SAHEN) : JForm{};
    // A noun that takes する becomes a verb by having it appended: 決定 gives 決定する. A word that
    // already ends in する is left out, so it is never doubled.
    if (has_tag(tags, "vs") && !ends_with(word, u8v(u8"する")))
        return make(std::string(word) + std::string(u8v(u8"する")), JCLASS_SAHEN);
    return JForm{};
}

}  // namespace

GodanRow jclass_row_of_ending(std::string_view word)
{
    std::string_view last = utf8_last(word);
    for (const RowEnding &r : kRowEndings)
        if (last == u8v(r.kana))
            return r.row;
    return GROW_NONE;
}

// Returns one form at most, and an empty list when no tag suits `pos` or the ending contradicts
// the tag.
std::vector<JForm> jclass_from_tags(const std::vector<std::string> &tags, std::string_view word,
                                    EPos pos)
{
    JForm f;
    switch (pos) {
    case EPOS_VERB:
        f = verb_from_tags(tags, word);
        f.transitive = has_tag(tags, "vt");
        f.intransitive = has_tag(tags, "vi");
        break;
    case EPOS_NOUN:
        // n-adv counts here and under the adverb, so the same word can serve as either, depending
        // on `pos`.
        if (has_tag(tags, "n") || has_tag(tags, "n-t") || has_tag(tags, "n-adv"))
            f = make(std::string(word), JCLASS_MEISHI);
        break;
    case EPOS_ADJ:
        // An adj-i word without い at its end falls through to the next tests. adj-na wins over
        // adj-no when both are present. だ or の is added to the text: 静か gives 静かだ, 木製 gives 木製の.
        if ((has_tag(tags, "adj-i") || has_tag(tags, "adj-ix")) && ends_with(word, u8v(u8"い")))
            f = make(std::string(word), JCLASS_KEIYOUSHI);
        else if (has_tag(tags, "adj-na"))
            f = make(std::string(word) + std::string(u8v(u8"だ")), JCLASS_KEIYOUDOSHI);
        else if (has_tag(tags, "adj-no"))
            f = make(std::string(word) + std::string(u8v(u8"の")), JCLASS_KEIYOUDOSHI);
        break;
    case EPOS_ADV:
        if (has_tag(tags, "adv") || has_tag(tags, "adv-to") || has_tag(tags, "n-adv"))
            f = make(std::string(word), JCLASS_FUKUSHI);
        break;
    default:
        break;
    }
    // Also drops the transitivity marks set on a verb that got no class.
    if (f.cls == JCLASS_NONE)
        return {};
    return {f};
}

JForm jclass_guess(std::string_view word, EPos pos)
{
    if (!utf8_is_japanese(word))
        return JForm{};
    std::string w(word);
    switch (pos) {
    case EPOS_NOUN:
        return make(w, JCLASS_MEISHI);
    case EPOS_ADV:
        return make(w, JCLASS_FUKUSHI);
    case EPOS_ADJ:
        // The length test keeps a lone kana from counting as a stem with an ending. The same holds
        // for だ, な and の below.
        if (ends_with(word, u8v(u8"い")) && utf8_count(word) >= 2)
            return make(w, JCLASS_KEIYOUSHI);
        if (ends_with(word, u8v(u8"だ")) && utf8_count(word) >= 2)
            return make(w, JCLASS_KEIYOUDOSHI);
        // な is replaced so that the form matches the one made from tags: 静かな gives 静かだ.
        if (ends_with(word, u8v(u8"な")) && utf8_count(word) >= 2)
            return make(std::string(utf8_drop_last(word)) + std::string(u8v(u8"だ")),
                        JCLASS_KEIYOUDOSHI);
        if (ends_with(word, u8v(u8"の")) && utf8_count(word) >= 2)
            return make(w, JCLASS_KEIYOUDOSHI);
        return JForm{};
    case EPOS_VERB: {
        if (utf8_count(word) < 2)
            return JForm{};
        // する, ずる and 来る must be tested before the row: they end in る, and what precedes it is not
        // in kIERowKana, so they would come out as godan verbs of GROW_RA.
        if (ends_with(word, u8v(u8"する")))
            return make(w, JCLASS_SAHEN);
        if (ends_with(word, u8v(u8"ずる")))
            return make(w, JCLASS_ZAHEN);
        // くる must be the whole word, otherwise つくる or おくる would be taken for it.
        if (ends_with(word, u8v(u8"来る")) || word == u8v(u8"くる"))
            return make(w, JCLASS_KAHEN);
        GodanRow row = jclass_row_of_ending(word);
        if (row == GROW_NONE)
            return JForm{};
        // The kana before る decides: 食べる has べ, which is listed, so it is ichidan; 作る has a kanji
        // there, so it stays godan with GROW_RA.
        if (row == GROW_RA) {
            std::string_view before = utf8_last(utf8_drop_last(word));
            for (const char8_t *k : kIERowKana)
                if (before == u8v(k))
                    return make(w, JCLASS_ICHIDAN);
        }
        return make(w, JCLASS_GODAN, row);
    }
    default:
        return JForm{};
    }
}

const char *jclass_jginfl(JClass cls)
{
    switch (cls) {
    case JCLASS_MEISHI:
        return "MEISHI";
    case JCLASS_GODAN:
    case JCLASS_ICHIDAN:
    case JCLASS_SAHEN:
    case JCLASS_SAHEN1:
    case JCLASS_ZAHEN:
    case JCLASS_KAHEN:
        return "DOSHI";
    case JCLASS_KEIYOUSHI:
        return "KEIYOUSHI";
    case JCLASS_KEIYOUDOSHI:
        return "KEIYOUDOSHI";
    case JCLASS_FUKUSHI:
        return "FUKUSHI";
    default:
        return "";
    }
}

// Nouns and adverbs do not conjugate and give an empty string.
const char *jclass_nktype(JClass cls)
{
    switch (cls) {
    case JCLASS_GODAN:
        return "GODAN";
    case JCLASS_ICHIDAN:
        return "ICHIDAN";
    case JCLASS_SAHEN:
        return "SAHEN";
    // A 〜する verb of one kanji (発する, 罰する) is of the 熱する type: the
    // する row's forms (発した, 罰される), and no potential of its own
    // (罰することができる, never 罰できる).
    case JCLASS_SAHEN1:
        return "SAHEN2";
    case JCLASS_ZAHEN:
        return "ZAHEN";
    case JCLASS_KAHEN:
        return "KAHEN";
    case JCLASS_KEIYOUSHI:
        return "KEI";
    case JCLASS_KEIYOUDOSHI:
        return "KEIDO1";
    default:
        return "";
    }
}

const char *jclass_row_name(GodanRow row)
{
    // Indexed directly by the enum value without a range check, so the names must follow the order
    // of GodanRow, and a new row needs its name here.
    static const char *const names[] = {"",   "KA", "GA", "SA",  "TA",  "NA",  "BA",
                                        "MA", "RA", "WA", "IKU", "ARU", "HON", "TOU"};
    return names[row];
}

// Accepts the classes that jclass_from_tags and jclass_guess can produce for each part of speech;
// a class added there must be added here too. JCLASS_NONE fits nothing.
bool jclass_fits(JClass cls, EPos pos)
{
    switch (pos) {
    case EPOS_NOUN:
        return cls == JCLASS_MEISHI;
    case EPOS_VERB:
        return cls == JCLASS_GODAN || cls == JCLASS_ICHIDAN || cls == JCLASS_SAHEN ||
               cls == JCLASS_SAHEN1 || cls == JCLASS_ZAHEN || cls == JCLASS_KAHEN;
    case EPOS_ADJ:
        return cls == JCLASS_KEIYOUSHI || cls == JCLASS_KEIYOUDOSHI;
    case EPOS_ADV:
        return cls == JCLASS_FUKUSHI;
    default:
        return false;
    }
}
