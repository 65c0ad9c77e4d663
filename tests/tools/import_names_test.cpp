// Names in katakana from the proper-name lexicon: which lines give
// candidates, which candidate a name takes, and which WordNet names become
// proper nouns of the import.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tools/zembrik-import/import_lexicon.h"
#include "tools/zembrik-import/name_list.h"
#include "tools/zembrik-import/text_codec.h"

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
    WnWord name;
    name.proper = true;
    name.capital_synsets = 1;
    name.lexfile = 15;  // noun.location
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
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    src.hand_written = &hand;
    src.names = &list;
    std::vector<ImportEntry> out;
    import_build(src, out);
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

}  // namespace
