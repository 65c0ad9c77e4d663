// English text between the world outside and the engine's Shift-JIS text,
// one routine for every program that takes a user's text.  Going in, every
// character gets its closest Shift-JIS form, control characters (NUL and a
// CR that ends no line among them) become spaces and bytes that are not
// UTF-8 read as U+FFFD.  Tokens that are not words (URLs, e-mail addresses, file paths and
// names, amounts with a currency sign, code-like tokens) and characters with
// no Shift-JIS form are held out: each is replaced by a placeholder that the
// engine takes as one unknown noun and copies through, and coming out each
// placeholder gives back the held text where the translation put it.  An
// amount with the sign of a known currency before its number ($40, €5) is
// not held: the engine gets the number and the currency's word (40 dollars).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Held texts a text may have (placeholders end in two letters); the rest of
// its non-words are passed on to the engine as they are.
constexpr int EDGE_HELD_CAPACITY = 26 * 26;

// A held text stood against a letter or digit before (after) it; the engine's
// text sets its placeholder off with a space there, which the answer drops.
constexpr int EDGE_GLUED_BEFORE = 1;
constexpr int EDGE_GLUED_AFTER = 2;

// Something of the input that did not reach the engine as it stood.
struct EdgeProblem {
    int line;          // from 1
    std::string what;  // e.g. "byte 0xFF is not UTF-8 (read as U+FFFD)"
};

struct EdgeLine {
    std::string utf8;               // the text as read: valid UTF-8, controls as spaces
    std::string sjis;               // the engine's text
    std::vector<std::string> held;  // UTF-8 texts held out, in line order
    std::vector<int> glue;          // per held text: EDGE_GLUED_* bits
    char stem[4];                   // placeholder i is stem + two letters of i
    int bad_bytes;                  // bytes that were not UTF-8
    std::vector<EdgeProblem> problems;
};

// Reads one UTF-8 line (without its line end) for the engine.
void edge_text_in(std::string_view utf8, EdgeLine &line);

// Reads a whole UTF-8 text: its line ends (LF or CR LF) stay line ends, "\n"
// in the engine's text; everything else as edge_text_in reads a line.
void edge_text_in_lines(std::string_view utf8, EdgeLine &text);

// Whether the bytes of a file are to be read as Unicode: they begin with
// a byte-order mark, or they are well-formed UTF-8 with some byte above
// 0x7F.  Any other file is the system's Shift-JIS.
bool edge_is_unicode_text(std::string_view bytes);

// The held texts that have no Shift-JIS form, by line ("U+1F600"): what a
// store of Shift-JIS text cannot keep (edge_text_out_sjis gives "?").
std::vector<EdgeProblem> edge_unkept(const EdgeLine &text);

// A Shift-JIS text (what a client of the server's link sends) read as
// edge_text_in_lines reads its UTF-8 form: 1, or -1 (text.sjis empty) when
// the bytes are not Shift-JIS.
int edge_text_in_sjis(std::string_view sjis, EdgeLine &text);

// The bytes of a text file or stream as UTF-8: a UTF-8 byte-order mark is
// dropped, one of UTF-16 (either order) makes the rest UTF-16.  1, or -1
// with the reason in why when UTF-16 text does not decode.
int edge_decode(std::string_view bytes, std::string &utf8, std::string &why);

// The engine's Shift-JIS answer in UTF-8, the held texts in place of their
// placeholders; a held text whose placeholder the answer lost is appended.
std::string edge_text_out(std::string_view sjis, const EdgeLine &line);

// A part of an answer or of the engine's text (a sentence, a word) in
// UTF-8: the held texts it holds in place, nothing appended.
std::string edge_text_out_part(std::string_view sjis, const EdgeLine &line);

// The whole answer in Shift-JIS: the held texts in their Shift-JIS form (a text
// read by edge_text_in_sjis has one), "?" for a character without.
std::string edge_text_out_sjis(std::string_view sjis, const EdgeLine &line);

// Whether a token (without surrounding punctuation) is kept verbatim.
bool edge_is_verbatim_token(std::string_view token);

// The bytes of which every verbatim shape holds one: the URL's ':' and the
// dot of "www." and of a dotted name, a path's slashes and drive colon, the
// signs of an amount (a currency sign is one of them or not ASCII), and the
// code characters.  A token without any is a word, decided in one pass
// (edge_is_verbatim_token is false for it).
struct EdgeVerbatimBytes {
    bool of[256] = {};
    constexpr EdgeVerbatimBytes()
    {
        for (const char *p = ".:/\\%$_=<>{}[]|`^~#+&*@"; *p; ++p)
            of[static_cast<unsigned char>(*p)] = true;
        for (int c = 0x80; c < 256; ++c)
            of[c] = true;
    }
};
inline constexpr EdgeVerbatimBytes edge_verbatim_bytes;
