// The symbol table: one index of every code in use over an entry array, with
// bump pools for names and part lists, and the permanent hash of the preset.
#include "core/symbols.h"

#include <cstring>

#include "core/tablefile.h"

SymbolTable sym_table;

namespace {

SymbolTable &T = sym_table;

const char *entry_name(int code)
{
    const SymbolEntry &e = T.entries[code];
    return e.kind == SYM_KIND_NAME ? static_cast<const char *>(e.data) : nullptr;
}

const SymbolId *entry_parts(int code)
{
    const SymbolEntry &e = T.entries[code];
    return e.kind == SYM_KIND_COMPOUND ? static_cast<const SymbolId *>(e.data) : nullptr;
}

// The permanent hash: open addressing with a growing step.  Returns the slot
// holding the key, or the empty slot where it belongs; *found tells which;
// -100 when the hash is full.
int probe_perm(int slot, const char *name, const SymbolId *parts, int *found)
{
    *found = 0;
    for (int step = 1; step < SYM_PERM_HASH; step++) {
        int code = T.perm_hash[slot];
        if (code < 0 || T.entries[code].data == nullptr)
            return slot;
        if (name) {
            const char *s = entry_name(code);
            if (s && strcmp(s, name) == 0) {
                *found = 1;
                return slot;
            }
        } else {
            const SymbolId *p = entry_parts(code);
            if (p && idseq_compare(p, parts) == 0) {
                *found = 1;
                return slot;
            }
        }
        slot += step;
        if (slot >= SYM_PERM_HASH)
            slot -= SYM_PERM_HASH;
    }
    return -100;
}

// The index of every code in use, permanent and temporary: linear probing
// over SYM_INDEX_SLOTS slots, each holding a code in its low half and 16 bits
// of the key's hash in its high half (all ones: empty), so that a probe
// compares texts only when the hashes agree.  It holds at most SYM_MAX of
// its slots, so a probe always meets an empty one.  The permanent codes
// entered it before any temporary, so clearing the slots of temporaries
// leaves it as the permanent codes alone made it.
static_assert(SYM_INDEX_SLOTS > SYM_MAX && (SYM_INDEX_SLOTS & (SYM_INDEX_SLOTS - 1)) == 0);
constexpr uint32_t INDEX_MASK = SYM_INDEX_SLOTS - 1;
constexpr uint32_t INDEX_EMPTY = 0xFFFFFFFFu;
uint32_t index_slots[SYM_INDEX_SLOTS];
int index_built = 0;

// A key: the bytes of a name, or the codes of a part list (without the end
// mark), and its hash.
struct Key {
    uint8_t kind;
    const void *data;
    size_t len;  // bytes of a name, codes of a part list
    uint32_t hash;
};

inline uint64_t load8(const unsigned char *p)
{
    uint64_t w;
    memcpy(&w, p, 8);
    return w;
}

inline uint64_t load4(const unsigned char *p)
{
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
}

// True when a byte of the word is "=".
inline bool has_equals(uint64_t w)
{
    uint64_t x = w ^ 0x3D3D3D3D3D3D3D3Dull;
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// The hash of n bytes, read in words; a last part shorter than a word is
// read as words that overlap (the length is part of the hash).  *equals
// tells whether a byte is "=".
[[gnu::always_inline]] inline uint32_t hash_bytes(const unsigned char *p, size_t n, uint64_t seed,
                                                  bool *equals)
{
    uint64_t h = seed ^ (static_cast<uint64_t>(n) * 0x9E3779B97F4A7C15ull);
    uint64_t w;
    bool eq = false;
    if (n >= 8) {
        const unsigned char *last = p + n - 8;
        for (; p < last; p += 8) {
            uint64_t v = load8(p);
            eq |= has_equals(v);
            h = (h ^ v) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        w = load8(last);
        eq |= has_equals(w);
    } else if (n >= 4) {
        w = load4(p) | load4(p + n - 4) << 32;
        eq = has_equals(w);
    } else if (n > 0) {
        w = p[0] | static_cast<uint64_t>(p[n / 2]) << 8 | static_cast<uint64_t>(p[n - 1]) << 16;
        eq = has_equals(w);
    } else {
        w = 0;
    }
    *equals = eq;
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    h *= 0xFF51AFD7ED558CCDull;
    return static_cast<uint32_t>(h >> 32);
}

// The key of a name; *equals tells whether it holds "=".
[[gnu::always_inline]] inline Key name_key(const char *text, size_t len, bool *equals)
{
    return Key{SYM_KIND_NAME, text, len,
               hash_bytes(reinterpret_cast<const unsigned char *>(text), len, 0x51u, equals)};
}

Key name_key(const char *text, size_t len)
{
    bool equals;
    return name_key(text, len, &equals);
}

Key seq_key(const SymbolId *parts, size_t n)
{
    bool equals;
    return Key{SYM_KIND_COMPOUND, parts, n,
               hash_bytes(reinterpret_cast<const unsigned char *>(parts), n * sizeof(SymbolId),
                          0xA7u, &equals)};
}

// n bytes alike; up to 16 bytes are compared a word at a time, the last
// word overlapping the first.
inline bool same_bytes(const unsigned char *a, const unsigned char *b, size_t n)
{
    if (n > 16)
        return memcmp(a, b, n) == 0;
    if (n >= 8)
        return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
    if (n >= 4)
        return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

inline bool same_key(int code, const Key &k)
{
    const SymbolEntry &e = T.entries[code];
    if (e.kind != k.kind || !e.data)
        return false;
    // The stored key is read over the key's length and then for its end:
    // every key lies in the table's pools, so the reads stay in the table.
    if (k.kind == SYM_KIND_NAME) {
        const unsigned char *s = static_cast<const unsigned char *>(e.data);
        return same_bytes(s, static_cast<const unsigned char *>(k.data), k.len) && s[k.len] == '\0';
    }
    const SymbolId *a = static_cast<const SymbolId *>(e.data);
    return same_bytes(reinterpret_cast<const unsigned char *>(a),
                      static_cast<const unsigned char *>(k.data), k.len * sizeof(SymbolId)) &&
           a[k.len] == -1;
}

// The slot holding the key (>= 0), or -1 - the empty slot where it belongs.
[[gnu::always_inline]] inline int index_find(const Key &k)
{
    uint32_t tag = k.hash >> 16;
    for (uint32_t i = k.hash & INDEX_MASK;; i = (i + 1) & INDEX_MASK) {
        uint32_t s = index_slots[i];
        if (s == INDEX_EMPTY)
            return -1 - static_cast<int>(i);
        if ((s >> 16) == tag && same_key(static_cast<int>(s & 0xFFFFu), k))
            return static_cast<int>(i);
    }
}

inline int slot_code(int slot) { return static_cast<int>(index_slots[slot] & 0xFFFFu); }

// The key of an entry in use; false for an empty entry.
bool entry_key(int code, Key *k)
{
    const SymbolEntry &e = T.entries[code];
    if (!e.data)
        return false;
    if (e.kind == SYM_KIND_NAME) {
        const char *s = static_cast<const char *>(e.data);
        *k = name_key(s, strlen(s));
    } else {
        int n = idseq_length(static_cast<const SymbolId *>(e.data));
        if (n < 0)
            return false;
        *k = seq_key(static_cast<const SymbolId *>(e.data), static_cast<size_t>(n));
    }
    return true;
}

// Puts code into the empty slot where its key belongs; codes from keep_base
// up are listed as touched.
void index_put(int empty_slot, int code, const Key &k)
{
    index_slots[empty_slot] = (k.hash & 0xFFFF0000u) | static_cast<uint32_t>(code);
    if (code >= T.keep_base) {
        if (T.touched_count < SYM_TEMP_TOUCHED)
            T.touched[T.touched_count] = static_cast<int16_t>(empty_slot);
        if (T.touched_count <= SYM_TEMP_TOUCHED)
            T.touched_count++;
    }
}

// Enters a code in use; 1, 0 for an empty entry, -100 when its key is there
// already.
int index_enter(int code)
{
    Key k;
    if (!entry_key(code, &k))
        return 0;
    int slot = index_find(k);
    if (slot >= 0)
        return -100;
    index_put(-1 - slot, code, k);
    return 1;
}

// Builds the index of codes 0 .. next_id - 1 in code order; all of them are
// then kept by the next reset to next_id.
void index_rebuild()
{
    memset(index_slots, 0xFF, sizeof index_slots);
    T.keep_base = T.next_id;
    T.touched_count = 0;
    T.keeps++;
    for (int i = 0; i < T.next_id; i++)
        index_enter(i);
    index_built = 1;
}

inline void index_ready()
{
    if (!index_built)
        index_rebuild();
}

const char *sym_store_name(const char *text, size_t len)
{
    if (len > static_cast<size_t>(SYM_MAX_TEXT) ||
        T.name_fill + static_cast<int32_t>(len) + 1 > SYM_NAME_POOL)
        return nullptr;
    char *dst = T.name_pool + T.name_fill;
    memcpy(dst, text, len);
    dst[len] = '\0';
    T.name_fill += static_cast<int32_t>(len) + 1;
    return dst;
}

const SymbolId *sym_store_seq(const SymbolId *list, size_t len)
{
    if (len == 0 || T.seq_fill + static_cast<int32_t>(len) + 1 > SYM_SEQ_POOL)
        return nullptr;
    SymbolId *dst = T.seq_pool + T.seq_fill;
    memcpy(dst, list, sizeof(SymbolId) * len);
    dst[len] = -1;
    T.seq_fill += static_cast<int32_t>(len) + 1;
    return dst;
}

// Gives code next_id to a key.  The code is used even when the pool is full
// (the sentence is then abandoned); it then enters no index.
int create(const Key &k, bool permanent)
{
    int code = T.next_id;
    if (code < T.keep_base) {
        // A code that a reset kept is given again: caches must not trust it.
        T.keeps++;
        T.resets++;
        T.touched_count = SYM_TEMP_TOUCHED + 1;
    }
    T.next_id++;
    if (permanent)
        T.perm_count++;
    SymbolEntry &e = T.entries[code];
    e.kind = k.kind;
    e.data =
        k.kind == SYM_KIND_NAME
            ? static_cast<const void *>(sym_store_name(static_cast<const char *>(k.data), k.len))
            : static_cast<const void *>(
                  sym_store_seq(static_cast<const SymbolId *>(k.data), k.len));
    return e.data ? code : -100;
}

// The code of a key in the index, created as a temporary when absent and
// create_missing is 1; -100 when absent (or not creatable).
[[gnu::always_inline]] inline int find_or_add_temp(const Key &k, int create_missing)
{
    index_ready();
    int slot = index_find(k);
    if (slot >= 0)
        return slot_code(slot);
    if (!create_missing || T.next_id + 1 > SYM_MAX)
        return -100;
    int code = create(k, false);
    if (code >= 0)
        index_put(-1 - slot, code, k);
    return code;
}

// One part of a compound text: its code, created as a temporary when absent
// and create is 1.
inline int resolve_part(const char *part, size_t len, int create_missing)
{
    return find_or_add_temp(name_key(part, len), create_missing);
}

int int_to_text(long n, char *buf) { return snprintf(buf, 24, "%ld", n); }

}  // namespace

int sym_hash_name(const char *text, int size)
{
    uint32_t h = 977;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    for (int i = 0; i < SYM_HASH_TEXT && p[i]; i++)
        h *= static_cast<uint32_t>(p[i]) + 13u;
    int32_t r = static_cast<int32_t>(h) % size;
    return r < 0 ? -r : r;
}

int sym_hash_seq(const SymbolId *list, int size)
{
    uint32_t h = 997;
    for (int i = 0; i < SYM_HASH_SEQ && list[i] != -1; i++)
        h += 13u * static_cast<uint32_t>(static_cast<int32_t>(list[i]));
    int32_t r = static_cast<int32_t>(h) % size;
    return r < 0 ? -r : r;
}

int idseq_compare(const SymbolId *a, const SymbolId *b)
{
    if (!a || !b)
        return -100;
    for (int i = 0; i <= SYM_MAX_SEQ; i++) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (a[i] == -1)
            return 0;
    }
    return -100;
}

int idseq_length(const SymbolId *list)
{
    if (!list)
        return 0;
    int n = 0;
    while (list[n] != -1) {
        if (++n > SYM_MAX_SEQ)
            return -100;
    }
    return n;
}

int idseq_copy(SymbolId *dst, const SymbolId *src)
{
    if (!dst || !src)
        return -100;
    int n = idseq_length(src);
    if (n < 0)
        return -100;
    memcpy(dst, src, sizeof(SymbolId) * static_cast<size_t>(n + 1));
    return n;
}

namespace {

// A permanent key: found in the permanent hash, else created.
int add_permanent(const Key &k)
{
    if (!k.data)
        return -100;
    int found;
    int slot = k.kind == SYM_KIND_NAME
                   ? probe_perm(sym_hash_name(static_cast<const char *>(k.data), SYM_PERM_HASH),
                                static_cast<const char *>(k.data), nullptr, &found)
                   : probe_perm(sym_hash_seq(static_cast<const SymbolId *>(k.data), SYM_PERM_HASH),
                                nullptr, static_cast<const SymbolId *>(k.data), &found);
    if (slot < 0)
        return -100;
    if (found)
        return T.perm_hash[slot];
    if (T.perm_count + 1 > SYM_MAX)
        return -100;
    bool temporaries = T.next_id > T.perm_count;
    int code = create(k, true);
    T.perm_hash[slot] = static_cast<int16_t>(code);
    if (code >= 0 && index_built) {
        // The index keeps the permanent codes ahead of the temporaries.
        if (temporaries)
            index_built = 0;
        else
            index_enter(code);
    }
    return code;
}

// The parts of a text of len bytes holding "=": every "=" ends a part, and
// the text after the last one is a part too (empty after a final "=").
// Splits into at most max_parts part codes (SYM_EMPTY_PART for an empty
// part) ended by -1; the count, or -100 when a part is missing.
int split_parts(const char *name, size_t len, SymbolId *out, int max_parts, int create_missing)
{
    const char *end = name + len;
    const char *eq = static_cast<const char *>(memchr(name, '=', len));
    int count = 0;
    const char *s = name;
    for (;;) {
        if (count >= max_parts)
            return -100;
        int code = SYM_EMPTY_PART;
        if (eq > s) {
            code = resolve_part(s, static_cast<size_t>(eq - s), create_missing);
            if (code < 0)
                return -100;
        }
        out[count++] = static_cast<SymbolId>(code);
        out[count] = -1;
        if (eq == end)
            break;
        s = eq + 1;
        eq = static_cast<const char *>(memchr(s, '=', static_cast<size_t>(end - s)));
        if (!eq)
            eq = end;
    }
    return count;
}

// Splits a text of len bytes at "=" into at most max_parts part codes ended
// by -1; the count, -1 for bad arguments, -100 when a part is missing or the
// text too long.
int split(const char *name, size_t len, SymbolId *out, int max_parts, int create_missing)
{
    if (!name || !out || max_parts < 1)
        return -1;
    if (len == 0) {
        out[0] = SYM_EMPTY_NAME;
        out[1] = -1;
        return 1;
    }
    if (len > static_cast<size_t>(SYM_MAX_TEXT))
        return -100;
    bool equals;
    Key whole = name_key(name, len, &equals);
    if (equals)
        return split_parts(name, len, out, max_parts, create_missing);
    int code = find_or_add_temp(whole, create_missing);
    if (code < 0)
        return -100;
    out[0] = static_cast<SymbolId>(code);
    out[1] = -1;
    return 1;
}

// A text with "=" (its parts, then the compound), or one too long, empty or
// none.
[[gnu::noinline]] int find_or_make_parts(const char *name, size_t len, SymbolId *out,
                                         int create_missing)
{
    SymbolId parts[SYM_LOOKUP_PARTS + 1];
    int n = name && len - 1 < static_cast<size_t>(SYM_MAX_TEXT)
                ? split_parts(name, len, parts, SYM_LOOKUP_PARTS, create_missing)
                : split(name, len, parts, SYM_LOOKUP_PARTS, create_missing);
    if (n < 1)
        return -100;
    if (n == 1) {
        *out = parts[0];
        return parts[0] >= T.perm_count ? 1 : 0;
    }
    int code = find_or_add_temp(seq_key(parts, static_cast<size_t>(n)), create_missing);
    if (code < 0) {
        if (create_missing)
            return -100;
        *out = -1;
        return -1;
    }
    *out = static_cast<SymbolId>(code);
    return code >= T.perm_count ? 3 : 2;
}

[[gnu::always_inline]] inline int find_or_make(const char *name, size_t len, SymbolId *out,
                                               int create_missing)
{
    if (name && len - 1 < static_cast<size_t>(SYM_MAX_TEXT)) {
        // A name without "=" (the common case) is its own single part: its
        // key is read once for the test and the hash.
        bool equals;
        Key whole = name_key(name, len, &equals);
        if (!equals) {
            int code = find_or_add_temp(whole, create_missing);
            if (code < 0)
                return -100;
            *out = static_cast<SymbolId>(code);
            return code >= T.perm_count ? 1 : 0;
        }
    }
    return find_or_make_parts(name, len, out, create_missing);
}

size_t text_length(const char *name) { return name ? strnlen(name, SYM_MAX_TEXT + 1) : 0; }

}  // namespace

int sym_add_name(const char *name) { return add_permanent(name_key(name, text_length(name))); }

int sym_add_seq(const SymbolId *parts)
{
    int n = idseq_length(parts);
    return n > 0 ? add_permanent(seq_key(parts, static_cast<size_t>(n))) : -100;
}

int sym_add_temp_name(const char *name)
{
    size_t len = text_length(name);
    if (!name || len > static_cast<size_t>(SYM_MAX_TEXT))
        return -100;
    return find_or_add_temp(name_key(name, len), 1);
}

int sym_add_temp_seq(const SymbolId *parts)
{
    int n = idseq_length(parts);
    return n > 0 ? find_or_add_temp(seq_key(parts, static_cast<size_t>(n)), 1) : -100;
}

int sym_split_compound(const char *name, SymbolId *out, int max_parts, int create_missing)
{
    return split(name, text_length(name), out, max_parts, create_missing);
}

int sym_lookup(const char *name, SymbolId *out)
{
    return find_or_make(name, text_length(name), out, 0);
}

int sym_intern(const char *name, SymbolId *out)
{
    return find_or_make(name, text_length(name), out, 1);
}

int sym_lookup_text(const char *text, size_t len, SymbolId *out)
{
    return find_or_make(text, len, out, 0);
}

int sym_intern_text(const char *text, size_t len, SymbolId *out)
{
    return find_or_make(text, len, out, 1);
}

const char *sym_name(SymbolId id)
{
    if (id < 0 || id >= SYM_MAX)
        return nullptr;
    return entry_name(id);
}

const SymbolId *sym_parts(SymbolId id)
{
    if (id < 0 || id >= T.next_id)
        return nullptr;
    return entry_parts(id);
}

int sym_from_number_name(int n)
{
    if (n >= 0 && n < SYM_NUMBER_COUNT)
        return n;
    char buf[24];
    int_to_text(n, buf);
    SymbolId id;
    if (sym_intern(buf, &id) < 0)
        return -100;
    return id;
}

int sym_to_number_name(SymbolId id)
{
    if (id >= 0 && id < SYM_NUMBER_COUNT)
        return id;
    if (!sym_valid(id))
        return 0;
    const char *s = entry_name(id);
    if (!s)
        return 0;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v')
        s++;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    uint32_t v = 0;
    while (*s >= '0' && *s <= '9')
        v = v * 10u + static_cast<uint32_t>(*s++ - '0');
    return static_cast<int>(neg ? 0u - v : v);
}

namespace {

// Appends text to buf when the result stays within cap bytes.
int append(char *buf, size_t *len, const char *text, int cap)
{
    size_t n = strlen(text);
    if (*len + n > static_cast<size_t>(cap))
        return -100;
    memcpy(buf + *len, text, n + 1);
    *len += n;
    return 1;
}

int render_one(char *buf, size_t *len, SymbolId id, int cap)
{
    if (!sym_valid(id))
        return -100;
    if (T.entries[id].kind == SYM_KIND_NAME) {
        if (append(buf, len, entry_name(id), cap) < 0)
            return -100;
        buf[(*len)++] = ',';
        buf[*len] = '\0';
        return 1;
    }
    const SymbolId *p = entry_parts(id);
    if (!p)
        return -100;
    for (; *p != -1; p++) {
        if (*p != SYM_EMPTY_PART) {
            if (!sym_valid(*p) || T.entries[*p].kind != SYM_KIND_NAME)
                return -100;
            if (append(buf, len, entry_name(*p), cap) < 0)
                return -100;
        } else if (*len > static_cast<size_t>(cap)) {
            return -100;
        }
        buf[(*len)++] = '=';
        buf[*len] = '\0';
    }
    buf[*len - 1] = ',';
    return 1;
}

}  // namespace

int symbols_to_text(char *buf, const SymbolId *ids, int cap)
{
    if (!ids)
        return -1;
    size_t len = strlen(buf);
    size_t start = len;
    for (; *ids >= 0; ids++)
        if (render_one(buf, &len, *ids, cap) < 0)
            return -100;
    if (len > start && buf[len - 1] == ',')
        buf[--len] = '\0';
    return 1;
}

int symbol_to_text(char *buf, const SymbolId *id, int cap)
{
    if (!id)
        return -1;
    size_t len = strlen(buf);
    size_t start = len;
    if (*id < 0)
        return 1;
    if (render_one(buf, &len, *id, cap) < 0)
        return -100;
    if (len > start && buf[len - 1] == ',')
        buf[--len] = '\0';
    return 1;
}

int sym_reset_temp(int mark)
{
    if (mark > SYM_MAX)
        return -100;
    T.resets++;
    if (index_built && mark == T.keep_base && T.touched_count <= SYM_TEMP_TOUCHED) {
        for (int i = 0; i < T.touched_count; i++)
            index_slots[T.touched[i]] = INDEX_EMPTY;
        T.touched_count = 0;
        T.next_id = static_cast<int16_t>(mark);
        return 1;
    }
    // Every temporary leaves the index.  The start-up ones keep their keys
    // below the pool marks, so they are entered again in code order without
    // copying them; each gets its old code back.
    T.keeps++;
    if (index_built) {
        for (uint32_t &slot : index_slots)
            if (slot != INDEX_EMPTY && static_cast<int>(slot & 0xFFFFu) >= T.perm_count)
                slot = INDEX_EMPTY;
    } else {
        T.next_id = T.perm_count;
        index_rebuild();
    }
    T.next_id = T.perm_count;
    T.keep_base = static_cast<int16_t>(mark > T.perm_count ? mark : T.perm_count);
    T.touched_count = 0;
    for (int i = T.perm_count; i < mark; i++) {
        SymbolEntry &e = T.entries[i];
        if (!e.data || e.kind > SYM_KIND_COMPOUND || index_enter(i) != 1) {
            T.touched_count = SYM_TEMP_TOUCHED + 1;
            return -100;
        }
        T.next_id++;
    }
    return 1;
}

int sym_load_map(FILE *file)
{
    T.perm_count = 0;
    T.next_id = 0;
    T.name_fill = 0;
    T.seq_fill = 0;
    T.generation++;
    T.resets++;
    T.keeps++;
    T.keep_base = 0;
    index_built = 0;
    memset(T.perm_hash, 0xFF, sizeof T.perm_hash);
    for (SymbolEntry &e : T.entries)
        e = SymbolEntry{0, nullptr};
    char buf[SYM_MAP_TOKEN];
    for (int i = 0; i < SYM_NUMBER_COUNT; i++) {
        int_to_text(i, buf);
        if (sym_add_name(buf) != i)
            return -100;
    }
    if (sym_add_name("") != SYM_EMPTY_NAME)
        return -100;
    while (file && read_token(buf, sizeof buf, file) >= 0) {
        if (strchr(buf, '=')) {
            SymbolId parts[SYM_MAP_PARTS + 1];
            if (sym_split_compound(buf, parts, SYM_MAP_PARTS, 0) < 0 || sym_add_seq(parts) < 0)
                return -100;
        } else if (sym_add_name(buf) < 0) {
            return -100;
        }
    }
    T.next_id = T.perm_count;
    return 1;
}

int sym_adopt(const SymbolPreset *p)
{
    if (!p || p->count < 0 || p->count > SYM_MAX || p->name_fill < 0 ||
        p->name_fill > SYM_NAME_POOL || p->seq_fill < 0 || p->seq_fill > SYM_SEQ_POOL)
        return -100;
    memcpy(T.name_pool, p->names, static_cast<size_t>(p->name_fill));
    memcpy(T.seq_pool, p->seqs, sizeof(SymbolId) * static_cast<size_t>(p->seq_fill));
    memcpy(T.perm_hash, p->perm_hash, sizeof T.perm_hash);
    for (int i = 0; i < SYM_MAX; i++) {
        SymbolEntry &e = T.entries[i];
        if (i >= p->count) {
            e = SymbolEntry{0, nullptr};
            continue;
        }
        e.kind = p->kinds[i];
        int32_t off = p->offsets[i];
        if (e.kind == SYM_KIND_NAME && off >= 0 && off < p->name_fill)
            e.data = T.name_pool + off;
        else if (e.kind == SYM_KIND_COMPOUND && off >= 0 && off < p->seq_fill)
            e.data = T.seq_pool + off;
        else
            return -100;
    }
    T.perm_count = p->count;
    T.next_id = p->count;
    T.name_fill = p->name_fill;
    T.seq_fill = p->seq_fill;
    T.generation++;
    T.resets++;
    T.keeps++;
    T.keep_base = 0;
    index_built = 0;
    return 1;
}
