// Printing on Qt's print support: the print and printer set-up dialogs and
// a printer device context (document and page control, text output at a
// position, text widths and font metrics, an abort procedure).
//
// A device mode and device names record the printer and its settings as a
// dialog returned them; the program keeps copies of them and hands them to
// the next dialog.  The device is a printer of the system, or a PDF file:
// with no printer installed, or when $ZK_PRINT_TO_PDF names a file (tests,
// headless use), every job is written as PDF to that file.
//
// Positions and sizes are device pixels; the page's origin is the top left
// corner of its printable area.  Text crosses as Shift-JIS bytes.
#pragma once

#include "platform/window/window.h"

constexpr int print_name_capacity = 128;
constexpr int print_port_capacity = 260;

// The printer's settings.
struct PrintDeviceMode {
    char device[print_name_capacity];  // the printer's name, "" for a PDF file
    int paper;                         // a page size of the print support (0 A4)
    int landscape;
    int copies;
};

// Which printer: the driver ("pdf" or "printer"), the device (the printer's
// name, or "PDF") and the port (the PDF file, or the printer's name).
struct PrintDeviceNames {
    char driver[16];
    char device[print_name_capacity];
    char port[print_port_capacity];
};

using PrintContext = int;  // 0: none

// Request flags.
enum PrintDialogFlag {
    pd_return_dc = 1 << 0,           // make a device context of the chosen printer
    pd_no_selection = 1 << 1,        // the "selection" range stays disabled
    pd_use_devmode_copies = 1 << 2,  // copies go into the device mode
    pd_hide_print_to_file = 1 << 3,
    pd_enable_print_hook = 1 << 4,
    pd_enable_print_template = 1 << 5,
    pd_print_setup = 1 << 6,     // the printer set-up dialog instead
    pd_return_default = 1 << 7,  // no dialog: the default printer
    pd_page_nums = 1 << 8,       // out: the sentence range was chosen
};

// Control ids of a print dialog template.
enum PrintDialogControl {
    pdc_printer_text = 1088,
    pdc_range_all = 1056,
    pdc_range_selection = 1057,
    pdc_range_pages = 1058,
    pdc_from = 1152,
    pdc_to = 1153,
    pdc_copies = 1154,
    pdc_quality = 1136,
    pdc_setup = 1024,
    pdc_help = 1038,
};

struct PrintDialogRequest {
    WindowHandle owner;
    int flags;
    int template_id;  // with pd_enable_print_template
    WindowProc hook;  // with pd_enable_print_hook: sees each message first; nonzero takes it
    int min_page, max_page;
    int from_page, to_page;  // in and out
    int copies;              // out, unless pd_use_devmode_copies
    PrintDeviceMode mode;    // in (when mode_valid) and out
    PrintDeviceNames names;
    int mode_valid;
    PrintContext dc;  // out with pd_return_dc
    int error;        // out: 0 cancelled, else why the dialog failed
};

// Shows the dialog (or, with pd_return_default, only fills the default
// printer): 1 when accepted, 0 when cancelled or failed (error set).  The
// dialog's template may hold the controls above; the layer runs them: the
// range radios and edits, copies, the set-up button, OK checks the range.
// No dialog without a window system; in headless mode a dialog is
// cancelled and logged.
int print_dialog(PrintDialogRequest *req);

// The device context.  Results: 1 (start_doc: a job number above 0), or
// 0 / -1 on failure with print_last_error telling why.
struct PrintTextMetrics {
    int height;  // ascent + descent
    int external_leading;
    int ave_char_width;
};
enum DeviceCap { dc_horz_size = 4, dc_vert_size = 6, dc_horz_res = 8, dc_vert_res = 10 };
enum PrintError {
    print_error_none = 0,
    print_error_no_device = 1,
    print_error_aborted = 2,
    print_error_no_page = 3,
    print_error_device = 4,
    print_error_text = 5
};

// Makes a context for a printer; 0 when it cannot be made.
PrintContext create_print_dc(const PrintDeviceMode *mode, const PrintDeviceNames *names);
void delete_print_dc(PrintContext dc);
int get_device_caps(PrintContext dc, int which);
int get_print_text_metrics(PrintContext dc, PrintTextMetrics *out);
// Width of n bytes of Shift-JIS text in the device's font: 1, 0 on failure.
int get_print_text_extent(PrintContext dc, const char *text, int n, int *width);
// Called with the context and 0 at each page and each text output while a
// job runs; 0 aborts the job (its output is discarded).
using PrintAbortProc = int (*)(PrintContext dc, int code);
int set_print_abort_proc(PrintContext dc, PrintAbortProc proc);
int start_print_doc(PrintContext dc, const char *doc_name);
int start_print_page(PrintContext dc);
int end_print_page(PrintContext dc);
int end_print_doc(PrintContext dc);
int abort_print_doc(PrintContext dc);
// Text at x, y (the top of its line cell).
int print_text_out(PrintContext dc, int x, int y, const char *text, int n);
// Why the last call failed (PrintError), 0 when it did not.
long print_last_error();
// The file a PDF device writes ("" for a printer).
const char *print_dc_output(PrintContext dc);

// Releases every context (tests).
void print_device_reset();
