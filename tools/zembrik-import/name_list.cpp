/*
 * Reads a proper-name lexicon and finds names by their Latin spelling: foreign names in katakana
 * and Japanese places in kanji. names_read converts the file line by line for names_add_line,
 * which passes lines with a reading to add_place_line and files katakana heads under their
 * glosses. names_katakana and names_place then choose among the candidates by gloss position and
 * by how many heads begin with the candidate. That count is a binary search, so heads and
 * place_heads must be sorted; names_read does so after the last line, and a list filled by
 * names_add_line alone is not ready for these two.
 */
#include "tools/zembrik-import/name_list.h"

#include <algorithm>
#include <cctype>

#include "tools/zembrik-import/text_codec.h"

namespace {

// One capital and then at least one small letter, nothing else: "John" passes, while "New York"
// fails at the blank and "McDonald" at its second capital.
bool is_capitalised_word(std::string_view w)
{
    if (w.size() < 2 || !std::isupper(static_cast<unsigned char>(w[0])))
        return false;
    for (size_t i = 1; i < w.size(); i++)
        if (!std::islower(static_cast<unsigned char>(w[i])))
            return false;
    return true;
}

// Number of heads that begin with p, with p itself and repeated heads counted. In sorted order
// they stand together from the lower bound on: for ジョン the heads ジョン, ジョン, ジョンソン give 3. On an
// unsorted list the result means nothing.
int prefix_count(const std::vector<std::string> &heads, const std::string &p)
{
    auto lo = std::lower_bound(heads.begin(), heads.end(), p);
    auto hi = lo;
    while (hi != heads.end() && hi->compare(0, p.size(), p) == 0)
        ++hi;
    return static_cast<int>(hi - lo);
}

// Hepburn syllables of the hiragana from あ (U+3041) to ん (U+3093), in
// code order; small kana are the vowels or y-sounds they add, っ is "*" (the
// next consonant doubled).
const char *const kSyllables[] = {
    "a",  "a",  "i",  "i",  "u",   "u",  "e",  "e",   "o",   "o",  "ka", "ga", "ki", "gi",
    "ku", "gu", "ke", "ge", "ko",  "go", "sa", "za",  "shi", "ji", "su", "zu", "se", "ze",
    "so", "zo", "ta", "da", "chi", "ji", "*",  "tsu", "zu",  "te", "de", "to", "do", "na",
    "ni", "nu", "ne", "no", "ha",  "ba", "pa", "hi",  "bi",  "pi", "fu", "bu", "pu", "he",
    "be", "pe", "ho", "bo", "po",  "ma", "mi", "mu",  "me",  "mo", "ya", "ya", "yu", "yu",
    "yo", "yo", "ra", "ri", "ru",  "re", "ro", "wa",  "wa",  "i",  "e",  "o",  "n",
};

// 83 entries, one for each code point, so that the index cp - 0x3041 in kana_romaji stays inside
// the table. A syllable added or lost would also shift all those after it.
static_assert(sizeof kSyllables / sizeof kSyllables[0] == 0x3093 - 0x3041 + 1);

// Decodes a three-byte UTF-8 character: E3 81 82 gives 0x3000 + 0x40 + 0x02 = 0x3042. Any other
// length gives 0, which kana_romaji turns away as outside its range.
unsigned first_code_point(std::string_view ch)
{
    if (ch.size() != 3)
        return 0;
    return (static_cast<unsigned char>(ch[0]) & 0x0F) << 12 |
           (static_cast<unsigned char>(ch[1]) & 0x3F) << 6 |
           (static_cast<unsigned char>(ch[2]) & 0x3F);
}

bool is_romaji_name(std::string_view w)
{
    if (w.size() < 2 || !std::isupper(static_cast<unsigned char>(w[0])))
        return false;
    for (size_t i = 1; i < w.size(); i++) {
        unsigned char c = static_cast<unsigned char>(w[i]);
        // Besides small letters and the apostrophe this lets through the bytes of macron vowels,
        // lead byte C4 or C5 and a continuation byte, so "Kōbe" passes. A blank, a hyphen or a
        // second capital does not.
        if (!std::islower(c) && c != '\'' && c != 0xC4 && c != 0xC5 && !(c >= 0x80 && c < 0xC0))
            return false;
    }
    return true;
}

// Calls each(gloss, note, index) for each "/"-separated gloss of rest, the
// gloss without a final " (note)", and note the text inside it ("" none).
template <class Each>
void for_each_gloss(std::string_view rest, Each each)
{
    // Counts empty glosses too, so an index is the position in the line. "Tokyo (city)/Edo/" calls
    // each with ("Tokyo", "city", 0) and ("Edo", "", 1); the final slash leaves rest empty and
    // ends the loop.
    int index = 0;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view g = trim_blanks(rest.substr(0, slash)), note_text;
        size_t note = g.find(" (");
        if (note != std::string_view::npos && g.back() == ')') {
            note_text = g.substr(note + 2, g.size() - note - 3);
            g = trim_blanks(g.substr(0, note));
        }
        each(g, note_text, index++);
        if (slash == std::string_view::npos)
            break;
        rest = rest.substr(slash + 1);
    }
}

// A line with a reading: its headword counts, and a place's glosses that
// its reading spells become place candidates.  A gloss noted as a city,
// town or the like names the whole 〜市, 〜町 and is left to the place itself.
void add_place_line(std::string_view head, std::string_view rest, NameList &list)
{
    bool kanji = false;
    for (size_t i = 0; i + 3 <= head.size() && !kanji; i++)
        kanji = utf8_is_kanji(head.substr(i, 3));
    // rest starts behind the opening bracket, as in "とうきょう] /(p) Tokyo/". The reading ends at
    // close, and the 4 characters skipped below lead to the kinds.
    size_t close = rest.find("] /(");
    if (!kanji || close == std::string_view::npos)
        return;
    std::string written(head);
    // Counted before the kinds are looked at, so lines that are no places count too. names_place
    // divides by this number.
    list.head_lines[written]++;
    std::string romaji = kana_romaji(rest.substr(0, close));
    rest = rest.substr(close + 4);
    size_t kinds_end = rest.find(')');
    if (kinds_end == std::string_view::npos)
        return;
    // Commas at both ends let each kind be found whole: ",p," is in ",s,p," but not in ",pr,".
    std::string kinds = "," + std::string(rest.substr(0, kinds_end)) + ",";
    bool place = kinds.find(",p,") != std::string::npos;
    // Heads of kind st add to the prefix counts, but only those of kind p go on to become
    // candidates.
    if (place || kinds.find(",st,") != std::string::npos)
        list.place_heads.push_back(written);
    if (!place || romaji.empty())
        return;
    std::string key = name_key(romaji);
    for_each_gloss(trim_blanks(rest.substr(kinds_end + 1)),
                   [&](std::string_view g, std::string_view what, int gloss) {
                       bool whole = what != "city" && what != "town" && what != "village" &&
                                    what != "prefecture" && what != "ward" && what != "county" &&
                                    what != "district";
                       // The gloss has to sound like the reading: とうきょう gives "toukyou", and both
                       // that and "Tōkyō" have the key "tokyo". A gloss that is a translation is
                       // dropped here.
                       if (whole && is_romaji_name(g) && name_key(g) == key)
                           list.places[key].push_back({written, gloss});
                   });
}

}  // namespace

// Folds a Latin spelling so that different romanisations of a name meet: small letters, no
// macrons, apostrophes or hyphens, long o and u made short. Places that differ only in that length
// share a key, as おの and おおの both give "ono", so names_place has to choose between them.
std::string name_key(std::string_view romaji)
{
    std::string out;
    for (size_t i = 0; i < romaji.size(); i++) {
        unsigned char c = static_cast<unsigned char>(romaji[i]);
        char v = 0;
        if ((c == 0xC4 || c == 0xC5) && i + 1 < romaji.size()) {
            // Takes the second byte of the letter along with the first; for a letter other than
            // the macron vowels both are dropped.
            unsigned char d = static_cast<unsigned char>(romaji[++i]);
            v = c == 0xC4 ? (d == 0x81 || d == 0x80   ? 'a'
                             : d == 0x93 || d == 0x92 ? 'e'
                             : d == 0xAB || d == 0xAA ? 'i'
                                                      : 0)
                          : (d == 0x8D || d == 0x8C   ? 'o'
                             : d == 0xAB || d == 0xAA ? 'u'
                                                      : 0);
            if (!v)
                continue;
        } else if (c == '\'' || c == '-') {
            continue;
        } else {
            v = static_cast<char>(std::tolower(c));
        }
        // Compares with the last letter kept, not the last one read, so a run such as "oou"
        // shrinks to a single "o".
        char last = out.empty() ? 0 : out.back();
        bool long_vowel = (last == 'o' && (v == 'o' || v == 'u')) || (last == 'u' && v == 'u');
        if (long_vowel)
            continue;
        // Brings "Shimbashi" to "shinbashi", the spelling that ん gives in kana_romaji.
        if (last == 'm' && (v == 'b' || v == 'm' || v == 'p'))
            out.back() = 'n';
        out += v;
    }
    return out;
}

// Spells a hiragana reading in Hepburn letters, with long vowels written out as in the kana. One
// character that is neither hiragana nor ー makes the whole result empty, and add_place_line then
// takes no candidate from the line.
std::string kana_romaji(std::string_view hiragana)
{
    std::string out;
    bool doubled = false;
    for (size_t i = 0; i < hiragana.size(); i += 3) {
        unsigned cp = first_code_point(hiragana.substr(i, 3));
        if (cp == 0x30FC)  // ー
            continue;
        if (cp < 0x3041 || cp > 0x3093)
            return "";
        std::string syl = kSyllables[cp - 0x3041];
        bool small_y = cp == 0x3083 || cp == 0x3085 || cp == 0x3087;
        // A small ゃ, ゅ or ょ replaces the i of the syllable before it: き + ょ gives "kyo". After sh,
        // ch and j its y goes too, so し + ゃ gives "sha". After any other vowel, or at the start,
        // the reading cannot be spelt.
        if (small_y) {
            if (out.empty() || out.back() != 'i')
                return "";
            out.pop_back();
            bool palatal = out.size() >= 2 && (out.ends_with("sh") || out.ends_with("ch"));
            if (palatal || (!out.empty() && out.back() == 'j'))
                syl = syl.substr(1);
        }
        if (syl == "*") {
            doubled = true;
            continue;
        }
        // っ repeats the next consonant, but ch is doubled with a t: っか gives "kka" and っち gives
        // "tchi". A っ at the end adds nothing.
        if (doubled && !syl.empty())
            out += syl[0] == 'c' ? 't' : syl[0];
        doubled = false;
        out += syl;
    }
    return out;
}

// True only if the name is the first gloss of a line whose kinds include m, f or g; a later gloss
// does not count. The name must match exactly, capitals included.
bool names_given(const NameList &list, const std::string &name)
{
    auto it = list.names.find(name);
    if (it == list.names.end())
        return false;
    for (const NameCandidate &c : it->second)
        if (c.given && c.gloss == 0)
            return true;
    return false;
}

// Looks the name up by name_key, so capitals and macrons do not matter. The earliest gloss
// position wins, then the higher share of place heads per line of the word: 12 heads on 3 lines
// (4.0) beat 20 on 10 (2.0). A full tie keeps the candidate read first.
std::string names_place(const NameList &list, const std::string &name)
{
    auto it = list.places.find(name_key(name));
    if (it == list.places.end())
        return "";
    const PlaceCandidate *best = nullptr;
    int best_count = 0;
    double best_ratio = 0;
    for (const PlaceCandidate &c : it->second) {
        int count = prefix_count(list.place_heads, c.written);
        auto lines = list.head_lines.find(c.written);
        double ratio =
            static_cast<double>(count) / (lines == list.head_lines.end() ? 1 : lines->second);
        if (!best || c.gloss < best->gloss || (c.gloss == best->gloss && ratio > best_ratio)) {
            best = &c;
            best_count = count;
            best_ratio = ratio;
        }
    }
    // The minimum is asked of the winner alone. If it falls short the result is empty, even when
    // another candidate has heads enough.
    return best_count >= kPlaceNames ? best->written : "";
}

// The two characters from the first blank on tell the kinds of line apart: " [" opens a reading
// and " /" the glosses. A line with neither, or a head without reading that is not all katakana,
// is passed over.
void names_add_line(std::string_view line, NameList &list)
{
    size_t blank = line.find(' ');
    if (blank != std::string_view::npos && line.substr(blank, 2) == " [") {
        add_place_line(line.substr(0, blank), line.substr(blank + 2), list);
        return;
    }
    if (blank == std::string_view::npos || line.substr(blank, 2) != " /")
        return;
    std::string_view head = line.substr(0, blank);
    if (head.empty() || !utf8_all_katakana(head))
        return;
    // Added before the glosses are looked at, so that a head without a usable gloss still counts
    // for names_katakana.
    list.heads.emplace_back(head);
    std::string_view rest = line.substr(blank + 2);
    bool classified = false, given = false;
    if (!rest.empty() && rest[0] == '(') {  // the name's kind: (p), (s,m), (u) unclassified
        size_t close = rest.find(')');
        if (close == std::string_view::npos)
            return;
        // False both for "(u)" and for a line that gives no kind at all.
        classified = rest.substr(0, close + 1) != "(u)";
        std::string kinds = "," + std::string(rest.substr(1, close - 1)) + ",";
        given = kinds.find(",m,") != std::string::npos || kinds.find(",f,") != std::string::npos ||
                kinds.find(",g,") != std::string::npos;
        rest = trim_blanks(rest.substr(close + 1));
    }
    // A gloss that is skipped still uses up its index, so the stored number is the true position
    // in the line.
    for_each_gloss(rest, [&](std::string_view g, std::string_view, int gloss) {
        if (is_capitalised_word(g))
            list.names[std::string(g)].push_back({std::string(head), gloss, classified, given});
    });
}

int names_read(const std::string &path, NameList &list, std::string &err)
{
    std::string raw;
    if (read_whole_file(path, raw, err) != 1)
        return -1;
    size_t start = 0;
    std::string utf8;
    while (start < raw.size()) {
        size_t end = raw.find('\n', start);
        if (end == std::string::npos)
            end = raw.size();
        // A line that does not convert (a stray byte) is skipped, as edict's are.
        if (codec_eucjp_to_utf8(std::string_view(raw).substr(start, end - start), utf8) == 1)
            names_add_line(utf8, list);
        start = end + 1;
    }
    // prefix_count relies on this order, and it can be made only once the last line is in.
    std::sort(list.heads.begin(), list.heads.end());
    std::sort(list.place_heads.begin(), list.place_heads.end());
    // Places alone are not enough: a file without one katakana name fails, which also catches an
    // empty file.
    if (list.names.empty()) {
        err = path + ": no names in katakana";
        return -1;
    }
    return 1;
}

// Ranks by gloss position, then a classified line before an unclassified one, then by how many
// heads begin with the katakana; a full tie keeps the first read. Unlike names_place it needs the
// exact spelling, so "john" does not find "John". Empty when the name is unknown.
std::string names_katakana(const NameList &list, const std::string &name)
{
    auto it = list.names.find(name);
    if (it == list.names.end())
        return "";
    const NameCandidate *best = nullptr;
    int best_count = 0;
    for (const NameCandidate &c : it->second) {
        int count = prefix_count(list.heads, c.katakana);
        bool better =
            !best || c.gloss < best->gloss ||
            (c.gloss == best->gloss && c.classified > best->classified) ||
            (c.gloss == best->gloss && c.classified == best->classified && count > best_count);
        if (better) {
            best = &c;
            best_count = count;
        }
    }
    return best->katakana;
}
