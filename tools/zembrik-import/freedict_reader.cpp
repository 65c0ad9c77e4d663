/*
 * Reads a dictionary made of an index and a data file and turns its text blocks into entries with
 * a headword, a part of speech and Japanese translations. freedict_each_entry walks the index,
 * decodes each offset and length with freedict_b64 and passes that slice of the data to a
 * callback. freedict_read supplies a callback that runs freedict_parse_entry and collects the
 * results. The parser works on views into the slice and copies what it keeps, so entries outlive
 * the loaded data.
 */
#include "tools/zembrik-import/freedict_reader.h"

#include <fstream>

#include "tools/zembrik-import/text_codec.h"

namespace {

std::string_view trim(std::string_view s) { return trim_blanks(s); }

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = nl + 1;
    }
    return lines;
}

// "12. rest" -> rest, with `numbered` set; other lines unchanged.
std::string_view strip_number(std::string_view line, bool &numbered)
{
    size_t i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        i++;
    // The dot must be followed by a blank, so "3.5 km" is not numbered, and neither is a bare
    // "2.".
    numbered = i > 0 && i + 1 < line.size() && line[i] == '.' && line[i + 1] == ' ';
    return numbered ? line.substr(i + 2) : line;
}

// "2." as it stands after an item when the next sense's number slipped in.
bool is_sense_tail(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        i++;
    return i > 0 && i + 1 == s.size() && s[i] == '.';
}

// Splits a translation line at commas and keeps the items written wholly in
// Japanese; a stray sense number glued to an item ("走る 2.") is cut off.
std::vector<std::string> translation_items(std::string_view line)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= line.size()) {
        size_t comma = line.find(',', start);
        if (comma == std::string_view::npos)
            comma = line.size();
        std::string_view item = trim(line.substr(start, comma - start));
        start = comma + 1;
        size_t blank = item.find(' ');
        if (blank != std::string_view::npos) {
            // An item with a blank survives only if the rest is a sense number: "走る 2." gives 走る,
            // while an item of two words is dropped whole. The other items of the line are
            // unaffected.
            if (!is_sense_tail(trim(item.substr(blank))))
                continue;
            item = trim(item.substr(0, blank));
        }
        if (utf8_is_japanese(item))
            items.emplace_back(item);
    }
    return items;
}

}  // namespace

// Most significant digit first: "BA" is 1 * 64 + 0 = 64. The limit of 8 digits keeps values below
// 2^48, so neither this nor the caller's sum of two can overflow. -1 marks an empty, overlong or
// invalid number.
long long freedict_b64(std::string_view digits)
{
    static const std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    long long v = 0;
    if (digits.empty() || digits.size() > 8)
        return -1;
    for (char c : digits) {
        size_t d = alphabet.find(c);
        if (d == std::string_view::npos)
            return -1;
        v = v * 64 + static_cast<long long>(d);
    }
    return v;
}

int freedict_parse_entry(std::string_view text, FreedictEntry &out)
{
    out = FreedictEntry{};
    std::vector<std::string_view> lines = split_lines(text);
    if (lines.empty() || trim(lines[0]).empty())
        return -1;
    std::string_view header = lines[0];
    size_t lt = header.rfind('<');
    size_t gt = header.rfind('>');
    if (lt != std::string_view::npos && gt != std::string_view::npos && gt > lt)
        out.pos = std::string(header.substr(lt + 1, gt - lt - 1));
    // The blank before the slash is required, so a headword like "and/or" stays whole. With
    // neither mark the entire header is the headword.
    size_t end = header.find(" /");
    if (end == std::string_view::npos)
        end = header.find(" <");
    out.headword = std::string(trim(header.substr(0, end)));
    if (out.headword.empty())
        return -1;

    // Looks through all lines first, since one numbered line changes how the others are read: then
    // only numbered lines are translations, otherwise only the line after the header is.
    bool any_numbered = false;
    for (size_t i = 1; i < lines.size(); i++) {
        bool numbered = false;
        strip_number(lines[i], numbered);
        if (numbered)
            any_numbered = true;
    }
    FreedictSense *current = nullptr;
    for (size_t i = 1; i < lines.size(); i++) {
        bool numbered = false;
        std::string_view rest = strip_number(lines[i], numbered);
        bool is_translation = any_numbered ? numbered : i == 1;
        if (is_translation) {
            // The sense is added even if no item was kept, so its gloss still has a place to go.
            out.senses.push_back(FreedictSense{translation_items(rest), ""});
            // Taken anew after each push_back, which may move the senses in memory.
            current = &out.senses.back();
        } else if (current && current->gloss.empty() && !trim(rest).empty()) {
            // Only the first non-blank line after a translation becomes its gloss; later ones are
            // ignored, as are lines before the first sense.
            current->gloss = std::string(trim(rest));
        }
    }
    return 1;
}

int freedict_each_entry(const std::string &index_path, const std::string &dict_path,
                        const std::function<void(long long, std::string_view)> &entry,
                        std::string &err)
{
    std::string data;
    if (read_whole_file(dict_path, data, err) != 1)
        return -1;
    // The casts matter where char is signed: 0x8B would be negative there and never match.
    if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1F &&
        static_cast<unsigned char>(data[1]) == 0x8B) {
        err = dict_path + ": compressed data file; give the unpacked file";
        return -1;
    }
    std::ifstream index_in(index_path, std::ios::binary);
    if (!index_in) {
        err = index_path + ": cannot open";
        return -1;
    }
    std::string line;
    int line_no = 0;
    while (std::getline(index_in, line)) {
        line_no++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.compare(0, 10, "00database") == 0)
            continue;
        size_t t1 = line.find('\t');
        // A missing first tab carries over into t2, so the one test below covers both.
        size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos) {
            err = index_path + ":" + std::to_string(line_no) + ": expected three fields";
            return -1;
        }
        long long off = freedict_b64(std::string_view(line).substr(t1 + 1, t2 - t1 - 1));
        // Takes the rest of the line, so a fourth field makes the number invalid and stops the
        // read.
        long long len = freedict_b64(std::string_view(line).substr(t2 + 1));
        // Checked here because substr would throw for an offset past the end and silently shorten
        // a length that is too long.
        if (off < 0 || len < 0 || static_cast<unsigned long long>(off + len) > data.size()) {
            err = index_path + ":" + std::to_string(line_no) + ": bad offset or length";
            return -1;
        }
        // The view points into `data`, which is gone when this function returns, so a callback
        // must copy what it keeps. Entries before a bad index line have already been delivered
        // when -1 is returned.
        entry(off, std::string_view(data).substr(off, len));
    }
    return 1;
}

int freedict_read(const std::string &index_path, const std::string &dict_path,
                  std::vector<FreedictEntry> &out, std::string &err)
{
    FreedictEntry entry;
    return freedict_each_entry(
        index_path, dict_path,
        [&](long long, std::string_view text) {
            // Blocks that do not parse are left out without an error or a count. Moving from
            // `entry` is fine, as the parser resets it first.
            if (freedict_parse_entry(text, entry) == 1)
                out.push_back(std::move(entry));
        },
        err);
}
