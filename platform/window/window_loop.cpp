/*
 * Joins Qt's event loop to the program's own message queue, and holds the process-wide state of
 * boxes, menus, cursors, bitmaps and close signals. window_init must run first, since menus and
 * bitmaps are refused without the application object. After that the main loop alternates
 * peek_message, which lets Qt deliver its events and then takes one posted message, with
 * wait_idle, which sleeps on the registered descriptors. Menu items and accelerators only post
 * wm_command, so their work is done from that loop. A close signal sets a flag and writes to a
 * pipe, which wakes either the main loop or a modal Qt loop.
 */
#include "platform/window/print_device.h"
#include "platform/window/window_internal.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStyle>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/message_box.h"

void window_table_reset();
void dialogs_reset();

namespace {

constexpr int descriptor_capacity = 16;
constexpr int menu_capacity = 32;
constexpr int bitmap_capacity = 64;

// Entries 0 to fd_count - 1 are in use with no gaps. Their order means nothing, because removal
// moves the last entry into the hole.
struct LoopDescriptor {
    int fd;
    DescriptorHandler handler;
    void *data;
};

// One of bar and popup is set when the record is made. The QPointers turn null when Qt deletes the
// widget along with its parent, so a record never holds a dangling pointer.
struct MenuRecord {
    QPointer<QMenuBar> bar;  // a window's menu
    QPointer<QMenu> popup;   // a popup
    WindowHandle owner;
};

// Being static, it starts as zeros: no application, no menus, empty bitmap slots. Menu and bitmap
// handles are the array index plus one, which keeps 0 free for none.
struct LoopState {
    QApplication *app;
    int headless;
    char resources[1100];
    LoopDescriptor fds[descriptor_capacity];
    int fd_count;
    int cursor;
    MenuRecord menus[menu_capacity];
    int menu_count;
    QPixmap *bitmaps[bitmap_capacity];
    // QApplication keeps references to its argc and argv for its whole life, so the substitutes
    // used when the caller passes none must live here and not on the stack.
    int argc;
    char *argv[2];
};

LoopState loop;
// Written from a signal handler, hence the type. peek clears it when it acts on the signal, while
// signal_closing stays set.
volatile std::sig_atomic_t close_signal;
int signal_pipe[2] = {-1, -1};
int signal_closing;  // a close signal came: set by the loop, never cleared
QSocketNotifier *signal_notifier;

void on_close_signal(int)
{
    // The flag is set before the byte is written, so whoever the pipe wakes finds it set. The pipe
    // does not block: if it is full the byte is lost, but the bytes already in it still wake the
    // reader.
    close_signal = 1;
    if (signal_pipe[1] >= 0) {
        char c = 1;
        ssize_t r = write(signal_pipe[1], &c, 1);
        (void)r;
    }
}

void native_pump()
{
    // Handles what is pending and returns without waiting for more; the waiting is done in
    // wait_idle.
    if (loop.app)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Box texts break lines with "\r\n" or the edits' "\r\r\n".
QString box_text(const char *text)
{
    QString t = widget_text(text, 0);
    t.remove(QChar('\r'));
    return t;
}

int present_box(const char *caption, const char *text, int kind)
{
    if (close_signal || signal_closing) {
        // The signal may arrive before peek has seen it. Latching it here keeps later boxes unseen
        // too, even after peek has cleared close_signal.
        signal_closing = 1;
        return kind == box_ok          ? box_answer_ok
               : kind == box_ok_cancel ? box_answer_cancel
                                       : box_answer_no;
    }
    if (!loop.app || loop.headless) {
        // The icon bits must go before the comparisons. Without a person, OK is answered only
        // where it is the sole button; Yes/No gives No, and the kinds with a Cancel button give
        // Cancel.
        kind &= box_buttons;
        return kind == box_ok       ? box_answer_ok
               : kind == box_yes_no ? box_answer_no
                                    : box_answer_cancel;
    }
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    // Read the icon bit before the next line masks it away.
    bool warning = (kind & box_icon_warning) != 0;
    kind &= box_buttons;
    bool question = kind == box_yes_no || kind == box_yes_no_cancel;
    QMessageBox box(question && !warning ? QMessageBox::Question : QMessageBox::Warning,
                    box_text(caption), box_text(text), QMessageBox::NoButton, parent);
    if (kind == box_yes_no) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else if (kind == box_yes_no_cancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
    } else if (kind == box_ok_cancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // This is also the answer when the box is closed without a button, as on_signal_pipe does. A
    // Yes/No box therefore ends as No.
    box.setEscapeButton(kind == box_ok       ? QMessageBox::Ok
                        : kind == box_yes_no ? QMessageBox::No
                                             : QMessageBox::Cancel);
    int r = box.exec();
    switch (r) {
    case QMessageBox::Yes:
        return box_answer_yes;
    case QMessageBox::No:
        return box_answer_no;
    case QMessageBox::Cancel:
        return box_answer_cancel;
    }
    return box_answer_ok;
}

int display_present()
{
    // A variable that is set but empty counts as no display.
    const char *d = std::getenv("DISPLAY");
    const char *wl = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (wl && *wl);
}

QtMessageHandler qt_default_messages;

void quiet_qt_messages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if ((type == QtCriticalMsg || type == QtFatalMsg) && qt_default_messages)
        qt_default_messages(type, context, text);
}

// Looks beside the executable first, so /opt/x/prog gives /opt/x/resources, then in the data
// folder. If neither works the path is left empty, which makes resource_dir search again on its
// next call.
void find_resources()
{
    char exe[1000];
    // readlink writes no terminator; the byte held back is for the one added below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        char *slash = std::strrchr(exe, '/');
        if (slash) {
            slash[1] = '\0';
            std::snprintf(loop.resources, sizeof loop.resources, "%sresources", exe);
            if (access(loop.resources, R_OK | X_OK) == 0)
                return;
        }
    }
    // The 16 bytes held back leave room for "/resources" and its terminator: at most 1083 + 10 + 1
    // = 1094 of 1100.
    char data[sizeof loop.resources - 16];
    if (data_dir(data, sizeof data) == 1)
        std::snprintf(loop.resources, sizeof loop.resources, "%s/resources", data);
    else
        loop.resources[0] = '\0';
}

// Handle 1 is menus[0]. 0, the -1 of a failed creation and handles above the count give null,
// which callers turn into their own failure result.
MenuRecord *menu_record(int menu)
{
    return menu > 0 && menu <= loop.menu_count ? &loop.menus[menu - 1] : nullptr;
}

QAction *find_action(int menu, int id)
{
    MenuRecord *m = menu_record(menu);
    if (!m)
        return nullptr;
    QWidget *w = m->bar ? (QWidget *)m->bar : (QWidget *)m->popup;
    // The search goes down through nested children. Separators and popup titles carry no
    // zk_command; without the isValid test their missing value would read as 0 and match id 0.
    for (QAction *a : w->findChildren<QAction *>())
        if (a->property("zk_command").isValid() && a->property("zk_command").toInt() == id)
            return a;
    return nullptr;
}

}  // namespace

void set_resource_dir_for_tests(const char *dir)
{
    std::snprintf(loop.resources, sizeof loop.resources, "%s", dir);
    dialogs_reset();
}

// The system's font library, reached through Qt, keeps a few blocks to the
// end of the process; the leak checker of a sanitizer build is told so
// here, for every program and test that links the window layer.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// The leak checker would print the suppressions it used at every exit; a
// program that is quiet on success must stay quiet in this build too.
extern "C" const char *__lsan_default_options() { return "print_suppressions=0"; }
#endif

int window_init(int *argc, char **argv, int headless)
{
    // The application object is made once and outlives window_reset. A later call only changes the
    // headless answer mode, not Qt's platform, and puts back the box presenter that window_reset
    // removed.
    if (loop.app) {
        loop.headless = headless;
        box_set_presenter(present_box);
        return 1;
    }
    // With an explicit platform (tests choose offscreen) the windows are
    // real; without a display the program runs headless.
    const char *qpa = std::getenv("QT_QPA_PLATFORM");
    int explicit_platform = qpa && *qpa;
    loop.headless = headless || (!explicit_platform && !display_present());
    // Qt reads this variable while QApplication is constructed, so it has to be set before that.
    if (loop.headless && !explicit_platform)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!argc || !argv) {
        loop.argc = 1;
        loop.argv[0] = const_cast<char *>("zembrik");
        argc = &loop.argc;
        argv = loop.argv;
    }
    // Without windows the window system's own notes (a plugin that lacks a
    // feature, say) are not the user's business; its errors still show.
    if (loop.headless)
        qt_default_messages = qInstallMessageHandler(quiet_qt_messages);
    loop.app = new QApplication(*argc, argv);
    // Closing the last visible window must not make Qt quit by itself; the program ends through
    // its own messages.
    QApplication::setQuitOnLastWindowClosed(false);
    // The first installed family wins; with neither present Qt's own default font stays.
    for (const QString &family :
         {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")})
        if (QFontDatabase::families().contains(family)) {
            QFont f(family);
            f.setPointSize(10);
            QApplication::setFont(f);
            break;
        }
    find_resources();
    set_native_pump(native_pump);
    box_set_presenter(present_box);
    return 1;
}

QFont mapped_font(const std::string &face, int points)
{
    // Faces the templates name, by the families that have their look:
    // fixed-pitch Japanese first.
    // (The templates are UTF-8, whatever the program's own texts are.)
    static const struct {
        const char8_t *face;
        const char *families[2];
    } faces[] = {
        {u8"ＭＳ ゴシック", {"Noto Sans Mono CJK JP", "Noto Sans CJK JP"}},
    };
    QFont f = QApplication::font();
    for (const auto &m : faces) {
        if (face != reinterpret_cast<const char *>(m.face))
            continue;
        for (const char *family : m.families)
            if (QFontDatabase::families().contains(QString::fromUtf8(family))) {
                f = QFont(QString::fromUtf8(family));
                f.setFixedPitch(true);
                break;
            }
    }
    if (points > 0)
        f.setPointSize(points);
    return f;
}

int window_headless() { return loop.headless; }

int window_ready() { return loop.app ? 1 : 0; }

const char *resource_dir()
{
    // Lets callers ask before window_init has run. The result points into shared state, so its
    // text changes if the folder is set again.
    if (!loop.resources[0])
        find_resources();
    return loop.resources;
}

namespace {

int peek(QueuedMessage *out, bool native)
{
    if (close_signal) {
        // Cleared before wm_close is sent: the window procedure may run a nested loop that comes
        // back here, and it would otherwise send wm_close a second time. signal_closing stays set,
        // so boxes raised by that procedure answer unseen.
        close_signal = 0;
        signal_closing = 1;
        if (main_window())
            send_message(main_window(), wm_close, 0, 0);
    }
    collect_garbage();
    if (native)
        native_pump();
    // Taken last, so that a command posted by an event just delivered can be returned by this same
    // call.
    return take_message(out);
}

}  // namespace

int peek_message(QueuedMessage *out) { return peek(out, true); }

int peek_message_during_work(QueuedMessage *out) { return peek(out, native_pump_due()); }

void wait_idle(int ms)
{
    pollfd p[descriptor_capacity + 1];
    int n = 0;
    if (signal_pipe[0] >= 0)
        p[n++] = pollfd{signal_pipe[0], POLLIN, 0};
    // Index of the first loop descriptor, 1 when the signal pipe holds p[0], else 0. With the pipe
    // and two descriptors, first is 1 and n is 3.
    int first = n;
    for (int i = 0; i < loop.fd_count; ++i)
        p[n++] = pollfd{loop.fds[i].fd, POLLIN, 0};
    int r = poll(p, n, ms);
    // Covers the timeout and also a poll interrupted by a signal, whose flag the next peek finds.
    if (r <= 0)
        return;
    if (first == 1 && (p[0].revents & POLLIN)) {
        char buf[16];
        // The pipe does not block, so reading until it fails empties it. Otherwise the next poll
        // would return at once. close_signal is left for peek.
        while (read(signal_pipe[0], buf, sizeof buf) > 0) {
        }
    }
    // Any event counts, not only POLLIN, so a handler also hears of a hang-up or an error on its
    // descriptor.
    for (int i = first; i < n; ++i)
        if (p[i].revents) {
            // The handler may remove descriptors; find it again by fd.
            for (int k = 0; k < loop.fd_count; ++k)
                if (loop.fds[k].fd == p[i].fd) {
                    loop.fds[k].handler(p[i].fd, loop.fds[k].data);
                    // The handler may have reordered the table, so the inner scan must not go on
                    // after the call.
                    break;
                }
        }
}

// A descriptor should be added once, since serving and removal both stop at the first entry with
// its number. The table holds 16; further ones get -1.
int add_loop_descriptor(int fd, DescriptorHandler handler, void *data)
{
    if (fd < 0 || !handler || loop.fd_count >= descriptor_capacity)
        return -1;
    loop.fds[loop.fd_count++] = LoopDescriptor{fd, handler, data};
    return 1;
}

void remove_loop_descriptor(int fd)
{
    for (int i = 0; i < loop.fd_count; ++i)
        if (loop.fds[i].fd == fd) {
            // Fills the hole with the last entry: removing 5 from 5, 7, 9 leaves 9, 7. An unknown
            // descriptor is ignored.
            loop.fds[i] = loop.fds[--loop.fd_count];
            return;
        }
}

namespace {

// A close signal that comes while a box or a dialog runs its own loop
// ends that loop: the modal window is closed (a box answers as its Escape
// key would), and the main loop then closes the main window.
void on_signal_pipe()
{
    char buf[16];
    while (read(signal_pipe[0], buf, sizeof buf) > 0) {
    }
    // If peek has already taken the signal, only the byte is left and nothing needs closing. When
    // the flag is set it stays set, because peek still has to send wm_close.
    if (!close_signal)
        return;
    signal_closing = 1;
    if (QWidget *m = QApplication::activeModalWidget())
        m->close();
}

}  // namespace

// close_signal covers a signal nobody has handled yet, signal_closing the time after peek has
// cleared that flag.
int closing_by_signal() { return close_signal || signal_closing ? 1 : 0; }

void install_close_signals()
{
    // A second call keeps the existing pipe. Close-on-exec keeps it out of started programs;
    // non-blocking serves both the signal handler and the loops that drain it.
    if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signal_pipe[0] = signal_pipe[1] = -1;
    // wait_idle polls the pipe itself; the notifier is for Qt's nested loops, where wait_idle does
    // not run. Called before window_init, this makes no notifier, but a later call does.
    if (loop.app && signal_pipe[0] >= 0 && !signal_notifier) {
        signal_notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read);
        QObject::connect(signal_notifier, &QSocketNotifier::activated, [] { on_signal_pipe(); });
    }
    struct sigaction sa {};
    sa.sa_handler = on_close_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// Before the application exists the answers are 800, 600 and 16. An unknown metric gives 0.
int get_system_metrics(int which)
{
    QScreen *s = loop.app ? QGuiApplication::primaryScreen() : nullptr;
    switch (which) {
    case sm_cx_screen:
        return s ? s->geometry().width() : 800;
    case sm_cy_screen:
        return s ? s->geometry().height() : 600;
    case sm_cx_vscroll:
        return loop.app ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    }
    return 0;
}

void set_cursor(int kind)
{
    // Qt stacks override cursors, so repeated calls for the hourglass must push only one.
    if (!loop.app || kind == loop.cursor)
        return;
    if (kind == cursor_wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    loop.cursor = kind;
}

int current_cursor() { return loop.cursor; }

int load_bitmap(const char *name)
{
    if (!name || !loop.app)
        return 0;
    // Among the resources (the build draws them there).
    char path[1200];
    std::snprintf(path, sizeof path, "%s/bitmaps/%s.xpm", resource_dir(), name);
    auto *pm = new QPixmap(QString::fromLocal8Bit(path));
    if (pm->isNull()) {
        delete pm;
        return 0;
    }
    // The lowest free slot is used, so a freed handle number may later name another bitmap. When
    // no slot is free the picture is dropped and 0 returned.
    for (int i = 0; i < bitmap_capacity; ++i)
        if (!loop.bitmaps[i]) {
            loop.bitmaps[i] = pm;
            return i + 1;
        }
    delete pm;
    return 0;
}

// Freeing a handle twice, or one that was never given out, does nothing; window_reset relies on
// this when it goes through every slot.
void free_bitmap(int bitmap)
{
    if (bitmap > 0 && bitmap <= bitmap_capacity) {
        delete loop.bitmaps[bitmap - 1];
        loop.bitmaps[bitmap - 1] = nullptr;
    }
}

int draw_bitmap(const DrawItem *item, int bitmap)
{
    if (!item || !item->painter || bitmap <= 0 || bitmap > bitmap_capacity ||
        !loop.bitmaps[bitmap - 1])
        return -1;
    // The target rectangle makes Qt scale the bitmap to the item's size.
    static_cast<QPainter *>(item->painter)
        ->drawPixmap(QRect(0, 0, item->width, item->height), *loop.bitmaps[bitmap - 1]);
    return 1;
}

// The bar has no parent until set_window_menu places it in a window. Menu slots are not reused
// before window_reset.
int create_menu()
{
    if (!loop.app || loop.menu_count >= menu_capacity)
        return -1;
    loop.menus[loop.menu_count++] = MenuRecord{new QMenuBar(), nullptr, 0};
    return loop.menu_count;
}

int create_popup_menu()
{
    if (!loop.app || loop.menu_count >= menu_capacity)
        return -1;
    loop.menus[loop.menu_count++] = MenuRecord{nullptr, new QMenu(), 0};
    return loop.menu_count;
}

// What id_or_popup means depends on the menu: for a bar it is the handle of a popup, for a popup
// the command id of the new item.
int append_menu(int menu, unsigned flags, int id_or_popup, const char *text)
{
    MenuRecord *m = menu_record(menu);
    if (!m)
        return -1;
    QString label = widget_text(text, 0);
    QString shortcut;
    // "Save\tCtrl+S" is split into the label "Save" and the shortcut text "Ctrl+S". A popup's
    // title on a bar drops the shortcut part.
    int tab = label.indexOf('\t');
    if (tab >= 0) {
        shortcut = label.mid(tab + 1);
        label = label.left(tab);
    }
    if (m->bar) {
        MenuRecord *p = menu_record(id_or_popup);
        if (!p || !p->popup)
            return -1;
        p->popup->setTitle(label);
        // The bar becomes the popup's owner and deletes it. The window flags are passed again
        // because setParent without them would turn the popup into an ordinary embedded widget.
        p->popup->setParent(m->bar, p->popup->windowFlags());
        m->bar->addMenu(p->popup);
        // The handle is captured, not the record: the owner is usually set later by
        // set_window_menu, and after window_reset the lookup fails instead of reaching old state.
        int menu_handle = menu;
        QObject::connect(p->popup, &QMenu::aboutToShow, [menu_handle]() {
            MenuRecord *mr = menu_record(menu_handle);
            if (mr && mr->owner)
                send_message(mr->owner, wm_init_menu, menu_handle, 0);
        });
        return 1;
    }
    if (flags & mf_separator) {
        m->popup->addSeparator();
        return 1;
    }
    QAction *a = m->popup->addAction(label);
    a->setProperty("zk_command", id_or_popup);
    a->setEnabled(!(flags & mf_grayed));
    // The text after the tab is only displayed in the shortcut column. The key itself works
    // through load_accelerators.
    if (!shortcut.isEmpty())
        a->setShortcutVisibleInContextMenu(true), a->setText(label + '\t' + shortcut);
    int command = id_or_popup;
    // Posted and not sent, so the command runs from the message loop and not inside Qt's menu
    // handling.
    QObject::connect(a, &QAction::triggered, [command]() { post_message(wm_command, command, 0); });
    return 1;
}

int set_window_menu(WindowHandle w, int menu)
{
    WindowRecord *r = window_record(w);
    MenuRecord *m = menu_record(menu);
    if (!r || !m || !m->bar || r->kind != kind_top)
        return -1;
    m->owner = w;
    // The layout's menu-bar place adds the bar's height and nothing of its
    // width: a window narrower than the bar keeps its width, and the bar
    // shows the popups that do not fit behind its extension button.
    if (QLayout *l = r->widget->layout()) {
        m->bar->setParent(r->widget);
        l->setMenuBar(m->bar);
    }
    m->bar->show();
    // Popups of the bar belong to the same owner for wm_init_menu.
    for (int i = 0; i < loop.menu_count; ++i)
        if (loop.menus[i].popup && loop.menus[i].popup->parentWidget() == m->bar)
            loop.menus[i].owner = w;
    return 1;
}

// An item of a popup, or of any popup when the menu is a bar.
QAction *menu_action(int menu, int id)
{
    MenuRecord *m = menu_record(menu);
    if (!m || !m->bar)
        return find_action(menu, id);
    // Popups are searched in order of creation, whether or not they hang on this bar, and the
    // first match wins. An id should therefore be used once across them.
    for (int i = 0; i < loop.menu_count; ++i)
        if (loop.menus[i].popup)
            if (QAction *a = find_action(i + 1, id))
                return a;
    return nullptr;
}

int enable_menu_item(int menu, int id, unsigned flags)
{
    QAction *a = menu_action(menu, id);
    if (!a)
        return -1;
    // Read before the change, so a caller can restore it. Flags other than mf_grayed have no
    // effect here.
    int old = a->isEnabled() ? mf_enabled : mf_grayed;
    a->setEnabled(!(flags & mf_grayed));
    return old;
}

int menu_item_state(int menu, int id)
{
    QAction *a = menu_action(menu, id);
    return a ? (a->isEnabled() ? mf_enabled : mf_grayed) : -1;
}

int load_accelerators(WindowHandle w, const Accelerator *accelerators, int count)
{
    WindowRecord *r = window_record(w);
    if (!r || !r->widget)
        return -1;
    for (int i = 0; i < count; ++i) {
        // 'S' gives Key_A + 18, which is Key_S. The letter must be a capital, as nothing checks
        // it. The shortcut belongs to the window's widget and is deleted with it.
        auto *s = new QShortcut(
            QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_A + accelerators[i].key - 'A')), r->widget);
        // The keys work wherever the focus is inside this window, but not while another window is
        // active.
        s->setContext(Qt::WindowShortcut);
        int command = accelerators[i].command;
        QObject::connect(s, &QShortcut::activated,
                         [command]() { post_message(wm_command, command, 0); });
    }
    return 1;
}

void window_reset()
{
    // Boxes of the code run between window sessions have no window to show in.
    box_set_presenter(nullptr);
    close_signal = 0;
    // Otherwise boxes of the next session would go on answering unseen.
    signal_closing = 0;
    print_device_reset();
    dialogs_reset();
    window_table_reset();
    // Menus that have a parent are deleted by it. Only those never attached are freed here, popups
    // first and then bars.
    for (int i = 0; i < loop.menu_count; ++i)
        if (loop.menus[i].popup && !loop.menus[i].popup->parentWidget())
            delete loop.menus[i].popup;
    for (int i = 0; i < loop.menu_count; ++i) {
        if (loop.menus[i].bar && !loop.menus[i].bar->parentWidget())
            delete loop.menus[i].bar;
        loop.menus[i] = MenuRecord{};
    }
    // Old handles now fail in menu_record.
    loop.menu_count = 0;
    for (int i = 0; i < bitmap_capacity; ++i)
        free_bitmap(i + 1);
    // The descriptors are forgotten, not closed; closing them is left to whoever added them.
    loop.fd_count = 0;
    set_cursor(cursor_arrow);
    // Drops a signal that came during the teardown, so the next session does not begin with
    // wm_close.
    close_signal = 0;
}
