// A ring of bytes for the caches that keep decoded records of the fixed
// dictionaries.  Records lie back to back, never across the ring's end;
// `written` counts every byte ever placed, so a record placed at count `at`
// is whole for as long as written - at stays within size - largest.  What is
// kept holds while the data-file cache's generation does: a generation that
// went back (the counter wrapped) forgets every record.
#pragma once

#include <cstdint>

struct KeptRing {
    unsigned char *bytes;
    uint32_t size;      // bytes of the ring
    uint32_t largest;   // bytes of the largest record placed in it
    uint64_t written;   // every byte ever placed
    uint32_t seen_gen;  // the generation at the last call
};

// The data-file cache's generation (never 0), forgetting every record when
// it went back since the last call.
uint32_t kept_ring_generation(KeptRing *r);
// Places n bytes (at most largest) and answers where, as a count.
uint64_t kept_ring_place(KeptRing *r, const unsigned char *bytes, uint32_t n);
// The record placed at count at, or none when later records overwrote it.
const unsigned char *kept_ring_at(const KeptRing *r, uint64_t at);
