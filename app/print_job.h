// Printing the editor's document: the print dialog (range, copies, one of
// four layouts), then the job page by page with a header on each page,
// each line fitted to the paper's width with the Japanese line-break rules,
// cancellable from a small modeless dialog.  Sentences are read from the
// store by number, so every sentence prints as stored.
//
// Layouts: 0 source and translation side by side, 1 the source above its
// translation, 2 the source only, 3 the translation only.  In layouts 2
// and 3 the sentences of one paragraph flow on as one text.
#pragma once

#include <cstdint>

#include "platform/window/print_device.h"
#include "platform/window/window.h"

enum PrintDialogIds { print_dialog_id = 130, print_cancel_dialog_id = 131 };
enum PrintLayout {
    layout_side_by_side = 0,
    layout_over_under = 1,
    layout_source = 2,
    layout_target = 3
};
enum PrintDialogLayoutIds { id_layout_first = 1061, id_layout_last = 1064 };

constexpr int print_buffer_size = 8192;
constexpr int print_pending_capacity = 10240;  // a sentence, its blanks and a line's rest
constexpr int print_path_limit = 80;           // a path made from the window title
constexpr int print_path_capacity = 260;
constexpr int print_help_context = 60;

struct PrintState {
    // The printer and settings the dialog returned, and the copies kept
    // until the program ends.
    PrintDeviceMode mode;
    PrintDeviceNames names;
    PrintDeviceMode saved_mode;
    PrintDeviceNames saved_names;
    int have_saved;
    PrintContext dc;
    // Page metrics: millimetres and pixels of the printable area; the line
    // height L, the average character width A, lines per page.
    int width_mm, height_mm, width_px, height_px;
    int line_height, char_width, lines_per_page;
    int layout;
    int first, last;
    // Left margin X, text width W, characters per line K, the translation
    // column of layout 0.
    int left, text_width, chars_per_line, right_column;
    int page, line;
    int page_open;
    int sentence_line;  // where the sentence's source began
    int sentence;       // the sentence being printed
    char full_path[print_path_capacity];
    char short_name[print_path_capacity];
    char stext[print_pending_capacity];
    int slen;
    char ttext[print_pending_capacity];
    int tlen;
    unsigned char *buffer;  // print_buffer_size bytes while a job runs
    int buffer_len;
    int cancelled;
    WindowHandle cancel_dialog;
    WindowHandle owner;
};
extern PrintState print_state;

// Command 22: the dialog, then the job, with the document's title name.
void print_cmd(const char *title_name);
// Command 23: the printer set-up dialog only; its choice is kept.
void printer_setup_cmd();
// The default printer (or the kept copy over it): 1, 0 on failure.
int get_default_printer();
// The print dialog with the template and the hook: 1 with the printer,
// metrics, range and geometry taken; 0 cancelled, failed or no active window.
int run_print_dialog(int flags);
// The job's names: the full path and the short name for the header.
void set_print_path(const char *name);
// Layout geometry from the metrics (X, W, K, the right column).
void set_print_geometry();
void print_document();
int print_sentence();
int print_new_page();
int need_new_page(int gap);
// Bytes of text (n bytes) that fit on one line; -1 when a width cannot be
// measured.
int fit_print_line(const char *text, int n);
// gap: blank lines before, or -1 to print what is pending where the line is.
int print_stext_lines(int gap);
int print_ttext_lines(int gap);
int print_over_under(int gap);
int print_side_by_side(int gap);
int print_abort_proc(PrintContext dc, int code);
std::intptr_t print_cancel_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);
std::intptr_t print_dlg_hook(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);
// Releases the buffer, the device context and the printer's names.
void free_print_setup();
// A box titled "印刷失敗" with the format filled with code.
void print_error(const char *format, long code);
void print_reset();
