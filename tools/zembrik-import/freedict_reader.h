// Reader of the freedict English-Japanese dictionary in dictd form: an index
// file of lines "headword TAB offset TAB length" (offset and length in
// dictd's base-64 digits) and the data file the offsets point into.  Each
// entry is a header line "headword /pron/ ... <pos>", then per sense a line
// of translations ("1. 本, 書籍") and a line of English gloss.  The data
// file must be given uncompressed (the build unpacks the .dz file).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FreedictSense {
    std::vector<std::string> translations;  // Japanese, in the order given
    std::string gloss;                      // the English explanation, may be empty
};

struct FreedictEntry {
    std::string headword;
    std::string pos;  // the tag between < >: "n", "v", "adj", "adv", "pn" ...
    std::vector<FreedictSense> senses;
};

// Decodes a dictd base-64 number; -1 for a character outside the alphabet.
long long freedict_b64(std::string_view digits);

// Parses the text of one entry.  1 with `out`, or -1 without a header line.
int freedict_parse_entry(std::string_view text, FreedictEntry &out);

// Calls `entry` with the offset and the text of every entry the index names
// (the "00database..." entries are skipped; an entry listed under several
// headwords comes once for each).  1, or -1 with `err` naming the file and line.
int freedict_each_entry(const std::string &index_path, const std::string &dict_path,
                        const std::function<void(long long, std::string_view)> &entry,
                        std::string &err);

// Reads every entry the index names (the "00database..." entries are
// skipped).  1, or -1 with `err` naming the file and line.
int freedict_read(const std::string &index_path, const std::string &dict_path,
                  std::vector<FreedictEntry> &out, std::string &err);
