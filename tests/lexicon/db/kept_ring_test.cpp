// The byte ring the dictionary caches keep their records in: a record comes
// back as placed, never lies across the ring's end, is gone once later
// records overwrite it, and every record is gone when the data-file cache's
// generation goes back.
#include <gtest/gtest.h>

#include <cstring>

#include "lexicon/db/kept_ring.h"

namespace {

struct SmallRing {
    unsigned char bytes[64];
    KeptRing ring{bytes, sizeof bytes, 16, 0, 0};
};

uint64_t put(KeptRing *r, char fill, uint32_t n)
{
    unsigned char b[16];
    std::memset(b, fill, sizeof b);
    return kept_ring_place(r, b, n);
}

bool holds(const KeptRing &r, uint64_t at, char fill, uint32_t n)
{
    const unsigned char *p = kept_ring_at(&r, at);
    for (uint32_t i = 0; p && i < n; ++i)
        if (p[i] != static_cast<unsigned char>(fill))
            return false;
    return p != nullptr;
}

TEST(KeptRing, ARecordComesBackUntilLaterOnesOverwriteIt)
{
    SmallRing s;
    uint64_t a = put(&s.ring, 'a', 16);
    uint64_t b = put(&s.ring, 'b', 10);
    EXPECT_TRUE(holds(s.ring, a, 'a', 16));
    EXPECT_TRUE(holds(s.ring, b, 'b', 10));
    put(&s.ring, 'c', 16);
    put(&s.ring, 'd', 16);  // 58 bytes written: a's 16 may be overwritten next
    EXPECT_TRUE(holds(s.ring, b, 'b', 10));
    put(&s.ring, 'e', 10);
    EXPECT_EQ(kept_ring_at(&s.ring, a), nullptr);
}

TEST(KeptRing, ARecordNeverLiesAcrossTheEnd)
{
    SmallRing s;
    put(&s.ring, 'a', 16);
    put(&s.ring, 'b', 16);
    put(&s.ring, 'c', 16);
    uint64_t d = put(&s.ring, 'd', 10);  // 48 + 10 fits before the end
    uint64_t e = put(&s.ring, 'e', 10);  // 58 + 10 does not: it starts the ring again
    EXPECT_EQ(d % 64, 48u);
    EXPECT_EQ(e % 64, 0u);
    EXPECT_TRUE(holds(s.ring, d, 'd', 10));
    EXPECT_TRUE(holds(s.ring, e, 'e', 10));
}

TEST(KeptRing, AGenerationThatWentBackForgetsEveryRecord)
{
    SmallRing s;
    uint32_t g = kept_ring_generation(&s.ring);
    EXPECT_NE(g, 0u);
    uint64_t a = put(&s.ring, 'a', 8);
    EXPECT_EQ(kept_ring_generation(&s.ring), g);
    EXPECT_TRUE(holds(s.ring, a, 'a', 8));
    s.ring.seen_gen = g + 1;  // as if the counter wrapped round since
    kept_ring_generation(&s.ring);
    EXPECT_EQ(kept_ring_at(&s.ring, a), nullptr);
    uint64_t b = put(&s.ring, 'b', 8);
    EXPECT_TRUE(holds(s.ring, b, 'b', 8));
}

}  // namespace
