// Text helpers and nested brace texts.
#include "core/text_helpers.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/bytes.h"

// Searches, hashes and copies C strings, and reads and edits nested texts made of "key.{...}"
// entries. braces_get_value looks up top-level entries only, through braces_find_key, while
// braces_set_value follows a dotted path inward with find_entry and matching_close. The edit is
// assembled in a separate string and copied out last, so out may be the same buffer as text.
int text_find_pos(const char *text, const char *pattern)
{
    if (!text || !*text || !pattern)
        return -1;
    const char *p = strstr(text, pattern);
    return p ? static_cast<int>(p - text) : -1;
}

// Positions count from 1 here, unlike text_find_pos, which leaves 0 free to mean absent.
int text_char_pos(const char *text, int ch)
{
    if (!text)
        return 0;
    for (int i = 0; text[i]; i++)
        if (static_cast<unsigned char>(text[i]) == (ch & 0xFF))
            return i + 1;
    return 0;
}

void text_reverse(char *text)
{
    if (!text)
        return;
    // j is one past the byte to swap, so an empty text gives j = 0 and ends the loop at once, with
    // no unsigned underflow.
    for (size_t i = 0, j = strlen(text); i + 1 < j; i++, j--) {
        char c = text[i];
        text[i] = text[j - 1];
        text[j - 1] = c;
    }
}

const char *text_search(const char *text, const char *pattern)
{
    return text && pattern ? strstr(text, pattern) : nullptr;
}

const char *text_search_end(const char *text, const char *pattern)
{
    const char *p = text_search(text, pattern);
    return p ? p + strlen(pattern) : nullptr;
}

// The weight falls by a factor of 5 per byte and reaches 0 after twelve, so later bytes do not
// affect the result. Bytes above 0x7F count as negative, and the sum wraps at 32 bits: "A" with n
// = 100 gives 65 * 100000001 = 6500000065, wrapped to 2205032769, hence 69.
int text_hash(const char *text, int n)
{
    if (!text || n <= 0)
        return 0;
    uint32_t sum = 0;
    uint32_t w = 100000000;
    for (const char *p = text; *p && w > 0; p++, w /= 5)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)) *
                                     static_cast<int64_t>(w + 1));
    return static_cast<int>(sum % static_cast<uint32_t>(n));
}

void byte_copy(void *dst, const void *src, int n)
{
    if (n > 0)
        memmove(dst, src, static_cast<size_t>(n));
}

int bytes_differ(const void *a, const void *b, int n)
{
    return n > 0 && memcmp(a, b, static_cast<size_t>(n)) != 0 ? 1 : 0;
}

// A rejected byte gives -1, which is also true in a condition, so callers must test the sign.
int is_printable_char(int c) { return c > ' ' && c < 0x7F ? 1 : -1; }

namespace {

// In Shift-JIS the second byte of a character can have the code of "{" or "}"; stepping over both
// bytes keeps it from being counted as a brace.
inline size_t char_len(const std::string &s, size_t i)
{
    return is_sjis_lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// Index of the "}" that closes the "{" at open, or npos.
size_t matching_close(const std::string &s, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < s.size(); i += char_len(s, i)) {
        if (s[i] == '{')
            depth++;
        else if (s[i] == '}' && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// The entry "key." at depth 0 of s[begin, end) that follows a "," or "#"
// (inside an entry's braces also one that starts them); npos when absent.
size_t find_entry(const std::string &s, size_t begin, size_t end, const std::string &key, bool top)
{
    int depth = 0;
    for (size_t i = begin; i < end; i += char_len(s, i)) {
        char c = s[i];
        // At the top level an entry needs a separator before it, so "a" is found in "#a.{1}" but
        // not in "a.{1}".
        bool starts = depth == 0 &&
                      ((!top && i == begin) || (i > begin && (s[i - 1] == ',' || s[i - 1] == '#')));
        // Requiring the dot right after the key keeps "ab" from matching the entry "abc.{1}".
        if (starts && s.compare(i, key.size(), key) == 0 && i + key.size() < end &&
            s[i + key.size()] == '.')
            return i;
        if (c == '{')
            depth++;
        else if (c == '}')
            depth--;
    }
    return std::string::npos;
}

}  // namespace

const char *braces_find_key(const char *text, const char *key)
{
    if (!text || !key)
        return nullptr;
    std::string s = text;
    size_t pos = find_entry(s, 0, s.size(), key, true);
    return pos == std::string::npos ? nullptr : text + pos;
}

int braces_get_value(const char *text, const char *key, char *out, int cap)
{
    const char *entry = braces_find_key(text, key);
    if (!entry)
        return -1;
    const char *start = entry + strlen(key) + 1;
    if (*start == '{')
        start++;
    // The value runs to the next "#" or the end of the text, less one byte for the closing brace:
    // in "#a.{xy}#b.{z}" the key "a" spans "xy}" and yields "xy".
    const char *end = strchr(start, '#');
    size_t len = end ? static_cast<size_t>(end - start) : strlen(start);
    if (len > 0)
        len--;
    if (len + 1 > static_cast<size_t>(cap))
        return -1;
    memcpy(out, start, len);
    out[len] = '\0';
    return static_cast<int>(len);
}

char *braces_set_value(const char *text, const char *value, const char *path, char *out, int cap)
{
    if (!text || !value || !path || !out)
        return nullptr;
    std::string s = text;
    std::string p = path;
    std::string result;
    if (p.empty()) {
        result = value;
    } else {
        size_t begin = 0, end = s.size();
        size_t key_start = 0;
        bool top = true;
        for (;;) {
            size_t dot = p.find('.', key_start);
            std::string key =
                p.substr(key_start, dot == std::string::npos ? std::string::npos : dot - key_start);
            size_t entry = find_entry(s, begin, end, key, top);
            if (entry == std::string::npos) {
                // The rest of the path is added where the search ended.
                std::string added = key + ".{";
                int opened = 1;
                // Each remaining path part opens one more level, and opened counts the braces to
                // close. Setting "a.b.c" to 5 in "#a.{x.{1}}" finds a, misses b, adds "b.{c.{5}}"
                // and gives "#a.{x.{1},b.{c.{5}}}".
                for (size_t k = dot; k != std::string::npos;) {
                    size_t next = p.find('.', k + 1);
                    added += p.substr(k + 1, next == std::string::npos ? std::string::npos
                                                                       : next - k - 1) +
                             ".{";
                    opened++;
                    k = next;
                }
                added += value + std::string(static_cast<size_t>(opened), '}');
                if (top)
                    result = s + "#" + added;
                else
                    result = s.substr(0, end) + (end > begin ? "," : "") + added + s.substr(end);
                break;
            }
            size_t open = entry + key.size() + 1;
            if (open >= s.size() || s[open] != '{')
                return nullptr;
            size_t close = matching_close(s, open);
            if (close == std::string::npos)
                return nullptr;
            if (dot == std::string::npos) {
                // Everything between the braces is replaced, nested entries included.
                result = s.substr(0, open + 1) + value + s.substr(close);
                break;
            }
            // The next key is sought only between this entry's braces, where an entry may also
            // stand first without a separator.
            begin = open + 1;
            end = close;
            top = false;
            key_start = dot + 1;
        }
    }
    // The size includes the NUL; when it exceeds cap, out is left untouched.
    if (result.size() + 1 > static_cast<size_t>(cap))
        return nullptr;
    memcpy(out, result.c_str(), result.size() + 1);
    return out;
}
