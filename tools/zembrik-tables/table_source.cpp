// Reading of the table sources and of the connection-code registry.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "table_source.h"

// Reads table sources as lines of words, resolves connection codes and writes finished text
// output. A caller opens a TableSource, calls source_next until it returns false, and reports bad
// lines through source_error, which counts them and lets reading continue. source_close leaves
// that count in place, so the caller can test it last to decide whether to write. conncodes_load
// takes the same path to fill the registry that conncode_find searches.
int source_open(TableSource *src, const std::string &path)
{
    src->path = path;
    src->line_no = 0;
    src->file = std::fopen(path.c_str(), "rb");
    if (!src->file) {
        std::fprintf(stderr, "%s: cannot open\n", path.c_str());
        return -1;
    }
    return 1;
}

void source_close(TableSource *src)
{
    if (src->file)
        std::fclose(src->file);
    src->file = nullptr;
}

void source_error(TableSource *src, const char *fmt, ...)
{
    std::fprintf(stderr, "%s:%d: ", src->path.c_str(), src->line_no);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    ++src->errors;
}

// Returns true once a character was read, so an empty line is not taken for the end of the file
// and a last line without LF is not lost.
static bool read_raw_line(std::FILE *f, std::string *line)
{
    line->clear();
    int ch;
    bool any = false;
    while ((ch = std::fgetc(f)) != EOF) {
        any = true;
        if (ch == '\n')
            break;
        line->push_back(static_cast<char>(ch));
    }
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return any;
}

bool source_next(TableSource *src, std::vector<std::string> *words, std::string *line)
{
    std::string raw;
    while (read_raw_line(src->file, &raw)) {
        // Blank and comment lines count too, so that messages carry the line number an editor
        // shows.
        ++src->line_no;
        // The comment is cut before splitting, so "#" cannot be part of a word, and the text given
        // back in line lacks it as well.
        size_t hash = raw.find('#');
        if (hash != std::string::npos)
            raw.erase(hash);
        words->clear();
        size_t i = 0;
        while (i < raw.size()) {
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
                ++i;
            size_t j = i;
            while (j < raw.size() && raw[j] != ' ' && raw[j] != '\t')
                ++j;
            if (j > i)
                words->push_back(raw.substr(i, j - i));
            i = j;
        }
        // Callers read words[0] without a check and rely on this test.
        if (!words->empty()) {
            if (line)
                *line = raw;
            return true;
        }
    }
    return false;
}

static bool parse_int(const std::string &w, int *out)
{
    if (w.empty())
        return false;
    char *end = nullptr;
    long v = std::strtol(w.c_str(), &end, 10);
    // Text after the digits makes the word no number: "12a" stops at "a" and is refused.
    if (*end != 0)
        return false;
    *out = static_cast<int>(v);
    return true;
}

int conncodes_load(const std::string &path, ConnCodes *codes)
{
    TableSource src;
    if (source_open(&src, path) < 0)
        return -1;
    std::vector<std::string> w;
    while (source_next(&src, &w, nullptr)) {
        int n = 0;
        if (w.size() != 3 || (w[0] != "L" && w[0] != "R") || !parse_int(w[1], &n) || n < 1 ||
            n > 255) {
            source_error(&src, "expected \"L|R <1-255> NAME\"");
            continue;
        }
        auto &side = w[0] == "L" ? codes->left : codes->right;
        // Names and numbers must each be unique within a side; "L 5 A" and "R 5 A" may stand
        // together.
        for (auto &e : side)
            if (e.first == w[2] || e.second == n)
                source_error(&src, "code %s %d given twice", w[2].c_str(), n);
        side.emplace_back(w[2], n);
    }
    source_close(&src);
    return src.errors ? -1 : 1;
}

int conncode_find(const ConnCodes &codes, char side, const std::string &word)
{
    int n = 0;
    // A number is taken as the code itself and need not be registered; only other words are
    // searched by name.
    if (parse_int(word, &n))
        return n >= 1 && n <= 255 ? n : -1;
    for (auto &e : side == 'L' ? codes.left : codes.right)
        if (e.first == word)
            return e.second;
    return -1;
}

int write_output_text(const TableJob &job, const std::string &text)
{
    std::FILE *f = std::fopen(job.output.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write\n", job.output.c_str());
        return -1;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first in the test so that the file is closed even after a short write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: write failed\n", job.output.c_str());
        std::remove(job.output.c_str());
        return -1;
    }
    return 1;
}
