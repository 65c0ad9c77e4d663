// The word-choice dialog and the marking of words not to be translated, as
// a person uses them in the interactive editor: the real engine translates,
// the dictionary editor's translation-word routines work on a scratch user
// dictionary 1 and the built basic and management dictionaries.
#include "app_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/editor_view.h"
#include "app/menu_toolbar.h"
#include "app/mode_switch.h"
#include "app/sentence_cache.h"
#include "app/sentence_edit.h"
#include "app/sentence_store.h"
#include "app/shell_services.h"
#include "app/temp_store.h"
#include "app/translation_run.h"
#include "app/word_annotations.h"
#include "app/word_choice.h"
#include "core/bytes.h"
#include "dicteditor/dicedit_dialog.h"
#include "dicteditor/edit_text.h"
#include "dicteditor/yakugo_list.h"
#include "engine/lifecycle.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/entry_templates.h"
#include "lexicon/path_rings.h"
#include "lexicon/path_write.h"

namespace {

// Looks the window up at the moment of the call. Steps are built before their dialog exists, so
// they must call this when they run and not keep a handle.
WindowHandle item(int dialog, int id) { return get_dlg_item(find_dialog_window(dialog), id); }
// A step that returns false has not been passed yet, so the script stays here until the dialog is
// open.
UiStep wait_for(int dialog)
{
    return [dialog] { return find_dialog_window(dialog) != 0; };
}
// Needed before a step that works on the window underneath, which must not be touched while this
// dialog is still closing.
UiStep wait_closed(int dialog)
{
    return [dialog] { return find_dialog_window(dialog) == 0; };
}
// Reports success whatever the click did, so a wait_for has to come first when the dialog may not
// be open yet.
UiStep press(int dialog, int id)
{
    return [dialog, id] {
        ui_click(item(dialog, id));
        return true;
    };
}
// Rows count from 0. The step passes only when the click was carried out.
UiStep click_row(int row)
{
    return [row] { return ui_click_row(item(choice_dialog_id, choice_list), row) == 1; };
}
// The step keeps the pointer and not a copy, so the text must live until the script has run;
// string literals do.
UiStep type_added(const char *text)
{
    return [text] {
        ui_type(item(add_yakugo_dialog_id, add_yakugo_edit), text);
        return true;
    };
}
// Opens the dialog, and in it the add dialog, and types a translation and
// OK there.
std::vector<UiStep> add_translation(const char *text)
{
    // The steps end with OK in the add dialog. What follows, a message box or both dialogs
    // closing, is left to the caller.
    return {wait_for(choice_dialog_id), press(choice_dialog_id, choice_add_button),
            wait_for(add_yakugo_dialog_id), type_added(text), press(add_yakugo_dialog_id, id_ok)};
}
// Passes once a message box is open and has been answered with OK. Like type_added it keeps only
// the pointer to the text.
UiStep answer(const char *expected)
{
    return [expected] {
        // The box shows the text's line breaks as lines.
        char text[512];
        // No box yet: false keeps the script waiting at this step.
        if (!ui_box_open(text, sizeof text))
            return false;
        std::string want = expected;
        // Each pass turns one CR CR LF into a single LF and shortens the text by two bytes, so the
        // loop ends.
        for (std::size_t at; (at = want.find("\r\r\n")) != std::string::npos;)
            want.replace(at, 3, "\n");
        // An expectation and not an assertion: after a wrong text the box is still answered and
        // the script can go on.
        EXPECT_EQ(text, want);
        return ui_answer_box(box_answer_ok) == 1;
    };
}
// Writes a picture of the dialog below the build directory; a failed save leaves the step
// unpassed, which choose_word then reports.
UiStep snap(int dialog, const char *name)
{
    return [dialog, name] {
        std::string path = std::string(ZK_BINARY_DIR) + "/screenshots/" + name + ".png";
        return ui_save_image(find_dialog_window(dialog), path.c_str()) == 1;
    };
}
// Runs checks in the middle of a script, while the dialog is open. The step passes even when a
// check in the body fails, so the steps that close the dialog still run.
UiStep read_back(std::function<void()> body)
{
    return [body] {
        body();
        return true;
    };
}

std::string list_line(int row)
{
    // Starts empty, so a row that does not exist reads as an empty string.
    char buf[300] = "";
    send_message(item(choice_dialog_id, choice_list), lb_get_text, row, (std::intptr_t)buf);
    return buf;
}

// The open dialog shows "ledger" with the basic dictionary's nouns, in its
// order.
void expect_ledger_list()
{
    // Only the first line of a part of speech carries its mark; the others are padded to line up.
    // The tests pick rows by this order: 0 台帳, 1 元帳, 2 原簿, 3 帳簿, 4 簿.
    static const char *const lines[] = {"名)台帳  <I>", "　 元帳  <I>", "　 原簿  <I>",
                                        "　 帳簿  <I>", "　 簿  <I>"};
    char base[130];
    get_window_text(item(choice_dialog_id, choice_base_edit), base, sizeof base);
    EXPECT_STREQ(base, "ledger");
    // Stops here on another count, since the rows read below would not all exist.
    ASSERT_EQ(send_message(item(choice_dialog_id, choice_list), lb_get_count, 0, 0), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list_line(i), lines[i]) << i;
}

// Runs the real shell, engine and dictionary routines over files in the test's own directory. A
// test loads or translates a document, sets the caret, scripts the dialog and then reads the pane,
// the sentence's stored choice or a new translation.
class WordChoice : public AppTest {
  protected:
    // The order matters: the base class provides the directory, the shell must exist before the
    // mode is switched, and the user dictionary must exist and be named in the settings before the
    // environment is sent to the engine.
    void SetUp() override
    {
        AppTest::SetUp();
        setenv("TMPDIR", dir.c_str(), 1);
        dic_set_sync(0);
        translation_run_reset();
        // Settings of the dialog such as the learning mode outlive a dialog, so a test must not
        // inherit them from the one before.
        word_choice_reset();
        view_reset();
        clear_selection(0);
        ASSERT_EQ(shell_create(""), 1);
        message_queue_reset();
        ASSERT_EQ(switch_mode(shell.main, 0), 1);
        ASSERT_EQ(is_server_mode(), 0);
        move_window(shell.main, 20, 20, 900, 560);
        ui_wait(20);
        ASSERT_EQ(engine_start_in(ZK_ENGINE_DIR_DEFAULT), 1);
        dic1 = dir + "/USER1";
        ASSERT_EQ(create_user_dict(dic1.c_str()), 1);
        std::snprintf(settings.dic1, sizeof settings.dic1, "%s", dic1.c_str());
        // The word lists read the built basic dictionary and a management
        // dictionary of the test's own that holds "I".
        std::string lists = dir + "/lists";
        ASSERT_EQ(mkdir(lists.c_str(), 0700), 0);
        // Only the two EJIDIC files are linked, so the EJKDIC beside them can be the small one
        // made here instead of the engine's.
        for (const char *ext : {".bt", ".dt"})
            ASSERT_EQ(symlink((std::string(ZK_ENGINE_DIR_DEFAULT) + "/EJIDIC" + ext).c_str(),
                              (lists + "/EJIDIC" + ext).c_str()),
                      0);
        ASSERT_EQ(create_dictionary((lists + "/EJKDIC").c_str(), "EJ", '2', dic_fixed_revision), 1);
        // The key is the headword with an "e" in front, as in "eledger" further down.
        add_noun(lists + "/EJKDIC", "eI", "私");
        ASSERT_EQ(InitYakugo(lists.c_str()), 0);
        // The initialisers go by position, so they must stay in the order in which the members of
        // the call table are declared.
        dictionary_editor_calls = {AddNonTranslationWord, GetYakugoList, ClearYakugoList, GetCpname,
                                   GetYakugoConjugation,  LearnYakugo,   SelectYakugoAdd};
        ASSERT_EQ(send_environment(1), 1);
    }
    // Undoes what outlives a test: the call table and editor hook that some tests replace, the
    // engine, the temporary store, the sync mode and the environment variable.
    void TearDown() override
    {
        ClearYakugoList();
        dictionary_editor_calls = {};
        shell_services.open_dictionary_editor = nullptr;
        engine_stop();
        fil_tmp_close();
        view_reset();
        AppTest::TearDown();
        dic_set_sync(2);
        unsetenv("TMPDIR");
    }
    // A document of one translated sentence with the engine's word records
    // made here: "I read the ledger." as "私は台帳を読む。", where 台帳
    // renders "the ledger" with "ledger" as the head of the phrase, and
    // "A zorblat." with a word no dictionary holds.  The CP name of
    // "ledger" is the basic dictionary's.
    void load_ledger()
    {
        YakugoItem items[yakugo_item_max];
        int count = 0, total = 0;
        char cp[256] = "";
        ASSERT_EQ(GetYakugoList("ledger", 255, items, &count, "", "", ""), 0);
        // Reads from the list that GetYakugoList has just filled, so it must come before
        // ClearYakugoList. The name goes into the record of "ledger" below.
        ASSERT_EQ(GetCpname(0, cp, sizeof cp, &total), 0);
        ASSERT_GT(total, 0);
        ClearYakugoList();
        int n = get_hicode("N"), v = get_hicode("V"), pron = get_hicode("PRON"),
            det = get_hicode("DET");
        int meishi = get_jhicode("MEISHI"), doshi = get_jhicode("DOSHI");
        ASSERT_GE(n, 0);
        ASSERT_GE(meishi, 0);
        // Offsets and lengths follow the sentence: "I" at 0, "read" at 2, "the" at 7 and "ledger"
        // at 11 with 6 letters.
        std::string gk =
            sword(0, 0, 0, 1, pron, "I", "k_I_1", 0) + sword(0, 1, 2, 4, v, "read", "", 1) +
            sword(0, 2, 7, 3, det, "the", "", 0) + sword(0x20, 3, 11, 6, n, "ledger", cp, 1);
        // Positions count two bytes for each Japanese character: 私 0, は 2, 台帳 4, を 8, 読む 10, 。 14.
        // 台帳 names source words 2 and 3. The source of 私 is word 0, which needs an explicit
        // one-byte string because the literal "\0" would convert to an empty one.
        std::string yk =
            tword(1, 0, 0, 2, std::string(1, '\0'), meishi, "私") + tword(0, 1, 2, 2, "", 255, "") +
            tword(1, 2, 4, 4, std::string("\x02\x03", 2), meishi, "台帳") +
            tword(0, 3, 8, 2, "", 255, "") + tword(1, 4, 10, 4, "\x01", doshi, "読む") +
            tword(0, 5, 14, 2, "", 255, "");
        std::string gk2 =
            sword(0, 0, 0, 1, det, "a", "", 0) + sword(0x04, 1, 2, 7, n, "zorblat", "", 0);
        std::string yk2 = tword(1, 0, 0, 7, "\x01", meishi, "zorblat");
        ASSERT_EQ(fil_new(), 0);
        // store_translated adds one for each sentence and uses the count as the sentence's number,
        // so it has to start from 0.
        sentence_count = 0;
        store_translated("I read the ledger.", "私は台帳を読む。", gk, yk);
        store_translated("A zorblat.", "zorblat。", gk2, yk2);
        // Comes after both sentences are stored, when sentence_count is 2.
        set_sent_scroll_range();
        ASSERT_EQ(set_edittext(1), 1);
    }
    static std::string be16(int v) { return {(char)(v >> 8), (char)(v & 0xFF)}; }
    // The length covers the two length bytes, the tag and the body, so a body of 10 bytes gives
    // 13.
    static std::string record_item(int tag, const std::string &body)
    {
        return be16((int)body.size() + 3) + (char)tag + body;
    }
    static std::string sword(int flags, int index, int offset, int length, int pos,
                             const std::string &genkei, const std::string &cp, int dicno)
    {
        // The same layout as the engine's source word records: the head, one part-of-speech code,
        // two bytes, the base form and an empty string.
        std::string e = be16(flags) + (char)index + be16(offset) + (char)length + '\0';
        e += std::string(1, '\1') + (char)pos + std::string("\0\0", 2) + genkei + '\0' + '\0';
        // Without a CP name the candidate count is 0 and nothing follows it. With one, the count
        // is 1, and the last zero byte says that the name has no numbers.
        e += cp.empty() ? be16(0) : be16(1) + cp + '\0' + '\0';
        return e + (char)dicno + std::string(7, '\0');
    }
    static std::string tword(int flags, int index, int position, int length,
                             const std::string &sources, int jpos, const std::string &genkei)
    {
        // The closing bytes FF 00 00 stand where INFL, KOFFSET and KLEN are read.
        std::string e =
            be16(flags) + (char)index + be16(position) + (char)length + std::string("\xFF\0\0", 3);
        return e + (char)sources.size() + sources + (char)jpos + genkei + '\0';
    }
    static void store_translated(const char *source, const std::string &target,
                                 const std::string &gk, const std::string &yk)
    {
        ASSERT_GE(add_cut_sentence(0, 1, 0, source), 0);
        // Raised before the request is made, because the request addresses the new sentence by
        // this number.
        ++sentence_count;
        // A status item of nine bytes: length 9, tag 0, the 32-bit flags with the translated flag
        // in the lowest byte, and two more bytes.
        const char st[9] = {0, 9, 0, 0, 0, 0, (char)flag_translated, 1, 0};
        std::string items = std::string(st, 9) + record_item(tag_yakubun, target + '\0') +
                            record_item(tag_gkeitai, gk) + record_item(tag_ykeitai, yk);
        // One tag for each item, in the order in which the items were joined above; the request's
        // 4 counts them.
        const unsigned char tags[] = {tag_status, tag_yakubun, tag_gkeitai, tag_ykeitai};
        // The request only points into tags and items, so both must stay alive until fil_request
        // has returned.
        StoreRequest req = {1,
                            store_update,
                            sentence_count,
                            (int32_t)items.size(),
                            4,
                            tags,
                            (unsigned char *)items.data()};
        ASSERT_GE(fil_request(req), 0);
    }
    // Adds one countable noun to an existing dictionary. The entry ring belongs to this function
    // and is freed once path_write is done with it.
    static void add_noun(const std::string &base, const char *key, const char *yakugo)
    {
        DicHandle *h = D_Open(base.c_str(), "t", nullptr);
        // A failed assertion leaves only this helper and the calling test runs on, so the path is
        // printed to show which dictionary was meant.
        ASSERT_NE(h, nullptr) << base;
        Entry *ring = nullptr;
        Entry *own = entry_new(&ring, entry_kind_own);
        ASSERT_EQ(apply_entry_template(path_add(own->paths->next), tmpl_noun_countable, yakugo), 1);
        EXPECT_GE(path_write(h, key, ring), 0);
        D_Close(h);
        entry_list_free(ring);
    }
    // A new document of the text, every sentence translated.
    static void translate_text(std::string text)
    {
        // The stream reads straight from the parameter's buffer, so text must not change or go
        // away before fclose.
        std::FILE *f = fmemopen(text.data(), text.size(), "rb");
        ASSERT_EQ(cut_sentences(f), 1);
        std::fclose(f);
        ASSERT_EQ(set_edittext(1), 1);
        translate_all();
    }
    // Also works on a document that is already translated: tests call it again after a dictionary
    // change to get the new result.
    static void translate_all()
    {
        shell.run_mode = 2;
        shell.run_active = 1;
        int r;
        // 2 means that sentences remain and 1 that the run is complete; with another answer the
        // loop ends too and the assertion below fails.
        while ((r = translate_step()) == 2) {
        }
        shell.run_active = 0;
        ASSERT_EQ(r, 1);
    }
    static std::string pane_text(WindowHandle pane)
    {
        // Static because of its size. The returned string is a copy, so a later call does not
        // change it.
        static char buf[pane_text_capacity + 8];
        get_window_text(pane, buf, sizeof buf);
        return buf;
    }
    // The caret on the first occurrence of word in a pane of sentence 1.
    static void caret_on(WindowHandle pane, const char *word)
    {
        // A byte offset into the pane's whole text, which is also what the selection message
        // takes. Equal start and end set a caret without a selection.
        std::size_t at = pane_text(pane).find(word);
        ASSERT_NE(at, std::string::npos) << word;
        set_focus(pane);
        // The command takes its word from the current pane, so the caret alone would not be
        // enough.
        set_current_pane(pane);
        send_message(pane, em_set_sel, (std::intptr_t)at, (std::intptr_t)at);
    }
    // Command 12 with a person's steps; every step was taken.
    static void choose_word(std::vector<UiStep> steps)
    {
        // Must be set before the command is sent: the send returns only after the dialog has
        // closed, so the steps have to run from inside it.
        ui_script(std::move(steps));
        send_message(shell.main, wm_command, cmd_word_choice, 0);
        // Catches a dialog that closed too early and left steps over.
        EXPECT_EQ(ui_script_position(), ui_script_length());
        EXPECT_EQ(find_dialog_window(choice_dialog_id), 0);
    }
    // Command 12 on "zorblat" of sentence 2 opens nothing and says why.
    static void expect_no_dialog_on_zorblat()
    {
        ASSERT_EQ(goto_sentence(2), 1);
        caret_on(shell.source_pane, "zorblat");
        // The script is a safety net: if a dialog did open, Cancel would close it instead of
        // leaving the test hanging, and the position would no longer be 0.
        ui_script({wait_for(choice_dialog_id), press(choice_dialog_id, id_cancel)});
        send_message(shell.main, wm_command, cmd_word_choice, 0);
        EXPECT_EQ(ui_script_position(), 0);
        EXPECT_EQ(status_text(), "未登録語です");
    }
    // The one line of a management-dictionary word chosen with learning on.
    static void choose_management_only(const char *line)
    {
        // Relies on the learning mode being on, as it is after word_choice_reset; with learning
        // off the box answered last would not appear.
        choose_word({
            wait_for(choice_dialog_id),
            read_back([line] {
                // Inside a lambda the assertion leaves only the lambda, so the remaining steps
                // still close the dialog.
                ASSERT_EQ(send_message(item(choice_dialog_id, choice_list), lb_get_count, 0, 0), 1);
                EXPECT_EQ(list_line(0), line);
            }),
            click_row(0),
            press(choice_dialog_id, id_ok),
            answer("管理用語なので学習できませんでした。"),
        });
    }
    // The OFFSET of the source word whose base form is genkei.
    static int word_offset(const char *genkei)
    {
        // Tries the indexes 0 to 63 and skips those without a word, so gaps do no harm. For
        // "ledger" in load_ledger the result is 11. It reads the sentence that is in the cache at
        // the moment, not one named by the caller.
        for (int w = 0; w < 64; ++w) {
            char base[128];
            unsigned char off[2];
            if (get_sword_field(w, "GENKEI", (unsigned char *)base, sizeof base) == 1 &&
                !std::strcmp(base, genkei) && get_sword_field(w, "OFFSET", off, 2) == 1)
                return get_be16(off);
        }
        return -1;
    }
    static std::string choice_of(const char *genkei)
    {
        // Choices are kept under the offset of their source word. A word without a choice gives an
        // empty string.
        char text[128];
        return get_choice_text(word_offset(genkei), text, sizeof text) == 1 ? text : "";
    }
    static std::string stored_target(int n)
    {
        set_current();
        const char *t = get_sent_ttext(n);
        // A missing translation reads as empty; a null pointer must not reach the string
        // constructor.
        return t ? t : "";
    }
    static std::string status_text()
    {
        char buf[128];
        get_window_text(shell.status_panes[0], buf, sizeof buf);
        return buf;
    }
    std::string dic1;
};

TEST_F(WordChoice, AChosenLineChangesTheJapaneseAndIsKeptForTheSentence)
{
    load_ledger();
    caret_on(shell.target_pane, "台帳");
    choose_word({
        wait_for(choice_dialog_id),
        read_back([] {
            // The head of "the ledger".
            expect_ledger_list();
            // No choice is stored for the word yet, so no line is selected. That is what makes the
            // first OK below end in a message.
            EXPECT_EQ(send_message(item(choice_dialog_id, choice_list), lb_get_cur_sel, 0, 0), -1);
            EXPECT_EQ(
                is_dlg_button_checked(find_dialog_window(choice_dialog_id), choice_learn_radio), 1);
        }),
        snap(choice_dialog_id, "dialog-104"),
        press(choice_dialog_id, id_ok),
        answer("何も選択されていません。"),
        press(choice_dialog_id, choice_no_learn_radio),
        click_row(1),
        press(choice_dialog_id, id_ok),
    });
    // Only the two characters of 台帳 are replaced; the particles and the verb around them stay.
    EXPECT_EQ(pane_text(shell.target_pane).find("私は元帳を読む。"), 0u);
    EXPECT_EQ(stored_target(1), "私は元帳を読む。");
    EXPECT_EQ(choice_of("ledger"), "元帳");
    unsigned char code = 0;
    // The part of speech of the chosen line is stored beside its text, under the same offset.
    ASSERT_EQ(get_choice_pos(word_offset("ledger"), &code), 1);
    EXPECT_EQ(code, get_hicode("N"));
    EXPECT_TRUE(cget_flags() & flag_word_choices);
    EXPECT_EQ(word_choice.learning, 0);
    // Learning off: user dictionary 1 is untouched, so a new sentence with
    // the word does not follow the choice.
    translate_text("He reads the old ledger.\n");
    // The engine still gives its own first translation.
    EXPECT_NE(pane_text(shell.target_pane).find("台帳"), std::string::npos);
}

TEST_F(WordChoice, ALearntChoiceIsTheNextTranslationOfTheWordEverywhere)
{
    load_ledger();
    caret_on(shell.source_pane, "ledger");
    // A double-click on a line chooses it.
    choose_word({wait_for(choice_dialog_id),
                 [] { return ui_double_click_row(item(choice_dialog_id, choice_list), 2) == 1; }});
    EXPECT_EQ(pane_text(shell.target_pane).find("私は原簿を読む。"), 0u);
    // Successful learning is silent.
    EXPECT_EQ(box_record_count(), 0);
    // A new document has no stored choices, so 原簿 can come only from user dictionary 1.
    translate_text("He reads the old ledger.\n");
    EXPECT_NE(pane_text(shell.target_pane).find("原簿"), std::string::npos)
        << pane_text(shell.target_pane);
}

TEST_F(WordChoice, AStoredChoiceOpensSelectedAndIsClearedByTheClearButton)
{
    load_ledger();
    caret_on(shell.target_pane, "台帳");
    choose_word({wait_for(choice_dialog_id), press(choice_dialog_id, choice_no_learn_radio),
                 click_row(3), press(choice_dialog_id, id_ok)});
    ASSERT_EQ(choice_of("ledger"), "帳簿");
    // The first choice has already changed the sentence, so the word to look for is now 帳簿.
    caret_on(shell.target_pane, "帳簿");
    choose_word({
        wait_for(choice_dialog_id),
        read_back([] {
            // The line is found again from the stored choice: row 3, the one clicked before.
            EXPECT_EQ(send_message(item(choice_dialog_id, choice_list), lb_get_cur_sel, 0, 0), 3);
            // The learning mode kept its value.
            EXPECT_EQ(
                is_dlg_button_checked(find_dialog_window(choice_dialog_id), choice_no_learn_radio),
                1);
        }),
        press(choice_dialog_id, choice_clear_button),
    });
    // Clear drops the text and the part of speech, but the flag stays set and the Japanese keeps
    // the last chosen word.
    EXPECT_EQ(choice_of("ledger"), "");
    unsigned char code = 0;
    EXPECT_EQ(get_choice_pos(word_offset("ledger"), &code), 0);
    EXPECT_TRUE(cget_flags() & flag_word_choices);
    EXPECT_EQ(pane_text(shell.target_pane).find("私は帳簿を読む。"), 0u);
}

TEST_F(WordChoice, AManagementOnlyTranslationIsUsedButNotLearnt)
{
    load_ledger();
    caret_on(shell.source_pane, "I ");
    // The mark is that of a noun because add_noun wrote the entry; <K> marks the management
    // dictionary.
    choose_management_only("名)私  <K>");
    EXPECT_EQ(choice_of("I"), "私");
    // Nor can a translation be added from the management dictionary's sense.
    caret_on(shell.source_pane, "I ");
    // The refusal leaves the add dialog open, so it is cancelled first, and the dialog below it
    // only after it has gone.
    choose_word({
        wait_for(choice_dialog_id),
        press(choice_dialog_id, choice_add_button),
        wait_for(add_yakugo_dialog_id),
        type_added("僕"),
        press(add_yakugo_dialog_id, id_ok),
        answer("翻訳時に使用された辞書が管理用語辞書なので\r\r\n訳語追加はできません。"),
        press(add_yakugo_dialog_id, id_cancel),
        wait_closed(add_yakugo_dialog_id),
        press(choice_dialog_id, id_cancel),
    });
    EXPECT_EQ(pane_text(shell.target_pane).find("私は台帳を読む。"), 0u);
}

TEST_F(WordChoice, AnAddedTranslationIsChosenAndStoredInUserDictionaryOne)
{
    load_ledger();
    caret_on(shell.target_pane, "台帳");
    // OK on the empty field brings a message and keeps the add dialog open, so the text can be
    // typed straight after it. The final OK closes both dialogs.
    choose_word({
        wait_for(choice_dialog_id),
        press(choice_dialog_id, choice_add_button),
        wait_for(add_yakugo_dialog_id),
        press(add_yakugo_dialog_id, id_ok),
        answer("訳語を設定してください。"),
        type_added("帳面"),
        snap(add_yakugo_dialog_id, "dialog-105"),
        press(add_yakugo_dialog_id, id_ok),
    });
    EXPECT_EQ(pane_text(shell.target_pane).find("私は帳面を読む。"), 0u)
        << pane_text(shell.target_pane);
    EXPECT_EQ(choice_of("ledger"), "帳面");
    // The sentence is new, so 帳面 must come from the dictionary and not from the choice stored
    // above.
    translate_text("He reads the old ledger.\n");
    EXPECT_NE(pane_text(shell.target_pane).find("帳面"), std::string::npos)
        << pane_text(shell.target_pane);
}

// The whole path on the engine's own word records: a translated sentence,
// the dialog on its words with the built dictionaries' translations, a
// choice learnt into user dictionary 1 and the next translation of the word.
TEST_F(WordChoice, TheEnginesRecordsOpenTheDialogAndALearntChoiceIsUsed)
{
    // Replaces the fixture's word lists with the engine's own directory, so that the lists and the
    // translation use the same dictionaries.
    ASSERT_EQ(InitYakugo(ZK_ENGINE_DIR_DEFAULT), 0);
    translate_text("I read the ledger.\n");
    ASSERT_EQ(pane_text(shell.target_pane).find("私は台帳を読む。"), 0u)
        << pane_text(shell.target_pane);
    // "I" is the management dictionary's: used, not learnt.
    caret_on(shell.target_pane, "私");
    // The built dictionary gives "I" as a pronoun, hence another mark than with the noun made by
    // the fixture.
    choose_management_only("代)私  <K>");
    caret_on(shell.target_pane, "台帳");
    choose_word({
        wait_for(choice_dialog_id),
        read_back(expect_ledger_list),
        snap(choice_dialog_id, "dialog-104-translated"),
        click_row(1),
        press(choice_dialog_id, id_ok),
    });
    EXPECT_EQ(pane_text(shell.target_pane).find("私は元帳を読む。"), 0u)
        << pane_text(shell.target_pane);
    EXPECT_EQ(stored_target(1), "私は元帳を読む。");
    EXPECT_EQ(choice_of("ledger"), "元帳");
    // The one box is the refusal for "I"; learning 元帳 added none.
    EXPECT_EQ(box_record_count(), 1);
    // User dictionary 1 now gives it first.
    YakugoItem items[yakugo_item_max];
    int count = 0;
    ASSERT_EQ(GetYakugoList("ledger", get_hicode("N"), items, &count, dic1.c_str(), "", ""), 0);
    // The learnt word has moved from row 1 of the basic order to the front. Its origin names both
    // dictionaries, as the same translation stands in each.
    EXPECT_STREQ(items[0].text, "元帳");
    EXPECT_EQ(items[0].origin, origin_user1 | origin_basic);
    ClearYakugoList();
    translate_text("He reads the old ledger.\n");
    EXPECT_NE(pane_text(shell.target_pane).find("元帳"), std::string::npos)
        << pane_text(shell.target_pane);
}

// On the engine's records too, a translation of the user's own copies the
// sense the sentence was translated with, and a word no dictionary holds
// opens nothing.
TEST_F(WordChoice, TheEnginesRecordsNameTheSenseUsedAndTheUnknownWords)
{
    ASSERT_EQ(InitYakugo(ZK_ENGINE_DIR_DEFAULT), 0);
    // Two sentences: the first for adding a translation, the second for the unknown word that is
    // tried at the end.
    translate_text("I read the ledger. This is a zorblat.\n");
    caret_on(shell.source_pane, "ledger");
    choose_word(add_translation("帳面"));
    EXPECT_EQ(box_record_count(), 0);
    EXPECT_EQ(stored_target(1), "私は帳面を読む。");
    EXPECT_EQ(choice_of("ledger"), "帳面");
    expect_no_dialog_on_zorblat();
}

// A verb chosen on the engine's records takes the stem the sentence used:
// the past and the negative keep their endings.
TEST_F(WordChoice, AChosenVerbTakesTheStemOfItsSentence)
{
    ASSERT_EQ(InitYakugo(ZK_ENGINE_DIR_DEFAULT), 0);
    // 開ける keeps 開け before both endings, but 開く needs 開い before た and 開か before なかった. A plain
    // exchange of the text would give wrong Japanese.
    const struct {
        const char *english, *before, *after;
    } cases[] = {
        {"He opened the door.\n", "彼はドアを開けた。", "彼はドアを開いた。"},
        {"She did not open the box.\n", "彼女は箱を開けなかった。", "彼女は箱を開かなかった。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.english);
        translate_text(c.english);
        ASSERT_EQ(pane_text(shell.target_pane).find(c.before), 0u) << pane_text(shell.target_pane);
        caret_on(shell.target_pane, "開け");
        // Learning is switched off because the second sentence must still come out with 開け before
        // its own choice is made.
        choose_word(
            {wait_for(choice_dialog_id), press(choice_dialog_id, choice_no_learn_radio), [] {
                 WindowHandle list = item(choice_dialog_id, choice_list);
                 int n = (int)send_message(list, lb_get_count, 0, 0);
                 // Searches for the line instead of using a fixed row. The blanks and the bracket
                 // in the pattern keep longer words from matching.
                 for (int i = 0; i < n; ++i)
                     if (list_line(i).find("開く  <") != std::string::npos)
                         return ui_double_click_row(list, i) == 1;
                 // Without such a line the step is never passed, and choose_word reports the
                 // unfinished script.
                 return false;
             }});
        EXPECT_EQ(stored_target(1), c.after);
    }
}

// A word registered through the dictionary editor (command 37, opened as
// the program opens it) is what the engine gives for it next.
TEST_F(WordChoice, AWordRegisteredThroughTheEditorIsTheNextTranslation)
{
    ASSERT_EQ(InitYakugo(ZK_ENGINE_DIR_DEFAULT), 0);
    shell_services.open_dictionary_editor = [](int owner, const char *headword) {
        // The paths are set before the dialog is shown, so it opens on the test's user dictionary.
        dicedit_set_paths(settings.dic1, yakugo_management_path());
        show_dicedit_dialog(owner, headword);
    };
    translate_text("This is a zorblat.\n");
    // Shows that the word was unknown beforehand; without this the final check would prove little.
    ASSERT_NE(pane_text(shell.target_pane).find("zorblat"), std::string::npos)
        << pane_text(shell.target_pane);
    auto type = [](int dialog, int id, const char *text) -> UiStep {
        return [dialog, id, text] {
            // Typing adds to what a field already holds, so it is emptied first.
            ui_clear(item(dialog, id));
            ui_type(item(dialog, id), text);
            return true;
        };
    };
    // Dialog 910 opens on top of 900. The script waits until it has closed before it cancels 900,
    // which ends the command.
    ui_script({wait_for(900), type(900, 111, "zorblat"), press(900, 150), wait_for(910),
               type(910, 216, "ゾルブラット"), press(910, 260), wait_closed(910),
               press(900, id_cancel)});
    send_message(shell.main, wm_command, cmd_edit_dictionary, 0);
    EXPECT_EQ(ui_script_position(), ui_script_length());
    EXPECT_EQ(box_record_count(), 0);
    // Translates the same document again; only the dictionary has changed since the first run.
    translate_all();
    EXPECT_NE(pane_text(shell.target_pane).find("ゾルブラット"), std::string::npos)
        << pane_text(shell.target_pane);
}

TEST_F(WordChoice, AWordNoDictionaryHoldsOpensNoDialog)
{
    // Uses the hand-made word records, while the test above does the same on the engine's.
    load_ledger();
    caret_on(shell.source_pane, "zorblat");
    expect_no_dialog_on_zorblat();
}

// Command 34 on a selected word: user dictionary 1 marks it, and the next
// translation leaves it in English.
TEST_F(WordChoice, AWordMarkedNotToBeTranslatedStaysEnglish)
{
    translate_text("I read the ledger.\n");
    std::size_t at = pane_text(shell.source_pane).find("ledger");
    set_current_pane(shell.source_pane);
    // Selects exactly the six letters of "ledger"; this command works on a selection and not on a
    // caret.
    send_message(shell.source_pane, em_set_sel, (std::intptr_t)at, (std::intptr_t)at + 6);
    send_message(shell.main, wm_command, cmd_mark_untranslated, 0);
    EXPECT_EQ(box_record_count(), 0);
    // Marking changes the dictionary only, so the sentence must be translated again to show it.
    translate_all();
    EXPECT_NE(pane_text(shell.target_pane).find("ledger"), std::string::npos)
        << pane_text(shell.target_pane);
}

// Closing the dialog in every case gives the pane the selection it had:
// cancelled, and ended at once on a word no dictionary holds.
TEST_F(WordChoice, ClosingGivesThePaneItsSelectionBack)
{
    load_ledger();
    struct Case {
        const char *what;
        bool target;
        const char *word;
        int sentence;
        bool opens;
    } cases[] = {
        {"cancelled", true, "台帳", 1, true},
        {"a word no dictionary holds", false, "zorblat", 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(goto_sentence(c.sentence), 1);
        WindowHandle pane = c.target ? shell.target_pane : shell.source_pane;
        // Both ends are byte offsets, so 台帳 is selected by its length in bytes and not in
        // characters.
        int at = (int)pane_text(pane).find(c.word), end = at + (int)std::strlen(c.word);
        ASSERT_GE(at, 0);
        set_focus(pane);
        set_current_pane(pane);
        send_message(pane, em_set_sel, at, end);
        // Static so that the lambda, which captures nothing, can write to it; set back to 0 for
        // each case because the value would otherwise carry over.
        static int collapsed;
        collapsed = 0;
        if (c.opens) {
            choose_word({wait_for(choice_dialog_id), read_back([] {
                             int s = -1, e = -1;
                             send_message(shell.target_pane, em_get_sel, (std::intptr_t)&s,
                                          (std::intptr_t)&e);
                             collapsed = s == e;
                         }),
                         press(choice_dialog_id, id_cancel)});
            EXPECT_EQ(collapsed, 1) << "the caret stands at the word while the dialog is open";
        } else {
            // The same command as in choose_word, sent without a script because no dialog is
            // expected to open.
            send_message(shell.main, wm_command, 12, 0);
        }
        int s = -1, e = -1;
        send_message(pane, em_get_sel, (std::intptr_t)&s, (std::intptr_t)&e);
        // Both ends are compared, since a caret left at the start of the word would pass a check
        // of the start alone.
        EXPECT_EQ(s, at);
        EXPECT_EQ(e, end);
    }
}

// A line wider than the list can be scrolled into view: the list scrolls
// sideways as far as its widest line.
TEST_F(WordChoice, TheWidestLineCanBeScrolledIntoView)
{
    // Must be in user dictionary 1 before the dialog opens, because the list is read then.
    add_noun(dic1, "eledger", "取引の記録を日付の順に書き留めておくための帳面");
    load_ledger();
    caret_on(shell.target_pane, "台帳");
    static int widest, reach, extent, shown;
    choose_word({wait_for(choice_dialog_id), snap(choice_dialog_id, "dialog-104-wide"),
                 read_back([] {
                     WindowHandle list = item(choice_dialog_id, choice_list);
                     int count = (int)send_message(list, lb_get_count, 0, 0);
                     widest = 0;
                     // Measured with the list's own window, so the width can be compared with its
                     // client width and scroll extent.
                     for (int i = 0; i < count; ++i)
                         widest = std::max(widest, get_text_width(list, list_line(i).c_str()));
                     int h = 0;
                     get_client_size(list, &shown, &h);
                     reach = ui_list_reach(list);
                     extent = (int)send_message(list, lb_get_horizontal_extent, 0, 0);
                 }),
                 press(choice_dialog_id, id_cancel)});
    // Guards the test itself: if the line fitted into the list, the two checks below would show
    // nothing about scrolling.
    EXPECT_GT(widest, shown) << "the long line is wider than the list";
    EXPECT_EQ(extent, widest);
    // The extent is what the list was told, the reach how far it can really be scrolled; both have
    // to cover the widest line.
    EXPECT_GE(reach, widest);
}

// An answer of a dictionary routine (a stub gives it) and what the dialog
// says to it (none: nothing).
struct RoutineAnswer {
    int answer;
    const char *text;
};
// The call table takes plain functions with fixed parameters, so the wanted answer reaches the
// stubs through this variable.
int stub_answer;
int learn_stub(int) { return stub_answer; }
int add_stub(int, const char *, int, int, const char *, const char *) { return stub_answer; }

// The document of "ledger" with the caret on its translation, and the stub's
// next answer.
class WordChoiceAnswers : public WordChoice {
  protected:
    void ready(const RoutineAnswer &c)
    {
        stub_answer = c.answer;
        // Every case counts its boxes from zero.
        box_reset();
        // Loads the document afresh, because an earlier case may have changed the translation that
        // the caret is to be set on.
        load_ledger();
        caret_on(shell.target_pane, "台帳");
    }
};

// What a failed learning says, by the dictionary routine's answer; the
// sentence takes the choice all the same.
TEST_F(WordChoiceAnswers, AFailedLearningSaysWhy)
{
    // 1 and 5 share one message here, and 9 shows the general one for an answer without its own
    // text. A null text means that no box may appear.
    const RoutineAnswer cases[] = {
        {0, nullptr},
        {1, "辞書１がオープンできないため、学習できませんでした。"},
        {5, "辞書１がオープンできないため、学習できませんでした。"},
        {4, "辞書１の書き込みに失敗したため、学習できませんでした。"},
        {9, "学習できませんでした。"},
    };
    // Put in place once for all cases; TearDown empties the call table again.
    dictionary_editor_calls.learn_yakugo = learn_stub;
    for (const RoutineAnswer &c : cases) {
        SCOPED_TRACE(c.answer);
        ready(c);
        std::vector<UiStep> steps = {wait_for(choice_dialog_id),
                                     press(choice_dialog_id, choice_learn_radio), click_row(1),
                                     press(choice_dialog_id, id_ok)};
        // With answer 0 no box opens, and a waiting step would leave the script unfinished.
        if (c.text)
            steps.push_back(answer(c.text));
        choose_word(steps);
        EXPECT_EQ(box_record_count(), c.text ? 1 : 0);
        // Row 1 is applied to the sentence in every case, failed or not.
        EXPECT_EQ(pane_text(shell.target_pane).find("私は元帳を読む。"), 0u);
    }
}

// What a failed addition says, by the dictionary routine's answer; the
// dialog stays open.
TEST_F(WordChoiceAnswers, AFailedAdditionSaysWhyAndKeepsTheDialog)
{
    // Unlike in learning, 1 and 5 have separate messages here. The line break in the text of 5 is
    // brought to the box's form by the answer step.
    const RoutineAnswer cases[] = {
        {1, "辞書１がオープンできません。"},
        {4, "辞書１の書き込みに失敗しました。"},
        {5, "辞書１は排他制御のロックがかかっています。\r\r\n"
            "他に使用している人がいない場合は、辞書ツールでロックを解除してください。"},
        {9, "訳語追加に失敗しました。"},
    };
    dictionary_editor_calls.select_yakugo_add = add_stub;
    for (const RoutineAnswer &c : cases) {
        SCOPED_TRACE(c.answer);
        ready(c);
        static int still_open;
        still_open = 0;
        std::vector<UiStep> steps = add_translation("帳面");
        // The order matters: the box is answered first, then the add dialog is found still open,
        // and only then are the two dialogs closed from the top down.
        for (UiStep step : {answer(c.text), read_back([] {
                                still_open = find_dialog_window(add_yakugo_dialog_id) != 0;
                            }),
                            press(add_yakugo_dialog_id, id_cancel),
                            wait_closed(add_yakugo_dialog_id), press(choice_dialog_id, id_cancel)})
            steps.push_back(step);
        choose_word(steps);
        EXPECT_EQ(still_open, 1);
        // A refused addition must leave the sentence as it was.
        EXPECT_EQ(pane_text(shell.target_pane).find("私は台帳を読む。"), 0u);
    }
}

}  // namespace
