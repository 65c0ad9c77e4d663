/*
 * Plays scripted user input on the live Qt widgets. ui_script stores the steps in one global
 * script and starts a 5 ms timer; script_tick arms the next tick before it runs a step, so the
 * script also advances while a modal loop started by an earlier step is still open. The steps call
 * the ui_ functions, which turn a handle into its widget through window_record, or look for a
 * visible box, dialog or menu among the top-level widgets, and then send it events or call it.
 * While a helper pumps events for its own step, inside_step_events holds the other steps back. A
 * step that stays not ready past the limit stops the script, and cancel_modal_windows then closes
 * what is open.
 */
#include "platform/window/ui_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/text_convert.h"
#include "platform/window/window_internal.h"

void set_resource_dir_for_tests(const char *dir);

namespace {

// There is one script at a time: ui_script overwrites the steps, position and failure of the one
// before.
struct Script {
    std::vector<UiStep> steps;
    int position;
    std::string name;
    int timed_step;       // the step the clock runs for
    QElapsedTimer clock;  // since that step was first tried
    int stopped;          // gave up
    std::string failure;
    // Not reset by ui_script, so a limit set once holds for the scripts after it too.
    int limit_ms = ui_step_limit_ms;
};

Script script;

// The visible top-level widget of a kind, or none.
template <class T>
T *open_top()
{
    // Hidden widgets are passed over because a dialog that has closed may still exist as a widget.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w))
            if (t->isVisible())
                return t;
    return nullptr;
}

QMessageBox *open_box() { return open_top<QMessageBox>(); }

QFileDialog *open_file_dialog() { return open_top<QFileDialog>(); }

QPrintDialog *open_print_dialog() { return open_top<QPrintDialog>(); }

QWidget *widget(WindowHandle w)
{
    WindowRecord *r = window_record(w);
    return r ? r->widget : nullptr;
}

// Set while a step of the script lets events run on its own behalf: the
// script's next tick must wait until that step has done its work.
int inside_step_events;

// A person's typing goes to the active window's focused widget.
void give_focus(QWidget *q)
{
    // The window is activated before the focus is set, as Qt gives the application's focus only to
    // a widget in the active window.
    q->window()->activateWindow();
    q->setFocus(Qt::MouseFocusReason);
    // Ticks that fall due inside processEvents see a count above 0 and only arm the next tick.
    // Without this the next step could start before the current one has sent its keys. It is a
    // counter so that nested pumping works.
    ++inside_step_events;
    QCoreApplication::processEvents();
    --inside_step_events;
}

}  // namespace

namespace {

// After a step gave up: cancels the modal windows one by one (a cancelled
// dialog may show a box, which is cancelled in turn) until none has shown
// for a while, or a new script starts.
int script_generation;

void cancel_modal_windows(int generation, int idle_rounds)
{
    // ui_script raises script_generation, so a round left over from an older script ends here and
    // does not cancel the windows of the new one.
    if (generation != script_generation)
        return;
    // Qt may name no active modal widget although one is on screen; the loop then takes a visible
    // modal window from the top-level list.
    QWidget *m = QApplication::activeModalWidget();
    if (!m) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal())
                m = w;
    }
    if (m) {
        // The idle count starts again whenever a window was found, because cancelling it may bring
        // up another. With 20 ms between rounds the search ends at the 26th idle round in a row,
        // after about half a second.
        idle_rounds = 0;
        WindowHandle h = window_of(m);
        WindowRecord *r = window_record(h);
        if (r && r->kind == kind_dialog)
            end_dialog(h, id_cancel);
        else if (auto *d = qobject_cast<QDialog *>(m))
            d->reject();
        else
            m->close();
    } else if (++idle_rounds > 25) {
        return;
    }
    // Each round runs from a timer instead of a loop, so that the modal loops just cancelled can
    // return to their callers in between.
    QTimer::singleShot(
        20, [generation, idle_rounds]() { cancel_modal_windows(generation, idle_rounds); });
}

void give_up(int at)
{
    // Set before anything else happens, so that the tick already armed finds the script stopped
    // and arms no further one.
    script.stopped = 1;
    // Steps are counted from 0 inside and from 1 in the message: at 2 of 5 steps reads "step 3 of
    // 5".
    script.failure = script.name + ": step " + std::to_string(at + 1) + " of " +
                     std::to_string(script.steps.size()) + " was not ready after " +
                     std::to_string(script.limit_ms) + " ms";
    std::fprintf(stderr, "%s\n", script.failure.c_str());
    cancel_modal_windows(script_generation, 0);
}

}  // namespace

// One tick: the next tick is set up first, on a timer of its own, so that
// it fires even while this step sits in a nested modal loop.
void script_tick()
{
    // Returning before the timer is armed ends the chain of ticks, both after a failure and once
    // the last step has been started.
    if (script.stopped || script.position >= (int)script.steps.size())
        return;
    QTimer::singleShot(5, script_tick);
    if (inside_step_events)
        return;
    int at = script.position;
    // The clock starts when a step is first tried and keeps running over its retries, so the limit
    // covers the whole wait for that step.
    if (at != script.timed_step) {
        script.timed_step = at;
        script.clock.start();
    }
    // The position moves on before the step is called. A step that opens a modal dialog returns
    // only when the dialog ends, and the ticks inside it must find the following step, not this
    // one again.
    script.position = at + 1;
    if (!script.steps[at]()) {
        // Not ready: the position goes back, so step 3, which had moved it to 4, is tried again at
        // the next tick.
        script.position = at;
        if (script.clock.elapsed() > script.limit_ms)
            give_up(at);
    }
}

void ui_script(std::vector<UiStep> steps, const char *name)
{
    // Makes any cancelling still under way for the previous script stop at its next round.
    ++script_generation;
    script.steps = std::move(steps);
    script.position = 0;
    script.name = name ? name : "ui script";
    // No step has the index -1, so the first tick is sure to start the clock.
    script.timed_step = -1;
    script.stopped = 0;
    script.failure.clear();
    QTimer::singleShot(5, script_tick);
}

const char *ui_script_failure() { return script.failure.c_str(); }

// Zero or a negative value brings back the default limit.
void ui_set_step_limit(int ms) { script.limit_ms = ms > 0 ? ms : ui_step_limit_ms; }

int ui_script_position() { return script.position; }

int ui_script_length() { return (int)script.steps.size(); }

void ui_type(WindowHandle w, const char *text)
{
    QWidget *q = widget(w);
    if (!q)
        return;
    give_focus(q);
    WindowRecord *r = window_record(w);
    // For a multi-line edit widget_text turns each CR LF into a single line feed, so a line end
    // becomes one Return key below and not two characters.
    QString t = widget_text(text, r && (r->style & es_multiline));
    // Focus moves asynchronously on a loaded machine: the keys go to the
    // widget asked for, or to its focused part (the edit of a combo box).
    QWidget *f = QApplication::focusWidget();
    QWidget *target = f && (f == q || q->isAncestorOf(f)) ? f : q;
    // ASCII goes out as ordinary key clicks. Other characters, such as Japanese ones, have no key
    // of their own and are sent as an unknown key that carries the character as its text.
    for (QChar c : t) {
        if (c == '\n')
            QTest::keyClick(target, Qt::Key_Return);
        else if (c.unicode() < 0x80)
            QTest::keyClicks(target, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void ui_clear(WindowHandle w)
{
    QWidget *q = widget(w);
    if (!q)
        return;
    give_focus(q);
    QTest::keyClick(q, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(q, Qt::Key_Delete);
}

void ui_click(WindowHandle w)
{
    QWidget *q = widget(w);
    // The point lies 8 pixels from the left edge at half the height: (8, 10) on a control 100 wide
    // and 20 high.
    if (q)
        QTest::mouseClick(q, Qt::LeftButton, Qt::NoModifier, QPoint(8, q->height() / 2));
}

void ui_key(WindowHandle w, int qt_key)
{
    QWidget *q = widget(w);
    if (!q)
        return;
    // Unlike ui_type this moves no focus: the key goes to the focused widget inside w, or to w's
    // own widget when the focus is elsewhere.
    QWidget *f = QApplication::focusWidget();
    QTest::keyClick(f && q->isAncestorOf(f) ? f : q, Qt::Key(qt_key));
}

void ui_ctrl_key(WindowHandle w, char letter)
{
    QWidget *q = widget(w);
    if (!q)
        return;
    // The keys go to the window a person looks at: the active one.
    QWidget *top = q->window();
    // activateWindow only asks the window system; setActiveWindow makes Qt treat the window as
    // active at once, without waiting for an answer.
    if (QApplication::activeWindow() != top) {
        top->activateWindow();
        QApplication::setActiveWindow(top);
    }
    // The letter must be a capital: 'S' is 18 after 'A' and gives Key_S, while a small letter
    // would give some other key code.
    QTest::keyClick(top, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::ControlModifier);
}

int ui_box_open(char *text, int cap)
{
    QMessageBox *b = open_box();
    if (!b)
        return 0;
    if (text && cap > 0) {
        std::string bytes;
        utf8_to_sjis(b->text().toStdString(), bytes);
        // The terminator is written at text[n], so this relies on sjis_fit leaving room for it
        // within cap.
        size_t n = sjis_fit(bytes.data(), bytes.size(), cap);
        std::memcpy(text, bytes.data(), n);
        text[n] = '\0';
    }
    return 1;
}

int ui_box_icon()
{
    QMessageBox *b = open_box();
    if (!b)
        return 0;
    return b->icon() == QMessageBox::Warning ? 1 : b->icon() == QMessageBox::Question ? 2 : 0;
}

int ui_answer_box(int answer)
{
    QMessageBox *b = open_box();
    if (!b)
        return 0;
    // The answers are 6 yes, 7 no and 2 cancel; any other value means OK.
    QMessageBox::StandardButton s = answer == 6   ? QMessageBox::Yes
                                    : answer == 7 ? QMessageBox::No
                                    : answer == 2 ? QMessageBox::Cancel
                                                  : QMessageBox::Ok;
    // A box without the wanted button stays open and the result is 0, for example when 6 is sent
    // to a box that has only OK.
    QAbstractButton *button = b->button(s);
    if (!button)
        return 0;
    button->click();
    return 1;
}

int ui_file_dialog_open() { return open_file_dialog() ? 1 : 0; }

int ui_file_dialog_choose(const char *path)
{
    QFileDialog *d = open_file_dialog();
    if (!d)
        return 0;
    // This object name belongs to the dialog Qt draws itself. A dialog of the system has no such
    // child, and the result is then 0.
    QLineEdit *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name)
        return 0;
    name->setText(QString::fromStdString(sjis_to_utf8_lossy(path)));
    // Return accepts the name as a person would. The result is 1 once the key was sent, even if
    // the dialog refuses the name and stays open.
    QTest::keyClick(name, Qt::Key_Return);
    return 1;
}

int ui_file_dialog_cancel()
{
    QFileDialog *d = open_file_dialog();
    if (!d)
        return 0;
    d->reject();
    return 1;
}

int ui_file_dialog_help()
{
    QFileDialog *d = open_file_dialog();
    QDialogButtonBox *box = d ? d->findChild<QDialogButtonBox *>() : nullptr;
    QPushButton *help = box ? box->button(QDialogButtonBox::Help) : nullptr;
    if (!help)
        return 0;
    help->click();
    return 1;
}

namespace {

QComboBox *type_list()
{
    QFileDialog *d = open_file_dialog();
    return d ? d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")) : nullptr;
}

}  // namespace

int ui_file_dialog_type()
{
    QComboBox *c = type_list();
    return c ? c->currentIndex() : -1;
}

int ui_file_dialog_choose_type(int row)
{
    QComboBox *c = type_list();
    if (!c || row < 0 || row >= c->count())
        return 0;
    // The row is changed by keys because a combo box emits its activated signal for a person's
    // choice and not for setCurrentIndex. From row 0 to row 2 takes two Down keys; the range check
    // above keeps the loops from asking for a row that does not exist.
    give_focus(c);
    while (c->currentIndex() > row)
        QTest::keyClick(c, Qt::Key_Up);
    while (c->currentIndex() < row)
        QTest::keyClick(c, Qt::Key_Down);
    return c->currentIndex() == row ? 1 : 0;
}

int ui_print_setup_open() { return open_print_dialog() ? 1 : 0; }

int ui_print_setup_answer(int accept)
{
    QPrintDialog *d = open_print_dialog();
    if (!d)
        return 0;
    if (accept)
        d->accept();
    else
        d->reject();
    return 1;
}

void ui_drop_file(WindowHandle w, const char *path)
{
    QWidget *q = widget(w);
    if (!q)
        return;
    // The events only point at this data. It can live on the stack because sendEvent returns after
    // the event has been handled.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(sjis_to_utf8_lossy(path)))});
    QPoint at(q->width() / 2, q->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(q->window(), &enter);
    // A drop follows only an accepted enter event, as with a real drag: a window that takes no
    // files gets no drop.
    if (!enter.isAccepted())
        return;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(q->window(), &drop);
}

void ui_wait(int ms)
{
    // Leaves inside_step_events alone, so a running script goes on during the wait, unlike in
    // let_events_run.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

namespace {

QString menu_text(const QString &t)
{
    // Reduces a menu title to what a person reads: "&Open\tCtrl+O" becomes "Open". Wanted and
    // actual texts both pass through here before they are compared.
    QString s = t.section('\t', 0, 0);
    s.remove('&');
    return s.trimmed();
}

QMenuBar *bar_of(WindowHandle w)
{
    QWidget *q = widget(w);
    return q ? q->window()->findChild<QMenuBar *>() : nullptr;
}

QMenu *open_popup()
{
    QMenu *shown = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMenu *>(t))
            if (m->isVisible())
                shown = m;
    return shown;
}

void let_events_run(int ms)
{
    ++inside_step_events;
    QElapsedTimer t;
    t.start();
    // At least one round of events runs, even for 0 ms.
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
    --inside_step_events;
}

}  // namespace

int ui_menu_open(WindowHandle w, const char *popup)
{
    QMenuBar *bar = bar_of(w);
    if (!bar)
        return -1;
    QString want = menu_text(widget_text(popup, 0));
    for (QAction *a : bar->actions()) {
        if (!a->menu() || menu_text(a->text()) != want)
            continue;
        // An empty rectangle means the bar has not laid the title out, so there is no place to
        // click.
        QRect g = bar->actionGeometry(a);
        if (g.isEmpty())
            return -1;
        bar->window()->activateWindow();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, g.center());
        // Waits for the popup in up to 100 rounds of about 5 ms, roughly half a second, before it
        // answers -1.
        for (int i = 0; i < 100 && !a->menu()->isVisible(); ++i)
            let_events_run(5);
        return a->menu()->isVisible() ? 1 : -1;
    }
    return -1;
}

void ui_menu_close()
{
    // Closes one popup per round and lets events run before looking again, for at most eight
    // popups.
    for (int i = 0; i < 8; ++i) {
        QMenu *m = open_popup();
        if (!m)
            return;
        m->close();
        let_events_run(5);
    }
}

std::string ui_menu_items()
{
    QMenu *m = open_popup();
    if (!m)
        return "";
    QString out;
    for (QAction *a : m->actions()) {
        if (a->isSeparator())
            continue;
        if (!out.isEmpty())
            out += '|';
        out += (a->isEnabled() ? QString() : QStringLiteral("-")) + menu_text(a->text());
    }
    std::string bytes;
    utf8_to_sjis(out.toStdString(), bytes);
    return bytes;
}

int ui_menu_choose(WindowHandle w, const char *popup, const char *item)
{
    if (ui_menu_open(w, popup) != 1)
        return -1;
    QMenu *m = open_popup();
    QString want = menu_text(widget_text(item, 0));
    // If the popup has gone in the meantime the empty list skips the loop, and the result is -1.
    for (QAction *a : m ? m->actions() : QList<QAction *>{}) {
        if (a->isSeparator() || menu_text(a->text()) != want)
            continue;
        // The popup must not stay open over the window, so it is closed before the grayed item is
        // reported.
        if (!a->isEnabled()) {
            ui_menu_close();
            return 0;
        }
        // The click is made outside let_events_run. If the item opens a modal dialog, the click
        // may return only after the dialog ends, and the script's ticks still run meanwhile to
        // answer it.
        QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(a).center());
        let_events_run(5);
        return 1;
    }
    ui_menu_close();
    return -1;
}

int ui_save_image(WindowHandle w, const char *path)
{
    QWidget *q = widget(w);
    if (!q)
        return -1;
    QWidget *top = q->window();
    QPixmap shot = top->grab();
    QMenu *m = open_popup();
    if (m) {
        // The open popup over the window, where a person sees it.
        QPoint at = top->mapToGlobal(QPoint(0, 0));
        // Both rectangles are in screen coordinates. A window at (100, 100) sized 400 x 300 with a
        // popup at (100, 120) sized 200 x 400 gives a picture of 400 x 420, with the popup drawn
        // at (0, 20).
        QRect area = QRect(at, shot.size()).united(m->geometry());
        QPixmap both(area.size());
        // The joined area may have corners that neither the window nor the popup covers; they come
        // out white.
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawPixmap(at - area.topLeft(), shot);
        p.drawPixmap(m->geometry().topLeft() - area.topLeft(), m->grab());
        p.end();
        shot = both;
    }
    return shot.save(QString::fromLocal8Bit(path), "PNG") ? 1 : -1;
}

int ui_pixel(WindowHandle w, int x, int y)
{
    QWidget *q = widget(w);
    if (!q || x < 0 || y < 0 || x >= q->width() || y >= q->height())
        return -1;
    // The point is checked again against the picture, whose size in pixels may differ from the
    // widget's on a scaled display. The mask takes off the alpha byte.
    QImage shot = q->grab().toImage();
    return x < shot.width() && y < shot.height() ? (int)(shot.pixel(x, y) & 0xFFFFFF) : -1;
}

int ui_font(WindowHandle w, std::string *family, int *points)
{
    QWidget *q = widget(w);
    if (!q)
        return -1;
    // QFontInfo tells the font that is really used after matching, which can differ from the one
    // the widget asked for.
    QFontInfo info(q->font());
    *family = info.family().toStdString();
    *points = info.pointSize();
    return 1;
}

void ui_set_resource_dir(const char *dir) { set_resource_dir_for_tests(dir); }

namespace {

Qt::KeyboardModifiers qt_mods(int mods)
{
    Qt::KeyboardModifiers m = Qt::NoModifier;
    if (mods & key_shift)
        m |= Qt::ShiftModifier;
    if (mods & key_control)
        m |= Qt::ControlModifier;
    return m;
}

// The viewport point in the middle of the character at a byte offset.
QPoint edit_point(WindowHandle w, int offset, QWidget **viewport)
{
    WindowRecord *r = window_record(w);
    auto *pe = r ? qobject_cast<QPlainTextEdit *>(r->widget) : nullptr;
    *viewport = nullptr;
    // A single-line edit or another control leaves the viewport null, which the callers take as
    // nothing to click.
    if (!pe)
        return {};
    QTextCursor c(pe->document());
    // Offsets count Shift-JIS bytes with two for a line end: in "ab", line end, "cd", offset 4 is
    // position 3, the "c".
    c.setPosition(widget_pos(pe->toPlainText(), offset, 1));
    QRect rect = pe->cursorRect(c);
    *viewport = pe->viewport();
    QFontMetrics m(pe->font());
    // A third of an average character in from the left edge stays in the left half of the
    // character, so the click puts the cursor before it and not after it.
    return QPoint(rect.x() + m.averageCharWidth() / 3, rect.center().y());
}

}  // namespace

void ui_key_mods(WindowHandle w, int qt_key, int mods)
{
    QWidget *q = widget(w);
    if (!q)
        return;
    give_focus(q);
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : q;
    QTest::keyClick(target, (Qt::Key)qt_key, qt_mods(mods));
}

void ui_click_at(WindowHandle w, int offset, int mods)
{
    QWidget *vp;
    QPoint p = edit_point(w, offset, &vp);
    if (vp)
        QTest::mouseClick(vp, Qt::LeftButton, qt_mods(mods), p);
}

void ui_double_click_at(WindowHandle w, int offset)
{
    QWidget *vp;
    QPoint p = edit_point(w, offset, &vp);
    if (!vp)
        return;
    // A double-click begins with a plain click, so the editor sees that one first.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, p);
}

namespace {

// The middle of a list box's line in its viewport, scrolled into view.
QPoint row_point(WindowHandle w, int row, QWidget **vp)
{
    *vp = nullptr;
    auto *l = qobject_cast<QListWidget *>(widget(w));
    if (!l || row < 0 || row >= l->count())
        return {};
    // Scrolling comes before measuring: visualItemRect depends on the scroll position, and a line
    // out of view would give a point outside the viewport.
    l->scrollToItem(l->item(row));
    *vp = l->viewport();
    return l->visualItemRect(l->item(row)).center();
}

int click_row(WindowHandle w, int row, bool twice)
{
    QWidget *vp;
    QPoint p = row_point(w, row, &vp);
    if (!vp)
        return -1;
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, p);
    if (twice)
        QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, p);
    return 1;
}

}  // namespace

int ui_list_reach(WindowHandle w)
{
    auto *l = qobject_cast<QListWidget *>(widget(w));
    if (!l)
        return -1;
    QScrollBar *bar = l->horizontalScrollBar();
    // The bar counts only when its policy allows it and there is something to scroll: a text area
    // 200 wide with a bar maximum of 150 reaches 350, and 200 with the bar switched off.
    int shown = l->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && bar->maximum() > 0;
    return l->viewport()->width() + (shown ? bar->maximum() : 0);
}

int ui_click_row(WindowHandle w, int row) { return click_row(w, row, false); }

int ui_double_click_row(WindowHandle w, int row) { return click_row(w, row, true); }

void ui_drag(WindowHandle w, int from, int to)
{
    QWidget *vp;
    QPoint a = edit_point(w, from, &vp), b = edit_point(w, to, &vp);
    if (!vp)
        return;
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, a);
    // The move event is built by hand to carry the left button as held, which the editor needs in
    // order to extend the selection; without it the move would be a plain hover.
    QMouseEvent move(QEvent::MouseMove, b, vp->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, b);
}
