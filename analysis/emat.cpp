// The connection matrix "AEMAT.F": which left connection code may follow
// which right connection code.
#include <cstring>

#include "analysis/lex_scan.h"

static int hex_value(int ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch == ' ')
        return 0;
    return -1;
}

// Stores the first 64 characters of a line as row `row`; -100 on a
// character that is neither a hex digit nor a blank.
static int emat_store_row(int row, const char *line, int n)
{
    if (n > EMAT_LINE_CHARS)
        n = EMAT_LINE_CHARS;
    for (int i = 0; i < n; ++i) {
        int v = hex_value(static_cast<unsigned char>(line[i]));
        if (v < 0)
            return -100;
        // An odd count gets a "0" appended: the missing low digit is 0.
        if (i % 2 == 0)
            lex.emat[row][i / 2] = static_cast<uint8_t>(v << 4);
        else
            lex.emat[row][i / 2] = static_cast<uint8_t>(lex.emat[row][i / 2] | v);
    }
    return 1;
}

int emat_load(std::FILE *file)
{
    std::memset(lex.emat, 0, sizeof lex.emat);
    char line[EMAT_LINE_CHARS];
    int row = 1;
    int n = 0;
    int ch;
    // Line k (from 1) is row k; a last line without a line break is not read.
    while ((ch = std::fgetc(file)) != EOF) {
        if (ch == '\n') {
            if (n > 0 && n <= EMAT_LINE_CHARS && line[n - 1] == '\r')
                --n;
            if (row < EMAT_ROWS && emat_store_row(row, line, n) < 0)
                return -100;
            ++row;
            n = 0;
            continue;
        }
        if (n < EMAT_LINE_CHARS)
            line[n] = static_cast<char>(ch);
        ++n;
    }
    return 1;
}

int emat_connects(int prev_right, int next_left)
{
    // Row prev_right, bit next_left - 1 (most significant first).
    if (prev_right < 0 || prev_right >= EMAT_ROWS || next_left < 1 || next_left >= EMAT_ROWS)
        return 0;
    int bit = next_left - 1;
    return (lex.emat[prev_right][bit / 8] >> (7 - bit % 8)) & 1;
}
