/*
 * Remembers search answers in two fixed tables, one of two-slot sets for longest matches and one
 * of single slots for prefix tests. Finding and keeping both check that the handle and text
 * qualify, hash them to a place, and compare or stamp the current generation and the handle's
 * serial. Nothing is removed one by one: an answer from an older generation just stops matching. A
 * shared tick orders the uses within a set.
 */
#include "lexicon/db/match_cache.h"

#include <cstring>

#include "core/bytes.h"
#include "lexicon/db/dic_cache.h"
#include "lexicon/db/dic_errno.h"

namespace {

// One slot: 80 bytes, the text's bytes first and the data after them.
struct Answer {
    uint32_t gen;     // the data-file cache's generation; 0: never filled
    uint32_t serial;  // the handle's serial
    uint32_t used;    // the tick of its last keep or find
    int16_t result;   // data bytes, or -1 for no key
    int16_t matched;
    uint8_t text_len;
    unsigned char bytes[match_cache_bytes];
};
static_assert(sizeof(Answer) == 80, "a slot of 80 bytes");

struct PrefixAnswer {
    uint32_t gen;
    uint32_t serial;
    int32_t answer;
    char text[match_cache_text];
};

Answer answers[match_cache_sets][match_cache_ways];
PrefixAnswer prefix_answers[prefix_cache_slots];
uint32_t seen_gen;
uint32_t tick;

// The current generation; when it wrapped round, old answers are forgotten.
uint32_t generation()
{
    uint32_t g = dic_cache_generation();
    // While the generation only rises, old stamps stop matching by themselves; after a step back
    // an old stamp could come up again, hence the clearing.
    if (g < seen_gen) {
        std::memset(answers, 0, sizeof answers);
        std::memset(prefix_answers, 0, sizeof prefix_answers);
    }
    seen_gen = g;
    return g;
}

// Passes texts of at most 63 bytes, which fit PrefixAnswer::text with their NUL and Answer::bytes
// without it.
bool cacheable(const DicHandle *h, const char *text, size_t *len)
{
    if (!dic_fixed_reader(h))
        return false;
    *len = std::strlen(text);
    return *len < static_cast<size_t>(match_cache_text);
}

uint32_t text_hash(const DicHandle *h, const char *text, size_t len)
{
    // The slot number enters the starting value so that one word on two dictionaries tends to land
    // in different sets. The shift below folds upper bits into the low 13 that the callers' masks
    // keep.
    uint32_t x = fnv1a(text, len, 2166136261u ^ static_cast<uint32_t>(h->slot));
    return x ^ (x >> 15);
}

bool holds(const Answer &a, uint32_t gen, const DicHandle *h, const char *text, size_t len)
{
    // text_len must agree too, because the data follows the text in bytes without a separator.
    return a.gen == gen && a.serial == h->serial && a.text_len == len &&
           std::memcmp(a.bytes, text, len) == 0;
}

}  // namespace

int match_cache_find(const DicHandle *h, const char *text, int *matched, void *buf, int size,
                     int *result)
{
    size_t len;
    if (!cacheable(h, text, &len))
        return 0;
    uint32_t gen = generation();
    Answer *set = answers[text_hash(h, text, len) & (match_cache_sets - 1)];
    Answer *a = nullptr;
    for (int w = 0; w < match_cache_ways && !a; ++w)
        if (holds(set[w], gen, h, text, len))
            a = &set[w];
    if (!a)
        return 0;
    a->used = ++tick;
    if (a->result < 0) {
        d_errno = DERR_KEY_ABSENT;
        *result = -1;
    } else if (a->result > size) {
        // The answer stays kept, so a later call with a larger buffer can still be served from it.
        d_errno = DERR_BUFFER;
        *result = -1;
    } else {
        std::memcpy(buf, a->bytes + len, static_cast<size_t>(a->result));
        *matched = a->matched;
        *result = a->result;
    }
    return 1;
}

void match_cache_keep(const DicHandle *h, const char *text, int result, int matched,
                      const void *data)
{
    size_t len;
    // 10 bytes of text with 40 of data take 50 of the 63 and are kept; 30 with 40 make 70 and are
    // not.
    if (!cacheable(h, text, &len) || len + (result > 0 ? result : 0) > match_cache_bytes)
        return;
    uint32_t gen = generation();
    Answer *set = answers[text_hash(h, text, len) & (match_cache_sets - 1)];
    // The slot of the same text, else an empty or outdated one, else the one
    // used longer ago.
    Answer *a = &set[0];
    for (int w = 0; w < match_cache_ways; ++w) {
        if (holds(set[w], gen, h, text, len) || set[w].gen != gen) {
            a = &set[w];
            break;
        }
        if (set[w].used < a->used)
            a = &set[w];
    }
    a->gen = gen;
    a->serial = h->serial;
    a->used = ++tick;
    a->result = static_cast<int16_t>(result < 0 ? -1 : result);
    a->matched = static_cast<int16_t>(matched);
    a->text_len = static_cast<uint8_t>(len);
    std::memcpy(a->bytes, text, len);
    if (result > 0)
        std::memcpy(a->bytes + len, data, static_cast<size_t>(result));
}

int prefix_cache_find(const DicHandle *h, const char *text, int *answer)
{
    size_t len;
    if (!cacheable(h, text, &len))
        return 0;
    const PrefixAnswer &a = prefix_answers[text_hash(h, text, len) & (prefix_cache_slots - 1)];
    // Comparing len + 1 bytes takes in the NUL, so "ab" does not match a kept "abc".
    if (a.gen != generation() || a.serial != h->serial || std::memcmp(a.text, text, len + 1) != 0)
        return 0;
    *answer = a.answer;
    return 1;
}

void prefix_cache_keep(const DicHandle *h, const char *text, int answer)
{
    size_t len;
    if (!cacheable(h, text, &len))
        return;
    PrefixAnswer &a = prefix_answers[text_hash(h, text, len) & (prefix_cache_slots - 1)];
    a.gen = generation();
    a.serial = h->serial;
    a.answer = answer;
    std::memcpy(a.text, text, len + 1);
}
