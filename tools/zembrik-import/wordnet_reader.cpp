/*
 * Loads a WordNet dictionary directory into WordnetData and gives its nouns object classes from a
 * separate class list. For each part of speech wordnet_read takes a lemma and its synset offsets
 * from an index line, uses the offsets as byte positions in the data file, and merges the synset
 * lines found there into one WnWord. Irregular forms follow, and the tag counts come last because
 * they are added to words already stored. wordnet_classify_nouns is a second pass that needs those
 * stored nouns and the list read by wordnet_read_noun_classes. The file-level functions return 1
 * on success and -1 on failure.
 */
#include "tools/zembrik-import/wordnet_reader.h"

#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "tools/zembrik-import/text_codec.h"

namespace {

// Indexed by the same number as out.words and out.exc, so the order must stay that of WnPos. Nouns
// also have to come before adjectives, whose places are looked up in the noun data.
const char *const kPosNames[WN_POS_COUNT] = {"noun", "verb", "adj", "adv"};

// Splits at runs of spaces and carriage returns, so a file with CRLF line ends gives the same
// tokens as one without. The tokens are views into the line and die with its buffer.
std::vector<std::string_view> tokens(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\r'))
            i++;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\r')
            i++;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Gives -1 for an empty token or one with a character that is no digit of the base, a sign
// included. Real values are thus never negative, and callers test for below zero. In base 16 "0a"
// gives 10, in base 10 it gives -1.
long to_long(std::string_view s, int base = 10)
{
    if (s.empty())
        return -1;
    long v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        v = v * base + d;
    }
    return v;
}

int read_file(const std::string &path, std::string &data, std::string &err)
{
    return read_whole_file(path, data, err);
}

// Calls f on each line without its newline, empty lines included, so a caller can count line
// numbers. A last line with no newline is passed too. f cannot end the walk, which is why callers
// keep a flag and return early once a line was bad.
template <class F>
void each_line(const std::string &data, F f)
{
    size_t start = 0;
    while (start < data.size()) {
        size_t nl = data.find('\n', start);
        if (nl == std::string::npos)
            nl = data.size();
        f(std::string_view(data).substr(start, nl - start));
        start = nl + 1;
    }
}

// Folds the case of the written form alone, so the lemma must already be in lower case, as index
// lemmas are.
bool same_lemma(std::string_view written, std::string_view lemma)
{
    if (written.size() != lemma.size())
        return false;
    for (size_t i = 0; i < written.size(); i++)
        if (std::tolower(static_cast<unsigned char>(written[i])) != lemma[i])
            return false;
    return true;
}

// Frames of a synset line at the tokens after its pointers: "+ ff ww", frame
// ff for word ww of the synset (hex, 00 for all its words).  `word_no` is
// the lemma's place in the synset (from 1); `first` the lemma's first synset,
// whose frames go to first_frames.
void count_frames(const std::vector<std::string_view> &t, size_t i, long word_no, bool first,
                  WnWord &word)
{
    if (i >= t.size())
        return;
    long f_cnt = to_long(t[i]);
    i++;
    for (long k = 0; k < f_cnt && i + 2 < t.size(); k++, i += 3) {
        if (t[i] != "+")
            return;
        long frame = to_long(t[i + 1]);
        // The two totals grow with the frames of each synset parsed for the word, whichever of the
        // synset's words a frame is for. The mask below is stricter: first synset, and this lemma
        // or all words.
        if (wordnet_frame_is_transitive(static_cast<int>(frame)))
            word.transitive_frames++;
        else
            word.intransitive_frames++;
        long for_word = to_long(t[i + 2], 16);
        // The bound of 64 keeps the shift inside the 64-bit mask. Frame 8 sets bit 8, which is
        // 0x100.
        if (first && frame > 0 && frame < 64 && (for_word == 0 || for_word == word_no))
            word.first_frames |= std::uint64_t{1} << frame;
    }
}

// Adds up the tagged uses of a lemma over its senses. The key in the first token is lemma%N:...,
// where N picks the part of speech, and the third token is the count: "dog%1:05:00:: 1 42" adds 42
// to the noun dog. Kinds 3 and 5 are both adjectives, 5 being WordNet's satellites. Lemmas not in
// out.words are skipped, so the words must be loaded first.
int read_cntlist(const std::string &path, WordnetData &out, std::string &err)
{
    std::string data;
    if (read_file(path, data, err) != 1)
        return -1;
    each_line(data, [&](std::string_view line) {
        std::vector<std::string_view> t = tokens(line);
        if (t.size() < 3)
            return;
        size_t pct = t[0].find('%');
        if (pct == std::string_view::npos || pct + 1 >= t[0].size())
            return;
        int ss = t[0][pct + 1] - '0';
        int pos = ss == 1              ? WN_NOUN
                  : ss == 2            ? WN_VERB
                  : ss == 3 || ss == 5 ? WN_ADJ
                  : ss == 4            ? WN_ADV
                                       : -1;
        if (pos < 0)
            return;
        auto it = out.words[pos].find(std::string(t[0].substr(0, pct)));
        long count = to_long(t[2]);
        if (it != out.words[pos].end() && count > 0)
            it->second.tag_count += static_cast<int>(count);
    });
    return 1;
}

// Lexicographer file numbers, compared with the second token of a noun data line.
constexpr long kNounLanguage = 10;  // noun.communication
constexpr long kNounGroup = 14;     // noun.group
constexpr long kNounLocation = 15;  // noun.location
constexpr long kNounPerson = 18;    // noun.person

// The place an adjective's pertainyms name (WnWord::place): the first noun
// they pertain to decides, a place (Taiwanese: Taiwan) by its word when that
// is one name; a people or a language (Thai: the Thai, their language) lets
// the next one decide (Thailand); any other noun (Olympic: the Olympic Games,
// before Olympia) says it is no place's.
std::string pertainym_place(const std::string &noun_data,
                            const std::vector<std::pair<long, int>> &pertainyms)
{
    for (const auto &[off, word_no] : pertainyms) {
        if (off < 0 || static_cast<size_t>(off) >= noun_data.size() || word_no < 1)
            return "";
        size_t nl = noun_data.find('\n', static_cast<size_t>(off));
        if (nl == std::string::npos)
            nl = noun_data.size();
        std::vector<std::string_view> t = tokens(std::string_view(noun_data).substr(
            static_cast<size_t>(off), nl - static_cast<size_t>(off)));
        if (t.size() < 5)
            return "";
        long lexfile = to_long(t[1]);
        if (lexfile == kNounLanguage || lexfile == kNounGroup || lexfile == kNounPerson)
            continue;
        // Each word is followed by its lex id, so words stand at every other token from 4: word 1
        // at token 4, word 2 at 6. The test below rejects a number above the synset's hexadecimal
        // word count, and a name of several words, which WordNet joins with underscores.
        size_t at = 4 + 2 * static_cast<size_t>(word_no - 1);
        if (lexfile != kNounLocation || to_long(t[3], 16) < word_no || at >= t.size() ||
            t[at].find('_') != std::string_view::npos)
            return "";
        return std::string(t[at]);
    }
    return "";
}

}  // namespace

// A word whose first synset writes it with a capital is still taken for a common word when its
// lower-case synsets outnumber the capital ones and its tag count reaches kWnCommonNameTags. With
// 2 lower and 1 capital the tags decide; with 1 and 1 it is a name whatever the tags. The answer
// is final only after wordnet_read has added the counts.
bool wordnet_is_name(const WnWord &word)
{
    if (!word.proper)
        return false;
    return word.lower_synsets <= word.capital_synsets || word.tag_count < kWnCommonNameTags;
}

// Frame numbers are those of WordNet's verb sentence frames. A number not listed gives false,
// which count_frames counts as intransitive.
bool wordnet_frame_is_transitive(int frame)
{
    switch (frame) {
    case 5:
    case 8:
    case 9:
    case 10:
    case 11:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 24:
    case 25:
    case 26:
    case 30:
    case 31:
        return true;
    default:
        return false;
    }
}

// Returns 1 for an entry, 0 for an empty line or one of the licence lines, which begin with a
// space, and -1 for a malformed one. The word is reset on each call, so the caller may reuse one
// object without carrying over data from the lemma before.
int wordnet_parse_index_line(std::string_view line, std::string &lemma, WnWord &word,
                             std::vector<long> &offsets)
{
    offsets.clear();
    word = WnWord{};
    if (line.empty() || line[0] == ' ')
        return 0;
    std::vector<std::string_view> t = tokens(line);
    if (t.size() < 6)
        return -1;
    lemma = std::string(t[0]);
    long synset_cnt = to_long(t[2]);
    long p_cnt = to_long(t[3]);
    if (synset_cnt < 1 || p_cnt < 0)
        return -1;
    // Skips lemma, part of speech, the two counts and the pointer symbols. With p_cnt 2 the
    // symbols are tokens 4 and 5, the sense counts 6 and 7, and the first offset is token 8.
    size_t i = 4 + static_cast<size_t>(p_cnt);
    // sense_cnt and tagsense_cnt follow the pointer symbols.
    if (i + 2 + static_cast<size_t>(synset_cnt) > t.size())
        return -1;
    word.senses = static_cast<int>(synset_cnt);
    for (size_t k = i + 2; k < i + 2 + static_cast<size_t>(synset_cnt); k++) {
        long off = to_long(t[k]);
        if (off < 0)
            return -1;
        offsets.push_back(off);
    }
    return 1;
}

// Merges one synset into the word, so it is called repeatedly on the same object, in sense order.
// A negative lexfile marks that no synset has been merged yet; that first one alone sets the file,
// proper, the synonyms and first_frames, while the capital and lower counts grow with later ones.
int wordnet_parse_data_line(std::string_view line, std::string_view lemma, WnPos pos, WnWord &word)
{
    std::vector<std::string_view> t = tokens(line);
    if (t.size() < 5)
        return -1;
    long lexfile = to_long(t[1]);
    long w_cnt = to_long(t[3], 16);
    if (lexfile < 0 || w_cnt < 1)
        return -1;
    bool first = word.lexfile < 0;
    if (first)
        word.lexfile = static_cast<int>(lexfile);
    bool found = false;
    bool capital_here = false;
    long word_no = -1;
    for (long k = 0; k < w_cnt && 4 + 2 * k < static_cast<long>(t.size()); k++) {
        std::string_view w = t[4 + 2 * k];
        size_t paren = w.find('(');  // adjective markers such as "(a)"
        if (paren != std::string_view::npos)
            w = w.substr(0, paren);
        if (same_lemma(w, lemma)) {
            // A synset may hold the lemma in two spellings that differ in case. The first one
            // decides, so that a synset is counted once, as capital or as lower.
            if (found)
                continue;
            found = true;
            // Counted from 1, to match the word numbers in pointers and frames, where 0 stands for
            // the whole synset.
            word_no = k + 1;
            bool capital = std::isupper(static_cast<unsigned char>(w[0])) != 0;
            capital_here = capital;
            if (first)
                word.proper = capital;
            (capital ? word.capital_synsets : word.lower_synsets)++;
            if (capital && pos == WN_NOUN && lexfile == kNounLocation)
                word.capital_place = true;
        } else if (first && !std::isupper(static_cast<unsigned char>(w[0]))) {
            // Capitalised members are left out, and the lemma itself never gets here because
            // same_lemma has caught it.
            word.synonyms.emplace_back(w);
        }
    }
    // The pointer count follows the word and lex id pairs: with 2 words it is token 8.
    size_t i = 4 + 2 * static_cast<size_t>(w_cnt);
    if (i >= t.size())
        return -1;
    long p_cnt = to_long(t[i]);
    if (p_cnt < 0)
        return -1;
    if (pos == WN_ADJ && found && capital_here)
        for (long k = 0; k < p_cnt && i + 4 + 4 * static_cast<size_t>(k) < t.size(); k++) {
            size_t at = i + 1 + 4 * static_cast<size_t>(k);
            long words = to_long(t[at + 3], 16);  // source word << 8 | target word
            // Only a pertainym pointer to a noun that starts from this very word is kept. The
            // field "0102" is word 1 of this synset pointing to word 2 of the other; "0000", a
            // pointer between whole synsets, never matches because word_no starts at 1.
            if (t[at] == "\\" && t[at + 2] == "n" && words >= 0 && (words >> 8) == word_no)
                word.pertainyms.emplace_back(to_long(t[at + 1]), static_cast<int>(words & 0xff));
        }
    // A pointer takes four tokens: symbol, offset, part of speech, and source with target. What
    // follows them is the frame count on a verb line.
    i += 1 + 4 * static_cast<size_t>(p_cnt);
    if (pos == WN_VERB)
        count_frames(t, i, word_no, first, word);
    return 1;
}

// Stops at the first file that cannot be read or index line that is malformed, and out then keeps
// what was loaded before it.
int wordnet_read(const std::string &dir, WordnetData &out, std::string &err)
{
    std::string index, data, exc, noun_data;
    for (int pos = 0; pos < WN_POS_COUNT; pos++) {
        std::string index_path = dir + "/index." + kPosNames[pos];
        std::string data_path = dir + "/data." + kPosNames[pos];
        if (read_file(index_path, index, err) != 1 || read_file(data_path, data, err) != 1)
            return -1;
        std::string lemma;
        WnWord word;
        std::vector<long> offsets;
        int line_no = 0;
        bool bad = false;
        each_line(index, [&](std::string_view line) {
            line_no++;
            if (bad)
                return;
            int rc = wordnet_parse_index_line(line, lemma, word, offsets);
            if (rc == 0)
                return;
            if (rc < 0) {
                err = index_path + ":" + std::to_string(line_no) + ": bad index line";
                bad = true;
                return;
            }
            // The first synsets decide the word's file, case and frames.
            for (size_t k = 0; k < offsets.size() && k < 4; k++) {
                // At most four synsets are looked at, so the capital and lower counts add up to 4
                // or less even where senses is larger. An offset past the end of the data is
                // passed over and does not stop the load.
                size_t off = static_cast<size_t>(offsets[k]);
                if (off >= data.size())
                    continue;
                size_t nl = data.find('\n', off);
                if (nl == std::string::npos)
                    nl = data.size();
                wordnet_parse_data_line(std::string_view(data).substr(off, nl - off), lemma,
                                        static_cast<WnPos>(pos), word);
            }
            if (pos == WN_ADJ)
                word.place = pertainym_place(noun_data, word.pertainyms);
            out.words[pos][lemma] = word;
        });
        if (bad)
            return -1;
        // The next pass overwrites data, while the adjective pass still needs the noun synsets its
        // pertainyms point to.
        if (pos == WN_NOUN)
            noun_data = data;
        std::string exc_path = dir + "/" + kPosNames[pos] + ".exc";
        if (read_file(exc_path, exc, err) != 1)
            return -1;
        each_line(exc, [&](std::string_view line) {
            std::vector<std::string_view> t = tokens(line);
            if (t.size() < 2)
                return;
            // The file lists an inflected form and then its base forms; the map is turned round.
            // "geese goose" puts geese under goose, and a form with two bases is put under both.
            for (size_t k = 1; k < t.size(); k++)
                out.exc[pos][std::string(t[k])].emplace_back(t[0]);
        });
    }
    return read_cntlist(dir + "/cntlist.rev", out, err);
}

namespace {

// In the order of WordNet's file numbers, so that the index plus kFirstNounFile is the number in a
// data line: noun.food at index 10 is file 13. An entry out of place would shift the classes of
// the others.
const char *const kNounFiles[] = {
    "noun.Tops",     "noun.act",        "noun.animal",        "noun.artifact",   "noun.attribute",
    "noun.body",     "noun.cognition",  "noun.communication", "noun.event",      "noun.feeling",
    "noun.food",     "noun.group",      "noun.location",      "noun.motive",     "noun.object",
    "noun.person",   "noun.phenomenon", "noun.plant",         "noun.possession", "noun.process",
    "noun.quantity", "noun.relation",   "noun.shape",         "noun.state",      "noun.substance",
    "noun.time"};
constexpr int kFirstNounFile = 3;  // noun.Tops

// The classes of synsets by offset, walking hypernyms up from each.
class NounClassifier {
  public:
    // Keeps references to both arguments, which must outlive the classifier.
    NounClassifier(const std::string &data, const std::vector<NounClass> &classes)
        : data_(data), classes_(classes)
    {
        // emplace leaves an existing entry alone, so a word listed under two classes stays with
        // the earlier one, in keeping with the rule that the lowest index wins.
        for (size_t c = 0; c < classes.size(); c++)
            for (const std::string &w : classes[c].words)
                word_class_.emplace(w, static_cast<int>(c));
    }

    // The class index of the synset at `offset`, or -1: the first class of
    // the list that the synset or any of its hypernyms holds (tea lies in
    // noun.food, FOOD, and under beverage, DRINK, which the list names first).
    int of(long offset)
    {
        // Climbs level by level and does not stop at the first class found, since a synset higher
        // up may name one that is earlier in the list: class 3 at the start and class 1 two levels
        // up give 1. The seen set handles synsets reached by several paths, and the depth limit
        // bounds the climb.
        std::vector<long> level{offset};
        std::unordered_set<long> seen;
        int best = -1;
        for (int depth = 0; depth < 24 && !level.empty(); depth++) {
            std::vector<long> up;
            for (long off : level) {
                if (!seen.insert(off).second)
                    continue;
                int c = own_class(off, depth == 0, up);
                if (c >= 0 && (best < 0 || c < best))
                    best = c;
            }
            level = up;
        }
        return best;
    }

  private:
    const std::string &data_;
    const std::vector<NounClass> &classes_;
    std::unordered_map<std::string, int> word_class_;

    // The class a synset names itself (its words, or its file when it is the
    // noun's own synset); its hypernyms go to `up`.
    int own_class(long off, bool first, std::vector<long> &up)
    {
        if (off < 0 || static_cast<size_t>(off) >= data_.size())
            return -1;
        size_t nl = data_.find('\n', static_cast<size_t>(off));
        if (nl == std::string::npos)
            nl = data_.size();
        std::vector<std::string_view> t = tokens(std::string_view(data_).substr(
            static_cast<size_t>(off), nl - static_cast<size_t>(off)));
        if (t.size() < 5)
            return -1;
        int best = -1;
        long lexfile = to_long(t[1]);
        // Files count for the starting synset alone. A hypernym can lie in a broader file, and its
        // class should come from the words listed, not from where it is filed.
        if (first)
            for (size_t c = 0; c < classes_.size(); c++)
                for (int f : classes_[c].lexfiles)
                    if (f == lexfile && (best < 0 || static_cast<int>(c) < best))
                        best = static_cast<int>(c);
        long w_cnt = to_long(t[3], 16);
        for (long k = 0; k < w_cnt && 4 + 2 * k < static_cast<long>(t.size()); k++) {
            std::string w(t[4 + 2 * k]);
            // Data lines keep capitals, so the copy is lowered before the lookup. Words in the
            // class list therefore match only when written in lower case, with underscores for
            // spaces.
            for (char &ch : w)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            auto it = word_class_.find(w);
            if (it != word_class_.end() && (best < 0 || it->second < best))
                best = it->second;
        }
        size_t i = 4 + 2 * static_cast<size_t>(w_cnt);
        if (i >= t.size())
            return best;
        long p_cnt = to_long(t[i]);
        for (long k = 0; k < p_cnt && i + 4 + 4 * static_cast<size_t>(k) < t.size(); k++) {
            size_t at = i + 1 + 4 * static_cast<size_t>(k);
            // "@" is a hypernym and "@i" the class a named instance belongs to, so names such as
            // cities climb as well as common nouns.
            if ((t[at] == "@" || t[at] == "@i") && t[at + 2] == "n")
                up.push_back(to_long(t[at + 1]));
        }
        return best;
    }
};

}  // namespace

// Reads one class a line, and the order of the lines is their priority. "FOOD: noun.food bread"
// gives the name FOOD, lexfile 13 and the word bread. Empty lines and lines starting with # are
// skipped but still counted, so that error messages show the true line number.
int wordnet_read_noun_classes(const std::string &path, std::vector<NounClass> &out,
                              std::string &err)
{
    std::string text;
    if (read_file(path, text, err) != 1)
        return -1;
    int line_no = 0;
    bool bad = false;
    each_line(text, [&](std::string_view line) {
        line_no++;
        if (bad || line.empty() || line[0] == '#')
            return;
        std::vector<std::string_view> t = tokens(line);
        if (t.empty())
            return;
        std::string where = path + ":" + std::to_string(line_no) + ": ";
        // The class name must end in a colon, have at least one character before it and be
        // followed by at least one entry.
        if (t[0].size() < 2 || t[0].back() != ':' || t.size() < 2) {
            err = where + "expected \"CLASS: word ...\"";
            bad = true;
            return;
        }
        NounClass c;
        c.name = std::string(t[0].substr(0, t[0].size() - 1));
        for (size_t k = 1; k < t.size(); k++) {
            // The prefix marks a lexicographer file, so a misspelt one is an error and is not
            // taken for a word that would never match.
            if (t[k].substr(0, 5) == "noun.") {
                int f = -1;
                for (int n = 0; n < static_cast<int>(std::size(kNounFiles)); n++)
                    if (t[k] == kNounFiles[n])
                        f = kFirstNounFile + n;
                if (f < 0) {
                    err = where + "no lexicographer file \"" + std::string(t[k]) + "\"";
                    bad = true;
                    return;
                }
                c.lexfiles.push_back(f);
            } else {
                c.words.emplace_back(t[k]);
            }
        }
        out.push_back(c);
    });
    return bad ? -1 : 1;
}

// Goes through the noun index again because the stored words do not keep their synset offsets in
// this code's reach. The first synset, the commonest sense, decides the class.
int wordnet_classify_nouns(const std::string &dir, const std::vector<NounClass> &classes,
                           WordnetData &out, std::string &err)
{
    std::string index, data;
    std::string index_path = dir + "/index.noun";
    if (read_file(index_path, index, err) != 1 || read_file(dir + "/data.noun", data, err) != 1)
        return -1;
    NounClassifier classify(data, classes);
    std::unordered_map<long, int> known;
    std::string lemma;
    WnWord word;
    std::vector<long> offsets;
    each_line(index, [&](std::string_view line) {
        if (wordnet_parse_index_line(line, lemma, word, offsets) != 1 || offsets.empty())
            return;
        auto w = out.words[WN_NOUN].find(lemma);
        if (w == out.words[WN_NOUN].end())
            return;
        // Synonyms share a first synset, so its result is kept by offset and the climb is done
        // once. A result of -1 is kept too.
        auto k = known.find(offsets[0]);
        int c = k != known.end() ? k->second : (known[offsets[0]] = classify.of(offsets[0]));
        // A noun under none of the classes keeps the oclass it had.
        if (c >= 0)
            w->second.oclass = classes[static_cast<size_t>(c)].name;
    });
    return 1;
}
