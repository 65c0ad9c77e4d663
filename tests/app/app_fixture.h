// The application's tests: real windows on the offscreen platform, the
// settings file in a configuration folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "app/shell.h"
#include "lexicon/db/dic_file.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/window/help_window.h"
#include "platform/window/ui_driver.h"
#include "platform/window/window.h"

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zk-app-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);  // the server's socket
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_EQ(window_init(nullptr, nullptr, headless()), 1);
        box_reset();
        box_set_echo(0);
        message_queue_reset();
        settings_reset();
        shell_reset();
    }
    void TearDown() override
    {
        shell_reset();
        window_reset();
        help_window_reset();
        message_queue_reset();
        box_reset();
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    virtual int headless() { return 0; }
    // The server window without its start-up (the posted start message is
    // dropped), for tests of the dialogs over it.
    static void open_main_window()
    {
        ASSERT_EQ(shell_create("/MODE=SERVER"), 1);
        message_queue_reset();
    }
    // The settings file's value of a key, "" when missing.
    static std::string ini(const char *section, const char *key)
    {
        char out[300];
        profile_get_string(section, key, "", out, sizeof out, settings_file_name);
        return out;
    }
    // A new user dictionary 1 in the test's folder, set in the settings.
    void use_user_dictionary()
    {
        std::string base = dir + "/user1";
        ASSERT_EQ(create_user_dict(base.c_str()), 1);
        std::snprintf(settings.dic1, sizeof settings.dic1, "%s", base.c_str());
    }
    static void screenshot(WindowHandle w, const char *name)
    {
        std::string path = std::string(ZK_BINARY_DIR) + "/screenshots/" + name + ".png";
        EXPECT_EQ(ui_save_image(w, path.c_str()), 1) << path;
    }
    std::string dir;
};
