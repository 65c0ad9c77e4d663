// Message boxes.  There is no window system: a box writes its caption and
// text, converted to UTF-8, as one line to standard error, and is kept in a
// recorder that tests read.  The answer is the one the user would give: tests
// queue answers beforehand; without one an OK box answers OK and a question
// answers No, so nothing is ever created or overwritten on an unattended
// server.
#pragma once

// Button sets of a box.
enum BoxKind { box_ok = 0, box_yes_no = 1, box_ok_cancel = 2, box_yes_no_cancel = 3 };
// Added to a kind: a question shown with the warning icon instead of the
// question mark (an OK box always shows the warning icon).  The recorder
// keeps the kind as given.
constexpr int box_icon_warning = 0x30;
constexpr int box_buttons = 0x0F;  // the button set of a kind

// Answers, numbered as callers of such boxes expect them.
enum BoxAnswer { box_answer_ok = 1, box_answer_cancel = 2, box_answer_yes = 6, box_answer_no = 7 };

// Caption of the program-wide warning box: "durazoz".
extern const char warn_box_caption[];

constexpr int box_record_capacity = 32;   // boxes kept by the recorder
constexpr int box_text_capacity = 512;    // bytes kept of a box's text
constexpr int box_caption_capacity = 64;  // bytes kept of a caption
constexpr int box_answer_capacity = 16;   // answers a test may queue

// One recorded box; texts are the Shift-JIS bytes as passed, cut to fit.
struct BoxRecord {
    char caption[box_caption_capacity];
    char text[box_text_capacity];
    int kind;
    int answer;
};

// Shows a box with the given caption, text and buttons; returns the answer.
int message_box(const char *caption, const char *text, int kind);

// Where windows exist, the window layer shows boxes as real dialogs: the
// presenter gets each box that no queued answer took and returns the answer
// of the person; none (the start) keeps the default answer.
using BoxPresenter = int (*)(const char *caption, const char *text, int kind);
void box_set_presenter(BoxPresenter presenter);

// The program-wide warning box (caption "durazoz", one OK button).
int warn_box(const char *text);

// Recorder.  Boxes are numbered from 0, oldest first; when more than
// box_record_capacity were shown only the latest are kept.
int box_record_count();
const BoxRecord *box_record(int i);  // none when i is out of range
const BoxRecord *box_last();         // none when no box was shown
// Queues the answer of the next box; -1 when the queue is full.
int box_push_answer(int answer);
// Stops (0) or restores (1) the copy of boxes on standard error.
void box_set_echo(int on);
// Forgets recorded boxes and queued answers; echo back on; the presenter
// stays.
void box_reset();
