// Names in katakana from the proper-name lexicon: which lines give
// candidates, which candidate a name takes, and which WordNet names become
// proper nouns of the import.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/zembrik-import/import_lexicon.h"
#include "tools/zembrik-import/name_list.h"
#include "tools/zembrik-import/text_codec.h"
#include "tools/zembrik-import/wordnet_reader.h"

namespace {

std::string s8(const char8_t *s) { return std::string(u8v(s)); }

NameList list_of(std::initializer_list<const char8_t *> lines)
{
    NameList list;
    for (const char8_t *l : lines)
        names_add_line(u8v(l), list);
    std::sort(list.heads.begin(), list.heads.end());
    return list;
}

// A proper noun of WordNet's noun.location, capitalised in its one synset.
WnWord wordnet_place()
{
    WnWord w;
    w.proper = true;
    w.capital_synsets = 1;
    w.lexfile = 15;  // noun.location
    return w;
}

// The import of names, WordNet and, where given, edict and hand-written
// headwords.
std::vector<ImportEntry> imported(const NameList &names, const WordnetData &wn,
                                  const std::vector<EdictEntry> *edict,
                                  const std::set<std::string> *hand_written = nullptr)
{
    ImportSources src;
    src.edict = edict;
    src.wordnet = &wn;
    src.hand_written = hand_written;
    src.names = &names;
    std::vector<ImportEntry> out;
    import_build(src, out);
    return out;
}

TEST(ImportNames, LinesGiveCandidatesAndTheBestIsChosen)
{
    NameList list = list_of({
        u8"ハワイ /(p) Hawaii/",
        u8"パリ /(p) Paris (France)/",
        u8"パリス /(u) Paris/",
        u8"ウォルカー /(u) Walker/",
        u8"ウォーカー /(s) Walker/",
        u8"ケムブリッヂ /(p) Cambridge/",
        u8"ケンブリッジ /(p) Cambridge/",
        u8"ケンブリッジ大学 [けんぶりっじだいがく] /(o) Cambridge University/",
        u8"ケンブリッジシャー /(p) Cambridgeshire/",
        u8"ヨーン /(m) Jon/John/",
        u8"ジョン /(g) John/Jon/",
        u8"東京 [とうきょう] /(p) Tokyo/",
        u8"ニューヨーク /(p) New York/",
        u8"not a line",
    });
    struct Case {
        const char *name;
        const char8_t *katakana;
    } cases[] = {
        {"Hawaii", u8"ハワイ"},
        {"Paris", u8"パリ"},              // a note after the gloss is dropped
        {"Walker", u8"ウォーカー"},       // a classified line before an (u) one
        {"Cambridge", u8"ケンブリッジ"},  // begins more headwords
        {"John", u8"ジョン"},             // the name first among the glosses
        {"Tokyo", u8""},                  // a headword not in katakana
        {"York", u8""},                   // a gloss of two words gives nothing
        {"London", u8""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names_katakana(list, c.name), s8(c.katakana)) << c.name;
}

TEST(ImportNames, WordnetNamesBecomeProperNouns)
{
    NameList list = list_of({u8"ハワイ /(p) Hawaii/", u8"トム /(g) Tom/", u8"ビル /(g) Bill/",
                             u8"モーツァルト /(s) Mozart/"});
    WnWord name = wordnet_place();
    WordnetData wn;
    wn.words[WN_NOUN]["hawaii"] = name;
    wn.words[WN_NOUN]["tom"] = name;
    wn.words[WN_NOUN]["bill"] = name;
    wn.words[WN_VERB]["bill"] = WnWord{};  // also a common word: no name entry
    WnWord person = name;
    person.lexfile = 18;  // noun.person
    wn.words[WN_NOUN]["mozart"] = person;
    std::set<std::string> hand = {"Tom"};
    std::vector<EdictEntry> edict;
    std::vector<ImportEntry> out = imported(list, wn, &edict, &hand);
    std::vector<std::string> heads;
    for (const ImportEntry &e : out)
        heads.push_back(e.headword);
    EXPECT_TRUE(std::is_sorted(heads.begin(), heads.end()));
    auto find = [&](const std::string &h) -> const ImportEntry * {
        for (const ImportEntry &e : out)
            if (e.headword == h)
                return &e;
        return nullptr;
    };
    const ImportEntry *hawaii = find("Hawaii");
    ASSERT_NE(hawaii, nullptr);
    ASSERT_EQ(hawaii->senses.size(), 1u);
    EXPECT_TRUE(hawaii->senses[0].proper);
    EXPECT_EQ(hawaii->senses[0].lexfile, 15);
    EXPECT_EQ(hawaii->senses[0].renderings.at(0).form.text, s8(u8"ハワイ"));
    EXPECT_EQ(hawaii->senses[0].renderings.at(0).form.cls, JCLASS_MEISHI);
    ASSERT_NE(find("Mozart"), nullptr);
    EXPECT_EQ(find("Mozart")->senses[0].lexfile, 18);
    EXPECT_EQ(find("Tom"), nullptr);   // hand-written
    EXPECT_EQ(find("Bill"), nullptr);  // the verb bill is a headword of its own
    EXPECT_EQ(find("hawaii"), nullptr);
}

TEST(ImportNames, PlacesTakeEdictsSpellingBeforeTheNameList)
{
    NameList list =
        list_of({u8"タイワン /(p) Taiwan/", u8"アンナン /(p) Vietnam/", u8"チャイル /(p) Chile/",
                 u8"ハワイ /(p) Hawaii/", u8"ロマ /(p) Rome/", u8"ドコク /(p) Turkey/"});
    std::vector<EdictEntry> edict;
    for (const char8_t *line : {
             u8"台 [たい] /(n) (abbr) Taiwan/",
             u8"台湾 [たいわん] /(n) Taiwan/(P)/",
             u8"越南 [えつなん] /(n) Vietnam/",
             u8"ベトナム /(n) Vietnam/",
             u8"智利 [チリ] /(ateji) (n) (uk) Chile/",
             u8"ワイハ /(n) (sl) Hawaii/",
             u8"羅馬 [ローマ] /(ateji) (n) (uk) Rome/(P)/",
             u8"ローマン /(n) Rome (city)/",
             u8"土国 [どこく] /(n) Turkey/",
         }) {
        EdictEntry e;
        ASSERT_EQ(edict_parse_line(u8v(line), e), 1);
        edict.push_back(e);
    }
    WnWord place = wordnet_place();
    WordnetData wn;
    for (const char *name : {"taiwan", "vietnam", "chile", "hawaii", "rome", "turkey"})
        wn.words[WN_NOUN][name] = place;
    std::vector<ImportEntry> out = imported(list, wn, &edict);
    std::map<std::string, std::string> japanese;
    for (const ImportEntry &e : out)
        if (!e.senses.empty() && e.senses[0].proper)
            japanese[e.headword] = e.senses[0].renderings.at(0).form.text;
    struct Case {
        const char *name;
        const char8_t *japanese;
    } cases[] = {
        {"Taiwan", u8"台湾"},       // the common entry, not the abbreviation
        {"Vietnam", u8"ベトナム"},  // katakana before a rare kanji spelling
        {"Chile", u8"チリ"},        // usually written in kana: the reading
        {"Hawaii", u8"ハワイ"},     // slang stays out: the name list's
        {"Rome", u8"ローマ"},       // the common entry in kana; a gloss with a note stays out
        {"Turkey", u8"ドコク"},     // a rare kanji spelling alone: the name list's
    };
    for (const Case &c : cases)
        EXPECT_EQ(japanese[c.name], s8(c.japanese)) << c.name;
}

// A common word first that a later synset writes with a capital as a place
// (turkey, Turkey) gets a proper noun headed by the capital spelling where
// edict names the place; the common word keeps its own entry, and a word
// edict names no place for (march, March) gets none.
TEST(ImportNames, CommonWordsThatArePlacesToo)
{
    WnWord turkey;
    ASSERT_EQ(wordnet_parse_data_line("00000001 05 n 01 turkey 0 000 | a bird", "turkey", WN_NOUN,
                                      turkey),
              1);
    EXPECT_FALSE(turkey.capital_place);
    ASSERT_EQ(wordnet_parse_data_line("00000002 15 n 01 Turkey 0 000 | a country", "turkey",
                                      WN_NOUN, turkey),
              1);
    EXPECT_TRUE(turkey.capital_place);
    EXPECT_FALSE(wordnet_is_name(turkey));
    WnWord march;
    ASSERT_EQ(
        wordnet_parse_data_line("00000003 04 n 01 march 0 000 | a walk", "march", WN_NOUN, march),
        1);
    EXPECT_FALSE(march.capital_place);
    march.capital_place = true;  // as if a place: edict names none

    NameList list = list_of({u8"ターキー /(p) Turkey/"});
    std::vector<EdictEntry> edict;
    for (const char8_t *line :
         {u8"七面鳥 [しちめんちょう] /(n) turkey/(P)/", u8"トルコ /(n) Turkey/(P)/",
          u8"行進 [こうしん] /(n,vs) march/(P)/"}) {
        EdictEntry e;
        ASSERT_EQ(edict_parse_line(u8v(line), e), 1);
        edict.push_back(e);
    }
    turkey.senses = 2;
    turkey.tag_count = 5;
    march.senses = 1;
    march.tag_count = 5;
    WordnetData wn;
    wn.words[WN_NOUN]["turkey"] = turkey;
    wn.words[WN_NOUN]["march"] = march;
    std::vector<ImportEntry> out = imported(list, wn, &edict);
    std::map<std::string, const ImportEntry *> by_head;
    for (const ImportEntry &e : out)
        by_head[e.headword] = &e;
    ASSERT_TRUE(by_head.count("Turkey"));
    const ImportSense &place = by_head["Turkey"]->senses.at(0);
    EXPECT_TRUE(place.proper);
    EXPECT_EQ(place.lexfile, 15);
    EXPECT_EQ(place.renderings.at(0).form.text, s8(u8"トルコ"));
    ASSERT_TRUE(by_head.count("turkey"));
    EXPECT_FALSE(by_head["turkey"]->senses.at(0).proper);
    EXPECT_FALSE(by_head.count("March"));
}

TEST(ImportNames, AdjectivesOfAPlaceSayThePlace)
{
    NameList list = list_of({u8"ハワイ /(p) Hawaii/", u8"トルコ /(p) Turkey/"});
    WnWord hawaii = wordnet_place();
    WnWord language;
    language.lexfile = 10;  // noun.communication
    WordnetData wn;
    wn.words[WN_NOUN]["hawaii"] = hawaii;
    wn.words[WN_NOUN]["turkish"] = language;
    struct Adjective {
        const char *lemma, *place;
    } adjectives[] = {{"hawaiian", "Hawaii"},
                      {"turkish", "Turkey"},
                      {"korean", "Korea"},  // hand-written
                      {"martian", "Mars"},  // no Japanese for the place
                      {"quick", ""}};
    for (const Adjective &a : adjectives)
        wn.words[WN_ADJ][a.lemma].place = a.place;
    std::set<std::string> hand = {"Korean"};
    std::vector<ImportEntry> out = imported(list, wn, nullptr, &hand);
    std::map<std::string, const ImportEntry *> by_head;
    for (const ImportEntry &e : out)
        by_head[e.headword] = &e;
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), [](const auto &a, const auto &b) {
        return a.headword < b.headword;
    }));
    struct Case {
        const char *head;
        std::vector<std::pair<EPos, const char8_t *>> senses;
    } cases[] = {
        {"Hawaiian", {{EPOS_ADJ, u8"ハワイの"}}},  // the proper noun's Japanese
        {"Turkish", {{EPOS_ADJ, u8"トルコの"}, {EPOS_NOUN, u8"トルコ語"}}},  // the name list's
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(by_head.count(c.head)) << c.head;
        const ImportEntry &e = *by_head[c.head];
        ASSERT_EQ(e.senses.size(), c.senses.size()) << c.head;
        for (size_t k = 0; k < c.senses.size(); k++) {
            EXPECT_EQ(e.senses[k].pos, c.senses[k].first) << c.head;
            EXPECT_TRUE(e.senses[k].derived) << c.head;
            EXPECT_EQ(e.senses[k].renderings.at(0).form.text, s8(c.senses[k].second)) << c.head;
        }
    }
    EXPECT_EQ(by_head.count("Korean"), 0u);
    EXPECT_EQ(by_head.count("Martian"), 0u);
    EXPECT_EQ(by_head.count("Quick"), 0u);
}

TEST(ImportNames, RomajiKeysAndReadings)
{
    struct Case {
        const char8_t *kana;
        const char *romaji;
    } readings[] = {
        {u8"とうきょう", "toukyou"},   {u8"しんばし", "shinbashi"},
        {u8"にっこう", "nikkou"},      {u8"ちゃや", "chaya"},
        {u8"じょうしゅう", "joushuu"}, {u8"ぶっち", "butchi"},
        {u8"トウキョウ", ""},          {u8"しゃ1", ""},
    };
    for (const Case &c : readings)
        EXPECT_EQ(kana_romaji(u8v(c.kana)), c.romaji) << c.romaji;
    struct Key {
        const char8_t *name;
        const char *key;
    } keys[] = {
        {u8"Kyouto", "kyoto"},    {u8"Kyōto", "kyoto"},         {u8"Oosaka", "osaka"},
        {u8"Kyuushuu", "kyushu"}, {u8"Shimbashi", "shinbashi"}, {u8"Shin'ya", "shinya"},
        {u8"Niigata", "niigata"},
    };
    for (const Key &k : keys)
        EXPECT_EQ(name_key(u8v(k.name)), k.key) << k.key;
}

// A place's kanji: the reading must spell the gloss, the candidate with most
// places beginning with it for each of its lines wins, and only a spelling
// that begins enough names of places counts.
TEST(ImportNames, JapanesePlacesByTheirKanji)
{
    std::vector<const char8_t *> lines = {
        u8"千代 [せんだい] /(p,s) Sendai/",       u8"千代 [ちよ] /(p,s,f) Chiyo/",
        u8"千代 [ちしろ] /(p,s,f) Chishiro/",     u8"仙台 [せんだい] /(p,s) Sendai/",
        u8"箱根 [はこね] /(p,s) Hakone/",         u8"日光 [にっこう] /(p,s,f) Nikkō/",
        u8"布哇 [はわい] /(p) Hawaii/",           u8"倫敦 [ろんどん] /(p) London/",
        u8"神戸市 [こうべし] /(p) Koube (city)/", u8"剣 [けん] /(p) Ken/",
        u8"田中 [たなか] /(s) Tanaka/",           u8"ケン /(f) Ken/",
    };
    // names of places that begin with each spelling (仙台駅, 箱根町 ...)
    std::vector<std::string> more;
    for (const char8_t *head : {u8"仙台", u8"千代", u8"箱根", u8"日光", u8"剣", u8"田中"})
        for (int i = 0; i < kPlaceNames; i++)
            more.push_back(s8(head) + "駅" + std::to_string(i) + " [えき] /(st) Station/");
    NameList list;
    for (const char8_t *l : lines)
        names_add_line(u8v(l), list);
    for (const std::string &l : more)
        names_add_line(l, list);
    std::sort(list.heads.begin(), list.heads.end());
    std::sort(list.place_heads.begin(), list.place_heads.end());
    struct Case {
        const char *name;
        const char8_t *written;
    } cases[] = {
        {"Sendai", u8"仙台"},  // one line, not a spelling of three names
        {"Hakone", u8"箱根"}, {"Nikko", u8"日光"},
        {"Hawaii", u8""},  // no names of places begin with it
        {"London", u8""},  // ろんどん does not spell London
        {"Kobe", u8""},    // the city's gloss names 神戸市, not a place of its own
        {"Tanaka", u8""},  // a surname, no place
    };
    for (const Case &c : cases)
        EXPECT_EQ(names_place(list, c.name), s8(c.written)) << c.name;
    EXPECT_TRUE(names_given(list, "Ken"));
    EXPECT_FALSE(names_given(list, "Hakone"));

    WnWord place = wordnet_place();
    WordnetData wn;
    wn.words[WN_NOUN]["sendai"] = place;
    std::vector<EdictEntry> edict;
    std::vector<ImportEntry> out = imported(list, wn, &edict);
    std::map<std::string, std::string> japanese;
    for (const ImportEntry &e : out)
        japanese[e.headword] = e.senses.at(0).renderings.at(0).form.text;
    EXPECT_EQ(japanese["Sendai"], s8(u8"仙台"));  // a WordNet name
    EXPECT_EQ(japanese["Hakone"], s8(u8"箱根"));  // a place WordNet does not know
    EXPECT_EQ(japanese["Nikko"], s8(u8"日光"));
    EXPECT_EQ(japanese.count("Ken"), 0u);  // a given name
    EXPECT_EQ(japanese.count("Tanaka"), 0u);
}

}  // namespace
