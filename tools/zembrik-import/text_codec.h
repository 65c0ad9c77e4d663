// Character-set conversion and UTF-8 helpers of the importer.  The importer
// works on UTF-8 text inside; the package files come in EUC-JP (edict) and
// UTF-8 (freedict, WordNet), and every Japanese text that reaches the
// dictionary must have a Shift-JIS (CP932) form.
#pragma once
#include <functional>
#include <string>
#include <string_view>

// Converts `in` from the character set `from` to `to` with iconv.  Returns 1
// and fills `out`, or -1 when the text holds a sequence that cannot be
// converted (then `out` is empty).
int codec_convert(const char *from, const char *to, std::string_view in, std::string &out);

// EUC-JP to UTF-8 and UTF-8 to Shift-JIS (CP932); 1 or -1 as above.
int codec_eucjp_to_utf8(std::string_view in, std::string &out);
int codec_utf8_to_sjis(std::string_view in, std::string &out);

// 1 when the UTF-8 text has a Shift-JIS form, else 0.
int codec_fits_sjis(std::string_view utf8);

// Closes the cached converters (tests call it between cases; optional).
void codec_reset();

// UTF-8 helpers.  utf8_last returns the last character of the text (empty for
// an empty text), utf8_first its first; utf8_drop_last the text without the
// last.
std::string_view utf8_last(std::string_view s);
std::string_view utf8_first(std::string_view s);
std::string_view utf8_drop_last(std::string_view s);
int utf8_count(std::string_view s);  // number of characters

// Character classes of one UTF-8 character.
bool utf8_is_hiragana(std::string_view ch);
bool utf8_is_katakana(std::string_view ch);  // includes the long-vowel mark
bool utf8_is_kanji(std::string_view ch);
bool utf8_is_japanese(std::string_view s);   // every character kana, kanji or 々/ー
bool utf8_has_japanese(std::string_view s);  // at least one such character
bool utf8_all_katakana(std::string_view s);  // a loanword written in katakana

// Reads a whole file; 1, or -1 with `err` "<path>: cannot open".
int read_whole_file(const std::string &path, std::string &data, std::string &err);

// Reads a hand-written list: every line that is neither blank nor a "#"
// comment goes, trimmed, to `take` with its place "<path>:<line>: ", and
// `take` answers 1, or -1 with `err` set.  1, or -1 with `err` ("<path>:
// cannot open", or what `take` said) at the first refusal.
int read_list_lines(
    const std::string &path, std::string &err,
    const std::function<int(const std::string &where, std::string_view line)> &take);

// The text without leading and trailing blanks, tabs and CRs.
std::string_view trim_blanks(std::string_view s);

// Returns the UTF-8 literal as plain chars (literals are written u8"...").
inline std::string_view u8v(const char8_t *s)
{
    return std::string_view(reinterpret_cast<const char *>(s));
}
