/*
 * Turns the dictionary's slash-separated lines into entries with senses and glosses, and picks
 * place names out of the result. edict_read_file converts each line and hands it to
 * edict_parse_line, which takes headword and reading from the part before the first slash and
 * walks the fields after it. For a field, take_tag_groups strips the leading tags and gloss_core
 * parts the words from their notes. The three tag lists steer this: a group that is neither a
 * number nor wholly in one list stays in the gloss as a note. edict_place_names runs on parsed
 * entries and relies on the tags and note flags set there.
 */
#include "tools/zembrik-import/edict_reader.h"

#include <algorithm>
#include <cctype>

#include "tools/zembrik-import/headword_shape.h"
#include "tools/zembrik-import/text_codec.h"

namespace {

// A group made up wholly of these tags also starts a new sense. A tag missing here turns its whole
// group into gloss text, so the sense loses its part of speech and may run on from the one before.
const char *const kPosTags[] = {
    "adj-f",     "adj-i", "adj-ix", "adj-kari", "adj-ku", "adj-na",  "adj-nari", "adj-no", "adj-pn",
    "adj-shiku", "adj-t", "adv",    "adv-to",   "aux",    "aux-adj", "aux-v",    "conj",   "cop",
    "ctr",       "exp",   "int",    "n",        "n-adv",  "n-pr",    "n-pref",   "n-suf",  "n-t",
    "num",       "pn",    "pref",   "prt",      "suf",    "unc",     "v-unspec", "v1",     "v1-s",
    "v5aru",     "v5b",   "v5g",    "v5k",      "v5k-s",  "v5m",     "v5n",      "v5r",    "v5r-i",
    "v5s",       "v5t",   "v5u",    "v5u-s",    "v5uru",  "vi",      "vk",       "vn",     "vr",
    "vs",        "vs-c",  "vs-i",   "vs-s",     "vt",     "vz"};

// Case matters: iK and ik, or oK and ok, are separate tags, and in_list compares exactly.
const char *const kKanjiTags[] = {"ateji", "gikun", "iK", "ik", "io", "oK", "ok", "rK", "sK", "uK"};

const char *const kMiscTags[] = {
    "abbr", "arch", "chn", "col", "company", "derog", "fam", "fem", "given", "hist", "hon", "hum",
    "id", "joc", "ksb", "ktb", "kyb", "kyu", "m-sl", "male", "nab", "obs", "obsc", "on-mim", "osb",
    "person", "place", "poet", "pol", "proverb", "quote", "rare", "rkb", "sens", "sl", "thb", "tsb",
    "tsug", "uk", "vulg", "X", "yoji",
    // fields
    "agric", "anat", "archeol", "archit", "art", "astron", "audvid", "aviat", "baseb", "biochem",
    "biol", "bot", "Buddh", "bus", "cards", "chem", "Christn", "cloth", "comp", "cryst", "dent",
    "ecol", "econ", "elec", "electr", "embryo", "engr", "ent", "film", "finc", "fish", "food",
    "gardn", "genet", "geogr", "geol", "geom", "go", "golf", "gramm", "grmyth", "hanaf", "horse",
    "kabuki", "law", "ling", "logic", "MA", "mahj", "manga", "math", "mech", "med", "met", "mil",
    "mining", "music", "noh", "ornith", "paleo", "pathol", "pharm", "phil", "photo", "physics",
    "physiol", "politics", "print", "psy", "psyanal", "psych", "rail", "shinto", "shogi", "ski",
    "sports", "stat", "stockm", "sumo", "telec", "tradem", "tv", "vidg", "zool"};

// The array length is deduced, so a list can grow without a count to keep in step.
template <size_t N>
bool in_list(const char *const (&list)[N], std::string_view tag)
{
    return std::any_of(std::begin(list), std::end(list), [&](const char *t) { return tag == t; });
}

std::string_view trim(std::string_view s) { return trim_blanks(s); }

// Empty pieces are dropped: "n, vs" gives n and vs, "n," gives n alone, and a group of blanks or
// commas gives an empty list, which take_tag_groups tests for.
std::vector<std::string> split_tags(std::string_view group)
{
    std::vector<std::string> tags;
    size_t start = 0;
    while (start <= group.size()) {
        size_t comma = group.find(',', start);
        if (comma == std::string_view::npos)
            comma = group.size();
        std::string_view t = trim(group.substr(start, comma - start));
        if (!t.empty())
            tags.emplace_back(t);
        start = comma + 1;
    }
    return tags;
}

// Digits only, so (2) is a number but (2nd) is not.
bool is_sense_number(std::string_view group)
{
    return !group.empty() &&
           std::all_of(group.begin(), group.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 1 when a note (the text after its opening parenthesis) is a preposition
// before someone or something: the object of a longer phrase ("to wash
// one's hands (of someone or something)"), not a note on its use ("to go
// wrong (of a plan)") nor a complement the words may take ("to catch up
// (with)").
bool note_opens_with_preposition(std::string_view note)
{
    static const char *const kPrepositions[] = {"of",   "as",   "to", "with",  "on",   "for",
                                                "from", "into", "at", "about", "upon", "in"};
    static const char *const kObjects[] = {"someone", "something", "somebody", "one", "sth"};
    // The start is clamped because substr throws beyond the end: for "with)" the second word would
    // start at 5, the very end, and comes back empty; a note cut off after its first word would
    // start one past it.
    auto word_at = [&](size_t at) {
        std::string_view rest = note.substr(std::min(at, note.size()));
        return rest.substr(0, rest.find_first_of(" )"));
    };
    auto in = [](std::string_view w, auto &list) {
        return std::any_of(std::begin(list), std::end(list), [&](const char *l) { return w == l; });
    };
    std::string_view first = word_at(0);
    if (!in(first, kPrepositions))
        return false;
    // "of someone or something)" gives "of", then "someone" at offset 3: true. "of a plan)" gives
    // "a" there: false.
    return in(word_at(first.size() + 1), kObjects);
}

// Removes parenthesised parts; nested parentheses are removed whole.
// `tail_note`: there was a note and every one came after the gloss's words;
// `object_note`: the first note after the words names an object (above).
std::string gloss_core(std::string_view text, bool &had_note, bool &tail_note, bool &object_note)
{
    std::string out;
    int depth = 0;
    had_note = false;
    tail_note = true;
    object_note = false;
    bool words_before = false, words_after_note = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '(') {
            // A note ahead of the words, as in "(the) sea", rules out tail_note for good, whatever
            // follows.
            if (depth == 0 && !words_before)
                tail_note = false;
            // Must run before had_note is set below, since it looks at the first note only.
            if (depth == 0 && words_before && !had_note)
                object_note = note_opens_with_preposition(text.substr(i + 1));
            depth++;
            had_note = true;
        } else if (c == ')' && depth > 0) {
            // Only a parenthesis that closes an open one is dropped; a stray one at depth 0 is
            // kept as text. An opening one that is never closed swallows the rest of the gloss.
            depth--;
        } else if (depth == 0) {
            out += c;
            // Blanks are not words, so the blank after the note in "washing machine (laundry) "
            // leaves tail_note true.
            if (c != ' ')
                (had_note ? words_after_note : words_before) = true;
        }
    }
    tail_note = had_note && tail_note && !words_after_note;
    // Merge runs of blanks and trim.
    std::string merged;
    // Cutting a note out leaves the blanks of both its sides: "wash (the) car" becomes "wash  car"
    // and is merged to "wash car".
    for (char c : out) {
        if (c == ' ' && (merged.empty() || merged.back() == ' '))
            continue;
        merged += c;
    }
    while (!merged.empty() && merged.back() == ' ')
        merged.pop_back();
    return merged;
}

// Takes the leading "(...)" groups of one slash field: the part-of-speech
// group, the sense number and the usage tags.  Returns true when the field
// starts a new sense (it carries a part-of-speech group or a number).
bool take_tag_groups(std::string_view &field, EdictSense &sense, EdictEntry &entry, bool &new_sense)
{
    // The groups are eaten from the front of `field` itself, so what remains when the loop stops
    // is the gloss text the caller goes on with.
    new_sense = false;
    for (;;) {
        field = trim(field);
        if (field.empty() || field.front() != '(')
            return true;
        size_t close = field.find(')');
        if (close == std::string_view::npos)
            return true;
        std::string_view group = field.substr(1, close - 1);
        std::vector<std::string> tags = split_tags(group);
        // std::all_of is true for an empty list, so without this "()" would pass as a
        // part-of-speech group and start a sense.
        if (tags.empty())
            return true;
        if (is_sense_number(group)) {
            new_sense = true;
        } else if (std::all_of(tags.begin(), tags.end(),
                               [](const std::string &t) { return edict_is_pos_tag(t); })) {
            new_sense = true;
            sense.pos.insert(sense.pos.end(), tags.begin(), tags.end());
        } else if (std::all_of(tags.begin(), tags.end(),
                               [](const std::string &t) { return edict_is_kanji_tag(t); })) {
            // These tags describe the written form, so they go to the entry and not to the sense.
            entry.kanji_info.insert(entry.kanji_info.end(), tags.begin(), tags.end());
        } else if (std::all_of(tags.begin(), tags.end(),
                               [](const std::string &t) { return edict_is_misc_tag(t); })) {
            sense.misc.insert(sense.misc.end(), tags.begin(), tags.end());
        } else {
            // A mixed group such as (n,uk) ends here too, as no single list holds both tags; it is
            // left in `field`, and groups after it are not looked at.
            return true;  // a note that belongs to the gloss
        }
        field.remove_prefix(close + 1);
    }
}

}  // namespace

bool edict_is_pos_tag(std::string_view tag) { return in_list(kPosTags, tag); }
bool edict_is_kanji_tag(std::string_view tag) { return in_list(kKanjiTags, tag); }
bool edict_is_misc_tag(std::string_view tag) { return in_list(kMiscTags, tag); }

int edict_parse_line(std::string_view line, EdictEntry &out)
{
    // Clears what an earlier line left, which lets edict_read_file reuse one entry, even after it
    // was moved from.
    out = EdictEntry{};
    line = trim(line);
    if (line.empty())
        return 0;
    size_t slash = line.find('/');
    if (slash == std::string_view::npos)
        return -1;
    std::string_view head = trim(line.substr(0, slash));
    std::string_view body = line.substr(slash + 1);
    // Searched in the part before the slash only, so brackets inside a gloss are not taken for a
    // reading.
    size_t bracket = head.find('[');
    if (bracket != std::string_view::npos) {
        size_t end = head.find(']', bracket);
        if (end == std::string_view::npos)
            return -1;
        out.headword = std::string(trim(head.substr(0, bracket)));
        out.reading = std::string(trim(head.substr(bracket + 1, end - bracket - 1)));
    } else {
        out.headword = std::string(head);
    }
    if (out.headword.empty())
        return -1;
    // The file's first line names the file itself.
    if (trim(body).substr(0, 5) == "EDICT")
        return 0;

    // The sense being gathered. It is pushed when the next one starts or at the end of the line.
    // In "(n) (1) booklet/pamphlet/(2) leaflet/" the first two glosses share a sense, and (2)
    // pushes it and opens another, whose pos stays empty because tags are not carried over.
    EdictSense sense;
    size_t pos = 0;
    while (pos < body.size()) {
        size_t next = body.find('/', pos);
        if (next == std::string_view::npos)
            next = body.size();
        std::string_view field = body.substr(pos, next - pos);
        pos = next + 1;
        if (trim(field).empty())
            continue;
        // Tested before the tag groups because P is in no tag list: it would otherwise be stored
        // as a gloss with an empty core.
        if (trim(field) == "(P)") {
            out.common = true;
            continue;
        }
        EdictSense incoming;
        bool new_sense = false;
        take_tag_groups(field, incoming, out, new_sense);
        // A sense without glosses yet is not pushed, so tags standing alone in a field are kept
        // for the gloss that follows.
        if (new_sense && !sense.glosses.empty()) {
            out.senses.push_back(std::move(sense));
            sense = EdictSense{};
        }
        // Added after the push above, so that the tags land in the sense they open. A usage tag
        // before a later gloss, with no number, joins the whole current sense.
        sense.pos.insert(sense.pos.end(), incoming.pos.begin(), incoming.pos.end());
        sense.misc.insert(sense.misc.end(), incoming.misc.begin(), incoming.misc.end());
        std::string_view text = trim(field);
        if (text.empty())
            continue;
        EdictGloss g;
        // Sets all three flags, which have no defaults in EdictGloss. The core is empty when the
        // text is nothing but a note.
        g.core = gloss_core(text, g.has_note, g.tail_note, g.object_note);
        sense.glosses.push_back(std::move(g));
    }
    if (!sense.glosses.empty())
        out.senses.push_back(std::move(sense));
    // A line with a slash but no gloss, such as one holding only (P), counts as malformed.
    return out.senses.empty() ? -1 : 1;
}

// Entries are appended to `out`, which is not cleared. `skipped` is reset only once the file has
// been read.
int edict_read_file(const std::string &path, std::vector<EdictEntry> &out, int &skipped,
                    std::string &err)
{
    std::string data;
    if (read_whole_file(path, data, err) != 1)
        return -1;
    skipped = 0;
    std::string utf8;
    EdictEntry entry;
    size_t start = 0;
    while (start < data.size()) {
        // Splitting before conversion works because EUC-JP multibyte characters have the high bit
        // set in each byte, so a newline byte is never part of one.
        size_t nl = data.find('\n', start);
        if (nl == std::string::npos)
            nl = data.size();
        std::string_view line(data.data() + start, nl - start);
        start = nl + 1;
        if (codec_eucjp_to_utf8(line, utf8) != 1) {
            skipped++;
            continue;
        }
        int rc = edict_parse_line(utf8, entry);
        if (rc == 1)
            out.push_back(std::move(entry));
        else if (rc < 0)
            skipped++;
    }
    return 1;
}

std::map<std::string, std::string> edict_place_names(const std::vector<EdictEntry> &edict)
{
    // Other kanji tags, such as ateji, do not exclude an entry.
    static const char *const kOddSpelling[] = {"iK", "ik", "oK", "ok", "io"};
    std::map<std::string, std::string> common, katakana;
    for (const EdictEntry &e : edict) {
        if (std::any_of(e.kanji_info.begin(), e.kanji_info.end(),
                        [](const std::string &t) { return in_list(kOddSpelling, t); }))
            continue;
        for (const EdictSense &s : e.senses) {
            auto has = [](const std::vector<std::string> &tags, const char *t) {
                return std::find(tags.begin(), tags.end(), t) != tags.end();
            };
            // True for a sense with no misc tags as well.
            bool plain = std::all_of(s.misc.begin(), s.misc.end(),
                                     [](const std::string &t) { return t == "uk"; });
            if (s.glosses.empty() || s.glosses[0].has_note || !has(s.pos, "n") || !plain)
                continue;
            const std::string &name = s.glosses[0].core;
            // The name must start with a capital. The shape test then sees that letter replaced by
            // a lower-case one: Taiwan is tested as "aaiwan".
            if (name.empty() || !std::isupper(static_cast<unsigned char>(name[0])) ||
                !import_is_headword(std::string(1, 'a') + name.substr(1)))
                continue;
            std::string written = has(s.misc, "uk") && !e.reading.empty() ? e.reading : e.headword;
            // emplace keeps the value already there, so the first entry in file order wins within
            // each map.
            if (e.common)
                common.emplace(name, written);
            else if (utf8_all_katakana(written))
                katakana.emplace(name, written);
        }
    }
    // Fills in only names that no common entry has supplied, again because emplace does not
    // overwrite.
    for (const auto &[name, written] : katakana)
        common.emplace(name, written);
    return common;
}
