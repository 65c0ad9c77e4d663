// Decision tables ("AECC1.F", "ANPS1.F", "AQID.F" ...): a readable source
// of named columns and rows compiled into the framed binary table.
//
//   columns POS ESUBCAT : ECTCAT      tested columns, ":", result columns
//   row N|PRON  *  : 12,13            one cell per column
//
// Tested cells: "*" always passes, "-" the attribute holds no value, "+" it
// holds one, '"' repeats the column's last outcome, otherwise an expression
// of symbols with "!" (negation of a symbol), "&", "|" and parentheses ("&"
// binds tighter).  Result cells: symbols separated by ",", or "-" for none.
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dtable.h"
#include "analysis/limits.h"
#include "core/symbols.h"
#include "core/tablefile.h"
#include "table_source.h"

namespace {

// Compiles a decision table from text into lists held in one DtableBuild: column symbols, row
// cells, test expressions and values. compile_dtable loads the symbol table first, since names are
// looked up while parsing, then hands each line to parse_columns or parse_row; the columns line
// must come first because it fixes how a row is split. A row cell is a special code or an offset
// into the tests or values list, so those two lists only grow. Errors are counted in the source
// while reading goes on, and write_dtable runs only when none was counted.
struct DtableBuild {
    TableSource *src;
    std::vector<int16_t> attrs;
    int tested = -1;
    std::vector<std::vector<int16_t>> rows;
    std::vector<int16_t> tests;
    std::vector<int16_t> values;
};

// Prints the error for a failed lookup itself, so a caller must not report the same name again.
bool symbol_id(DtableBuild &b, const std::string &name, SymbolId *out)
{
    if (sym_lookup(name.c_str(), out) >= 0)
        return true;
    source_error(b.src, "unknown symbol \"%s\"", name.c_str());
    return false;
}

// Recursive descent over one expression, writing postfix test cells.
struct ExprParser {
    DtableBuild &b;
    const std::string &text;
    size_t pos = 0;
    bool ok = true;

    // Whatever is not an operator or a parenthesis belongs to the symbol, so a stray "," ends up
    // in the name that is looked up.
    bool symbol_char(char c) const
    {
        return c != '&' && c != '|' && c != '(' && c != ')' && c != '!';
    }

    // Emits one operand: a symbol as an offset into values, where its negation flag and id are
    // stored, or a parenthesised expression through disjunction(). With both lists empty, "!N"
    // gives tests 0 and values 1, id of N.
    void term()
    {
        bool negated = false;
        if (pos < text.size() && text[pos] == '!') {
            negated = true;
            ++pos;
        }
        // "!(" skips this branch, finds no symbol character at "(" and ends in the error that "!"
        // applies to a symbol only.
        if (pos < text.size() && text[pos] == '(' && !negated) {
            ++pos;
            disjunction();
            if (pos >= text.size() || text[pos] != ')') {
                fail("missing \")\"");
                return;
            }
            ++pos;
            return;
        }
        size_t start = pos;
        while (pos < text.size() && symbol_char(text[pos]))
            ++pos;
        if (pos == start) {
            fail(negated ? "\"!\" applies to a symbol only" : "symbol expected");
            return;
        }
        SymbolId id;
        if (!symbol_id(b, text.substr(start, pos - start), &id)) {
            // symbol_id has already printed the error, so ok is cleared directly and not through
            // fail().
            ok = false;
            return;
        }
        // The offset has to be taken before the pair is pushed, so that it points at the flag.
        b.tests.push_back(static_cast<int16_t>(b.values.size()));
        b.values.push_back(negated ? 1 : 0);
        b.values.push_back(id);
    }

    // Writes each operator after its two operands and groups to the left: "A&B&C" becomes A B
    // DT_AND C DT_AND.
    void conjunction()
    {
        term();
        while (ok && pos < text.size() && text[pos] == '&') {
            ++pos;
            term();
            b.tests.push_back(DT_AND);
        }
    }

    // Taking whole conjunctions as operands is what makes "&" bind tighter: "A|B&C" becomes A B C
    // DT_AND DT_OR.
    void disjunction()
    {
        conjunction();
        while (ok && pos < text.size() && text[pos] == '|') {
            ++pos;
            conjunction();
            b.tests.push_back(DT_OR);
        }
    }

    // Only the first fault of an expression is printed; the cleared ok then stops the operator
    // loops as the recursion unwinds.
    void fail(const char *what)
    {
        if (ok)
            source_error(b.src, "%s in \"%s\"", what, text.c_str());
        ok = false;
    }
};

bool tested_cell(DtableBuild &b, const std::string &w, int16_t *cell)
{
    if (w == "*") {
        *cell = DT_ANY;
        return true;
    }
    if (w == "-") {
        *cell = DT_ABSENT;
        return true;
    }
    if (w == "+") {
        *cell = DT_PRESENT;
        return true;
    }
    if (w == "\"") {
        *cell = DT_REPEAT;
        return true;
    }
    *cell = static_cast<int16_t>(b.tests.size());
    ExprParser p{b, w};
    p.disjunction();
    // The parser stops at the first character it cannot use, so "A)" ends at position 1 of 2 and
    // is refused here.
    if (p.ok && p.pos != w.size())
        p.fail("unexpected text");
    // DT_END keeps this expression apart from the next one in the shared list. Cells left by a
    // failed expression do no harm, as the counted error prevents writing.
    b.tests.push_back(DT_END);
    return p.ok;
}

bool result_cell(DtableBuild &b, const std::string &w, int16_t *cell)
{
    if (w == "-") {
        *cell = -1;
        return true;
    }
    *cell = static_cast<int16_t>(b.values.size());
    // "12,13" is cut at positions 2 and 5, which stores two ids and then the closing -1; the cell
    // keeps the offset of the first id.
    size_t i = 0;
    while (i <= w.size()) {
        size_t j = w.find(',', i);
        if (j == std::string::npos)
            j = w.size();
        SymbolId id;
        if (j == i || !symbol_id(b, w.substr(i, j - i), &id))
            return false;
        b.values.push_back(id);
        i = j + 1;
    }
    b.values.push_back(-1);
    return true;
}

void parse_columns(DtableBuild &b, const std::vector<std::string> &w)
{
    if (b.tested >= 0) {
        source_error(b.src, "a second \"columns\" line");
        return;
    }
    for (size_t i = 1; i < w.size(); ++i) {
        if (w[i] == ":") {
            // The number of ids stored so far: "columns POS ESUBCAT : ECTCAT" sets 2, and attrs
            // ends with 3 ids.
            b.tested = static_cast<int>(b.attrs.size());
            continue;
        }
        SymbolId id;
        if (symbol_id(b, w[i], &id))
            b.attrs.push_back(id);
    }
    int k = static_cast<int>(b.attrs.size());
    if (b.tested < 0 || b.tested >= k || k > DT_MAX_COLUMNS) {
        source_error(b.src,
                     "expected \"columns <tested...> : <results...>\" with 1 to %d columns "
                     "and at least one result column",
                     DT_MAX_COLUMNS);
        // A count of 0 or more marks the columns line as seen, so later rows are not also reported
        // as coming before it.
        b.tested = b.tested < 0 ? 0 : b.tested;
    }
}

void parse_row(DtableBuild &b, const std::vector<std::string> &w)
{
    int k = static_cast<int>(b.attrs.size());
    if (b.tested < 0) {
        source_error(b.src, "\"row\" before \"columns\"");
        return;
    }
    // The size test must come first, as it makes index tested + 1 valid. With 2 tested columns and
    // 1 result column a row has 5 words and ":" is w[3].
    if (static_cast<int>(w.size()) != k + 2 || w[b.tested + 1] != ":") {
        source_error(b.src, "a row holds %d tested cells, \":\" and %d result cells", b.tested,
                     k - b.tested);
        return;
    }
    std::vector<int16_t> row;
    for (int c = 0; c < k; ++c) {
        // Steps over the "row" keyword and, for result columns, over ":" too: with 2 tested
        // columns, columns 0, 1 and 2 read w[1], w[2] and w[4].
        const std::string &cell = w[c < b.tested ? c + 1 : c + 2];
        int16_t v = 0;
        bool ok = c < b.tested ? tested_cell(b, cell, &v) : result_cell(b, cell, &v);
        if (!ok)
            return;
        if (c < b.tested && v == DT_REPEAT && b.rows.empty()) {
            source_error(b.src, "'\"' in the first row repeats nothing");
            return;
        }
        row.push_back(v);
    }
    b.rows.push_back(row);
}

int write_dtable(const TableJob &job, const DtableBuild &b)
{
    std::FILE *f = std::fopen(job.output.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write\n", job.output.c_str());
        return -1;
    }
    bool ok = true;
    auto put = [&](int v) { ok = write_be16(v, f) >= 0 && ok; };
    frame_counter_reset();
    put(static_cast<int>(b.attrs.size()));
    put(b.tested);
    for (int16_t a : b.attrs)
        put(a);
    for (auto &row : b.rows)
        for (int16_t c : row)
            put(c);
    // No row count is written; DT_END after the last row marks the end, while the two lists below
    // are preceded by their lengths.
    put(DT_END);
    put(static_cast<int>(b.tests.size()));
    for (int16_t c : b.tests)
        put(c);
    put(static_cast<int>(b.values.size()));
    for (int16_t c : b.values)
        put(c);
    // The close counts as part of the write, because buffered data may reach the file only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "%s: write failed\n", job.output.c_str());
    // A partial file can remain after -1; main removes it.
    return ok ? 1 : -1;
}

}  // namespace

int load_symbols(const TableJob &job)
{
    if (job.symbols.empty())
        return sym_init_preset() == 1 ? 1 : -1;
    std::FILE *f = std::fopen(job.symbols.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot open\n", job.symbols.c_str());
        return -1;
    }
    int r = sym_load_map(f);
    std::fclose(f);
    if (r != 1)
        std::fprintf(stderr, "%s: not a symbol map\n", job.symbols.c_str());
    return r == 1 ? 1 : -1;
}

int compile_dtable(const TableJob &job)
{
    if (load_symbols(job) < 0)
        return -1;
    TableSource src;
    if (source_open(&src, job.source) < 0)
        return -1;
    DtableBuild b;
    b.src = &src;
    std::vector<std::string> w;
    while (source_next(&src, &w, nullptr)) {
        if (w[0] == "columns")
            parse_columns(b, w);
        else if (w[0] == "row")
            parse_row(b, w);
        else
            source_error(&src, "expected \"columns\" or \"row\"");
    }
    // Skipped after other errors, since a rejected line may be the reason that no columns were
    // set.
    if (b.tested < 0 && !src.errors)
        source_error(&src, "no \"columns\" line");
    if (static_cast<int>(b.rows.size()) >= DT_MAX_ROWS)
        source_error(&src, "%zu rows; at most %d", b.rows.size(), DT_MAX_ROWS - 1);
    if (static_cast<int>(b.tests.size()) >= DT_MAX_TESTS)
        source_error(&src, "test expressions take %zu cells; at most %d", b.tests.size(),
                     DT_MAX_TESTS - 1);
    if (static_cast<int>(b.values.size()) >= DT_MAX_VALUES)
        source_error(&src, "values take %zu cells; at most %d", b.values.size(), DT_MAX_VALUES - 1);
    source_close(&src);
    if (src.errors)
        return -1;
    return write_dtable(job, b);
}
