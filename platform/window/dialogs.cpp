// Modal dialogs from text templates.  resources/dialogs.txt holds, per
// dialog,
//   dialog <id> "<caption>" <width> <height> [help <context>] [font "<face>" <points>]
//   <kind> <id> "<text>" <x> <y> <width> <height> [group] [readonly] [multiline] [wantreturn]
//   [center] end
// with kind one of button, default, edit, static, radio, check, groupbox,
// list; texts are UTF-8, "#" starts a comment line.  Positions are pixels.
#include "platform/window/window_internal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One control line. Rows stay in file order, and build_dialog relies on that order for mnemonics
// and for the first focus.
struct ControlRow {
    std::string kind;
    int id;
    std::string text;
    int x, y, width, height;
    unsigned flags;
};

struct DialogTemplate {
    int id;
    std::string caption;
    int width, height;
    int help;
    std::string font_face;  // "" the default font
    int font_points;
    std::vector<ControlRow> rows;
};

struct DialogState {
    int loaded;
    std::vector<DialogTemplate> templates;
};

DialogState dialogs;

// A quoted text or a bare word.
bool next_token(std::istringstream &in, std::string &out)
{
    in >> std::ws;
    // A quoted text ends at the next quote mark, as there is no escape for one inside it; "" gives
    // an empty text and still counts as a token. A text without its closing mark runs to the end
    // of the line.
    if (in.peek() == '"') {
        in.get();
        std::getline(in, out, '"');
        return (bool)in || in.eof();
    }
    return (bool)(in >> out);
}

void load_templates()
{
    if (dialogs.loaded)
        return;
    // Set before the file is opened, so a missing file is reported once and not tried again until
    // dialogs_reset.
    dialogs.loaded = 1;
    std::string path = std::string(resource_dir()) + "/dialogs.txt";
    std::ifstream f(path);
    if (!f) {
        std::fprintf(stderr, "%s: cannot read the dialog templates\n", path.c_str());
        return;
    }
    std::string line;
    // The dialog that control lines go to, null outside one. It points into the vector, whose
    // growth may move the elements, so it is taken anew right after each push_back.
    DialogTemplate *cur = nullptr;
    int number = 0;
    while (std::getline(f, line)) {
        ++number;
        std::istringstream in(line);
        std::string kind;
        if (!next_token(in, kind) || kind[0] == '#')
            continue;
        if (kind == "dialog") {
            DialogTemplate t{};
            in >> t.id;
            next_token(in, t.caption);
            in >> t.width >> t.height;
            std::string word;
            // The options may come in either order, and unknown words are passed over. The font
            // face is read with next_token so that a quoted one may hold blanks.
            while (in >> word) {
                if (word == "help")
                    in >> t.help;
                else if (word == "font" && next_token(in, t.font_face))
                    in >> t.font_points;
            }
            dialogs.templates.push_back(t);
            cur = &dialogs.templates.back();
            continue;
        }
        if (kind == "end") {
            cur = nullptr;
            continue;
        }
        ControlRow r{};
        r.kind = kind;
        in >> r.id;
        next_token(in, r.text);
        in >> r.x >> r.y >> r.width >> r.height;
        // A missing or malformed number leaves the stream failed; such a row is dropped and the
        // rest of the dialog kept. A last number that ends the line sets only eof, which does not
        // count as failure.
        if (!cur || !in) {
            std::fprintf(stderr, "%s:%d: bad template line\n", path.c_str(), number);
            continue;
        }
        std::string flag;
        while (in >> flag) {
            if (flag == "group")
                r.flags |= ws_group;
            else if (flag == "readonly")
                r.flags |= es_readonly;
            else if (flag == "multiline")
                r.flags |= es_multiline | ws_vscroll;
            else if (flag == "wantreturn")
                r.flags |= es_multiline;  // one visible line that takes Enter, scrolling sideways
            else if (flag == "center")
                r.flags |= ss_center;
        }
        cur->rows.push_back(r);
    }
}

// The first template with the id wins. The pointer leads into the loaded vector and holds until
// dialogs_reset; it is nullptr also when the file could not be read.
const DialogTemplate *find_template(int id)
{
    load_templates();
    for (const DialogTemplate &t : dialogs.templates)
        if (t.id == id)
            return &t;
    return nullptr;
}

// Turns the close button, Escape and Enter into wm_command messages for the dialog procedure. The
// widget does not end the dialog itself: that takes a call of end_dialog.
class DialogWidget : public QDialog {
  public:
    using QDialog::QDialog;
    void command(int id)
    {
        WindowHandle w = window_of(this);
        if (w)
            send_message(w, wm_command, id, 0);
    }
    void closeEvent(QCloseEvent *e) override
    {
        // QDialog would hide itself on this event; ignoring it leaves the decision to the
        // procedure.
        e->ignore();
        if (!no_close)
            command(id_cancel);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape) {
            command(id_cancel);
            return;
        }
        // Qt passes a key up to the dialog when the focused control does not use it, so an edit
        // that takes Enter for itself keeps it from getting here.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            command(default_id);
            return;
        }
        QDialog::keyPressEvent(e);
    }
    int default_id = id_ok;
    int no_close = 0;
};

// Gives the style bits and window class of a row. A kind not listed here, "button" among them,
// falls through as a plain push button. class_name is pointed at a literal, so there is nothing to
// free.
unsigned row_style(const ControlRow &r, const char **class_name)
{
    unsigned s = ws_child | ws_visible | r.flags;
    *class_name = "button";
    if (r.kind == "default")
        s |= bs_defpushbutton;
    else if (r.kind == "radio")
        s |= bs_autoradiobutton;
    else if (r.kind == "check")
        s |= bs_autocheckbox;
    else if (r.kind == "groupbox")
        s |= bs_groupbox;
    else if (r.kind == "edit")
        *class_name = "edit", s |= ws_border;
    else if (r.kind == "static")
        *class_name = "static";
    else if (r.kind == "list")
        *class_name = "listbox", s |= ws_border;
    return s;
}

}  // namespace

int dialog_help_context(int template_id)
{
    const DialogTemplate *t = find_template(template_id);
    return t ? t->help : 0;
}

WindowHandle find_dialog_window(int template_id)
{
    for (WindowHandle w = 1; w <= window_capacity; ++w) {
        WindowRecord *r = window_record(w);
        // An ended dialog keeps its record until destroy_window, so without the dialog_ended test
        // a closed dialog could still be found.
        if (r && r->kind == kind_dialog && r->dialog_template == template_id && !r->dialog_ended)
            return w;
    }
    return 0;
}

namespace {

// The dialog window of a template with its controls, initialised by its
// procedure; 0 when it cannot be made.
WindowHandle build_dialog(const DialogTemplate *t, WindowHandle owner, WindowProc proc,
                          std::intptr_t param, Qt::WindowModality modality)
{
    // The window starts with no size; its widget, made below, takes the size from the template.
    WindowHandle w = make_window(kind_dialog, "dialog", QString(), 0, 0, 0, 0, 0, 0, 0, proc);
    if (!w)
        return 0;
    WindowRecord *r = window_record(w);
    WindowRecord *owner_record = window_record(owner);
    auto *d = new DialogWidget(owner_record ? owner_record->widget->window() : nullptr);
    d->setWindowTitle(QString::fromStdString(t->caption));
    d->setFixedSize(t->width, t->height);
    if (!t->font_face.empty())
        d->setFont(mapped_font(t->font_face, t->font_points));
    d->setProperty("zk_handle", w);
    r->widget = d;
    r->parent = owner;
    r->dialog_template = t->id;
    // A static's mnemonic focuses the control after it, as its buddy.
    QLabel *mnemonic = nullptr;
    for (const ControlRow &row : t->rows) {
        const char *class_name;
        unsigned style = row_style(row, &class_name);
        int kind = std::strcmp(class_name, "edit") == 0      ? kind_edit
                   : std::strcmp(class_name, "static") == 0  ? kind_static
                   : std::strcmp(class_name, "listbox") == 0 ? kind_listbox
                                                             : kind_button;
        WindowHandle c = make_window(kind, class_name, QString::fromStdString(row.text), style,
                                     row.x, row.y, row.width, row.height, w, row.id, nullptr);
        if (c && (style & bs_defpushbutton))
            d->default_id = row.id;
        WindowRecord *cr = window_record(c);
        if (!cr)
            continue;
        if (kind == kind_static) {
            auto *label = qobject_cast<QLabel *>(cr->widget);
            // A static without "&" clears a waiting one, and a group box is passed over. With a
            // static "&Name", a group box and an edit in that order, the edit becomes the buddy
            // and the controls after it get none.
            mnemonic = label && row.text.find('&') != std::string::npos ? label : nullptr;
        } else if (mnemonic && row.kind != "groupbox") {
            mnemonic->setBuddy(cr->widget);
            mnemonic = nullptr;
        }
    }
    // Qt applies a new modality only to a hidden window, so it is set before the callers show the
    // dialog.
    d->setWindowModality(modality);
    // The controls exist by now, so the procedure can fill them. Its result decides the focus:
    // nonzero lets the loop below choose, zero leaves it as the procedure set it.
    if (proc && proc(w, wm_init_dialog, 0, param)) {
        // The first control that takes the focus gets it.
        for (const ControlRow &row : t->rows) {
            WindowHandle c = get_dlg_item(w, row.id);
            WindowRecord *cr = window_record(c);
            if (cr && cr->widget->focusPolicy() != Qt::NoFocus && row.kind != "static" &&
                row.kind != "groupbox") {
                cr->widget->setFocus();
                break;
            }
        }
    }
    return w;
}

}  // namespace

// Returns at once with the handle of a modeless dialog, or 0 when there is no template or no
// screen to show it on. end_dialog only hides such a dialog; its window lasts until
// destroy_window.
WindowHandle create_dialog(int template_id, WindowHandle owner, WindowProc proc,
                           std::intptr_t param)
{
    const DialogTemplate *t = find_template(template_id);
    if (!t || !window_ready() || window_headless())
        return 0;
    WindowHandle w = build_dialog(t, owner, proc, param, Qt::NonModal);
    WindowRecord *r = window_record(w);
    // The procedure may already have called end_dialog during wm_init_dialog; such a dialog is not
    // shown, though its handle is still returned.
    if (r && !r->dialog_ended)
        r->widget->show();
    return w;
}

// Runs the dialog until end_dialog and returns the result given there. -1 means that it could not
// be made, while a headless run answers id_cancel, as if the user had backed out.
std::intptr_t dialog_box(int template_id, WindowHandle owner, WindowProc proc, std::intptr_t param)
{
    const DialogTemplate *t = find_template(template_id);
    if (!t || !window_ready())
        return -1;
    if (window_headless()) {
        std::fprintf(stderr, "[dialog %d] %s: cancelled, no one to answer it\n", template_id,
                     t->caption.c_str());
        return id_cancel;
    }
    WindowHandle w = build_dialog(t, owner, proc, param, Qt::ApplicationModal);
    if (!w)
        return -1;
    WindowRecord *r = window_record(w);
    auto *d = r->widget;
    if (!r->dialog_ended)
        d->show();
    // The nested loop: window events, then posted messages to the main
    // window, then the loop's descriptors.  A quit ends the dialog and stays
    // pending for the main loop.
    while (window_record(w) && !r->dialog_ended) {
        QueuedMessage m;
        // Handles the waiting events and returns without blocking; wait_idle below is reached only
        // when no posted message is queued either.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (r->dialog_ended)
            break;
        if (closing_by_signal()) {
            r->dialog_result = id_cancel;
            break;
        }
        if (take_message(&m)) {
            if (m.code == wm_quit) {
                // take_message has removed the quit from the queue, so it is posted again with its
                // exit code for the outer loop to find.
                post_quit_message((int)m.a);
                r->dialog_result = id_cancel;
                break;
            }
            if (main_window())
                send_message(main_window(), m.code, (std::intptr_t)m.a, (std::intptr_t)m.b);
            // Goes back to the window events after each message, so that a long queue does not
            // hold up the dialog.
            continue;
        }
        wait_idle(10);
    }
    // Copied first, because the record belongs to the window destroyed next.
    std::intptr_t result = r->dialog_result;
    destroy_window(w);
    return result;
}

// Marks and hides the dialog but destroys nothing, so the dialog's own procedure can call it while
// a control is still handling its event. dialog_box sees the mark, leaves its loop and destroys
// the window.
void end_dialog(WindowHandle dialog, std::intptr_t result)
{
    WindowRecord *r = window_record(dialog);
    if (!r || r->kind != kind_dialog)
        return;
    r->dialog_ended = 1;
    r->dialog_result = result;
    r->widget->hide();
}

int get_dlg_item_text(WindowHandle dialog, int id, char *out, int cap)
{
    return get_window_text(get_dlg_item(dialog, id), out, cap);
}

void enable_close_item(WindowHandle dialog, int enabled)
{
    WindowRecord *r = window_record(dialog);
    if (!r || r->kind != kind_dialog)
        return;
    // The kind test above is what permits this cast: build_dialog gives dialog records a
    // DialogWidget.
    auto *d = static_cast<DialogWidget *>(r->widget);
    d->no_close = !enabled;
    // Qt hides a window when its flags change, so a visible dialog has to be shown again, while a
    // hidden one stays hidden.
    int shown = d->isVisible();
    d->setWindowFlag(Qt::WindowCloseButtonHint, enabled != 0);
    if (shown)
        d->show();
}

int set_dlg_item_text(WindowHandle dialog, int id, const char *text)
{
    return set_window_text(get_dlg_item(dialog, id), text);
}

// Both ends of the range count, and ids without a button are skipped. With first 10, last 12 and
// id 11, button 11 is set and 10 and 12 are cleared.
void check_radio_button(WindowHandle dialog, int first, int last, int id)
{
    for (int i = first; i <= last; ++i) {
        WindowHandle c = get_dlg_item(dialog, i);
        WindowRecord *r = window_record(c);
        if (r && r->kind == kind_button) {
            auto *b = static_cast<QAbstractButton *>(r->widget);
            // Qt ignores setChecked on a button that is not checkable, so this comes first.
            b->setCheckable(true);
            b->setChecked(i == id);
        }
    }
}

int is_dlg_button_checked(WindowHandle dialog, int id)
{
    return send_message(get_dlg_item(dialog, id), bm_get_check, 0, 0) ? 1 : 0;
}

// This clears loaded too, so the next lookup reads the file again. Template pointers taken earlier
// are no longer valid.
void dialogs_reset() { dialogs = DialogState{}; }
