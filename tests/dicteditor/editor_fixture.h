// The dictionary editor's tests: real dialogs on the offscreen platform, a
// scratch user dictionary 1 and management dictionary in a folder of the
// test's own, and a person's steps.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/symbols.h"
#include "dicteditor/dicedit_dialog.h"
#include "dicteditor/edit_text.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/dic_data.h"
#include "lexicon/dic_fields.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"
#include "lexicon/path_read.h"
#include "platform/message_box.h"
#include "platform/window/ui_driver.h"
#include "platform/window/window.h"

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_GE(sym_init_preset(), 0);
        D_InitFields();
        esubinfl_init();
        jsubinfl_init();
        eparadigm_init();
        jparadigm_init();
        char tmpl[] = "/tmp/zk-dicedit-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        dic1 = dir + "/USER1";
        mgmt = dir + "/EJKDIC";
        dic_set_sync(0);
        ASSERT_EQ(create_user_dict(dic1.c_str()), 1);
        ASSERT_EQ(create_dictionary(mgmt.c_str(), "EJ", '1', dic_fixed_revision), 1);
        dicedit_set_paths(dic1.c_str(), mgmt.c_str());
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_EQ(window_init(nullptr, nullptr, 0), 1);
        box_reset();
        box_set_echo(getenv("ZK_ECHO") == nullptr ? 0 : 1);
    }
    void TearDown() override
    {
        window_reset();
        box_reset();
        dic_set_sync(2);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void screenshot(WindowHandle w, const char *name)
    {
        std::string path = std::string(ZK_BINARY_DIR) + "/screenshots/" + name + ".png";
        EXPECT_EQ(ui_save_image(w, path.c_str()), 1) << path;
    }
    // The ring of a key in user dictionary 1 (the test frees it).
    Entry *read_key(const char *key, int *found)
    {
        DicHandle *h = D_Open(dic1.c_str(), "r", nullptr);
        EXPECT_NE(h, nullptr);
        Entry *ring = nullptr;
        EXPECT_GE(path_read(h, key, &ring, found), 0);
        D_Close(h);
        return ring;
    }
    std::string dir, dic1, mgmt;
};

// Steps of a person on the open dialog of a template.
inline WindowHandle item(int dialog, int id)
{
    return get_dlg_item(find_dialog_window(dialog), id);
}
inline UiStep wait_for(int dialog)
{
    return [dialog] { return find_dialog_window(dialog) != 0; };
}
inline UiStep wait_closed(int dialog)
{
    return [dialog] { return find_dialog_window(dialog) == 0; };
}
inline UiStep type_into(int dialog, int id, std::string text)
{
    return [dialog, id, text] {
        ui_clear(item(dialog, id));
        ui_type(item(dialog, id), text.c_str());
        return true;
    };
}
inline UiStep press(int dialog, int id)
{
    return [dialog, id] {
        ui_click(item(dialog, id));
        return true;
    };
}
inline UiStep answer(int a)
{
    return [a] { return ui_answer_box(a) == 1; };
}
// Waits for a message box and notes the icon a person sees on it (1
// warning, 2 question).
inline UiStep box_icon_into(int *icon)
{
    return [icon] {
        if (!ui_box_open())
            return false;
        *icon = ui_box_icon();
        return true;
    };
}
inline UiStep snap(int dialog, const char *name)
{
    return [dialog, name] {
        std::string path = std::string(ZK_BINARY_DIR) + "/screenshots/" + name + ".png";
        return ui_save_image(find_dialog_window(dialog), path.c_str()) == 1;
    };
}
inline std::string text_of(int dialog, int id)
{
    char buf[300];
    get_window_text(item(dialog, id), buf, sizeof buf);
    return buf;
}
// Runs a step body and records its result.
inline UiStep read_back(std::function<void()> body)
{
    return [body] {
        body();
        return true;
    };
}
