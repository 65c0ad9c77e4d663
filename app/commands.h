// Commands of the main window: notifications of its controls and command
// numbers from the accelerators, the toolbar and the program itself, and
// the version dialog.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

enum AboutDialog { about_dialog_id = 108 };

// The wm_command handling of the main window.
std::intptr_t handle_command(std::intptr_t wp, std::intptr_t lp);
int show_about_dialog(WindowHandle owner);
std::intptr_t about_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);
int warn_server_only();
