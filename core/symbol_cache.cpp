#include "core/symbol_cache.h"

#include <cstdint>
#include <cstring>

namespace {

// Slots chosen by a multiplicative hash of the name's address: string
// literals lie a few bytes apart, so the address bits alone would crowd them
// into few slots.
constexpr int CACHE_BITS = 10;
constexpr int CACHE_SLOTS = 1 << CACHE_BITS;

struct CachedName {
    const char *name;
    SymbolId id;
};

CachedName cache[CACHE_SLOTS];

bool permanent_name(SymbolId id, const char *name)
{
    if (id < 0 || id >= sym_table.perm_count)
        return false;
    const SymbolEntry &e = sym_table.entries[id];
    return e.kind == SYM_KIND_NAME && e.data &&
           std::strcmp(static_cast<const char *>(e.data), name) == 0;
}

}  // namespace

SymbolId sym_fixed(const char *name)
{
    uint64_t key = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(name));
    CachedName &c = cache[(key * 0x9E3779B97F4A7C15ull) >> (64 - CACHE_BITS)];
    if (c.name == name && permanent_name(c.id, name))
        return c.id;
    SymbolId id = -1;
    sym_lookup(name, &id);
    if (permanent_name(id, name)) {
        c.name = name;
        c.id = id;
    }
    return id;
}

SymbolId sym_fixed_lookup(FixedName *f)
{
    SymbolId id = -1;
    if (sym_lookup(f->name, &id) < 0)
        id = -1;
    f->id = id;
    f->next_id = sym_table.next_id;
    f->stamp = sym_stamp();
    return id;
}
