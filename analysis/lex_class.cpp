// Character classes of a sentence and the length of the token at the
// scan start.
#include <cstring>

#include "analysis/lex_scan.h"
#include "analysis/mwe.h"
#include "core/bytes.h"

// The scan state shared by the functions here, the lookups and the scan loop. lex_classify_text
// has to fill cls, lower and length before a token is measured, because the blank skipping below
// reads them.
LexScanModule lex;

void lex_reset_module()
{
    // Zero is a usable index or position, so the fields where a negative value means none are set
    // to -1 after the clearing. boundaries[0] = -1 is an empty list: its readers stop at the first
    // negative entry.
    std::memset(&lex, 0, sizeof lex);
    lex.top = -1;
    lex.last_word = -1;
    lex.number_end = -1;
    lex.join_blocked = -1;
    lex.hint_start = -1;
    lex.hint_end = -1;
    lex.chunk_count = -1;
    lex.closed_upto = -1;
    lex.boundaries[0] = -1;
    lex.sentence_type = 'D';
}

int lex_char_class(unsigned char b)
{
    if (b >= 'a' && b <= 'z')
        return LEX_LOWER;
    if (b >= 'A' && b <= 'Z')
        return LEX_UPPER;
    if (b >= '0' && b <= '9')
        return LEX_DIGIT;
    if (is_sjis_lead(b))
        return LEX_DOUBLE_BYTE;
    switch (b) {
    case '!':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '?':
        return LEX_PUNCT;
    case ' ':
        return LEX_BLANK;
    case 0:
        return LEX_END;
    case '\'':
        return LEX_APOS;
    case 0xDF:
        return LEX_DF;
    default:
        return LEX_OTHER;
    }
}

static void set_sentence_type(const char *text, int nul)
{
    lex.sentence_type = 'D';
    // A closing quotation mark after the end mark ("Is it?") does not hide it.
    int i = nul - 1;
    while (i >= 0 && (text[i] == ' ' || text[i] == '"'))
        --i;
    if (i >= 0 && text[i] == '?')
        lex.sentence_type = 'Q';
    else if (i >= 0 && text[i] == '!')
        lex.sentence_type = 'E';
}

// Classes that depend on the neighbours.  Each rule sees the classes
// already changed to its left.
static void apply_context(const char *text, int len)
{
    uint8_t *c = lex.cls;
    // A leading sign or point becomes part of the number, so "-5" and ".5" are scanned as digits
    // from their first byte.
    if (len > 1 && (text[0] == '+' || text[0] == '-' || text[0] == '.') && c[1] == LEX_DIGIT)
        c[0] = LEX_DIGIT;
    // Starts at 1 because the rules read the class on the left. The class on the right of the last
    // byte is the LEX_END that lex_classify_text stores before it calls this.
    for (int i = 1; i < len && c[i] != LEX_END; ++i) {
        bool digits_around = c[i - 1] == LEX_DIGIT && c[i + 1] == LEX_DIGIT;
        bool blank_before_digit = c[i - 1] == LEX_BLANK && c[i + 1] == LEX_DIGIT;
        switch (text[i]) {
        case ',':
            // A comma counts as a digit only before a group of exactly three: in "1,234" the class
            // after the 4 is LEX_END and the comma is changed, in "1,2345" a fourth digit follows
            // and it stays punctuation.
            if (c[i - 1] == LEX_DIGIT && i + 4 <= len && c[i + 1] == LEX_DIGIT &&
                c[i + 2] == LEX_DIGIT && c[i + 3] == LEX_DIGIT && c[i + 4] != LEX_DIGIT)
                c[i] = LEX_DIGIT;
            break;
        case '.':
            if (digits_around)
                c[i] = LEX_DECIMAL_POINT;
            else if (blank_before_digit)
                c[i] = LEX_DIGIT;
            break;
        case '=':
        case '*':
        case '/':
            if (digits_around)
                c[i] = LEX_NUMBER_OP;
            break;
        case '+':
            if (digits_around)
                c[i] = LEX_NUMBER_OP;
            else if (blank_before_digit)
                c[i] = LEX_DIGIT;
            break;
        case '\'':
            // A test on a range of class values, so it depends on the order of the LEX_ constants.
            // The range includes the class set here, so a second apostrophe in a row is changed
            // too.
            if (c[i - 1] >= LEX_DECIMAL_POINT && c[i - 1] <= LEX_APOS_AFTER_SYMBOL)
                c[i] = LEX_APOS_AFTER_SYMBOL;
            break;
        default:
            break;
        }
    }
}

// Answers the length of the sentence, or -1 when it does not fit the
// tables (1024 bytes or more).
int lex_classify_text(const char *text)
{
    int i = 0;
    for (; i < LEX_MAX_TEXT; ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == 0)
            break;
        // Both bytes of a pair are taken together, because a second byte can have the value of an
        // ASCII letter: in 83 41 the 41 must be neither classed nor lowered as "A".
        if (is_sjis_lead(b) && text[i + 1] != 0 && i + 1 < LEX_MAX_TEXT) {
            lex.cls[i] = lex.cls[i + 1] = LEX_DOUBLE_BYTE;
            lex.lower[i] = text[i];
            lex.lower[i + 1] = text[i + 1];
            ++i;
            continue;
        }
        lex.cls[i] = static_cast<uint8_t>(lex_char_class(b));
        lex.lower[i] = (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : text[i];
    }
    if (i >= LEX_MAX_TEXT)
        return -1;
    lex.cls[i] = LEX_END;
    lex.lower[i] = 0;
    lex.length = i;
    set_sentence_type(text, i);
    apply_context(text, i);
    return i;
}

// Replaces the whole list; a null pointer leaves it empty. Copying stops at the first negative
// position or after LAT_MAX_WORDS entries.
void lex_set_boundaries(const int16_t *positions)
{
    int n = 0;
    if (positions)
        for (; n < LAT_MAX_WORDS && positions[n] >= 0; ++n)
            lex.boundaries[n] = positions[n];
    lex.boundaries[n] = -1;
}

int lex_is_boundary(int pos)
{
    for (int i = 0; lex.boundaries[i] >= 0; ++i)
        if (lex.boundaries[i] == pos)
            return 1;
    return 0;
}

// The first boundary after pos moved past blanks, or -1.
static int next_boundary(int pos)
{
    // The positions need not be sorted, so the whole list is searched for the smallest one.
    int best = -1;
    for (int i = 0; lex.boundaries[i] >= 0; ++i) {
        int b = lex.boundaries[i];
        while (b < lex.length && lex.cls[b] == LEX_BLANK)
            ++b;
        if (b > pos && (best < 0 || b < best))
            best = b;
    }
    return best;
}

// Moves the candidate's start past blanks, then answers the longest length a lookup may use, or -1
// when nothing is left. With start 4 and end 10 the length is 7; a boundary at 8 cuts it to 4.
int lex_token_length(const char *text)
{
    (void)text;
    ScanWord &w = lex.cand.w;
    while (w.start < lex.length && lex.cls[w.start] == LEX_BLANK)
        ++w.start;
    if (w.start >= lex.length || w.end < w.start)
        return -1;
    int len = w.end - w.start + 1;
    if (len > LEX_MAX_TOKEN)
        len = LEX_MAX_TOKEN;
    int cut = mwe_cut_length(w.start);
    if (cut > 0 && cut < len)
        len = cut;
    int b = next_boundary(w.start);
    if (b >= 0) {
        lex.hint_start = lex.hint_end = static_cast<int16_t>(b);
        if (b - w.start < len)
            len = b - w.start;
    }
    return len;
}
