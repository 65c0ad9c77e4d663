/*
 * Scores the bracketed frequency marks of dictionary headlines and keeps the best score for each
 * pair of written form and reading. jmdict_read passes the first line of an entry to
 * jmdict_parse_headline, which cuts it into forms, parts the kana ones from the written ones and
 * fills by_pair. jmdict_priority later finds a score with a key built in the same way. Both sides
 * must agree on that key (written, tab, reading, or the kana word and a bare tab), since a
 * mismatch looks just like a score of 0.
 */
#include "tools/zembrik-import/jmdict_priority.h"

#include <unordered_set>
#include <vector>

#include "tools/zembrik-import/freedict_reader.h"
#include "tools/zembrik-import/text_codec.h"

namespace {

// Steps by the length that the lead byte gives. One other character makes it false, so 食べる counts
// as a written form, and so does the empty string.
bool all_kana(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        size_t n = 1;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        std::string_view ch = s.substr(i, n);
        if (!utf8_is_hiragana(ch) && !utf8_is_katakana(ch))
            return false;
        i += n;
    }
    return !s.empty();
}

struct Form {
    std::string text;
    int score;
};

// Splits "[ichi1]  (note (nested))  明白" into its marks and its word.
Form parse_form(std::string_view item)
{
    std::string marks, word;
    int depth = 0;
    bool in_mark = false;
    // Parentheses are tested before brackets, so a bracket inside a note is dropped with the note
    // and cannot start a mark.
    for (char c : item) {
        if (c == '(')
            depth++;
        else if (c == ')' && depth > 0)
            depth--;
        else if (depth > 0)
            continue;
        else if (c == '[')
            in_mark = true;
        else if (c == ']') {
            in_mark = false;
            // The blank keeps neighbouring marks apart: "[news1] [nf10]" becomes "news1 nf10 ",
            // which jmdict_mark_score splits at blanks.
            marks += ' ';
        } else if (in_mark)
            marks += c;
        else
            word += c;
    }
    return Form{std::string(trim_blanks(word)), jmdict_mark_score(marks)};
}

// JMdict's priority marks graded 1 or 2: newspapers, the ichimango list and
// the special list of common words (its name written in two pieces).
bool graded_mark(std::string_view name)
{
    static constexpr std::string_view graded[] = {"news", "ichi",
                                                  "s"
                                                  "pec"};
    for (std::string_view g : graded)
        if (name == g)
            return true;
    return false;
}

}  // namespace

// Adds up the marks; an unknown one, or the empty piece between two blanks, adds 0. "ichi1 news1
// nf10" gives 6 + 6 + (48 - 10) / 8 = 4, so 16.
int jmdict_mark_score(std::string_view marks)
{
    int score = 0;
    size_t i = 0;
    while (i < marks.size()) {
        size_t e = marks.find(' ', i);
        if (e == std::string_view::npos)
            e = marks.size();
        std::string_view m = marks.substr(i, e - i);
        i = e + 1;
        if (m.size() == 5 && graded_mark(m.substr(0, 4)))
            score += m[4] == '1' ? 6 : m[4] == '2' ? 3 : 0;
        else if (m.size() == 4 && m.compare(0, 3, "gai") == 0)
            score += m[3] == '1' ? 4 : m[3] == '2' ? 2 : 0;
        else if (m.size() == 4 && m.compare(0, 2, "nf") == 0 && m[2] >= '0' && m[2] <= '9' &&
                 m[3] >= '0' && m[3] <= '9') {
            int rank = (m[2] - '0') * 10 + (m[3] - '0');  // 1 to 48
            if (rank >= 1 && rank <= 48)
                score += (48 - rank) / 8;
        }
    }
    return score;
}

int jmdict_parse_headline(std::string_view line, PriorityIndex &out)
{
    std::vector<Form> written, readings;
    size_t pos = 0;
    while (pos < line.size()) {
        // A form reaches up to " /" and its pronunciation up to the next "/". A form without both
        // slashes ends the loop, and the rest of the line is not read.
        size_t open = line.find(" /", pos);
        if (open == std::string_view::npos)
            break;
        size_t close = line.find('/', open + 2);
        if (close == std::string_view::npos)
            break;
        Form f = parse_form(line.substr(pos, open - pos));
        if (!f.text.empty())
            (all_kana(f.text) ? readings : written).push_back(f);
        pos = close + 1;
        while (pos < line.size() && (line[pos] == ',' || line[pos] == ' '))
            pos++;
    }
    if (written.empty() && readings.empty())
        return 0;
    // A pair met again keeps its higher score. The lookup itself creates the pair with 0, so
    // unmarked forms are stored too.
    auto put = [&](const std::string &key, int score) {
        int &s = out.by_pair[key];
        if (score > s)
            s = score;
    };
    for (const Form &r : readings)
        put(r.text + "\t", r.score);
    // A written form counts by its own marks only: 本 is marked as ほん, not
    // as a spelling of the marked もと.
    for (const Form &w : written)
        for (const Form &r : readings)
            put(w.text + "\t" + r.text, w.score);
    // Also 1 when the line has written forms but no kana reading, although no pair is stored then.
    return 1;
}

int jmdict_read(const std::string &index_path, const std::string &dict_path, PriorityIndex &out,
                std::string &err)
{
    std::unordered_set<long long> seen;
    return freedict_each_entry(
        index_path, dict_path,
        [&](long long off, std::string_view entry) {
            // Several index words can lead to the same offset; the entry there is parsed once.
            if (seen.insert(off).second)
                jmdict_parse_headline(entry.substr(0, entry.find('\n')), out);
        },
        err);
}

int jmdict_priority(const PriorityIndex &index, const std::string &written,
                    const std::string &reading)
{
    auto it = index.by_pair.find(reading.empty() ? written + "\t" : written + "\t" + reading);
    return it == index.by_pair.end() ? 0 : it->second;
}
