#include "engine/clause_split.h"

#include <cstring>

#include "analysis/request_state.h"
#include "core/limits.h"
#include "engine/lifecycle.h"
#include "engine/request.h"

namespace {

struct Boundary {
    const char *text;  // as it stands in the sentence
    const char *lead;  // what the next part starts with
};

const Boundary boundaries[] = {
    {", and ", "And "},
    {", but ", "But "},
    {"; ", ""},
};

struct Cut {
    int at;    // where the left part ends
    int next;  // where the right part's own text starts
    const char *lead;
};

// The boundary inside text[0, len) nearest its middle; at -1 when none.  A
// boundary inside a quotation is the quotation's, not the sentence's.
Cut nearest_boundary(const char *text, int len)
{
    Cut best{-1, -1, ""};
    for (const Boundary &b : boundaries) {
        int blen = static_cast<int>(std::strlen(b.text));
        bool quoted = text[0] == '"';
        for (int i = 1; i + blen < len; quoted ^= text[i] == '"', ++i) {
            if (quoted || std::memcmp(text + i, b.text, static_cast<size_t>(blen)) != 0)
                continue;
            int off = i > len / 2 ? i - len / 2 : len / 2 - i;
            int best_off = best.at > len / 2 ? best.at - len / 2 : len / 2 - best.at;
            if (best.at < 0 || off < best_off)
                best = Cut{i, i + blen, b.lead};
        }
    }
    return best;
}

struct Joined {
    int genre, style, voice;
    char *out;
    int room;
    int length;  // bytes written, without the NUL
    std::uint32_t flags;
};

// Translates lead + text[0, len) + tail as one sentence and appends its
// Japanese; else cuts it at a boundary and does the same for both parts.
int translate_part(Joined &j, const char *lead, const char *text, int len, const char *tail, int depth)
{
    // The part becomes the request's sentence and its own source text, so
    // that words kept as written are taken from it.
    RequestContext &rc = request_context;
    char *sentence = rc.sentence;
    int lead_len = static_cast<int>(std::strlen(lead)), tail_len = static_cast<int>(std::strlen(tail));
    if (lead_len + len + tail_len >= SOURCE_TEXT_SIZE)
        return -100;
    std::memcpy(sentence, lead, static_cast<size_t>(lead_len));
    std::memcpy(sentence + lead_len, text, static_cast<size_t>(len));
    std::memcpy(sentence + lead_len + len, tail, static_cast<size_t>(tail_len));
    int n = lead_len + len + tail_len;
    sentence[n] = 0;
    rc.sentence_length = n;
    for (int i = 0; i < n; ++i)
        rc.position_map[i] = HalfwidthMapEntry{static_cast<int16_t>(i), static_cast<int16_t>(i)};
    char japanese[SOURCE_TEXT_SIZE];
    int out_length = 0, first = 0, second = 0;
    int r = translate_sentence(2, j.genre, j.style, j.voice, n, sentence, &out_length, japanese, &first, &second);
    if (r == 0) {
        int add = static_cast<int>(strnlen(japanese, sizeof japanese - 1));
        if (j.length + add >= j.room)
            return -100;
        std::memcpy(j.out + j.length, japanese, static_cast<size_t>(add));
        j.length += add;
        j.out[j.length] = 0;
        j.flags |= result_word_flags();
        return 0;
    }
    Cut cut = nearest_boundary(text, len);
    if (cut.at < 0 || depth >= CLAUSE_SPLIT_DEPTH)
        return r;
    int left = translate_part(j, lead, text, cut.at, ".", depth + 1);
    if (left != 0)
        return left;
    return translate_part(j, cut.lead, text + cut.next, len - cut.next, tail, depth + 1);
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

int translate_by_clauses(int genre, int style, int voice, const char *text, char *out, int room,
                         int *out_length, std::uint32_t *flags)
{
    Joined j{genre, style, voice, out, room, 0, 0};
    out[0] = 0;
    int len = static_cast<int>(strnlen(text, SOURCE_TEXT_SIZE - 1));
    Cut cut = nearest_boundary(text, len);
    if (cut.at < 0)
        return -100;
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
    int r = translate_part(j, "", text, cut.at, ".", 1);
    if (r == 0)
        r = translate_part(j, cut.lead, text + cut.next, len - cut.next, "", 1);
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
