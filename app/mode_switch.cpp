/*
 * Changes between server and interactive mode and runs the dialog that offers the choice.
 * switch_mode sets the mode first, then places the window, clears the document's state and starts
 * an untitled document, so the later steps already run under the new mode.
 */
#include "app/mode_switch.h"

#include "app/file_commands.h"
#include "app/sentence_cache.h"
#include "app/settings.h"
#include "app/shell.h"

int switch_mode(WindowHandle, int mode)
{
    // Reduced to 0 or 1 for the comparison with is_server_mode.
    mode = mode ? 1 : 0;
    if (mode == is_server_mode())
        return 1;
    // Asked before anything is changed, so a refusal leaves the old mode intact.
    if (mode == 1 && !query_save(shell.main))
        return -1;
    shell.server_mode = mode;
    int sw = get_system_metrics(sm_cx_screen), sh = get_system_metrics(sm_cy_screen);
    int x, y, width, height;
    if (load_pos_size(mode ? "Server" : "Interactive", &x, &y, &width, &height) != 1) {
        // Defaults when no placement is loaded: a 1920 by 1080 screen gives 320, 180, width 1536
        // and, in interactive mode, height 810.
        x = sw / 6;
        y = sh / 6;
        width = sw * 4 / 5;
        height = mode ? 4 * shell.line_height : sh * 3 / 4;
    }
    if (shell.main) {
        move_window(shell.main, x, y, width, height);
        int cw = 0, ch = 0;
        get_client_size(shell.main, &cw, &ch);
        send_message(shell.main, wm_size, 0, (std::intptr_t)((ch & 0xFFFF) << 16 | (cw & 0xFFFF)));
    }
    doc_modified = 0;
    undo_valid = 0;
    file_names.ej_named = 0;
    if (shell.main)
        set_window_text(shell.main, "Zembrik/EJ - 無題");
    set_tfname("無題");
    // The mode and the placement have changed by now, so -1 here does not mean that the old mode
    // still holds.
    return new_document() == 1 ? 1 : -1;
}

std::intptr_t mode_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        check_radio_button(d, mode_interactive_radio, mode_server_radio,
                           is_server_mode() ? mode_server_radio : mode_interactive_radio);
        return 1;
    }
    if (msg != wm_command)
        return 0;
    switch ((int)(wp & 0xFFFF)) {
    case id_ok:
        // The dialog stays open unless the switch succeeds.
        if (switch_mode(d, is_dlg_button_checked(d, mode_server_radio) ? 1 : 0) == 1)
            end_dialog(d, id_ok);
        return 1;
    case id_cancel:
        end_dialog(d, id_cancel);
        return 1;
    case mode_help_button:
        show_help_context(help_mode);
        return 1;
    }
    return 0;
}
