// Names in katakana: the spelling table on common names, and the words it
// leaves alone.
#include <gtest/gtest.h>

#include <string>

#include "analysis/name_kana.h"

namespace {

TEST(NameKana, CommonNamesByTheirSpelling)
{
    struct Case {
        const char *name;
        const char *kana;
    } cases[] = {
        {"Smith", "スミス"},        {"Brown", "ブラウン"}, {"Taylor", "テイラー"},
        {"Parker", "パーカー"},     {"Mike", "マイク"},    {"Kate", "ケイト"},
        {"Jones", "ジョーンス"},    {"Scott", "スコット"}, {"Walker", "ウォーカー"},
        {"Wright", "ライト"},       {"Nancy", "ナンシー"}, {"Boston", "ボストン"},
        {"Thompson", "ソンプソン"}, {"Cecil", "セシル"},   {"Green", "グリーン"},
    };
    for (const Case &c : cases) {
        char out[64];
        ASSERT_EQ(name_to_katakana(c.name, out, sizeof out), 1) << c.name;
        EXPECT_EQ(std::string(out), c.kana) << c.name;
    }
}

// A Japanese name in romaji is read by its syllables; a name that reads as
// romaji but is spelt as English names are keeps the English reading.
TEST(NameKana, RomajiNamesBySyllables)
{
    struct Case {
        const char *name;
        const char *kana;
    } cases[] = {
        {"Kobayashi", "コバヤシ"},
        {"Yumi", "ユミ"},
        {"Watanabe", "ワタナベ"},
        {"Tottori", "トットリ"},
        {"Kenji", "ケンジ"},
        {"Shinbun", "シンブン"},
        {"Namba", "ナンバ"},
        {"Chiharu", "チハル"},
        {"Matsumoto", "マツモト"},
        {"Inoue", "イノウエ"},
        {"Ken", "ケン"},
        // English spellings that also parse as romaji
        {"Mike", "マイク"},
        {"Kate", "ケイト"},
        {"Sean", "シーン"},
    };
    for (const Case &c : cases) {
        char out[64];
        ASSERT_EQ(name_to_katakana(c.name, out, sizeof out), 1) << c.name;
        EXPECT_EQ(std::string(out), c.kana) << c.name;
    }
}

TEST(NameKana, OnlyCapitalisedWordsOfLetters)
{
    for (const char *w : {"smith", "SMITH", "McDonald", "R2", "A", "O'Neil", ""})
        EXPECT_EQ(name_is_capitalised(w), 0) << w;
    EXPECT_EQ(name_is_capitalised("Smith"), 1);
    char out[64];
    EXPECT_EQ(name_to_katakana("smith", out, sizeof out), -1);
    char small[4];
    EXPECT_EQ(name_to_katakana("Smith", small, sizeof small), -1);  // does not fit
}

}  // namespace
