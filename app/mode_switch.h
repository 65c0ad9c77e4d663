// The switch between the server mode and the interactive mode, with the
// mode dialog (107).  No command opens the dialog: the mode command only
// answers that the system serves in server mode.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

enum ModeDialog {
    mode_dialog_id = 107,
    mode_interactive_radio = 101,
    mode_server_radio = 102,
    mode_help_button = 105,
    help_mode = 36,
};

// Mode 1 server, 0 interactive.  The same mode: 1.  Going to server mode
// asks to save first (-1 when refused).  The window takes the mode's
// placement and a new untitled document: 1, or -1.
int switch_mode(WindowHandle owner, int mode);
std::intptr_t mode_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);
