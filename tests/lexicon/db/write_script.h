// The scripted changes the crash and fault tests run against a dictionary,
// and what a dictionary holds, read back as a map.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "core/bytes.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"

namespace {

using Model = std::map<std::string, std::string>;

// One change of the script: insert, replace, delete a key, or store a CP's
// G-block (appended, rewritten in place or moved).
struct Op {
    char kind;
    std::string key, data;
};

// Long keys fill a page with few entries, so a short script splits leaves,
// internal pages and the root.
inline std::string long_key(int i)
{
    char b[16];
    std::snprintf(b, sizeof b, "e%03d", (i * 37) % 1000);
    return b + std::string(180 + i % 50, 'k');
}

inline std::string g_block(int size, char fill)
{
    std::string b(static_cast<size_t>(size), fill);
    b[0] = 'G';
    b[1] = 0;
    put_u16be(size, reinterpret_cast<unsigned char *>(b.data()) + 2);
    put_u16be(size, reinterpret_cast<unsigned char *>(b.data()) + size - 2);
    return b;
}

inline int run_op(DicHandle *h, const Op &op)
{
    const char *k = op.key.c_str();
    int n = static_cast<int>(op.data.size());
    switch (op.kind) {
    case 'i':
        return D_BtInsert(h, k, op.data.data(), n);
    case 'r':
        return D_BtReplace(h, k, op.data.data(), n);
    case 'd':
        return D_BtDelete(h, k);
    default:
        return D_WriteG(h, k, op.data.data(), n);
    }
}

inline void apply(Model &m, const Op &op)
{
    if (op.kind == 'd')
        m.erase(op.key);
    else
        m[op.key] = op.data;
}

// What a dictionary holds: a 'c' key maps to its block's bytes.
struct Reading {
    DicHandle *h;
    Model m;
};

inline int read_entry(const char *key, const unsigned char *data, int len, void *ctx)
{
    auto *r = static_cast<Reading *>(ctx);
    if (key[0] == 'c' && len == 4) {
        unsigned char b[2048];
        int n = D_ReadBlock(r->h, get_u32be(data), b, sizeof b);
        r->m[key] =
            n > 0 ? std::string(reinterpret_cast<char *>(b), static_cast<size_t>(n)) : "unreadable";
    } else {
        r->m[key] = std::string(reinterpret_cast<const char *>(data), static_cast<size_t>(len));
    }
    return 0;
}

}  // namespace
