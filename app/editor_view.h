// The interactive editor's view: the source pane and the target pane side
// by side, the number column at their left and the sentence scroll bar at
// their right.  Both panes show the same window of consecutive sentences
// (the loaded rows); a sentence and its translation start on the same line,
// the shorter side padded with fill lines.  Each row's block in a pane is
// its text, a line break, an empty separator line, then its fill lines.
// Every edit of a pane is written into the sentence cache.
#pragma once

#include "platform/window/window.h"

constexpr int view_row_capacity = 40;
constexpr int pane_text_capacity = 21000;
constexpr int textno_capacity = 2048;
// The panes' line break, and the bytes of a row's block besides its text
// and fill.
constexpr const char *pane_break = "\r\n";
constexpr int pane_break_len = 2;
constexpr int block_extra = 2 * pane_break_len;

struct ViewEntry {
    int sentence;
    int slen, tlen;    // text lengths in bytes
    int sfill, tfill;  // fill lines after the block
    int soff, toff;    // byte offset of the row's text in its pane
};

struct EditorView {
    ViewEntry rows[view_row_capacity];
    int view_rows;
    int current_row;
    int skip_next_change;
    int reload_in_progress;
    int restoring_text;
    int textno_first_line;
};
extern EditorView view;

// Loads the view from sentence first: 1 or -1 (the panes then still show
// what they showed).
int set_edittext(int first);
int set_textno_area();
// A pane's change notification: 1 or -1.
int pane_text_changed(WindowHandle pane);
int align_panes(int row);
// Puts the cached texts of the current sentence back into the panes.
int reload_sentence(int target_only);
int set_sent_scroll_range();
int set_sent_scroll_pos();
// Scroll code in the low 16 bits of code_pos, the thumb position above.
int move_sentence(int code_pos);
int goto_sentence(int n);
int caret_to_sentence(WindowHandle pane);
void sync_pane_scroll(WindowHandle pane);
// After a resize: reloads the loaded view from its first sentence and goes
// back to the current one.
void refill_view();

// The loaded row of sentence n, or -1.
int view_row_of(int n);
// Offset and length of the current row in pane.
int row_offset(int row, WindowHandle pane);
int row_length(int row, WindowHandle pane);
WindowHandle other_pane(WindowHandle pane);
void view_reset();
