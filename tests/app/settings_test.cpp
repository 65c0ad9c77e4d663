/*
 * Checks how dictionary paths, the pattern file and the translation options move between the
 * settings file, the settings in memory and the two dialogs. Start-up is tested by writing keys
 * and calling load_settings. The dialogs are modal, so a test queues its user actions with
 * ui_script first, and they run while show_env_dialog or show_ctl_dialog is waiting. Afterwards
 * the tests compare the message boxes shown, the settings and the keys written.
 */
#include "app_fixture.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "lexicon/db/dic_file.h"

namespace {

class SettingsTest : public AppTest {
  protected:
    // Returns the path without an extension, the form in which the settings hold a dictionary; the
    // file on disk ends in ".dt".
    std::string make_dic(const char *name, char kind, int revision)
    {
        std::string base = dir + "/" + name;
        EXPECT_EQ(create_dictionary(base.c_str(), "EJ", kind, revision), 1) << base;
        return base;
    }
    // Writes the file alone; settings in memory change when load_settings runs. A failed assertion
    // here leaves just this helper, not the test that called it.
    static void set(const char *key, const std::string &value)
    {
        ASSERT_EQ(profile_write_string(settings_section, key, value.c_str(), settings_file_name),
                  1);
    }
};

TEST_F(SettingsTest, StartupKeepsOnlyUsableDictionariesAndReadsOptionsExactly)
{
    // Two dictionaries are usable, one of kind 'P' and one of kind 'S', both of revision 101. The
    // other two are refused, BASIC for its kind and OLD for its revision 100.
    std::string user = make_dic("USER", 'P', 101);
    std::string term = make_dic("TERM", 'S', 101);
    std::string basic = make_dic("BASIC", '1', 101);
    std::string old = make_dic("OLD", 'P', 100);
    // A refused path becomes empty and the others keep their places: in the second case USER stays
    // in slot 3 although 1 and 2 are empty. Option words must match in case too, so "desumasu",
    // "off" and "koto" fall back to 0.
    struct Case {
        std::string dic1, dic2, dic3, ptn, style, you, imp;
        std::string want1, want2, want3;
        int wstyle, wyou, wimp;
    } cases[] = {
        {user, term, old, "", "DESUMASU", "OFF", "KOTO", user, term, "", 1, 1, 1},
        {"DEFAULT", basic, user, "", "desumasu", "off", "SURU", "", "", user, 0, 0, 2},
        {"", "", "", "", "DEARU", "ON", "NASAI", "", "", "", 0, 0, 0},
        {dir + "/NONE", "", "", dir + "/none.ptn", "", "", "koto", "", "", "", 0, 0, 0},
    };
    // Each round writes all seven keys, so no value from the case before can leak into this one.
    for (const Case &c : cases) {
        set("DIC1", c.dic1);
        set("DIC2", c.dic2);
        set("DIC3", c.dic3);
        set("PTN", c.ptn);
        set("TSTYLE", c.style);
        set("YOU", c.you);
        set("IMP", c.imp);
        EXPECT_EQ(load_settings(), 1);
        EXPECT_EQ(settings.dic1, c.want1);
        EXPECT_EQ(settings.dic2, c.want2);
        EXPECT_EQ(settings.dic3, c.want3);
        EXPECT_STREQ(settings.ptn, "");
        EXPECT_EQ(settings.style, c.wstyle) << c.style;
        EXPECT_EQ(settings.you, c.wyou) << c.you;
        EXPECT_EQ(settings.imperative, c.wimp) << c.imp;
    }
    EXPECT_EQ(box_record_count(), 0);  // the start-up reports nothing
    // An empty file is enough: the pattern path is kept once the file exists, whatever it holds.
    std::string ptn = dir + "/rules.ptn";
    std::FILE *f = std::fopen(ptn.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    set("PTN", ptn);
    load_settings();
    EXPECT_EQ(settings.ptn, ptn);
}

// One session of dialog 102: each refusal shows one message and keeps the
// dialog open; the last OK is accepted.
struct EnvSession {
    std::string dir, basic, old;
};
EnvSession env;

// Looks the dialog up on each call, because its window does not exist yet when the script is
// built.
WindowHandle env_item(int id) { return get_dlg_item(find_dialog_window(env_dialog_id), id); }

// The text is taken and captured by value, since the step runs after the caller's temporary string
// is gone. Clearing first makes the typed text replace the old path instead of adding to it.
UiStep type_into(int id, std::string text)
{
    return [id, text] {
        ui_clear(env_item(id));
        ui_type(env_item(id), text.c_str());
        return true;
    };
}

UiStep press(int id)
{
    return [id] {
        ui_click(env_item(id));
        return true;
    };
}

// Unlike the typing and pressing steps, this one can fail: it succeeds only if ui_answer_box
// reports 1.
UiStep answer(int a)
{
    return [a] { return ui_answer_box(a) == 1; };
}

TEST_F(SettingsTest, EnvironmentDialogRefusesInOrderThenCreatesAndWrites)
{
    // OLD has revision 102 here, so a revision above 101 is refused as well as one below it.
    env = EnvSession{dir, make_dic("BASIC", '1', 3), make_dic("OLD", 'P', 102)};
    std::string user = make_dic("USER", 'P', 101);
    set("DIC2", user);  // replaced by the dialog, then emptied
    // Memory is set along with the file, so the dialog has an old second dictionary to replace.
    std::strcpy(settings.dic2, user.c_str());
    open_main_window();
    // Each OK checks from the first dictionary on and stops at the first refusal. NEWDICTIO has
    // nine letters, one too many. A.B.DT loses its .DT but still has an extension. NEWDIC.DT
    // becomes NEWDIC, which does not exist: No returns to the dialog, and the next OK asks again
    // before it gets to the second dictionary.
    ui_script({
        [] { return find_dialog_window(env_dialog_id) != 0; },
        [] {
            char text[300];
            get_window_text(env_item(106), text, sizeof text);
            screenshot(find_dialog_window(env_dialog_id), "dialog-102");
            return true;
        },
        type_into(105, env.dir + "/NEWDICTIO"),
        press(id_ok),
        answer(box_answer_ok),
        type_into(105, env.dir + "/A.B.DT"),
        press(id_ok),
        answer(box_answer_ok),
        type_into(105, env.dir + "/NEWDIC.DT"),
        press(id_ok),
        answer(box_answer_no),
        type_into(106, env.basic),
        press(id_ok),
        answer(box_answer_yes),
        answer(box_answer_ok),
        type_into(106, env.old),
        press(id_ok),
        answer(box_answer_ok),
        type_into(106, ""),
        type_into(108, env.dir + "/none.ptn"),
        press(id_ok),
        answer(box_answer_ok),
        type_into(108, ""),
        press(id_ok),
    });
    // Returns only when the dialog closes, so the whole script runs inside this call.
    EXPECT_EQ(show_env_dialog(shell.main), id_ok);
    // Shows that no step was left over; otherwise the dialog could have closed early with later
    // refusals untested.
    EXPECT_EQ(ui_script_position(), ui_script_length());
    // The creation question stands twice, once for the No and once for the Yes. After the Yes the
    // file exists, so later presses of OK go straight on to the second dictionary and the pattern
    // file.
    std::vector<std::string> want = {
        "辞書１の辞書名が８バイトを超えています。",
        "辞書１の辞書名に拡張子がついています。",
        dir + "/NEWDICがオープンできません。\r\r\n新規作成しますか？",
        dir + "/NEWDICがオープンできません。\r\r\n新規作成しますか？",
        env.basic + "はユーザ辞書でも専門用語辞書でもありません。",
        env.old + "のレビジョンが間違っています。\r\r\n本プログラムでは利用できません。",
        dir + "/none.ptnがオープンできません。",
    };
    ASSERT_EQ(box_record_count(), (int)want.size());
    for (int i = 0; i < (int)want.size(); ++i)
        EXPECT_EQ(box_record(i)->text, want[i]) << i;
    EXPECT_STREQ(box_record(2)->caption, "環境設定");
    EXPECT_STREQ(box_record(4)->caption, "durazoz");
    // Accepted: settings, file and status pane follow; empty paths delete
    // their keys.
    EXPECT_EQ(settings.dic1, dir + "/NEWDIC");
    EXPECT_STREQ(settings.dic2, "");
    EXPECT_EQ(ini(settings_section, "DIC1"), dir + "/NEWDIC");
    EXPECT_EQ(ini(settings_section, "DIC2"), "");
    EXPECT_EQ(ini(settings_section, "PTN"), "");
    char status[64];
    get_window_text(shell.status_panes[1], status, sizeof status);
    // The pane shows the bare dictionary name, without folder or extension.
    EXPECT_STREQ(status, " 辞書1 NEWDIC");
    struct stat st;
    // The Yes created the file with a lower-case extension, although .DT was typed.
    EXPECT_EQ(stat((dir + "/NEWDIC.dt").c_str(), &st), 0);
}

TEST_F(SettingsTest, DictionaryChooserCutsTheExtensionAndCancelKeepsTheSettings)
{
    std::string user = make_dic("USER", 'P', 101);
    // Static, so that the steps below can use it without a capture.
    static std::string chosen;
    chosen = user + ".dt";
    open_main_window();
    static char typed[300];
    ui_script({
        [] { return find_dialog_window(env_dialog_id) != 0; },
        press(103),
        [] { return ui_file_dialog_open() == 1; },
        [] { return ui_file_dialog_choose(chosen.c_str()) == 1; },
        [] {
            // The field is read before Cancel, because the window is gone once show_env_dialog
            // returns.
            get_window_text(env_item(106), typed, sizeof typed);
            return true;
        },
        press(id_cancel),
    });
    EXPECT_EQ(show_env_dialog(shell.main), id_cancel);
    // The chooser returned USER.dt, and the field shows the path with the extension cut off.
    EXPECT_EQ(std::string(typed), user);
    EXPECT_STREQ(settings.dic2, "");
    EXPECT_EQ(box_record_count(), 0);
}

WindowHandle ctl_item(int id) { return get_dlg_item(find_dialog_window(ctl_dialog_id), id); }

TEST_F(SettingsTest, ControlDialogSetsTheOptionsAndWritesThem)
{
    open_main_window();
    // Filled by a step while the dialog is open and checked after it has closed.
    static int initial[3];
    ui_script({
        [] { return find_dialog_window(ctl_dialog_id) != 0; },
        [] {
            // The first button of each group: 104 for style, 107 for you, 109 for the imperative.
            // Each stands for the value 0.
            initial[0] = is_dlg_button_checked(find_dialog_window(ctl_dialog_id), 104);
            initial[1] = is_dlg_button_checked(find_dialog_window(ctl_dialog_id), 107);
            initial[2] = is_dlg_button_checked(find_dialog_window(ctl_dialog_id), 109);
            screenshot(find_dialog_window(ctl_dialog_id), "dialog-103");
            return true;
        },
        [] {
            ui_click(ctl_item(105));
            return true;
        },
        [] {
            ui_click(ctl_item(108));
            return true;
        },
        [] {
            // The third button of its group, 109 to 111, so the imperative becomes 2 and is
            // written as SURU.
            ui_click(ctl_item(111));
            return true;
        },
        [] {
            ui_click(ctl_item(id_ok));
            return true;
        },
    });
    EXPECT_EQ(show_ctl_dialog(shell.main), id_ok);
    // A checked button counts 1, so a sum of 3 means that all three were checked.
    EXPECT_EQ(initial[0] + initial[1] + initial[2], 3);
    EXPECT_EQ(settings.style, 1);
    EXPECT_EQ(settings.you, 1);
    EXPECT_EQ(settings.imperative, 2);
    EXPECT_EQ(ini(settings_section, "TSTYLE"), "DESUMASU");
    EXPECT_EQ(ini(settings_section, "YOU"), "OFF");
    EXPECT_EQ(ini(settings_section, "IMP"), "SURU");

    // Opening again shows the options; a change then cancel keeps them.
    static int shown[3];
    ui_script({
        [] { return find_dialog_window(ctl_dialog_id) != 0; },
        [] {
            shown[0] = is_dlg_button_checked(find_dialog_window(ctl_dialog_id), 105);
            shown[1] = is_dlg_button_checked(find_dialog_window(ctl_dialog_id), 108);
            shown[2] = is_dlg_button_checked(find_dialog_window(ctl_dialog_id), 111);
            return true;
        },
        [] {
            // Button 110 would make the imperative 1. Cancel must drop that, so the 2 from the
            // first session is expected below.
            ui_click(ctl_item(110));
            return true;
        },
        [] {
            ui_click(ctl_item(id_cancel));
            return true;
        },
    });
    EXPECT_EQ(show_ctl_dialog(shell.main), id_cancel);
    EXPECT_EQ(shown[0] + shown[1] + shown[2], 3);
    EXPECT_EQ(settings.imperative, 2);
    // Sets values other than those the dialog left, so the words found in the file must come from
    // this call to store_trans_ctl.
    settings.imperative = 1;
    settings.style = 0;
    settings.you = 0;
    store_trans_ctl();
    EXPECT_EQ(ini(settings_section, "IMP"), "KOTO");
    EXPECT_EQ(ini(settings_section, "TSTYLE"), "DEARU");
    EXPECT_EQ(ini(settings_section, "YOU"), "ON");
}

}  // namespace
