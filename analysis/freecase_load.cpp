// The text loader of the free-case tables, for a symbol table read from a
// map file (the server's tables are compiled in).
#include <cstdio>
#include <cstring>

#include "analysis/am_init.h"
#include "analysis/freecase.h"
#include "interpreter/ruleset_driver.h"

namespace {

constexpr int FC_RECORD_MAX = 1998;
constexpr int FC_NAME_MAX = 8;

void log_line(const char *fmt, const char *path, const char *what = "")
{
    std::FILE *log = rule_run.log ? rule_run.log : stderr;
    std::fprintf(log, fmt, path, what);
}

// One record: the characters up to "%" with tabs, line ends and other
// control characters dropped.  Its length, -1 at the end of the file with
// nothing read, -100 when it is too long.
int read_record(std::FILE *f, char *buf)
{
    int n = 0, c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF && c != '%') {
        any = true;
        if (c < ' ' || c == 0x7F)
            continue;
        if (n >= FC_RECORD_MAX)
            return -100;
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = 0;
    if (c == EOF && !any)
        return -1;
    return n;
}

// The next item of a record at *p: up to a blank, or a comma outside
// braces.  Its length (0 at the record's end).
int next_item(const char **p, char *item)
{
    const char *s = *p;
    while (*s == ' ' || *s == ',')
        ++s;
    int n = 0, depth = 0;
    for (; *s && n < FC_RECORD_MAX; ++s) {
        if (depth == 0 && (*s == ' ' || *s == ','))
            break;
        depth += *s == '{' ? 1 : *s == '}' ? -1 : 0;
        item[n++] = *s;
    }
    item[n] = 0;
    *p = s;
    return n;
}

bool symbol(const char *name, SymbolId *id) { return sym_lookup(name, id) >= 0 && *id >= 0; }

// One row item NAME{v,...} into the row's cell of that column.
bool load_item(FreeCaseTable &t, int32_t *row, char *item)
{
    char *open = std::strchr(item, '{');
    char *close = std::strrchr(item, '}');
    if (!open || !close || close < open)
        return false;
    *open = 0;
    *close = 0;
    SymbolId col;
    if (!symbol(item, &col))
        return false;
    int c = 0;
    while (t.columns[c] >= 0 && t.columns[c] != col)
        ++c;
    if (t.columns[c] < 0)
        return false;
    row[c] = fcm.pool_fill;
    for (char *v = std::strtok(open + 1, ","); v; v = std::strtok(nullptr, ",")) {
        bool negated = *v == '-';
        SymbolId id;
        if (!symbol(negated ? v + 1 : v, &id) || fcm.pool_fill >= FC_POOL_CELLS - 1)
            return false;
        fcm.pool[fcm.pool_fill++] = static_cast<int16_t>(negated ? -id : id);
    }
    fcm.pool[fcm.pool_fill++] = FC_CELL_END;
    return true;
}

int load_table(int index, const char *path)
{
    std::FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        log_line("自由格テーブル［%s]がオープンできません。\n", path ? path : "");
        return -100;
    }
    FreeCaseTable &t = fcm.tables[index];
    const char *base = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    const char *dot = std::strchr(base, '.');
    size_t len = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
    static char record[FC_RECORD_MAX + 1], item[FC_RECORD_MAX + 1];
    char name[FC_NAME_MAX + 1] = {};
    int r = -100;
    if (len <= FC_NAME_MAX) {
        std::memcpy(name, base, len);
        r = symbol(name, &t.name_symbol) ? 1 : -100;
    }
    std::memcpy(t.name, name, sizeof t.name);
    // The header: "tbl", two items, the columns.
    const char *p = record;
    if (r == 1 && (read_record(f, record) < 0 || !next_item(&p, item) ||
                   std::strcmp(item, "tbl") != 0 || !next_item(&p, item) || !next_item(&p, item)))
        r = -100;
    int ncol = 0;
    while (r == 1 && next_item(&p, item)) {
        if (ncol >= FC_COLUMNS - 1 || !symbol(item, &t.columns[ncol]))
            r = -100;
        else
            ++ncol;
    }
    t.columns[ncol] = -1;
    t.first_row = fcm.row_count;
    t.row_count = 0;
    int n;
    while (r == 1 && (n = read_record(f, record)) != -1) {
        p = record;
        if (n < 0 || !next_item(&p, item))
            r = n < 0 ? -100 : 1;  // an empty record (the file's end) adds no row
        else if (fcm.row_count >= FC_MAX_ROWS)
            r = -100;
        else {
            int32_t *row = fcm.rows[fcm.row_count];
            do {
                if (!load_item(t, row, item))
                    r = -100;
            } while (r == 1 && next_item(&p, item));
            ++fcm.row_count;
            ++t.row_count;
        }
    }
    if (t.row_count == 0)
        t.first_row = -1;
    std::fclose(f);
    if (r < 0)
        log_line("%s: bad free-case table%s\n", path);
    return r;
}

}  // namespace

int freecase_load()
{
    freecase_reset_module();
    static const int files[] = {AM_F_ATBL, AM_F_NTBL, AM_F_NMTBL, AM_F_VTBL};
    for (int i = 0; i < 4; ++i)
        if (load_table(i, am_table_path(files[i])) < 0)
            return -100;
    return 1;
}
