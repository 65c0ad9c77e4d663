/*
 * Gives each program dialog an answer even when no window exists, and leaves a trace of it.
 * message_box takes the answer from the test queue first, then from the presenter, then from the
 * default for the button set. The box next goes into a ring of records and, unless echo is off, to
 * standard error. Queue, ring and echo flag share one static state without locking, while the
 * presenter stands apart so that box_reset leaves it set.
 */
#include "platform/message_box.h"

#include "platform/text_convert.h"

#include <cstdio>
#include <cstring>
#include <string>

const char warn_box_caption[] = "durazoz";

namespace {

struct BoxState {
    BoxRecord records[box_record_capacity];
    int first;  // index of the oldest kept record
    int kept;   // records kept
    int answers[box_answer_capacity];
    int answer_count;
    int quiet;
};

BoxState box_state;
BoxPresenter box_presenter;

// The terminator goes to dst[n], so the length from sjis_fit has to stay below cap.
void copy_cut(char *dst, int cap, const char *src)
{
    size_t n = sjis_fit(src, std::strlen(src), cap);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// The mask drops the icon bits first: 0x31 becomes 1, box_yes_no, and answers No. Both sets that
// hold a Cancel button answer Cancel.
int default_answer(int kind)
{
    kind &= box_buttons;
    return kind == box_ok ? box_answer_ok : kind == box_yes_no ? box_answer_no : box_answer_cancel;
}

// Line breaks in box texts are "\n", "\r\n" or the edit controls' "\r\r\n";
// on the terminal each becomes one "\n" and a final one is dropped.
std::string terminal_text(const char *text)
{
    std::string out;
    for (const char *p = text; *p; ++p)
        if (*p != '\r')
            out.push_back(*p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return sjis_to_utf8_lossy(out);
}

}  // namespace

int message_box(const char *caption, const char *text, int kind)
{
    BoxState &s = box_state;
    if (!text)
        text = "";
    if (!caption)
        caption = "";
    int answer = default_answer(kind);
    if (s.answer_count > 0) {
        answer = s.answers[0];
        // The count drops before the size is worked out, so with three answers queued two move
        // down.
        std::memmove(s.answers, s.answers + 1, sizeof(int) * --s.answer_count);
    } else if (box_presenter) {
        answer = box_presenter(caption, text, kind);
    }
    // The slot is picked only after the presenter has returned, so a box shown from inside it is
    // recorded first.
    int slot;
    if (s.kept < box_record_capacity) {
        slot = (s.first + s.kept++) % box_record_capacity;
    } else {
        // The ring is full: with first at 5, slot 5 is overwritten, first becomes 6 and kept stays
        // at its limit.
        slot = s.first;
        s.first = (s.first + 1) % box_record_capacity;
    }
    BoxRecord &r = s.records[slot];
    copy_cut(r.caption, box_caption_capacity, caption);
    copy_cut(r.text, box_text_capacity, text);
    r.kind = kind;
    r.answer = answer;
    if (!s.quiet)
        std::fprintf(stderr, "[%s] %s\n", terminal_text(caption).c_str(),
                     terminal_text(text).c_str());
    return answer;
}

int warn_box(const char *text) { return message_box(warn_box_caption, text, box_ok); }

int box_record_count() { return box_state.kept; }

const BoxRecord *box_record(int i)
{
    const BoxState &s = box_state;
    if (i < 0 || i >= s.kept)
        return nullptr;
    return &s.records[(s.first + i) % box_record_capacity];
}

// With nothing recorded the index is -1, which box_record turns into nullptr.
const BoxRecord *box_last() { return box_record(box_state.kept - 1); }

int box_push_answer(int answer)
{
    BoxState &s = box_state;
    if (s.answer_count >= box_answer_capacity)
        return -1;
    s.answers[s.answer_count++] = answer;
    return 1;
}

void box_set_echo(int on) { box_state.quiet = on ? 0 : 1; }

void box_set_presenter(BoxPresenter presenter) { box_presenter = presenter; }

void box_reset()
{
    // Records past the kept ones and answers past the queued ones are never
    // read before they are written again.
    BoxState &s = box_state;
    s.first = s.kept = s.answer_count = s.quiet = 0;
}
