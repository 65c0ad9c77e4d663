/*
 * Gives Qt widgets an interface of window handles, procedures and messages. A fixed table holds
 * one record per window; create_window picks the kind, and make_window claims a record, builds the
 * widget and marks it with its handle, through which window_of finds the way back. Qt's signals
 * and events become messages to a window's procedure or, through notify_parent, to its parent; in
 * the other direction send_message calls the procedure, or def_window_proc, which works the
 * widget. Text is Unicode in the widgets and crosses as Shift-JIS, with positions counted in
 * bytes. Destroying a window frees its record at once, while its widget may live on until
 * collect_garbage or the deletion of its parent.
 */
#include "platform/window/window_internal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QValidator>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/text_convert.h"

namespace {

// A name holds up to 63 bytes and its terminator; register_window_class refuses longer ones.
struct ClassEntry {
    char name[64];
    WindowProc proc;
};

struct WindowTable {
    WindowRecord records[window_capacity];
    ClassEntry classes[16];
    int class_count;
    WindowHandle main;
    // Widgets waiting for collect_garbage. A QPointer becomes null when Qt deletes the widget
    // earlier, for example with its parent, so no widget is deleted twice.
    std::vector<QPointer<QWidget>> garbage;
};

WindowTable table;

// The only link from a widget back to its record; destroy_record sets it to 0.
const char handle_property[] = "zk_handle";

WindowHandle handle_of_record(const WindowRecord *r)
{
    // Handles are the index plus one, so records[0] has handle 1 and 0 is left to mean no window.
    // The pointer must point into table.records.
    return (WindowHandle)(r - table.records) + 1;
}

// The record of a handle as long as it still belongs to the widget: a
// widget waiting to be deleted may still signal after its handle is reused.
WindowRecord *live(WindowHandle w, const QWidget *widget)
{
    WindowRecord *r = window_record(w);
    return r && r->widget == widget ? r : nullptr;
}

int record_multiline(const WindowRecord *r)
{
    // The style bit is read only for edits, so the other kinds count as single-line whatever their
    // style holds.
    return r->kind == kind_edit && (r->style & es_multiline) ? 1 : 0;
}

int edit_byte_length(const QString &text, int multiline)
{
    int n = 0;
    // The same count as byte_offset at the end of the text: "a", one kanji and a line end make 1 +
    // 2 + 2 = 5 in a multi-line edit.
    for (QChar c : text)
        n += sjis_width(c, multiline);
    return n;
}

// Refuses input that does not fit the edit's byte limit or has no
// Shift-JIS form.
class ByteValidator : public QValidator {
  public:
    explicit ByteValidator(WindowHandle w) : window(w) {}
    State validate(QString &input, int &) const override
    {
        // The validator's parent is the line edit, set in make_control. If the handle has passed
        // to another widget the limit is not applied, but text without a Shift-JIS form is still
        // refused.
        WindowRecord *r = live(window, qobject_cast<const QWidget *>(parent()));
        std::string bytes;
        if (sjis_text(input, 0, bytes) < 0)
            return Invalid;
        // The whole input is refused, not cut: with a limit of 4, typing "e" after "abcd" leaves
        // "abcd" in place and sends en_maxtext. A limit of 0 means none.
        if (r && r->text_limit > 0 && (int)bytes.size() > r->text_limit) {
            notify_parent(window, en_maxtext);
            return Invalid;
        }
        return Acceptable;
    }
    WindowHandle window;
};

// An editor that tells its parent when it gains or loses the focus.
// A scroll bar that a click gives the focus tells its procedure.
class FocusScrollBar : public QScrollBar {
  public:
    using QScrollBar::QScrollBar;
    void focusInEvent(QFocusEvent *e) override
    {
        // The base class runs first, so the procedure finds the focus already moved. The message
        // goes to the scroll bar's own procedure and not to its parent.
        QScrollBar::focusInEvent(e);
        WindowHandle w = window_of(this);
        if (w)
            send_message(w, wm_setfocus, 0, 0);
    }
};

template <class Base>
class FocusEdit : public Base {
  public:
    using Base::Base;
    void focusInEvent(QFocusEvent *e) override
    {
        Base::focusInEvent(e);
        notify_parent(window_of(this), en_setfocus);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        Base::focusOutEvent(e);
        notify_parent(window_of(this), en_killfocus);
    }
    // An edit whose procedure was replaced sees Enter (13) and Ctrl+Enter
    // (10) as wm_char first; a nonzero answer swallows the key.  A
    // single-line edit keeps the key from its dialog either way.
    void keyPressEvent(QKeyEvent *e) override
    {
        WindowHandle w = window_of(this);
        // window_of climbs to a parent when the widget's own handle has been cleared; live() keeps
        // the key from being sent to that other window.
        WindowRecord *r = live(w, this);
        if (r && r->proc && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            int ch = (e->modifiers() & Qt::ControlModifier) ? 10 : 13;
            if (send_message(w, wm_char, ch, 0) || !(r->style & es_multiline)) {
                e->accept();
                return;
            }
        }
        Base::keyPressEvent(e);
    }
};
using LineEdit = FocusEdit<QLineEdit>;

int virtual_key(int key)
{
    static const struct {
        int qt, vk;
    } keys[] = {
        {Qt::Key_Backspace, vk_back}, {Qt::Key_Tab, vk_tab},       {Qt::Key_Clear, vk_clear},
        {Qt::Key_Return, vk_return},  {Qt::Key_Enter, vk_return},  {Qt::Key_PageUp, vk_prior},
        {Qt::Key_PageDown, vk_next},  {Qt::Key_End, vk_end},       {Qt::Key_Home, vk_home},
        {Qt::Key_Left, vk_left},      {Qt::Key_Up, vk_up},         {Qt::Key_Right, vk_right},
        {Qt::Key_Down, vk_down},      {Qt::Key_Insert, vk_insert}, {Qt::Key_Delete, vk_delete},
        {Qt::Key_Help, vk_help},      {Qt::Key_F1, vk_f1}};
    for (const auto &k : keys)
        if (k.qt == key)
            return k.vk;
    // Letters and digits have the same codes in Qt as the virtual keys: their capital ASCII
    // values.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    // A key without a code is still offered to the procedure, as 0.
    return 0;
}

int key_modifiers(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? key_shift : 0) |
           ((m & Qt::ControlModifier) ? key_control : 0);
}

// A multi-line editor whose input events a subclassing procedure sees
// first; the control handles an event only when the procedure passes it on.
class PlainEdit : public FocusEdit<QPlainTextEdit> {
    using Base = FocusEdit<QPlainTextEdit>;

  public:
    using Base::Base;

    // Sends msg to the subclass: true when it passed the event on (or there
    // is no subclass).
    bool offer(int msg, std::intptr_t wp, std::intptr_t lp)
    {
        WindowHandle w = window_of(this);
        WindowRecord *r = window_record(w);
        if (!r || !r->proc)
            return true;
        // The procedure passes an event on by handing it to def_window_proc, which sets
        // default_input to 1. A procedure that returns without doing so has taken the event,
        // whatever its result.
        r->default_input = 0;
        // Tells def_window_proc that a wm_paste met now is an offer to be passed on. Outside an
        // offer the same message pastes at once.
        r->offering = 1;
        r->proc(w, msg, wp, lp);
        // The procedure may have destroyed the window, so the record is looked up again; comparing
        // the widget catches a handle already given to a new window.
        r = window_record(w);
        if (r)
            r->offering = 0;
        return r && r->widget == this && r->default_input;
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        int mods = key_modifiers(e->modifiers());
        // Paste is tested first so that the procedure gets it as wm_paste, without a wm_keydown or
        // wm_char for the same key.
        if (e->matches(QKeySequence::Paste)) {
            if (offer(wm_paste, 0, 0))
                Base::keyPressEvent(e);
            return;
        }
        // Undo and redo belong to the application.
        if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo))
            return;
        // A key is offered twice at most, as wm_keydown and then as wm_char. If the procedure
        // keeps the first, the second is not sent and the editor gets nothing.
        if (!offer(wm_keydown, virtual_key(e->key()), mods))
            return;
        // Enter gives 13, Ctrl+Enter 10 and Shift+A 65. An arrow key has no text and Ctrl+C has a
        // control character; both give 0, so they reach the editor without a wm_char.
        int ch = e->key() == Qt::Key_Backspace ? 8
                 : e->key() == Qt::Key_Tab     ? 9
                 : e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter
                     ? ((mods & key_control) ? 10 : 13)
                 : e->text().isEmpty() || e->text()[0].unicode() < 0x20 ? 0
                                                                        : e->text()[0].unicode();
        if (ch && !offer(wm_char, ch, mods))
            return;
        // The key was offered once: the editor itself takes it now (not the
        // line editors' Enter hook, which would offer it a second time).
        QPlainTextEdit::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent *e) override
    {
        if (offer(wm_keyup, virtual_key(e->key()), key_modifiers(e->modifiers())))
            Base::keyReleaseEvent(e);
    }
    static std::intptr_t point(const QMouseEvent *e)
    {
        QPoint p = e->position().toPoint();
        // x fills the low 16 bits and y the next 16: (10, 3) becomes 3 * 65536 + 10 = 196618. A
        // drag that leaves the viewport can make a coordinate negative, so -1 arrives as 0xFFFF
        // and the receiver must extend the sign.
        return (std::intptr_t)((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16));
    }
    static std::intptr_t buttons(const QMouseEvent *e)
    {
        // buttons() holds the buttons still down after the event, so the release of the left
        // button arrives without mk_lbutton.
        return ((e->buttons() & Qt::LeftButton) ? mk_lbutton : 0) |
               ((e->modifiers() & Qt::ShiftModifier) ? mk_shift : 0) |
               ((e->modifiers() & Qt::ControlModifier) ? mk_control : 0);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        // The procedure hears of the left button only; presses of the others go straight to the
        // editor.
        if (e->button() != Qt::LeftButton || offer(wm_lbuttondown, buttons(e), point(e)))
            Base::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton || offer(wm_lbuttonup, buttons(e), point(e)))
            Base::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton || offer(wm_lbuttondblclk, buttons(e), point(e)))
            Base::mouseDoubleClickEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (offer(wm_mousemove, buttons(e), point(e)))
            Base::mouseMoveEvent(e);
    }
};

// Start positions (widget positions) of the lines of a multi-line edit; a
// wrapping edit counts the lines as laid out at its width.
std::vector<int> edit_line_starts(const WindowRecord *r, const QString &text)
{
    std::vector<int> starts{0};
    auto *pe = static_cast<QPlainTextEdit *>(r->widget);
    // An edit with no room for text (server mode's zero-size panes) counts
    // its lines unwrapped.
    if (!(r->style & es_wrap) || pe->width() <= 2 * pe->frameWidth() + 8) {
        for (int i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                starts.push_back(i + 1);
        return starts;
    }
    // From here on the edit wraps, so one block, the text between two line ends, can give several
    // lines.
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(pe->document()->documentLayout());
    if (!layout)
        return starts;
    // A hidden edit has never been laid out at its width: its blocks are
    // laid out here as the shown edit lays them out.
    if (!pe->isVisible()) {
        int w = pe->width() - 2 * pe->frameWidth();
        // The bar's width comes off although the bar is not shown yet: make_control keeps the bar
        // of a wrapping edit always on, so the shown edit will have that much less room.
        if (r->style & ws_vscroll)
            w -= pe->verticalScrollBar()->sizeHint().width();
        qreal avail = w - 2 * pe->document()->documentMargin();
        starts.clear();
        for (QTextBlock b = pe->document()->begin(); b.isValid(); b = b.next()) {
            // A layout of its own is used for each block, which leaves the layout of the edit's
            // document untouched.
            QTextLayout tl(b.text(), pe->font());
            tl.setTextOption(pe->document()->defaultTextOption());
            tl.beginLayout();
            int first = (int)starts.size();
            for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
                line.setLeadingIncluded(true);
                line.setLineWidth(avail);
                // textStart counts from the start of the block, so the block's position is added
                // to get a position in the whole text.
                starts.push_back(b.position() + line.textStart());
            }
            tl.endLayout();
            // A block that gave no line still counts as one, so the line numbers stay in step with
            // the text.
            if ((int)starts.size() == first)
                starts.push_back(b.position());
        }
        return starts;
    }
    starts.clear();
    for (QTextBlock b = pe->document()->begin(); b.isValid(); b = b.next()) {
        // A shown edit may not have laid out blocks outside its view yet; without this call their
        // line counts could not be relied on.
        layout->ensureBlockLayout(b);
        QTextLayout *tl = b.layout();
        int n = tl ? tl->lineCount() : 0;
        if (n == 0)
            starts.push_back(b.position());
        for (int i = 0; i < n; ++i)
            starts.push_back(b.position() + tl->lineAt(i).textStart());
    }
    // The callers read starts[line] without testing for an empty list, so there has to be at least
    // one entry.
    if (starts.empty())
        starts.push_back(0);
    return starts;
}

// A button its parent paints (wm_draw_item).
class OwnerButton : public QAbstractButton {
  public:
    using QAbstractButton::QAbstractButton;
    void paintEvent(QPaintEvent *) override
    {
        WindowHandle w = window_of(this);
        WindowRecord *r = window_record(w);
        if (!r)
            return;
        QPainter p(this);
        // The painter and the item live only for the length of the message, so the parent must not
        // keep the pointer.
        DrawItem item{r->id, w, isDown() ? 1 : 0, &p, width(), height()};
        // A nonzero answer means the parent has painted the button; otherwise the area gets the
        // plain button colour.
        if (r->parent && send_message(r->parent, wm_draw_item, r->id, (std::intptr_t)&item))
            return;
        p.fillRect(rect(), palette().button());
    }
};

// The client area of a top-level window reports its size.
class ClientArea : public QWidget {
  public:
    using QWidget::QWidget;
    void resizeEvent(QResizeEvent *) override
    {
        // The handle belongs to the top window, but the size sent is that of this inner area.
        // Width is in the low 16 bits: 640 x 400 goes out as 400 * 65536 + 640 = 26215040.
        WindowHandle w = window_of(parentWidget());
        if (w)
            send_message(w, wm_size, 0, (std::intptr_t)(width() | (height() << 16)));
    }
};

class TopWindow : public QWidget {
  public:
    TopWindow()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        client = new ClientArea(this);
        // The stretch of 1 gives the client area the room that other items of the layout, such as
        // a menu bar, do not take.
        layout->addWidget(client, 1);
    }
    void closeEvent(QCloseEvent *e) override
    {
        // Qt must not close the window by itself: the procedure decides on wm_close, and
        // def_window_proc destroys the window when the procedure passes the message on.
        e->ignore();
        WindowHandle w = window_of(this);
        if (w)
            send_message(w, wm_close, 0, 0);
    }
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        // Without this acceptance Qt delivers no drop to the window.
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    // The dropped local files, as Shift-JIS paths; names without that form
    // are left out.
    void dropEvent(QDropEvent *e) override
    {
        WindowHandle w = window_of(this);
        std::vector<std::string> names;
        for (const QUrl &u : e->mimeData()->urls()) {
            std::string bytes;
            if (u.isLocalFile() && utf8_to_sjis(u.toLocalFile().toStdString(), bytes) == 1)
                names.push_back(bytes);
        }
        DropFiles drop{};
        // The pointers are taken after the list is complete, since a growing vector moves its
        // strings and would leave earlier pointers dangling. They hold only while the message is
        // handled. At most 15 names are passed; further files are left out.
        for (const std::string &n : names)
            if (drop.count < 15)
                drop.names[drop.count++] = n.c_str();
        e->acceptProposedAction();
        if (w && drop.count)
            send_message(w, wm_drop_files, (std::intptr_t)&drop, 0);
    }
    void moveEvent(QMoveEvent *) override { placement_changed(); }
    void resizeEvent(QResizeEvent *) override { placement_changed(); }
    void focusInEvent(QFocusEvent *) override
    {
        WindowHandle w = window_of(this);
        if (w)
            send_message(w, wm_setfocus, 0, 0);
    }
    void placement_changed()
    {
        WindowHandle w = window_of(this);
        // No handle is set yet while make_window is still building the window, so nothing is sent
        // then.
        if (!w)
            return;
        WindowPlacement p;
        get_window_placement(w, &p);
        send_message(w, wm_window_pos_changed, 0, (std::intptr_t)&p);
    }
    QWidget *client;
};

WindowProc class_proc(const char *name)
{
    // The comparison is case-sensitive, and of two classes registered under one name the first is
    // found.
    for (int i = 0; i < table.class_count; ++i)
        if (std::strcmp(table.classes[i].name, name) == 0)
            return table.classes[i].proc;
    return nullptr;
}

// create_window asks here before it looks at registered classes, so a class registered under one
// of these names is not reached.
int kind_of_class(const char *name)
{
    static const struct {
        const char *name;
        int kind;
    } kinds[] = {{"button", kind_button},
                 {"static", kind_static},
                 {"edit", kind_edit},
                 {"scrollbar", kind_scrollbar},
                 {"listbox", kind_listbox}};
    for (const auto &k : kinds)
        if (std::strcmp(k.name, name) == 0)
            return k.kind;
    return kind_none;
}

WindowRecord *new_record()
{
    // Takes the lowest free slot, so the handle of a destroyed window can soon come back for a new
    // one; live() exists for that case. Controls made in a row usually get consecutive handles, on
    // which the radio groups in def_window_proc depend.
    for (WindowRecord &r : table.records)
        if (!r.used) {
            // Clears what the previous window left behind: limits, styles, echo label and
            // procedure.
            r = WindowRecord{};
            r.used = 1;
            return &r;
        }
    return nullptr;
}

QWidget *make_control(WindowRecord *r, const QString &title, QWidget *parent)
{
    WindowHandle w = handle_of_record(r);
    switch (r->kind) {
    case kind_button: {
        // A group box is no button to Qt and sends no clicks, so it returns before the connection
        // below.
        if (r->style & bs_groupbox)
            return new QGroupBox(title, parent);
        QAbstractButton *b;
        if (r->style & bs_ownerdraw) {
            // Clicked as any button; its parent paints it.
            b = new OwnerButton(parent);
        } else if (r->style & bs_autoradiobutton) {
            b = new QRadioButton(title, parent);
            b->setAutoExclusive(false);  // groups are kept by check_radio_button and clicks
        } else if (r->style & bs_autocheckbox) {
            b = new QCheckBox(title, parent);
        } else {
            auto *p = new QPushButton(title, parent);
            // Otherwise Qt would let a push button of a dialog become the default one by gaining
            // the focus; here the style alone decides.
            p->setAutoDefault(false);
            p->setDefault(r->style & bs_defpushbutton);
            b = p;
        }
        // The handler keeps the handle and the widget, not the record pointer, whose slot may hold
        // another window by the time a late signal comes.
        QObject::connect(b, &QAbstractButton::clicked, [w, b]() {
            WindowRecord *rec = live(w, b);
            if (!rec)
                return;
            // With Qt's own exclusion switched off, clicking a checked radio would uncheck it. The
            // message checks it again and clears the rest of its group before the parent hears of
            // the click.
            if (rec->style & bs_autoradiobutton)
                send_message(w, bm_set_check, 1, 0);
            notify_parent(w, bn_clicked);
        });
        return b;
    }
    case kind_static: {
        auto *l = new QLabel(title, parent);
        // Text that looks like markup is shown as it is written.
        l->setTextFormat(Qt::PlainText);
        if (r->style & ss_center)
            l->setAlignment(Qt::AlignCenter);
        return l;
    }
    case kind_edit:
        if (r->style & es_multiline) {
            auto *e = new PlainEdit(parent);
            // The text is set before the signals are connected, so making the edit sends no
            // en_change.
            e->setPlainText(title);
            e->setReadOnly(r->style & es_readonly);
            e->setLineWrapMode((r->style & es_wrap) ? QPlainTextEdit::WidgetWidth
                                                    : QPlainTextEdit::NoWrap);
            // A wrapping edit keeps its bar, so its width for text stays put.
            e->setVerticalScrollBarPolicy((r->style & ws_vscroll) ? (r->style & es_wrap)
                                                                        ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
            // A multi-line edit has no validator, so a change is checked after it happened and
            // taken back if need be. With a limit of 10 bytes and 9 in use, Enter would make 11,
            // since a line end counts two; the last accepted text returns.
            QObject::connect(e, &QPlainTextEdit::textChanged, [w, e]() {
                WindowRecord *rec = live(w, e);
                if (!rec || rec->suppress_change)
                    return;
                auto *pe = static_cast<QPlainTextEdit *>(rec->widget);
                QString now = pe->toPlainText();
                std::string bytes;
                int refused = sjis_text(now, 1, bytes) < 0;
                int full = rec->text_limit > 0 && (int)bytes.size() > rec->text_limit;
                if (refused || full) {
                    // setPlainText fires this same signal again; the flag makes the inner call
                    // return at once.
                    rec->suppress_change = 1;
                    pe->setPlainText(rec->last_text);
                    QTextCursor c = pe->textCursor();
                    // The remembered cursor may lie past the end of the restored text, and is then
                    // moved to the end.
                    c.setPosition(rec->last_cursor < (int)rec->last_text.size()
                                      ? rec->last_cursor
                                      : (int)rec->last_text.size());
                    pe->setTextCursor(c);
                    rec->suppress_change = 0;
                    // The parent hears of text that is too long; text with no Shift-JIS form is
                    // taken back without a notice.
                    if (full)
                        notify_parent(w, en_maxtext);
                    return;
                }
                rec->last_text = now;
                rec->last_cursor = pe->textCursor().position();
                notify_parent(w, en_change);
            });
            // Remembers where the cursor stands, so that a refused change can put it back.
            QObject::connect(e, &QPlainTextEdit::cursorPositionChanged, [w, e]() {
                WindowRecord *rec = live(w, e);
                if (rec && !rec->suppress_change)
                    rec->last_cursor =
                        static_cast<QPlainTextEdit *>(rec->widget)->textCursor().position();
            });
            QObject::connect(e->verticalScrollBar(), &QScrollBar::valueChanged, [w, e]() {
                if (live(w, e))
                    notify_parent(w, en_vscroll);
            });
            return e;
        } else {
            auto *e = new LineEdit(title, parent);
            e->setReadOnly(r->style & es_readonly);
            auto *validator = new ByteValidator(w);
            // validate() finds its widget through this parent, which also deletes the validator
            // along with the edit.
            validator->setParent(e);
            e->setValidator(validator);
            // set_window_text does not suppress this for a single-line edit, so the parent gets
            // en_change for text set by the program as well; for a multi-line edit it does not.
            QObject::connect(e, &QLineEdit::textChanged, [w, e]() {
                WindowRecord *rec = live(w, e);
                if (rec && !rec->suppress_change)
                    notify_parent(w, en_change);
            });
            return e;
        }
    case kind_scrollbar: {
        auto *s = new FocusScrollBar(Qt::Vertical, parent);
        s->setFocusPolicy(Qt::ClickFocus);
        // The range is 0 to 100 until sbm_set_range changes it.
        r->scroll_max = 100;
        s->setRange(0, 100);
        QObject::connect(s, &QScrollBar::actionTriggered, [w, s](int action) {
            // Scroll codes: line up 0, line down 1, page up 2, page down 3,
            // thumb position 4, thumb track 5, top 6, bottom 7.
            static const int codes[] = {-1, 1, 0, 3, 2, 4, 6, 7, 5};
            WindowRecord *rec = live(w, s);
            if (!rec || action < 0 || action > 8 || codes[action] < 0)
                return;
            // Qt emits this signal after moving the slider position but before changing the value,
            // so value() would still give the old place.
            int pos = static_cast<QScrollBar *>(rec->widget)->sliderPosition();
            int code = action == QAbstractSlider::SliderMove ? 5 : codes[action];
            // The message goes to the parent, with the code in the low 16 bits and the position
            // above them: a page down, code 3, to 20 gives 20 * 65536 + 3 = 1310723.
            if (rec->parent)
                send_message(rec->parent, wm_vscroll, code | (pos << 16), w);
        });
        return s;
    }
    case kind_listbox: {
        auto *l = new QListWidget(parent);
        // Stays off until lb_set_horizontal_extent tells of lines wider than the list.
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Makes the bar count pixels, so that its value is the distance the lines have moved.
        l->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Moves of the selection made by list_message raise suppress_change first, so that the
        // parent hears of the user's choices and not of the program's own.
        QObject::connect(l, &QListWidget::currentRowChanged, [w, l]() {
            WindowRecord *rec = live(w, l);
            if (rec && !rec->suppress_change)
                notify_parent(w, lbn_selchange);
        });
        QObject::connect(l, &QListWidget::itemDoubleClicked, [w, l]() {
            if (live(w, l))
                notify_parent(w, lbn_dblclk);
        });
        return l;
    }
    }
    return nullptr;
}

std::intptr_t edit_message(WindowRecord *r, int msg, std::intptr_t wp, std::intptr_t lp)
{
    // The widgets count characters, with one for a line end; the messages count Shift-JIS bytes,
    // with two for a line end in a multi-line edit. Positions are converted on the way in and out.
    // text is a copy taken before the message acts.
    int ml = record_multiline(r);
    auto *pe = ml ? static_cast<QPlainTextEdit *>(r->widget) : nullptr;
    auto *le = ml ? nullptr : static_cast<QLineEdit *>(r->widget);
    QString text = ml ? pe->toPlainText() : le->text();
    auto caret = [&]() { return ml ? pe->textCursor().position() : le->cursorPosition(); };
    // Line starts in widget positions.
    auto line_starts = [&]() { return ml ? edit_line_starts(r, text) : std::vector<int>{0}; };
    switch (msg) {
    case em_limit_text:
        // Counted in bytes. Text already in the edit is not cut; the limit is tested at later
        // changes.
        r->text_limit = (int)wp;
        return 0;
    case em_set_readonly:
        if (ml)
            pe->setReadOnly(wp != 0);
        else
            le->setReadOnly(wp != 0);
        return 1;
    case em_get_sel: {
        int a, b;
        if (ml) {
            QTextCursor c = pe->textCursor();
            a = c.selectionStart();
            b = c.selectionEnd();
        } else if (le->hasSelectedText()) {
            a = le->selectionStart();
            b = a + le->selectedText().size();
        } else {
            a = b = le->cursorPosition();
        }
        // With positions 1 to 3 selected in "a" followed by two kanji, the offsets are 1 and 5.
        int sa = byte_offset(text, a, ml), sb = byte_offset(text, b, ml);
        if (wp)
            *(int *)wp = sa;
        if (lp)
            *(int *)lp = sb;
        // The packed result keeps 16 bits of each offset. For text longer than 65535 bytes the
        // caller needs the full values stored through wp and lp.
        return (std::intptr_t)((sa & 0xFFFF) | ((sb & 0xFFFF) << 16));
    }
    case em_set_sel: {
        int total = byte_offset(text, (int)text.size(), ml);
        // A start of -1 drops the selection and leaves the caret where it is.
        if (wp == -1) {
            int at = caret();
            if (ml) {
                QTextCursor c = pe->textCursor();
                c.setPosition(at);
                pe->setTextCursor(c);
            } else {
                le->deselect();
            }
            return 1;
        }
        // A negative start counts as 0 and a negative end as the end of the text, so 0 and -1
        // select everything.
        int a = wp < 0 ? 0 : (int)wp;
        int b = lp < 0 ? total : (int)lp;
        // An offset in the middle of a two-byte character goes back to its first byte, so no half
        // character is selected.
        a = widget_pos(text, a, ml);
        b = widget_pos(text, b, ml);
        r->suppress_change++;
        if (ml) {
            QTextCursor c = pe->textCursor();
            // The anchor is set at the start and the caret is then moved to the end, which is
            // where later typing continues.
            c.setPosition(a);
            c.setPosition(b, QTextCursor::KeepAnchor);
            pe->setTextCursor(c);
        } else {
            le->setSelection(a, b - a);
        }
        r->suppress_change--;
        return 1;
    }
    case wm_cut:
    case wm_copy:
    case wm_paste:
        if (ml)
            msg == wm_cut ? pe->cut() : msg == wm_copy ? pe->copy() : pe->paste();
        else
            msg == wm_cut ? le->cut() : msg == wm_copy ? le->copy() : le->paste();
        return 1;
    case em_replace_sel: {
        // A null text deletes the selection and inserts nothing. The change is not suppressed, so
        // the limit applies and the parent gets en_change as for typing.
        QString add = widget_text(lp ? (const char *)lp : "", ml);
        if (ml)
            pe->textCursor().insertText(add);
        else
            le->insert(add);
        return 1;
    }
    case em_get_line_count:
        return (std::intptr_t)line_starts().size();
    case em_get_first_visible_line:
        // The vertical bar of a QPlainTextEdit counts lines, not pixels, so its value is the
        // number of the first line in view.
        return ml ? pe->verticalScrollBar()->value() : 0;
    case em_line_scroll:
        if (ml)
            pe->verticalScrollBar()->setValue(pe->verticalScrollBar()->value() + (int)lp);
        return 1;
    case em_scroll_caret:
        if (ml)
            pe->ensureCursorVisible();
        return 1;
    case em_line_index: {
        std::vector<int> starts = line_starts();
        int line = (int)wp;
        // A negative line asks for the one with the caret: the last line whose start is not behind
        // the caret.
        if (line < 0) {
            int at = caret();
            line = 0;
            while (line + 1 < (int)starts.size() && starts[line + 1] <= at)
                ++line;
        }
        if (line >= (int)starts.size())
            return -1;
        return byte_offset(text, starts[line], ml);
    }
    case em_line_from_char:
    case em_line_length: {
        std::vector<int> starts = line_starts();
        // A negative offset stands for the caret here too.
        int at = wp < 0 ? caret() : widget_pos(text, (int)wp, ml);
        int line = 0;
        while (line + 1 < (int)starts.size() && starts[line + 1] <= at)
            ++line;
        if (msg == em_line_from_char)
            return line;
        int end = line + 1 < (int)starts.size() ? starts[line + 1] - 1 : (int)text.size();
        return byte_offset(text, end, ml) - byte_offset(text, starts[line], ml);
    }
    }
    return 0;
}

std::intptr_t list_message(WindowRecord *r, int msg, std::intptr_t wp, std::intptr_t lp)
{
    auto *l = static_cast<QListWidget *>(r->widget);
    switch (msg) {
    case lb_add_string:
        l->addItem(widget_text(lp ? (const char *)lp : "", 0));
        // The new line goes to the end, so its row is the count less one.
        return l->count() - 1;
    case lb_reset:
        r->suppress_change++;
        l->clear();
        r->suppress_change--;
        return 0;
    case lb_set_cur_sel:
        r->suppress_change++;
        l->setCurrentRow((int)wp);
        r->suppress_change--;
        // A row outside the list answers -1, and so does -1 itself, which clears the selection.
        return wp >= 0 && wp < l->count() ? wp : -1;
    case lb_get_cur_sel:
        return l->currentRow();
    case lb_get_count:
        return l->count();
    case lb_get_horizontal_extent:
        return r->horizontal_extent;
    case lb_set_horizontal_extent:
        // The lines scroll sideways once they are wider than the list.
        r->horizontal_extent = wp > 0 ? (int)wp : 0;
        // Compared with the list's width at this moment; resizing the list later does not repeat
        // the test.
        l->setHorizontalScrollBarPolicy(r->horizontal_extent > l->viewport()->width()
                                            ? Qt::ScrollBarAsNeeded
                                            : Qt::ScrollBarAlwaysOff);
        return 0;
    case lb_get_text: {
        if (wp < 0 || wp >= l->count())
            return -1;
        std::string bytes;
        sjis_text(l->item((int)wp)->text(), 0, bytes);
        // The caller's buffer must hold 260 bytes, as the message carries no size. With a null
        // pointer only the length is returned.
        size_t n = sjis_fit(bytes.data(), bytes.size(), 260);
        if (lp) {
            std::memcpy((char *)lp, bytes.data(), n);
            ((char *)lp)[n] = '\0';
        }
        return (std::intptr_t)n;
    }
    }
    return 0;
}

void destroy_record(WindowRecord *r)
{
    WindowHandle w = handle_of_record(r);
    // Controls go before their parent, each with its own wm_destroy. Top-level windows and dialogs
    // that merely name this window as parent are left alone.
    for (WindowRecord &c : table.records)
        if (c.used && c.parent == w && c.kind != kind_top && c.kind != kind_dialog)
            destroy_record(&c);
    // Sent while the widget and the record still exist, so the procedure can read the window's
    // text and state one last time.
    if (r->proc)
        r->proc(w, wm_destroy, 0, 0);
    if (r->widget) {
        // From here on, late events of the widget no longer lead to this handle.
        r->widget->setProperty(handle_property, 0);
        if (r->kind == kind_top || r->kind == kind_dialog) {
            r->widget->hide();
            // Deletion is put off because the call may come from inside one of the widget's own
            // events. The controls need no entry of their own here, since Qt deletes them with the
            // parent widget.
            table.garbage.push_back(r->widget);
        }
    }
    if (table.main == w)
        table.main = 0;
    // The slot may be reused from here on, so r must not be read for the old window again.
    r->used = 0;
    r->widget = nullptr;
}

}  // namespace

WindowRecord *window_record(WindowHandle w)
{
    // A slot in use is all this can tell: an old handle whose slot was filled again gives the new
    // window's record.
    if (w <= 0 || w > window_capacity || !table.records[w - 1].used)
        return nullptr;
    return &table.records[w - 1];
}

WindowHandle window_of(const QWidget *widget)
{
    // Climbs the parents, so an inner part such as an edit's viewport leads to the control that
    // holds it.
    for (; widget; widget = widget->parentWidget()) {
        QVariant v = widget->property(handle_property);
        if (v.isValid() && v.toInt() > 0)
            return v.toInt();
    }
    return 0;
}

void notify_parent(WindowHandle control, int code)
{
    WindowRecord *r = window_record(control);
    if (!r || !r->parent)
        return;
    // The control's id is in the low 16 bits and the code above them: id 5 with code 2 gives 2 *
    // 65536 + 5 = 131077.
    send_message(r->parent, wm_command, (std::intptr_t)((r->id & 0xFFFF) | (code << 16)), control);
}

int sjis_width(QChar c, int multiline)
{
    ushort u = c.unicode();
    // A line end leaves a multi-line edit as CR LF, hence two bytes.
    if (u == '\n')
        return multiline ? 2 : 1;
    // ASCII and the half-width katakana U+FF61 to U+FF9F take one byte in Shift-JIS; other
    // characters are counted as two.
    if (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F))
        return 1;
    return 2;
}

QString widget_text(const char *sjis, int multiline)
{
    std::string in = sjis ? sjis : "";
    if (multiline) {
        std::string t;
        // Drops a CR only right before an LF, so a lone CR stays. The search can go byte by byte
        // because the second byte of a Shift-JIS character is never CR or LF.
        for (size_t i = 0; i < in.size(); ++i)
            if (!(in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n'))
                t.push_back(in[i]);
        in.swap(t);
    }
    return QString::fromStdString(sjis_to_utf8_lossy(in));
}

int sjis_text(const QString &text, int multiline, std::string &out)
{
    QString t = text;
    // The reverse of what widget_text does to line ends. The callers take a negative result as
    // text that Shift-JIS cannot hold.
    if (multiline)
        t.replace(QChar('\n'), QStringLiteral("\r\n"));
    return utf8_to_sjis(t.toStdString(), out);
}

int byte_offset(const QString &text, int pos, int multiline)
{
    int n = 0;
    // A position past the end gives the length of the whole text.
    for (int i = 0; i < pos && i < text.size(); ++i)
        n += sjis_width(text[i], multiline);
    return n;
}

int widget_pos(const QString &text, int offset, int multiline)
{
    int n = 0, i = 0;
    for (; i < text.size(); ++i) {
        int w = sjis_width(text[i], multiline);
        // Stops before a character that would pass the offset. In "a", a kanji, "b", offset 2
        // falls inside the kanji and gives position 1, while offset 3 gives position 2.
        if (n + w > offset)
            break;
        n += w;
    }
    return i;
}

void echo_text(const WindowRecord *r, const QString &text)
{
    // Writes only in headless mode, and only for a window that set_window_echo gave a label.
    if (!window_headless() || !r->echo[0] || text.isEmpty())
        return;
    std::fprintf(stderr, "[%s] %s\n", r->echo, text.toStdString().c_str());
}

WindowHandle make_window(int kind, const char *class_name, const QString &title, unsigned style,
                         int x, int y, int width, int height, WindowHandle parent, int id,
                         WindowProc proc)
{
    WindowRecord *pr = window_record(parent);
    // A control needs a living parent, whereas a top-level window or dialog may have none.
    if (kind != kind_top && kind != kind_dialog && !pr)
        return 0;
    WindowRecord *r = new_record();
    if (!r)
        return 0;
    WindowHandle w = handle_of_record(r);
    r->kind = kind;
    r->id = id;
    r->style = style;
    r->parent = parent;
    r->proc = proc;
    if (kind == kind_top) {
        auto *t = new TopWindow();
        t->setWindowTitle(title);
        r->widget = t;
        r->client = t->client;
        // The first top-level window becomes the main one until it is destroyed.
        if (!table.main)
            table.main = w;
    } else if (kind == kind_dialog) {
        // made by the dialog code, which sets widget and client
    } else {
        // Controls go into the parent's client area if it has one, so their positions do not count
        // a menu bar above it.
        QWidget *parent_widget = pr->client ? pr->client : pr->widget;
        r->widget = make_control(r, title, parent_widget);
        r->client = (style & bs_groupbox) ? nullptr : nullptr;
        // The slot is given back, or it would stay taken without a widget.
        if (!r->widget) {
            r->used = 0;
            return 0;
        }
    }
    (void)class_name;
    // A dialog arrives here without a widget, so the code that makes one must also set the handle
    // property on it.
    if (r->widget) {
        r->widget->setProperty(handle_property, w);
        // Controls take their rectangle as given and follow ws_visible. Other windows keep Qt's
        // size unless both sides are above 0, and stay hidden until show_window.
        if (kind != kind_top && kind != kind_dialog) {
            r->widget->setGeometry(x, y, width, height);
            r->widget->setVisible(style & ws_visible);
        } else if (width > 0 && height > 0) {
            r->widget->move(x, y);
            r->widget->resize(width, height);
        }
    }
    return w;
}

void collect_garbage()
{
    std::vector<QPointer<QWidget>> g;
    // The list is emptied before deleting, so widgets added while these are destroyed go into a
    // fresh list and do not disturb the loop.
    g.swap(table.garbage);
    for (QPointer<QWidget> &w : g)
        delete w.data();
}

int register_window_class(const char *name, WindowProc proc)
{
    // Refuses a name of 64 bytes or more, since its terminator would not fit, and a seventeenth
    // class.
    if (!name || table.class_count >= 16 || std::strlen(name) >= sizeof table.classes[0].name)
        return -1;
    ClassEntry &c = table.classes[table.class_count++];
    std::strcpy(c.name, name);
    c.proc = proc;
    return 1;
}

WindowHandle create_window(const char *class_name, const char *title, unsigned style, int x, int y,
                           int width, int height, WindowHandle parent, int id, std::intptr_t param)
{
    if (!window_ready() || !class_name)
        return 0;
    int kind = kind_of_class(class_name);
    WindowProc proc = nullptr;
    if (kind == kind_none) {
        proc = class_proc(class_name);
        if (!proc)
            return 0;
        // A registered class makes a top-level window when it has no parent, and a label driven by
        // its procedure when it has one.
        kind = parent ? kind_static : kind_top;
    }
    WindowHandle w = make_window(kind, class_name, widget_text(title, 0), style, x, y, width,
                                 height, parent, id, proc);
    if (!w)
        return 0;
    WindowRecord *r = window_record(w);
    // wm_create comes when the handle and widget are ready to use, with param as lp. An answer of
    // -1 undoes the creation, and the procedure then also gets wm_destroy.
    if (r->proc && r->proc(w, wm_create, 0, param) == -1) {
        destroy_window(w);
        return 0;
    }
    return w;
}

void destroy_window(WindowHandle w)
{
    WindowRecord *r = window_record(w);
    if (!r)
        return;
    // Kept here because destroy_record clears the pointer in the record.
    QWidget *widget = r->widget;
    int top = r->kind == kind_top || r->kind == kind_dialog;
    destroy_record(r);
    if (!top && widget) {
        widget->hide();
        table.garbage.push_back(widget);
        // Detached at once, so the parent no longer counts it among its children; collect_garbage
        // deletes it later.
        widget->setParent(nullptr);
    }
}

int is_window(WindowHandle w) { return window_record(w) ? 1 : 0; }

WindowHandle get_parent(WindowHandle w)
{
    WindowRecord *r = window_record(w);
    return r ? r->parent : 0;
}

WindowHandle get_dlg_item(WindowHandle parent, int id)
{
    // Of several controls with the same id, the first in table order is found. Owned windows and
    // dialogs are left out, as their ids are not control ids.
    for (WindowRecord &r : table.records)
        if (r.used && r.parent == parent && r.id == id && r.kind != kind_top &&
            r.kind != kind_dialog)
            return handle_of_record(&r);
    return 0;
}

int get_dlg_ctrl_id(WindowHandle w)
{
    WindowRecord *r = window_record(w);
    return r ? r->id : 0;
}

void move_window(WindowHandle w, int x, int y, int width, int height)
{
    WindowRecord *r = window_record(w);
    if (!r || !r->widget)
        return;
    if (r->kind == kind_top || r->kind == kind_dialog) {
        r->widget->move(x, y);
        // A window gets at least one pixel each way; a control takes the size as given.
        r->widget->resize(width > 0 ? width : 1, height > 0 ? height : 1);
    } else {
        r->widget->setGeometry(x, y, width, height);
    }
}

void show_window(WindowHandle w, int shown)
{
    WindowRecord *r = window_record(w);
    if (!r || !r->widget)
        return;
    // Without a display nobody sees a window: a headless program's windows
    // stay hidden, so that no text it is given is laid out and painted.
    if (shown && window_headless() && r->widget->isWindow())
        return;
    r->widget->setVisible(shown != 0);
}

void enable_window(WindowHandle w, int enabled)
{
    WindowRecord *r = window_record(w);
    if (r && r->widget)
        r->widget->setEnabled(enabled != 0);
}

int is_window_enabled(WindowHandle w)
{
    WindowRecord *r = window_record(w);
    // Qt counts a control inside a disabled window as disabled, so this can be 0 although the
    // control itself was not disabled.
    return r && r->widget && r->widget->isEnabled() ? 1 : 0;
}

void set_focus(WindowHandle w)
{
    WindowRecord *r = window_record(w);
    if (r && r->widget)
        r->widget->setFocus(Qt::OtherFocusReason);
}

WindowHandle get_focus() { return window_of(QApplication::focusWidget()); }

WindowHandle active_window()
{
    // A modal window comes first, because it is the one that takes input. The result is 0 when it
    // has no handle in its chain of parents.
    QWidget *m = QApplication::activeModalWidget();
    return window_of(m ? m : QApplication::activeWindow());
}

void get_client_size(WindowHandle w, int *width, int *height)
{
    WindowRecord *r = window_record(w);
    // Dialogs and top-level windows answer with their client area, controls with the whole widget.
    // An unknown window gives 0 by 0.
    QWidget *c = r ? (r->client ? r->client : r->widget) : nullptr;
    *width = c ? c->width() : 0;
    *height = c ? c->height() : 0;
}

void get_window_placement(WindowHandle w, WindowPlacement *out)
{
    WindowRecord *r = window_record(w);
    *out = WindowPlacement{0, 0, 0, 0};
    if (!r || !r->widget)
        return;
    // A top-level window's position is its frame's, as move_window sets it.
    QPoint at = r->widget->pos();
    *out = WindowPlacement{at.x(), at.y(), r->widget->width(), r->widget->height()};
}

void invalidate(WindowHandle w)
{
    WindowRecord *r = window_record(w);
    if (r && r->widget)
        r->widget->update();
}

int set_window_text(WindowHandle w, const char *text)
{
    WindowRecord *r = window_record(w);
    if (!r || !r->widget)
        return -1;
    QString t = widget_text(text, record_multiline(r));
    switch (r->kind) {
    case kind_top:
    case kind_dialog:
        r->widget->setWindowTitle(t);
        break;
    case kind_static:
        static_cast<QLabel *>(r->widget)->setText(t);
        break;
    case kind_button:
        if (auto *g = qobject_cast<QGroupBox *>(r->widget))
            g->setTitle(t);
        else
            static_cast<QAbstractButton *>(r->widget)->setText(t);
        break;
    case kind_edit:
        if (record_multiline(r)) {
            auto *pe = static_cast<QPlainTextEdit *>(r->widget);
            // Text set by the program sends no en_change here. Because the handler is skipped,
            // last_text and last_cursor are set by hand; otherwise the next refused key would
            // bring back the text from before.
            r->suppress_change++;
            pe->setPlainText(t);
            r->suppress_change--;
            r->last_text = t;
            r->last_cursor = 0;
        } else {
            static_cast<QLineEdit *>(r->widget)->setText(t);
        }
        break;
    // Scroll bars and lists have no text to set.
    default:
        return -1;
    }
    echo_text(r, t);
    return 1;
}

static QString record_text(const WindowRecord *r)
{
    switch (r->kind) {
    case kind_top:
    case kind_dialog:
        return r->widget->windowTitle();
    case kind_static:
        return static_cast<QLabel *>(r->widget)->text();
    case kind_button:
        if (auto *g = qobject_cast<QGroupBox *>(r->widget))
            return g->title();
        return static_cast<QAbstractButton *>(r->widget)->text();
    case kind_edit:
        if (record_multiline(r))
            return static_cast<QPlainTextEdit *>(r->widget)->toPlainText();
        return static_cast<QLineEdit *>(r->widget)->text();
    }
    return QString();
}

int get_window_text(WindowHandle w, char *out, int cap)
{
    // Cleared first, so the caller finds an empty text when the window is unknown. With cap 0 out
    // is not touched, which serves to ask for the length alone.
    if (cap > 0)
        out[0] = '\0';
    WindowRecord *r = window_record(w);
    if (!r || !r->widget)
        return 0;
    std::string bytes;
    // Text that Shift-JIS cannot hold is given as a single "?", so the length is then 1.
    if (sjis_text(record_text(r), record_multiline(r), bytes) < 0)
        bytes.assign(1, '?');
    if (cap > 0) {
        size_t n = sjis_fit(bytes.data(), bytes.size(), (size_t)cap);
        std::memcpy(out, bytes.data(), n);
        out[n] = '\0';
    }
    // This is the length of the whole text and not of the copied part; a result of cap or more
    // means that it was cut.
    return (int)bytes.size();
}

int get_window_text_length(WindowHandle w)
{
    WindowRecord *r = window_record(w);
    if (!r || !r->widget)
        return 0;
    return edit_byte_length(record_text(r), record_multiline(r));
}

void drag_accept_files(WindowHandle w, int accept)
{
    WindowRecord *r = window_record(w);
    if (r && r->kind == kind_top)
        r->widget->setAcceptDrops(accept != 0);
}

void set_window_echo(WindowHandle w, const char *label)
{
    WindowRecord *r = window_record(w);
    if (!r)
        return;
    std::snprintf(r->echo, sizeof r->echo, "%s", label ? label : "");
}

void set_window_colors(WindowHandle w, unsigned text, unsigned background)
{
    WindowRecord *r = window_record(w);
    if (!r || !r->widget)
        return;
    QPalette p = r->widget->palette();
    // The colours are 0xRRGGBB, as Qt packs them.
    p.setColor(QPalette::WindowText, QColor::fromRgb(text));
    p.setColor(QPalette::Window, QColor::fromRgb(background));
    r->widget->setPalette(p);
    // Without this a child widget would let its parent's background show through instead of the
    // new colour.
    r->widget->setAutoFillBackground(true);
}

std::intptr_t send_message(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    WindowRecord *r = window_record(w);
    if (!r)
        return 0;
    // A procedure gets every message first, and the widget acts only if it calls def_window_proc
    // or a previous procedure that does.
    if (r->proc)
        return r->proc(w, msg, wp, lp);
    return def_window_proc(w, msg, wp, lp);
}

WindowProc set_window_proc(WindowHandle w, WindowProc proc)
{
    WindowRecord *r = window_record(w);
    if (!r)
        return nullptr;
    WindowProc old = r->proc;
    r->proc = proc;
    return old;
}

std::intptr_t send_dlg_item_message(WindowHandle parent, int id, int msg, std::intptr_t wp,
                                    std::intptr_t lp)
{
    return send_message(get_dlg_item(parent, id), msg, wp, lp);
}

int post_window_message(WindowHandle, int msg, std::intptr_t wp, std::intptr_t lp)
{
    // The window is not part of the posted message, so whoever takes it from the queue has to know
    // where it belongs.
    return post_message(msg, wp, lp);
}

void post_quit(int code) { post_quit_message(code); }

WindowHandle main_window() { return table.main; }

std::intptr_t def_window_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    WindowRecord *r = window_record(w);
    if (!r || !r->widget)
        return 0;
    switch (r->kind) {
    case kind_edit:
        // These are the messages PlainEdit::offer sends. Reaching this point means the procedure
        // passed the event on, so it is only marked, and the editor itself handles it after the
        // return. The range test needs the mouse messages to have consecutive numbers.
        if (msg == wm_keydown || msg == wm_keyup || msg == wm_char ||
            (msg >= wm_mousemove && msg <= wm_lbuttondblclk) || (msg == wm_paste && r->offering)) {
            r->default_input = 1;
            return 0;
        }
        return edit_message(r, msg, wp, lp);
    case kind_listbox:
        return list_message(r, msg, wp, lp);
    case kind_button:
        if (msg == bm_get_check)
            return static_cast<QAbstractButton *>(r->widget)->isChecked() ? 1 : 0;
        if (msg == bm_set_check) {
            if (auto *b = qobject_cast<QAbstractButton *>(r->widget)) {
                b->setCheckable(true);
                // setChecked does not emit clicked, so a change made by message sends no
                // bn_clicked to the parent.
                b->setChecked(wp != 0);
                // An automatic radio clears the others of its group.
                if (wp && (r->style & bs_autoradiobutton)) {
                    // A group is a run of radios with consecutive handles and one parent, starting
                    // at one with ws_group. With handles 5 to 8 and ws_group on 5, checking 7
                    // walks back to 5 and then clears 5, 6 and 8.
                    WindowHandle first = w;
                    for (WindowHandle p = w; p > 0; --p) {
                        WindowRecord *o = window_record(p);
                        if (!o || o->parent != r->parent || !(o->style & bs_autoradiobutton))
                            break;
                        first = p;
                        if (o->style & ws_group)
                            break;
                    }
                    for (WindowHandle p = first; p <= window_capacity; ++p) {
                        WindowRecord *o = window_record(p);
                        if (!o || o->parent != r->parent || !(o->style & bs_autoradiobutton))
                            break;
                        // A radio with ws_group further on begins the next group, which must keep
                        // its own choice.
                        if (p != first && (o->style & ws_group))
                            break;
                        if (p != w)
                            static_cast<QAbstractButton *>(o->widget)->setChecked(false);
                    }
                }
            }
            return 0;
        }
        return 0;
    case kind_scrollbar: {
        auto *s = static_cast<QScrollBar *>(r->widget);
        if (msg == sbm_set_range) {
            r->scroll_min = (int)wp;
            r->scroll_max = (int)lp;
            s->setRange((int)wp, (int)lp);
            return 1;
        }
        if (msg == sbm_set_pos) {
            // The position before the change is the result.
            int old = s->value();
            s->setValue((int)wp);
            return old;
        }
        if (msg == sbm_get_pos)
            return s->value();
        return 0;
    }
    case kind_top:
        // The default answer to closing is to destroy the window, after which its handle is no
        // longer valid.
        if (msg == wm_close)
            destroy_window(w);
        return 0;
    }
    return 0;
}

void get_text_metrics(WindowHandle w, int *line_height, int *char_width)
{
    WindowRecord *r = window_record(w);
    // An unknown window is measured in the application's font, so the sizes can also be asked for
    // before a window exists.
    QFontMetrics m = r && r->widget ? r->widget->fontMetrics() : QFontMetrics(QApplication::font());
    *line_height = m.lineSpacing();
    *char_width = m.averageCharWidth();
}

int get_text_width(WindowHandle w, const char *text)
{
    WindowRecord *r = window_record(w);
    QFontMetrics m = r && r->widget ? r->widget->fontMetrics() : QFontMetrics(QApplication::font());
    return m.horizontalAdvance(widget_text(text, 0));
}

void window_table_reset()
{
    // Windows without an owner go first and take their controls with them; the second pass
    // destroys what is left, such as owned dialogs. The slots are tested one by one, as destroying
    // one window may free others.
    for (WindowRecord &r : table.records)
        if (r.used && (r.kind == kind_top || r.kind == kind_dialog) && !r.parent)
            destroy_window(handle_of_record(&r));
    for (WindowRecord &r : table.records)
        if (r.used)
            destroy_window(handle_of_record(&r));
    // Runs after both passes, which filled the list. The classes go as well, so they have to be
    // registered again before new windows use them.
    collect_garbage();
    table.class_count = 0;
    table.main = 0;
}

WindowProc subclass_window(WindowHandle w, WindowProc proc)
{
    WindowRecord *r = window_record(w);
    if (!r)
        return nullptr;
    WindowProc old = r->proc;
    r->proc = proc;
    if (r->kind == kind_edit && r->widget) {
        // Undo, the context menu and dropped text would change the edit without its procedure
        // being asked, so all three are switched off along with subclassing.
        if (auto *pe = qobject_cast<QPlainTextEdit *>(r->widget)) {
            pe->setUndoRedoEnabled(false);
            pe->setContextMenuPolicy(Qt::NoContextMenu);
            pe->setAcceptDrops(false);
        }
    }
    return old;
}

std::intptr_t call_window_proc(WindowProc previous, WindowHandle w, int msg, std::intptr_t wp,
                               std::intptr_t lp)
{
    // subclass_window returns null for a control that had no procedure, and null leads to the
    // default handling here.
    return previous ? previous(w, msg, wp, lp) : def_window_proc(w, msg, wp, lp);
}

void get_edit_rect(WindowHandle w, int *width, int *height)
{
    WindowRecord *r = window_record(w);
    // The viewport is the text area without frame and scroll bars. A window that is no multi-line
    // edit gives 0 by 0.
    auto *pe = r && r->widget ? qobject_cast<QPlainTextEdit *>(r->widget) : nullptr;
    *width = pe ? pe->viewport()->width() : 0;
    *height = pe ? pe->viewport()->height() : 0;
}

int get_clipboard_text(char *out, int cap)
{
    const QMimeData *m = QApplication::clipboard()->mimeData();
    if (!m || !m->hasText())
        return -1;
    std::string bytes;
    // -1 stands for no usable text, either none at all or none that Shift-JIS can hold, as
    // distinct from 0 for an empty text.
    if (sjis_text(m->text(), 0, bytes) < 0)
        return -1;
    if (out && cap > 0) {
        size_t n = sjis_fit(bytes.data(), bytes.size(), cap);
        std::memcpy(out, bytes.data(), n);
        out[n] = '\0';
    }
    // The full length, even when the copy in out was cut to fit; with a null out the caller learns
    // how much room it needs.
    return (int)bytes.size();
}

int set_clipboard_text(const char *text)
{
    // A null text empties the clipboard, whereas "" puts an empty text on it.
    if (!text)
        QApplication::clipboard()->clear();
    else
        QApplication::clipboard()->setText(widget_text(text, 0));
    return 1;
}
