/*
 * Converts text between character sets with iconv and gives the importer its UTF-8 character tests
 * and line reading. The conversions all end in one routine that either fills the output completely
 * or leaves it empty. The two fixed directions keep their converters open in shared state until a
 * reset, so they are to be called from one thread at a time. The character tests decode a single
 * code point and compare ranges, and the whole-text tests walk the string with them.
 */
#include "tools/zembrik-import/text_codec.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <sstream>

namespace {

struct CodecState {
    iconv_t euc_to_utf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t utf8_to_sjis = reinterpret_cast<iconv_t>(-1);
};
CodecState codec;

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Neither a bad sequence nor a cut-off last character gives partial output. `in` must not view
// `out`, which is cleared before the input is read.
int run_iconv(iconv_t cd, std::string_view in, std::string &out)
{
    out.clear();
    // Puts the converter back in its initial state, since a cached one may have stopped in the
    // middle of an earlier text.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The buffer never grows: running out of room makes iconv fail, which counts as a failed
    // conversion.
    std::string buf(in.size() * 4 + 16, '\0');
    char *src = const_cast<char *>(in.data());
    size_t src_left = in.size();
    char *dst = buf.data();
    size_t dst_left = buf.size();
    while (src_left > 0) {
        if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
            out.clear();
            return -1;
        }
    }
    // Writes out whatever the converter still holds back; `out` is still empty if this fails.
    if (iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1))
        return -1;
    out.assign(buf.data(), buf.size() - dst_left);
    return 1;
}

// Opens the converter on first use and keeps it in `cd`. A failed open leaves the marker there, so
// the next call tries again.
int cached_convert(iconv_t &cd, const char *from, const char *to, std::string_view in,
                   std::string &out)
{
    if (cd == kNoConverter)
        cd = iconv_open(to, from);
    if (cd == kNoConverter) {
        out.clear();
        return -1;
    }
    return run_iconv(cd, in, out);
}

// Length of the UTF-8 character that starts with byte b (1 for stray bytes).
int utf8_len(unsigned char b)
{
    if (b < 0xC0)
        return 1;
    if (b < 0xE0)
        return 2;
    if (b < 0xF0)
        return 3;
    return 4;
}

// Decodes the first character only; empty or cut-off text gives 0, which lies in none of the
// classes below. For あ (E3 81 82) the mask leaves 3, then 0xC1, then 0x3042.
unsigned code_point(std::string_view ch)
{
    if (ch.empty())
        return 0;
    unsigned char b = ch[0];
    int n = utf8_len(b);
    if (static_cast<int>(ch.size()) < n)
        return 0;
    if (n == 1)
        return b;
    unsigned cp = b & (0xFF >> (n + 1));
    for (int i = 1; i < n; i++)
        cp = (cp << 6) | (static_cast<unsigned char>(ch[i]) & 0x3F);
    return cp;
}

}  // namespace

int codec_convert(const char *from, const char *to, std::string_view in, std::string &out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == kNoConverter) {
        out.clear();
        return -1;
    }
    int rc = run_iconv(cd, in, out);
    iconv_close(cd);
    return rc;
}

int codec_eucjp_to_utf8(std::string_view in, std::string &out)
{
    return cached_convert(codec.euc_to_utf8, "EUC-JP", "UTF-8", in, out);
}

int codec_utf8_to_sjis(std::string_view in, std::string &out)
{
    return cached_convert(codec.utf8_to_sjis, "UTF-8", "CP932", in, out);
}

// Also 0 when the converter cannot be opened.
int codec_fits_sjis(std::string_view utf8)
{
    std::string tmp;
    return codec_utf8_to_sjis(utf8, tmp) == 1 ? 1 : 0;
}

void codec_reset()
{
    if (codec.euc_to_utf8 != kNoConverter)
        iconv_close(codec.euc_to_utf8);
    if (codec.utf8_to_sjis != kNoConverter)
        iconv_close(codec.utf8_to_sjis);
    // Restores the markers, so that the next conversion reopens instead of using a closed
    // converter.
    codec = CodecState{};
}

std::string_view utf8_last(std::string_view s)
{
    if (s.empty())
        return s;
    size_t i = s.size() - 1;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte.
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        i--;
    return s.substr(i);
}

std::string_view utf8_first(std::string_view s)
{
    size_t n = s.empty() ? 0 : 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        n++;
    return s.substr(0, n);
}

std::string_view utf8_drop_last(std::string_view s)
{
    return s.substr(0, s.size() - utf8_last(s).size());
}

int utf8_count(std::string_view s)
{
    int n = 0;
    for (unsigned char b : s)
        if ((b & 0xC0) != 0x80)
            n++;
    return n;
}

bool utf8_is_hiragana(std::string_view ch)
{
    unsigned cp = code_point(ch);
    return cp >= 0x3041 && cp <= 0x309F;
}

bool utf8_is_katakana(std::string_view ch)
{
    unsigned cp = code_point(ch);
    // The first range holds ・ and ー, the second the half-width forms.
    return (cp >= 0x30A0 && cp <= 0x30FF) || (cp >= 0xFF66 && cp <= 0xFF9F);
}

bool utf8_is_kanji(std::string_view ch)
{
    unsigned cp = code_point(ch);
    return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || cp == 0x3005 /* 々 */ || cp == 0x3006 /* 〆 */;
}

namespace {
// Stops at the first character `f` refuses. Empty text gives true, so callers that need a
// character test for it themselves.
template <class F>
bool each_char(std::string_view s, F f)
{
    size_t i = 0;
    while (i < s.size()) {
        int n = utf8_len(static_cast<unsigned char>(s[i]));
        if (!f(s.substr(i, n)))
            return false;
        i += n;
    }
    return true;
}
bool is_jchar(std::string_view ch)
{
    return utf8_is_hiragana(ch) || utf8_is_katakana(ch) || utf8_is_kanji(ch);
}
}  // namespace

bool utf8_is_japanese(std::string_view s)
{
    return !s.empty() && each_char(s, [](std::string_view ch) { return is_jchar(ch); });
}

bool utf8_has_japanese(std::string_view s)
{
    // The test is inverted twice: the walk breaks off at the first Japanese character.
    return !each_char(s, [](std::string_view ch) { return !is_jchar(ch); });
}

bool utf8_all_katakana(std::string_view s)
{
    return !s.empty() && each_char(s, [](std::string_view ch) { return utf8_is_katakana(ch); });
}

int read_whole_file(const std::string &path, std::string &data, std::string &err)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": cannot open";
        return -1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    data = ss.str();
    return 1;
}

int read_list_lines(const std::string &path, std::string &err,
                    const std::function<int(const std::string &where, std::string_view line)> &take)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": cannot open";
        return -1;
    }
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        // Skipped lines count too, so the reported number matches the file.
        line_no++;
        std::string_view t = trim_blanks(line);
        if (t.empty() || t[0] == '#')
            continue;
        // The view points into `line`, which the next read overwrites, so `take` must copy what it
        // keeps.
        if (take(path + ":" + std::to_string(line_no) + ": ", t) != 1)
            return -1;
    }
    return 1;
}

std::string_view trim_blanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // A CR is cut only at the end, where CRLF files leave it.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}
