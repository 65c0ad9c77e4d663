// One line of English between the UTF-8 world outside and the engine's
// Shift-JIS text.  Going in, every character gets its closest Shift-JIS form,
// control characters become spaces and bytes that are not UTF-8 read as
// U+FFFD.  Tokens that are not words (URLs, e-mail addresses, file paths and
// names, amounts with a currency sign, code-like tokens) and characters with
// no Shift-JIS form are held out: each is replaced by a placeholder that the
// engine takes as one unknown noun and copies through, and coming out each
// placeholder gives back the held text where the translation put it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Held texts a line may have; the rest of a line's non-words are passed on
// to the engine as they are.
constexpr int EDGE_HELD_CAPACITY = 64;

// A held text stood against a letter or digit before (after) it; the engine's
// text sets its placeholder off with a space there, which the answer drops.
constexpr int EDGE_GLUED_BEFORE = 1;
constexpr int EDGE_GLUED_AFTER = 2;

struct EdgeLine {
    std::string utf8;               // the line as read: valid UTF-8, controls as spaces
    std::string sjis;               // the engine's text
    std::vector<std::string> held;  // UTF-8 texts held out, in line order
    std::vector<int> glue;          // per held text: EDGE_GLUED_* bits
    char stem[4];                   // placeholder i is stem + two letters of i
    int bad_bytes;                  // bytes that were not UTF-8
};

// Reads one UTF-8 line (without its line end) for the engine.
void edge_text_in(std::string_view utf8, EdgeLine &line);

// The engine's Shift-JIS answer in UTF-8, the held texts in place of their
// placeholders; a held text whose placeholder the answer lost is appended.
std::string edge_text_out(std::string_view sjis, const EdgeLine &line);

// Whether a token (without surrounding punctuation) is kept verbatim.
bool edge_is_verbatim_token(std::string_view token);
