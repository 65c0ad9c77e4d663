/*
 * Prints Shift-JIS text through Qt behind small numbered printer contexts. print_dialog fills in
 * printer settings, and create_print_dc turns such settings into a context. A job then runs
 * start_print_doc, start_print_page, print_text_out, end_print_page for each page and
 * end_print_doc at the end; delete_print_dc frees the context. Contexts sit in a fixed table, and
 * a handle is the slot index plus one, so 0 can mean failure. Page and text output first passes
 * through running, which asks the abort procedure. Failed context calls leave their reason in
 * last_error, while print_dialog reports its own in the request.
 */
#include "platform/window/print_device.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "platform/text_convert.h"
#include "platform/window/window_internal.h"

namespace {

constexpr int context_capacity = 4;
constexpr int print_point_size = 10;
constexpr double pdf_margin_mm = 15.0;

// printer is owned from create_print_dc to delete_print_dc; painter exists only while in_doc is
// set. aborted is set when the abort procedure stops a job and stays until the next
// start_print_doc. output is filled only for PDF printers.
struct DeviceContext {
    int used;
    QPrinter *printer;
    QPainter *painter;
    QFont font;
    PrintAbortProc abort_proc;
    int in_doc;
    int page_open;
    int pages;
    int aborted;
    char output[print_port_capacity];
};

DeviceContext contexts[context_capacity];
long last_error;

// Returns 0 so that a caller can record the reason and fail in one statement.
int fail(long why)
{
    last_error = why;
    return 0;
}

DeviceContext *context(PrintContext dc)
{
    // Valid handles are 1 to 4, for slots 0 to 3. A freed slot is refused until it is used again,
    // and then the same number names the new context.
    if (dc < 1 || dc > context_capacity || !contexts[dc - 1].used)
        return nullptr;
    return &contexts[dc - 1];
}

void copy_bytes(char *out, int cap, const std::string &s)
{
    // The terminator is written at out[n], so the length from sjis_fit must stay below cap.
    size_t n = sjis_fit(s.data(), s.size(), (size_t)cap);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

void copy_qstring(char *out, int cap, const QString &s)
{
    std::string bytes;
    utf8_to_sjis(s.toStdString(), bytes);
    copy_bytes(out, cap, bytes);
}

QString qstring(const char *sjis) { return widget_text(sjis ? sjis : "", 0); }

// The PDF file every job goes to when the environment names one.
const char *forced_pdf()
{
    const char *p = std::getenv("ZK_PRINT_TO_PDF");
    // A variable that is set but empty counts as not set.
    return p && *p ? p : nullptr;
}

// The port carries the path of the PDF file; make_printer reads it from there again.
void pdf_names(PrintDeviceNames *names, const QString &file)
{
    std::strcpy(names->driver, "pdf");
    std::strcpy(names->device, "PDF");
    copy_qstring(names->port, sizeof names->port, file);
}

// The printer the system offers first, or a PDF file in the home folder.
void default_names(PrintDeviceMode *mode, PrintDeviceNames *names)
{
    *mode = PrintDeviceMode{};
    *names = PrintDeviceNames{};
    // paper holds a QPageSize id, which make_printer casts back. A4 stays when the printer reports
    // no valid default size.
    mode->paper = QPageSize::A4;
    mode->copies = 1;
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Without a default printer the first available one is taken; the PDF file is used only when
    // there is none at all or the environment asks for it.
    if (info.isNull() && !QPrinterInfo::availablePrinterNames().isEmpty())
        info = QPrinterInfo::printerInfo(QPrinterInfo::availablePrinterNames().first());
    if (forced_pdf() || info.isNull()) {
        pdf_names(names, forced_pdf() ? QString::fromLocal8Bit(forced_pdf())
                                      : QDir::homePath() + QStringLiteral("/print.pdf"));
        return;
    }
    std::strcpy(names->driver, "printer");
    copy_qstring(names->device, sizeof names->device, info.printerName());
    copy_qstring(names->port, sizeof names->port, info.printerName());
    copy_qstring(mode->device, sizeof mode->device, info.printerName());
    QPageSize size = info.defaultPageSize();
    if (size.isValid())
        mode->paper = size.id();
}

// A printer of the settings; the environment's PDF file wins.
QPrinter *make_printer(const PrintDeviceMode *mode, const PrintDeviceNames *names)
{
    // The caller owns the returned printer and must delete it.
    auto *p = new QPrinter(QPrinter::HighResolution);
    // Any driver name other than "printer" selects PDF output, so this exact word has to match
    // what default_names and read_back write.
    if (forced_pdf() || std::strcmp(names->driver, "printer") != 0) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(forced_pdf() ? QString::fromLocal8Bit(forced_pdf())
                                          : qstring(names->port));
        p->setPageMargins(QMarginsF(pdf_margin_mm, pdf_margin_mm, pdf_margin_mm, pdf_margin_mm),
                          QPageLayout::Millimeter);
    } else {
        p->setOutputFormat(QPrinter::NativeFormat);
        p->setPrinterName(qstring(names->device));
    }
    p->setPageSize(QPageSize((QPageSize::PageSizeId)mode->paper));
    p->setPageOrientation(mode->landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    p->setCopyCount(mode->copies > 0 ? mode->copies : 1);
    return p;
}

// The inverse of make_printer, run after the person has changed the printer. Both structures are
// cleared first, so nothing of the former printer remains, such as its device name after a change
// to PDF.
void read_back(QPrinter *p, PrintDeviceMode *mode, PrintDeviceNames *names)
{
    *mode = PrintDeviceMode{};
    *names = PrintDeviceNames{};
    mode->paper = p->pageLayout().pageSize().id();
    mode->landscape = p->pageLayout().orientation() == QPageLayout::Landscape;
    mode->copies = p->copyCount();
    if (p->outputFormat() == QPrinter::PdfFormat) {
        pdf_names(names, p->outputFileName());
        return;
    }
    std::strcpy(names->driver, "printer");
    copy_qstring(names->device, sizeof names->device, p->printerName());
    copy_qstring(names->port, sizeof names->port, p->printerName());
    copy_qstring(mode->device, sizeof mode->device, p->printerName());
}

QWidget *owner_widget(WindowHandle owner)
{
    WindowRecord *r = window_record(owner);
    // The dialog's parent is the owner's top-level window, or none when the owner has no widget.
    return r && r->widget ? r->widget->window() : nullptr;
}

// The system's set-up dialog for the printer of mode and names: 1 and the
// new settings, or 0.
int run_setup_dialog(WindowHandle owner, PrintDeviceMode *mode, PrintDeviceNames *names)
{
    if (window_headless() || !window_ready()) {
        std::fprintf(stderr, "[print setup] cancelled, no one to answer it\n");
        return 0;
    }
    QPrinter *p = make_printer(mode, names);
    QPrintDialog d(p, owner_widget(owner));
    d.setOptions(QAbstractPrintDialog::PrintToFile);
    d.setWindowModality(Qt::ApplicationModal);
    int ok = d.exec() == QDialog::Accepted;
    // The settings live in the printer object, so they are read before it is deleted; a cancelled
    // dialog leaves mode and names as they were.
    if (ok)
        read_back(p, mode, names);
    delete p;
    return ok;
}

// The request of the template dialog now open. dialog_box is called without a parameter for it, so
// print_dlg_proc finds it here, and only one such dialog can run at a time.
PrintDialogRequest *active_request;

// "<label> <device> (<port>)" in the printer text of the dialog.
void show_printer(WindowHandle d, const PrintDialogRequest *req)
{
    WindowRecord *r = window_record(get_dlg_item(d, pdc_printer_text));
    if (!r)
        return;
    // The control's first text is kept as the label. Without it, a second call after the set-up
    // dialog would append the new printer to a text already holding the old one.
    if (!r->widget->property("zk_label").isValid()) {
        char label[print_name_capacity];
        get_window_text(get_dlg_item(d, pdc_printer_text), label, sizeof label);
        r->widget->setProperty("zk_label", QByteArray(label));
    }
    std::string text = r->widget->property("zk_label").toByteArray().toStdString();
    text += " ";
    text += req->names.device;
    // A system printer has the same name as device and port and is shown once; a PDF shows as "PDF
    // (/home/print.pdf)".
    if (std::strcmp(req->names.port, req->names.device) != 0) {
        text += " (";
        text += req->names.port;
        text += ")";
    }
    set_window_text(get_dlg_item(d, pdc_printer_text), text.c_str());
}

void set_number(WindowHandle d, int id, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    set_dlg_item_text(d, id, text);
}

// The number in an edit, or -1 when it holds none.
int read_number(WindowHandle d, int id)
{
    char text[16];
    get_dlg_item_text(d, id, text, sizeof text);
    char *end;
    long v = std::strtol(text, &end, 10);
    // An empty edit and trailing characters are refused: "12" gives 12, "3a" and "" give -1. The
    // upper limit keeps the value within int.
    if (end == text || *end || v < 0 || v > 99999999)
        return -1;
    return (int)v;
}

void init_dialog(WindowHandle d, PrintDialogRequest *req)
{
    show_printer(d, req);
    check_radio_button(d, pdc_range_all, pdc_range_pages,
                       (req->flags & pd_page_nums) ? pdc_range_pages : pdc_range_all);
    if (req->flags & pd_no_selection)
        enable_window(get_dlg_item(d, pdc_range_selection), 0);
    set_number(d, pdc_from, req->from_page);
    set_number(d, pdc_to, req->to_page);
    set_number(d, pdc_copies, req->mode.copies > 0 ? req->mode.copies : 1);
    WindowHandle quality = get_dlg_item(d, pdc_quality);
    // The quality list is optional in a template. It gets a single row, the resolution of a fresh
    // high-resolution QPrinter.
    if (quality) {
        QPrinter probe(QPrinter::HighResolution);
        char text[32];
        std::snprintf(text, sizeof text, "%d dpi", probe.resolution());
        send_message(quality, lb_add_string, 0, (std::intptr_t)text);
        send_message(quality, lb_set_cur_sel, 0, 0);
    }
}

// A number out of its range.  This file's literals are UTF-8; boxes take
// Shift-JIS.
void range_box(const char *utf8)
{
    std::string text, caption;
    utf8_to_sjis(utf8, text);
    utf8_to_sjis("印刷", caption);
    message_box(caption.c_str(), text.c_str(), box_ok);
}

// OK: the range and copies checked and taken, the context made.  0 keeps
// the dialog open.
int accept_dialog(WindowHandle d, PrintDialogRequest *req)
{
    int pages = is_dlg_button_checked(d, pdc_range_pages);
    if (pages) {
        int from = read_number(d, pdc_from), to = read_number(d, pdc_to);
        if (from < req->min_page || to < req->min_page || from > req->max_page ||
            to > req->max_page || from > to) {
            char text[128];
            std::snprintf(text, sizeof text, "%d から %d までの数値を入力してください。",
                          req->min_page, req->max_page);
            range_box(text);
            // Focus goes to the first edit at fault. With limits 1 to 20, from 0 selects the first
            // edit; from 5 and to 3 are both within the limits, so the second is selected.
            set_focus(
                get_dlg_item(d, from < req->min_page || from > req->max_page ? pdc_from : pdc_to));
            return 0;
        }
        req->from_page = from;
        req->to_page = to;
        req->flags |= pd_page_nums;
    } else {
        req->flags &= ~pd_page_nums;
    }
    // A template without a copies edit means one copy.
    int copies = get_dlg_item(d, pdc_copies) ? read_number(d, pdc_copies) : 1;
    if (copies < 1 || copies > 999) {
        range_box("1 から 999 までの数値を入力してください。");
        set_focus(get_dlg_item(d, pdc_copies));
        return 0;
    }
    // For 3 copies, the flag puts 3 in mode.copies and 1 in req->copies, so a caller repeating the
    // job by req->copies does not multiply them. Without the flag req->copies is 3.
    if (req->flags & pd_use_devmode_copies) {
        req->mode.copies = copies;
        req->copies = 1;
    } else {
        req->copies = copies;
    }
    return 1;
}

std::intptr_t print_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp)
{
    PrintDialogRequest *req = active_request;
    if (!req)
        return 0;
    WindowProc hook = (req->flags & pd_enable_print_hook) ? req->hook : nullptr;
    if (msg == wm_init_dialog) {
        // The controls are filled before the hook runs, so the hook can change them. For this
        // message it gets the request in lp, and its result is ignored.
        init_dialog(d, req);
        if (hook)
            hook(d, msg, wp, (std::intptr_t)req);
        return 1;
    }
    // For later messages the hook comes first, and a nonzero result keeps the message from the
    // code below.
    if (hook && hook(d, msg, wp, lp))
        return 1;
    if (msg != wm_command)
        return 0;
    // wp packs the control id in its low 16 bits and the notification code in the next 16.
    int id = (int)(wp & 0xFFFF), code = (int)((wp >> 16) & 0xFFFF);
    switch (id) {
    case pdc_from:
    case pdc_to:
        // Entering either page edit selects the page range, so the numbers typed there take
        // effect.
        if (code == en_setfocus)
            check_radio_button(d, pdc_range_all, pdc_range_pages, pdc_range_pages);
        return 1;
    case pdc_setup:
        // The new printer brings its own copy count, so both the printer text and the copies edit
        // are refreshed.
        if (code == bn_clicked && run_setup_dialog(d, &req->mode, &req->names)) {
            req->mode_valid = 1;
            show_printer(d, req);
            set_number(d, pdc_copies, req->mode.copies);
        }
        return 1;
    case id_ok:
        if (accept_dialog(d, req))
            end_dialog(d, 1);
        return 1;
    case id_cancel:
        end_dialog(d, 0);
        return 1;
    }
    return 0;
}

}  // namespace

// A return of 0 with error 0 means the person cancelled; otherwise error tells what failed.
// pd_return_default comes before pd_print_setup, and that before the template dialog.
int print_dialog(PrintDialogRequest *req)
{
    if (!req)
        return 0;
    req->error = 0;
    req->dc = 0;
    // Settings marked valid from an earlier call are kept, so the person's last choice is offered
    // again, unless the defaults are asked for.
    if (!req->mode_valid || (req->flags & pd_return_default)) {
        default_names(&req->mode, &req->names);
        req->mode_valid = 1;
    }
    int ok = 1;
    if (req->flags & pd_return_default) {
        ok = 1;
    } else if (req->flags & pd_print_setup) {
        ok = run_setup_dialog(req->owner, &req->mode, &req->names);
    } else if (req->flags & pd_enable_print_template) {
        // A second template dialog, for instance from a hook, would replace the request of the
        // first, so it is refused.
        if (active_request) {
            req->error = print_error_device;
            return 0;
        }
        active_request = req;
        std::intptr_t r = dialog_box(req->template_id, req->owner, print_dlg_proc, 0);
        active_request = nullptr;
        if (r < 0) {
            req->error = print_error_device;
            return 0;
        }
        ok = r == 1;
    } else {
        req->error = print_error_device;
        return 0;
    }
    if (!ok)
        return 0;
    if (req->flags & pd_return_dc) {
        // The caller owns this context and frees it with delete_print_dc. If making it fails, the
        // chosen mode and names still stay in the request.
        req->dc = create_print_dc(&req->mode, &req->names);
        if (!req->dc) {
            req->error = print_error_no_device;
            return 0;
        }
    }
    return 1;
}

PrintContext create_print_dc(const PrintDeviceMode *mode, const PrintDeviceNames *names)
{
    if (!mode || !names || !window_ready())
        return fail(print_error_no_device);
    for (int i = 0; i < context_capacity; ++i) {
        DeviceContext &c = contexts[i];
        if (c.used)
            continue;
        c = DeviceContext{};
        c.printer = make_printer(mode, names);
        // used is set only after this check, so a printer that is not valid leaves the slot free.
        if (!c.printer->isValid()) {
            delete c.printer;
            c.printer = nullptr;
            return fail(print_error_no_device);
        }
        c.used = 1;
        c.font = QApplication::font();
        c.font.setPointSize(print_point_size);
        c.font.setStyleStrategy(QFont::PreferNoShaping);
        if (c.printer->outputFormat() == QPrinter::PdfFormat)
            copy_qstring(c.output, sizeof c.output, c.printer->outputFileName());
        return i + 1;
    }
    // A full table gives the same error as a missing printer.
    return fail(print_error_no_device);
}

void delete_print_dc(PrintContext dc)
{
    DeviceContext *c = context(dc);
    if (!c)
        return;
    // A job still open is thrown away, not finished, so end_print_doc has to come first to keep
    // the output. The painter is deleted before the printer it draws on.
    if (c->in_doc)
        abort_print_doc(dc);
    delete c->painter;
    delete c->printer;
    *c = DeviceContext{};
}

int get_device_caps(PrintContext dc, int which)
{
    DeviceContext *c = context(dc);
    if (!c)
        return fail(print_error_no_device);
    // Sizes are of the printable area, not the sheet: upright A4 as PDF is 210 - 2 * 15 = 180 mm
    // wide. Fractions of a millimetre are dropped.
    QRect px = c->printer->pageLayout().paintRectPixels(c->printer->resolution());
    QRectF mm = c->printer->pageLayout().paintRect(QPageLayout::Millimeter);
    switch (which) {
    case dc_horz_size:
        return (int)mm.width();
    case dc_vert_size:
        return (int)mm.height();
    case dc_horz_res:
        return px.width();
    case dc_vert_res:
        return px.height();
    }
    return 0;
}

int get_print_text_metrics(PrintContext dc, PrintTextMetrics *out)
{
    DeviceContext *c = context(dc);
    if (!c || !out)
        return fail(print_error_no_device);
    // Measuring against the printer gives its device pixels, the same units that print_text_out
    // draws in.
    QFontMetrics m(c->font, c->printer);
    out->height = m.ascent() + m.descent();
    out->external_leading = m.leading() > 0 ? m.leading() : 0;
    // The width of a half-width character: a Japanese font's average runs
    // over its full-width characters.
    out->ave_char_width = m.horizontalAdvance(QLatin1Char('x'));
    return 1;
}

int get_print_text_extent(PrintContext dc, const char *text, int n, int *width)
{
    DeviceContext *c = context(dc);
    if (!c || !text || n < 0 || !width)
        return fail(print_error_no_device);
    std::string utf8;
    // n counts bytes, not characters, and the text needs no terminator. On failure *width is left
    // unchanged.
    if (sjis_to_utf8(std::string_view(text, (size_t)n), utf8) < 0)
        return fail(print_error_text);
    QFontMetrics m(c->font, c->printer);
    *width = m.horizontalAdvance(QString::fromStdString(utf8));
    return 1;
}

int set_print_abort_proc(PrintContext dc, PrintAbortProc proc)
{
    DeviceContext *c = context(dc);
    if (!c)
        return fail(print_error_no_device);
    // A null procedure turns the question off.
    c->abort_proc = proc;
    return 1;
}

namespace {

// Asks the abort procedure; a job it stops is thrown away.
int go_on(PrintContext dc, DeviceContext *c)
{
    if (c->aborted)
        return fail(print_error_aborted);
    if (c->abort_proc && !c->abort_proc(dc, 0)) {
        // The abort comes before fail, so the last error is print_error_aborted even if
        // abort_print_doc found no job and set its own. With aborted set, later calls fail without
        // asking the procedure again.
        abort_print_doc(dc);
        c->aborted = 1;
        return fail(print_error_aborted);
    }
    return 1;
}

}  // namespace

int start_print_doc(PrintContext dc, const char *doc_name)
{
    DeviceContext *c = context(dc);
    if (!c)
        return fail(print_error_no_device);
    if (c->in_doc)
        return fail(print_error_device);
    c->printer->setDocName(qstring(doc_name));
    c->printer->setCreator(QStringLiteral("Zembrik/EJ"));
    c->painter = new QPainter;
    // If the output cannot be opened, the painter is removed again, so the context is as before
    // and another start may be tried.
    if (!c->painter->begin(c->printer)) {
        delete c->painter;
        c->painter = nullptr;
        return fail(print_error_device);
    }
    c->painter->setFont(c->font);
    c->painter->setPen(Qt::black);
    c->in_doc = 1;
    c->pages = 0;
    c->page_open = 0;
    // Clearing this makes a context usable again after a stopped job.
    c->aborted = 0;
    last_error = 0;
    return 1;
}

namespace {

// The context of a running job once the abort procedure let it go on;
// none (the error set) otherwise.
DeviceContext *running(PrintContext dc)
{
    DeviceContext *c = context(dc);
    if (!c) {
        fail(print_error_no_device);
        return nullptr;
    }
    if (!go_on(dc, c))
        return nullptr;
    // Checked after go_on, because the abort procedure may itself have ended the job.
    if (!c->in_doc) {
        fail(print_error_no_page);
        return nullptr;
    }
    return c;
}

}  // namespace

int start_print_page(PrintContext dc)
{
    DeviceContext *c = running(dc);
    if (!c)
        return 0;
    if (c->page_open)
        return fail(print_error_device);
    // The first page comes with the document.
    if (c->pages > 0 && !c->printer->newPage())
        return fail(print_error_device);
    // Counts the pages begun. It is 0 at the first start, so newPage is skipped; at the second it
    // is 1 and newPage runs.
    ++c->pages;
    c->page_open = 1;
    return 1;
}

int end_print_page(PrintContext dc)
{
    DeviceContext *c = running(dc);
    if (!c)
        return 0;
    if (!c->page_open)
        return fail(print_error_no_page);
    // Only marks the page as closed. The paper advances at the next start_print_page, so the last
    // page is not followed by a blank one.
    c->page_open = 0;
    return 1;
}

int end_print_doc(PrintContext dc)
{
    DeviceContext *c = context(dc);
    // Asked first, because a stopped job also has in_doc at 0 and would otherwise be reported as
    // having no page.
    if (c && c->aborted)
        return fail(print_error_aborted);
    if (!c || !c->in_doc)
        return fail(print_error_no_page);
    c->in_doc = 0;
    c->page_open = 0;
    // Ending the painter completes the output, so a failure to write it may show only here. A page
    // still open is closed with the job.
    int ok = c->painter->end();
    delete c->painter;
    c->painter = nullptr;
    return ok ? 1 : fail(print_error_device);
}

int abort_print_doc(PrintContext dc)
{
    DeviceContext *c = context(dc);
    if (!c || !c->in_doc)
        return fail(print_error_no_page);
    c->in_doc = 0;
    c->page_open = 0;
    // A PDF is closed by ending the painter before its file is removed. A system printer is told
    // to abort while the painter is still active, since ending it first would complete the job.
    if (c->printer->outputFormat() == QPrinter::PdfFormat) {
        c->painter->end();
        QFile::remove(c->printer->outputFileName());
    } else {
        c->printer->abort();
        c->painter->end();
    }
    delete c->painter;
    c->painter = nullptr;
    return 1;
}

int print_text_out(PrintContext dc, int x, int y, const char *text, int n)
{
    DeviceContext *c = running(dc);
    if (!c)
        return 0;
    if (!c->page_open)
        return fail(print_error_no_page);
    if (!text || n < 0)
        return fail(print_error_text);
    std::string utf8;
    if (sjis_to_utf8(std::string_view(text, (size_t)n), utf8) < 0)
        return fail(print_error_text);
    QFontMetrics m(c->font, c->printer);
    // drawText takes the baseline, while callers pass the top of the line: y 100 with an ascent of
    // 40 draws at 140.
    c->painter->drawText(QPoint(x, y + m.ascent()), QString::fromStdString(utf8));
    return 1;
}

// Holds the latest failure. Success does not clear it, except in start_print_doc.
long print_last_error() { return last_error; }

const char *print_dc_output(PrintContext dc)
{
    DeviceContext *c = context(dc);
    // The pointer leads into the context's slot, so it is of use only until delete_print_dc.
    return c ? c->output : "";
}

void print_device_reset()
{
    // Handles run from 1, hence i + 1; unused slots are ignored, and a job still running is thrown
    // away.
    for (int i = 0; i < context_capacity; ++i)
        delete_print_dc(i + 1);
    active_request = nullptr;
    last_error = 0;
}
