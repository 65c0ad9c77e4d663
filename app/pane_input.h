// Keys, mouse and paste of the editor's panes and number column.  Their
// window procedures see every input first and keep the caret and the
// selection inside the current sentence: keys at a sentence's edge move to
// the neighbouring sentence, Enter walks from a source to its translation
// and on, a double-click selects a translated word, and pastes respect the
// sentence's 512 bytes.  Clicks in the number column select sentences.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

// Replaces the panes' and the number column's procedures.
void install_pane_procs();

int clamp_selection(WindowHandle pane);
int paste_into_sentence(WindowHandle pane);
// 0 when both ends lie in one row's text of the pane, else 1.
int sel_in_sentence(WindowHandle pane, int start, int end);
bool caret_at_top(WindowHandle pane);
bool caret_at_bottom(WindowHandle pane);
bool caret_at_start(WindowHandle pane);
bool caret_at_end(WindowHandle pane);
bool caret_at_start_nosel(WindowHandle pane);
bool caret_at_end_nosel(WindowHandle pane);
int pane_enter_key(WindowHandle pane, int shift);

std::intptr_t pane_edit_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
std::intptr_t textno_edit_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
// The sentence scroll bar gives the focus back to the current pane.
std::intptr_t sent_scroll_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
