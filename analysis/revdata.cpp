// Reverse endings of unknown words ("AREVDATA.F") and their lookup.
#include <cstring>

#include "analysis/am_init.h"
#include "analysis/lex_scan.h"

struct RevSection {
    const char *tag;
    int form;
};

static const RevSection rev_sections[] = {
    {"_verb", 1}, {"_verbs", 2}, {"_verbed", 3}, {"_verbing", 4},
    {"_adj", 5},  {"_adv", 6},   {"_nouns", 7},
};

// The pair an ending gives by its form code.
static const uint8_t rev_pairs[8][2] = {
    {0, 0}, {5, 58}, {5, 57}, {5, 53}, {5, 52}, {3, 174}, {4, 174}, {1, 12},
};

int am_open_revdata(const char *path)
{
    am.revdata_file = path ? std::fopen(path, "rb") : nullptr;
    if (!am.revdata_file) {
        std::fprintf(stderr, "Reverse data file open error [ %s ]\n", path ? path : "");
        return -100;
    }
    std::printf("REVERSE DATA  -> %s file open success\n", path);
    return 1;
}

// Reads one line of at most 255 characters including its line break; the
// rest of a longer line comes as the next line.  A CR before the LF is
// dropped.  Answers the length, -1 at the end of the file.
static int read_rev_line(std::FILE *f, char *buf)
{
    int n = 0;
    int ch;
    while (n < REVDATA_LINE - 1 && (ch = std::fgetc(f)) != EOF) {
        buf[n++] = static_cast<char>(ch);
        if (ch == '\n')
            break;
    }
    buf[n] = 0;
    if (n == 0)
        return -1;
    if (n >= 2 && buf[n - 1] == '\n' && buf[n - 2] == '\r') {
        buf[n - 2] = '\n';
        buf[--n] = 0;
    }
    return n;
}

static bool is_blank_line(const char *line) { return line[0] == 0 || line[0] == '\n'; }

// "[index]" followed by an exact tag line sets the section; answers 1 when
// it did.  Otherwise the line after the header was consumed into `next`.
static int read_section(std::FILE *f, const char *header, int *form, char *tag, char *next)
{
    char name[REVDATA_TEXT];
    int n = 0;
    for (int i = 1; header[i] && header[i] != ']' && n < REVDATA_TEXT - 1; ++i)
        if (header[i] != '\n')
            name[n++] = header[i];
    name[n] = 0;
    next[0] = 0;
    if (read_rev_line(f, next) < 0)
        return -1;
    if (std::strcmp(name, "index") != 0)
        return 0;
    for (const RevSection &s : rev_sections) {
        size_t len = std::strlen(s.tag);
        if (std::strncmp(next, s.tag, len) == 0 && next[len] == '\n' && next[len + 1] == 0) {
            *form = s.form;
            std::strcpy(tag, s.tag);
            next[0] = 0;
            return 1;
        }
    }
    return 0;
}

static int add_entry(const char *line, int form, const char *tag)
{
    if (am.revdata_count >= REVDATA_MAX)
        return -100;
    RevDataEntry &e = am.revdata[am.revdata_count++];
    int n = 0;
    for (int i = 0; line[i] && line[i] != ';' && n < REVDATA_TEXT - 1; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c <= ' ' || c == 0x7F)
            continue;
        e.ending[n++] = static_cast<char>(c);
    }
    e.ending[n] = 0;
    std::strcpy(e.tag, tag);
    e.form = form;
    return 1;
}

int revdata_load()
{
    std::FILE *f = am.revdata_file;
    if (!f)
        return -100;
    char line[REVDATA_LINE];
    char next[REVDATA_LINE];
    // Entries before the first valid section get no form code (-1) and an
    // empty tag; the lookup then skips them.
    int form = -1;
    char tag[REVDATA_TEXT] = "";
    int result = 1;
    while (result == 1 && read_rev_line(f, line) >= 0) {
        if (line[0] == ';' || is_blank_line(line))
            continue;
        if (line[0] == '[') {
            int r = read_section(f, line, &form, tag, next);
            if (r == 0 && !(next[0] == ';' || is_blank_line(next)))
                result = add_entry(next, form, tag);
            continue;
        }
        result = add_entry(line, form, tag);
    }
    std::fclose(f);
    am.revdata_file = nullptr;
    return result;
}

static int revdata_find(const char *reversed, int len)
{
    for (int n = len; n > 0; --n)
        for (int i = 0; i < am.revdata_count; ++i) {
            const char *e = am.revdata[i].ending;
            if (am.revdata[i].form > 0 && static_cast<int>(std::strlen(e)) == n &&
                std::strncmp(e, reversed, n) == 0)
                return i;
        }
    return -1;
}

int revdata_lookup(const char *reversed)
{
    char low[LEX_MAX_TOKEN + 1];
    int len = 0;
    bool upper = false;
    for (; reversed[len] && len < LEX_MAX_TOKEN; ++len) {
        char c = reversed[len];
        upper = upper || (c >= 'A' && c <= 'Z');
        low[len] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    low[len] = 0;
    int hit = revdata_find(reversed, len);
    if (hit < 0 && upper)
        hit = revdata_find(low, len);
    if (hit < 0)
        return -1;
    int form = am.revdata[hit].form;
    if (form < 1 || form > 7)
        return -100;
    ScanWord &w = lex.cand.w;
    w.end = static_cast<int16_t>(w.start + len - 1);
    for (int s = 0; s < AM_DIC_SLOTS; ++s)
        for (int k = 0; k < LEX_MAX_ENTRIES; ++k) {
            w.entry_addr[s][k] = -1;
            w.entry_no[s][k] = 0xFF;
        }
    w.revdata = hit;
    std::memset(w.pairs, 0, sizeof w.pairs);
    std::memset(w.pair_dic, 0xFF, sizeof w.pair_dic);
    w.pairs[0][0] = rev_pairs[form][0];
    w.pairs[0][1] = rev_pairs[form][1];
    w.pair_dic[0] = 0xFF;
    w.last_pair = 0;
    return 1;
}
