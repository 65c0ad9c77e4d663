// zembrik-tables: compiles the readable analysis table sources under data/
// into the table files of the engine directory.  Each kind of table is one
// entry of the kind list; a new kind is a new compile routine and a row
// there.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A source file read line by line: "#" starts a comment, blank lines are
// skipped, a CR before the LF is ignored.  Errors name the file and line.
struct TableSource {
    std::string path;
    std::FILE *file = nullptr;
    int line_no = 0;
    int errors = 0;
};

int source_open(TableSource *src, const std::string &path);
void source_close(TableSource *src);
// The next line that holds anything, split into words at blanks and tabs;
// false at the end of the file.
bool source_next(TableSource *src, std::vector<std::string> *words, std::string *line);
// Prints "<file>:<line>: <message>" to the standard error and counts it.
void source_error(TableSource *src, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The connection-code registry: names of left (L) and right (R) codes.
struct ConnCodes {
    std::vector<std::pair<std::string, int>> left;
    std::vector<std::pair<std::string, int>> right;
};

int conncodes_load(const std::string &path, ConnCodes *codes);
// A code by name or number (1 to 255) on one side; -1 when unknown.
int conncode_find(const ConnCodes &codes, char side, const std::string &word);

// What one compile step gets: the source, the output and the options.
struct TableJob {
    std::string source;
    std::string output;
    std::string conncodes;  // --conncodes
    std::string symbols;    // --symbols: symbol map; empty = preset table
};

// Writes the text of `out` to the output path (created afresh); 1 or -1.
int write_output_text(const TableJob &job, const std::string &text);

// The symbol table the sources name: the preset, or the --symbols map.
int load_symbols(const TableJob &job);

int compile_emat(const TableJob &job);
int compile_cmat(const TableJob &job);
int compile_revdata(const TableJob &job);
int compile_arm(const TableJob &job);
int compile_dtable(const TableJob &job);
int compile_vtbl(const TableJob &job);
int compile_pset(const TableJob &job);

struct TableKind {
    const char *name;
    const char *what;
    int (*compile)(const TableJob &job);
};

extern const TableKind table_kinds[];
