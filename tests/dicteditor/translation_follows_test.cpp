// The translation follows the user's dictionary: a word registered through
// the editor and a learnt word choice both change what the translator gives.
#include "editor_fixture.h"

#include <cstdio>
#include <cstring>

#include "dicteditor/yakugo_list.h"

namespace {

const std::string translator =
    std::string(ZK_BINARY_DIR) + "/tools/zembrik-translate/zembrik-translate";

// The translator's answer to one sentence, with user dictionary 1 when
// given, in Shift-JIS like the texts of the test.
std::string translate(const std::string &sentence, const std::string &dic1)
{
    std::string cmd = translator + (dic1.empty() ? "" : " --dic1 '" + dic1 + "'") + " '" +
                      sentence + "' 2>/dev/null | iconv -f UTF-8 -t CP932";
    std::FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return "";
    char line[1000] = "";
    if (!std::fgets(line, sizeof line, p))
        line[0] = 0;
    pclose(p);
    std::string out = line;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class TranslationFollows : public EditorTest {};

TEST_F(TranslationFollows, AWordRegisteredThroughTheEditorIsUsed)
{
    EXPECT_EQ(translate("This is a zorblat.", ""), "これはzorblatである。");
    ui_script({
        wait_for(900),
        type_into(900, 111, "zorblat"),
        press(900, 150),
        wait_for(910),
        type_into(910, 216, "ゾルブラット"),
        press(910, 260),
        wait_closed(910),
        press(900, id_cancel),
    });
    show_dicedit_dialog(0, nullptr);
    ASSERT_EQ(ui_script_position(), ui_script_length());
    EXPECT_EQ(translate("This is a zorblat.", dic1), "これはゾルブラットである。");
}

// A one-kanji する verb registered through the verb dialog conjugates by the
// class the dialog gives it: 察する as guessed (the 愛する type, on す), 罰する
// as chosen by hand (the 熱する type, a する verb without a potential).
TEST_F(TranslationFollows, AOneKanjiSuruVerbConjugatesByItsClass)
{
    static int guessed_sahen1;
    struct Verb {
        const char *english, *japanese;
        int radio;  // the class chosen after the guess; 0 keeps the guess
    };
    for (Verb v : {Verb{"glorp", "察する", 0}, Verb{"plenk", "罰する", 367}}) {
        static Verb now;
        now = v;
        ui_script({
            wait_for(900),
            type_into(900, 111, now.english),
            press(900, 122),
            press(900, 150),
            wait_for(920),
            type_into(920, 321, now.japanese),
            press(920, 390),
            answer(box_answer_ok),  // the advice to check the guessed class
            read_back([] {
                if (!now.radio)
                    guessed_sahen1 = is_dlg_button_checked(find_dialog_window(920), 366);
            }),
            [] { return now.radio ? (press(920, now.radio)(), true) : true; },
            press(920, 390),
            wait_closed(920),
            press(900, id_cancel),
        });
        show_dicedit_dialog(0, nullptr);
        ASSERT_EQ(ui_script_position(), ui_script_length()) << v.japanese;
    }
    EXPECT_EQ(guessed_sahen1, 1);
    const char *cases[][2] = {
        {"He glorped it.", "彼はそれを察した。"},
        {"It was not glorped.", "それは察されなかった。"},
        {"He can glorp it.", "彼はそれを察せる。"},
        {"He plenked them.", "彼は彼らを罰した。"},
        {"They were plenked.", "彼らは罰された。"},
        {"He can plenk them.", "彼は彼らを罰することができる。"},
    };
    for (auto &c : cases)
        EXPECT_EQ(translate(c[0], dic1), c[1]) << c[0];
}

TEST_F(TranslationFollows, ALearntChoiceBecomesTheNextTranslation)
{
    ASSERT_EQ(InitYakugo(ZK_ENGINE_DIR_DEFAULT), 0);
    std::string before = translate("I read the ledger.", dic1);
    YakugoItem items[yakugo_item_max];
    int count = 0;
    ASSERT_EQ(GetYakugoList("ledger", 255, items, &count, dic1.c_str(), "", ""), 0);
    int other = -1;
    for (int i = 0; i < count && other < 0; ++i)
        if (items[i].pos == get_hicode("N") && before.find(items[i].text) == std::string::npos)
            other = i;
    ASSERT_GE(other, 0) << "the basic dictionary has a second noun translation of ledger";
    std::string chosen = items[other].text;
    ASSERT_EQ(LearnYakugo(other), 0);
    ClearYakugoList();
    EXPECT_NE(translate("I read the ledger.", dic1).find(chosen), std::string::npos) << before;
}

}  // namespace
