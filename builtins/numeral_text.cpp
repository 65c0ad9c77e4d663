/*
 * Rewrites, adds and compares decimal numerals as character strings, so no value passes through a
 * machine number and long numerals keep their digits. The point shift and the unit rewrite build
 * their output from left to right and end it through finish, which applies the length limit.
 * numeral_add fills a scratch array from the right, and numeral_times_ten changes its buffer in
 * place. The routines share no state and need no order of calls.
 */
#include "builtins/numeral_text.h"

#include <cstring>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// len advances only on success, so a refused character leaves the text and its length as they
// were.
int put(char *out, int &len, int cap, char c)
{
    if (len >= cap)
        return -1;
    out[len++] = c;
    return 1;
}

int put_text(char *out, int &len, int cap, const char *s, int n)
{
    for (int i = 0; i < n; ++i)
        if (put(out, len, cap, s[i]) != 1)
            return -1;
    return 1;
}

// Needs one cell beyond len for the terminator. The limit holds here even when the text was built
// with a larger cap, as in numeral_kanji_units.
int finish(char *out, int len)
{
    if (len > numeral_text_limit)
        return -1;
    out[len] = '\0';
    return 1;
}

int integer_length(const char *s)
{
    const char *dot = std::strchr(s, '.');
    return dot ? (int)(dot - s) : (int)std::strlen(s);
}

}  // namespace

int numeral_shift_point(const char *s, int n, char *out)
{
    int slen = (int)std::strlen(s);
    if (slen > numeral_text_limit)
        return -1;
    bool only_zeros = true;
    for (const char *p = s; *p; ++p)
        if (*p != '0' && *p != '.')
            only_zeros = false;
    // Zeros alone have the same value wherever the point stands, so such a text is copied as it
    // is, terminator included.
    if (n == 0 || only_zeros) {
        std::memcpy(out, s, slen + 1);
        return 1;
    }
    bool has_point = std::strchr(s, '.') != nullptr;
    // The place of the point in the result: 12.5 moved by 1 gives 2 + 1 = 3, moved by -3 gives 2 -
    // 3 = -1.
    int q = integer_length(s) + n;
    int len = 0;
    const int cap = numeral_text_limit;
    // The point falls before all digits and zeros fill the gap: 12.5 with q = -1 becomes .0125.
    if (q <= 0) {
        if (put(out, len, cap, '.') != 1)
            return -1;
        for (int i = 0; i < -q; ++i)
            if (put(out, len, cap, '0') != 1)
                return -1;
        for (const char *p = s; *p; ++p)
            if (*p != '.' && put(out, len, cap, *p) != 1)
                return -1;
    } else {
        // A leading 0 is not carried over, so one integer place fewer is due: 0.05 moved by 1 has
        // q = 2 and l = 1, and comes out as 0.5.
        int l = s[0] == '0' ? q - 1 : q;
        // The loops below write to out without put; at most 89 digits and a point keep them inside
        // the buffer.
        if (l > 89)
            return -1;
        // Leading zeros go until another digit or the point is met.
        bool leading = true, passed_point = false;
        int emitted = 0, i = 0;
        for (; s[i] && emitted < l; ++i) {
            char c = s[i];
            if (c == '.') {
                passed_point = true;
                leading = false;
                continue;
            }
            if (leading && c == '0')
                continue;
            leading = false;
            out[len++] = c;
            ++emitted;
        }
        // The digits ran out before the new point: 1.5 moved by 3 needs four places, so 15 is
        // filled up to 1500.
        if (emitted < l) {
            while (emitted < l) {
                out[len++] = '0';
                ++emitted;
            }
            if (has_point)
                out[len++] = '.';
        } else if (!s[i]) {
            if (has_point && passed_point)
                out[len++] = '.';
        } else {
            out[len++] = '.';
            for (; s[i]; ++i)
                if (s[i] != '.' && put(out, len, cap, s[i]) != 1)
                    return -1;
        }
    }
    if (len > 0 && out[len - 1] == '.')
        --len;
    return finish(out, len);
}

int numeral_trim_zeros(const char *s, char *out)
{
    int n = (int)std::strlen(s);
    if (n > 100)
        n = 100;
    if (!std::memchr(s, '.', n))
        return 0;
    // The point stops this loop at the latest, so 12.500 becomes 12.5 and the zeros of an integer
    // part stay.
    while (n > 0 && s[n - 1] == '0')
        --n;
    std::memcpy(out, s, n);
    out[n] = '\0';
    return 1;
}

int numeral_kanji_units(const char *s, char *out)
{
    int slen = (int)std::strlen(s);
    if (slen > numeral_text_limit)
        return -1;
    const char *body = s;
    char sign = 0;
    if (*body == '+' || *body == '-')
        sign = *body++;
    for (const char *p = body; *p; ++p)
        if (!is_digit(*p) && *p != ',' && *p != '.') {
            std::memcpy(out, s, slen + 1);
            return 1;
        }
    char digits[numeral_text_capacity];
    int dn = 0, points = 0, before = -1;
    for (const char *p = body; *p; ++p) {
        if (*p == ',')
            continue;
        if (*p == '.') {
            if (++points > 1)
                return -1;
            // Both the count of integer digits and the index of the point in digits, as the point
            // is stored too; the copy of the tail relies on this.
            before = dn;
        }
        digits[dn++] = *p;
    }
    if (before < 0)
        before = dn;
    const int cap = numeral_text_capacity - 1;
    int len = 0;
    if (sign && put(out, len, cap, sign) != 1)
        return -1;
    bool wrote = false;
    // Groups of four counted back from the point: 兆 takes everything before
    // the last twelve digits.
    struct Group {
        int from, to;
        const char *unit;
    } groups[3] = {
        {0, before - 12, "兆"},
        {before - 12, before - 8, "億"},
        {before - 8, before - 4, "万"},
    };
    // For 12345678 before is 8: the first two ranges are empty and the third covers digits 0 to 3,
    // giving 1234万. A range of zeros writes neither digits nor unit.
    for (int g = 0; g < 3; ++g) {
        int from = groups[g].from < 0 ? 0 : groups[g].from;
        int to = groups[g].to;
        if (to <= from)
            continue;
        bool all_zero = true;
        for (int i = from; i < to; ++i)
            all_zero = all_zero && digits[i] == '0';
        if (all_zero)
            continue;
        if (put_text(out, len, cap, digits + from, to - from) != 1 ||
            put_text(out, len, cap, groups[g].unit, (int)std::strlen(groups[g].unit)) != 1)
            return -1;
        wrote = true;
    }
    // Leading zeros go, but one digit remains; a remaining 0 is written only when no unit precedes
    // it, so 10000 gives 1万 while 0 stays 0.
    int from = before - 4 < 0 ? 0 : before - 4;
    while (from < before - 1 && digits[from] == '0')
        ++from;
    if (from < before && !(digits[from] == '0' && wrote))
        if (put_text(out, len, cap, digits + from, before - from) != 1)
            return -1;
    if (put_text(out, len, cap, digits + before, dn - before) != 1)
        return -1;
    return finish(out, len);
}

int numeral_add(const char *a, const char *b, char *out)
{
    int ai = integer_length(a), bi = integer_length(b);
    const char *af = a[ai] == '.' ? a + ai + 1 : "";
    const char *bf = b[bi] == '.' ? b + bi + 1 : "";
    int afl = (int)std::strlen(af), bfl = (int)std::strlen(bf);
    bool point = a[ai] == '.' || b[bi] == '.';
    int il = ai > bi ? ai : bi, fl = afl > bfl ? afl : bfl;
    // The leading 1 reserves a place for the final carry, so a sum at the limit is refused even if
    // no carry comes.
    int total = 1 + il + (point ? 1 + fl : 0);
    if (total > numeral_compose_limit)
        return -1;
    // Digits from the last fractional place to the first integer place.
    char res[numeral_compose_limit + 2];
    int pos = total;
    res[pos] = '\0';
    int carry = 0;
    // Places missing on one side count as 0. For 9.5 + 0.75 this yields 5, then 2 with carry 1;
    // the integer loop turns 9 into 0 with carry 1, and the result is 10.25.
    for (int i = fl - 1; i >= 0; --i) {
        int d = (i < afl ? af[i] - '0' : 0) + (i < bfl ? bf[i] - '0' : 0) + carry;
        res[--pos] = (char)('0' + d % 10);
        carry = d / 10;
    }
    if (point)
        res[--pos] = '.';
    for (int i = 0; i < il; ++i) {
        int x = ai - 1 - i, y = bi - 1 - i;
        int d = (x >= 0 ? a[x] - '0' : 0) + (y >= 0 ? b[y] - '0' : 0) + carry;
        res[--pos] = (char)('0' + d % 10);
        carry = d / 10;
    }
    if (carry)
        res[--pos] = '1';
    // Both inputs have been read by now, so out may be the same buffer as a or b.
    std::strcpy(out, res + pos);
    return 1;
}

int numeral_times_ten(char *buf, int k)
{
    int n = (int)std::strlen(buf);
    if (k < 0 || n + k >= numeral_compose_limit)
        return -1;
    // A step lengthens the text by at most one character, which is why the check on n + k
    // suffices. 1.5 becomes 15 with a closing point, and the next step turns that point into 0,
    // giving 150.
    for (int step = 0; step < k; ++step) {
        char *dot = std::strchr(buf, '.');
        if (!dot) {
            buf[n++] = '0';
            buf[n] = '\0';
        } else if (dot[1] == '\0') {
            *dot = '0';
        } else {
            dot[0] = dot[1];
            dot[1] = '.';
        }
    }
    return 1;
}

int numeral_greater(const char *a, const char *b)
{
    // An empty a is never greater; against an empty b, a is greater when it has an integer part.
    if (!*a || !*b)
        return !*b && *a ? integer_length(a) > 0 : 0;
    int ai = integer_length(a), bi = integer_length(b);
    if (ai != bi)
        return ai > bi;
    // With integer parts of equal length the character order is the numeric order: 12.5 beats
    // 12.45 at the first decimal. Leading zeros count towards the length, so 007 would beat 42.
    return std::strcmp(a, b) > 0;
}
