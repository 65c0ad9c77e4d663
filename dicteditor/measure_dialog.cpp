// Dialog 950: one sense of a unit of measure.
#include <cstdio>
#include <cstring>

#include "dicteditor/dicedit_dialog.h"
#include "dicteditor/edit_text.h"
#include "dicteditor/entry_frame.h"

namespace {

// Drives the dialog for one unit of measure, which is either a symbol with a position or a
// spelled-out word with a quantity class. The callbacks here are gathered in measure_layout and
// handed to entry_frame_proc, which runs the dialog. use_kind keeps the two radio groups
// exclusive, both when the user clicks a kind and when a stored sense is shown. Validation makes
// sure that the radio needed by the chosen kind is set, and registration then reads the radios to
// pick one of three builders. The layout is declared ahead because the callbacks pass its address
// while its initialiser names them.
extern const EntryDialogLayout measure_layout;

// One kind chosen: its group (label and two radios from `on`) in use with
// `pick` selected, the other group's radios cleared and off.
void use_kind(WindowHandle w, int kind, int on, int pick, int off)
{
    // With kind 641, on 650, pick 651 and off 660, controls 650 to 652 are enabled with 651
    // checked, while 661 and 662 are cleared and 660 to 662 disabled. The ids must keep this
    // spacing: a label followed directly by its two radios.
    check_radio_button(w, 641, 642, kind);
    enable_range(w, on, on + 2, 1);
    check_radio_button(w, on + 1, on + 2, pick);
    clear_radios(w, off + 1, off + 2);
    enable_range(w, off, off + 2, 0);
}

// 記号・略号: the position group in use; つづり: the quantity class.
void symbol_kind(WindowHandle w, int position) { use_kind(w, 641, 650, position, 660); }
void spelled_kind(WindowHandle w, int quantity) { use_kind(w, 642, 660, quantity, 650); }

// A new sense starts as a symbol with radio 651. Delete, previous and next are switched off
// because they act on a stored sense.
void measure_init_new(WindowHandle w)
{
    show_headword_label(w, &measure_layout, 1);
    set_dlg_item_text(w, 621, "");
    symbol_kind(w, 651);
    static const int off[] = {691, 692, 693, 0};
    enable_ids(w, off, 0);
}

// Needs a current path. Returns 1, or the 0 of missing_field at the first absent field, by which
// time part of the dialog may already have been updated.
int measure_show_fields(WindowHandle w)
{
    Path *p = dicedit.current;
    int absent = 1;
    const char *sub = get_dd_value(p->fields, "ESUBCAT", bl_s, &absent);
    if (absent)
        return missing_field(w, "ESUBCAT");
    // NLBL is the ESUBCAT of both symbol templates; whatever else is stored is shown as the
    // spelled kind.
    if (sub && std::strcmp(sub, "NLBL") == 0) {
        check_radio_button(w, 641, 642, 641);
        const char *infl = get_dd_value(p->fields, "ESUBINFL", bl_s, &absent);
        if (absent)
            return missing_field(w, "ESUBINFL");
        // Only UNITAN selects 651; another value, or none, selects 652.
        symbol_kind(w, infl && std::strcmp(infl, "UNITAN") == 0 ? 651 : 652);
        return 1;
    }
    check_radio_button(w, 641, 642, 642);
    // The symbol group is turned off before QID is looked up, so it is also off when that field is
    // absent.
    clear_radios(w, 651, 652);
    enable_range(w, 650, 652, 0);
    const char *qid = get_dd_value(p->fields, "QID", bl_c, &absent);
    if (absent)
        return missing_field(w, "QID");
    spelled_kind(w, qid && std::strcmp(qid, "2") == 0 ? 661 : 662);
    return 1;
}

int measure_show_entry(WindowHandle w)
{
    enable_nav_buttons(w, &measure_layout);
    show_current_sense(w, &measure_layout);
    // A read-only sense returns before its fields are read, so an absent ESUBCAT or QID raises no
    // message for it. All three radio groups are emptied and disabled.
    if (show_origin(w, &measure_layout)) {
        lock_copied_sense(w, &measure_layout);
        clear_radios(w, 641, 642);
        clear_radios(w, 651, 652);
        clear_radios(w, 661, 662);
        enable_range(w, 640, 642, 0);
        enable_range(w, 650, 652, 0);
        enable_range(w, 660, 662, 0);
        return 1;
    }
    return measure_show_fields(w);
}

// ﾘｾｯﾄ in mode 2: the headword and the stored translation again, then the
// stored fields; the navigation, origin and read-only state stay.
int measure_reset_entry(WindowHandle w)
{
    show_current_sense(w, &measure_layout);
    return measure_show_fields(w);
}

// Checks run in a fixed order and stop at the first failure, so one press gives at most one
// message. Only the group that belongs to the chosen kind is checked.
int measure_validate(WindowHandle w)
{
    if (!require_yakugo(w, &measure_layout))
        return 0;
    if (is_dlg_button_checked(w, 641)) {
        editbuf.kind = 0;
    } else if (is_dlg_button_checked(w, 642)) {
        editbuf.kind = 1;
    } else {
        dicedit_box("項目指定エラー", "表記の種類を指定してください。", 0);
        return 0;
    }
    if (editbuf.kind == 0 && !checked_radio(w, 651, 652)) {
        dicedit_box("項目指定エラー", "出現位置を指定してください。", 0);
        return 0;
    }
    if (editbuf.kind == 1 && !checked_radio(w, 661, 662)) {
        dicedit_box("項目指定エラー", "数量の分類を指定してください。", 0);
        return 0;
    }
    return 1;
}

int measure_build_symbol_after(WindowHandle, Path *path)
{
    return apply_entry_template(path, tmpl_unit_after, editbuf.yakugo);
}

int measure_build_symbol_before(WindowHandle, Path *path)
{
    return apply_entry_template(path, tmpl_unit_before, editbuf.yakugo);
}

// The template always writes QID "2"; when 662 is checked, the value is then set to "1". The order
// matters, since the template creates the field list that set_dd_value works on.
int measure_build_spelled(WindowHandle w, Path *path)
{
    if (apply_entry_template(path, tmpl_unit_spelled, editbuf.yakugo) < 0)
        return -1;
    if (is_dlg_button_checked(w, 662) && set_dd_value(path->fields, "QID", bl_c, "1") < 0)
        return -1;
    return 1;
}

// Relies on measure_validate having run: an unchecked 651 is taken to mean 652, and an unchecked
// 641 to mean the spelled kind.
int measure_register(WindowHandle w)
{
    if (is_dlg_button_checked(w, 641))
        return register_entry(w, is_dlg_button_checked(w, 651) ? measure_build_symbol_after
                                                               : measure_build_symbol_before);
    return register_entry(w, measure_build_spelled);
}

// Choosing a kind sets its group to the first radio again, so a click on 641 while 652 is selected
// goes back to 651.
int measure_command(WindowHandle w, int id, int code)
{
    if (code != bn_clicked)
        return 0;
    if (id == 641)
        symbol_kind(w, 651);
    else if (id == 642)
        spelled_kind(w, 661);
    else
        return 0;
    return 1;
}

// The initialiser is positional and must follow the member order of EntryDialogLayout. The two
// null members are the opening steps and the step before validation, neither of which this dialog
// has.
const EntryDialogLayout measure_layout = {
    950,
    621,
    611,
    612,
    632,
    690,
    691,
    692,
    693,
    680,
    57,
    measure_init_new,
    measure_show_entry,
    measure_reset_entry,
    measure_validate,
    measure_register,
    nullptr,
    measure_command,
    nullptr,
};

}  // namespace

std::intptr_t measure_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    return entry_frame_proc(&measure_layout, w, msg, wp, lp);
}
