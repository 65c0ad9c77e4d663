/*
 * Builds the main menu, grays its items, keeps the toolbar buttons in step with the application's
 * state, and passes the word selected in the source pane to the dictionary editor. Menu and
 * toolbar both derive their state from the running translation, the server mode and whether the
 * first dictionary can be edited. The two dictionary commands get their word from
 * selected_headword, which trims, limits and normalises the selection. The editor itself is
 * reached through a service call or through the table dictionary_editor_calls.
 */
#include "app/menu_toolbar.h"

#include <cstring>

#include "app/commands.h"
#include "app/sentence_cache.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/shell_services.h"
#include "core/bytes.h"
#include "core/cnv_lib.h"
#include "platform/message_box.h"

DictionaryEditorCalls dictionary_editor_calls;

namespace {

int menu_bar = 0;
constexpr int pane_text_capacity = 21000;

// The values index shell.buttons and shell.button_states, so reordering them reassigns the
// buttons.
enum Button { nw, op, sv, pr, ct, cp, pt, dv, cn, in, dl, tr, st, ys, de };

ButtonState state_of(int b, bool run, bool srv, bool empty_selection)
{
    switch (b) {
    case ct:
    case cp:
        return run || srv || empty_selection ? button_disabled : button_up;
    case pt: {
        if (run || srv)
            return button_disabled;
        // Only the sign of the result counts, so four bytes are enough to probe the clipboard for
        // text.
        static char clip[4];
        return get_clipboard_text(clip, sizeof clip) < 0 ? button_disabled : button_up;
    }
    case tr:
        return run ? button_latched : srv ? button_disabled : button_up;
    case st:
        return run ? button_up : button_disabled;
    case ys: {
        if (run || srv)
            return button_disabled;
        std::uint32_t f = cget_flags();
        // Needs a translated sentence whose target was neither edited nor made by pattern.
        return (f & flag_translated) && !(f & (flag_target_edited | flag_by_pattern))
                   ? button_up
                   : button_disabled;
    }
    case de:
        // Unlike the default case, server mode does not disable this one.
        return run || !dic1_editable() ? button_disabled : button_up;
    default:
        return run || srv ? button_disabled : button_up;
    }
}

}  // namespace

int create_main_menu(WindowHandle main)
{
    int bar = create_menu();
    struct Item {
        int popup;  // index of its popup
        unsigned flags;
        int id;
        const char *text;
    };
    static const char *const popups[] = {"終了(&F)", "翻訳(&T)", "辞書(&D)", "環境設定(&P)",
                                         "ヘルプ(&H)"};
    static const Item items[] = {
        {0, mf_enabled, cmd_exit, "終了(&X)\tCtrl+Q"},
        {1, mf_enabled, cmd_stop_run, "翻訳中止(&B)"},
        {2, mf_enabled, cmd_edit_dictionary, "辞書編集(&D)...\tCtrl+D"},
        {3, mf_enabled, cmd_env_settings, "翻訳環境(&E)..."},
        {3, mf_enabled, cmd_control_settings, "翻訳制御(&C)..."},
        {4, mf_enabled, cmd_help_contents, "目次(&C)"},
        {4, mf_enabled, cmd_help_search, "キーワードで検索(&W)..."},
        {4, mf_separator, 0, ""},
        {4, mf_enabled, cmd_about, "バージョン情報(&A)..."},
    };
    for (int p = 0; p < 5; ++p) {
        int popup = create_popup_menu();
        // The rows go into a popup in table order, so the table fixes both the order of the items
        // and the place of the separator.
        for (const Item &it : items)
            if (it.popup == p)
                append_menu(popup, it.flags, it.id, it.text);
        append_menu(bar, mf_enabled, popup, popups[p]);
    }
    set_window_menu(main, bar);
    menu_bar = bar;
    return bar;
}

int main_menu() { return menu_bar; }

int init_menu(int menu)
{
    bool run = shell.run_active != 0;
    auto gray = [&](int id, bool g) { enable_menu_item(menu, id, g ? mf_grayed : mf_enabled); };
    gray(cmd_exit, run);
    gray(cmd_translate, run || is_server_mode());
    gray(cmd_env_settings, run);
    // The reverse of the others: stopping makes sense only during a run.
    gray(cmd_stop_run, !run);
    gray(cmd_control_settings, run);
    gray(cmd_edit_dictionary, run || !dic1_editable());
    return 1;
}

int update_toolbar()
{
    // Without a current pane both stay 0, which counts as an empty selection.
    int start = 0, end = 0;
    if (shell.current_pane)
        send_message(shell.current_pane, em_get_sel, (std::intptr_t)&start, (std::intptr_t)&end);
    bool run = shell.run_active != 0, srv = is_server_mode() != 0;
    static const int order[] = {tr, ys, ct, cp, pt, in, dl, op, sv, pr, dv, cn, st, nw, de};
    for (int b : order) {
        ButtonState s = state_of(b, run, srv, start == end);
        // Skipping unchanged buttons avoids needless repaints and focus changes, which matters
        // because this can be called often.
        if (s == shell.button_states[b])
            continue;
        // The new state is recorded even while the toolbar is off; only the drawing is skipped.
        shell.button_states[b] = s;
        if (shell.toolbar_enabled && shell.buttons[b]) {
            invalidate(shell.buttons[b]);
            set_focus(shell.buttons[b]);
            set_focus(shell.current_pane);
        }
    }
    // Comes after the loop, which may have given the focus to the pane. The request is served once
    // and then cleared.
    if (shell.find_focus_pending) {
        set_focus(shell.find_dialog);
        shell.find_focus_pending = 0;
    }
    return 1;
}

int selected_headword(char *out)
{
    // Emptied first, so out is a valid empty string for the results 0 and -1. For 1 it receives at
    // most 125 bytes and the terminator.
    out[0] = '\0';
    if (shell.current_pane != shell.source_pane)
        return 0;
    int start = 0, end = 0;
    send_message(shell.source_pane, em_get_sel, (std::intptr_t)&start, (std::intptr_t)&end);
    if (start == end)
        return 0;
    static char text[pane_text_capacity + 1];
    int n = get_window_text(shell.source_pane, text, sizeof text);
    if (n > pane_text_capacity)
        n = pane_text_capacity;
    if (end > n)
        end = n;
    int i = start;
    // Skips leading blanks, one byte for a space and two for a full-width space, the latter only
    // if it lies wholly inside the selection.
    while (i < end && (text[i] == ' ' || (i + 1 < end && std::strncmp(text + i, "　", 2) == 0)))
        i += text[i] == ' ' ? 1 : 2;
    char word[132];
    int len = 0;
    bool last_blank = false;
    while (i < end) {
        int size = is_sjis_lead((unsigned char)text[i]) && i + 1 < end ? 2 : 1;
        // Counts whole characters: at 128 bytes a one-byte character still fits (129), a two-byte
        // one makes 130 and is refused.
        if (len + size >= 130)
            return -1;
        std::memcpy(word + len, text + i, (std::size_t)size);
        last_blank = size == 1 && text[i] == ' ';
        len += size;
        i += size;
    }
    if (last_blank)
        --len;
    word[len] = '\0';
    if (len == 0)
        return 0;
    len = cut_trailing_blank(len, word);
    char normal[headword_capacity + 4];
    static HalfwidthMapEntry map[headword_capacity + 4];
    // If normalising fails, the word is used as selected; its 129 bytes at most fit into normal.
    if (normalize_halfwidth(word, normal, map, headword_capacity, nullptr) != 1)
        std::strcpy(normal, word);
    if ((int)std::strlen(normal) > 125)
        return -1;
    std::strcpy(out, normal);
    return out[0] ? 1 : 0;
}

int register_selected_word(WindowHandle owner)
{
    char headword[headword_capacity + 4];
    int r = selected_headword(headword);
    // The editor opens in any case; with no selection or one that is too long it gets no headword.
    svc_open_dictionary_editor(owner, r == 1 ? headword : nullptr);
    return 1;
}

int mark_non_translation(WindowHandle pane)
{
    if (pane != shell.source_pane)
        return 1;
    int start = 0, end = 0;
    send_message(shell.source_pane, em_get_sel, (std::intptr_t)&start, (std::intptr_t)&end);
    // Tested here because selected_headword answers 0 both for no selection and for one of blanks
    // alone, and the two get different messages.
    if (start == end) {
        warn_box("非翻訳にする文字列を選択してください。");
        return -1;
    }
    char headword[headword_capacity + 4];
    int r = selected_headword(headword);
    if (r < 0) {
        warn_box("指定範囲が長過ぎます。");
        return -1;
    }
    if (r == 0) {
        warn_box("指定範囲に有効な文字列がありません。");
        return -1;
    }
    if (!settings.dic1[0]) {
        warn_box("辞書１が設定されていません。");
        return -1;
    }
    // An entry that was not filled in counts as a failure, like a result other than 0.
    if (!dictionary_editor_calls.add_non_translation_word ||
        dictionary_editor_calls.add_non_translation_word(headword, settings.dic1) != 0) {
        warn_box("非翻訳指定に失敗しました。");
        return -1;
    }
    return 1;
}
