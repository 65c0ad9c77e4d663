#include "platform/window/ui_driver.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QPrintDialog>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QtTest/QTest>

#include <cstring>
#include <memory>
#include <string>

#include "platform/text_convert.h"
#include "platform/window/window_internal.h"

void set_resource_dir_for_tests(const char *dir);

namespace {

struct Script {
    std::vector<UiStep> steps;
    int position;
};

Script script;

// The visible top-level widget of a kind, or none.
template <class T> T *open_top()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w))
            if (t->isVisible())
                return t;
    return nullptr;
}

QMessageBox *open_box()
{
    return open_top<QMessageBox>();
}

QFileDialog *open_file_dialog()
{
    return open_top<QFileDialog>();
}

QPrintDialog *open_print_dialog()
{
    return open_top<QPrintDialog>();
}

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
    q->window()->activateWindow();
    q->setFocus(Qt::MouseFocusReason);
    ++inside_step_events;
    QCoreApplication::processEvents();
    --inside_step_events;
}

} // namespace

// One tick: the next tick is set up first, on a timer of its own, so that
// it fires even while this step sits in a nested modal loop.
void script_tick()
{
    if (script.position >= (int)script.steps.size())
        return;
    QTimer::singleShot(5, script_tick);
    if (inside_step_events)
        return;
    int at = script.position;
    script.position = at + 1;
    if (!script.steps[at]())
        script.position = at;
}

void ui_script(std::vector<UiStep> steps)
{
    script.steps = std::move(steps);
    script.position = 0;
    QTimer::singleShot(5, script_tick);
}

int ui_script_position()
{
    return script.position;
}

int ui_script_length()
{
    return (int)script.steps.size();
}

void ui_type(WindowHandle w, const char *text)
{
    QWidget *q = widget(w);
    if (!q)
        return;
    give_focus(q);
    WindowRecord *r = window_record(w);
    QString t = widget_text(text, r && (r->style & es_multiline));
    // Focus moves asynchronously on a loaded machine: the keys go to the
    // widget asked for, or to its focused part (the edit of a combo box).
    QWidget *f = QApplication::focusWidget();
    QWidget *target = f && (f == q || q->isAncestorOf(f)) ? f : q;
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
    if (q)
        QTest::mouseClick(q, Qt::LeftButton, Qt::NoModifier, QPoint(8, q->height() / 2));
}

void ui_key(WindowHandle w, int qt_key)
{
    QWidget *q = widget(w);
    if (!q)
        return;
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
    if (QApplication::activeWindow() != top) {
        top->activateWindow();
        QApplication::setActiveWindow(top);
    }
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
        size_t n = sjis_fit(bytes.data(), bytes.size(), cap);
        std::memcpy(text, bytes.data(), n);
        text[n] = '\0';
    }
    return 1;
}

int ui_answer_box(int answer)
{
    QMessageBox *b = open_box();
    if (!b)
        return 0;
    QMessageBox::StandardButton s = answer == 6   ? QMessageBox::Yes
                                    : answer == 7 ? QMessageBox::No
                                    : answer == 2 ? QMessageBox::Cancel
                                                  : QMessageBox::Ok;
    QAbstractButton *button = b->button(s);
    if (!button)
        return 0;
    button->click();
    return 1;
}

int ui_file_dialog_open()
{
    return open_file_dialog() ? 1 : 0;
}

int ui_file_dialog_choose(const char *path)
{
    QFileDialog *d = open_file_dialog();
    if (!d)
        return 0;
    QLineEdit *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name)
        return 0;
    name->setText(QString::fromStdString(sjis_to_utf8_lossy(path)));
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

int ui_print_setup_open()
{
    return open_print_dialog() ? 1 : 0;
}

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
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(sjis_to_utf8_lossy(path)))});
    QPoint at(q->width() / 2, q->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(q->window(), &enter);
    if (!enter.isAccepted())
        return;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(q->window(), &drop);
}

void ui_wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int ui_save_image(WindowHandle w, const char *path)
{
    QWidget *q = widget(w);
    if (!q)
        return -1;
    QWidget *top = q->window();
    return top->grab().save(QString::fromLocal8Bit(path), "PNG") ? 1 : -1;
}

int ui_font(WindowHandle w, std::string *family, int *points)
{
    QWidget *q = widget(w);
    if (!q)
        return -1;
    QFontInfo info(q->font());
    *family = info.family().toStdString();
    *points = info.pointSize();
    return 1;
}

void ui_set_resource_dir(const char *dir)
{
    set_resource_dir_for_tests(dir);
}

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
    if (!pe)
        return {};
    QTextCursor c(pe->document());
    c.setPosition(widget_pos(pe->toPlainText(), offset, 1));
    QRect rect = pe->cursorRect(c);
    *viewport = pe->viewport();
    QFontMetrics m(pe->font());
    return QPoint(rect.x() + m.averageCharWidth() / 3, rect.center().y());
}

} // namespace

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

} // namespace

int ui_click_row(WindowHandle w, int row)
{
    return click_row(w, row, false);
}

int ui_double_click_row(WindowHandle w, int row)
{
    return click_row(w, row, true);
}

void ui_drag(WindowHandle w, int from, int to)
{
    QWidget *vp;
    QPoint a = edit_point(w, from, &vp), b = edit_point(w, to, &vp);
    if (!vp)
        return;
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, a);
    QMouseEvent move(QEvent::MouseMove, b, vp->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, b);
}
