// Debug and trace facilities: the debug settings file, the trace ranges and
// the dumps.  Nothing in translation depends on them.
#include "interpreter/debug_trace.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/chart.h"
#include "core/fsops.h"
#include "core/tablefile.h"
#include "interpreter/rule_vars.h"

DebugSettings debug_settings;

namespace {

DebugSettings &D = debug_settings;

constexpr int TOKEN_SIZE = 200;

int clamp_level(int v, int lo, int hi, int fallback)
{
    return v < lo || v > hi ? fallback : v;
}

// Copies a name into a 100-byte field, cut to fit.
void copy_name(char *to, const char *from)
{
    std::size_t n = strnlen(from, TRACE_NAME_SIZE - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// Reads "n ... %" into per-slot flags; -1 when the file ends first.
int read_slot_flags(std::FILE *f, std::uint8_t *flags)
{
    char tok[TOKEN_SIZE];
    for (;;) {
        if (read_token(tok, sizeof tok, f) < 0)
            return -1;
        if (std::strcmp(tok, "%") == 0)
            return 1;
        int n = std::atoi(tok);
        if (n >= 0 && n < TRACE_SLOTS)
            flags[n] = 1;
    }
}

// One setting; -1 when its value is missing (the end of the file).
int apply_setting(std::FILE *f, const char *tok)
{
    char v[TOKEN_SIZE];
    auto value = [&]() { return read_token(v, sizeof v, f) >= 0; };
    std::uint8_t ignored[TRACE_SLOTS];
    if (std::strcmp(tok, "ADLEVEL") == 0) {
        if (!value())
            return -1;
        int n = std::atoi(v);
        D.analysis_debug_level = n < 0 ? 1 : n;
    } else if (std::strcmp(tok, "ASETF") == 0) {
        if (!value())
            return -1;
        copy_name(D.analysis_rule_list, v);
    } else if (std::strcmp(tok, "APRINT") == 0) {
        return read_slot_flags(f, D.analysis_print);
    } else if (std::strcmp(tok, "CDBLEVEL") == 0) {
        if (!value())
            return -1;
        D.transfer_debug_level = clamp_level(std::atoi(v), 0, 4, 1);
    } else if (std::strcmp(tok, "CPRINT") == 0) {
        return read_slot_flags(f, D.transfer_print);
    } else if (std::strcmp(tok, "CUTON") == 0) {
        D.cut_switch = 1;
    } else if (std::strncmp(tok, "DM", 2) == 0) {
        D.symbols_built_in = 1;
    } else if (std::strncmp(tok, "DA", 2) == 0) {
        if (!value())
            return -1;
        copy_name(D.map_path, v);
    } else if (tok[0] == 'I') {
        if (!value())
            return -1;
        D.genre = v[0] == 'T' ? 1 : clamp_level(std::atoi(v), 0, 1, 0);
    } else if (std::strcmp(tok, "LTBLFLAG") == 0 || std::strcmp(tok, "LDBLEVEL") == 0) {
        if (!value())
            return -1;
        (tok[1] == 'T' ? D.table_flag : D.lexical_debug_level) = std::atoi(v);
    } else if (std::strcmp(tok, "L1DBPH") == 0 || std::strcmp(tok, "L1XOUT") == 0) {
        return read_slot_flags(f, ignored);
    } else if (tok[0] == 'M') {
        if (!value())
            return -1;
        if (std::strcmp(v, "JTOE") == 0)
            D.direction = 1;
        else if (std::strcmp(v, "ETOJ") == 0)
            D.direction = 2;
    } else if (std::strcmp(tok, "OUSTY") == 0) {
        if (!value())
            return -1;
        D.style = v[0] == 'P' ? 1 : clamp_level(std::atoi(v), 0, 1, 0);
    } else if (std::strcmp(tok, "OUVOI") == 0) {
        if (!value())
            return -1;
        int n = std::atoi(v);
        D.voice = v[0] == 'P' ? 2 : v[0] == 'A' ? 3 : (n == 2 || n == 3 ? n : 0);
    } else if (tok[0] == 'P') {
        if (!value())
            return -1;
        D.print_level = std::atoi(v);
    } else if (std::strncmp(tok, "SK", 2) == 0) {
        if (!value())
            return -1;
        D.sk_switch = clamp_level(std::atoi(v), 0, 2, 0);
    } else if (std::strcmp(tok, "TEXTFILE") == 0 || std::strcmp(tok, "TREEP") == 0) {
        if (!value())
            return -1;
        copy_name(tok[1] == 'E' ? D.text_file : D.tree_file, v);
    } else if (tok[0] == 'V') {
        if (!value())
            return -1;
        D.verbose = clamp_level(std::atoi(v), 0, 1, 1);
    }
    return 1;
}

// Splits a text at the blanks, tabs, line ends and ":" of the range list.
int range_token(char *buf, int size, std::FILE *f)
{
    int n = 0, c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':') {
            if (n > 0)
                break;
            continue;
        }
        if (n < size - 1)
            buf[n++] = static_cast<char>(c);
    }
    buf[n] = 0;
    return n > 0 ? n : -1;
}

void print_item_list(std::FILE *out, const char *what, const std::int16_t *list)
{
    std::fprintf(out, " %s", what);
    for (; list && *list > 0; ++list)
        std::fprintf(out, " %d", *list);
}

void dump_cell(int cell, int depth, std::FILE *out)
{
    for (int guard = 0; cell > 0 && cell < chart.cell_count && guard < CHART_MAX_CELLS; ++guard) {
        const ChartCell &c = chart.cells[cell];
        std::fprintf(out, "%*sCELL %d item %d prev %d next %d\n", depth * 2, "", cell, c.item,
                     c.previous, c.next);
        for (int p = c.children; depth < 8 && p >= 0 && value_pool.cells[p] >= 0; ++p)
            dump_cell(value_pool.cells[p], depth + 1, out);
        cell = c.next;
    }
}

} // namespace

void debug_settings_reset()
{
    std::memset(&debug_settings, 0, sizeof debug_settings);
    D.direction = 2;
    D.sentence = 1;
}

int read_debug_settings(const char *path)
{
    std::FILE *f = std::fopen(path, "r");
    if (f == nullptr)
        return -1;
    debug_settings_reset();
    char tok[TOKEN_SIZE];
    int r = 1;
    while (r == 1 && read_token(tok, sizeof tok, f) >= 0) {
        if (std::strcmp(tok, "%") == 0) {
            r = read_trace_ranges(f) == -100 ? -100 : 1;
            break;
        }
        r = apply_setting(f, tok);
    }
    std::fclose(f);
    return r;
}

int read_trace_ranges(std::FILE *file)
{
    char tok[TOKEN_SIZE];
    while (range_token(tok, sizeof tok, file) >= 0) {
        if (std::isdigit(static_cast<unsigned char>(tok[0]))) {
            if (D.range_count >= TRACE_RANGES)
                return -100;
            TraceRange &r = D.ranges[D.range_count++];
            char *dash = nullptr;
            r.first = static_cast<std::int16_t>(std::strtol(tok, &dash, 10));
            r.last = -1;
            if (*dash == '-') {
                int last = std::atoi(dash + 1);
                if (last > r.first)
                    r.last = static_cast<std::int16_t>(last);
            }
            r.am = r.la = r.go = 0;
            continue;
        }
        bool am = std::strcmp(tok, "AM") == 0, la = std::strcmp(tok, "LA") == 0,
             go = std::strcmp(tok, "GO") == 0;
        if (!(am || la || go) || D.range_count == 0)
            return -100;
        char v[TOKEN_SIZE];
        if (range_token(v, sizeof v, file) < 0)
            return -100;
        TraceRange &r = D.ranges[D.range_count - 1];
        (am ? r.am : la ? r.la : r.go) = v[0];
    }
    return -1;
}

int open_trace_files(const char *kind)
{
    const TraceRange *hit = nullptr;
    for (int i = 0; i < D.range_count && !hit; ++i) {
        const TraceRange &r = D.ranges[i];
        int last = r.last < 0 ? r.first : r.last;
        if (D.sentence >= r.first && D.sentence <= last)
            hit = &r;
    }
    if (hit == nullptr)
        return -1;
    char base[TRACE_NAME_SIZE];
    const char *slash = std::strrchr(D.text_file, '/');
    copy_name(base, slash ? slash + 1 : D.text_file);
    if (char *dot = std::strrchr(base, '.'))
        *dot = 0;
    if (std::strcmp(kind, "AM") == 0) {
        if (hit->am == 0 || hit->am == '*')
            std::snprintf(D.trace_file, sizeof D.trace_file, "%s_AM%03d", base, D.sentence);
        D.analysis_trace = hit->am == '*' || hit->am == '+';
    } else if (std::strcmp(kind, "LE") == 0) {
        std::snprintf(D.trace_file, sizeof D.trace_file, "%s_LA%03d", base, D.sentence);
        D.lexical_trace = hit->la == '*' || hit->la == '+';
    } else if (std::strcmp(kind, "GO") == 0) {
        D.generation_trace = hit->go == '*' || hit->go == '+';
    }
    return 1;
}

void dump_current_node(std::FILE *out)
{
    const VarRegister &r = var_registers[0];
    if (r.fs == nullptr || r.item_b < 0) {
        std::fputs("CURRENT NODE IS NON\n", out);
        return;
    }
    dump_gnode(r.item_b, out);
}

void dump_gnode(int item, std::FILE *out)
{
    if (item < 0 || item >= chart.item_count) {
        std::fprintf(out, "ITEM %d: none\n", item);
        return;
    }
    const ChartItem &it = chart.items[item];
    static char text[8192];
    text[0] = 0;
    if (it.structure)
        fs_to_text(text, sizeof text - 2, it.structure);
    std::fprintf(out, "ITEM %d visited %d", item, it.visited);
    print_item_list(out, "daughters", it.daughters);
    std::fprintf(out, "\n  %s\n", text);
}

void dump_chart(std::FILE *out)
{
    const ChartCell &head = chart.cells[0];
    for (int p = head.children; p >= 0 && value_pool.cells[p] >= 0; ++p)
        dump_cell(value_pool.cells[p], 0, out);
}

void report_signal(int signal, std::FILE *out)
{
    const char *text = signal == 2    ? "interrupt\n"
                       : signal == 4  ? "Illegal instruction\n"
                       : signal == 8  ? "floating point exception\n"
                       : signal == 15 ? "software termination signal\n"
                       : signal == 22 ? "Bus error\n"
                                      : "Other error\n";
    std::fputs(text, stdout);
    if (out)
        std::fputs(text, out);
}
