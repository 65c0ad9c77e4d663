// The conjugation-class group.
#include "dicteditor/conj_class_group.h"

#include <cstdio>
#include <cstring>

#include "dicteditor/conj_guess.h"
#include "dicteditor/edit_text.h"
#include "dicteditor/entry_frame.h"

namespace {

// Keeps the class radios, the shared editbuf and the example fields in step. A class comes from a
// clicked radio or from the guesser. Both routes copy the translation to editbuf.analysed before
// generating forms, because gen_jverb_forms reads that buffer, and show the examples last.
// Controls are addressed as offsets from base.
bool passive_class(const char *cls)
{
    return !std::strcmp(cls, "SAHEN") || !std::strcmp(cls, "SAHEN1") || !std::strcmp(cls, "SAHEN2");
}

void show_examples(WindowHandle w, int base, const char *cls)
{
    set_dlg_item_text(w, base + 12, editbuf.negative);
    int passive = passive_class(cls);
    enable_range(w, base + 14, base + 16, passive);
    // For a class without a passive the field is emptied, so a form left in the buffer by another
    // class does not show.
    set_dlg_item_text(w, base + 15, passive ? editbuf.passive : "");
}

}  // namespace

void choose_conj_class(WindowHandle w, int base, int yakugo_edit, int radio)
{
    if (!read_yakugo(w, yakugo_edit))
        return;
    // With base 360, radio 363 gives index 2; radio must lie from base + 1 to base + 7.
    const char *cls = conj_class_names[radio - base - 1];
    std::snprintf(editbuf.analysed, sizeof editbuf.analysed, "%s", editbuf.yakugo);
    std::snprintf(editbuf.conj_class, sizeof editbuf.conj_class, "%s", cls);
    gen_jverb_forms(cls);
    show_examples(w, base, cls);
}

void show_class_examples(WindowHandle w, int base, const char *cls)
{
    for (int i = 0; i < 7; ++i)
        if (std::strcmp(cls, conj_class_names[i]) == 0)
            check_radio_button(w, base + 1, base + 7, base + 1 + i);
    show_examples(w, base, cls);
}

int work_out_conj_class(WindowHandle w, int base)
{
    char cls[conj_class_size];
    // The guess goes to a local buffer, so a refusal leaves the stored class and examples as they
    // were.
    if (!guess_conj_class(w, editbuf.yakugo, cls, "DOSHI"))
        return 0;
    std::snprintf(editbuf.analysed, sizeof editbuf.analysed, "%s", editbuf.yakugo);
    std::snprintf(editbuf.conj_class, sizeof editbuf.conj_class, "%s", cls);
    gen_jverb_forms(cls);
    show_class_examples(w, base, cls);
    show_conj_advice(w);
    return 1;
}

void class_group_clear(WindowHandle w, int base, int enabled)
{
    clear_radios(w, base + 1, base + 7);
    set_dlg_item_text(w, base + 12, "");
    set_dlg_item_text(w, base + 15, "");
    enable_range(w, base, base + 7, enabled);
    enable_range(w, base + 10, base + 16, enabled);
}

const char *selected_conj_class(WindowHandle w, int base)
{
    // Starting at 1 makes radio base + 1 give null, as no selection does; any_class_selected tells
    // the two apart.
    for (int i = 1; i < 7; ++i)
        if (is_dlg_button_checked(w, base + 1 + i))
            return conj_class_names[i];
    return nullptr;
}

int any_class_selected(WindowHandle w, int base)
{
    return checked_radio(w, base + 1, base + 7) ? 1 : 0;
}
