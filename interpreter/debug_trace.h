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

constexpr int TRACE_SLOTS = 100;        // per-slot flags of each phase
constexpr int TRACE_RANGES = 1000;      // entries of the trace-range list
constexpr int TRACE_NAME_SIZE = 100;    // text-file and tree-file names

struct TraceRange {
    std::int16_t first;
    std::int16_t last;       // -1 for a single sentence
    char am, la, go;         // '*', '+' or 0
};

struct DebugSettings {
    int ruleset_trace_level;                  // 0, 1 or 2
    std::uint8_t ruleset_trace[TRACE_SLOTS];
    std::uint8_t analysis_print[TRACE_SLOTS];
    std::uint8_t transfer_print[TRACE_SLOTS];
    std::uint8_t generation_print[TRACE_SLOTS];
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
    int direction;                            // 2 English to Japanese, 1 the other way
    int symbols_built_in;
    int analysis_trace, lexical_trace, generation_trace;
    char map_path[TRACE_NAME_SIZE];
    char analysis_rule_list[TRACE_NAME_SIZE];
    char text_file[TRACE_NAME_SIZE];
    char tree_file[TRACE_NAME_SIZE];
    char trace_file[TRACE_NAME_SIZE + 16];    // name of the current sentence's trace
    TraceRange ranges[TRACE_RANGES];
    int range_count;
    int sentence;                             // current sentence number, from 1
};
extern DebugSettings debug_settings;

// All switches off, sentence 1 (tests).
void debug_settings_reset();

int read_debug_settings(const char *path);
int read_trace_ranges(std::FILE *file);
// Names the trace of the current sentence for "AM", "LE" or "GO" and sets
// the switches; 1 when a range covers the sentence, else -1.
int open_trace_files(const char *kind);

void dump_current_node(std::FILE *out);
void dump_chart(std::FILE *out);
void dump_gnode(int item, std::FILE *out);
void report_signal(int signal, std::FILE *out);
