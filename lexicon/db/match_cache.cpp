#include "lexicon/db/match_cache.h"

#include <cstring>

#include "core/bytes.h"
#include "lexicon/db/dic_cache.h"
#include "lexicon/db/dic_errno.h"

namespace {

struct Answer {
    uint32_t gen;     // the data-file cache's generation; 0: never filled
    uint32_t serial;  // the handle's serial
    int16_t result;   // data bytes, or -1 for no key
    int16_t matched;
    char text[match_cache_text];
    unsigned char data[match_cache_data];
};

struct PrefixAnswer {
    uint32_t gen;
    uint32_t serial;
    int32_t answer;
    char text[match_cache_text];
};

Answer answers[match_cache_slots];
PrefixAnswer prefix_answers[match_cache_slots];
uint32_t seen_gen;

// The current generation; when it wrapped round, old answers are forgotten.
uint32_t generation()
{
    uint32_t g = dic_cache_generation();
    if (g < seen_gen) {
        std::memset(answers, 0, sizeof answers);
        std::memset(prefix_answers, 0, sizeof prefix_answers);
    }
    seen_gen = g;
    return g;
}

bool cacheable(const DicHandle *h, const char *text, size_t *len)
{
    if (!dic_fixed_reader(h))
        return false;
    *len = std::strlen(text);
    return *len < static_cast<size_t>(match_cache_text);
}

int slot_index(const DicHandle *h, const char *text, size_t len)
{
    uint32_t x = fnv1a(text, len, 2166136261u ^ static_cast<uint32_t>(h->slot));
    return static_cast<int>((x ^ (x >> 15)) & (match_cache_slots - 1));
}

Answer &slot_of(const DicHandle *h, const char *text, size_t len)
{
    return answers[slot_index(h, text, len)];
}

}  // namespace

int match_cache_find(const DicHandle *h, const char *text, int *matched, void *buf, int size,
                     int *result)
{
    size_t len;
    if (!cacheable(h, text, &len))
        return 0;
    const Answer &a = slot_of(h, text, len);
    if (a.gen != generation() || a.serial != h->serial || std::memcmp(a.text, text, len + 1) != 0)
        return 0;
    if (a.result < 0) {
        d_errno = DERR_KEY_ABSENT;
        *result = -1;
    } else if (a.result > size) {
        d_errno = DERR_BUFFER;
        *result = -1;
    } else {
        std::memcpy(buf, a.data, static_cast<size_t>(a.result));
        *matched = a.matched;
        *result = a.result;
    }
    return 1;
}

void match_cache_keep(const DicHandle *h, const char *text, int result, int matched,
                      const void *data)
{
    size_t len;
    if (result > match_cache_data || !cacheable(h, text, &len))
        return;
    Answer &a = slot_of(h, text, len);
    a.gen = generation();
    a.serial = h->serial;
    a.result = static_cast<int16_t>(result < 0 ? -1 : result);
    a.matched = static_cast<int16_t>(matched);
    std::memcpy(a.text, text, len + 1);
    if (result > 0)
        std::memcpy(a.data, data, static_cast<size_t>(result));
}

int prefix_cache_find(const DicHandle *h, const char *text, int *answer)
{
    size_t len;
    if (!cacheable(h, text, &len))
        return 0;
    const PrefixAnswer &a = prefix_answers[slot_index(h, text, len)];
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
    PrefixAnswer &a = prefix_answers[slot_index(h, text, len)];
    a.gen = generation();
    a.serial = h->serial;
    a.answer = answer;
    std::memcpy(a.text, text, len + 1);
}
