// Sentence search, end marks and the emission of pieces.
#include "cutter/sentence_search.h"

#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "cutter/dic_checks.h"
#include "cutter/line_analysis.h"
#include "cutter/sentcut.h"
#include "platform/edge_text.h"
#include "platform/text_convert.h"

namespace {

// Character sets as tables of the 128 ASCII bytes.
struct CharSet {
    bool in[128] = {};
    constexpr explicit CharSet(const char *chars)
    {
        for (; *chars; ++chars)
            in[static_cast<unsigned char>(*chars)] = true;
    }
    bool operator()(char c) const
    {
        return static_cast<unsigned char>(c) < 128 && in[static_cast<unsigned char>(c)];
    }
};
constexpr CharSet punct_run_char(",#$%\\|=-`+*^/_~<>&@");
constexpr CharSet opener("\"'()*.:;[]{}");
constexpr CharSet closer(")]}\"'");

// Abbreviations by length 3 to 8, the final period counted.
const char *const abbrevs3[] = {"Mr.", "Ms.", "Dr.", "St.", "Mt.", "sq.", "No.",
                                "Pa.", "pp.", "VS.", "vs.", "oz.", "hr.", "Cl.",
                                "cl.", "ca.", "Ed.", "eg.", "Ch.", "eg.", ""};
const char *const abbrevs4[] = {
    "Mrs.", "Tel.", "TEL.", "U.S.", "L.A.", "N.Y.", "Jan.", "Feb.", "Mar.", "Apr.", "Jun.", "Jul.",
    "Aug.", "Sep.", "Oct.", "Nov.", "Dec.", "JAN.", "FEB.", "MAR.", "APR.", "JUN.", "JUL.", "AUG.",
    "SEP.", "OCT.", "NOV.", "DEC.", "Mon.", "Tue.", "Wed.", "Thu.", "Fri.", "Sat.", "Sun.", "MON.",
    "TUE.", "WED.", "THU.", "FRI.", "SAT.", "SUN.", "A.M.", "a.m.", "P.M.", "p.m.", "D.C.", "d.c.",
    "A.C.", "a.c.", "Min.", "Sec.", "sec.", "Esq.", "e.g.", "Ave.", "Inc.", "Ltd.", "I.Q.", "Rev.",
    "REV.", "rev.", "hex.", "i.e.", "FIG.", "Fig.", "fig.", "Ser.", "ser.", "Pat.", "pat.", "Int.",
    "int.", "pop.", "Pop.", "par.", "Par.", "vol.", "Vol.", ""};
const char *const abbrevs5[] = {"Chap.", "chap.", "Dept.", "Sept.", "SEPT.", "Prof.",
                                "FIGS.", "Appl.", "appl.", "Mlle.", ""};
const char *const abbrevs6[] = {"addtr.", "U.S.A.", "M.I.T.", "I.B.M.",
                                "I.L.O.", "D.I.Y.", "Mlles.", ""};
const char *const abbrevs7[] = {"approx.", "Messrs.", ""};
const char *const abbrevs8[] = {"U.S.S.R.", ""};
const char *const *const abbrev_tables[] = {abbrevs3, abbrevs4, abbrevs5,
                                            abbrevs6, abbrevs7, abbrevs8};

int skip_blank_run(const char *t, int q)
{
    while (t[q] == ' ')
        ++q;
    return q;
}

bool at_sentence_start(int r) { return sc.scan_line == sc.start_line && r == sc.start_col; }

int in_dic(int r) { return sentcut_in_dic_word(r, sc.scan_line); }

// ".", "!" or "?" followed by a closing quote and white space.
int quote_end(const char *t, int r)
{
    char q = t[r + 1];
    if ((q != '\'' && q != '"') || !(sc_white(t[r + 2]) || t[r + 2] == 0) ||
        (r > 0 && t[r - 1] == q))
        return -1;
    int k = r + 2;
    while (sc_white(t[k]))
        ++k;
    if (sc_lower(t[k]) || in_dic(r) == 1)
        return -1;
    return r + 2;
}

int period_end(const LineRecord &line, const char *t, int r)
{
    if (t[r] == '.' && (r == line.indent || (r >= 2 && sc_white(t[r - 1]) && t[r - 2] == '.'))) {
        int j = r + 1, pairs = 0;
        while (t[j] == ' ' && t[j + 1] == '.') {
            ++pairs;
            j += 2;
        }
        if (pairs >= 2) {
            if (in_dic(r) == 1)
                return -1;
            return t[j] == ' ' ? j + 1 : j;
        }
    }
    char next = t[r + 1];
    if (next == ' ') {
        if (sc_lower(t[skip_blank_run(t, r + 1)]) || in_dic(r) == 1)
            return -1;
        return r + 1;
    }
    if (next == 0)
        return in_dic(r) == 1 ? -1 : r + 1;
    if (closer(next)) {
        char after = t[r + 2];
        if (after == 0 || (after == ' ' && !sc_lower(t[skip_blank_run(t, r + 2)])))
            return in_dic(r) == 1 ? -1 : r + 2;
    }
    return -1;
}

int period_group(const LineRecord &line, const char *t, int r)
{
    if (t[r] == '.' && sentcut_is_abbrev(t, r) == 1)
        return -1;
    int q = quote_end(t, r);
    if (q >= 0)
        return q;
    return period_end(line, t, r);
}

int dash_end(int p, const char *t, int r)
{
    if (r > sc.scan_start && t[r - 1] == '-')
        return -1;
    int q = skip_blank_run(t, r + 2);
    char c = t[q];
    if (c == 0) {
        int n = sentcut_next_line(p);
        if (n < 0)
            return sc_text_len(sc.lines[p]);
        c = sc.lines[n].indent >= 0 ? sc.lines[n].text[sc.lines[n].indent] : 0;
    }
    if (sc_upper(c) && in_dic(r) != 1)
        return r + 2;
    return -1;
}

// A line that shows the bar continues a table: a "|" in the same column or
// a rule line.
bool bar_line(int q, int k)
{
    if (q < 0)
        return false;
    const LineRecord &l = sc.lines[q];
    return (l.flags & SC_RULE_LINE) || (k < sc_text_len(l) && l.text[k] == '|');
}

int bar_end(int p, int r)
{
    int ends = at_sentence_start(r) ? r + 1 : r;
    for (int q : {sentcut_prev_line(p), sentcut_next_line(p)})
        if (bar_line(q, r))
            return in_dic(r) == 1 ? -1 : ends;
    return -1;
}

int punct_run(int p, const char *t, int r)
{
    int k = 0;
    while (punct_run_char(t[r + k]))
        ++k;
    if (k >= 4)
        return at_sentence_start(r) ? r + k : r;
    if (t[r] == '-' && t[r + 1] == '-')
        return dash_end(p, t, r);
    if (t[r] == '|')
        return bar_end(p, r);
    return -1;
}

// A sentence ends in front of each table column of the line.
int column_end(const LineRecord &line, const char *t, int r)
{
    if (!line.table_columns)
        return -1;
    if ((line.flags & SC_MARKER) && r <= line.indent + line.marker_width)
        return -1;
    // A column follows a blank or ")" (or is the indent, which lies before r).
    if (!sc_white(t[r + 1]) && t[r] != ')')
        return -1;
    int q = r + 1;
    while (sc_white(t[q]))
        ++q;
    return t[q] && poslist_has(line.table_columns, q) ? r + 1 : -1;
}

int mark_at(int p, const LineRecord &line, const char *t, int r)
{
    char c = t[r];
    switch (c) {
    case ' ': {
        int q = skip_blank_run(t, r);
        return q - r >= 5 && in_dic(r) != 1 ? r : -1;
    }
    case '.':
    case '!':
    case '?':
        return period_group(line, t, r);
    case ':':
    case ';':
        return (t[r + 1] == ' ' || t[r + 1] == 0) && in_dic(r) != 1 ? r + 1 : -1;
    default:
        return punct_run_char(c) ? punct_run(p, t, r) : -1;
    }
}

constexpr CharSet token_opener("([{\"'");
constexpr CharSet token_closer(")]}\"'.,;:!?");

// Where the verbatim token (a URL, an e-mail address, a path, an amount)
// that begins at t[r] ends, without the punctuation after it; r itself when
// the blank-delimited word at r is no such token.  No mark inside one ends
// a sentence: its dots, slashes and runs of punctuation are its own.
int verbatim_end(const char *t, int r, int n)
{
    int b = r, e = r;
    while (e < n && t[e] != ' ')
        ++e;
    while (b < e && token_opener(t[b]))
        ++b;
    int core_end = e;
    while (core_end > b && token_closer(t[core_end - 1]))
        --core_end;
    if (core_end - b < 2)
        return r;
    std::string_view core(t + b, static_cast<size_t>(core_end - b));
    std::string utf8;
    bool ascii = true, alnum = false, marked = false;
    for (char c : core) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        alnum = alnum || sc_letter(c) || sc_digit(c);
        marked = marked || edge_verbatim_bytes.of[static_cast<unsigned char>(c)];
    }
    if (!alnum)
        return r;  // a run of marks is the cutter's own rule
    if (!marked)
        return r;  // a word: no verbatim shape without one of those bytes
    if (!ascii && sjis_to_utf8(core, utf8) == 1)
        core = utf8;
    return edge_is_verbatim_token(core) ? core_end : r;
}

// --- building ---------------------------------------------------------------

char piece[SC_PIECE_MAX + 4];
int piece_len;
bool continues_now;  // the piece being handed over continues the one before

int cap_count(int n) { return n > SC_COUNT_MAX ? SC_COUNT_MAX : n; }

int pieces_of_sentence;  // pieces of the sentence being built handed over so far

int hand_over(const char *text)
{
    int breaks = sc.breaks + (sc.pieces == 0 ? 1 : 0);
    continues_now = pieces_of_sentence > 0;
    int r = sentcut_hand_over(sc.first_index + sc.pieces, cap_count(breaks), cap_count(sc.blanks),
                              text);
    continues_now = false;
    if (r < 0)
        return -4;
    ++sc.pieces;
    ++pieces_of_sentence;
    sc.breaks = sc.blanks = 0;
    return 1;
}

// Where a full buffer is cut: behind its last clause boundary (a comma or
// semicolon before a blank, or the blank before a coordinator, which then
// begins the next piece) when that leaves a piece of at least a quarter of
// the buffer; else at its last blank, tab or full-width space; else
// nowhere (0).  *sep is the separator's length, which belongs to neither
// piece.
int piece_cut(int *sep_len)
{
    static const char *const coordinators[] = {"and ", "but ",     "or ",   "so ",
                                               "yet ", "because ", "while "};
    int clause = -1, clause_sep = 0, blank = -1, blank_sep = 0;
    for (int i = 0; i < piece_len;) {
        auto c = static_cast<unsigned char>(piece[i]);
        if (c == ' ' || c == '\t') {
            blank = i;
            blank_sep = 1;
            if (i > 0 && (piece[i - 1] == ',' || piece[i - 1] == ';')) {
                clause = i;
                clause_sep = 1;
            } else {
                for (const char *w : coordinators)
                    if (std::strncmp(piece + i + 1, w, std::strlen(w)) == 0 &&
                        i + 1 + static_cast<int>(std::strlen(w)) <= piece_len) {
                        clause = i;
                        clause_sep = 1;
                        break;
                    }
            }
        } else if (c == 0x81 && i + 1 < piece_len &&
                   static_cast<unsigned char>(piece[i + 1]) == 0x40) {
            blank = i;
            blank_sep = 2;
        }
        i += is_sjis_lead(c) && i + 1 < piece_len ? 2 : 1;
    }
    if (clause >= SC_PIECE_MAX / 4) {
        *sep_len = clause_sep;
        return clause;
    }
    *sep_len = blank_sep;
    return blank > 0 ? blank : 0;
}

// The buffer is full: hands over the text before its cut and keeps the rest.
int emit_part()
{
    int sep_len = 0;
    int sep = piece_cut(&sep_len);
    char out[SC_PIECE_MAX + 4];
    int cut = sep > 0 ? sep : piece_len;
    std::memcpy(out, piece, static_cast<size_t>(cut));
    out[cut] = 0;
    if (hand_over(out) < 0)
        return -4;
    // The blank the cut fell on is the next piece's one leading blank, so
    // that the source text is rebuilt as it stood.
    sc.blanks = sep > 0 ? 1 : 0;
    int rest = sep > 0 ? sep + sep_len : piece_len;
    std::memmove(piece, piece + rest, static_cast<size_t>(piece_len - rest));
    piece_len -= rest;
    return 1;
}

constexpr bool break_char(char c)
{
    return c == ' ' || c == '!' || c == '.' || c == ':' || c == ';' || c == '?';
}

// Bytes the piece copy takes as they stand: no blank, word break, hyphen or
// lead byte.
struct PlainBytes {
    bool of[256];
};
constexpr PlainBytes plain_bytes = [] {
    PlainBytes p{};
    for (int c = 1; c < 256; ++c)
        p.of[c] = !break_char(static_cast<char>(c)) && c != '-' &&
                  !is_sjis_lead(static_cast<unsigned char>(c));
    return p;
}();

// Part two of a hyphenated word: the next line's first word, trimmed.
int second_part(int next, char *out, int cap)
{
    const LineRecord &n = sc.lines[next];
    const char *t = n.text + n.indent;
    int len = 0;
    while (t[len] && !std::strchr(" .?!:;", t[len]) && len < cap)
        ++len;
    for (int i = 1; i + 1 < len; ++i)
        if (t[i] == '-' && t[i + 1] == '-') {
            len = i;
            break;
        }
    while (len > 1) {
        char c = t[len - 1];
        bool strip =
            std::strchr(" !\"')],.:;?]}", c) || (c == '-' && t[len - 2] == '-' && t[len] != '-');
        if (!strip)
            break;
        --len;
    }
    std::memcpy(out, t, static_cast<size_t>(len));
    out[len] = 0;
    return len;
}

// 1 when the hyphen at the end of line p joins two halves of one word.
int sentcut_dehyphen(int p, int word_start)
{
    const char *t = sc.lines[p].text;
    const char *w = sentcut_skip_openers(t + word_start);
    char one[101];
    int n1 = 0;
    while (w[n1] && w[n1] != '-' && n1 < 100) {
        one[n1] = w[n1];
        ++n1;
    }
    one[n1] = 0;
    if (n1 == 0)
        return -1;
    int next = sentcut_next_line(p);
    if (next < 0 || sc.lines[next].indent < 0)
        return -1;
    char two[31];
    second_part(next, two, 30);
    char word[140];
    std::snprintf(word, sizeof word, "%s-%s", one, two);
    sentcut_collapse_blanks(word, nullptr);
    if (sentcut_word_known(word, static_cast<int>(std::strlen(word)), 1) == 1)
        return -1;
    std::snprintf(word, sizeof word, "%s%s", one, two);
    sentcut_collapse_blanks(word, nullptr);
    if (sentcut_word_known(word, static_cast<int>(std::strlen(word)), 1) == 1)
        return 1;
    return -1;
}

}  // namespace

int sentcut_piece_continues() { return continues_now ? 1 : 0; }

const char *sentcut_skip_openers(const char *w)
{
    const char *q = w;
    while (opener(*q))
        ++q;
    return *q && !sc_white(*q) ? q : w;
}

int sentcut_is_abbrev(const char *t, int r)
{
    if (!(t[r + 1] == ' ' || t[r + 1] == 0) || r < 1 || t[r - 1] == ' ')
        return -1;
    // The word holding the period, from the scan start at the earliest.  A
    // candidate that began before the word would hold the white space or
    // zero in front of it, which no abbreviation holds; so only the word's
    // text behind its openers can be one, and only at its length.
    int wb = r;
    while (wb > sc.scan_start && !sc_white(t[wb - 1]) && t[wb - 1] != 0)
        --wb;
    if (wb != sc.scan_start && t[wb - 1] != ' ')
        return -1;
    int cs = static_cast<int>(sentcut_skip_openers(t + wb) - t);
    int n = r - cs + 1;
    if (n < 3 || n > 8)
        return -1;
    for (const char *const *e = abbrev_tables[n - 3]; **e; ++e)
        if (**e == t[cs] && std::memcmp(t + cs, *e, static_cast<size_t>(n)) == 0)
            return 1;
    return -1;
}

int sentcut_find_mark(int p, int col)
{
    const LineRecord &line = sc.lines[p];
    if (line.indent < 0)
        return -1;
    const char *t = line.text;
    int n = sc_text_len(line);
    sc.scan_line = p;
    sc.scan_start = col;
    int start = col;
    if ((line.flags & SC_MARKER) && col < line.indent + line.marker_width) {
        start = line.indent + line.marker_width;
        while (start > col && t[start - 1] == ' ')
            --start;
    }
    for (int r = start; r < n;) {
        if (t[r] != ' ' && (r == 0 || t[r - 1] == ' ')) {
            int e = verbatim_end(t, r, n);
            if (e > r) {
                r = e;
                continue;
            }
        }
        // A double-byte character is one character: its second byte is no
        // mark, whatever its value.
        if (is_sjis_lead(static_cast<unsigned char>(t[r])) && r + 1 < n) {
            int e = column_end(line, t, r + 1);
            if (e >= 0)
                return e;
            r += 2;
            continue;
        }
        int e = mark_at(p, line, t, r);
        if (e < 0 && line.table_columns && (t[r + 1] == ' ' || t[r] == ')'))
            e = column_end(line, t, r);
        if (e >= 0)
            return e;
        ++r;
    }
    return -1;
}

int sentcut_skip_blanks(std::FILE *stream, int *line, int *col)
{
    if (*line == sc.fill_end)
        return -1;
    int advanced = 0;
    const LineRecord *r = &sc.lines[*line];
    if (r->indent >= 0) {
        const auto *t = reinterpret_cast<const unsigned char *>(r->text);
        int blanks = 0, c = *col;
        while (t[c]) {
            if (t[c] < 0x80 && t[c] <= 0x20) {
                ++blanks;
                ++c;
            } else if (t[c] == 0xA1 && t[c + 1] == 0xA1) {
                blanks += 2;
                c += 2;
            } else {
                break;
            }
        }
        if (t[c]) {
            *col = c;
            sc.blanks = blanks;
            sc.breaks = 0;
            return 1;
        }
    }
    int joined_blanks = 0;  // the blanks where the reader cut long lines
    do {
        int8_t soft = sc.lines[*line].soft_end;
        int a = sentcut_advance(stream, line);
        if (a != 1)
            return a;
        if (soft)
            joined_blanks += soft == SC_SOFT_BLANK ? 1 : 0;
        else
            ++advanced;
    } while (sc.lines[*line].indent < 0);
    *col = sc.lines[*line].indent;
    sc.blanks = *col + (advanced == 0 ? joined_blanks : 0);
    sc.breaks = advanced;
    return 1;
}

int sentcut_find_end(std::FILE *stream, int *line, int *col)
{
    sc.start_line = *line;
    sc.start_col = *col;
    for (int i = 0; i < SC_SENTENCE_LINES; ++i) {
        int entry = *col;
        int e = sentcut_find_mark(*line, *col);
        if (e >= 0) {
            *col = e;
            break;
        }
        const LineRecord &r = sc.lines[*line];
        *col = r.indent >= 0 ? sc_text_len(r) : 0;
        if (sentcut_next_line(*line) < 0 || sentcut_line_empty(*line) == 1)
            break;
        if (sentcut_line_break_ends(*line, *col, entry) == 1)
            break;
        int a = sentcut_advance(stream, line);
        if (a == -2)
            return -2;
        if (a != 1)
            break;
        *col = sc.lines[*line].indent >= 0 ? sc.lines[*line].indent : 0;
    }
    sc.end_line = *line;
    sc.end_col = *col;
    return 1;
}

int sentcut_build_sentence(int, int)
{
    piece_len = 0;
    pieces_of_sentence = 0;
    int before = sc.pieces;
    int line = sc.start_line, col = sc.start_col;
    int word_line = -1, word_col = 0;
    for (;;) {
        const LineRecord &r = sc.lines[line];
        const char *t = r.text;
        bool last = line == sc.end_line;
        int stop = last ? sc.end_col : INT_MAX;
        int copy_start = col;
        for (int i = col; t[i] && i < stop;) {
            auto c = static_cast<unsigned char>(t[i]);
            if (plain_bytes.of[c] && piece_len < SC_PIECE_MAX) {
                piece[piece_len++] = static_cast<char>(c);
                ++i;
                continue;
            }
            bool two = is_sjis_lead(c) && t[i + 1];
            if (piece_len >= SC_PIECE_MAX || (piece_len == SC_PIECE_MAX - 1 && two))
                if (emit_part() < 0)
                    return -4;
            if (break_char(static_cast<char>(c)) ||
                (c == '-' && i > 0 && t[i - 1] == '-' && t[i + 1] != '-')) {
                word_line = line;
                word_col = i + 1;
            }
            if (c == ' ' && piece_len > 0 && piece[piece_len - 1] == ' ') {
                ++i;
                continue;
            }
            piece[piece_len++] = static_cast<char>(c);
            if (two)
                piece[piece_len++] = t[i + 1];
            i += two ? 2 : 1;
        }
        if (last)
            break;
        if (r.soft_end) {
            // A line the reader cut: the records join as the text stood.
            if (r.soft_end == SC_SOFT_BLANK)
                piece[piece_len++] = ' ';
        } else if (r.flags & SC_HYPHEN_END) {
            if (sentcut_dehyphen(line, word_line == line ? word_col : copy_start) == 1 &&
                piece_len > 0 && piece[piece_len - 1] == '-')
                --piece_len;
        } else {
            piece[piece_len++] = ' ';
        }
        int next = sentcut_next_line(line);
        if (next < 0)
            break;
        line = next;
        col = sc.lines[line].indent >= 0 ? sc.lines[line].indent : 0;
    }
    piece[piece_len] = 0;
    if (hand_over(piece) < 0)
        return -4;
    return sc.pieces - before;
}
