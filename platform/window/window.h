// Windows, controls and the message loop of the desktop program, on Qt
// Widgets.  The program sees numbered window handles, window procedures,
// messages with two parameters, control ids and notifications; this layer
// maps each window onto a widget (an edit onto a plain-text or line editor, a
// list box onto a list widget, a static onto a label, a dialog onto a dialog
// with a nested loop).  All text crosses this interface as Shift-JIS bytes;
// offsets, lengths and limits are counted in those bytes, a line break of a
// multi-line edit as the two bytes "\r\n".
//
// Headless mode (no display, or asked for): the widgets live on Qt's
// offscreen platform; windows with an echo label write their text changes to
// standard error, message boxes answer their default button, and a dialog
// that needs a person is cancelled and logged.
#pragma once

#include <cstdint>

#include "platform/message_queue.h"

using WindowHandle = int;  // 0: none
using WindowProc = std::intptr_t (*)(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);

constexpr int window_capacity = 512;

// Messages to window procedures (numbers as callers of such procedures
// expect them).  The loop's own codes are in platform/message_queue.h.
enum WindowMessage {
    wm_create = 0x01,
    wm_destroy = 0x02,
    wm_size = 0x05,  // lp: width | height << 16 of the client area
    wm_setfocus = 0x07,
    wm_close = message_close,
    wm_query_end_session = 0x11,
    wm_quit = message_quit,
    wm_window_pos_changed = 0x47,  // lp: WindowPlacement *
    wm_draw_item = 0x2B,           // wp: control id, lp: DrawItem *
    wm_init_dialog = 0x110,
    wm_command = 0x111,  // wp: id | code << 16, lp: the control (0 for menus, accelerators)
    wm_vscroll = 0x115,  // wp: scroll code | position << 16, lp: the scroll bar
    wm_init_menu = 0x116,
    wm_drop_files = 0x233,  // wp: DropFiles *
    wm_user = message_user,
    // Input of a subclassed multi-line edit (subclass_window): the
    // procedure sees each event first; passing it to the previous
    // procedure (call_window_proc) lets the control handle it.
    wm_keydown = 0x100,  // wp: virtual key, lp: key_shift | key_control
    wm_keyup = 0x101,
    wm_char = 0x102,       // wp: the character (Unicode; 8, 9, 13 for Backspace, Tab, Enter)
    wm_mousemove = 0x200,  // wp: mk_* flags, lp: x | y << 16 in the text area
    wm_lbuttondown = 0x201,
    wm_lbuttonup = 0x202,
    wm_lbuttondblclk = 0x203,
    // Clipboard commands of an edit: a subclass sees them first, as it sees
    // input; the control cuts, copies or pastes its selection.
    wm_cut = 0x300,
    wm_copy = 0x301,
    wm_paste = 0x302,
    // Edit controls.
    em_get_sel = 0xB0,  // wp, lp: int * start and end (bytes); result start | end << 16
    em_set_sel = 0xB1,  // wp start, lp end; start -1 removes the selection; end -1: to the end
    em_get_line_count = 0xBA,
    em_line_index = 0xBB,      // wp line (-1 the caret's): its first byte, -1 past the last
    em_line_length = 0xC1,     // wp a byte offset: the length of its line without the break
    em_replace_sel = 0xC2,     // lp: const char * text
    em_limit_text = 0xC5,      // wp: bytes (0: the largest)
    em_line_from_char = 0xC9,  // wp a byte offset (-1 the caret's): its line
    em_set_readonly = 0xCF,
    em_line_scroll = 0xB6,  // lp: lines to scroll down (negative up)
    em_scroll_caret = 0xB7,
    em_get_first_visible_line = 0xCE,
    // Buttons.
    bm_get_check = 0xF0,
    bm_set_check = 0xF1,
    // List boxes.
    lb_add_string = 0x180,  // lp: const char *; result its index
    lb_reset = 0x184,
    lb_set_cur_sel = 0x186,
    lb_get_cur_sel = 0x188,  // -1 when none
    lb_get_text = 0x189,     // wp index, lp char * of 260 bytes; result its length
    lb_get_count = 0x18B,
    // The width in pixels the lines may be scrolled through sideways; a list
    // box starts with none and does not scroll sideways until it is set.
    lb_get_horizontal_extent = 0x193,
    lb_set_horizontal_extent = 0x194,  // wp: the width
    // Scroll bars.
    sbm_set_pos = 0xE0,
    sbm_get_pos = 0xE1,
    sbm_set_range = 0xE2,  // wp minimum, lp maximum
};

// Notification codes (the high word of a wm_command's wp).
enum Notification {
    bn_clicked = 0,
    lbn_selchange = 1,
    lbn_dblclk = 2,
    en_setfocus = 0x100,
    en_killfocus = 0x200,
    en_change = 0x300,
    en_errspace = 0x500,
    en_maxtext = 0x501,  // input refused: the edit's text limit is reached
    en_vscroll = 0x602,
};

// Style bits of create_window.
enum WindowStyle : unsigned {
    ws_child = 1u << 0,
    ws_visible = 1u << 1,
    ws_border = 1u << 2,
    ws_vscroll = 1u << 3,
    es_multiline = 1u << 4,
    es_readonly = 1u << 5,
    es_nohidesel = 1u << 6,
    bs_ownerdraw = 1u << 7,
    bs_defpushbutton = 1u << 8,
    bs_autoradiobutton = 1u << 9,
    bs_autocheckbox = 1u << 10,
    bs_groupbox = 1u << 11,
    sbs_vert = 1u << 12,
    ws_group = 1u << 13,  // the first radio of a group
    ws_overlapped = 1u << 14,
    es_wrap = 1u << 15,    // multi-line: lines wrap at the width; lines count as shown
    ss_center = 1u << 16,  // a static's text centred
};

// Virtual keys of wm_keydown and their modifier and mouse flags.
enum VirtualKey {
    vk_back = 0x08,
    vk_tab = 0x09,
    vk_clear = 0x0C,
    vk_return = 0x0D,
    vk_prior = 0x21,
    vk_next = 0x22,
    vk_end = 0x23,
    vk_home = 0x24,
    vk_left = 0x25,
    vk_up = 0x26,
    vk_right = 0x27,
    vk_down = 0x28,
    vk_insert = 0x2D,
    vk_delete = 0x2E,
    vk_help = 0x2F,
    vk_f1 = 0x70,
};
enum KeyFlags { key_shift = 1, key_control = 2 };
enum MouseFlags { mk_lbutton = 1, mk_shift = 4, mk_control = 8 };

// Standard command ids of dialogs.
enum DialogAnswer { id_ok = 1, id_cancel = 2 };

struct WindowPlacement {
    int x, y, width, height;
};

// An owner-drawn button asks its parent to paint it.
struct DrawItem {
    int id;
    WindowHandle window;
    int selected;   // pressed now
    void *painter;  // for draw_bitmap only
    int width, height;
};

struct DropFiles {
    const char *names[16];  // Shift-JIS, none-ended
    int count;
};

// Start and mode.  window_init makes the application object; it chooses
// the offscreen platform when headless is asked for or no display is set
// ($DISPLAY, $WAYLAND_DISPLAY), and sets the default font to one that shows
// Japanese.  1, or -1 when the window system cannot start.
int window_init(int *argc, char **argv, int headless);
int window_headless();
int window_ready();
// The folder of the program's resources (dialog templates, bitmaps, help).
const char *resource_dir();

// Classes and windows.
int register_window_class(const char *name, WindowProc proc);
// Top-level windows have parent 0 and a registered class; children take
// one of "button", "static", "edit", "scrollbar", "listbox".  wm_create is
// sent before the call returns, with lp the creation parameter.  0 on
// failure.
WindowHandle create_window(const char *class_name, const char *title, unsigned style, int x, int y,
                           int width, int height, WindowHandle parent, int id, std::intptr_t param);
// Sends wm_destroy to the window (children first) and frees them.
void destroy_window(WindowHandle w);
int is_window(WindowHandle w);
WindowHandle get_parent(WindowHandle w);
WindowHandle get_dlg_item(WindowHandle parent, int id);
int get_dlg_ctrl_id(WindowHandle w);
void move_window(WindowHandle w, int x, int y, int width, int height);
void show_window(WindowHandle w, int shown);
void enable_window(WindowHandle w, int enabled);
int is_window_enabled(WindowHandle w);
void set_focus(WindowHandle w);
WindowHandle get_focus();
WindowHandle active_window();
// Client-area size; the placement of a top-level window on the screen.
void get_client_size(WindowHandle w, int *width, int *height);
void get_window_placement(WindowHandle w, WindowPlacement *out);
void invalidate(WindowHandle w);
// Text: set in Shift-JIS; get copies at most cap - 1 bytes (never half a
// character) and returns the whole length.
int set_window_text(WindowHandle w, const char *text);
int get_window_text(WindowHandle w, char *out, int cap);
int get_window_text_length(WindowHandle w);
// In headless mode text given to this window is written to standard error
// as "[label] text".
void set_window_echo(WindowHandle w, const char *label);
// Background and text colour (0xRRGGBB) of a static.
void set_window_colors(WindowHandle w, unsigned text, unsigned background);

std::intptr_t send_message(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
// Replaces a window's procedure; the previous one (none: chain to
// def_window_proc).
WindowProc set_window_proc(WindowHandle w, WindowProc proc);
std::intptr_t send_dlg_item_message(WindowHandle parent, int id, int msg, std::intptr_t wp,
                                    std::intptr_t lp);
// Posts to the queue of platform/message_queue.h: posted messages go to the
// main window (the first top-level window made).
int post_window_message(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
void post_quit(int code);
WindowHandle main_window();
// The default handling of a message no procedure took.
std::intptr_t def_window_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);

// Subclassing: proc receives the window's messages first; the previous
// procedure (none: the control's own) is returned.
WindowProc subclass_window(WindowHandle w, WindowProc proc);
std::intptr_t call_window_proc(WindowProc previous, WindowHandle w, int msg, std::intptr_t wp,
                               std::intptr_t lp);
// The text area of an edit (its formatting rectangle) in its coordinates.
void get_edit_rect(WindowHandle w, int *width, int *height);

// The clipboard's text as Shift-JIS bytes (at most cap - 1): its length,
// or -1 when it holds no text.
int get_clipboard_text(char *out, int cap);
// Puts a text on the clipboard; none empties it (it then holds no text).
int set_clipboard_text(const char *text);

// Files dropped on a top-level window reach it as wm_drop_files once it
// accepts them.
void drag_accept_files(WindowHandle w, int accept);

// Font metrics of a window's font: line height and average character width.
void get_text_metrics(WindowHandle w, int *line_height, int *char_width);
// Width in pixels of a Shift-JIS text in a window's font.
int get_text_width(WindowHandle w, const char *text);
// Screen and system metrics.
enum SystemMetric { sm_cx_screen = 0, sm_cy_screen = 1, sm_cx_vscroll = 2 };
int get_system_metrics(int which);

// Cursors: the hourglass while the program works, the arrow otherwise.
enum CursorKind { cursor_arrow = 0, cursor_wait = 1 };
void set_cursor(int kind);
int current_cursor();

// Bitmaps from the resource folder ("bitmaps/NAME.xpm"); 0 when missing.
int load_bitmap(const char *name);
void free_bitmap(int bitmap);
// Paints a bitmap over a DrawItem's area; 1, or -1 for an unknown bitmap.
int draw_bitmap(const DrawItem *item, int bitmap);

// Menus: a bar of popups whose items post wm_command with their id.  The
// owner gets wm_init_menu before a popup opens.
enum MenuFlags { mf_enabled = 0, mf_grayed = 1, mf_separator = 0x800 };
int create_menu();
int create_popup_menu();
int append_menu(int menu, unsigned flags, int id_or_popup, const char *text);
int set_window_menu(WindowHandle w, int menu);
int enable_menu_item(int menu, int id, unsigned flags);  // previous flags, -1 when unknown
int menu_item_state(int menu, int id);                   // flags, -1 when unknown

// Accelerators: control-key combinations that post wm_command to a window.
struct Accelerator {
    char key;  // 'A'..'Z' with Ctrl
    int command;
};
int load_accelerators(WindowHandle w, const Accelerator *table, int count);

// Modal dialogs from the templates in the resource folder ("dialogs.txt").
// dialog_box runs a nested loop (window events, posted messages, the
// descriptors of the loop) until end_dialog; the result is end_dialog's.
// -1 for an unknown template; in headless mode the dialog is cancelled
// (id_cancel) and logged.
std::intptr_t dialog_box(int template_id, WindowHandle owner, WindowProc proc, std::intptr_t param);
void end_dialog(WindowHandle dialog, std::intptr_t result);
// A modeless dialog of a template: shown at once, its window returned (0
// when it cannot be made, or in headless mode); destroy_window closes it.
WindowHandle create_dialog(int template_id, WindowHandle owner, WindowProc proc,
                           std::intptr_t param);
int get_dlg_item_text(WindowHandle dialog, int id, char *out, int cap);
// Grays (0) or restores (1) the Close item of a dialog's window menu: a
// grayed one neither shows a close button nor lets the window be closed.
void enable_close_item(WindowHandle dialog, int enabled);
int set_dlg_item_text(WindowHandle dialog, int id, const char *text);
void check_radio_button(WindowHandle dialog, int first, int last, int id);
int is_dlg_button_checked(WindowHandle dialog, int id);
// The help context of a template (0 none); the open dialog of a template
// (tests), 0 when none is open.
int dialog_help_context(int template_id);
WindowHandle find_dialog_window(int template_id);

// The main loop's pieces.  peek_message first lets the window system
// deliver its events (their messages are sent at once, as notifications
// are), then takes a posted message; 1 and the message, or 0.  SIGTERM and
// SIGINT send wm_close to the main window; a box or a dialog open at that
// moment is closed first (a box as by its Escape key, a dialog cancelled),
// and boxes after it answer unseen: OK, Cancel to OK/Cancel, No to a
// question, so that nothing holds the program open.
int peek_message(QueuedMessage *out);
// The same between the steps of long work: the window system is let through
// at most once in 10 ms, as pump_pending does.
int peek_message_during_work(QueuedMessage *out);
// Waits up to ms milliseconds for a descriptor of the loop, a window
// event or a signal, and serves the descriptors that became ready.
void wait_idle(int ms);
using DescriptorHandler = void (*)(int fd, void *data);
int add_loop_descriptor(int fd, DescriptorHandler handler, void *data);
void remove_loop_descriptor(int fd);
void install_close_signals();

// Releases every window (tests call it between cases).
void window_reset();
