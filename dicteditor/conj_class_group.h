// The conjugation-class group of the verb and adjective dialogs: seven class
// radios and the negative and passive examples of the translation.  Ids are
// counted from the group's label (360 verb, 460 adjective).
#pragma once

#include "platform/window/window.h"

// The class of radio base + 1 + i, i from 0 to 6.

// A class radio chosen: translation from the edit, class set, examples shown.
void choose_conj_class(WindowHandle w, int base, int yakugo_edit, int radio);
// Shows a class (radio selected when it is one of the seven) with the
// examples in the buffers.
void show_class_examples(WindowHandle w, int base, const char *cls);
// Works the class out from the translation buffer; 1 done, 0 refused.
int work_out_conj_class(WindowHandle w, int base);
// Clears the radios and the examples; enables or disables the class and
// example controls.
void class_group_clear(WindowHandle w, int base, int enabled);
// The class name of the first selected radio, skipping 五段; none when
// none or 五段 is selected.
const char *selected_conj_class(WindowHandle w, int base);
// 1 when any class radio is selected.
int any_class_selected(WindowHandle w, int base);
