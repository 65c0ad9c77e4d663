// Column analysis.  Every primitive only adds columns, so the order of the
// cases matters only through which columns each line ends up with.
#include "cutter/column_analysis.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cutter/line_analysis.h"
#include "cutter/sentcut.h"
#include "platform/message_box.h"

namespace {

// Decides at which character positions of one text line a table column starts, by weighing the
// line's candidate positions against the lines around it. sentcut_link_lines enters the indent,
// gathers the neighbours and picks a case by how the next line's indent compares with its own. The
// cases run small tests (pair, triple, adopt, gap3) over the candidates, and what passes goes
// through poslist_add. Everything is shared through sc.lines: columns is only read here,
// table_columns grows, and link_state holds the verdict. Results of earlier lines are read back by
// inherit and adopt, so lines have to be linked from the top down for these to find anything.
const char alloc_failed_text[] = "メモリの取得に失敗しました。";

// -1 stands both for a missing line and for a negative indent, so callers can compare indents
// without testing the index first.
int ind(int x) { return x >= 0 ? sc.lines[x].indent : -1; }
bool has_text(int x) { return x >= 0 && sc.lines[x].indent >= 0; }
bool text_line(int x) { return x >= 0 && sentcut_nontext_line(x) != 1; }
char at(int x, int p) { return p >= 0 && p < sc_text_len(sc.lines[x]) ? sc.lines[x].text[p] : 0; }

bool candidate(int x, int p) { return x >= 0 && poslist_has(sc.lines[x].columns, p); }
// The white space (";" and ":" counting) before column p of x, counted up
// to 5: -1 when p lies outside x's text, 5 at its indent.
int gap_run(int x, int p)
{
    if (x < 0)
        return -1;
    const LineRecord &r = sc.lines[x];
    if (r.indent < 0 || p < r.indent || p > sc_text_len(r) - 1)
        return -1;
    if (p == r.indent)
        return 5;
    int k = 0;
    // k < p keeps p - 1 - k from going below 0. With text "; x", indent 0 and p = 2, the blank and
    // the ";" both count, k reaches p and the result is 5.
    while (k < 5 && k < p) {
        char c = r.text[p - 1 - k];
        if (!sc_white(c) && c != ';' && c != ':')
            break;
        ++k;
    }
    return k == p ? 5 : k;  // the whole text before p: every gap holds
}
// gap n: the indent, or min(n, p) characters of white space before p
bool gap(int x, int p, int n) { return gap_run(x, p) >= n; }
bool table_column(int x, int p) { return x >= 0 && poslist_has(sc.lines[x].table_columns, p); }
// Five characters of white space are enough before anything; three or four only before a character
// that is not lower-case. A run of 3 before "A" is strong, before "a" it is not.
bool strong_gap(int x, int p)
{
    int g = gap_run(x, p);
    return g >= 5 || (g >= 3 && !sc_lower(at(x, p)));
}
bool strong(int x, int p) { return strong_gap(x, p) && candidate(x, p); }
// A lower-case word after a single blank.
bool weak(int a, int p) { return sc_lower(at(a, p)) && p >= 2 && !sc_white(at(a, p - 2)); }

// Takes over a column already decided for x without measuring the gap in a, so x must have been
// linked before. Only a weak start in a refuses it.
void adopt(int a, int x, int p)
{
    if (table_column(x, p) && !weak(a, p))
        poslist_add(a, p);
}

// Only a is changed; x serves as evidence. Both lines need p as a candidate with a strong gap.
void pair(int a, int x, int p)
{
    if (has_text(a) && has_text(x) && strong(a, p) && strong(x, p))
        poslist_add(a, p);
}

// Two strong gaps out of three lines suffice, but p must be a candidate in all three. Gaps of 5, 1
// and 5 therefore pass where pair(a, x, p) would fail. Without text in y it falls back to pair.
void triple(int a, int x, int y, int p)
{
    if (!has_text(y)) {
        pair(a, x, p);
        return;
    }
    // the gaps first: they are cheap, and in running text they fail
    int strongs = strong_gap(a, p) + strong_gap(x, p);
    if (strongs == 0)
        return;
    // y is measured only when it decides: from 0 it could not reach 2, and at 2 it is not needed.
    if (strongs == 1)
        strongs += p < sc_text_len(sc.lines[y]) && strong_gap(y, p);
    if (strongs >= 2 && candidate(a, p) && candidate(x, p) && candidate(y, p))
        poslist_add(a, p);
}

// Applies f to each candidate of a, ascending (adding table columns never
// changes the candidates).
template <class F>
void over(int a, F f, int beyond = -1)
{
    const int16_t *list = sc.lines[a].columns;
    if (list)
        for (; *list >= 0; ++list)
            if (*list > beyond)
                f(*list);
}

void pair_over(int a, int x, int beyond = -1)
{
    over(
        a, [&](int p) { pair(a, x, p); }, beyond);
}
void triple_over(int a, int x, int y)
{
    over(a, [&](int p) { triple(a, x, y, p); });
}
void adopt_over(int a, int x)
{
    over(a, [&](int p) { adopt(a, x, p); });
}
// A weaker gap than triple asks for, since lower-case words pass too, but it must hold in all
// three lines. x and y need not have p as a candidate.
void gap3(int a, int x, int y)
{
    over(a, [&](int p) {
        if (gap(a, p, 3) && gap(x, p, 3) && gap(y, p, 3))
            poslist_add(a, p);
    });
}

// Takes ownership of list and drops every column found so far, so the caller must not free it
// afterwards.
void set_table_columns(int a, int16_t *list)
{
    std::free(sc.lines[a].table_columns);
    sc.lines[a].table_columns = list;
}

// Copies the layout of the previous text line when that line is already linked as a table and a
// starts at one of its columns. From the first shared column on, both lists must agree to the end.
// Table columns 0, 10, 20 above and candidates 10, 20 here give 10, 20; candidates 10, 15, 20 fail
// because of the 15.
bool inherit(int a)
{
    int ia = ind(a);
    int pt = sentcut_prev_text_line(a);
    if (pt < 0 || ind(pt) > ia || !table_column(pt, ia) || sc.lines[pt].link_state != 1)
        return false;
    int16_t *both = poslist_and(sc.lines[a].columns, sc.lines[pt].table_columns);
    if (!both)
        return false;
    if (sentcut_is_tail(sc.lines[pt].table_columns, both) != 1 ||
        sentcut_is_tail(sc.lines[a].columns, both) != 1) {
        std::free(both);
        return false;
    }
    set_table_columns(a, both);
    return true;
}

// Every column of PT other than its indent that a has as a candidate.
void columns_of_pt(int a, int pt)
{
    over(a, [&](int p) {
        if (p != ind(pt) && table_column(pt, p) && !weak(a, p))
            poslist_add(a, p);
    });
}

// Neighbours by index, negative for none. n, n2, p1 and p2 count every line, while t2, pt and pt2
// skip to text lines. Equality between the two kinds shows adjacency: p1 == pt means the line
// directly above is text.
struct Around {
    int n, n2, t2, p1, p2, pt, pt2;
};

// The next line is indented deeper, so its indent is itself a likely column of a. An inherited
// layout settles the matter and nothing more is added to it.
void case_deeper(int a, const Around &w)
{
    int ia = ind(a), in = ind(w.n);
    if (inherit(a))
        return;
    if (!candidate(a, in)) {
        // The next line's indent is no candidate here, so only columns to the right of it can
        // match that line.
        pair_over(a, w.n, in);
        int before = sentcut_prev_line(w.p1);
        if (w.p1 >= 0 && w.p1 == w.pt && before >= 0 && before == w.pt2) {
            triple_over(a, w.p1, before);
            if (ind(w.p1) == ia && ind(before) == ia)
                gap3(a, w.p1, before);
        }
        return;
    }
    // The lines above and below share an indent and a sticks out to the left of them. The indent
    // is then added without a gap test, and only a weak start or the sentcut_line_full result
    // prevents it.
    if (w.pt >= 0 && ind(w.pt) == in) {
        if (weak(a, in) || sentcut_line_full(a, w.n) != 1)
            return;
        poslist_add(a, in);
        triple_over(a, w.n, w.pt);
    } else if (w.pt >= 0 && ind(w.pt) == ia && table_column(w.pt, in)) {
        if (weak(a, in))
            return;
        poslist_add(a, in);
        triple_over(a, w.n, w.pt);
        if (has_text(w.n2) && (ind(w.n2) == ia || ind(w.n2) == in))
            triple_over(a, w.n, w.n2);
    } else if (w.pt >= 0 && ind(w.pt) == ia) {
        if (has_text(w.n2) && !weak(a, in))
            triple_over(a, w.n, w.n2);
        pair_over(a, w.n);
    } else {
        pair_over(a, w.n);
        char c = at(a, in);
        // A capital needs only two characters of white space to bring in the second next line, a
        // lower-case letter three. Any other character leaves it at the pair above.
        bool upper_gap = c >= 'A' && c <= 'Z' && gap(a, in, 2);
        if (has_text(w.n2) && (upper_gap || (sc_lower(c) && gap(a, in, 3))))
            triple_over(a, w.n, w.n2);
    }
}

// The next line has the same indent. With a further text line t2 below, its indent chooses the
// comparison; without one, the lines above decide how much is compared.
void case_same(int a, const Around &w)
{
    int ia = ind(a);
    if (inherit(a) || !sc.lines[a].columns)
        return;
    if (w.t2 >= 0) {
        int it = ind(w.t2);
        if (it == ia) {
            triple_over(a, w.n, w.t2);
            if (w.t2 == w.n2)
                gap3(a, w.n, w.t2);
            pair_over(a, w.n);
        } else if (it < ia) {
            pair_over(a, w.n);
            if (text_line(w.pt) && candidate(a, ind(w.pt)))
                columns_of_pt(a, w.pt);
        } else if (w.t2 == w.n2) {
            if (candidate(a, it)) {
                over(a, [&](int p) {
                    pair(a, w.n, p);
                    if (w.pt >= 0)
                        triple(a, w.pt, w.n, p);
                    // Left of its indent t2 has no text to compare, so it counts only from there
                    // on.
                    if (p >= it)
                        triple(a, w.n, w.t2, p);
                });
            } else {
                pair_over(a, w.n);
            }
        } else {
            pair_over(a, w.n);
            if (has_text(w.p1) && ind(w.p1) == ia)
                triple_over(a, w.n, w.p1);
        }
        if (w.p1 >= 0 && w.p1 == w.pt) {
            if (w.p2 >= 0 && w.p2 == w.pt2) {
                // When both lines above share an indent deeper than a's, they are not used
                // together; the pair with p1 further down still runs.
                if (!(ind(w.p2) == ind(w.p1) && ia < ind(w.p1)))
                    triple_over(a, w.p1, w.p2);
                if (ind(w.p1) == ia && ind(w.p2) == ia)
                    gap3(a, w.p1, w.p2);
            }
            if (ind(w.p1) == ia) {
                triple_over(a, w.n, w.p1);
                gap3(a, w.n, w.p1);
            }
            pair_over(a, w.p1);
            columns_of_pt(a, w.pt);
        }
        return;
    }
    // The previous text line is not directly above, so it is not compared; it only blocks the pair
    // with n when it is indented deeper than a.
    if (w.pt >= 0 && w.pt != w.p1) {
        if (ind(w.pt) <= ia)
            pair_over(a, w.n);
        return;
    }
    // pt is now either p1 or missing, and in the latter case triple becomes a plain pair with n.
    triple_over(a, w.n, w.pt);
    if (w.p1 >= 0 && ind(w.p1) == ia)
        adopt_over(a, w.p1);
    if (w.p1 >= 0 && w.p1 == w.pt && w.p2 >= 0 && w.p2 == w.pt2 && ind(w.p1) == ia &&
        ind(w.p2) == ia)
        gap3(a, w.p1, w.p2);
}

// false: a has no candidates, and its link state stays as it was.
bool case_shallower(int a, const Around &w)
{
    int ia = ind(a);
    if (!sc.lines[a].columns)
        return false;
    // The result is ignored on purpose of the flow here: an inherited list is extended by the
    // comparisons below, whereas the other indent cases stop. It has to come first, because
    // inheriting replaces the list.
    inherit(a);
    if (text_line(w.n2))
        triple_over(a, w.n, w.n2);
    else
        pair_over(a, w.n);
    if (text_line(w.p1)) {
        if (text_line(w.p2)) {
            triple_over(a, w.p1, w.p2);
            if (ind(w.p1) == ia && ind(w.p2) == ia)
                gap3(a, w.p1, w.p2);
        } else {
            pair_over(a, w.p1);
        }
    }
    return true;
}

// Gap 5, or gap 3 before a character that is not lower-case.
bool wide_gap(int a, int x) { return gap(a, x, 5) || (gap(a, x, 3) && !sc_lower(at(a, x))); }

// A lower-case letter after a single blank at column x (the zero before
// the text counting as white space).
bool weak_at(int l, int x)
{
    char before = x >= 2 ? at(l, x - 2) : 0;
    return sc_lower(at(l, x)) && before != 0 && !sc_white(before);
}

// No text line follows the non-text line n, so only the lines above can give evidence.
void nontext_no_m(int a, const Around &w)
{
    int ia = ind(a);
    if (text_line(w.p1)) {
        int x = ind(w.p1);
        if (x < ia) {
            pair_over(a, w.p1);
            adopt_over(a, w.p1);
        } else if (x > ia) {
            // p1 starts further right, so its indent can be a column of a, but only behind a wide
            // gap. If that fails, none of its other columns are tried.
            if (wide_gap(a, x)) {
                poslist_add(a, x);
                pair_over(a, w.p1, x);
            }
        } else if (text_line(w.p2)) {
            triple_over(a, w.p1, w.p2);
            if (ind(w.p2) == ia)
                adopt_over(a, w.p1);
        } else {
            pair_over(a, w.p1);
            adopt_over(a, w.p1);
        }
    } else if (text_line(w.p2)) {
        // The line directly above is not text, so the comparison reaches across it to p2.
        pair_over(a, w.p2);
        int before = sentcut_prev_line(w.p2);
        if (before >= 0 && ind(before) == ia)
            adopt_over(a, w.p2);
    }
}

// The next line is not text. The line after it, m, takes its place, and the lines above are
// weighed against it.
void case_nontext(int a, const Around &w)
{
    int ia = ind(a);
    int m = sentcut_next_line(w.n);
    if (w.p1 < 0) {
        if (text_line(m) && ind(m) == ia)
            pair_over(a, m);
        return;
    }
    if (!text_line(m)) {
        nontext_no_m(a, w);
        return;
    }
    if (text_line(w.p1)) {
        if (ind(m) == ia && sentcut_line_full(w.p1, a) != 1) {
            int after = sentcut_next_line(m);
            if (text_line(after))
                triple_over(a, m, after);
            else
                pair_over(a, m);
            int q = sentcut_prev_line(w.p1);
            if (has_text(q) && ind(w.p1) == ia && ind(q) == ia) {
                triple_over(a, w.p1, q);
                gap3(a, w.p1, q);
            }
        } else if (text_line(w.p2)) {
            over(a, [&](int p) {
                adopt(a, w.p1, p);
                triple(a, w.p1, w.p2, p);
            });
            if (ind(w.p1) == ia && ind(w.p2) == ia)
                gap3(a, w.p1, w.p2);
        } else {
            over(a, [&](int p) {
                // Stricter than adopt: a capital after a single blank is accepted there but not
                // here, where p - 2 must be white space.
                if (p >= 2 && table_column(w.p1, p) && !sc_lower(at(a, p)) &&
                    sc_white(at(a, p - 2)))
                    poslist_add(a, p);
                pair(a, w.p1, p);
            });
        }
        return;
    }
    if (!text_line(w.p2)) {
        if (ind(m) == ia)
            pair_over(a, m);
        return;
    }
    // Non-text lines lie on both sides of a, so p2 and m are compared across them, and the three
    // indents choose how.
    int x = ind(w.p2);
    if (x == ia && ind(m) == ia) {
        over(a, [&](int p) {
            triple(a, w.p2, m, p);
            pair(a, m, p);
            adopt(a, w.p2, p);
        });
    } else if (x == ia) {
        over(a, [&](int p) {
            pair(a, w.p2, p);
            adopt(a, w.p2, p);
        });
    } else if (ind(m) == ia) {
        pair_over(a, m);
        if (x > ia) {
            // With x a candidate in both a and m, it is enough that neither start is weak. With a
            // alone, the next branch demands a wide gap.
            if (candidate(a, x) && candidate(m, x) && !weak_at(a, x) && !weak_at(m, x)) {
                poslist_add(a, x);
                triple_over(a, m, w.p2);
            } else if (candidate(a, x) && wide_gap(a, x)) {
                poslist_add(a, x);
                pair_over(a, w.p2);
            }
        }
    } else if (ind(m) == x && candidate(a, x)) {
        over(
            a,
            [&](int p) {
                if (p == x && gap(a, x, 3))
                    poslist_add(a, x);
                else if (p > x)
                    triple(a, w.p2, m, p);
            },
            x - 1);
    }
}

}  // namespace

// Keeps the list ascending, free of duplicates and closed by -1. Positions outside the text or
// left of the indent are ignored, so callers need not check the range.
void poslist_add(int line, int p)
{
    LineRecord &r = sc.lines[line];
    if (r.indent > p || p >= sc_text_len(r) || poslist_has(r.table_columns, p))
        return;
    int n = poslist_len(r.table_columns);
    // Room for the n old entries, the new one and the end mark: adding 10 to 0, 20 needs four
    // places for 0, 10, 20, -1. If this fails, the old list stays as it was.
    auto *list = static_cast<int16_t *>(std::malloc(sizeof(int16_t) * static_cast<size_t>(n + 2)));
    if (!list) {
        warn_box(alloc_failed_text);
        return;
    }
    int k = 0, i = 0;
    while (i < n && r.table_columns[i] < p)
        list[k++] = r.table_columns[i++];
    list[k++] = static_cast<int16_t>(p);
    while (i < n)
        list[k++] = r.table_columns[i++];
    list[k] = -1;
    std::free(r.table_columns);
    r.table_columns = list;
}

// The result keeps the order of a and belongs to the caller. Null means either no common position
// or a failed allocation.
int16_t *poslist_and(const int16_t *a, const int16_t *b)
{
    int n = 0;
    int na = poslist_len(a);
    for (int i = 0; i < na; ++i)
        if (poslist_has(b, a[i]))
            ++n;
    if (n == 0)
        return nullptr;
    auto *list = static_cast<int16_t *>(std::malloc(sizeof(int16_t) * static_cast<size_t>(n + 1)));
    if (!list) {
        warn_box(alloc_failed_text);
        return nullptr;
    }
    int k = 0;
    for (int i = 0; i < na; ++i)
        if (poslist_has(b, a[i]))
            list[k++] = a[i];
    list[k] = -1;
    return list;
}

// Answers 1 or -1, never 0, so it must be compared with 1 and not used as a truth value. For 0,
// 10, 20 the tail 10, 20 gives 1, but 10 alone gives -1, since 20 meets the end mark.
int sentcut_is_tail(const int16_t *list, const int16_t *tail)
{
    if (!list || !tail || tail[0] < 0)
        return -1;
    int i = 0;
    while (list[i] >= 0 && list[i] != tail[0])
        ++i;
    // If the first tail entry was not found, i rests on the end mark and the first comparison
    // already fails.
    for (int k = 0;; ++k, ++i) {
        if (list[i] != tail[k])
            return -1;
        if (tail[k] < 0)
            return 1;
    }
}

// Works on a line only while its link_state is 0; for a line already decided it just recounts the
// columns.
void sentcut_link_lines(int a)
{
    if (a < 0)
        return;
    LineRecord &r = sc.lines[a];
    if (r.link_state == 0 && r.indent >= 0) {
        // The indent goes in first as the base column, so one further column is enough to make the
        // line a table line.
        poslist_add(a, r.indent);
        Around w{};
        w.n = sentcut_next_line(a);
        w.n2 = sentcut_next_line(w.n);
        w.t2 = sentcut_next_text_line(w.n);
        w.p1 = sentcut_prev_line(a);
        w.p2 = sentcut_prev_line(w.p1);
        w.pt = sentcut_prev_text_line(a);
        w.pt2 = sentcut_prev_text_line(w.pt);
        if (w.n < 0)
            inherit(a);
        else if (!text_line(w.n))
            case_nontext(a, w);
        else if (ind(w.n) > r.indent)
            case_deeper(a, w);
        else if (ind(w.n) == r.indent)
            case_same(a, w);
        else if (!case_shallower(a, w))
            return;
    }
    // Read only now, because adding or inheriting columns replaces the list behind
    // r.table_columns.
    int n = poslist_len(r.table_columns);
    r.table_column_count = static_cast<int16_t>(n);
    // Columns 0 and 12 give 1, the indent alone gives -1. The 1 is what lets the next text line
    // inherit.
    r.link_state = n >= 2 ? 1 : -1;
}
