// The entry dialogs as a person sees them: a stored sense is shown with its
// own choices (not the dialog's defaults), and the Enter key of the verb
// dialog's translation edit works the class out once, then reaches the edit.
#include "editor_fixture.h"

#include <cstring>
#include <functional>

#include "lexicon/entry_templates.h"
#include "lexicon/path_write.h"

namespace {

// Puts senses straight into user dictionary 1 through the lexicon calls, not the editor, so a
// wrong control in a dialog can only come from how the dialog reads a stored sense.
class EntryDisplay : public EditorTest {
  protected:
    // Adds one sense built by build to the headword in user dictionary 1.
    void store(const char *headword, const std::function<int(Path *)> &build)
    {
        DicHandle *h = D_Open(dic1.c_str(), "t", "EJ");
        ASSERT_NE(h, nullptr);
        // English headwords are stored under the letter e, so "ox" is read and written as "eox",
        // while the dialog is given the bare headword.
        std::string key = std::string("e") + headword;
        Entry *ring = nullptr, *own = nullptr;
        int found = 0;
        ASSERT_GE(path_read(h, key.c_str(), &ring, &found), 0);
        // Takes the ring just read, so senses already stored under the key are written back
        // together with the new one.
        Path *p = ring_add_sense(&ring, found, &own);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(build(p), 1);
        ASSERT_GE(path_write(h, key.c_str(), ring), 0);
        entry_list_free(ring);
        pathread_free_strings();
        ASSERT_EQ(D_Close(h), 1);
    }
};

// One stored sense and what its dialog must show: radios by control id, and edit texts as pairs of
// control id and expected text.
struct Shown {
    const char *headword;
    std::function<int(Path *)> build;
    int dialog;
    std::vector<int> checked, unchecked;
    std::vector<std::pair<int, std::string>> texts;
};

// Shared by every call of verb, which clears both before filling them.
char forms[verb_form_count][entry_form_size];
char defaults[verb_form_count][entry_form_size];

int verb(Path *p, int transitive, const char *yakugo, const char *cls, const char *past)
{
    // Without the clearing, the past "glowt" stored for glow would still be in forms[2] when pluck
    // is built with no past, and pluck would not show "plucked".
    std::memset(forms, 0, sizeof forms);
    std::memset(defaults, 0, sizeof defaults);
    if (past)
        std::snprintf(forms[2], entry_form_size, "%s", past);
    return build_verb_sense(p, transitive, yakugo, cls, forms, defaults);
}

TEST_F(EntryDisplay, AStoredSenseIsShownWithItsOwnChoices)
{
    // The glum case captures this by reference, so it has to outlive the loop that calls the
    // builders.
    ComparisonChoice er{1, "glummer", "glummest", "", ""};
    // Cases that share a dialog ask for opposite radios: teacher wants 232 and not 231, ox the
    // reverse; glow wants 351 and not 352, pluck the reverse. A dialog that kept its defaults
    // could not satisfy both.
    const Shown cases[] = {
        {"teacher",
         [](Path *p) { return build_noun_sense(p, 0, "先生", "HITO", nullptr, nullptr); },
         910,
         {232, 251},
         {231, 252},
         {{216, "先生"}, {241, ""}}},
        {"ox",
         [](Path *p) { return build_noun_sense(p, 1, "牛", "BASYO", "oxes", "oxen"); },
         910,
         {231, 254},
         {232, 252},
         {{241, "oxes"}}},
        {"glow",
         [](Path *p) { return verb(p, 0, "熱する", "SAHEN2", "glowt"); },
         920,
         {351, 367},
         {352, 361},
         {{321, "熱する"}, {346, "glowt"}, {342, "glows"}}},
        {"pluck",
         [](Path *p) { return verb(p, 1, "摘む", "GODAN", nullptr); },
         920,
         {352, 361},
         {351, 362},
         {{372, "摘ま"}, {375, ""}, {346, "plucked"}}},
        {"quiet",
         [](Path *p) { return build_adj_sense(p, "KEIYOUDOSHI", "静かだ", "KEIDO2", nullptr); },
         930,
         {452, 482},
         {451, 453, 481},
         {{421, "静かだ"}}},
        {"visible",
         [](Path *p) { return build_adj_sense(p, "DOSHI", "見える", "ICHIDAN", nullptr); },
         930,
         {453, 462},
         {451, 452, 461},
         {{472, "見え"}}},
        {"glum",
         [&er](Path *p) { return build_adj_sense(p, "KEIYOUSHI", "暗い", nullptr, &er); },
         930,
         {442, 451},
         {441, 443},
         {{447, "glummer"}, {449, "glummest"}}},
    };
    for (const Shown &c : cases) {
        SCOPED_TRACE(c.headword);
        store(c.headword, c.build);
        box_reset();
        box_set_echo(0);
        // Answers are queued for boxes that are not expected; the record count checked after the
        // dialog must still be 0.
        for (int i = 0; i < 3; ++i)
            box_push_answer(box_answer_ok);
        // The step that reads the dialog captures nothing, so it reaches the case and its results
        // through statics, which have to be set again for each case before the script runs.
        static const Shown *now;
        static std::vector<int> wrong;
        static std::vector<std::string> texts;
        now = &c;
        wrong.clear();
        texts.clear();
        ui_script({
            wait_for(900),
            type_into(900, 111, c.headword),
            press(900, 151),
            wait_for(c.dialog),
            read_back([] {
                WindowHandle d = find_dialog_window(now->dialog);
                // Ids are noted with a sign: 232 means it should have been checked and was not,
                // -231 that it was checked and should not have been.
                for (int id : now->checked)
                    if (!is_dlg_button_checked(d, id))
                        wrong.push_back(id);
                for (int id : now->unchecked)
                    if (is_dlg_button_checked(d, id))
                        wrong.push_back(-id);
                // Texts are collected in the order of the case, so the same index pairs each with
                // its expected text below.
                for (const auto &[id, text] : now->texts)
                    texts.push_back(text_of(now->dialog, id));
            }),
            press(c.dialog, id_cancel),
            wait_closed(c.dialog),
            press(900, id_cancel),
        });
        // The script is set before this call because its steps act on the open dialogs; the last
        // one cancels dialog 900.
        show_dicedit_dialog(0, nullptr);
        // Without this check, a script that stopped early would leave wrong empty and the case
        // would pass having compared nothing.
        ASSERT_EQ(ui_script_position(), ui_script_length());
        EXPECT_EQ(box_record_count(), 0);
        EXPECT_EQ(wrong, std::vector<int>{}) << "radios checked (+) or unchecked (-) wrongly";
        for (size_t i = 0; i < c.texts.size() && i < texts.size(); ++i)
            EXPECT_EQ(texts[i], c.texts[i].second) << "control " << c.texts[i].first;
    }
}

// The value of Qt's Key_Return.
constexpr int key_return = 0x01000004;

TEST_F(EntryDisplay, EnterInTheVerbTranslationWorksTheClassOutOnceThenReachesTheEdit)
{
    static std::string after_empty, after_first, negative, after_second, after_linefeed,
        after_refused;
    // The counts start at -1 so that a step that never ran cannot be taken for one that saw no
    // message.
    static int godan = 0, boxes_first = -1, boxes_refused = -1;
    ui_script({
        wait_for(900),
        type_into(900, 111, "stroll"),
        press(900, 122),
        press(900, 150),
        wait_for(920),
        read_back([] {
            ui_key(item(920, 321), key_return);  // empty: swallowed
            after_empty = text_of(920, 321);
        }),
        type_into(920, 321, "歩く"),
        read_back([] {
            ui_key(item(920, 321), key_return);  // works the class out, swallowed
            after_first = text_of(920, 321);
            // The negative stem is filled in by working the class out: 歩く is GODAN, so radio 361
            // is checked and 372 holds 歩か.
            negative = text_of(920, 372);
            godan = is_dlg_button_checked(find_dialog_window(920), 361);
            boxes_first = box_record_count();
            ui_key_mods(item(920, 321), key_return, key_control);  // a line feed: swallowed
            after_linefeed = text_of(920, 321);
            ui_key(item(920, 321), key_return);  // the same translation: the edit takes the key
            // The text must now differ from 歩く yet still begin with it: the key added to the edit
            // and replaced nothing.
            after_second = text_of(920, 321);
        }),
        type_into(920, 321, "読め"),
        read_back([] { box_push_answer(box_answer_ok); }),
        read_back([] {
            // The message comes up inside this call, as the count read right after it shows, so
            // its answer had to be queued by the step before.
            ui_key(item(920, 321),
                   key_return);  // refused: the message, then the edit takes the key
            after_refused = text_of(920, 321);
            boxes_refused = box_record_count();
        }),
        press(920, id_cancel),
        wait_closed(920),
        press(900, id_cancel),
    });
    show_dicedit_dialog(0, nullptr);
    ASSERT_EQ(ui_script_position(), ui_script_length());
    EXPECT_EQ(after_empty, "");
    EXPECT_EQ(after_first, "歩く");
    EXPECT_EQ(godan, 1);
    EXPECT_EQ(negative, "歩か");
    EXPECT_EQ(boxes_first, 0);
    EXPECT_EQ(after_linefeed, "歩く");
    EXPECT_NE(after_second, "歩く");
    // Searching backwards from position 0 finds only a match at the start, so this is a prefix
    // test.
    EXPECT_EQ(after_second.rfind("歩く", 0), 0u) << after_second;
    EXPECT_NE(after_refused, "読め");
    EXPECT_EQ(boxes_refused, 1);
    ASSERT_NE(box_record(0), nullptr);
    // 読め ends in め, which is not in the u row the message asks for; the dictionary form would be
    // 読む.
    EXPECT_STREQ(box_record(0)->text,
                 "「読め」は動詞の終止形（語の最後がウ段、かつ文語体でない）ではありません。");
}

}  // namespace
