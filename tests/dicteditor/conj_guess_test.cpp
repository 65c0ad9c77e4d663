/*
 * Checks how a verb's conjugation class and an adjective's part of speech are worked out from the
 * ending of a Japanese word, and how unsuitable words are turned down. A guess answers in three
 * places: its return value, the caller's buffer and the global conj_advice_code. Refusals are seen
 * through the message box record, which the fixture empties before each test.
 */
#include "dicteditor/conj_guess.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/message_box.h"

namespace {

// advice is the value expected in conj_advice_code, not a return value: 切る must give GODAN and
// leave 2 there.
struct VerbCase {
    const char *word;
    const char *cls;
    int advice;
};

class ConjGuess : public ::testing::Test {
  protected:
    void SetUp() override
    {
        box_reset();
        box_set_echo(0);
    }
};

TEST_F(ConjGuess, VerbClassesAndAdviceFollowTheEnding)
{
    const VerbCase cases[] = {
        {"書く", "GODAN", 0},     {"食べる", "ICHIDAN", 1},   {"見る", "ICHIDAN", 0},
        {"切る", "GODAN", 2},     {"来る", "KAHEN", 0},       {"くる", "KAHEN", 0},
        {"出来る", "ICHIDAN", 0}, {"持って来る", "KAHEN", 0}, {"めくる", "KAHEN", 1},
        {"感ずる", "ZAHEN", 1},   {"勉強する", "SAHEN", 0},   {"愛する", "SAHEN1", 0},
        {"熱する", "SAHEN2", 0},  {"揺する", "GODAN", 0},     {"察する", "SAHEN1", 7},
        {"こする", "GODAN", 5},   {"ある", "GODAN", 9},       {"カビる", "ICHIDAN", 0},
        {"信ずる", "ZAHEN", 1},   {"混ずる", "ZAHEN", 1},     {"えんずる", "GODAN", 0},
    };
    for (const VerbCase &c : cases) {
        char cls[conj_class_size] = "";
        // No row expects -1, so a guess that leaves the global untouched fails instead of passing
        // on the previous row's code.
        conj_advice_code = -1;
        EXPECT_EQ(guess_conj_class(0, c.word, cls, "DOSHI"), 1) << c.cls;
        EXPECT_STREQ(cls, c.cls) << c.cls << " " << c.advice;
        EXPECT_EQ(conj_advice_code, c.advice) << c.cls;
    }
    // Even rows with a nonzero advice code open no box: the guess only records the code, and
    // show_conj_advice displays it.
    EXPECT_EQ(box_record_count(), 0);
}

struct RefusalCase {
    const char *word;
    const char *jpos;
    const char *caption;
    const char *text;
};

TEST_F(ConjGuess, RefusalsNameTheirReason)
{
    const RefusalCase cases[] = {
        {"読め", "DOSHI", "項目設定エラー",
         "「読め」は動詞の終止形（語の最後がウ段、かつ文語体でない）ではありません。"},
        {"る", "DOSHI", "項目設定エラー", "訳語のつづりが変です。"},
        {"書くa", "DOSHI", "入力エラー", "訳語は２バイト文字で入力してください。"},
        {"書\tく", "DOSHI", "入力エラー",
         "訳語に無効な文字がはいっています。ダイアログ右下のリセットをクリックして、もう一度入力し"
         "てください。"},
        {"静かだ", "KEIYOUSHI", "項目設定エラー",
         "「静かだ」は形容詞の終止形（語の最後が「い」）ではありません。"},
        {"美しい", "KEIYOUDOSHI", "項目設定エラー",
         "「美しい」は形容動詞の終止形（語の最後が「だ」）ではありません。"},
    };
    for (const RefusalCase &c : cases) {
        // Emptied for each row, so that box_last() cannot return the box of the row before when a
        // refusal shows none.
        box_reset();
        box_set_echo(0);
        char cls[conj_class_size] = "";
        EXPECT_EQ(guess_conj_class(0, c.word, cls, c.jpos), 0) << c.text;
        ASSERT_NE(box_last(), nullptr) << c.text;
        EXPECT_STREQ(box_last()->caption, c.caption);
        EXPECT_STREQ(box_last()->text, c.text);
    }
    // The two adjectives refused above under each other's part of speech are accepted under their
    // own.
    char cls[conj_class_size] = "";
    EXPECT_EQ(guess_conj_class(0, "美しい", cls, "KEIYOUSHI"), 1);
    EXPECT_EQ(guess_conj_class(0, "静かだ", cls, "KEIYOUDOSHI"), 1);
    box_reset();
    box_set_echo(0);
    // MEISHI is refused too, but silently: the result is 0 and no box appears.
    EXPECT_EQ(guess_conj_class(0, "書く", cls, "MEISHI"), 0);
    EXPECT_EQ(box_record_count(), 0);
}

TEST_F(ConjGuess, JapanesePartOfSpeechOfAnAdjectiveTranslation)
{
    char pos[jpos_name_size];
    EXPECT_EQ(guess_jpos(0, "美しい", pos), 1);
    EXPECT_STREQ(pos, "KEIYOUSHI");
    EXPECT_EQ(guess_jpos(0, "静かだ", pos), 1);
    EXPECT_STREQ(pos, "KEIYOUDOSHI");
    EXPECT_EQ(guess_jpos(0, "光る", pos), 1);
    EXPECT_STREQ(pos, "DOSHI");
    // pos still holds DOSHI from the call before, so the empty string shows that a failed guess
    // clears the buffer.
    EXPECT_EQ(guess_jpos(0, "静か", pos), 0);
    EXPECT_STREQ(pos, "");
    ASSERT_NE(box_last(), nullptr);
    EXPECT_STREQ(box_last()->text,
                 "訳語には形容詞、形容動詞、動詞の終止形(文語体をのぞく)をいれてください。");
}

TEST_F(ConjGuess, AdviceBoxesAndUninflectedAdverbs)
{
    // Code 8 displays nothing, while code 4 below opens a box.
    conj_advice_code = 8;
    show_conj_advice(0);
    EXPECT_EQ(box_record_count(), 0);
    conj_advice_code = 4;
    show_conj_advice(0);
    ASSERT_NE(box_last(), nullptr);
    EXPECT_STREQ(box_last()->caption, "アドバイス");
    EXPECT_NE(std::strstr(box_last()->text, "サ変活用（愛する型）"), nullptr);
    EXPECT_EQ(conj_advice_text(10), nullptr);
    EXPECT_EQ(is_uninflected_adverb("here"), 1);
    EXPECT_EQ(is_uninflected_adverb("Here"), 0);
    EXPECT_EQ(is_uninflected_adverb("fast"), 0);
    EXPECT_EQ(check_dbcs_text(""), 1);
    // In Shift-JIS 0x82 is the first byte of a two-byte character, so this text stops halfway
    // through one; it gives -1, where empty text gives 1.
    EXPECT_EQ(check_dbcs_text("\x82"), -1);
}

}  // namespace
