// The category-sequence filter: narrows the ECTCAT lists of neighbouring
// constituents where more than one category is possible, by the category
// compatibility matrix.
#include <cstdlib>
#include <cstring>

#include "analysis/category.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/vocab.h"
#include "platform/message_box.h"

namespace {

// Every cell has one block of ROWS by COLS numbers. The extra column leaves room for the -1 after
// a full list of CAT_COUNT candidates.
constexpr int ROWS = CAT_COUNT + 2;  // candidates, one row per left candidate, closing row
constexpr int COLS = CAT_COUNT + 1;

// State of one filter call. Runs are given by position in cells, not by chart cell number, and
// their arrays have a spare slot for the closing -1.
struct FilterWork {
    int16_t *area;
    int n;
    int16_t cells[CAT_MAX_CELLS + 1];
    int16_t run_first[CAT_MAX_RUNS + 1];
    int16_t run_len[CAT_MAX_RUNS + 1];
    int runs;
};

int16_t *cands(FilterWork &w, int i) { return w.area + static_cast<size_t>(i) * ROWS * COLS; }

// Cell i's block: row k+1 holds, for the previous cell's candidate k, the
// entries against this cell's candidates.
int16_t &entry(FilterWork &w, int i, int left_pos, int right_pos)
{
    return cands(w, i)[(left_pos + 1) * COLS + right_pos];
}

// Struck entries count too, since they keep their positions in the rows.
int count(const int16_t *list)
{
    int n = 0;
    while (n < CAT_COUNT && list[n] != -1)
        ++n;
    return n;
}

void set_list(int16_t *dst, const int16_t *src, int n)
{
    std::memmove(dst, src, n * sizeof(int16_t));
    dst[n] = -1;
}

void set_repair(int16_t *list)
{
    list[0] = CAT_REPAIR;
    list[1] = -1;
}

bool has_live(const int16_t *list)
{
    for (int i = 0; list[i] != -1; ++i)
        if (list[i] != CAT_STRUCK)
            return true;
    return false;
}

bool member(const int16_t *list, int n, int16_t v)
{
    for (int i = 0; i < n; ++i)
        if (list[i] == v)
            return true;
    return false;
}

// The members of `list` that are not in `drop` (n of them); answers the count.
int without(const int16_t *list, const int16_t *drop, int ndrop, int16_t *out)
{
    int n = 0;
    for (int i = 0; list[i] != -1; ++i)
        if (!member(drop, ndrop, list[i]))
            out[n++] = list[i];
    return n;
}

// Cuts a list after its first struck entry.
void cut_after_struck(int16_t *list)
{
    for (int i = 0; list[i] != -1; ++i)
        if (list[i] == CAT_STRUCK) {
            list[i + 1] = -1;
            return;
        }
}

// Entries 0 and 1 both forbid a pair: the checks blame the left category for 0 and the right one
// for 1. With any other entry, the 2 below included, the pair stands.
int16_t matrix(int16_t left, int16_t right)
{
    // Categories outside the matrix are compatible with everything.
    if (left < 0 || left >= CAT_COUNT || right < 0 || right >= CAT_COUNT)
        return 2;
    return cat.cmat[left][right];
}

void load_candidates(FilterWork &w, SymbolId ectcat)
{
    for (int i = 0; i < w.n; ++i) {
        int16_t *list = cands(w, i);
        list[0] = -1;
        int item = chart.cells[w.cells[i]].item;
        if (item < 0 || item >= chart.item_count || !chart.items[item].structure)
            continue;
        const FeatureNode *node = fs_get(chart.items[item].structure, ectcat);
        int n = 0;
        // Repeats are dropped so that the count shows real choice: 4, 4, 7 loads as 4, 7, while 4,
        // 4 is one candidate and opens no run.
        for (const SymbolId *v = node ? node->values : nullptr; v && *v >= 0 && n < CAT_COUNT; ++v)
            if (!member(list, n, *v))
                list[n++] = *v;
        list[n] = -1;
    }
}

// A run opens at the cell left of the first one with two or more candidates, goes on over a single
// cell without choice, and closes at the second such cell in a row, which stays outside. Candidate
// counts 1, 2, 1, 2, 1, 1 give first 0, length 5.
void find_runs(FilterWork &w)
{
    int r = 0, start = 0;
    bool flag = false;
    w.runs = 0;
    auto close = [&]() {
        // Runs past CAT_MAX_RUNS are not recorded, so their cells keep the categories they had.
        if (w.runs < CAT_MAX_RUNS) {
            w.run_first[w.runs] = static_cast<int16_t>(start);
            w.run_len[w.runs] = static_cast<int16_t>(r);
            ++w.runs;
        }
        r = 0;
        flag = false;
    };
    for (int i = 0; i < w.n; ++i) {
        if (count(cands(w, i)) >= 2) {
            if (r == 0) {
                start = i == 0 ? 0 : i - 1;
                r = i == 0 ? 1 : 2;
            } else {
                ++r;
            }
            flag = false;
        } else if (r > 0) {
            if (!flag) {
                ++r;
                flag = true;
            } else {
                close();
            }
        }
    }
    if (r > 0)
        close();
    w.run_first[w.runs] = w.run_len[w.runs] = -1;
}

// Copies the matrix entries of each neighbouring pair, as the sweeps overwrite them. Rows and
// columns go by candidate position, so a struck candidate must hold its place.
void fill_rows(FilterWork &w)
{
    for (int k = 0; k < w.runs; ++k)
        for (int a = w.run_first[k]; a + 1 < w.run_first[k] + w.run_len[k]; ++a) {
            const int16_t *left = cands(w, a);
            const int16_t *right = cands(w, a + 1);
            int nl = count(left), nr = count(right);
            for (int j = 0; j < nl; ++j) {
                for (int p = 0; p < nr; ++p)
                    entry(w, a + 1, j, p) = matrix(left[j], right[p]);
                entry(w, a + 1, j, nr) = -1;
            }
            for (int p = 0; p < COLS; ++p)
                entry(w, a + 1, nl, p) = -1;
        }
}

// The repair of a pair whose checked cell lost every candidate: the left
// cell without its dropped candidates, the right one repaired to 9; else
// the right cell without its dropped candidates, the left one repaired.
// False when both would be empty.
bool repair_by_drops(int16_t *left, const int16_t *ldrop, int nld, int16_t *right,
                     const int16_t *rdrop, int nrd)
{
    int16_t keep[COLS];
    // With left 3, 4 and 3 to drop, left becomes 4 and right the repair category alone.
    int n = without(left, ldrop, nld, keep);
    if (n > 0) {
        set_list(left, keep, n);
        set_repair(right);
        return true;
    }
    n = without(right, rdrop, nrd, keep);
    if (n > 0) {
        set_list(right, keep, n);
        set_repair(left);
        return true;
    }
    return false;
}

// Candidate position p of cell a+1 against the candidates of cell a.
void right_check(FilterWork &w, int a, int p)
{
    int16_t *left = cands(w, a);
    int16_t *right = cands(w, a + 1);
    int16_t copy[COLS], ldrop[COLS], rdrop[COLS];
    int nr = count(right), nld = 0, nrd = 0;
    // The strike is tried on a copy, because the repair below needs the right list as it was.
    set_list(copy, right, nr);
    bool partner = false;
    // One partner is enough to keep p. Left 3 against right 5, 6 with entries 0 and 2 strikes 5
    // and keeps 6.
    for (int j = 0; left[j] != -1; ++j) {
        int16_t e = entry(w, a + 1, j, p);
        if (e == 0)
            ldrop[nld++] = left[j];
        else if (e == 1)
            rdrop[nrd++] = right[p];
        else
            partner = true;
    }
    if (!partner)
        copy[p] = CAT_STRUCK;
    if (has_live(copy)) {
        set_list(right, copy, nr);
        return;
    }
    if (repair_by_drops(left, ldrop, nld, right, rdrop, nrd))
        return;
    cut_after_struck(left);
    set_repair(right);
}

// Candidate position p of cell a-1 against the candidates of cell a.
void left_check(FilterWork &w, int a, int p)
{
    // The mirror of right_check: the left candidate p is on trial and its row is read along, so 0
    // blames p itself and 1 the right candidates.
    int16_t *left = cands(w, a - 1);
    int16_t *right = cands(w, a);
    int16_t copy[COLS], ldrop[COLS], rdrop[COLS];
    int nl = count(left), nld = 0, nrd = 0;
    set_list(copy, left, nl);
    bool partner = false;
    for (int j = 0; right[j] != -1; ++j) {
        int16_t e = entry(w, a, p, j);
        if (e == 0)
            ldrop[nld++] = left[p];
        else if (e == 1)
            rdrop[nrd++] = right[j];
        else
            partner = true;
    }
    if (!partner)
        copy[p] = CAT_STRUCK;
    if (has_live(copy)) {
        set_list(left, copy, nl);
        return;
    }
    if (repair_by_drops(left, ldrop, nld, right, rdrop, nrd))
        return;
    // Cell a - 2 exists only when a is at least 2.
    if (a - 1 > 0)
        cut_after_struck(cands(w, a - 2));
    set_repair(left);
}

// Judges each cell by its left neighbour going right, then by its right neighbour coming back, so
// that a strike at either end can carry through the run. A run of length 1 has no pair and stays
// as it is.
void sweep(FilterWork &w, int first, int len)
{
    for (int a = first; a + 1 < first + len; ++a) {
        const int16_t *left = cands(w, a);
        int nr = count(cands(w, a + 1));
        // A struck candidate must not serve as a partner; entry 1 puts the blame on the right
        // candidate instead.
        for (int j = 0; left[j] != -1; ++j)
            if (left[j] == CAT_STRUCK)
                for (int p = 0; p < nr; ++p)
                    entry(w, a + 1, j, p) = 1;
        for (int p = 0; p < CAT_COUNT && cands(w, a + 1)[p] != -1; ++p)
            right_check(w, a, p);
    }
    for (int a = first + len - 1; a > first; --a) {
        const int16_t *right = cands(w, a);
        int nl = count(cands(w, a - 1));
        // On the way back the struck candidate stands on the right, so 0 blames the left one.
        for (int l = 0; right[l] != -1; ++l)
            if (right[l] == CAT_STRUCK)
                for (int j = 0; j < nl; ++j)
                    entry(w, a, j, l) = 0;
        for (int p = 0; p < CAT_COUNT && cands(w, a - 1)[p] != -1; ++p)
            left_check(w, a, p);
    }
}

// Stores the lists of the runs' cells without struck entries. A cell without item or structure
// loads as an empty list, but inside a run it ends the call with -100, after earlier cells have
// been written.
int write_back(FilterWork &w, SymbolId ectcat)
{
    for (int k = 0; k < w.runs; ++k)
        for (int i = w.run_first[k]; i < w.run_first[k] + w.run_len[k]; ++i) {
            int item = chart.cells[w.cells[i]].item;
            if (item < 0 || item >= chart.item_count || !chart.items[item].structure)
                return -100;
            SymbolId list[COLS];
            int n = 0;
            for (const int16_t *c = cands(w, i); *c != -1; ++c)
                if (*c != CAT_STRUCK)
                    list[n++] = *c;
            list[n] = -1;
            if (fs_put_values(ectcat, list, chart.items[item].structure, 1) != 1)
                return -100;
        }
    return 1;
}

}  // namespace

// Works on the ECTCAT values that ectcat_assign stores, with the matrix from cmat_load, so both
// come first. Answers 1, also when there is nothing to filter, or -100 when memory runs out or a
// list cannot be stored. The work state is static, so calls must not overlap.
int ectcat_filter()
{
    static FilterWork w;
    SymbolId ectcat = vocab.ECTCAT;
    w.n = cat_list_cells(w.cells);
    if (w.n == 0)
        return 1;
    w.area = static_cast<int16_t *>(
        std::malloc(static_cast<size_t>(w.n) * ROWS * COLS * sizeof(int16_t)));
    if (!w.area) {
        warn_box("メモリの取得に失敗しました。");
        return -100;
    }
    load_candidates(w, ectcat);
    find_runs(w);
    fill_rows(w);
    int r = 1;
    if (w.runs > 0) {
        for (int k = 0; k < w.runs; ++k)
            sweep(w, w.run_first[k], w.run_len[k]);
        r = write_back(w, ectcat);
    }
    std::free(w.area);
    w.area = nullptr;
    return r;
}
