// Shared state of the window layer's files: the window table and the text
// conversion at the widget boundary.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <string>

#include "platform/window/window.h"

enum WindowKind {
    kind_none = 0,
    kind_top,
    kind_dialog,
    kind_button,
    kind_static,
    kind_edit,
    kind_scrollbar,
    kind_listbox,
};

struct WindowRecord {
    int used;
    int kind;
    int id;
    unsigned style;
    WindowHandle parent;
    WindowProc proc;
    QWidget *widget;
    QWidget *client;      // where children go (top-level: the client area)
    int text_limit;       // edits: bytes
    int suppress_change;  // set while the layer itself changes an edit
    QString last_text;    // multi-line edits: the text before a change
    int last_cursor;
    char echo[32];  // headless echo label, "" none
    int dialog_template;
    int dialog_ended;
    std::intptr_t dialog_result;
    int scroll_min, scroll_max;
    int horizontal_extent;  // list boxes: lb_set_horizontal_extent
    int default_input;      // a subclass passed the pending input event on
    int offering;           // an input event is being offered to the subclass
};

WindowRecord *window_record(WindowHandle w);
WindowHandle window_of(const QWidget *widget);
// Sends wm_command with a notification from a control to its parent.
void notify_parent(WindowHandle control, int code);
// Makes a child control from a template row or create_window.
WindowHandle make_window(int kind, const char *class_name, const QString &title, unsigned style,
                         int x, int y, int width, int height, WindowHandle parent, int id,
                         WindowProc proc);
// Widgets no handler runs in any more are deleted from the main loop.
void collect_garbage();
// 1 once SIGTERM or SIGINT asked the program to end: open modal loops end,
// and boxes answer without being shown (No to a question, so that the
// program ends the normal way).
int closing_by_signal();

// Shift-JIS bytes <-> widget text.  Multi-line text carries "\r\n" in bytes
// and "\n" in the widget.
QString widget_text(const char *sjis, int multiline);
// 1 and the bytes, or -1 when the widget text holds a character with no
// Shift-JIS form.
int sjis_text(const QString &text, int multiline, std::string &out);
// Bytes of one widget character in Shift-JIS.
int sjis_width(QChar c, int multiline);
// Byte offset of a widget position, and the widget position of a byte
// offset (a position inside a character goes to its start).
int byte_offset(const QString &text, int pos, int multiline);
int widget_pos(const QString &text, int offset, int multiline);

// The font of a face name as the dialog templates give it (UTF-8), at a
// size in points: the installed family that stands in for the face, or the
// default font at that size when none does.
QFont mapped_font(const std::string &face, int points);

// Headless echo of a window's text.
void echo_text(const WindowRecord *r, const QString &text);
