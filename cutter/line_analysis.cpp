// Line analysis and layout breaks.
#include "cutter/line_analysis.h"

#include <cstdlib>
#include <cstring>

#include "analysis/lex_scan.h"
#include "cutter/dic_checks.h"
#include "cutter/list_marker.h"
#include "cutter/sentcut.h"
#include "platform/message_box.h"

namespace {

const char alloc_failed_text[] = "メモリの取得に失敗しました。";

// Work buffers of one line (lines of 32767 bytes or more are not analysed).
int8_t classes[SC_LINE_CUT + 8];
// The list builders share this scratch in turn; make_list copies it out before the next one
// overwrites it.
int16_t positions[SC_LINE_CUT + 8];

// An empty string passes too, so blank lines must be turned away first. A lone "-" counts as a
// rule here and never reaches the marker test.
bool rule_line(const char *t)
{
    for (; *t; ++t)
        if (*t != ' ' && *t != '+' && *t != '-' && *t != '=' && *t != '|')
            return false;
    return true;
}

// A copy of the first n entries of positions, ended by -1; none (with the
// message) when it cannot be had.
int16_t *make_list(int n)
{
    // The extra entry holds the -1, so a list of no positions is still a list. The line record
    // owns the copy until its half of the ring is cleared.
    auto *list = static_cast<int16_t *>(std::malloc(sizeof(int16_t) * static_cast<size_t>(n + 1)));
    if (!list) {
        warn_box(alloc_failed_text);
        return nullptr;
    }
    std::memcpy(list, positions, sizeof(int16_t) * static_cast<size_t>(n));
    list[n] = -1;
    return list;
}

// A word starts where the class changes to anything but a blank; a change between upper and lower
// case does not count. "Call 24 h" gives 0, 5 and 8.
int16_t *word_starts(const int8_t *cls, int n)
{
    int count = 0;
    int prev = SCC_END;
    for (int i = 0; i < n;) {
        int c = cls[i];
        bool case_change =
            (c == SCC_LOWER || c == SCC_UPPER) && (prev == SCC_LOWER || prev == SCC_UPPER);
        if (c != prev && c != SCC_BLANK && !case_change)
            positions[count++] = static_cast<int16_t>(i);
        prev = c;
        // The second byte of a double-byte character is stepped over, since its own class means
        // nothing; a run of such characters thus gives one start.
        i += c == SCC_LEAD && i + 1 < n ? 2 : 1;
    }
    return make_list(count);
}

// The indent always comes first, then each character that follows a blank or ")" and is neither
// itself. "  (a) x y" with indent 2 gives 2, 6, 8.
int16_t *column_candidates(const char *t, int n, int indent)
{
    int count = 0;
    positions[count++] = static_cast<int16_t>(indent);
    // Most bytes follow neither: that test comes first.
    for (int i = indent + 1; i < n; ++i)
        if ((t[i - 1] == ' ' || t[i - 1] == ')') && t[i] != ' ' && t[i] != ')')
            positions[count++] = static_cast<int16_t>(i);
    return make_list(count);
}

// The indent of the nearest earlier line with text, -2 when there is none.
int earlier_indent(int p)
{
    if (p == 0 && sc.fill_end == -1)
        return 0;  // the first line of the text counts from column 0
    // Blank lines are passed over, but rule lines count because they keep their indent.
    for (int q = sentcut_prev_line(p); q >= 0 && q != p; q = sentcut_prev_line(q))
        if (sc.lines[q].indent >= 0)
            return sc.lines[q].indent;
    return -2;
}

}  // namespace

int poslist_len(const int16_t *list)
{
    int n = 0;
    if (list)
        while (list[n] >= 0)
            ++n;
    return n;
}

int poslist_has(const int16_t *list, int p)
{
    // every position list is ascending
    if (list)
        for (; *list >= 0 && *list <= p; ++list)
            if (*list == p)
                return 1;
    return 0;
}

// Bytes are first classed by a table built on the first call, then refined from left to right, so
// each test sees the already refined class of the byte before. cls needs n + 1 entries.
void sentcut_char_classes(const char *text, int n, int8_t *cls)
{
    static int8_t byte_class[256];
    static bool have_classes = false;
    if (!have_classes) {
        for (int b = 0; b < 256; ++b)
            byte_class[b] = static_cast<int8_t>(lex_char_class(static_cast<unsigned char>(b)));
        have_classes = true;
    }
    const auto *t = reinterpret_cast<const unsigned char *>(text);
    for (int i = 0; i <= n; ++i)
        cls[i] = byte_class[t[i]];
    if (n > 1 && (t[0] == '+' || t[0] == '-' || t[0] == '.') && sc_digit(text[1]))
        cls[0] = SCC_DIGIT;
    for (int i = 1; i < n; ++i) {
        char c = text[i];
        // Only these bytes can change their class.
        if (c != ',' && c != '.' && c != '+' && c != '=' && c != '*' && c != '/' && c != '\'')
            continue;
        bool after_digit = cls[i - 1] == SCC_DIGIT;
        bool before_digit = sc_digit(text[i + 1]);
        bool after_blank = cls[i - 1] == SCC_BLANK;
        switch (c) {
        case ',':
            // A comma joins a number only before exactly three digits: "1,234" qualifies, "1,23"
            // and "1,2345" do not. The tests stop at the terminating zero, so they never read past
            // it.
            if (after_digit && sc_digit(text[i + 1]) && sc_digit(text[i + 2]) &&
                sc_digit(text[i + 3]) && !sc_digit(text[i + 4]))
                cls[i] = SCC_DIGIT;
            break;
        case '.':
        case '+':
            // between digits a point or an operator; after a blank a sign
            if (after_digit && before_digit)
                cls[i] = c == '.' ? SCC_DECIMAL_POINT : SCC_NUMBER_OP;
            else if (after_blank && before_digit)
                cls[i] = SCC_DIGIT;
            break;
        case '=':
        case '*':
        case '/':
            if (after_digit && before_digit)
                cls[i] = SCC_NUMBER_OP;
            break;
        case '\'':
            if (cls[i - 1] >= SCC_DECIMAL_POINT && cls[i - 1] <= SCC_APOS_AFTER)
                cls[i] = SCC_APOS_AFTER;
            break;
        default:
            break;
        }
    }
}

// The record must be freshly cleared with its text, indent and length set, as the list pointers
// are overwritten without being freed. Blank, overlong and rule lines leave early and keep null
// lists, which the poslist functions read as empty.
void sentcut_scan_line(int p)
{
    LineRecord &r = sc.lines[p];
    r.flags = 0;
    if (r.indent < 0 || r.length >= SC_LINE_CUT)
        return;
    const char *t = r.text;
    int n = r.length - 1;
    if (rule_line(t + r.indent)) {
        r.flags = SC_RULE_LINE;
        return;
    }
    sentcut_char_classes(t, n, classes);
    r.word_starts = word_starts(classes, n);
    r.columns = column_candidates(t, n, r.indent);
    r.link_state = 0;
    r.table_column_count = 0;
    // A doubled hyphen is taken as a dash, not as a divided word.
    if (n >= 1 && t[n - 1] == '-' && (n < 2 || t[n - 2] != '-'))
        r.flags |= SC_HYPHEN_END;
    int width = 0, kind = 0;
    if (match_list_marker(p, t + r.indent, &width, &kind) == 1) {
        r.flags |= kind == 0 ? SC_MARK_ENCLOSED : kind == 1 ? SC_MARK_CLOSED : SC_MARK_PLAIN;
        r.marker_width = width;
    }
    int before = earlier_indent(p);
    // Two to six columns deeper than the line before looks like a paragraph's first line;
    // sentcut_line_break_ends uses this.
    if (before >= 0 && r.indent - before >= 2 && r.indent - before <= 6)
        r.flags |= SC_DEEPER;
}

int sentcut_nontext_line(int p)
{
    const LineRecord &r = sc.lines[p];
    return r.indent == -1 || (r.flags & SC_RULE_LINE) ? 1 : -1;
}

// The search stays within the ring, so -1 can also mean that the next lines have not been read
// yet.
int sentcut_next_text_line(int p)
{
    for (int q = sentcut_next_line(p); q >= 0; q = sentcut_next_line(q))
        if (sentcut_nontext_line(q) != 1)
            return q;
    return -1;
}

int sentcut_prev_text_line(int p)
{
    for (int q = sentcut_prev_line(p); q >= 0 && q != p; q = sentcut_prev_line(q))
        if (sentcut_nontext_line(q) != 1)
            return q;
    return -1;
}

int sentcut_gap_before(int x, int p, int n)
{
    if (x < 0)
        return -1;
    const LineRecord &r = sc.lines[x];
    if (r.indent < 0 || p < r.indent || p > sc_text_len(r) - 1)
        return -1;
    if (p == r.indent)
        return 1;
    // Near the left edge fewer than n characters are looked at, which keeps the index from going
    // below 0.
    int k = n < p ? n : p;
    for (int i = 1; i <= k; ++i) {
        char c = r.text[p - i];
        if (!sc_white(c) && c != ';' && c != ':')
            return -1;
    }
    return 1;
}

int sentcut_line_full(int L, int N)
{
    const LineRecord &l = sc.lines[L], &nr = sc.lines[N];
    if (l.length + 4 >= nr.length)
        return 1;
    if (nr.indent < 0)
        return -1;
    int w = 0;
    while (nr.text[nr.indent + w] && !sc_white(nr.text[nr.indent + w]))
        ++w;
    // L is also full when N's first word would not have fitted. With lengths 61 and 71, a word of
    // 6 gives 72 > 71, full; one of 5 gives 71, not full. A word that fills the rest of N proves
    // nothing.
    if (l.length + w + 5 > nr.length && nr.text[nr.indent + w] != 0)
        return 1;
    return -1;
}

int sentcut_last_table_column(int p)
{
    int n = poslist_len(sc.lines[p].table_columns);
    return n > 0 ? sc.lines[p].table_columns[n - 1] : -1;
}

// The tests run in order and the first that fits decides: certain ends, then layouts that show a
// wrap, then hyphen and comma, then signs of a new block. Moving one changes the outcome for lines
// that fit several.
int sentcut_line_break_ends(int L, int, int entry)
{
    // Where the reader cut a long line there is no line break to judge.
    if (L >= 0 && L < SC_RING_LINES && sc.lines[L].soft_end)
        return -1;
    int N = sentcut_next_line(L);
    int NN = N >= 0 ? sentcut_next_line(N) : -1;
    if (N < 0 || NN < 0)
        return 0;
    LineRecord &l = sc.lines[L];
    LineRecord &n = sc.lines[N];
    const LineRecord &nn = sc.lines[NN];
    int llen = sc_text_len(l);
    if (sc.short_width > 0 && llen - l.indent <= sc.short_width)
        return 1;
    if (n.link_state == 1)
        return 1;
    if (n.flags & SC_MARKER) {
        if (l.length < 2)
            return 1;
        if (sentcut_in_dic_word(llen - 1, L) != 1)
            return 1;
        // L's last character belongs to a known word or initial, so N's marker is really running
        // text. The change is lasting: N has no marker when it is later judged as L.
        n.flags = 0;
        n.marker_width = 0;
    }
    if (n.indent < 0 || (n.flags & SC_RULE_LINE))
        return 1;
    bool full = sentcut_line_full(L, N) == 1;
    char first = n.text[n.indent];
    bool l_marker = l.flags & SC_MARKER;
    if (!l_marker && n.indent == l.indent && full && l.link_state != 1)
        return -1;
    // The width leaves out an opening bracket, hence the two columns: "1. x" has width 3 and text
    // at 3, "(a) x" has width 3 but text at 4.
    if (l_marker &&
        (n.indent == l.indent + l.marker_width || n.indent == l.indent + l.marker_width + 1) &&
        full)
        return -1;
    if ((l.flags & (SC_MARK_ENCLOSED | SC_MARK_CLOSED)) && n.indent == l.indent && full)
        return -1;
    if (l.indent != entry && n.indent >= entry && n.indent <= entry + 3 && full &&
        l.link_state != 1)
        return -1;
    if (l.link_state == 1 && n.link_state != 1) {
        int last = sentcut_last_table_column(L);
        if (last >= 0 && n.indent >= last && n.indent <= last + 4)
            return -1;
    }
    // Column 8 is where a single leading tab puts the text. This must precede the test for deeper
    // lines below, which could end the sentence.
    if (l.indent >= 0 && l.indent <= 4 && n.indent == 8 && sc_lower(n.text[8]))
        return -1;
    // Text hanging under a label: in "Name:   Tom" the second candidate is column 8, so a next
    // line indented 8 to 11 goes on.
    if (poslist_len(l.columns) >= 2) {
        int k = l.columns[1];
        if (sentcut_gap_before(L, k, 4) == 1 && n.indent >= k && n.indent <= k + 3)
            return -1;
    }
    // After an indented first line, two following lines with a common indent show the paragraph's
    // body.
    if ((l.flags & SC_DEEPER) && nn.indent == n.indent && full)
        return -1;
    if ((l.flags & SC_HYPHEN_END) && llen >= 2) {
        char c = l.text[llen - 2];
        if (sc_letter(c) || sc_digit(c))
            return -1;
    }
    if (llen >= 1 && l.text[llen - 1] == ',')
        return -1;
    // A line this much deeper that no wrap explained is likely a new block, unless its length and
    // first character speak for running text.
    if (n.indent >= l.indent + 4) {
        if (l.length < n.length && !full)
            return 1;
        if (n.length + 4 <= l.length && !sc_lower(first))
            return 1;
        if (!sc_letter(first) && !sc_digit(first))
            return 1;
    }
    // A short line ends the sentence unless the next begins in lower case.
    if (!full && !sc_lower(first))
        return 1;
    if (l.link_state == 1)
        return 1;
    return -1;
}
