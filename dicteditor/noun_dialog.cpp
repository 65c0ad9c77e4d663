// Dialog 910: one noun sense.
#include <cstdio>
#include <cstring>

#include "dicteditor/dicedit_dialog.h"
#include "dicteditor/edit_text.h"
#include "dicteditor/entry_frame.h"

namespace {

// The meaning-class radios, in the order of noun_meanings.
const int meaning_radios[noun_meaning_count] = {251, 252, 253, 254, 255, 256};

// The index in noun_meanings is also the index in meaning_radios, so both tables must keep the
// same order. A null or unknown AKO gives 252, the radio that a new entry starts with.
int meaning_radio_of(const char *ako)
{
    for (int i = 0; i < noun_meaning_count; ++i)
        if (ako && std::strcmp(ako, noun_meanings[i].ako) == 0)
            return meaning_radios[i];
    return 252;
}

// The generated plural is always made first, since noun_build_countable later passes it along with
// the typed one. A stored M:PL replaces only the text shown, not plural_default; an absent M:PL is
// normal and leaves the generated plural in the edit.
void show_plural(WindowHandle w)
{
    gen_noun_plural(editbuf.plural_default);
    std::memcpy(editbuf.plural, editbuf.plural_default, form_text_size);
    if (dicedit.mode == 2 && dicedit.current) {
        int absent = 1;
        const char *pl = get_dd_value(dicedit.current->fields, "M:PL", bl_s, &absent);
        if (!absent && pl)
            std::snprintf(editbuf.plural, form_text_size, "%s", pl);
    }
    enable_window(get_dlg_item(w, 240), 1);
    enable_window(get_dlg_item(w, 241), 1);
    set_dlg_item_text(w, 241, editbuf.plural);
}

// Typed text is dropped here. When 231 is chosen again, show_plural fills the edit from the stored
// or generated plural, not from what was typed before.
void no_plural(WindowHandle w)
{
    enable_window(get_dlg_item(w, 240), 0);
    set_dlg_item_text(w, 241, "");
    enable_window(get_dlg_item(w, 241), 0);
}

// Declared ahead because the callbacks below pass its address, while its initialiser at the end
// names those callbacks.
extern const EntryDialogLayout noun_layout;

// A new noun starts as countable, with the generated plural and meaning radio 252. No stored M:PL
// is looked up, as there is no stored sense yet; delete, previous and next are off for the same
// reason.
void noun_init_new(WindowHandle w)
{
    show_headword_label(w, &noun_layout, 1);
    set_dlg_item_text(w, 216, "");
    check_radio_button(w, 231, 232, 231);
    check_radio_button(w, 251, 256, 252);
    static const int off[] = {261, 270, 271, 0};
    enable_ids(w, off, 0);
    gen_noun_plural(editbuf.plural_default);
    std::memcpy(editbuf.plural, editbuf.plural_default, form_text_size);
    enable_window(get_dlg_item(w, 240), 1);
    enable_window(get_dlg_item(w, 241), 1);
    set_dlg_item_text(w, 241, editbuf.plural);
}

// Steps shared by show and reset: countability, then the meaning class.
int noun_show_fields(WindowHandle w)
{
    Path *p = dicedit.current;
    int absent = 1;
    // "C" shows the plural group and any other value counts as uncountable. An absent field is an
    // error and ends the display before the meaning class is touched.
    const char *cnt = get_dd_value(p->fields, "CNT", bl_s, &absent);
    if (absent)
        return missing_field(w, "CNT");
    if (cnt && std::strcmp(cnt, "C") == 0) {
        check_radio_button(w, 231, 232, 231);
        show_plural(w);
    } else {
        check_radio_button(w, 231, 232, 232);
        no_plural(w);
    }
    // Looked up with bl_c because AKO is a c side field, unlike CNT.
    const char *ako = get_dd_value(p->fields, "AKO", bl_c, &absent);
    if (absent)
        return missing_field(w, "AKO");
    check_radio_button(w, 251, 256, meaning_radio_of(ako));
    return 1;
}

int noun_show_entry(WindowHandle w)
{
    enable_nav_buttons(w, &noun_layout);
    show_current_sense(w, &noun_layout);
    int absent = 1;
    // An absent TRANS is the ordinary case and no error. The value "N" is what
    // AddNonTranslationWord writes for a word that is to stay untranslated.
    const char *trans = get_dd_value(dicedit.current->fields, "TRANS", bl_s, &absent);
    bool no_translation = !absent && trans && std::strcmp(trans, "N") == 0;
    set_dlg_item_text(w, 223, no_translation ? "(非翻訳語)" : "");
    // show_origin stands first in the condition so that it runs for a non-translation word too;
    // with the operands swapped, the short circuit would skip it and its label.
    if (show_origin(w, &noun_layout) || no_translation) {
        lock_copied_sense(w, &noun_layout);
        clear_radios(w, 231, 232);
        clear_radios(w, 251, 256);
        set_dlg_item_text(w, 241, "");
        static const int off[] = {230, 240, 250, 231, 232, 241, 0};
        enable_ids(w, off, 0);
        enable_range(w, 251, 256, 0);
        return 1;
    }
    return noun_show_fields(w);
}

// ﾘｾｯﾄ in mode 2: the headword and the stored translation again, then the
// stored fields; the navigation, origin and read-only state stay.
int noun_reset_entry(WindowHandle w)
{
    show_current_sense(w, &noun_layout);
    return noun_show_fields(w);
}

// Leaves the results in editbuf.kind and editbuf.meaning, which registration uses afterwards.
// Returns 0 after the first message.
int noun_validate(WindowHandle w)
{
    if (!require_yakugo(w, &noun_layout))
        return 0;
    if (is_dlg_button_checked(w, 231)) {
        editbuf.kind = 0;
    } else if (is_dlg_button_checked(w, 232)) {
        editbuf.kind = 1;
    } else {
        dicedit_box("項目指定エラー", "可算性を指定してください。", 0);
        return 0;
    }
    // Only a countable noun needs a plural; for an uncountable one no_plural has emptied and
    // disabled the edit.
    if (editbuf.kind == 0 && edit_blank(w, 241)) {
        dicedit_box("項目指定エラー", "複数形を入力してください。", 0);
        set_dlg_item_text(w, 241, "");
        set_focus(get_dlg_item(w, 241));
        return 0;
    }
    // Emptied first because an empty meaning is the test for "no radio checked"; a word left from
    // an earlier press would otherwise pass.
    editbuf.meaning[0] = 0;
    for (int i = 0; i < noun_meaning_count; ++i)
        if (is_dlg_button_checked(w, meaning_radios[i]))
            std::snprintf(editbuf.meaning, sizeof editbuf.meaning, "%s", noun_meanings[i].word);
    if (!editbuf.meaning[0]) {
        dicedit_box("項目指定エラー", "意味分類を指定してください。", 0);
        return 0;
    }
    return 1;
}

// Hands over both the typed and the generated plural, so the builder can tell a changed form from
// the default one.
int noun_build_countable(WindowHandle w, Path *path)
{
    char typed[entry_form_size];
    get_dlg_item_text(w, 241, typed, sizeof typed);
    return build_noun_sense(path, 1, editbuf.yakugo, editbuf.meaning, typed,
                            editbuf.plural_default);
}

int noun_build_uncountable(WindowHandle, Path *path)
{
    return build_noun_sense(path, 0, editbuf.yakugo, editbuf.meaning, nullptr, nullptr);
}

// Chooses by editbuf.kind, not by the radios, so noun_validate must have run for this press.
int noun_register(WindowHandle w)
{
    return register_entry(w, editbuf.kind == 0 ? noun_build_countable : noun_build_uncountable);
}

// Empties both plural buffers before the first display and limits how much can be typed into the
// plural edit.
void noun_open(WindowHandle w)
{
    editbuf.plural[0] = editbuf.plural_default[0] = 0;
    send_dlg_item_message(w, 241, em_limit_text, form_limit, 0);
}

// Returns 1 only for the two countability radios; the meaning radios need no action when clicked
// and are read at validation.
int noun_command(WindowHandle w, int id, int code)
{
    if (code != bn_clicked)
        return 0;
    if (id == 231)
        show_plural(w);
    else if (id == 232)
        no_plural(w);
    else
        return 0;
    return 1;
}

// Positional, in the member order of EntryDialogLayout. After the template id come the translation
// edit, headword, dots and origin ids, then the five buttons and the help context.
const EntryDialogLayout noun_layout = {
    910,
    216,
    211,
    212,
    222,
    260,
    261,
    270,
    271,
    280,
    53,
    noun_init_new,
    noun_show_entry,
    noun_reset_entry,
    noun_validate,
    noun_register,
    noun_open,
    noun_command,
    nullptr,
};

}  // namespace

std::intptr_t noun_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    return entry_frame_proc(&noun_layout, w, msg, wp, lp);
}
