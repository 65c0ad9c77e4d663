// Dialog 930: one adjective sense, with the part of speech of its translation.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "dicteditor/comparison_group.h"
#include "dicteditor/conj_class_group.h"
#include "dicteditor/conj_guess.h"
#include "dicteditor/dicedit_dialog.h"
#include "dicteditor/edit_text.h"
#include "dicteditor/entry_frame.h"

namespace {

// Fills, checks and stores a dialog in which radios 451 to 453 decide what else matters: 452 opens
// the ending radios 481 and 482, 453 opens the verb class group, and 451 closes both. The entry
// frame drives it through the handlers listed in adj_layout, and the comparison radios are left to
// the shared comparison group. Translation, class and forms pass through the global editbuf, where
// editbuf.analysed is the text that the remembered class belongs to. A verb class is reused only
// while that text equals the current translation.
extern const EntryDialogLayout adj_layout;
constexpr int class_base = 460;
const ComparisonGroup adj_forms = {440, 441, 442, 443, 445, 449, 447, 449, gen_adj_forms};

// The class display of the adjective dialog; the conjugation class becomes
// the name shown.
void show_conj_class(WindowHandle w, const char *cls)
{
    // choose_doshi passes editbuf.conj_class itself, and snprintf from a buffer into itself is
    // undefined, so the copy is skipped then.
    if (cls != editbuf.conj_class)
        std::snprintf(editbuf.conj_class, sizeof editbuf.conj_class, "%s", cls);
    show_class_examples(w, class_base, cls);
}

void adj_jpos_keiyoushi(WindowHandle w)
{
    // Both dependent groups are emptied as well as disabled, so no ending or class chosen earlier
    // stays checked under this part of speech.
    class_group_clear(w, class_base, 0);
    clear_radios(w, 481, 482);
    enable_range(w, 480, 482, 0);
}

void adj_jpos_keiyoudoshi(WindowHandle w)
{
    // The ending radios are only enabled here; the caller must check one of them, or adj_validate
    // will ask for it.
    class_group_clear(w, class_base, 0);
    enable_range(w, 480, 482, 1);
}

void adj_jpos_doshi(WindowHandle w)
{
    clear_radios(w, 481, 482);
    enable_range(w, 480, 482, 0);
    // The class group is two ranges, 460 to 467 and 470 to 476; 468 and 469 are left out.
    enable_range(w, class_base, class_base + 7, 1);
    enable_range(w, class_base + 10, class_base + 16, 1);
}

// The stored class and examples of a verb-translated sense.
void show_stored_class(WindowHandle w, Gpath *g, const char *text, const char *cls)
{
    // Text and class are recorded as a pair: choose_doshi and adj_validate compare the current
    // translation with editbuf.analysed before they reuse the class.
    std::snprintf(editbuf.analysed, sizeof editbuf.analysed, "%s", text);
    std::snprintf(editbuf.conj_class, sizeof editbuf.conj_class, "%s", cls);
    // The stored negative and passive are copied after this call and before the display, so a
    // stored form wins and an absent one leaves the buffer as it was.
    gen_jverb_forms(cls);
    int absent = 1;
    const char *neg = get_dd_value(g->fields, "M:MIZEN1", bl_g, &absent);
    if (!absent && neg)
        std::snprintf(editbuf.negative, form_text_size, "%s", neg);
    const char *pas = get_dd_value(g->fields, "M:MIZEN3", bl_g, &absent);
    if (!absent && pas)
        std::snprintf(editbuf.passive, form_text_size, "%s", pas);
    show_conj_class(w, cls);
}

void choose_keiyoudoshi(WindowHandle w)
{
    // Starts from ending 481 and lets the stored sense change it, but only in mode 2 and only if
    // that sense was itself KEIYOUDOSHI. For a stored KEIYOUSHI sense switched to this radio, 481
    // stays.
    adj_jpos_keiyoudoshi(w);
    int radio = 481;
    Gpath *g = dicedit.mode == 2 ? current_gpath() : nullptr;
    if (g) {
        int absent = 1;
        const char *jg = get_dd_value(g->fields, "JGINFL", bl_g, &absent);
        if (absent) {
            // Checking 481 before the message leaves the group with a valid choice although the
            // stored field is missing.
            check_radio_button(w, 481, 482, 481);
            missing_field(w, "JGINFL");
            return;
        }
        if (jg && std::strcmp(jg, "KEIYOUDOSHI") == 0) {
            const char *nk = get_dd_value(g->fields, "NKTYPE", bl_g, &absent);
            if (absent) {
                check_radio_button(w, 481, 482, 481);
                missing_field(w, "NKTYPE");
                return;
            }
            radio = nk && std::strcmp(nk, "KEIDO1") == 0 ? 481 : 482;
        }
    }
    check_radio_button(w, 481, 482, radio);
    char cls[conj_class_size];
    // The result and cls are dropped: on a click the guess does not undo the choice. adj_validate
    // repeats the call and does act on its result.
    if (read_yakugo(w, 421))
        guess_conj_class(w, editbuf.yakugo, cls, "KEIYOUDOSHI");
}

void choose_doshi(WindowHandle w)
{
    // Looks for a class in three places, in this order: the stored sense in mode 2 if it was
    // DOSHI, then the class remembered for the same translation, and last a new analysis. The
    // controls are enabled first, so they are usable even when the translation cannot be read.
    adj_jpos_doshi(w);
    if (!read_yakugo(w, 421))
        return;
    Gpath *g = dicedit.mode == 2 ? current_gpath() : nullptr;
    if (g) {
        int absent = 1;
        const char *jg = get_dd_value(g->fields, "JGINFL", bl_g, &absent);
        if (absent) {
            check_radio_button(w, 461, 467, 461);
            missing_field(w, "JGINFL");
            return;
        }
        if (jg && std::strcmp(jg, "DOSHI") == 0) {
            const char *nk = get_dd_value(g->fields, "NKTYPE", bl_g, &absent);
            if (absent || !nk) {
                check_radio_button(w, 461, 467, 461);
                missing_field(w, "NKTYPE");
                return;
            }
            // The text now in the edit, not g->text, is recorded as the analysed one, so the
            // comparison in adj_validate holds until the translation is edited again.
            show_stored_class(w, g, editbuf.yakugo, nk);
            return;
        }
    }
    if (std::strcmp(editbuf.yakugo, editbuf.analysed) == 0)
        show_conj_class(w, editbuf.conj_class);
    else
        work_out_conj_class(w, class_base);
}

void adj_init_new(WindowHandle w)
{
    // Must come before comparison_from_table, which puts its generated forms into these buffers
    // and shows them.
    clear_edit_buffers();
    show_headword_label(w, &adj_layout, 1);
    set_dlg_item_text(w, 421, "");
    comparison_from_table(w, &adj_forms);
    check_radio_button(w, 451, 453, 451);
    adj_jpos_keiyoushi(w);
    // The list carries no length; the closing 0 ends it, so new ids go before it.
    static const int off[] = {491, 492, 493, 0};
    enable_ids(w, off, 0);
}

// Steps 3 to 7 of showing a stored sense.
int adj_show_fields(WindowHandle w)
{
    // Returns 0 as soon as a required field is missing, after its message; controls set up to that
    // point stay as they are.
    if (!comparison_show(w, &adj_forms))
        return 0;
    Gpath *g = current_gpath();
    int absent = 1;
    const char *jg = g ? get_dd_value(g->fields, "JGINFL", bl_g, &absent) : nullptr;
    if (!g || absent || !jg)
        return missing_field(w, "JGINFL");
    // Handled before NKTYPE is looked at, because this part of speech is stored without a class
    // and must not raise the missing-field message.
    if (std::strcmp(jg, "KEIYOUSHI") == 0) {
        check_radio_button(w, 451, 453, 451);
        adj_jpos_keiyoushi(w);
        return 1;
    }
    const char *nk = get_dd_value(g->fields, "NKTYPE", bl_g, &absent);
    if (std::strcmp(jg, "KEIYOUDOSHI") == 0) {
        check_radio_button(w, 451, 453, 452);
        adj_jpos_keiyoudoshi(w);
        if (absent || !nk) {
            check_radio_button(w, 481, 482, 481);
            return missing_field(w, "NKTYPE");
        }
        check_radio_button(w, 481, 482, std::strcmp(nk, "KEIDO1") == 0 ? 481 : 482);
        return 1;
    }
    // Any JGINFL value other than the two tested above lands here and is shown as a verb.
    check_radio_button(w, 451, 453, 453);
    adj_jpos_doshi(w);
    if (absent || !nk)
        return missing_field(w, "NKTYPE");
    // Here g->text is the analysed text, since the sense is being shown as stored; choose_doshi
    // passes the edited text instead.
    show_stored_class(w, g, g->text, nk);
    return 1;
}

int adj_show_entry(WindowHandle w)
{
    enable_nav_buttons(w, &adj_layout);
    show_current_sense(w, &adj_layout);
    // For a copied sense the part of speech, class and ending controls are cleared and disabled,
    // and the function returns before any stored field is read. No missing-field message can
    // therefore come from adj_show_fields.
    if (show_origin(w, &adj_layout)) {
        lock_copied_sense(w, &adj_layout);
        comparison_lock(w, &adj_forms);
        clear_radios(w, 451, 453);
        enable_range(w, 450, 453, 0);
        class_group_clear(w, class_base, 0);
        clear_radios(w, 481, 482);
        enable_range(w, 480, 482, 0);
        return 1;
    }
    return adj_show_fields(w);
}

// ﾘｾｯﾄ in mode 2: the headword and the stored translation again, then the
// stored fields; the navigation, origin and read-only state stay.
int adj_reset_entry(WindowHandle w)
{
    show_current_sense(w, &adj_layout);
    return adj_show_fields(w);
}

int adj_validate(WindowHandle w)
{
    if (!require_yakugo(w, &adj_layout))
        return 0;
    if (!comparison_validate(w, &adj_forms))
        return 0;
    // Only receives the guessed class; validation uses the return value alone.
    char cls[conj_class_size];
    if (is_dlg_button_checked(w, 451))
        return guess_conj_class(w, editbuf.yakugo, cls, "KEIYOUSHI");
    if (is_dlg_button_checked(w, 452)) {
        if (!guess_conj_class(w, editbuf.yakugo, cls, "KEIYOUDOSHI"))
            return 0;
        // Needed because enabling the ending radios does not select one.
        if (!checked_radio(w, 481, 482)) {
            dicedit_box("項目指定エラー", "連体形の語尾を指定してください。", 0);
            return 0;
        }
        return 1;
    }
    if (is_dlg_button_checked(w, 453)) {
        // A verb passes only if the translation is unchanged since its class was recorded and a
        // class radio is checked. Otherwise the class is worked out and 0 is returned even if that
        // succeeds, so this attempt does not register and the user can look at the class first.
        if (std::strcmp(editbuf.yakugo, editbuf.analysed) == 0 && any_class_selected(w, class_base))
            return 1;
        work_out_conj_class(w, class_base);
        return 0;
    }
    dicedit_box("項目指定エラー", "訳語の品詞を指定してください。", 0);
    return 0;
}

int adj_build(WindowHandle w, Path *path, const char *jpos, const char *cls)
{
    // c points into the two local buffers, so the sense has to be built before this function
    // returns.
    ComparisonChoice c;
    char comparative[entry_form_size], superlative[entry_form_size];
    comparison_choice(w, &adj_forms, &c, comparative, superlative);
    return build_adj_sense(path, jpos, editbuf.yakugo, cls, &c);
}

int adj_build_keiyoushi(WindowHandle w, Path *path)
{
    // This part of speech has no class, hence the null pointer.
    return adj_build(w, path, "KEIYOUSHI", nullptr);
}

int adj_build_keiyoudoshi(WindowHandle w, Path *path)
{
    // The reverse of the mapping used for display: 481 is KEIDO1 and 482 is KEIDO2, with KEIDO1
    // also standing when neither is checked.
    return adj_build(w, path, "KEIYOUDOSHI", is_dlg_button_checked(w, 482) ? "KEIDO2" : "KEIDO1");
}

int adj_build_doshi(WindowHandle w, Path *path)
{
    return adj_build(w, path, "DOSHI", selected_conj_class(w, class_base));
}

int adj_register(WindowHandle w)
{
    // Each builder has the fixed signature register_entry takes, so the part of speech is chosen
    // here by picking the function. The verb builder is the fallback; adj_validate rejects a
    // dialog with none of the three checked.
    if (is_dlg_button_checked(w, 451))
        return register_entry(w, adj_build_keiyoushi);
    if (is_dlg_button_checked(w, 452))
        return register_entry(w, adj_build_keiyoudoshi);
    return register_entry(w, adj_build_doshi);
}

// Enter in the translation edit picks the part of speech from the ending.
std::intptr_t adj_yakugo_edit_proc(WindowHandle e, int msg, std::intptr_t wp, std::intptr_t lp)
{
    // Character 10 is a line feed (Ctrl+Enter); it is swallowed so that it never reaches the
    // default handling.
    if (msg == wm_char && wp == 10)
        return 1;
    if (msg != wm_char || wp != 13)
        return def_window_proc(e, msg, wp, lp);
    WindowHandle w = get_parent(e);
    if (!read_yakugo(w, 421))
        return 1;
    char pos[jpos_name_size];
    // If no part of speech can be guessed, the radio chosen before stays.
    if (guess_jpos(w, editbuf.yakugo, pos)) {
        if (!std::strcmp(pos, "KEIYOUSHI")) {
            check_radio_button(w, 451, 453, 451);
            adj_jpos_keiyoushi(w);
        } else if (!std::strcmp(pos, "KEIYOUDOSHI")) {
            check_radio_button(w, 451, 453, 452);
            adj_jpos_keiyoudoshi(w);
            // The guess gives no ending, so 481 is preselected.
            check_radio_button(w, 481, 482, 481);
        } else {
            check_radio_button(w, 451, 453, 453);
            adj_jpos_doshi(w);
        }
    }
    // A nonzero result from the class analysis consumes the Enter key; otherwise it goes on to the
    // default procedure. This also runs when nothing was guessed but 453 was already checked.
    if (is_dlg_button_checked(w, 453) && work_out_conj_class(w, class_base))
        return 1;
    return def_window_proc(e, msg, wp, lp);
}

void adj_open(WindowHandle w)
{
    // 447 and 449 are the typed comparative and superlative; 472 and 475 lie in the verb class
    // group and are made read-only below, so they only display.
    for (int id : {447, 449, 472, 475})
        send_dlg_item_message(w, id, em_limit_text, form_limit, 0);
    send_dlg_item_message(w, 472, em_set_readonly, 1, 0);
    send_dlg_item_message(w, 475, em_set_readonly, 1, 0);
    set_window_proc(get_dlg_item(w, 421), adj_yakugo_edit_proc);
}

int adj_command(WindowHandle w, int id, int code)
{
    if (code != bn_clicked)
        return 0;
    // The shared group gets the click first; it returns 0 for ids other than its three radios, and
    // the tests below then apply.
    if (comparison_command(w, &adj_forms, id))
        return 1;
    char cls[conj_class_size];
    if (id == 451) {
        adj_jpos_keiyoushi(w);
        if (read_yakugo(w, 421))
            guess_conj_class(w, editbuf.yakugo, cls, "KEIYOUSHI");
    } else if (id == 452) {
        choose_keiyoudoshi(w);
    } else if (id == 453) {
        choose_doshi(w);
    } else if (id >= 461 && id <= 467) {
        // The seven class radios, class_base + 1 to class_base + 7.
        choose_conj_class(w, class_base, 421, id);
    } else {
        return 0;
    }
    return 1;
}

// Defined after the handlers it names, while they refer to it too, which is why it is declared at
// the top. The initialisers are positional and must keep the member order of EntryDialogLayout.
const EntryDialogLayout adj_layout = {
    930,
    421,
    411,
    412,
    433,
    490,
    491,
    492,
    493,
    485,
    55,
    adj_init_new,
    adj_show_entry,
    adj_reset_entry,
    adj_validate,
    adj_register,
    adj_open,
    adj_command,
    nullptr,
};

}  // namespace

std::intptr_t adj_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    return entry_frame_proc(&adj_layout, w, msg, wp, lp);
}
