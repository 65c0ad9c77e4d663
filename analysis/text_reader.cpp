// Sentence reader for plain text files, with its abbreviation lists.
#include <cstdlib>
#include <cstring>

#include "analysis/mwe.h"

// Each list holds words of one length, period included, in lower case because the text is lowered
// before the compare. The search of a list stops at an empty slot or at an entry beginning with a
// capital Q, so a new word must stand before both.
static const char *const abbrev3[TEXT_ABBREV_SLOTS] = {"mr.", "dr.", "st.", "mt.", "QQQ"};
static const char *const abbrev4[TEXT_ABBREV_SLOTS] = {"mrs.", "fig.", "QQQQ"};
static const char *const abbrev5[TEXT_ABBREV_SLOTS] = {"QQQQQ"};

// The position is the index of the period. In "See Fig. 3" it is 7: the walk back stops at 4, just
// after the blank, the length is 4 and "fig." is found in abbrev4. The answer is 1 or -1, so
// callers must compare it with 1 and not test for non-zero.
int text_is_abbreviation(const char *text, int position)
{
    int b = position;
    while (b > 0 && text[b - 1] != ' ')
        --b;
    int len = position - b + 1;  // the word with its period
    if (len < 2 || len > 10)
        return -1;
    char word[12];
    for (int i = 0; i < len; ++i) {
        char c = text[b + i];
        word[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    word[len] = 0;
    const char *const *list = len == 3   ? abbrev3
                              : len == 4 ? abbrev4
                              : len == 5 ? abbrev5
                                         : nullptr;
    if (!list)
        return -1;
    for (int i = 0; i < TEXT_ABBREV_SLOTS && list[i] && list[i][0] != 'Q'; ++i)
        if (std::strcmp(list[i], word) == 0)
            return 1;
    return -1;
}

static int next_byte(std::FILE *f)
{
    // The high bit is dropped, which keeps characters within 0 to 127. EOF is tested first because
    // the mask would turn it into an ordinary character.
    int ch = std::fgetc(f);
    return ch == EOF ? EOF : (ch & 0x7F);
}

static bool is_end_mark(int c) { return c == '.' || c == '!' || c == '?' || c == ':' || c == ';'; }

// *carry holds a character read ahead by the last call, or -1.  Answers 1
// with a sentence in dest (1024 bytes), -1 at the end of the file, -100
// when a sentence exceeds 1023 bytes.
int text_read_sentence(std::FILE *file, char *dest, int *carry)
{
    int n = 0;
    int c = *carry;
    *carry = -1;
    if (c < 0) {
        do
            c = next_byte(file);
        while (c != EOF && c <= ' ');
    }
    if (c == EOF)
        return -1;
    auto put = [&](int ch) {
        if (n >= TEXT_SENTENCE_MAX)
            return false;
        dest[n++] = static_cast<char>(ch);
        return true;
    };
    for (; c != EOF; c = next_byte(file)) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            // A line break after a hyphen adds no blank, so "inter-" and "national" on two lines
            // become "inter-national". Elsewhere a break counts as one blank.
            if (n > 0 && (dest[n - 1] == '-' || dest[n - 1] == ' '))
                continue;
            c = ' ';
        }
        if (c == ' ' && n > 0 && dest[n - 1] == ' ')
            continue;
        if (!put(c))
            return -100;
        if (!is_end_mark(c))
            continue;
        // Taken before closing quotes and brackets are added, since the abbreviation test needs
        // the index of the mark itself.
        int period_at = n - 1;
        int ahead = next_byte(file);
        while (ahead == ')' || ahead == '"') {
            if (!put(ahead))
                return -100;
            ahead = next_byte(file);
        }
        bool spaced = false;
        while (ahead == ' ' || ahead == '\n' || ahead == '\r' || ahead == '\t') {
            spaced = true;
            ahead = next_byte(file);
        }
        // A small letter next, or a period that ends a listed abbreviation, means that the
        // sentence runs on. Otherwise the character read ahead goes to the next call through
        // *carry.
        bool goes_on = (ahead >= 'a' && ahead <= 'z') ||
                       (c == '.' && (dest[n] = 0, text_is_abbreviation(dest, period_at) == 1));
        if (ahead == EOF || !goes_on) {
            *carry = ahead;
            break;
        }
        if (spaced && !put(' '))
            return -100;
        if (!put(ahead))
            return -100;
    }
    dest[n] = 0;
    return 1;
}

namespace {

// Appends the numbers of one line; the new count, or -100 past max.
int add_numbers(const char *line, int32_t *out, int n, int max)
{
    const char *p = line;
    while (*p) {
        while (*p == ',' || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        if (!*p)
            break;
        char *end = nullptr;
        long v = std::strtol(p, &end, 10);
        // When strtol finds no number it leaves end at p, so one character is stepped over to keep
        // the loop moving: "12a,3" gives 12 and 3.
        if (end == p) {
            ++p;  // not a number: passed over
            continue;
        }
        if (n >= max)
            return -100;
        out[n++] = static_cast<int32_t>(v);
        p = end;
    }
    // The closing 0 is not counted, so out needs max + 1 cells.
    out[n] = 0;
    return n;
}

}  // namespace

int text_read_number_line(std::FILE *file, int32_t *out, int max)
{
    char line[1024];
    out[0] = 0;
    if (!std::fgets(line, sizeof line, file))
        return -1;
    return add_numbers(line, out, 0, max);
}

int text_read_number_file(const char *path, int32_t *out, int max)
{
    std::FILE *f = std::fopen(path, "r");
    out[0] = 0;
    if (!f)
        return -1;
    char line[1024];
    int n = 0;
    while (n >= 0 && std::fgets(line, sizeof line, f))
        n = add_numbers(line, out, n, max);
    std::fclose(f);
    return n;
}
