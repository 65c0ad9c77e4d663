// The symbol table: two open-addressing hashes (permanent and temporary)
// over one entry array, with bump pools for names and part lists.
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

// Open addressing with a growing step.  Returns the slot holding the key, or
// the empty slot where it belongs; *found tells which; -100 when the table
// is full.
int probe(int16_t *table, int size, int slot, const char *name, const SymbolId *parts, int *found)
{
    *found = 0;
    for (int step = 1; step < size; step++) {
        int code = table[slot];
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
        if (slot >= size)
            slot -= size;
    }
    return -100;
}

int probe_perm_name(const char *name, int *found)
{
    return probe(T.perm_hash, SYM_PERM_HASH, sym_hash_name(name, SYM_PERM_HASH), name, nullptr, found);
}

int probe_temp_name(const char *name, int *found)
{
    return probe(T.temp_hash, SYM_TEMP_HASH, sym_hash_name(name, SYM_TEMP_HASH), name, nullptr, found);
}

int probe_perm_seq(const SymbolId *parts, int *found)
{
    return probe(T.perm_hash, SYM_PERM_HASH, sym_hash_seq(parts, SYM_PERM_HASH), nullptr, parts, found);
}

int probe_temp_seq(const SymbolId *parts, int *found)
{
    return probe(T.temp_hash, SYM_TEMP_HASH, sym_hash_seq(parts, SYM_TEMP_HASH), nullptr, parts, found);
}

// A second index of the permanent codes, four times as large as their
// most, so that looking up a name that is not permanent (every dictionary
// text of a sentence) ends after a probe or two: the permanent hash keeps
// the grammar's layout and is nearly full.
constexpr int FAST_SLOTS = 1 << 15;
int16_t fast_perm[FAST_SLOTS];
int fast_built = 0;

uint32_t fast_hash_name(const char *text)
{
    uint32_t h = 2166136261u;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        h = (h ^ *p) * 16777619u;
    return h & (FAST_SLOTS - 1);
}

uint32_t fast_hash_seq(const SymbolId *list)
{
    uint32_t h = 2166136261u ^ 0x5Au;
    for (int i = 0; i <= SYM_MAX_SEQ && list[i] != -1; ++i)
        h = (h ^ static_cast<uint16_t>(list[i])) * 16777619u;
    return h & (FAST_SLOTS - 1);
}

bool same_key(int code, uint8_t kind, const void *key)
{
    const SymbolEntry &e = T.entries[code];
    if (e.kind != kind || !e.data)
        return false;
    if (kind == SYM_KIND_NAME)
        return strcmp(static_cast<const char *>(e.data), static_cast<const char *>(key)) == 0;
    return idseq_compare(static_cast<const SymbolId *>(e.data), static_cast<const SymbolId *>(key)) == 0;
}

uint32_t fast_hash(uint8_t kind, const void *key)
{
    return kind == SYM_KIND_NAME ? fast_hash_name(static_cast<const char *>(key))
                                 : fast_hash_seq(static_cast<const SymbolId *>(key));
}

void fast_insert(int code)
{
    const SymbolEntry &e = T.entries[code];
    if (!e.data)
        return;
    uint32_t h = fast_hash(e.kind, e.data);
    while (fast_perm[h] >= 0)
        h = (h + 1) & (FAST_SLOTS - 1);
    fast_perm[h] = static_cast<int16_t>(code);
}

void fast_rebuild()
{
    memset(fast_perm, 0xFF, sizeof fast_perm);
    for (int i = 0; i < T.perm_count; i++)
        fast_insert(i);
    fast_built = 1;
}

// The permanent code of a key, or -1.
int fast_find(uint8_t kind, const void *key)
{
    if (!fast_built)
        fast_rebuild();
    for (uint32_t h = fast_hash(kind, key);; h = (h + 1) & (FAST_SLOTS - 1)) {
        int code = fast_perm[h];
        if (code < 0)
            return -1;
        if (same_key(code, kind, key))
            return code;
    }
}

const char *store_name(const char *text)
{
    if (!text)
        return nullptr;
    size_t len = strlen(text);
    if (len > static_cast<size_t>(SYM_MAX_TEXT) || T.name_fill + static_cast<int32_t>(len) + 1 > SYM_NAME_POOL)
        return nullptr;
    char *dst = T.name_pool + T.name_fill;
    memcpy(dst, text, len + 1);
    T.name_fill += static_cast<int32_t>(len) + 1;
    return dst;
}

const SymbolId *store_seq(const SymbolId *list)
{
    int len = idseq_length(list);
    if (len <= 0 || T.seq_fill + len + 1 > SYM_SEQ_POOL)
        return nullptr;
    SymbolId *dst = T.seq_pool + T.seq_fill;
    memcpy(dst, list, sizeof(SymbolId) * static_cast<size_t>(len + 1));
    T.seq_fill += len + 1;
    return dst;
}

// Gives code next_id to a key whose empty slot was probed.  The code is used
// even when the pool is full (the sentence is then abandoned).
int create(int16_t *table, int slot, uint8_t kind, const void *key, bool permanent)
{
    int code = T.next_id;
    if (permanent || code < T.snap_mark)
        T.snap_valid = 0;
    table[slot] = static_cast<int16_t>(code);
    if (table == T.temp_hash && T.touched_count <= SYM_TEMP_TOUCHED) {
        if (T.touched_count < SYM_TEMP_TOUCHED)
            T.touched[T.touched_count] = static_cast<int16_t>(slot);
        T.touched_count++;
    }
    T.next_id++;
    if (permanent)
        T.perm_count++;
    SymbolEntry &e = T.entries[code];
    e.kind = kind;
    e.data = kind == SYM_KIND_NAME ? static_cast<const void *>(store_name(static_cast<const char *>(key)))
                                   : static_cast<const void *>(store_seq(static_cast<const SymbolId *>(key)));
    if (permanent && fast_built)
        fast_insert(code);
    return e.data ? code : -100;
}

// One part of a compound text: permanent name, else temporary (created when
// create is 1).
int resolve_part(const char *part, int create_missing)
{
    int code = fast_find(SYM_KIND_NAME, part);
    if (code >= 0)
        return code;
    int found, slot;
    if (create_missing)
        return sym_add_temp_name(part);
    slot = probe_temp_name(part, &found);
    if (slot < 0 || !found)
        return -100;
    return T.temp_hash[slot];
}

int int_to_text(long n, char *buf)
{
    return snprintf(buf, 24, "%ld", n);
}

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

int probe_key(bool permanent, uint8_t kind, const void *key, int *found)
{
    if (kind == SYM_KIND_NAME)
        return permanent ? probe_perm_name(static_cast<const char *>(key), found)
                         : probe_temp_name(static_cast<const char *>(key), found);
    return permanent ? probe_perm_seq(static_cast<const SymbolId *>(key), found)
                     : probe_temp_seq(static_cast<const SymbolId *>(key), found);
}

// The code of a key, created when absent.  Temporary names consult only the
// temporary hash (their callers looked in the permanent one); temporary
// compounds consult both.
int add_symbol(uint8_t kind, const void *key, bool permanent)
{
    if (!key)
        return -100;
    int found;
    int slot = -100;
    if (!permanent && kind == SYM_KIND_COMPOUND) {
        int code = fast_find(kind, key);
        if (code >= 0)
            return code;
    } else if (permanent) {
        slot = probe_key(true, kind, key, &found);
        if (slot < 0)
            return -100;
        if (found)
            return T.perm_hash[slot];
    }
    if (!permanent) {
        slot = probe_key(false, kind, key, &found);
        if (slot < 0)
            return -100;
        if (found)
            return T.temp_hash[slot];
    }
    if ((permanent ? T.perm_count : T.next_id) + 1 > SYM_MAX)
        return -100;
    return create(permanent ? T.perm_hash : T.temp_hash, slot, kind, key, permanent);
}

}  // namespace

int sym_add_name(const char *name) { return add_symbol(SYM_KIND_NAME, name, true); }

int sym_add_seq(const SymbolId *parts) { return add_symbol(SYM_KIND_COMPOUND, parts, true); }

int sym_add_temp_name(const char *name) { return add_symbol(SYM_KIND_NAME, name, false); }

int sym_add_temp_seq(const SymbolId *parts) { return add_symbol(SYM_KIND_COMPOUND, parts, false); }

int sym_split_compound(const char *name, SymbolId *out, int max_parts, int create_missing)
{
    if (!name || !out || max_parts < 1)
        return -1;
    if (name[0] == '\0') {
        out[0] = SYM_EMPTY_NAME;
        out[1] = -1;
        return 1;
    }
    // A name without "=" is its own single part, resolved in place.
    size_t len = strnlen(name, SYM_MAX_TEXT + 1);
    if (len <= static_cast<size_t>(SYM_MAX_TEXT) && !memchr(name, '=', len)) {
        int code = resolve_part(name, create_missing);
        if (code < 0)
            return -100;
        out[0] = static_cast<SymbolId>(code);
        out[1] = -1;
        return 1;
    }
    char part[SYM_MAX_TEXT + 1];
    int plen = 0;
    int count = 0;
    for (int i = 0;; i++) {
        if (i > SYM_MAX_TEXT)
            return -100;
        char c = name[i];
        if (c != '=' && c != '\0') {
            part[plen++] = c;
            continue;
        }
        // c ends a part; the end of the text ends a part only when it is
        // not empty or when a "=" came just before.
        if (c == '\0' && plen == 0 && count == 0)
            break;
        if (count >= max_parts)
            return -100;
        int code;
        if (plen == 0) {
            code = SYM_EMPTY_PART;
        } else {
            part[plen] = '\0';
            code = resolve_part(part, create_missing);
            if (code < 0)
                return -100;
        }
        out[count++] = static_cast<SymbolId>(code);
        out[count] = -1;
        plen = 0;
        if (c == '\0')
            break;
    }
    return count;
}

namespace {

int find_or_make(const char *name, SymbolId *out, int create_missing)
{
    SymbolId parts[SYM_LOOKUP_PARTS + 1];
    int n = sym_split_compound(name, parts, SYM_LOOKUP_PARTS, create_missing);
    if (n < 1)
        return -100;
    if (n == 1) {
        *out = parts[0];
        return parts[0] >= T.perm_count ? 1 : 0;
    }
    if (create_missing) {
        int code = sym_add_temp_seq(parts);
        if (code < 0)
            return -100;
        *out = static_cast<SymbolId>(code);
        return code >= T.perm_count ? 3 : 2;
    }
    int code = fast_find(SYM_KIND_COMPOUND, parts);
    if (code >= 0) {
        *out = static_cast<SymbolId>(code);
        return 2;
    }
    int found;
    int slot = probe_key(false, SYM_KIND_COMPOUND, parts, &found);
    if (slot < 0)
        return -100;
    if (found) {
        *out = T.temp_hash[slot];
        return 3;
    }
    *out = -1;
    return -1;
}

}  // namespace

int sym_lookup(const char *name, SymbolId *out) { return find_or_make(name, out, 0); }

int sym_intern(const char *name, SymbolId *out) { return find_or_make(name, out, 1); }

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

int sym_valid(SymbolId id)
{
    return id >= 0 && id < T.next_id && T.entries[id].data != nullptr ? 1 : 0;
}

int sym_from_number(int n)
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

int sym_to_number(SymbolId id)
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
    if (T.snap_valid && T.snap_mark == mark) {
        if (T.touched_count > SYM_TEMP_TOUCHED)
            memcpy(T.temp_hash, T.temp_snapshot, sizeof T.temp_hash);
        else
            for (int i = 0; i < T.touched_count; i++)
                T.temp_hash[T.touched[i]] = T.temp_snapshot[T.touched[i]];
        T.touched_count = 0;
        T.next_id = T.snap_next_id;
        return 1;
    }
    T.snap_valid = 0;
    memset(T.temp_hash, 0xFF, sizeof T.temp_hash);
    T.next_id = T.perm_count;
    // The start-up temporaries keep their keys below the pool marks, so they
    // are re-entered into the hash in code order without copying them again;
    // each gets its old code back.
    for (int i = T.perm_count; i < mark; i++) {
        SymbolEntry &e = T.entries[i];
        if (!e.data || e.kind > SYM_KIND_COMPOUND)
            return -100;
        int found;
        int slot = probe_key(false, e.kind, e.data, &found);
        if (slot < 0 || found)
            return -100;
        T.temp_hash[slot] = static_cast<int16_t>(i);
        T.next_id++;
    }
    memcpy(T.temp_snapshot, T.temp_hash, sizeof T.temp_hash);
    T.touched_count = 0;
    T.snap_mark = static_cast<int16_t>(mark);
    T.snap_next_id = T.next_id;
    T.snap_valid = 1;
    return 1;
}

int sym_load_map(FILE *file)
{
    T.perm_count = 0;
    T.next_id = 0;
    T.name_fill = 0;
    T.seq_fill = 0;
    T.generation++;
    T.snap_valid = 0;
    fast_built = 0;
    memset(T.perm_hash, 0xFF, sizeof T.perm_hash);
    memset(T.temp_hash, 0xFF, sizeof T.temp_hash);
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
    if (!p || p->count < 0 || p->count > SYM_MAX || p->name_fill < 0 || p->name_fill > SYM_NAME_POOL ||
        p->seq_fill < 0 || p->seq_fill > SYM_SEQ_POOL)
        return -100;
    memcpy(T.name_pool, p->names, static_cast<size_t>(p->name_fill));
    memcpy(T.seq_pool, p->seqs, sizeof(SymbolId) * static_cast<size_t>(p->seq_fill));
    memcpy(T.perm_hash, p->perm_hash, sizeof T.perm_hash);
    memset(T.temp_hash, 0xFF, sizeof T.temp_hash);
    T.snap_valid = 0;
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
    fast_built = 0;
    return 1;
}
