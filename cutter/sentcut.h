// The sentence cutter: entry, run state, dictionaries, the ring of 200 line
// records in two half buffers, and the reading of input lines.
//
// sentcut_file reads a text stream line by line into the ring, finds where
// each sentence begins and ends, joins its lines into one text and hands
// every sentence (or every piece of an over-long one) to the sink the
// caller registered, with the line breaks and leading blanks before it.
// Lines 0-99 live in half buffer A, lines 100-199 in half buffer B; the
// first byte of each half is zero and the lines follow back to back, each
// with its terminating zero, so the byte before any line's text reads zero.
// Tabs are expanded on reading, so a column and a byte offset into a line's
// text are the same number everywhere in the cutter.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/bytes.h"

struct DicHandle;

constexpr int SC_RING_LINES = 200;
constexpr int SC_HALF_LINES = 100;
constexpr int SC_HALF_BYTES = 100000;  // text room a half starts with
constexpr int SC_LINE_CUT = 32767;     // a longer input line is cut here
constexpr int SC_SENTENCE_LINES = 48;  // lines one sentence may span
constexpr int SC_PIECE_MAX = 511;      // bytes of a handed-over piece
constexpr int SC_KEJ_SIZE = 240;       // the KEJ value's buffer
constexpr int SC_COUNT_MAX = 255;      // the store keeps each count in a byte

// LineRecord.flags
enum SentcutLineFlag : uint32_t {
    SC_MARK_ENCLOSED = 0x01,  // list marker "(a)"
    SC_MARK_CLOSED = 0x02,    // list marker "a)"
    SC_MARK_PLAIN = 0x04,     // list marker "1. ", "- "
    SC_MARKER = 0x07,
    SC_HYPHEN_END = 0x08,  // the line ends in a single hyphen
    SC_DEEPER = 0x10,      // indented 2 to 6 columns deeper than the text line before
    SC_RULE_LINE = 0x20,   // only blanks, "+", "-", "=" and "|"
};

// One input line of the ring.  Position lists are -1-ended, on the heap,
// absent when none was made.
struct LineRecord {
    uint32_t flags;
    int32_t indent;          // column of the first non-blank; -1 without text
    int32_t length;          // text length + 1
    int32_t marker_width;    // list marker width at the indent, 0 when none
    char *text;              // in a half buffer; none before the line was read
    int16_t *word_starts;    // where a word or a class run begins
    int32_t link_state;      // column analysis: 0 not run, 1 table row, -1 not
    int16_t *columns;        // column candidates
    int16_t *table_columns;  // accepted columns, sorted; a sentence ends in front of each
    int16_t table_column_count;
    // How the line ends: 0 at a line end of the text; otherwise the reader
    // cut a line too long for one record, SC_SOFT_BLANK at its last blank
    // (the blank is the join), SC_SOFT_WORD inside a word without one.  The
    // next record goes on where this one stops: no line break lies between
    // them.
    int8_t soft_end;
};
enum SentcutSoftEnd : int8_t { SC_SOFT_BLANK = 1, SC_SOFT_WORD = 2 };

// The five dictionaries of a cut, in the order they are asked.
enum SentcutDic {
    SC_DIC_JEK = 0,
    SC_DIC_JEI = 1,
    SC_DIC_USER1 = 2,
    SC_DIC_USER2 = 3,
    SC_DIC_USER3 = 4,
    SC_DICS = 5
};

// The run state of one call of sentcut_file.
struct SentcutState {
    LineRecord lines[SC_RING_LINES];
    char *half[2];         // buffers A and B
    int32_t half_cap[2];   // their text room (they grow for long lines)
    int32_t half_used[2];  // bytes stored behind the leading zero
    int32_t fill_end;      // first ring position not yet read; -1 before the first read
    int32_t input_end;     // the terminating record's position; -1 until the input ends
    int32_t short_width;   // width at or under which a line is short
    DicHandle *dics[SC_DICS];
    int32_t first_index;
    int32_t start_line, start_col;  // the sentence being found
    int32_t end_line, end_col;
    int32_t breaks, blanks;         // counted by the start search, cleared per piece
    int32_t pieces;                 // pieces handed over in this call
    int32_t scan_line, scan_start;  // the end-mark scan's line and starting column
    int eof_half, eof_line;         // the readers' end-of-input marks
};
extern SentcutState sc;

// The hand-over of one piece: piece number, line breaks before, leading
// blanks, text; a negative result is a failure.  The application plugs its
// store's add_cut_sentence in.
using CutSentenceSink = int (*)(int number, int breaks_before, int leading_blanks,
                                const char *text);
void sentcut_set_sink(CutSentenceSink sink);
// The current paths of user dictionaries 1 to 3 (none or "" for unset);
// the cutter opens them for reading at the start of every cut.
void sentcut_set_user_dics(const char *const paths[3]);
// The folder JEKDIC and JEIDIC are opened in when the cutter's settings
// file zembrej.ini sets no KEJ: a program that has no settings file of its
// own names its engine directory here, a relative one from the current
// folder at the call.  None or "" (the start): without KEJ the two are left
// out.
void sentcut_set_default_dir(const char *dir);

// Cuts the whole stream (opened for binary reading).  The number of pieces
// handed over; -2 when the buffers cannot be had, reading fails or an end
// search fails; -4 when the sink reports a failure.
int sentcut_file(std::FILE *stream, int first_index, int short_line_width);
// As sentcut_file, for the bytes text[0, length) held in memory.
int sentcut_text(const char *text, size_t length, int first_index, int short_line_width);

// The blanks to write before a sentence's translation when the
// translations are joined into one text again: its leading blanks, except
// between two sentences of one line (no line break before) after a
// translation that ends in a double-byte character such as a Japanese full
// stop, unless they are a run of five or more, which the cutter reads as
// layout.  previous is the translation written before (none for the first).
int sentcut_join_blanks(const char *previous, int breaks_before, int leading_blanks);

// Hands one piece to the registered sink; -1 when none is registered.
int sentcut_hand_over(int number, int breaks, int blanks, const char *text);

// 1 while the piece being handed over is a later piece of a sentence too
// long for one piece, else 0: its translation continues the translation of
// the piece before.  Such a piece carries 0 line breaks, and 1 leading
// blank when the cut fell on a blank (0 when it fell inside a word): its
// source text follows the piece before after that many blanks, its
// translation with none.
int sentcut_piece_continues();

// Joins the translation of a piece to the translation of the piece before
// it, which ends in text[0, length): that translation's full stop, which
// stands where the cutter cut and not at a sentence end, becomes a comma
// (a text ending otherwise is left as it is).  The new length; text has
// room for it.
int sentcut_join_continued(char *text, int length);

// Ring operations.
int sentcut_next_line(int p);   // -1 at the fill end or the input end
int sentcut_prev_line(int p);   // -1 before the first line or a line never read
int sentcut_line_empty(int p);  // 1 outside the ring or without text, else -1
// Moves the cursor line on (refilling before it leaves line 49 or 149) and
// runs the column analysis for the new line and the one after it.  1, -1 at
// the end of the text, -2 when a refill fails.
int sentcut_advance(std::FILE *stream, int *p);
int sentcut_refill(int p, std::FILE *stream);
// Reads up to 100 lines into the half at base (0 or 100): the new fill end,
// -1 when the input had ended before, -2 on failure.
int sentcut_read_lines(int base, std::FILE *stream);

// Text length of a line (0 for a line never read).
inline int sc_text_len(const LineRecord &l) { return l.text && l.length > 0 ? l.length - 1 : 0; }
inline bool sc_has_text(int p)
{
    return p >= 0 && p < SC_RING_LINES && sc.lines[p].text && sc.lines[p].indent >= 0;
}

// Character kinds of the cutter's text (ASCII letters and digits; white
// space as the C library counts it; Shift-JIS lead bytes).
inline bool sc_digit(char c) { return c >= '0' && c <= '9'; }
inline bool sc_lower(char c) { return c >= 'a' && c <= 'z'; }
inline bool sc_upper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool sc_letter(char c) { return sc_lower(c) || sc_upper(c); }
inline bool sc_lead(unsigned char c) { return is_sjis_lead(c); }
inline bool sc_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
