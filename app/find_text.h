// Find: a text searched in the document's source and target texts in
// reading order (sentence 1 source, sentence 1 target, sentence 2 source,
// ...), forwards or backwards from the caret, with or without regard to
// case; Shift-JIS aware.  The modeless find dialog sets the text and the
// direction.
#pragma once

#include "platform/window/window.h"

constexpr int find_dialog_id = 120;
constexpr int find_text_capacity = 126;

struct FindState {
    char text[find_text_capacity];
    int used;  // the dialog was set up once
    int down;  // forwards
    int match_case;
    WindowHandle dialog;
};
extern FindState find_state;

// Opens the dialog (or gives the open one the focus): its window.
WindowHandle open_find_dialog(WindowHandle owner);
int find_next(WindowHandle pane, int focus);
int find_forward(WindowHandle pane, int match_case, int focus);
int find_backward(WindowHandle pane, int match_case, int focus);
// Byte positions in text where pattern starts, or -1.
int mbs_find(const char *text, const char *pattern, int match_case);
int mbs_rfind(const char *text, const char *pattern, int match_case, int start);
// 0 when the first n bytes of text equal pattern without regard to case.
int mbs_icmp(const char *text, const char *pattern, int n);
void find_reset();
