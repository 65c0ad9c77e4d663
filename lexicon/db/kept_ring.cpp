/*
 * Places records in a byte ring and finds them by running count, so a count that lags too far
 * reads as gone.
 */
#include "lexicon/db/kept_ring.h"

#include <cstring>

#include "lexicon/db/dic_cache.h"

uint32_t kept_ring_generation(KeptRing *r)
{
    uint32_t g = dic_cache_generation();
    if (g < r->seen_gen)
        r->written += r->size;  // every record placed so far is now out of reach
    r->seen_gen = g;
    return g;
}

uint64_t kept_ring_place(KeptRing *r, const unsigned char *bytes, uint32_t n)
{
    uint64_t off = r->written % r->size;
    // With size 100, written 90 and n 20, the record would cross the end, so it goes at count 100,
    // offset 0.
    if (off + n > r->size)
        r->written += r->size - off;
    uint64_t at = r->written;
    std::memcpy(r->bytes + at % r->size, bytes, n);
    r->written += n;
    return at;
}

const unsigned char *kept_ring_at(const KeptRing *r, uint64_t at)
{
    if (r->written - at > r->size - r->largest)
        return nullptr;
    return r->bytes + at % r->size;
}
