#include "core/symbol_cache.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int CACHE_SLOTS = 256;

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
    return e.kind == SYM_KIND_NAME && e.data && std::strcmp(static_cast<const char *>(e.data), name) == 0;
}

}  // namespace

SymbolId sym_fixed(const char *name)
{
    CachedName &c = cache[(reinterpret_cast<std::uintptr_t>(name) >> 3) % CACHE_SLOTS];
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
