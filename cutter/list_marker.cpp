// List markers, tried form by form; the first form that fits decides.
#include "cutter/list_marker.h"

#include "cutter/dic_checks.h"
#include "cutter/sentcut.h"

namespace {

constexpr int K_ENCLOSED = 1 << LM_ENCLOSED;
constexpr int K_CLOSED = 1 << LM_CLOSED;
constexpr int K_PLAIN = 1 << LM_PLAIN;
constexpr int K_ANY = K_ENCLOSED | K_CLOSED | K_PLAIN;

const char *digits(const char *q)
{
    while (sc_digit(*q))
        ++q;
    return q;
}

struct Marker {
    int line;
    char opener;       // "(", "[" or 0
    const char *body;  // the text after the opener
    int width;
    int kind;
};

// The ending at e (the character right after the body); `allowed` the kinds
// that may result; a number ending refuses a lower-case letter after the
// white space of a plain marker.
bool ending(Marker &m, const char *e, int allowed, bool number)
{
    int kind;
    const char *ws;
    if (m.opener) {
        if (*e != (m.opener == '(' ? ')' : ']'))
            return false;
        kind = LM_ENCLOSED;
        ws = e + 1;
    } else if (*e == ')' || *e == ']') {
        kind = LM_CLOSED;
        ws = e + 1;
    } else {
        if (!sc_white(*e))
            return false;
        kind = LM_PLAIN;
        ws = e;
    }
    if (kind != LM_PLAIN && !(sc_letter(e[1]) || sc_digit(e[1]) || sc_white(e[1])))
        return false;
    if (!(allowed & (1 << kind)))
        return false;
    int n = 0;
    while (sc_white(ws[n]))
        ++n;
    if (n > 4 || (number && kind == LM_PLAIN && sc_lower(ws[n])))
        return false;
    m.width = static_cast<int>(ws + n - m.body);
    m.kind = kind;
    return true;
}

// A body followed by "." (plain, no opener) or by a bracket ending.
bool dot_or_bracket(Marker &m, const char *q)
{
    if (*q == '.')
        return !m.opener && ending(m, q + 1, K_PLAIN, false);
    return ending(m, q, K_ANY, false);
}

bool number_form(Marker &m)
{
    const char *q = digits(m.body);
    if (q == m.body)
        return false;
    if (*q == '.' && !sc_digit(q[1]))
        return !m.opener && ending(m, q + 1, K_PLAIN, false);
    if (*q == '.')
        return ending(m, digits(q + 1), K_ANY, true);
    return ending(m, q, K_ANY, true);
}

bool section_form(Marker &m)
{
    const char *q = digits(m.body);
    if (q == m.body || *q != '.')
        return false;
    q = digits(q + 1);
    if (*q != '.')
        return false;
    while (sc_digit(*q) || *q == '.')
        ++q;
    if (q[-1] == '.')
        return !m.opener && ending(m, q, K_PLAIN, false);
    return ending(m, q, K_ANY, false);
}

// -1: the letter is a name initial and no marker stands here at all.
int letter_form(Marker &m)
{
    const char *b = m.body;
    if (!sc_letter(*b))
        return 0;
    if (b[1] != '.')
        return ending(m, b + 1, K_ENCLOSED | K_CLOSED, false) ? 1 : 0;
    if (m.opener)
        return 0;
    if (sc_upper(*b) && (sc_white(b[2]) || b[2] == 0)) {
        int period = static_cast<int>(b + 1 - sc.lines[m.line].text);
        if (sentcut_dic_phrase(m.line, period, 1) == 1)
            return -1;
    }
    return ending(m, b + 2, K_PLAIN, false) ? 1 : 0;
}

// The two-part forms: a first part, a separator ("-", "." or none), a
// second part; each part a letter or a run of digits.
enum Part { LETTER, NUMBER };

// The end of a part at q: one letter or a run of digits; none when absent.
const char *part_end(const char *q, Part part)
{
    if (part == LETTER)
        return sc_letter(*q) ? q + 1 : nullptr;
    const char *e = digits(q);
    return e == q ? nullptr : e;
}

bool compound_form(Marker &m, Part first, char sep, Part second, bool dot_variant)
{
    const char *q = part_end(m.body, first);
    if (!q)
        return false;
    if (sep) {
        if (*q != sep)
            return false;
        ++q;
    }
    if (!(q = part_end(q, second)))
        return false;
    return dot_variant ? dot_or_bracket(m, q) : ending(m, q, K_ANY, false);
}

// A symbol marker: no opener, then `min` to 4 white-space characters.
bool symbol_form(Marker &m, const char *symbol, int min)
{
    if (m.opener)
        return false;
    int len = 0;
    while (symbol[len]) {
        if (m.body[len] != symbol[len])
            return false;
        ++len;
    }
    int n = 0;
    while (sc_white(m.body[len + n]))
        ++n;
    if (n < min || n > 4)
        return false;
    m.width = len + n;
    m.kind = LM_PLAIN;
    return true;
}

bool any_form(Marker &m)
{
    if (number_form(m) || section_form(m))
        return true;
    int l = letter_form(m);
    if (l != 0)
        return l > 0;
    return compound_form(m, LETTER, '-', NUMBER, false) ||
           compound_form(m, NUMBER, '-', LETTER, true) ||
           compound_form(m, NUMBER, '-', NUMBER, false) ||
           compound_form(m, LETTER, 0, NUMBER, true) ||
           compound_form(m, LETTER, '.', NUMBER, true) ||
           compound_form(m, NUMBER, 0, LETTER, true) ||
           compound_form(m, NUMBER, '.', LETTER, true) || symbol_form(m, "-", 1) ||
           symbol_form(m, ".*", 0) || symbol_form(m, "*.", 0) || symbol_form(m, "*", 0) ||
           symbol_form(m, "\x81\x45", 0);
}

}  // namespace

int match_list_marker(int p, const char *text, int *width, int *kind)
{
    if (!text || !*text)
        return -1;
    Marker m{p, 0, text, 0, 0};
    if (*text == '(' || *text == '[') {
        m.opener = *text;
        m.body = text + 1;
    }
    if (!any_form(m))
        return -1;
    *width = m.width;
    *kind = m.kind;
    return 1;
}
