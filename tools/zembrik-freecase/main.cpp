// zembrik-freecase: compiles the readable source of the free-case tables
// into their compiled-in form, a C++ source of the analysis library.
//
//   zembrik-freecase EJMAP SOURCE.txt OUTPUT.cpp
//
// Source format ("#" starts a comment; blank lines are skipped):
//   table <NAME>                 a new table (name of at most 7 characters,
//                                a symbol of the symbol list)
//   columns <ATTR> ...           its column attributes, appended in order
//                                (at most 49); "columns =<NAME>" takes the
//                                columns of an earlier table
//   row <ATTR>{v,v,...} ...      one row: a cell per named column; a value
//                                "-v" excludes v (the cell then lists the
//                                values it rejects); columns not named have
//                                no condition
// Every name is a symbol of the symbol list.  Errors name the line; on any
// error nothing is written and the exit status is 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/limits.h"
#include "core/symbols.h"
#include "tools/cli/cli_options.h"

namespace {

struct Table {
    std::string name;
    SymbolId name_symbol = -1;
    std::vector<SymbolId> columns;
    std::vector<std::string> column_names;
    int first_row = -1;
    int row_count = 0;
};

struct Build {
    const char *path;
    int line = 0;
    int errors = 0;
    std::vector<Table> tables;
    std::vector<std::vector<int32_t>> rows;
    std::vector<int16_t> pool;
};

void error(Build &b, const char *fmt, const std::string &what)
{
    std::fprintf(stderr, "%s:%d: ", b.path, b.line);
    std::fprintf(stderr, fmt, what.c_str());
    std::fputc('\n', stderr);
    ++b.errors;
}

SymbolId code_of(Build &b, const std::string &name)
{
    for (unsigned char c : name)
        if (c < 0x21 || c > 0x7E) {
            error(b, "\"%s\": names are printable ASCII", name);
            return -1;
        }
    SymbolId id = -1;
    if (sym_lookup(name.c_str(), &id) < 0) {
        error(b, "\"%s\" is not in the symbol list", name);
        return -1;
    }
    return id;
}

std::vector<std::string> words_of(const std::string &line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t start = i;
        int depth = 0;
        while (i < line.size() && (depth > 0 || (line[i] != ' ' && line[i] != '\t'))) {
            depth += line[i] == '{' ? 1 : line[i] == '}' ? -1 : 0;
            ++i;
        }
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

void add_row(Build &b, const std::vector<std::string> &w)
{
    if (b.tables.empty() || b.tables.back().columns.empty()) {
        error(b, "%s", "a row needs a table with its columns first");
        return;
    }
    Table &t = b.tables.back();
    std::vector<int32_t> row(FC_COLUMNS, -1);
    for (size_t i = 1; i < w.size(); ++i) {
        size_t open = w[i].find('{');
        if (open == std::string::npos || w[i].back() != '}') {
            error(b, "\"%s\": a cell is NAME{v,v,...}", w[i]);
            continue;
        }
        std::string column = w[i].substr(0, open);
        int col = -1;
        for (size_t c = 0; c < t.column_names.size(); ++c)
            if (t.column_names[c] == column)
                col = static_cast<int>(c);
        if (col < 0) {
            error(b, "\"%s\" is no column of the table", column);
            continue;
        }
        if (row[col] >= 0) {
            error(b, "column \"%s\" given twice", column);
            continue;
        }
        std::string body = w[i].substr(open + 1, w[i].size() - open - 2);
        row[col] = static_cast<int32_t>(b.pool.size());
        int negatives = 0, values = 0;
        size_t pos = 0;
        while (pos <= body.size()) {
            size_t comma = body.find(',', pos);
            std::string v =
                body.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            bool negative = !v.empty() && v[0] == '-';
            SymbolId id = code_of(b, negative ? v.substr(1) : v);
            b.pool.push_back(static_cast<int16_t>(negative ? -id : id));
            negatives += negative;
            ++values;
            if (comma == std::string::npos)
                break;
            pos = comma + 1;
        }
        if (negatives && negatives != values)
            error(b, "\"%s\": a cell either lists values or excludes them", w[i]);
        b.pool.push_back(FC_CELL_END);
    }
    if (b.rows.size() >= static_cast<size_t>(FC_MAX_ROWS))
        error(b, "%s", "more rows than the tables hold");
    if (t.first_row < 0)
        t.first_row = static_cast<int>(b.rows.size());
    ++t.row_count;
    b.rows.push_back(row);
}

void read_source(Build &b, std::FILE *f)
{
    char buf[8192];
    while (std::fgets(buf, sizeof buf, f)) {
        ++b.line;
        std::string line(buf);
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::vector<std::string> w = words_of(line);
        if (w.empty())
            continue;
        if (w[0] == "table" && w.size() == 2) {
            if (b.tables.size() >= static_cast<size_t>(FC_TABLES) || w[1].size() > 7) {
                error(b, "table \"%s\": at most five tables, names of at most 7 characters", w[1]);
                continue;
            }
            Table t;
            t.name = w[1];
            t.name_symbol = code_of(b, w[1]);
            b.tables.push_back(t);
        } else if (w[0] == "columns" && !b.tables.empty() && b.tables.back().row_count == 0) {
            Table &t = b.tables.back();
            for (size_t i = 1; i < w.size(); ++i) {
                if (w[i][0] == '=') {
                    bool found = false;
                    for (const Table &o : b.tables)
                        if (&o != &t && o.name == w[i].substr(1)) {
                            t.columns.insert(t.columns.end(), o.columns.begin(), o.columns.end());
                            t.column_names.insert(t.column_names.end(), o.column_names.begin(),
                                                  o.column_names.end());
                            found = true;
                        }
                    if (!found)
                        error(b, "no earlier table \"%s\"", w[i].substr(1));
                    continue;
                }
                t.columns.push_back(code_of(b, w[i]));
                t.column_names.push_back(w[i]);
            }
            if (t.columns.size() > static_cast<size_t>(FC_COLUMNS - 1))
                error(b, "table \"%s\" has more than 49 columns", t.name);
        } else if (w[0] == "row") {
            add_row(b, w);
        } else {
            error(b, "\"%s\": expected \"table\", \"columns\" (before the rows) or \"row\"", w[0]);
        }
    }
    if (b.pool.size() > static_cast<size_t>(FC_POOL_CELLS)) {
        b.line = 0;
        error(b, "the cells take more than %s pool cells", std::to_string(FC_POOL_CELLS));
    }
}

int write_output(const Build &b, const char *source, const char *path)
{
    std::FILE *f = std::fopen(path, "w");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write\n", path);
        return 1;
    }
    std::fprintf(f, "// Generated by zembrik-freecase from %s; do not edit.\n", source);
    std::fprintf(f,
                 "#include \"analysis/freecase.h\"\n\nnamespace {\n\nconst int16_t pool[] = {\n");
    for (size_t i = 0; i < b.pool.size(); ++i)
        std::fprintf(f, "%d,%s", b.pool[i], i % 16 == 15 ? "\n" : " ");
    std::fprintf(f, "%s0};\n\nconst int32_t rows[][FC_COLUMNS] = {\n", b.pool.empty() ? "" : "\n");
    for (const auto &row : b.rows) {
        std::fprintf(f, "{");
        for (int32_t c : row)
            std::fprintf(f, "%d,", c);
        std::fprintf(f, "},\n");
    }
    if (b.rows.empty())
        std::fprintf(f, "{-1},\n");
    std::fprintf(
        f,
        "};\n\n}  // namespace\n\nextern const FreeCaseContent freecase_content = {\n  %d,\n  {\n",
        static_cast<int>(b.tables.size()));
    for (const Table &t : b.tables) {
        std::fprintf(f, "    {\"%s\", %d, {", t.name.c_str(), t.name_symbol);
        for (SymbolId c : t.columns)
            std::fprintf(f, "%d, ", c);
        std::fprintf(f, "-1}, %d, %d},\n", t.row_count, t.first_row);
    }
    std::fprintf(f, "  },\n  %d, rows, %d, pool,\n};\n", static_cast<int>(b.rows.size()),
                 static_cast<int>(b.pool.size()));
    bool ok = std::fclose(f) == 0;
    if (!ok)
        std::fprintf(stderr, "%s: write failed\n", path);
    return ok ? 0 : 1;
}

}  // namespace

const CliUsage usage = {
    "zembrik-freecase",
    "EJMAP SOURCE.txt OUTPUT.cpp",
    "Compiles the free-case table source into C++, its symbols read from EJMAP.",
    {},
    nullptr,
};

int main(int argc, char **argv)
{
    CliArgs args;
    if (int status = cli_parse_operands(usage, argc, argv, args, 3); status >= 0)
        return status;
    argv = const_cast<char **>(args.operands.data()) - 1;
    std::FILE *map = std::fopen(argv[1], "rb");
    if (!map || sym_load_map(map) != 1) {
        std::fprintf(stderr, "%s: cannot read the symbol map\n", argv[1]);
        return 1;
    }
    std::fclose(map);
    std::FILE *src = std::fopen(argv[2], "r");
    if (!src) {
        std::fprintf(stderr, "%s: cannot open\n", argv[2]);
        return 1;
    }
    Build b;
    b.path = argv[2];
    read_source(b, src);
    std::fclose(src);
    if (b.errors) {
        std::remove(argv[3]);
        return 1;
    }
    return write_output(b, argv[2], argv[3]);
}
