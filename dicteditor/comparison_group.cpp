// The comparison group of the adjective and adverb dialogs.
#include "dicteditor/comparison_group.h"

#include <cstdio>
#include <cstring>

#include "dicteditor/edit_text.h"
#include "dicteditor/entry_frame.h"

namespace {

// Keeps the three comparison radios, the two form edits and the form buffers in editbuf in step
// for whichever dialog passes its control ids in a ComparisonGroup. A click, a stored ESUBINFL or
// a table lookup leads to one of three states: "more" and "most" forms that cannot be edited, -er
// and -est forms that can, or empty disabled edits. The -er and -est forms come from the group's
// own generate function. On registration the state is read back from the controls, after
// validation has made sure a radio is checked.
void show_forms(WindowHandle w, const ComparisonGroup *g, int readonly)
{
    enable_range(w, g->forms_first, g->forms_last, 1);
    set_dlg_item_text(w, g->comparative, editbuf.comparative);
    set_dlg_item_text(w, g->superlative, editbuf.superlative);
    send_dlg_item_message(w, g->comparative, em_set_readonly, readonly, 0);
    send_dlg_item_message(w, g->superlative, em_set_readonly, readonly, 0);
}

}  // namespace

void comparison_more(WindowHandle w, const ComparisonGroup *g)
{
    // For the headword "careful" the edits show "more careful" and "most careful"; a result longer
    // than the buffer is cut off by snprintf.
    std::snprintf(editbuf.comparative, form_text_size, "more %s", dicedit.headword);
    std::snprintf(editbuf.superlative, form_text_size, "most %s", dicedit.headword);
    show_forms(w, g, 1);
}

void comparison_er(WindowHandle w, const ComparisonGroup *g)
{
    // Rule forms are generated first and stored ones laid over them, so in mode 2 a sense with
    // only M:COM stored keeps the generated superlative. Only the shown forms are replaced here,
    // not the defaults that comparison_choice passes on.
    g->generate("ALL", 1);
    if (dicedit.mode == 2 && dicedit.current) {
        int absent = 1;
        const char *com = get_dd_value(dicedit.current->fields, "M:COM", bl_s, &absent);
        if (!absent && com)
            std::snprintf(editbuf.comparative, form_text_size, "%s", com);
        const char *sup = get_dd_value(dicedit.current->fields, "M:SUP", bl_s, &absent);
        if (!absent && sup)
            std::snprintf(editbuf.superlative, form_text_size, "%s", sup);
    }
    show_forms(w, g, 0);
}

void comparison_none(WindowHandle w, const ComparisonGroup *g)
{
    // The edits are emptied but editbuf is not touched; the other two states refill the buffers
    // when they are chosen.
    set_dlg_item_text(w, g->comparative, "");
    set_dlg_item_text(w, g->superlative, "");
    enable_range(w, g->forms_first, g->forms_last, 0);
}

int comparison_from_table(WindowHandle w, const ComparisonGroup *g)
{
    enable_range(w, g->forms_first, g->forms_last, 1);
    // An earlier "more" state may have left the edits read-only, so this is reset even if the
    // lookup fails.
    send_dlg_item_message(w, g->comparative, em_set_readonly, 0, 0);
    send_dlg_item_message(w, g->superlative, em_set_readonly, 0, 0);
    clear_radios(w, g->more, g->none);
    // Only a result of 1 selects -er. Otherwise all three radios stay clear with empty, enabled
    // edits, and comparison_validate insists on a choice.
    if (g->generate("ALL", 0) == 1) {
        check_radio_button(w, g->more, g->none, g->er);
        show_forms(w, g, 0);
        return 1;
    }
    set_dlg_item_text(w, g->comparative, "");
    set_dlg_item_text(w, g->superlative, "");
    return 0;
}

int comparison_show(WindowHandle w, const ComparisonGroup *g)
{
    int absent = 1;
    const char *infl = get_dd_value(dicedit.current->fields, "ESUBINFL", bl_s, &absent);
    // Nothing has been changed in the group at this point. A field that is present with a null or
    // unknown value is not an error; it is shown as "no comparison".
    if (absent)
        return missing_field(w, "ESUBINFL");
    enable_range(w, g->forms_first, g->forms_last, 1);
    if (infl && std::strcmp(infl, "MORE") == 0) {
        check_radio_button(w, g->more, g->none, g->more);
        comparison_more(w, g);
    } else if (infl && std::strcmp(infl, "ALL") == 0) {
        check_radio_button(w, g->more, g->none, g->er);
        comparison_er(w, g);
    } else {
        check_radio_button(w, g->more, g->none, g->none);
        comparison_none(w, g);
    }
    return 1;
}

void comparison_lock(WindowHandle w, const ComparisonGroup *g)
{
    // Clearing the radios as well as disabling them avoids showing a comparison that was not read
    // from this sense.
    clear_radios(w, g->more, g->none);
    set_dlg_item_text(w, g->comparative, "");
    set_dlg_item_text(w, g->superlative, "");
    enable_window(get_dlg_item(w, g->type_label), 0);
    enable_range(w, g->more, g->none, 0);
    enable_range(w, g->forms_first, g->forms_last, 0);
}

int comparison_validate(WindowHandle w, const ComparisonGroup *g)
{
    if (!checked_radio(w, g->more, g->none)) {
        dicedit_box("項目指定エラー", "見出し語の活用の型を指定してください。", 0);
        return 0;
    }
    // Only the -er forms are typed by the user; the "more" forms are generated and read-only, and
    // "none" has no forms, so both pass without a text check.
    if (!is_dlg_button_checked(w, g->er))
        return 1;
    const struct {
        int id;
        const char *text;
    } forms[2] = {{g->comparative, "活用形（比較級）を入力してください。"},
                  {g->superlative, "活用形（最上級）を入力してください。"}};
    // Stops at the first blank form, comparative before superlative. The edit is emptied, which
    // removes typed spaces, and gets the focus.
    for (const auto &f : forms)
        if (edit_blank(w, f.id)) {
            dicedit_box("項目指定エラー", f.text, 0);
            set_dlg_item_text(w, f.id, "");
            set_focus(get_dlg_item(w, f.id));
            return 0;
        }
    return 1;
}

void comparison_choice(WindowHandle w, const ComparisonGroup *g, ComparisonChoice *c,
                       char *comparative, char *superlative)
{
    // Kind 2 is no comparison, 1 is -er and -est, and 0 is "more", which is also the result when
    // no radio is checked.
    c->kind = is_dlg_button_checked(w, g->none) ? 2 : is_dlg_button_checked(w, g->er) ? 1 : 0;
    get_dlg_item_text(w, g->comparative, comparative, entry_form_size);
    get_dlg_item_text(w, g->superlative, superlative, entry_form_size);
    // c only borrows its pointers: the caller's buffers must live as long as it is used, and the
    // defaults point straight into editbuf.
    c->comparative = comparative;
    c->superlative = superlative;
    c->comparative_default = editbuf.comparative_default;
    c->superlative_default = editbuf.superlative_default;
}

int comparison_command(WindowHandle w, const ComparisonGroup *g, int id)
{
    // Acts on the id alone, so the caller must already have made sure that it is a click.
    if (id == g->more)
        comparison_more(w, g);
    else if (id == g->er)
        comparison_er(w, g);
    else if (id == g->none)
        comparison_none(w, g);
    else
        return 0;
    return 1;
}
