// Acting as a person on the real widgets, for tests: type into an edit,
// click a control, answer an open message box, take a picture of a window.
// A script is a list of steps run one by one from the event loop while the
// code under test sits in its modal loops; a step that returns false is
// not ready yet and is tried again on the next tick.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/window.h"

using UiStep = std::function<bool()>;

// A step that stays not ready for ui_step_limit_ms gives up the script:
// the failure names the script and the step, is written to standard error,
// and every open modal window is cancelled, so the code under test returns
// instead of waiting for ever.
constexpr int ui_step_limit_ms = 15000;
void ui_script(std::vector<UiStep> steps, const char *name = "ui script");
// Steps run so far; the whole script is done when it equals the count.
int ui_script_position();
int ui_script_length();
// "" while the script runs or when it ended well, else the failure.
const char *ui_script_failure();
// The step limit of the following scripts (tests of the limit itself).
void ui_set_step_limit(int ms);

// Gives the window the focus and types the text (Shift-JIS) key by key.
void ui_type(WindowHandle w, const char *text);
// Empties an edit as a person would: select all, delete.
void ui_clear(WindowHandle w);
// A mouse click in the middle of the control.
void ui_click(WindowHandle w);
// A key on the focused widget of the window: Qt key codes of Return (0x01000004) and Escape
// (0x01000000).
void ui_key(WindowHandle w, int qt_key);
// A key with modifiers (key_shift, key_control of window.h) on the
// window's widget, which gets the focus first.
void ui_key_mods(WindowHandle w, int qt_key, int mods);
// A click (or double-click) of the left button at the character at byte
// offset of a multi-line edit, with modifiers; a drag from one offset to
// another with the button held.
void ui_click_at(WindowHandle w, int offset, int mods);
void ui_double_click_at(WindowHandle w, int offset);
void ui_drag(WindowHandle w, int from, int to);
// A click (or double-click) on line row of a list box; -1 when it has no
// such line.
int ui_click_row(WindowHandle w, int row);
int ui_double_click_row(WindowHandle w, int row);
// How far into its lines a person sees a list box: the width of its text
// area, and how far its horizontal scroll bar moves them when one is
// shown; -1 when the window is no list box.
int ui_list_reach(WindowHandle w);
// Ctrl and a letter on the window, as for an accelerator.
void ui_ctrl_key(WindowHandle w, char letter);
// 1 when a message box is open (its text, Shift-JIS, into text when given).
int ui_box_open(char *text = nullptr, int cap = 0);
// The open box's icon: 1 warning, 2 question, 0 another or no box.
int ui_box_icon();
// Clicks the box's button for a BoxAnswer; 1, or 0 when no box is open.
int ui_answer_box(int answer);
// 1 when a file dialog is open; ui_file_dialog_choose types the path and
// accepts, ui_file_dialog_cancel cancels, ui_file_dialog_help presses help.
int ui_file_dialog_open();
int ui_file_dialog_choose(const char *path);
int ui_file_dialog_cancel();
int ui_file_dialog_help();
// The open file dialog's file-type row (0-based, -1 when none is open);
// choosing a row as a person does, with the keys on the type list.
int ui_file_dialog_type();
int ui_file_dialog_choose_type(int row);
// 1 when the printer set-up dialog is open; ui_print_setup_answer accepts
// (1) or cancels (0) it.
int ui_print_setup_open();
int ui_print_setup_answer(int accept);
// Drops a file (Shift-JIS path) on a top-level window.
void ui_drop_file(WindowHandle w, const char *path);
// Lets the event loop run for about ms milliseconds.
void ui_wait(int ms);
// Chooses a menu item as a person does: a click on the popup's title in
// the window's menu bar, then a click on the item (texts Shift-JIS, without
// the accelerator text after a tab).  1 clicked; 0 the item is grayed (the
// popup is closed again); -1 no such popup or item.
int ui_menu_choose(WindowHandle w, const char *popup, const char *item);
// Opens a popup of the window's menu bar and leaves it open: 1 or -1.
int ui_menu_open(WindowHandle w, const char *popup);
// Closes every open popup menu.
void ui_menu_close();
// The items of an open popup as "text|text|..." with a "-" for a grayed
// one before its text ("" when no popup is open); Shift-JIS.
std::string ui_menu_items();
// Writes a PNG of the window (its frame's contents, with any popup menu
// open over it); 1 or -1.
int ui_save_image(WindowHandle w, const char *path);
// The colour (0xRRGGBB) a window shows at a point of its own area, as it
// paints itself now; -1 outside it or for an unknown window.
int ui_pixel(WindowHandle w, int x, int y);
// The family and point size of the font a window shows its text in: 1, or
// -1 for an unknown window.
int ui_font(WindowHandle w, std::string *family, int *points);
// Sets the resource folder (test fixtures).
void ui_set_resource_dir(const char *dir);
