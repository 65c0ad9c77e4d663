// Debug and trace facilities.  The server never switches them on: the
// switches keep their initial values (all traces off) unless a debug
// settings file is read, and translation results never depend on them.
//
// Debug settings file: tokens, each acting by its name ("ADLEVEL n",
// "CPRINT n ... %", "M ETOJ", "TEXTFILE name", ...); a "%" starts the list
// of trace ranges: "first[-last]" entries followed by "AM x", "LA x" or
// "GO x" switches ('*' trace with a file, '+' without).
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/limits.h"

constexpr int TRACE_SLOTS = 100;      // per-slot flags of each phase
constexpr int TRACE_RANGES = 1000;    // entries of the trace-range list
constexpr int TRACE_NAME_SIZE = 100;  // text-file and tree-file names

struct TraceRange {
    std::int16_t first;
    std::int16_t last;  // -1 for a single sentence
    char am, la, go;    // '*', '+' or 0
};

struct DebugSettings {
    int ruleset_trace_level;  // 0, 1 or 2
    std::uint8_t ruleset_trace[TRACE_SLOTS];
    std::uint8_t analysis_print[TRACE_SLOTS];
    std::uint8_t transfer_print[TRACE_SLOTS];
    std::uint8_t generation_print[TRACE_SLOTS];
    std::uint8_t lexical_phase[TRACE_SLOTS];   // "L1DBPH" list
    std::uint8_t lexical_output[TRACE_SLOTS];  // "L1XOUT" list
    int analysis_debug_level;
    int transfer_debug_level;
    int generation_debug_level;
    int lexical_debug_level;
    int table_flag;
    int cut_switch;
    int print_level;
    int sk_switch;
    int verbose;
    int genre, style, voice;
    int direction;  // 2 English to Japanese, 1 the other way
    int symbols_built_in;
    int analysis_trace, lexical_trace, generation_trace;
    char map_path[TRACE_NAME_SIZE];
    char analysis_rule_list[TRACE_NAME_SIZE];
    char text_file[TRACE_NAME_SIZE];
    char tree_file[TRACE_NAME_SIZE];
    char trace_file[TRACE_NAME_SIZE + 16];  // name of the current sentence's trace
    std::FILE *trace_out;                   // that file while it is open
    TraceRange ranges[TRACE_RANGES];
    int range_count;
    int sentence;  // current sentence number, from 1
};
extern DebugSettings debug_settings;

// All switches off, sentence 1 (tests).
void debug_settings_reset();

int read_debug_settings(const char *path);
int read_trace_ranges(std::FILE *file);
// Sets the switches of the current sentence for "AM", "LE" or "GO"; for a
// trace with a file ('*') opens it in the current directory, named after
// the text file without its folders and extension ("doc_AM003"), and
// writes its first line.  1 when a range covers the sentence, -1 when none
// does or the file cannot be opened.
int open_trace_files(const char *kind);
// Writes to the open trace file; closes it.
void trace_write(const char *text);
void close_trace_files();

// Dumps to out, or to the open trace file when out is none (nothing when
// neither is there).
void dump_current_node(std::FILE *out);
void dump_chart(std::FILE *out);
void dump_gnode(int item, std::FILE *out);

// Walks over the chart for a tracer: 1 every cell of the chain under the
// head, 2 every cell with its child lists, depth first, 3 every cell's
// item.  Each calls the hooks below and returns the number of cells it met.
int trace_chart_walk_1();
int trace_chart_walk_2();
int trace_chart_walk_3();
// The tracer's hooks: empty, answering 1 or their argument.
int trace_hook_cell(int cell);
int trace_hook_child(int cell);
int trace_hook_item(int item);
int trace_hook_enter(int depth);
int trace_hook_leave(int depth);

// Re-evaluates the conditions of every node on the match stack from the
// bottom (match mode `mode`), leaving the choice points as they were: 1 when
// all hold, -1 when one fails, -100 on an error.
int recheck_matched_rules(int mode);

// The message of a fatal signal on the standard output and the engine log;
// the log is closed, then the abort hooks run.
void report_signal(int signal);
