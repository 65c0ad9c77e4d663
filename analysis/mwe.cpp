// Detection of multi-word expressions in the raw sentence.
#include <cstring>

#include "analysis/lex_scan.h"
#include "analysis/mwe.h"

// mwe_scan fills starts and mwe_detect turns them into spans, which mwe_push_state and
// mwe_cut_length then read.
MweModule mwe;

void mwe_reset_module()
{
    std::memset(&mwe, 0, sizeof mwe);
    // Zero is a valid sentence position, so the cleared lists need explicit -1 end marks to be
    // empty.
    mwe.starts[0] = -1;
    mwe.spans[0].start = -1;
    mwe.range_first[0] = -1;
}

// Both cases of a letter share a list ('c' and 'C' give 2), but mwe_detect still compares the text
// case by case.
static int list_of(unsigned char b)
{
    if (lex_char_class(b) == LEX_DOUBLE_BYTE)
        return 26;
    if (b >= 'a' && b <= 'z')
        return b - 'a';
    if (b >= 'A' && b <= 'Z')
        return b - 'A';
    return 26;
}

static bool is_letter_class(int c) { return c == LEX_LOWER || c == LEX_UPPER; }

// Expects lex.cls and lex.length to describe text already. A word starts at the first non-blank
// after a blank or where the character class changes, except that a change between upper and lower
// case does not split a word.
int mwe_scan(const char *text)
{
    mwe.spans[0].start = -1;
    int n = 0;
    int prev = -1;
    bool after_blank = true;
    for (int i = 0; i < lex.length && n < MWE_MAX_STARTS;) {
        int c = lex.cls[i];
        bool starts = false;
        if (after_blank)
            starts = c != LEX_BLANK;
        else if (c <= LEX_NUMBER_OP || c == LEX_DOUBLE_BYTE)
            starts = c != prev && !(is_letter_class(c) && is_letter_class(prev));
        else if (c != LEX_BLANK)
            starts = c != prev;
        if (starts)
            mwe.starts[n++] = i;
        after_blank = c == LEX_BLANK;
        prev = c;
        // A double-byte character is stepped over whole, so its second byte is never taken for a
        // start.
        i += c == LEX_DOUBLE_BYTE ? 2 : 1;
    }
    mwe.starts[n] = -1;
    mwe_detect(text);
    return n;
}

static bool ends_on_boundary(int last)
{
    int a = lex.cls[last];
    int b = lex.cls[last + 1];
    if (b == LEX_PUNCT || b == LEX_BLANK || b == LEX_END || (b >= LEX_OTHER && b <= LEX_DF))
        return true;
    // A letter after a letter continues the word, whatever the case: "in spite" is not accepted
    // within "in spiteful".
    if (is_letter_class(a) && is_letter_class(b))
        return false;
    return a != b;
}

// Tries the expressions in list order at each start and records the first that fits. Starts ascend
// and those inside a recorded span are skipped, so spans come out ascending and without overlap.
// The result counts the starts passed, not the spans.
int mwe_detect(const char *text)
{
    int n = 0;
    int out = 0;
    int skip_to = -1;
    for (; n < MWE_DETECT_STARTS && mwe.starts[n] >= 0; ++n) {
        int s = mwe.starts[n];
        if (s < skip_to)
            continue;
        for (MweExpression *e = mwe.lists[list_of(static_cast<unsigned char>(text[s]))]; e;
             e = e->next) {
            int len = static_cast<int>(std::strlen(e->text));
            if (len == 0 || s + len > lex.length || std::strncmp(text + s, e->text, len) != 0 ||
                !ends_on_boundary(s + len - 1))
                continue;
            // On -1 a boundary cuts this expression, and a later one in the list may still fit; on
            // -2 a range hint overlaps it, and the search at this start ends with nothing
            // recorded.
            int r = mwe_crosses_hint(s, s + len - 1, len);
            if (r == -1)
                continue;
            if (r == 1 && out < MWE_MAX_SPANS) {
                mwe.spans[out].start = s;
                mwe.spans[out].length = len;
                ++out;
                // A span at 4 of length 11 skips the starts up to 14.
                skip_to = s + len;
            }
            break;
        }
    }
    mwe.spans[out].start = -1;
    return n;
}

int mwe_crosses_hint(int first, int last, int length)
{
    (void)length;
    // A boundary strictly inside the span cuts it, whether or not the span
    // itself starts at a boundary.
    for (int i = 0; lex.boundaries[i] >= 0; ++i) {
        int b = lex.boundaries[i];
        // For a span from 4 to 14, boundaries at 4 and 15 are harmless, while one from 5 to 14
        // cuts it.
        if (b > first && b <= last)
            return -1;
    }
    for (int i = 0; mwe.range_first[i] >= 0; ++i) {
        int a = mwe.range_first[i];
        int z = mwe.range_last[i];
        if ((a >= first && a <= last) || (z >= first && z < last) || (a <= first && z >= first))
            return -2;
    }
    return 1;
}

int mwe_push_state(int list_index)
{
    if (list_index < 0 || list_index >= MWE_MAX_SPANS || mwe.spans[list_index].start < 0)
        return -1;
    if (lex.top + 1 >= LEX_MAX_STATES)
        return -100;
    ScanState &st = lex.states[++lex.top];
    std::memset(&st, 0, sizeof st);
    // Bytes of 0xFF read as -1 in signed integers, so these fields do not keep the 0 of the clear
    // above.
    std::memset(st.w.pair_dic, 0xFF, sizeof st.w.pair_dic);
    std::memset(st.w.entry_addr, 0xFF, sizeof st.w.entry_addr);
    std::memset(st.w.entry_no, 0xFF, sizeof st.w.entry_no);
    st.w.start = static_cast<int16_t>(mwe.spans[list_index].start);
    // The end is the last byte itself: start 4 and length 11 give 14.
    st.w.end = static_cast<int16_t>(mwe.spans[list_index].start + mwe.spans[list_index].length - 1);
    st.w.pairs[0][0] = CONN_NOUN_LEFT;
    st.w.pairs[0][1] = CONN_NOUN_RIGHT;
    st.w.revdata = -1;
    st.prev = static_cast<int16_t>(lex.top - 1);
    st.boundary = 1;
    lex.mode = LEX_MODE_UNKNOWN_NOUN;
    return 1;
}

int mwe_cut_length(int start)
{
    for (int i = 0; i < MWE_MAX_SPANS && mwe.spans[i].start >= 0; ++i) {
        if (mwe.spans[i].start == start)
            return mwe.spans[i].length;
        // Relies on the ascending order of spans: with one at 4 of length 11, a token at 0 is cut
        // to 4 and one at 4 to 11.
        if (mwe.spans[i].start > start)
            return mwe.spans[i].start - start;
    }
    return 0;
}
