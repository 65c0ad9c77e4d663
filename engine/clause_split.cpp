#include "engine/clause_split.h"

#include <cstring>

#include "analysis/request_state.h"
#include "core/limits.h"
#include "engine/lifecycle.h"
#include "engine/request.h"

namespace {

// How the part after a boundary joins the Japanese before it.
enum Join {
    JOIN_NEXT,  // a sentence of its own after the one before
    JOIN_SUB,   // a subordinate clause: goes in front of the part before
};

struct Boundary {
    const char *text;  // as it stands in the sentence
    int rank;          // 0 the surest clause boundary, higher less sure
    Join join;
    const char *lead;   // what the engine is given in front of the next part
    const char *joint;  // the Japanese put in front of the next part's
};

// The subordinators are those whose clause the grammar renders in a form
// that links to a following clause (ので, けれども, とき, たら, 間).
const Boundary boundaries[] = {
    {"; ", 0, JOIN_NEXT, "", ""},
    {", and ", 0, JOIN_NEXT, "", "そして、"},
    {", but ", 0, JOIN_NEXT, "", "しかし、"},
    {", or ", 0, JOIN_NEXT, "", "または、"},
    {", so ", 0, JOIN_NEXT, "", "だから、"},
    {", because ", 1, JOIN_SUB, "Because ", ""},
    {", although ", 1, JOIN_SUB, "Although ", ""},
    {", though ", 1, JOIN_SUB, "Though ", ""},
    {", when ", 1, JOIN_SUB, "When ", ""},
    {", while ", 1, JOIN_SUB, "While ", ""},
    {", if ", 1, JOIN_SUB, "If ", ""},
    {", ", 2, JOIN_NEXT, "", ""},
    {" and ", 3, JOIN_NEXT, "", "そして、"},
    {" but ", 3, JOIN_NEXT, "", "しかし、"},
    {" because ", 3, JOIN_SUB, "Because ", ""},
    {" although ", 3, JOIN_SUB, "Although ", ""},
};

struct Cut {
    int at = -1;    // where the left part ends
    int next = -1;  // where the right part's own text starts
    const Boundary *b = nullptr;
    int index = -1;  // its place among the boundaries of the scan
};

// The boundary that starts at text[i], outside a quotation; none when
// there is none.  "because of" is a preposition, not a subordinator.
const Boundary *boundary_at(const char *text, int len, int i)
{
    for (const Boundary &b : boundaries) {
        int blen = static_cast<int>(std::strlen(b.text));
        if (i + blen < len && std::memcmp(text + i, b.text, static_cast<size_t>(blen)) == 0) {
            if (std::strstr(b.text, "because") && std::strncmp(text + i + blen, "of ", 3) == 0)
                continue;
            return &b;
        }
    }
    return nullptr;
}

// The words before each byte of text[0, len), and the boundaries outside
// quotations with their words on either side.
struct Scan {
    Cut cuts[SOURCE_TEXT_SIZE / 2];
    int left_words[SOURCE_TEXT_SIZE / 2];
    int count = 0;
    int words = 0;
};

void scan_boundaries(const char *text, int len, Scan &s)
{
    s.count = 0;
    s.words = 0;
    bool quoted = false, in_word = false;
    for (int i = 0; i < len; ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        bool blank = text[i] == ' ' || text[i] == '\t';
        if (!blank && !in_word)
            ++s.words;
        in_word = !blank;
        if (quoted || i == 0 || (text[i] != ',' && text[i] != ';' && text[i] != ' '))
            continue;
        // The blank after a comma belongs to the comma's boundary.
        if (text[i] == ' ' && (text[i - 1] == ',' || text[i - 1] == ';'))
            continue;
        const Boundary *b = boundary_at(text, len, i);
        if (b == nullptr || s.count >= static_cast<int>(sizeof s.cuts / sizeof s.cuts[0]))
            continue;
        s.cuts[s.count] = Cut{i, i + static_cast<int>(std::strlen(b->text)), b, s.count};
        s.left_words[s.count] = s.words;
        ++s.count;
    }
}

struct Joined {
    int genre, style, voice;
    char *out;
    int room;
    int length;  // bytes written, without the NUL
    std::uint32_t flags;
};

int append(Joined &j, const char *text, int n)
{
    if (j.length + n >= j.room)
        return -100;
    std::memcpy(j.out + j.length, text, static_cast<size_t>(n));
    j.length += n;
    j.out[j.length] = 0;
    return 0;
}

// Translates lead + text[0, len) + tail as one sentence and appends its
// Japanese; else cuts it at its boundary nearest the middle and does the
// same for both parts.
int translate_part(Joined &j, const char *lead, const char *text, int len, const char *tail,
                   int depth)
{
    // The part becomes the request's sentence and its own source text, so
    // that words kept as written are taken from it.
    RequestContext &rc = request_context;
    char *sentence = rc.sentence;
    int lead_len = static_cast<int>(std::strlen(lead)),
        tail_len = static_cast<int>(std::strlen(tail));
    if (lead_len + len + tail_len >= SOURCE_TEXT_SIZE)
        return -100;
    std::memcpy(sentence, lead, static_cast<size_t>(lead_len));
    std::memcpy(sentence + lead_len, text, static_cast<size_t>(len));
    std::memcpy(sentence + lead_len + len, tail, static_cast<size_t>(tail_len));
    int n = lead_len + len + tail_len;
    sentence[n] = 0;
    // A part that begins a sentence begins with a capital, as one would.
    if (sentence[0] >= 'a' && sentence[0] <= 'z')
        sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    rc.sentence_length = n;
    for (int i = 0; i < n; ++i)
        rc.position_map[i] = HalfwidthMapEntry{static_cast<int16_t>(i), static_cast<int16_t>(i)};
    char japanese[SOURCE_TEXT_SIZE];
    int out_length = 0, first = 0, second = 0;
    int r = translate_sentence(2, j.genre, j.style, j.voice, n, sentence, &out_length, japanese,
                               &first, &second);
    if (r == 0) {
        j.flags |= result_word_flags();
        return append(j, japanese, static_cast<int>(strnlen(japanese, sizeof japanese - 1)));
    }
    if (depth >= CLAUSE_SPLIT_DEPTH)
        return r;
    static Scan scan;  // one part is scanned at a time
    scan_boundaries(text, len, scan);
    Cut best;
    int best_off = 0;
    for (int k = 0; k < scan.count; ++k) {
        int at = scan.cuts[k].at;
        int off = at > len / 2 ? at - len / 2 : len / 2 - at;
        if (best.at < 0 || off < best_off) {
            best = scan.cuts[k];
            best_off = off;
        }
    }
    if (best.at < 0)
        return r;
    Cut cut = best;
    int left = translate_part(j, lead, text, cut.at, ".", depth + 1);
    if (left != 0)
        return left;
    if (append(j, cut.b->joint, static_cast<int>(std::strlen(cut.b->joint))) != 0)
        return -100;
    return translate_part(j, cut.b->lead, text + cut.next, len - cut.next, tail, depth + 1);
}

// The next cut of text[from, len): the surest boundary that leaves at most
// CLAUSE_PART_WORDS words (and at least CLAUSE_MIN_WORDS) before it and at
// least CLAUSE_MIN_WORDS after it, the last of those; else the first
// boundary past that many words.  A subordinate clause ends at its first
// boundary.  None when the rest fits one part.
Cut next_cut(const Scan &s, int from_cut, int from_words, bool subordinate)
{
    if (subordinate)
        for (int k = from_cut; k < s.count; ++k)
            if (s.left_words[k] - from_words >= CLAUSE_MIN_WORDS &&
                s.words - s.left_words[k] >= CLAUSE_MIN_WORDS)
                return s.cuts[k];
    if (s.words - from_words <= CLAUSE_PART_WORDS)
        return Cut{};
    int best = -1, first_past = -1;
    for (int k = from_cut; k < s.count; ++k) {
        int before = s.left_words[k] - from_words, after = s.words - s.left_words[k];
        if (before < CLAUSE_MIN_WORDS || after < CLAUSE_MIN_WORDS)
            continue;
        if (before > CLAUSE_PART_WORDS) {
            if (first_past < 0)
                first_past = k;
            break;
        }
        if (best < 0 || s.cuts[k].b->rank <= s.cuts[best].b->rank)
            best = k;
    }
    if (best < 0)
        best = first_past;
    if (best < 0)
        return Cut{};
    return s.cuts[best];
}

// Moves out[at, j.length), a subordinate clause's Japanese, in front of
// out[before, at), the clause it belongs to: its full stop becomes a comma.
void put_in_front(Joined &j, int before, int at)
{
    static const char stop[] = "。", comma[] = "、";
    int n = j.length - at;
    char clause[SOURCE_TEXT_SIZE];
    if (n <= 0 || n + 2 >= static_cast<int>(sizeof clause))
        return;
    std::memcpy(clause, j.out + at, static_cast<size_t>(n));
    if (n >= 2 && std::memcmp(clause + n - 2, stop, 2) == 0)
        std::memcpy(clause + n - 2, comma, 2);
    else {
        std::memcpy(clause + n, comma, 2);
        n += 2;
    }
    if (before + n + (at - before) >= j.room)
        return;
    std::memmove(j.out + before + n, j.out + before, static_cast<size_t>(at - before));
    std::memcpy(j.out + before, clause, static_cast<size_t>(n));
    j.length = before + n + (at - before);
    j.out[j.length] = 0;
}

int translate_clauses(Joined &j, const char *text, int len)
{
    static Scan scan;
    scan_boundaries(text, len, scan);
    int pos = 0, from_cut = 0, from_words = 0;
    const char *lead = "";
    int part_start = 0;        // where the Japanese of the part before begins
    bool sub_pending = false;  // the part now is a subordinate clause of it
    for (;;) {
        Cut c = next_cut(scan, from_cut, from_words, sub_pending);
        int end = c.at >= 0 ? c.at : len;
        int k = c.index;
        const char *tail = c.at >= 0 ? "." : "";
        int start = j.length;
        int r = translate_part(j, lead, text + pos, end - pos, tail, 1);
        if (r != 0)
            return r;
        if (sub_pending)
            put_in_front(j, part_start, start);
        else
            part_start = start;
        if (c.at < 0)
            return 0;
        const Boundary *b = scan.cuts[k].b;
        sub_pending = b->join == JOIN_SUB;
        if (!sub_pending && append(j, b->joint, static_cast<int>(std::strlen(b->joint))) != 0)
            return -100;
        if (!sub_pending)
            part_start = j.length;
        lead = b->lead;
        pos = c.next;
        from_cut = k + 1;
        from_words = scan.left_words[k];
    }
}

}  // namespace

int sentence_word_count(const char *text)
{
    int n = 0;
    for (const char *p = text; *p;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        ++n;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    return n;
}

int clause_split_wanted(const char *text)
{
    if (sentence_word_count(text) < CLAUSE_SPLIT_MIN_WORDS)
        return 0;
    static Scan scan;
    int len = static_cast<int>(strnlen(text, SOURCE_TEXT_SIZE - 1));
    scan_boundaries(text, len, scan);
    return next_cut(scan, 0, 0, false).at >= 0 ? 1 : 0;
}

int translate_by_clauses(int genre, int style, int voice, const char *text, char *out, int room,
                         int *out_length, std::uint32_t *flags)
{
    Joined j{genre, style, voice, out, room, 0, 0};
    out[0] = 0;
    int len = static_cast<int>(strnlen(text, SOURCE_TEXT_SIZE - 1));
    // The request's hints name offsets of the whole sentence: the parts go
    // without them, and the whole comes back afterwards.
    static RequestContext kept;
    RequestContext &rc = request_context;
    std::memcpy(kept.hints, rc.hints, sizeof rc.hints);
    std::memcpy(kept.sentence, rc.sentence, sizeof rc.sentence);
    std::memcpy(kept.position_map, rc.position_map, sizeof rc.position_map);
    kept.sentence_length = rc.sentence_length;
    for (auto &h : rc.hints)
        h = nullptr;
    int r = translate_clauses(j, text, len);
    std::memcpy(rc.hints, kept.hints, sizeof rc.hints);
    std::memcpy(rc.sentence, kept.sentence, sizeof rc.sentence);
    std::memcpy(rc.position_map, kept.position_map, sizeof rc.position_map);
    rc.sentence_length = kept.sentence_length;
    if (r != 0)
        return r;
    *out_length = j.length + 1;
    *flags = j.flags;
    return 0;
}
