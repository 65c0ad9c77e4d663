/*
 * Handles the wm_command messages of the main window. handle_command first looks at lp: a control
 * handle there means a notification, which goes to notification(); otherwise the low word of wp is
 * a command id, which the switch runs. A toolbar click arrives as a notification and is posted
 * back as a command with lp 0, so button, menu and accelerator end in the same case. The commands
 * work through the state in shell: current_pane says which pane they act on, run_active and
 * run_mode start and stop a translation run.
 */
#include "app/commands.h"
#include "app/shell_services.h"

#include "app/dde_server.h"
#include "app/editor_view.h"
#include "app/file_commands.h"
#include "app/find_text.h"
#include "app/menu_toolbar.h"
#include "app/pattern_translate.h"
#include "app/print_job.h"
#include "app/sentence_cache.h"
#include "app/sentence_edit.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/translation_run.h"
#include "app/word_choice.h"
#include "platform/message_box.h"
#include "platform/window/help_window.h"

#include <cstdio>

namespace {

// The command each toolbar button posts.
const AppCommand button_commands[toolbar_button_count] = {cmd_new_document,
                                                          cmd_open,
                                                          cmd_save,
                                                          cmd_print,
                                                          cmd_cut,
                                                          cmd_copy,
                                                          cmd_paste,
                                                          cmd_split_sentence,
                                                          cmd_join_sentences,
                                                          cmd_insert_sentence,
                                                          cmd_delete_sentence,
                                                          cmd_translate,
                                                          cmd_stop_run,
                                                          cmd_word_choice,
                                                          cmd_edit_dictionary};

// Returns 0 only when pane_text_changed has dealt with an edit; the other branches do their work
// and still pass the message on to def_window_proc.
std::intptr_t notification(int id, int code, WindowHandle control)
{
    // The pane that last got the focus is remembered, so cut, paste or find still know their
    // target after a toolbar button has taken the focus.
    if ((id == id_source_pane || id == id_target_pane) && code == en_setfocus) {
        set_current_pane(control);
    } else if ((id == id_source_pane || id == id_target_pane) && code == en_change) {
        // While an IME composition is open the text is not final, so pane_text_changed is not
        // called for it.
        if (!shell.ime_composing && pane_text_changed(control) != -1)
            return 0;
    } else if ((id == id_source_pane || id == id_target_pane) &&
               (code == en_errspace || code == en_maxtext)) {
        warn_box(id == id_source_pane ? "S:edit control out of space"
                                      : "T:edit control out of space");
    } else if ((id == id_source_pane || id == id_target_pane) && code == en_vscroll) {
        sync_pane_scroll(control);
    } else if (id == id_number_column && code == en_setfocus) {
        // The number column does not keep the focus: it goes straight back to the current pane.
        set_focus(shell.current_pane);
    } else if (id >= id_first_button && id < id_first_button + toolbar_button_count) {
        // The id's offset from id_first_button indexes button_commands: id_first_button + 3 gives
        // cmd_print.
        int i = id - id_first_button;
        // A disabled button posts nothing, but the focus returns to the pane either way. Posting
        // lets this notification finish before the command runs.
        if (shell.button_states[i] != button_disabled)
            post_window_message(shell.main, wm_command, button_commands[i], 0);
        set_focus(shell.current_pane);
    }
    // Packs wp again as handle_command took it apart: id in the low word, code in the high word.
    return def_window_proc(shell.main, wm_command, (std::intptr_t)(id | (code << 16)),
                           (std::intptr_t)control);
}

// cmd_edit_dictionary as its menu item: only with an editable user dictionary 1.
void edit_dictionary()
{
    // The dictionary is not edited during a run; the command is then dropped without a message.
    if (shell.run_active)
        return;
    if (!dic1_editable()) {
        // Two cases get different messages: no path set at all, or a path whose dictionary cannot
        // be edited.
        if (!settings.dic1[0]) {
            warn_box("辞書１が設定されていません。\r\n"
                     "辞書１は「環境設定」メニューの「翻訳環境」で設定してください。");
        } else {
            // Room for the path plus the fixed text around it; snprintf would cut a longer message
            // instead of overrunning the buffer.
            char text[settings_path_capacity + 200];
            std::snprintf(text, sizeof text,
                          "辞書１(%s)は編集できるユーザ辞書ではありません。\r\n"
                          "辞書１は「環境設定」メニューの「翻訳環境」で設定してください。",
                          settings.dic1);
            warn_box(text);
        }
        return;
    }
    register_selected_word(shell.main);
}

}  // namespace

// A case that returns 0 has finished the message; one that breaks lets it go on to
// def_window_proc.
std::intptr_t handle_command(std::intptr_t wp, std::intptr_t lp)
{
    clear_status_msg();
    int id = (int)(wp & 0xFFFF);
    // With wp 0x01000005 and a handle in lp, the id is 5 and the code 0x0100.
    if (lp)
        return notification(id, (int)((wp >> 16) & 0xFFFF), (WindowHandle)lp);
    switch (id) {
    case cmd_exit:
        send_message(shell.main, wm_close, 0, 0);
        return 0;
    case cmd_word_choice:
        show_choice_dialog(shell.main, shell.current_pane);
        return 0;
    case cmd_undo:
        // Without a valid undo state the command does nothing.
        if (undo_valid)
            undo_sentence();
        return 0;
    case cmd_cut:
    case cmd_copy:
    case cmd_paste:
        send_message(shell.current_pane,
                     id == cmd_cut    ? wm_cut
                     : id == cmd_copy ? wm_copy
                                      : wm_paste,
                     0, 0);
        return 0;
    case cmd_insert_sentence:
        insert_sentence_cmd();
        return 0;
    case cmd_delete_sentence:
        delete_sentences(1);
        return 0;
    case cmd_open:
        open_file_cmd();
        return 0;
    case cmd_save:
        save_cmd();
        return 0;
    case cmd_save_as:
        save_as_cmd();
        return 0;
    case cmd_print:
        set_current();  // reports its own failure
        print_cmd(get_tfname());
        break;
    case cmd_printer_setup:
        printer_setup_cmd();
        break;
    case cmd_select_sentences:
        show_select_dialog(shell.main);
        return 0;
    case cmd_split_sentence:
        // Splitting works from the source pane only; with the target pane current the command is
        // ignored.
        if (shell.current_pane == shell.source_pane)
            split_sentence();
        return 0;
    case cmd_join_sentences:
        join_sentences();
        return 0;
    case cmd_select_all:
        select_all();
        return 0;
    case cmd_translate:
    case cmd_translate_all:
        // Nothing is translated here: the command only records the mode, 1 for the current or
        // selected sentences and 2 for all, and marks the run active. The toolbar is updated after
        // that so it can reflect the new state.
        shell.run_mode = id == cmd_translate ? 1 : 2;
        shell.run_active = 1;
        update_toolbar();
        return 0;
    case cmd_stop_run:
        // The run stops at its next step; a waiting client is answered now.
        shell.run_mode = 3;
        // The null item makes the notice cover the whole topic. It also starts the 10 seconds for
        // which the document is held for the client that poked it.
        if (is_server_mode())
            dde_server_post_advise(nullptr);
        return 0;
    case cmd_follow_run:
        view_follows_run = !view_follows_run;
        return 0;
    case cmd_new_document:
        // If query_save returns 0, the old document and its state stay untouched.
        if (query_save(shell.main)) {
            doc_modified = 0;
            // Undo is switched off with the old document, so cmd_undo cannot act on a sentence of
            // it.
            undo_valid = 0;
            file_names.ej_named = 0;
            set_window_text(shell.main, "Zembrik/EJ - 無題");
            set_tfname("無題");
            clear_selection(1);
            new_document();
        }
        return 0;
    case cmd_mark_untranslated:
        mark_non_translation(shell.current_pane);
        return 0;
    case cmd_pattern_use:
        show_ptn_use_dialog(shell.main);
        return 0;
    case cmd_edit_dictionary:
        edit_dictionary();
        return 0;
    case cmd_env_settings:
        // Settings dialogs stay closed during a run, so the settings cannot be changed from here
        // under it.
        if (!shell.run_active)
            show_env_dialog(shell.main);
        return 0;
    case cmd_control_settings:
        if (!shell.run_active)
            show_ctl_dialog(shell.main);
        return 0;
    case cmd_switch_mode:
        warn_server_only();
        return 0;
    case cmd_find:
        open_find_dialog(shell.main);
        return 0;
    case cmd_find_next:
        // With no earlier search, or an empty search text, there is nothing to repeat, so the
        // dialog opens instead.
        if (find_state.used && find_state.text[0])
            find_next(shell.current_pane, 1);
        else
            open_find_dialog(shell.main);
        return 0;
    case cmd_help_contents:
        show_help_page(shell.help_path, 0);
        return 0;
    case cmd_help_search:
        show_help_search(shell.help_path);
        return 0;
    case cmd_help_context:
        show_help_context(59);
        return 0;
    case cmd_about:
        show_about_dialog(shell.main);
        return 0;
    }
    // Reached by unknown ids and by the two printer commands, which leave the switch by break.
    return def_window_proc(shell.main, wm_command, wp, lp);
}

int warn_server_only()
{
    warn_box("本システムはサーバモード専用なので、モード切り替えできません。");
    return 1;
}

std::intptr_t about_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog)
        return 1;
    if (msg == wm_command && ((wp & 0xFFFF) == id_ok || (wp & 0xFFFF) == id_cancel)) {
        // OK and Cancel both close the dialog with id_ok, since there is nothing to choose.
        end_dialog(d, id_ok);
        return 1;
    }
    return 0;
}

// The dialog's result is not used; the return value is 1 in every case.
int show_about_dialog(WindowHandle owner)
{
    dialog_box(about_dialog_id, owner, about_dlg_proc, 0);
    return 1;
}
