// Debug and trace facilities: the debug settings file, the trace ranges and
// the dumps.  Nothing in translation depends on them.
#include "interpreter/debug_trace.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/abort_hooks.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/tablefile.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"

// As a global it starts all zero, direction and sentence included; the working defaults, direction
// 2 and sentence 1, come from debug_settings_reset.
DebugSettings debug_settings;

namespace {

DebugSettings &D = debug_settings;

constexpr int TOKEN_SIZE = 200;

// A value out of range is replaced by the fallback, not moved to the nearest bound: with limits 0
// to 4 and fallback 1, a level of 9 becomes 1.
int clamp_level(int v, int lo, int hi, int fallback) { return v < lo || v > hi ? fallback : v; }

// Copies a name into a 100-byte field, cut to fit.
void copy_name(char *to, const char *from)
{
    // At most 99 characters are taken, so the closing zero still fits in the 100-byte field.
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
        // Numbers outside 0 to 99 are dropped. Flags are only switched on here, so a second list
        // for the same phase adds to the first.
        if (n >= 0 && n < TRACE_SLOTS)
            flags[n] = 1;
    }
}

// One setting; -1 when its value is missing (the end of the file).
int apply_setting(std::FILE *f, const char *tok)
{
    // Tokens are tried in turn, some by their full name and some by their first letter or two, so
    // the order of the branches matters when a name is added: a new name starting with I, M, P or
    // V has to be tested before the branch for that letter.
    char v[TOKEN_SIZE];
    auto value = [&]() { return read_token(v, sizeof v, f) >= 0; };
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
        // The second letter tells the two names apart: T for LTBLFLAG, D for LDBLEVEL.
        if (!value())
            return -1;
        (tok[1] == 'T' ? D.table_flag : D.lexical_debug_level) = std::atoi(v);
    } else if (std::strcmp(tok, "L1DBPH") == 0) {
        return read_slot_flags(f, D.lexical_phase);
    } else if (std::strcmp(tok, "L1XOUT") == 0) {
        return read_slot_flags(f, D.lexical_output);
    } else if (tok[0] == 'M') {
        if (!value())
            return -1;
        // Another word leaves the direction as it was, which is 2 after a reset.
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
        // P or 2 gives 2, A or 3 gives 3, and other values, 1 included, give 0.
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
    // An unknown token is passed over without an error. Its value then comes round as a token of
    // its own, and a plain number matches no name.
    return 1;
}

// Splits a text at the blanks, tabs, line ends and ":" of the range list.
int range_token(char *buf, int size, std::FILE *f)
{
    // Separators before a token are skipped and the one after it is consumed, so "3-7:AM *" comes
    // out as "3-7", "AM" and "*". A token too long for buf is cut but still read to its end, so
    // that its tail does not turn up as the next token. A token that runs up to the end of the
    // file is returned first; the call after it gives -1.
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
    // Prints the cell and its successors along next. Index 0 or below ends the chain, and guard
    // stops it if next ever leads back into itself.
    for (int guard = 0; cell > 0 && cell < chart.cell_count && guard < CHART_MAX_CELLS; ++guard) {
        const ChartCell &c = chart.cells[cell];
        std::fprintf(out, "%*sCELL %d item %d prev %d next %d\n", depth * 2, "", cell, c.item,
                     c.previous, c.next);
        // The depth limit ends the recursion even if child lists form a loop; cells at depth 8 are
        // printed without their children.
        for (int p = c.children; depth < 8 && p >= 0 && value_pool.cells[p] >= 0; ++p)
            dump_cell(value_pool.cells[p], depth + 1, out);
        cell = c.next;
    }
}

}  // namespace

void debug_settings_reset()
{
    // The open file has to be closed before the memset, which would wipe trace_out and lose the
    // handle.
    close_trace_files();
    std::memset(&debug_settings, 0, sizeof debug_settings);
    D.direction = 2;
    D.sentence = 1;
}

int read_debug_settings(const char *path)
{
    // The file is opened before the reset, so a missing file leaves the current settings
    // untouched. Once reading has begun, an error keeps the settings applied up to that point.
    std::FILE *f = std::fopen(path, "r");
    if (f == nullptr)
        return -1;
    debug_settings_reset();
    char tok[TOKEN_SIZE];
    int r = 1;
    while (r == 1 && read_token(tok, sizeof tok, f) >= 0) {
        if (std::strcmp(tok, "%") == 0) {
            // The range list runs to the end of the file, and read_trace_ranges answers -1 for
            // that normal end; only -100 is an error here.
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
            // Switches that follow act on this newest entry until the next number. "3-7 AM * GO +"
            // stores first 3, last 7, am '*', go '+' and leaves la at 0.
            TraceRange &r = D.ranges[D.range_count++];
            char *dash = nullptr;
            // strtol stops at the first character that is not a digit, so for "3-7" dash points at
            // "-7".
            r.first = static_cast<std::int16_t>(std::strtol(tok, &dash, 10));
            r.last = -1;
            if (*dash == '-') {
                int last = std::atoi(dash + 1);
                // An end that is not above the start is ignored: "7-3" covers sentence 7 alone.
                if (last > r.first)
                    r.last = static_cast<std::int16_t>(last);
            }
            r.am = r.la = r.go = 0;
            continue;
        }
        bool am = std::strcmp(tok, "AM") == 0, la = std::strcmp(tok, "LA") == 0,
             go = std::strcmp(tok, "GO") == 0;
        // An unknown word, or a switch before the first range, ends the reading with an error.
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
    // The first range in file order that covers the sentence decides alone; later overlapping
    // ranges are not merged in.
    for (int i = 0; i < D.range_count && !hit; ++i) {
        const TraceRange &r = D.ranges[i];
        int last = r.last < 0 ? r.first : r.last;
        if (D.sentence >= r.first && D.sentence <= last)
            hit = &r;
    }
    if (hit == nullptr)
        return -1;
    // The file lands in the current directory whatever folders the text
    // file's name carries.
    char base[TRACE_NAME_SIZE];
    const char *name = D.text_file;
    for (const char *p = D.text_file; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    copy_name(base, name);
    // Only the last extension goes: "in/a.b.txt" has become "a.b.txt" and now turns into "a.b".
    if (char *dot = std::strrchr(base, '.'))
        *dot = 0;
    char with_file = 0;
    if (std::strcmp(kind, "AM") == 0) {
        // With '+' no file is opened, so the name of the previous trace is kept.
        if (hit->am == 0 || hit->am == '*')
            std::snprintf(D.trace_file, sizeof D.trace_file, "%s_AM%03d", base, D.sentence);
        D.analysis_trace = hit->am == '*' || hit->am == '+';
        with_file = hit->am;
    } else if (std::strcmp(kind, "LE") == 0) {
        std::snprintf(D.trace_file, sizeof D.trace_file, "%s_LA%03d", base, D.sentence);
        D.lexical_trace = hit->la == '*' || hit->la == '+';
        with_file = hit->la;
    } else if (std::strcmp(kind, "GO") == 0) {
        D.generation_trace = hit->go == '*' || hit->go == '+';
    }
    // The '+' and empty switches end here with success. GO does too, even with '*', since it never
    // sets with_file.
    if (with_file != '*')
        return 1;
    // There is one handle for all kinds, so the file of an earlier kind or sentence is closed
    // before the next is opened.
    close_trace_files();
    D.trace_out = std::fopen(D.trace_file, "w");
    if (!D.trace_out)
        return -1;
    std::fprintf(D.trace_out, "%s trace of sentence %d\n", kind, D.sentence);
    return 1;
}

void trace_write(const char *text)
{
    if (D.trace_out)
        std::fputs(text, D.trace_out);
}

void close_trace_files()
{
    if (D.trace_out)
        std::fclose(D.trace_out);
    // Clearing the pointer allows repeated calls with nothing open, and turns trace_write into a
    // no-op.
    D.trace_out = nullptr;
}

void dump_current_node(std::FILE *out)
{
    if (!(out = out ? out : D.trace_out))
        return;
    const VarRegister &r = var_registers[0];
    if (r.fs == nullptr || r.item_b < 0) {
        std::fputs("CURRENT NODE IS NON\n", out);
        return;
    }
    dump_gnode(r.item_b, out);
}

void dump_gnode(int item, std::FILE *out)
{
    if (!(out = out ? out : D.trace_out))
        return;
    if (item < 0 || item >= chart.item_count) {
        std::fprintf(out, "ITEM %d: none\n", item);
        return;
    }
    const ChartItem &it = chart.items[item];
    // The buffer is static, so each call overwrites the text of the one before. It is emptied
    // first because an item without a structure prints a blank line.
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
    if (!(out = out ? out : D.trace_out))
        return;
    const ChartCell &head = chart.cells[0];
    for (int p = head.children; p >= 0 && value_pool.cells[p] >= 0; ++p)
        dump_cell(value_pool.cells[p], 0, out);
}

namespace {

// The cells of the chain under cell owner's children, depth first below
// when deep; the count met.
int walk_cells(int owner, int depth, bool deep)
{
    // The hooks run in a fixed order: enter, then for each cell the cell hook, followed when going
    // deep by the child hook and the whole nested walk, and finally leave. A cell reached through
    // several lists is counted each time.
    int met = 0;
    const ChartCell &o = chart.cells[owner];
    trace_hook_enter(depth);
    for (int p = o.children; p >= 0 && value_pool.cells[p] >= 0; ++p) {
        for (int cell = value_pool.cells[p], guard = 0;
             cell > 0 && cell < chart.cell_count && guard < CHART_MAX_CELLS;
             ++guard, cell = chart.cells[cell].next) {
            ++met;
            trace_hook_cell(cell);
            // A negative children index means no list. The depth test bounds the recursion should
            // child lists form a loop.
            if (deep && depth < CHART_MAX_CELLS && chart.cells[cell].children >= 0) {
                trace_hook_child(cell);
                met += walk_cells(cell, depth + 1, true);
            }
        }
    }
    trace_hook_leave(depth);
    return met;
}

}  // namespace

int trace_hook_cell(int) { return 1; }
int trace_hook_child(int cell) { return cell; }
int trace_hook_item(int item) { return item; }
int trace_hook_enter(int) { return 1; }
int trace_hook_leave(int depth) { return depth; }

int trace_chart_walk_1() { return chart.cell_count > 0 ? walk_cells(0, 0, false) : 0; }

int trace_chart_walk_2() { return chart.cell_count > 0 ? walk_cells(0, 0, true) : 0; }

int trace_chart_walk_3()
{
    int met = 0;
    // Goes through the cell array by index, linked or not, and leaves out the head at 0: a
    // cell_count of 5 gives 4.
    for (int cell = 1; cell < chart.cell_count; ++cell, ++met)
        trace_hook_item(chart.cells[cell].item);
    return met;
}

int recheck_matched_rules(int mode)
{
    // The evaluation pushes position slots, node frames and choice points;
    // the matched state is put back whatever the answer.
    static MatchState saved;
    saved = match_state;
    int answer = 1;
    match_state.mode = static_cast<std::int16_t>(mode);
    // Entries are read from the saved copy, so changes the evaluation makes to the live stack
    // cannot affect later ones. The first answer other than 1 ends the loop; with no entries the
    // result is 1.
    for (int i = match_state.base; i < saved.top && answer == 1; ++i) {
        MatchEntry e = saved.stack[i];
        if (e.skipped)
            continue;
        e.section_index = 0;
        // Each entry is evaluated with empty stacks, which overwrites live contents and makes the
        // restore below necessary.
        match_state.position_top = match_state.frame_top = match_state.choice_top = 0;
        int r = rule_eval_conditions(&e, 0);
        answer = r == -100 ? -100 : r == 1 ? 1 : -1;
    }
    match_state = saved;
    return answer;
}

void report_signal(int signal)
{
    const char *text = signal == 2    ? "interrupt\n"
                       : signal == 4  ? "Illegal instruction\n"
                       : signal == 8  ? "floating point exception\n"
                       : signal == 15 ? "software termination signal\n"
                       : signal == 22 ? "Bus error\n"
                                      : "Other error\n";
    std::fputs(text, stdout);
    if (rule_run.log) {
        std::fputs(text, rule_run.log);
        // The standard streams are only flushed, as they do not belong to the log.
        if (rule_run.log != stderr && rule_run.log != stdout)
            std::fclose(rule_run.log);
        else
            std::fflush(rule_run.log);
        // The pointer is cleared before the abort hooks run, so they cannot reach a closed log
        // through it.
        rule_run.log = nullptr;
    }
    abort_hook_2(abort_hook_1(signal));
    abort_hook_3();
}
