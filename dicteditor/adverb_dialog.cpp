// Dialog 940: one adverb sense.
#include "dicteditor/comparison_group.h"
#include "dicteditor/conj_guess.h"
#include "dicteditor/dicedit_dialog.h"
#include "dicteditor/edit_text.h"
#include "dicteditor/entry_frame.h"

namespace {

// Runs a dialog whose only choice besides the translation is the comparison of the headword, so
// nearly all the work goes to the shared comparison group with the ids in adv_forms. The entry
// frame calls the handlers through adv_layout. Generated forms travel through the global editbuf,
// and the typed ones are read back only when adv_build makes the sense.
extern const EntryDialogLayout adv_layout;
const ComparisonGroup adv_forms = {540, 541, 542, 543, 550, 554, 552, 554, gen_adv_forms};

void adv_init_new(WindowHandle w)
{
    show_headword_label(w, &adv_layout, 1);
    set_dlg_item_text(w, 521, "");
    // An uninflected adverb starts with "no comparison" checked. For others the table decides, and
    // if the headword is not listed no radio is checked, so adv_validate will demand a choice.
    if (is_uninflected_adverb(dicedit.headword)) {
        clear_radios(w, 541, 543);
        check_radio_button(w, 541, 543, 543);
        comparison_none(w, &adv_forms);
    } else {
        comparison_from_table(w, &adv_forms);
    }
    static const int off[] = {591, 592, 593, 0};
    enable_ids(w, off, 0);
}

int adv_show_fields(WindowHandle w) { return comparison_show(w, &adv_forms); }

int adv_show_entry(WindowHandle w)
{
    enable_nav_buttons(w, &adv_layout);
    show_current_sense(w, &adv_layout);
    // A copied sense is locked and its stored comparison is not read, so the function returns
    // before adv_show_fields.
    if (show_origin(w, &adv_layout)) {
        lock_copied_sense(w, &adv_layout);
        comparison_lock(w, &adv_forms);
        return 1;
    }
    return adv_show_fields(w);
}

// ﾘｾｯﾄ in mode 2: the headword and the stored translation again, then the
// stored fields; the navigation, origin and read-only state stay.
int adv_reset_entry(WindowHandle w)
{
    show_current_sense(w, &adv_layout);
    return adv_show_fields(w);
}

int adv_validate(WindowHandle w)
{
    // The translation is checked first, so at most one of the two checks reports an error in one
    // attempt.
    if (!require_yakugo(w, &adv_layout))
        return 0;
    return comparison_validate(w, &adv_forms);
}

int adv_build(WindowHandle w, Path *path)
{
    // c refers to the two local buffers, which must outlive the build call.
    ComparisonChoice c;
    char comparative[entry_form_size], superlative[entry_form_size];
    comparison_choice(w, &adv_forms, &c, comparative, superlative);
    return build_adverb_sense(path, editbuf.yakugo, &c);
}

int adv_register(WindowHandle w) { return register_entry(w, adv_build); }

void adv_open(WindowHandle w)
{
    // adv_init_new does not clear the shared buffers, unlike its adjective counterpart, so it is
    // done here.
    clear_edit_buffers();
    send_dlg_item_message(w, 552, em_limit_text, form_limit, 0);
    send_dlg_item_message(w, 554, em_limit_text, form_limit, 0);
}

int adv_command(WindowHandle w, int id, int code)
{
    // The && keeps other notifications from reaching the group and yields 0 when the id is not one
    // of its radios.
    return code == bn_clicked && comparison_command(w, &adv_forms, id);
}

const EntryDialogLayout adv_layout = {
    940,
    521,
    511,
    512,
    532,
    590,
    591,
    592,
    593,
    580,
    56,
    adv_init_new,
    adv_show_entry,
    adv_reset_entry,
    adv_validate,
    adv_register,
    adv_open,
    adv_command,
    nullptr,
};

}  // namespace

std::intptr_t adv_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    return entry_frame_proc(&adv_layout, w, msg, wp, lp);
}
