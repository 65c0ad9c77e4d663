#include "platform/edge_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sjis_closest.h"
#include "platform/sjis_lead.h"
#include "platform/text_convert.h"

namespace {

bool is_alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool starts_with_nocase(std::string_view s, const char *prefix)
{
    size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Currency signs: "$" and the Unicode currency block with the Latin-1 ones.
bool is_currency(char32_t c)
{
    return c == '$' || (c >= 0xA2 && c <= 0xA5) || (c >= 0x20A0 && c <= 0x20C0) || c == 0xFFE5 ||
           c == 0xFFE1;
}

// A currency sign next to a digit: "$5", "¥1000", "5€"; a percentage: "50%".
bool is_amount(std::string_view t)
{
    if (t.size() >= 2 && t.back() == '%' && is_digit(t[0]) &&
        t.substr(0, t.size() - 1).find_first_not_of("0123456789.,") == std::string_view::npos)
        return true;
    for (size_t at = 0; at < t.size();) {
        Utf8Char c = utf8_decode(t, at);
        if (c.length == 0)
            return false;
        size_t next = at + static_cast<size_t>(c.length);
        if (is_currency(c.code) &&
            ((next < t.size() && is_digit(t[next])) || (at > 0 && is_digit(t[at - 1]))))
            return true;
        at = next;
    }
    return false;
}

// name.ext, host.domain: dot-separated parts of letters, digits, '-' and
// '_', the last with a letter, and some part longer than one letter (so that
// "e.g" and "U.S" stay words).
bool is_dotted_name(std::string_view t)
{
    size_t parts = 0, longest = 0, part = 0;
    bool last_has_letter = false;
    for (size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == '.') {
            if (part == 0)
                return false;
            ++parts;
            longest = part > longest ? part : longest;
            if (i < t.size()) {
                part = 0;
                last_has_letter = false;
            }
            continue;
        }
        if (!is_alnum(t[i]) && t[i] != '-' && t[i] != '_')
            return false;
        last_has_letter = last_has_letter || is_alpha(t[i]);
        ++part;
    }
    return parts >= 2 && longest >= 2 && last_has_letter;
}

bool is_path(std::string_view t)
{
    if (t.size() < 2)
        return false;
    if (t[0] == '/' || t.substr(0, 2) == "./" || t.substr(0, 2) == "~/" || t.substr(0, 3) == "../")
        return true;
    if (t.size() >= 3 && is_alpha(t[0]) && t[1] == ':' && (t[2] == '\\' || t[2] == '/'))
        return true;
    size_t slash = t.find_last_of("/\\");
    if (slash == std::string_view::npos || slash == 0)
        return false;
    // dir/file.ext, or more than one separator (a/b/c).
    size_t first = t.find_first_of("/\\");
    return first != slash || is_dotted_name(t.substr(slash + 1)) ||
           t.find('\\') != std::string_view::npos;
}

// Characters that do not occur inside English words.
bool has_code_character(std::string_view t)
{
    return t.find_first_of("_=<>{}[]|`^~#+&*\\@") != std::string_view::npos;
}

// Brackets and quotes, also the full-width ones of Japanese text.
bool is_opening(char32_t c)
{
    return c == '(' || c == '[' || c == '{' || c == '"' || c == '\'' || c == 0x201C ||
           c == 0x2018 || c == 0xAB || c == 0x300C || c == 0x300E || c == 0xFF08;
}

bool is_closing(char32_t c)
{
    return c == ')' || c == ']' || c == '}' || c == '"' || c == '\'' || c == '.' || c == ',' ||
           c == ';' || c == ':' || c == '!' || c == '?' || c == 0x201D || c == 0x2019 ||
           c == 0xBB || c == 0x3001 || c == 0x3002 || c == 0x300D || c == 0x300F || c == 0xFF09 ||
           c == 0xFF0C || c == 0xFF0E || c == 0xFF01 || c == 0xFF1F;
}

// The code point of the last character of s (s is valid UTF-8).
Utf8Char last_char(std::string_view s)
{
    size_t at = s.size();
    while (at > 0 && (static_cast<unsigned char>(s[at - 1]) & 0xC0) == 0x80)
        --at;
    return at > 0 ? utf8_decode(s, at - 1) : Utf8Char{0, 0};
}

void append_placeholder(EdgeLine &line, std::string_view text, int glue)
{
    int i = static_cast<int>(line.held.size());
    line.held.emplace_back(text);
    line.glue.push_back(glue);
    line.sjis += line.stem;
    line.sjis.push_back(static_cast<char>('a' + i / 26));
    line.sjis.push_back(static_cast<char>('a' + i % 26));
}

bool has_room(const EdgeLine &line)
{
    return static_cast<int>(line.held.size()) < EDGE_HELD_CAPACITY;
}

// Converts text that is not held as a whole character by character; runs of
// characters with no Shift-JIS form are held, set off by spaces from letters.
void convert_chars(EdgeLine &line, std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        // A run of ASCII is its own Shift-JIS form.
        size_t ascii = at;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80)
            ++ascii;
        if (ascii > at) {
            line.sjis.append(text.substr(at, ascii - at));
            at = ascii;
            continue;
        }
        Utf8Char c = utf8_decode(text, at);
        std::string_view one = text.substr(at, static_cast<size_t>(c.length));
        at += static_cast<size_t>(c.length);
        if (c.code < 0x80) {
            line.sjis.push_back(static_cast<char>(c.code));
            continue;
        }
        if (const char *form = sjis_closest_form(c.code)) {
            line.sjis += form;
            continue;
        }
        std::string sjis;
        if (utf8_to_sjis(one, sjis) == 1 && c.code != 0xFFFD) {
            line.sjis += sjis;
            continue;
        }
        size_t run_end = at;
        while (run_end < text.size()) {
            Utf8Char d = utf8_decode(text, run_end);
            std::string probe;
            if (d.code < 0x80 || sjis_closest_form(d.code) ||
                (utf8_to_sjis(text.substr(run_end, static_cast<size_t>(d.length)), probe) == 1 &&
                 d.code != 0xFFFD))
                break;
            run_end += static_cast<size_t>(d.length);
        }
        std::string_view run = text.substr(at - one.size(), run_end - (at - one.size()));
        at = run_end;
        if (!has_room(line)) {
            line.sjis += '?';
            int number = 1 + static_cast<int>(std::count(line.sjis.begin(), line.sjis.end(), '\n'));
            line.problems.push_back(
                {number, std::string(run) + " has no Shift-JIS form (read as ?)"});
            continue;
        }
        bool glued_before = !line.sjis.empty() && is_alnum(line.sjis.back());
        bool glued_after = at < text.size() && is_alnum(text[at]);
        if (glued_before)
            line.sjis.push_back(' ');
        append_placeholder(line, run,
                           (glued_before ? EDGE_GLUED_BEFORE : 0) |
                               (glued_after ? EDGE_GLUED_AFTER : 0));
        if (glued_after)
            line.sjis.push_back(' ');
    }
}

// The English word of a currency whose sign goes before its amount, or
// nullptr.
const char *currency_word(char32_t c)
{
    switch (c) {
    case '$':
    case 0xFF04:  // fullwidth dollar sign
        return "dollar";
    case 0xA3:
    case 0x20A4:
    case 0xFFE1:
        return "pound";
    case 0x20AC:
        return "euro";
    case 0xA5:
    case 0xFFE5:
        return "yen";
    default:
        return nullptr;
    }
}

// Digits with commas between groups or one point (40, 4,000, 2.50).
bool is_plain_number(std::string_view t)
{
    return !t.empty() && is_digit(t.front()) && is_digit(t.back()) &&
           t.find_first_not_of("0123456789.,") == std::string_view::npos &&
           std::count(t.begin(), t.end(), '.') <= 1;
}

// The currency's word of an amount with the sign of a known currency before
// it ($40, €5, £1,200), its number in *number; else nullptr.
const char *amount_word(std::string_view core, std::string_view *number)
{
    Utf8Char sign = utf8_decode(core, 0);
    const char *word = sign.length > 0 ? currency_word(sign.code) : nullptr;
    if (!word)
        return nullptr;
    *number = core.substr(static_cast<size_t>(sign.length));
    return is_plain_number(*number) ? word : nullptr;
}

// The length of a multiplier word (million, billion, trillion) that begins
// text and ends at a blank, a closing mark or the end, else 0.
size_t multiplier_at(std::string_view text)
{
    for (std::string_view m : {"million", "billion", "trillion"}) {
        if (text.substr(0, m.size()) != m)
            continue;
        if (text.size() == m.size() || text[m.size()] == ' ' || text[m.size()] == '\n' ||
            is_closing(static_cast<unsigned char>(text[m.size()])))
            return m.size();
    }
    return 0;
}

// Converts one token; `rest` is the text after it.  Returns the bytes of
// rest taken with the token (the multiplier of an amount: $3 million).
size_t convert_token(EdgeLine &line, std::string_view token, std::string_view rest)
{
    size_t begin = 0, end = token.size();
    while (begin < end) {
        Utf8Char c = utf8_decode(token, begin);
        if (!is_opening(c.code))
            break;
        begin += static_cast<size_t>(c.length);
    }
    while (end > begin) {
        Utf8Char c = last_char(token.substr(0, end));
        if (!is_closing(c.code))
            break;
        end -= static_cast<size_t>(c.length);
    }
    std::string_view core = token.substr(begin, end - begin);
    // An amount of a known currency goes in as the number and the
    // currency's word ("40 dollars"), which the engine reads as any amount
    // (40ドル).
    // A multiplier after the amount comes before the currency's word
    // ("300 million dollars").
    std::string_view number;
    if (const char *word = amount_word(core, &number)) {
        size_t taken = 0, multiplier = 0;
        if (end == token.size() && !rest.empty() && rest[0] == ' ')
            multiplier = multiplier_at(rest.substr(1));
        convert_chars(line, token.substr(0, begin));
        line.sjis.append(number);
        if (multiplier > 0) {
            line.sjis += ' ';
            line.sjis.append(rest.substr(1, multiplier));
            taken = 1 + multiplier;
        }
        line.sjis += ' ';
        line.sjis += word;
        if ((number != "1" || multiplier > 0) && std::strcmp(word, "yen") != 0)
            line.sjis += 's';
        convert_chars(line, token.substr(end));
        return taken;
    }
    if (core.empty() || !edge_is_verbatim_token(core) || !has_room(line)) {
        convert_chars(line, token);
        return 0;
    }
    convert_chars(line, token.substr(0, begin));
    append_placeholder(line, core, 0);
    convert_chars(line, token.substr(end));
    return 0;
}

// A placeholder stem that the line does not hold.  A capital inside the
// stem keeps the engine from reading the placeholder as a name, which it
// would spell in katakana.
void choose_stem(EdgeLine &line)
{
    static const char *const stems[] = {"ZqX", "ZqJ", "ZvQ", "XqZ", "QzV"};
    std::string lower = line.utf8;
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const char *s : stems) {
        std::strcpy(line.stem, s);
        std::string needle = s;
        for (char &c : needle)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (lower.find(needle) == std::string::npos)
            return;
    }
}

// The number of the placeholder at text[at], or -1.
int placeholder_at(std::string_view text, size_t at, const EdgeLine &line)
{
    size_t n = std::strlen(line.stem);
    if (text.size() - at < n + 2 || text.compare(at, n, line.stem) != 0)
        return -1;
    char a = text[at + n], b = text[at + n + 1];
    if (a < 'a' || a > 'z' || b < 'a' || b > 'z')
        return -1;
    int i = (a - 'a') * 26 + (b - 'a');
    return i < static_cast<int>(line.held.size()) ? i : -1;
}

// The bytes of the Shift-JIS character at text[at].
size_t sjis_step(std::string_view text, size_t at)
{
    unsigned char b = static_cast<unsigned char>(text[at]);
    return sjis_lead(b) && at + 1 < text.size() ? 2 : 1;
}

// The answer with each placeholder replaced by its form; the blank the
// engine's text set between a glued held text and its neighbour goes.  A
// held text the answer lost is appended when asked.  In Shift-JIS a
// placeholder is sought only where a character begins.
std::string restore(std::string_view text, bool sjis, bool append_lost, const EdgeLine &line,
                    const std::vector<std::string> &forms)
{
    // Without held texts no placeholder can be found and none was lost.
    if (line.held.empty())
        return std::string(text);
    std::string out;
    std::vector<bool> seen(forms.size(), false);
    for (size_t at = 0; at < text.size();) {
        int i = placeholder_at(text, at, line);
        if (i < 0) {
            size_t step = sjis ? sjis_step(text, at) : 1;
            out.append(text.substr(at, step));
            at += step;
            continue;
        }
        seen[static_cast<size_t>(i)] = true;
        if ((line.glue[static_cast<size_t>(i)] & EDGE_GLUED_BEFORE) && !out.empty() &&
            out.back() == ' ')
            out.pop_back();
        out += forms[static_cast<size_t>(i)];
        at += std::strlen(line.stem) + 2;
        if ((line.glue[static_cast<size_t>(i)] & EDGE_GLUED_AFTER) && at < text.size() &&
            text[at] == ' ')
            ++at;
    }
    // Lost texts go before the line ends that close the answer.
    size_t tail = out.size();
    while (tail > 0 && (out[tail - 1] == '\n' || out[tail - 1] == '\r'))
        --tail;
    std::string lost;
    for (size_t i = 0; append_lost && i < forms.size(); ++i)
        if (!seen[i])
            lost += " " + forms[i];
    return out.insert(tail, lost);
}

// A line end of the text at in[at]: its length (LF 1, CR LF 2), else 0.
size_t line_end_at(std::string_view in, size_t at)
{
    if (in[at] == '\n')
        return 1;
    return in[at] == '\r' && at + 1 < in.size() && in[at + 1] == '\n' ? 2 : 0;
}

void note_bad_byte(EdgeLine &line, int number, unsigned char byte)
{
    ++line.bad_bytes;
    char what[64];
    std::snprintf(what, sizeof what, "byte 0x%02X is not UTF-8 (read as U+FFFD)", byte);
    line.problems.push_back({number, what});
}

// Valid UTF-8 with controls as spaces; line ends kept as "\n" when asked.
void normalise(std::string_view in, EdgeLine &line, bool keep_lines)
{
    int number = 1;
    for (size_t at = 0; at < in.size();) {
        size_t end = keep_lines ? line_end_at(in, at) : 0;
        if (end > 0) {
            line.utf8.push_back('\n');
            ++number;
            at += end;
            continue;
        }
        // A run of printable ASCII goes in as it is.
        size_t plain = at;
        while (plain < in.size() && in[plain] >= 0x20 && in[plain] < 0x7F)
            ++plain;
        if (plain > at) {
            line.utf8.append(in.substr(at, plain - at));
            at = plain;
            continue;
        }
        unsigned char b = static_cast<unsigned char>(in[at]);
        if (b < 0x80) {
            line.utf8.push_back(b < 0x20 || b == 0x7F ? ' ' : static_cast<char>(b));
            ++at;
            continue;
        }
        Utf8Char c = utf8_decode(in, at);
        if (c.length == 0) {
            note_bad_byte(line, number, static_cast<unsigned char>(in[at]));
            utf8_append(line.utf8, 0xFFFD);
            ++at;
            continue;
        }
        if (c.code < 0x20 || c.code == 0x7F || (c.code >= 0x80 && c.code < 0xA0))
            line.utf8.push_back(' ');
        else
            line.utf8.append(in.substr(at, static_cast<size_t>(c.length)));
        at += static_cast<size_t>(c.length);
    }
}

constexpr const EdgeVerbatimBytes &verbatim_bytes = edge_verbatim_bytes;

void read_text(std::string_view in, EdgeLine &line, bool keep_lines)
{
    line.utf8.clear();
    line.sjis.clear();
    line.held.clear();
    line.glue.clear();
    line.problems.clear();
    line.bad_bytes = 0;
    normalise(in, line, keep_lines);
    choose_stem(line);
    std::string_view text = line.utf8;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == ' ' || text[at] == '\n') {
            line.sjis.push_back(text[at]);
            ++at;
            continue;
        }
        size_t end = at;
        bool plain = true;
        for (; end < text.size() && text[end] != ' ' && text[end] != '\n'; ++end)
            plain = plain && !verbatim_bytes.of[static_cast<unsigned char>(text[end])];
        // A token of ASCII without any of those bytes is neither an amount
        // nor a verbatim text: convert_token would put it in as it is.
        if (plain) {
            line.sjis.append(text.substr(at, end - at));
            at = end;
            continue;
        }
        at = end + convert_token(line, text.substr(at, end - at), text.substr(end));
    }
}

int utf16_to_utf8(const char *order, std::string_view in, std::string &out)
{
    return text_recode("UTF-8", order, in, out);
}

}  // namespace

bool edge_is_verbatim_token(std::string_view t)
{
    if (t.size() < 2 || std::none_of(t.begin(), t.end(), [](char c) {
            return verbatim_bytes.of[static_cast<unsigned char>(c)];
        }))
        return false;
    if (t.find("://") != std::string_view::npos || starts_with_nocase(t, "www."))
        return true;
    if (is_amount(t) || is_path(t) || has_code_character(t))
        return true;
    return is_dotted_name(t);
}

void edge_text_in(std::string_view in, EdgeLine &line) { read_text(in, line, false); }

void edge_text_in_lines(std::string_view in, EdgeLine &text) { read_text(in, text, true); }

int edge_text_in_sjis(std::string_view sjis, EdgeLine &text)
{
    std::string utf8;
    if (sjis_to_utf8(sjis, utf8) != 1) {
        read_text("", text, true);
        return -1;
    }
    read_text(utf8, text, true);
    return 1;
}

bool edge_is_unicode_text(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" ||
        bytes.substr(0, 2) == "\xFE\xFF")
        return true;
    bool beyond_ascii = false;
    for (size_t at = 0; at < bytes.size();) {
        Utf8Char c = utf8_decode(bytes, at);
        if (c.length == 0)
            return false;
        beyond_ascii = beyond_ascii || c.code >= 0x80;
        at += static_cast<size_t>(c.length);
    }
    return beyond_ascii;
}

std::vector<EdgeProblem> edge_unkept(const EdgeLine &text)
{
    std::vector<EdgeProblem> unkept;
    int number = 1;
    std::string_view s = text.sjis;
    for (size_t at = 0; at < s.size();) {
        int i = placeholder_at(s, at, text);
        if (i < 0) {
            number += s[at] == '\n';
            at += sjis_step(s, at);
            continue;
        }
        std::string form, what;
        const std::string &held = text.held[static_cast<size_t>(i)];
        if (utf8_to_sjis(held, form) != 1)
            for (size_t k = 0; k < held.size();) {
                Utf8Char c = utf8_decode(held, k);
                char code[16];
                std::snprintf(code, sizeof code, "%sU+%04X", what.empty() ? "" : " ",
                              static_cast<unsigned>(c.code));
                what += code;
                k += c.length > 0 ? static_cast<size_t>(c.length) : 1;
            }
        if (!what.empty())
            unkept.push_back({number, what});
        at += std::strlen(text.stem) + 2;
    }
    return unkept;
}

int edge_decode(std::string_view bytes, std::string &utf8, std::string &why)
{
    why.clear();
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        utf8.assign(bytes.substr(3));
        return 1;
    }
    const char *order = bytes.substr(0, 2) == "\xFF\xFE"   ? "UTF-16LE"
                        : bytes.substr(0, 2) == "\xFE\xFF" ? "UTF-16BE"
                                                           : nullptr;
    if (!order) {
        utf8.assign(bytes);
        return 1;
    }
    if (utf16_to_utf8(order, bytes.substr(2), utf8) == 1)
        return 1;
    utf8.clear();
    why = std::string("the text starts with the byte-order mark of ") + order +
          " but is not well-formed " + order;
    return -1;
}

std::string edge_text_out(std::string_view sjis, const EdgeLine &line)
{
    return restore(sjis_to_utf8_lossy(sjis), false, true, line, line.held);
}

std::string edge_text_out_part(std::string_view sjis, const EdgeLine &line)
{
    return restore(sjis_to_utf8_lossy(sjis), false, false, line, line.held);
}

std::string edge_text_out_sjis(std::string_view sjis, const EdgeLine &line)
{
    std::vector<std::string> forms(line.held.size());
    for (size_t i = 0; i < forms.size(); ++i)
        if (utf8_to_sjis(line.held[i], forms[i]) != 1)
            forms[i] = "?";
    return restore(sjis, true, true, line, forms);
}
