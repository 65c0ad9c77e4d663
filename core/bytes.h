// Big-endian readers and writers of byte buffers: every record, item, file
// header and compiled table goes through these.  p needs no alignment.
#pragma once

#include <cstddef>
#include <cstdint>

// Signed 16-bit value of p[0..1], high byte first (0xFFFE reads as -2);
// callers that need a length mask the result with 0xFFFF.
inline int get_be16(const void *p)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    return static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8) | b[1]));
}

// 32-bit value of p[0..3], high byte first.
inline uint32_t get_be32(const void *p)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

inline void put_be16(int v, void *p)
{
    unsigned char *b = static_cast<unsigned char *>(p);
    b[0] = static_cast<unsigned char>((v >> 8) & 0xFF);
    b[1] = static_cast<unsigned char>(v & 0xFF);
}

inline void put_be32(uint32_t v, void *p)
{
    unsigned char *b = static_cast<unsigned char *>(p);
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

// The record-field names of the same operations.
inline uint32_t get_u32be(const void *p) { return get_be32(p); }
inline int get_u16be(const void *p) { return get_be16(p); }
inline int get_s8(const void *p)
{
    return static_cast<signed char>(*static_cast<const unsigned char *>(p));
}
inline void put_u32be(uint32_t v, void *p) { put_be32(v, p); }
inline void put_u16be(int v, void *p) { put_be16(v, p); }
inline void put_u8(int v, void *p)
{
    *static_cast<unsigned char *>(p) = static_cast<unsigned char>(v & 0xFF);
}

// Unsigned 16-bit field (a length or an offset).
inline unsigned get_len16(const void *p) { return static_cast<unsigned>(get_be16(p)) & 0xFFFF; }

// FNV-1a hash of n bytes, from seed (the standard offset basis unless given).
inline uint32_t fnv1a(const void *p, size_t n, uint32_t seed = 2166136261u)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; i++)
        seed = (seed ^ b[i]) * 16777619u;
    return seed;
}

// A Shift-JIS lead byte: the first byte of a two-byte character.
constexpr bool is_sjis_lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
