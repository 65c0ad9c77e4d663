// Dialog 920: one verb sense, with the conjugation class of its translation.
#include <cstdio>
#include <cstring>

#include "dicteditor/conj_class_group.h"
#include "dicteditor/dicedit_dialog.h"
#include "dicteditor/edit_text.h"
#include "dicteditor/entry_frame.h"

namespace {

// Edits one verb sense: its four English forms, its sentence pattern and the Japanese conjugation
// class of its translation. The class belongs to one translation text, and editbuf.analysed holds
// that text; while the edit differs from it, registering works the class out and shows it instead
// of storing. verb_pre_register makes this check first, verb_validate repeats it together with the
// other fields, and verb_register then picks a builder by the pattern radio. Pressing Enter in the
// translation edit leads to the same analysis.
extern const EntryDialogLayout verb_layout;
// The class radios are class_base + 1 to class_base + 7, that is 361 to 367; the class helpers
// take this base.
constexpr int class_base = 360;
// Index i means the same form in form_edits, form_messages, editbuf.verb_form and
// verb_form_fields, so their orders must stay equal.
const int form_edits[4] = {342, 344, 346, 348};
const char *const form_messages[4] = {
    "活用形（三単現形）を入力してください。", "活用形（現在分詞形）を入力してください。",
    "活用形（過去形）を入力してください。", "活用形（過去分詞形）を入力してください。"};

// The class display: the class's radio and the examples; the callers set the
// conjugation class themselves.
void verb_show_class(WindowHandle w, const char *cls) { show_class_examples(w, class_base, cls); }

bool differs_from_analysed() { return std::strcmp(editbuf.yakugo, editbuf.analysed) != 0; }

void show_forms(WindowHandle w)
{
    for (int i = 0; i < 4; ++i)
        set_dlg_item_text(w, form_edits[i], editbuf.verb_form[i]);
}

// The buffers are cleared before gen_verb_forms fills the forms. No class radio is set, since the
// class follows from a translation that has not been entered yet; the pattern starts at 352.
void verb_init_new(WindowHandle w)
{
    clear_edit_buffers();
    show_headword_label(w, &verb_layout, 1);
    set_dlg_item_text(w, 321, "");
    gen_verb_forms();
    show_forms(w);
    check_radio_button(w, 351, 352, 352);
    clear_radios(w, 361, 367);
    set_dlg_item_text(w, 372, "");
    set_dlg_item_text(w, 375, "");
    static const int off[] = {391, 392, 393, 0};
    enable_ids(w, off, 0);
}

// Steps 3 to 6 of showing a stored sense.
int verb_show_fields(WindowHandle w)
{
    Path *p = dicedit.current;
    // Generated forms are laid down first and a stored form then replaces its own. An absent form
    // field is normal and leaves the generated form.
    gen_verb_forms();
    int absent = 1;
    for (int i = 0; i < 4; ++i) {
        const char *f = get_dd_value(p->fields, verb_form_fields[i], bl_s, &absent);
        if (!absent && f)
            std::snprintf(editbuf.verb_form[i], form_text_size, "%s", f);
    }
    show_forms(w);
    const char *vp = get_dd_value(p->fields, "VP", bl_s, &absent);
    if (absent)
        return missing_field(w, "VP");
    // "02A" is the VP of tmpl_verb_intransitive; any other value shows 352.
    check_radio_button(w, 351, 352, vp && std::strcmp(vp, "02A") == 0 ? 351 : 352);
    Gpath *g = current_gpath();
    const char *nk = g ? get_dd_value(g->fields, "NKTYPE", bl_g, &absent) : nullptr;
    if (!g || absent || !nk)
        return missing_field(w, "NKTYPE");
    // The six names map to 361 to 366, index 0 giving 360 + 1 + 0 = 361. A class outside the table
    // keeps 367.
    int radio = 367;
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(nk, conj_class_names[i]) == 0)
            radio = class_base + 1 + i;
    check_radio_button(w, 361, 367, radio);
    // Records the stored text as already analysed, so an unchanged translation can be registered
    // without working its class out again.
    std::snprintf(editbuf.analysed, sizeof editbuf.analysed, "%s", g->text);
    std::snprintf(editbuf.conj_class, sizeof editbuf.conj_class, "%s", nk);
    // Generates the Japanese forms from the class before the stored M:MIZEN1 and M:MIZEN3 are
    // read, because those override the generated negative and passive.
    gen_jverb_forms(nk);
    const char *neg = get_dd_value(g->fields, "M:MIZEN1", bl_g, &absent);
    if (!absent && neg)
        std::snprintf(editbuf.negative, form_text_size, "%s", neg);
    const char *pas = get_dd_value(g->fields, "M:MIZEN3", bl_g, &absent);
    if (!absent && pas)
        std::snprintf(editbuf.passive, form_text_size, "%s", pas);
    verb_show_class(w, nk);
    // Set again after the class display, which sets a radio as well, so that the one found above
    // stands, including 367 for an unlisted class.
    check_radio_button(w, 361, 367, radio);
    return 1;
}

int verb_show_entry(WindowHandle w)
{
    enable_nav_buttons(w, &verb_layout);
    show_current_sense(w, &verb_layout);
    // A read-only sense is shown with its forms, pattern and class emptied and disabled, and its
    // stored fields are not read.
    if (show_origin(w, &verb_layout)) {
        lock_copied_sense(w, &verb_layout);
        for (int id : form_edits)
            set_dlg_item_text(w, id, "");
        enable_range(w, 340, 348, 0);
        clear_radios(w, 351, 352);
        enable_range(w, 350, 352, 0);
        class_group_clear(w, class_base, 0);
        return 1;
    }
    return verb_show_fields(w);
}

// ﾘｾｯﾄ in mode 2: the headword and the stored translation again, then the
// stored fields; the navigation, origin and read-only state stay.
int verb_reset_entry(WindowHandle w)
{
    show_current_sense(w, &verb_layout);
    return verb_show_fields(w);
}

// Returns 0 both after an error message and after working out a class; in the second case the user
// sees the result and presses 登録 again.
int verb_validate(WindowHandle w)
{
    if (!require_yakugo(w, &verb_layout))
        return 0;
    for (int i = 0; i < 4; ++i)
        if (edit_blank(w, form_edits[i])) {
            dicedit_box("項目指定エラー", form_messages[i], 0);
            set_dlg_item_text(w, form_edits[i], "");
            set_focus(get_dlg_item(w, form_edits[i]));
            return 0;
        }
    if (!checked_radio(w, 351, 352)) {
        dicedit_box("項目指定エラー", "構文形を指定してください。", 0);
        return 0;
    }
    // The translation changed after the last analysis, so the class shown belongs to another text
    // and must not be registered with this one.
    if (differs_from_analysed()) {
        work_out_conj_class(w, class_base);
        return 0;
    }
    // The text matches the last analysis, but a class radio is still required; without one the
    // class is worked out and this press ends.
    if (any_class_selected(w, class_base))
        return 1;
    work_out_conj_class(w, class_base);
    return 0;
}

// 登録 before validation: a translation not analysed yet is worked out and
// shown first, and nothing is registered by this press.
int verb_pre_register(WindowHandle w)
{
    // In mode 1 a selected class goes straight on to validation, which reads the translation
    // itself and still catches a changed text.
    if (dicedit.mode == 1 && any_class_selected(w, class_base))
        return 1;
    if (!require_yakugo(w, &verb_layout))
        return 0;
    // Outside mode 1, a translation equal to the stored one is not analysed at this point;
    // verb_validate makes its own comparison afterwards.
    if (differs_from_analysed() &&
        (dicedit.mode == 1 || std::strcmp(editbuf.yakugo, current_yakugo()) != 0)) {
        work_out_conj_class(w, class_base);
        return 0;
    }
    return 1;
}

// The forms come from the edits and the class from the radios, so the user's last changes count;
// the generated defaults go along for comparison.
int verb_build(WindowHandle w, Path *path, int transitive)
{
    char typed[verb_form_count][entry_form_size];
    for (int i = 0; i < verb_form_count; ++i)
        get_dlg_item_text(w, form_edits[i], typed[i], entry_form_size);
    return build_verb_sense(path, transitive, editbuf.yakugo, selected_conj_class(w, class_base),
                            typed, editbuf.verb_form_default);
}

// register_entry accepts a builder with only a window and a path, so the transitive flag is fixed
// by these two wrappers.
int verb_build_intransitive(WindowHandle w, Path *path) { return verb_build(w, path, 0); }
int verb_build_transitive(WindowHandle w, Path *path) { return verb_build(w, path, 1); }

int verb_register(WindowHandle w)
{
    return register_entry(w, is_dlg_button_checked(w, 351) ? verb_build_intransitive
                                                           : verb_build_transitive);
}

// Enter in the translation edit works the class out at once.
std::intptr_t verb_yakugo_edit_proc(WindowHandle e, int msg, std::intptr_t wp, std::intptr_t lp)
{
    // A line feed is swallowed so that it does not reach the edit's own handling.
    if (msg == wm_char && wp == 10)
        return 1;
    if (msg == wm_char && wp == 13) {
        WindowHandle w = get_parent(e);
        // An empty translation swallows Enter without a message.
        if (!read_yakugo(w, 321))
            return 1;
        if (differs_from_analysed() && work_out_conj_class(w, class_base))
            return 1;
        // A refused translation, or one already worked out: the edit takes
        // the key.
        return def_window_proc(e, msg, wp, lp);
    }
    return def_window_proc(e, msg, wp, lp);
}

// 372 and 375 show examples only and are made read-only. The translation edit gets its own
// procedure so that Enter can be caught there.
void verb_open(WindowHandle w)
{
    for (int id : form_edits)
        send_dlg_item_message(w, id, em_limit_text, form_limit, 0);
    send_dlg_item_message(w, 372, em_limit_text, form_limit, 0);
    send_dlg_item_message(w, 375, em_limit_text, form_limit, 0);
    send_dlg_item_message(w, 372, em_set_readonly, 1, 0);
    send_dlg_item_message(w, 375, em_set_readonly, 1, 0);
    set_window_proc(get_dlg_item(w, 321), verb_yakugo_edit_proc);
}

// Only clicks on the seven class radios are handled. The pattern radios 351 and 352 are read when
// the sense is validated and registered.
int verb_command(WindowHandle w, int id, int code)
{
    if (code != bn_clicked || id < 361 || id > 367)
        return 0;
    choose_conj_class(w, class_base, 321, id);
    return 1;
}

// Positional, in the member order of EntryDialogLayout. The last member is set here because
// registering a verb may stop before validation.
const EntryDialogLayout verb_layout = {
    920,
    321,
    311,
    312,
    332,
    390,
    391,
    392,
    393,
    380,
    54,
    verb_init_new,
    verb_show_entry,
    verb_reset_entry,
    verb_validate,
    verb_register,
    verb_open,
    verb_command,
    verb_pre_register,
};

}  // namespace

std::intptr_t verb_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    return entry_frame_proc(&verb_layout, w, msg, wp, lp);
}
