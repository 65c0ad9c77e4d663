// Decoding of dictionary field lists (DicObject) into feature structures.
#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "core/fsops.h"

namespace {

constexpr unsigned BLOB_VALUES_END = 0xFFFF;

// The fields of one object, checked: every field lies inside the object's
// size and every link names a field of the object.
struct BlobIndex {
    int count;
    int attr[FS_BLOB_MAX_FIELDS];
    int child[FS_BLOB_MAX_FIELDS];   // field index, or -1
    int next[FS_BLOB_MAX_FIELDS];    // field index, 0 = none
    int values[FS_BLOB_MAX_FIELDS];  // offset of the first value
};

BlobIndex ix;
int record_status = 1;

// 1, or -100 for a malformed object.
int index_blob(const uint8_t *blob)
{
    ix.count = 0;
    unsigned size = get_len16(blob);
    if (size < 2)
        return -100;
    unsigned pos = 2;
    int top_link = -1;  // the highest link met, to be checked once at the end
    while (pos < size) {
        if (ix.count >= FS_BLOB_MAX_FIELDS || pos + 4 > size)
            return -100;
        int k = ix.count++;
        ix.attr[k] = static_cast<int>(get_len16(blob + pos));
        pos += 2;
        int child = -1;
        if (blob[pos] & 0x80)
            child = -static_cast<signed char>(blob[pos++]);
        if (pos >= size)
            return -100;
        int next = blob[pos++];
        ix.child[k] = child;
        ix.next[k] = next;
        top_link = std::max(top_link, std::max(child, next));
        ix.values[k] = static_cast<int>(pos);
        for (;;) {
            if (pos + 2 > size)
                return -100;
            unsigned v = get_len16(blob + pos);
            pos += 2;
            if (v == BLOB_VALUES_END)
                break;
        }
    }
    return top_link < ix.count ? 1 : -100;
}

// A field or value number as a SymbolId: 20001 + k is local_ids[k].  -100
// for a number that names no symbol.
int symbol_of(unsigned number, const SymbolId *local_ids)
{
    if (number > static_cast<unsigned>(FS_BLOB_LOCAL_BASE)) {
        unsigned k = number - FS_BLOB_LOCAL_BASE - 1;
        for (unsigned i = 0; i <= k; i++)
            if (!local_ids || local_ids[i] < 0)
                return -100;
        return local_ids[k];
    }
    return number < static_cast<unsigned>(SYM_MAX) ? static_cast<int>(number) : -100;
}

// Walks the value numbers of field k; each value goes to put (1 or -100).
template <typename Put>
int each_value(const uint8_t *blob, int k, const SymbolId *local_ids, Put put)
{
    for (unsigned pos = static_cast<unsigned>(ix.values[k]);; pos += 2) {
        unsigned v = get_len16(blob + pos);
        if (v & 0x8000)
            return 1;
        int id = symbol_of(v, local_ids);
        if (id < 0 || put(static_cast<SymbolId>(id)) < 0)
            return -100;
    }
}

struct BlobDecode {
    const uint8_t *blob;
    const SymbolId *local_ids;
    bool seen[FS_BLOB_MAX_FIELDS];
};

FeatureNode *decode_field(BlobDecode *d, int k, int *status);

// The sub-list of a field's children: the child and its next siblings.
FeatureNode *decode_chain(BlobDecode *d, int k, int *status)
{
    FeatureNode *head = nullptr;
    FeatureNode **tail = &head;
    for (;;) {
        FeatureNode *n = decode_field(d, k, status);
        if (!n)
            return nullptr;
        *tail = n;
        tail = &n->next;
        if (ix.next[k] == 0)
            return head;
        k = ix.next[k];
    }
}

// Field k without its children: its node, or none with *status -100.
inline FeatureNode *decode_head(BlobDecode *d, int k, int *status)
{
    if (d->seen[k]) {
        *status = -100;
        return nullptr;
    }
    d->seen[k] = true;
    int attr = symbol_of(static_cast<unsigned>(ix.attr[k]), d->local_ids);
    if (attr < 0) {
        *status = -100;
        return nullptr;
    }
    FeatureNode *n = fs_node_make(static_cast<SymbolId>(attr), nullptr);
    if (!n) {
        pool_error = -100;
        *status = -100;
        return nullptr;
    }
    ValueWriter w;
    vp_begin(&w);
    bool full = false;
    int r = each_value(d->blob, k, d->local_ids, [&](SymbolId v) {
        full = vp_add(&w, v) < 0;
        return full ? -100 : 1;
    });
    if (r == 1 && !(n->values = vp_end(&w)))
        full = true;
    n->pooled = !full && r == 1;
    if (r < 0 || full) {
        if (full)
            pool_error = -100;
        *status = -100;
        return nullptr;
    }
    return n;
}

FeatureNode *decode_field(BlobDecode *d, int k, int *status)
{
    FeatureNode *n = decode_head(d, k, status);
    if (n && ix.child[k] >= 0 && !(n->sub = decode_chain(d, ix.child[k], status)))
        return nullptr;
    return n;
}

// A top-level node put into its bucket, ordered by attribute.
inline void put_top(FeatureStruct *fs, FeatureNode *n)
{
    FeatureNode **pp = fs_bucket_to_fill(fs, n->attr);
    while (*pp && (*pp)->attr < n->attr)
        pp = &(*pp)->next;
    n->next = *pp;
    *pp = n;
}

// An object read in one pass, for the usual one stored in tree order: every
// link names the field stored next after what came before.
struct BlobStream {
    const uint8_t *blob;
    const SymbolId *local_ids;
    unsigned pos;
    unsigned size;
    int count;             // fields read
    unsigned locals_seen;  // leading local ids known to be codes
    bool locals_ended;     // the local ids end at locals_seen
};

// symbol_of for the stream's object: the local ids are looked over once, as
// far as the highest number asked.
inline int stream_symbol(BlobStream *s, unsigned number)
{
    if (number <= static_cast<unsigned>(FS_BLOB_LOCAL_BASE))
        return number < static_cast<unsigned>(SYM_MAX) ? static_cast<int>(number) : -100;
    unsigned k = number - FS_BLOB_LOCAL_BASE - 1;
    if (k < s->locals_seen)
        return s->local_ids[k];
    if (s->locals_ended || !s->local_ids)
        return -100;
    for (; s->locals_seen <= k; s->locals_seen++)
        if (s->local_ids[s->locals_seen] < 0) {
            s->locals_ended = true;
            return -100;
        }
    return s->local_ids[k];
}

// The field at s->pos without its children, *next its sibling link and
// *child its child link (-1 for none); none when the object is not in tree
// order or has any fault (the checked decode then tells which).  The fields
// come out in the order, with the nodes and lists in the pools, that
// decode_field gives them.
inline FeatureNode *stream_head(BlobStream *s, int *next, int *child)
{
    const uint8_t *blob = s->blob;
    unsigned pos = s->pos, size = s->size;
    if (s->count >= FS_BLOB_MAX_FIELDS || pos + 4 > size)
        return nullptr;
    s->count++;
    unsigned number = get_len16(blob + pos);
    pos += 2;
    *child = -1;
    if (blob[pos] & 0x80)
        *child = -static_cast<signed char>(blob[pos++]);
    if (pos >= size)
        return nullptr;
    *next = blob[pos++];
    int attr = stream_symbol(s, number);
    FeatureNode *n = attr < 0 ? nullptr : fs_node_make(static_cast<SymbolId>(attr), nullptr);
    if (!n)
        return nullptr;
    ValueWriter w;
    vp_begin(&w);
    bool ended = false;  // a value with the top bit set ends the list
    for (;;) {
        if (pos + 2 > size)
            return nullptr;
        unsigned v = get_len16(blob + pos);
        pos += 2;
        if (v == BLOB_VALUES_END)
            break;
        ended = ended || (v & 0x8000);
        if (ended)
            continue;
        int id = stream_symbol(s, v);
        if (id < 0 || vp_add(&w, static_cast<SymbolId>(id)) < 0)
            return nullptr;
    }
    if (!(n->values = vp_end(&w)))
        return nullptr;
    n->pooled = 1;
    s->pos = pos;
    return n;
}

FeatureNode *stream_field(BlobStream *s, int *next);

// The children of n from child link link on, streamed: n, or none.
FeatureNode *stream_children(BlobStream *s, FeatureNode *n, int link)
{
    FeatureNode **tail = &n->sub;
    for (;;) {
        if (link != s->count)
            return nullptr;
        int after;
        FeatureNode *c = stream_field(s, &after);
        if (!c)
            return nullptr;
        *tail = c;
        tail = &c->next;
        if (after == 0)
            return n;
        link = after;
    }
}

// stream_head with the field's subtree.
FeatureNode *stream_field(BlobStream *s, int *next)
{
    int child;
    FeatureNode *n = stream_head(s, next, &child);
    return n && child >= 0 ? stream_children(s, n, child) : n;
}

// 1 when the object was read in one pass into fs; 0 when it is to be
// decoded by the checked path, with fs as it was.
int stream_blob(const uint8_t *blob, const SymbolId *local_ids, FeatureStruct *fs)
{
    BlobStream s = {blob, local_ids, 2, get_len16(blob), 0, 0, false};
    FeatureNode *top[FS_BLOB_MAX_FIELDS];
    int n_top = 0;
    for (int link = 0;;) {
        if (link != s.count)
            return 0;
        // Most fields have no children: those are streamed inline.
        int after, child;
        FeatureNode *n = stream_head(&s, &after, &child);
        if (n && child >= 0)
            n = stream_children(&s, n, child);
        if (!n)
            return 0;
        top[n_top++] = n;
        if (after == 0)
            break;
        link = after;
    }
    if (s.pos != s.size)  // fields no link reaches
        return 0;
    for (int i = 0; i < n_top; i++)
        put_top(fs, top[i]);
    return 1;
}

}  // namespace

int fs_from_blob(const uint8_t *blob, const SymbolId *local_ids, FeatureStruct *fs)
{
    if (!blob || !fs)
        return -100;
    if (get_len16(blob) <= 2)
        return 1;
    // An object out of tree order leaves what the one pass took of the
    // pools behind, and is decoded again.
    if (stream_blob(blob, local_ids, fs) == 1)
        return 1;
    if (index_blob(blob) < 0)
        return -100;
    BlobDecode d;
    d.blob = blob;
    d.local_ids = local_ids;
    memset(d.seen, 0, static_cast<size_t>(ix.count));  // decode_field reaches no other field
    int status = 1;
    for (int k = 0;;) {
        // Most fields have no children: those are decoded inline.
        FeatureNode *n =
            ix.child[k] >= 0 ? decode_field(&d, k, &status) : decode_head(&d, k, &status);
        if (!n)
            return -100;
        put_top(fs, n);
        if (ix.next[k] == 0)
            break;
        k = ix.next[k];
    }
    return 1;
}

FeatureNode *fs_from_record(const uint8_t *blob, const SymbolId *local_ids, FeatureNode *nodes,
                            FeatureNode *nodes_end, int *nodes_used, SymbolId *ids,
                            SymbolId *ids_end, int *ids_used)
{
    *nodes_used = *ids_used = 0;
    record_status = 1;
    if (!blob || get_len16(blob) <= 2)
        return nullptr;
    if (index_blob(blob) < 0 || ix.count > nodes_end - nodes) {
        record_status = -100;
        return nullptr;
    }
    int id_cap = static_cast<int>(ids_end - ids);
    int pos = 0;
    for (int k = 0; k < ix.count; k++) {
        FeatureNode *n = &nodes[k];
        int attr = symbol_of(static_cast<unsigned>(ix.attr[k]), local_ids);
        if (attr < 0) {
            record_status = -100;
            return nullptr;
        }
        n->attr = static_cast<SymbolId>(attr);
        n->values = ids + pos;
        n->pooled = 0;
        int r = each_value(blob, k, local_ids, [&](SymbolId v) {
            if (pos >= id_cap - 1)
                return -100;
            ids[pos++] = v;
            return 1;
        });
        if (r < 0 || pos >= id_cap) {
            record_status = -100;
            return nullptr;
        }
        ids[pos++] = -1;
        n->next = ix.next[k] ? &nodes[ix.next[k]] : nullptr;
        n->sub = ix.child[k] >= 0 ? &nodes[ix.child[k]] : nullptr;
    }
    // Links that would reach a field twice make no tree.
    bool seen[FS_BLOB_MAX_FIELDS] = {};
    int stack[2 * FS_BLOB_MAX_FIELDS + 1];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        int k = stack[--top];
        if (seen[k]) {
            record_status = -100;
            return nullptr;
        }
        seen[k] = true;
        if (ix.next[k])
            stack[top++] = ix.next[k];
        if (ix.child[k] >= 0)
            stack[top++] = ix.child[k];
    }
    *nodes_used = ix.count;
    *ids_used = pos;
    return nodes;
}

int fs_record_status() { return record_status; }

namespace {

// Name lists met again (the same dictionary records come back sentence
// after sentence) keep their codes: a direct-mapped table keyed by a hash of
// the list's bytes, each entry holding a copy of the bytes to compare and
// the codes with the stamp they were read under.  A hit gives exactly the
// codes interning would give (and interning would create none of them).
constexpr int NAME_LISTS = 64;             // entries of the table
constexpr unsigned NAME_LIST_BYTES = 480;  // longest list kept, size field included
constexpr int NAME_LIST_CODES = 120;       // most names of a list kept

struct NameList {
    uint32_t hash;
    uint16_t size;  // 0: empty entry
    int16_t count;
    int16_t highest;
    SymbolStamp stamp;
    uint8_t bytes[NAME_LIST_BYTES];
    SymbolId codes[NAME_LIST_CODES];
};

NameList name_lists[NAME_LISTS];

uint32_t list_hash(const uint8_t *p, unsigned n)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    for (unsigned i = 0; i < n; i++)
        h = (h ^ p[i]) * 0x100000001B3ull;
    h *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(h >> 32);
}

// Interns the names of a list; their count, or -100.
int intern_names(const uint8_t *block, unsigned size, SymbolId *out, int cap)
{
    int n = 0;
    for (unsigned pos = 2; pos < size;) {
        const void *nul = memchr(block + pos, '\0', size - pos);
        if (!nul || n >= cap - 1)
            return -100;
        SymbolId id;
        unsigned len = static_cast<unsigned>(static_cast<const uint8_t *>(nul) - block) - pos;
        if (sym_intern_text(reinterpret_cast<const char *>(block + pos), len, &id) < 0)
            return -100;
        out[n++] = id;
        out[n] = -1;
        pos += len + 1;
    }
    return n;
}

}  // namespace

int sym_list_from_names(const uint8_t *block, SymbolId *out, int cap)
{
    if (!out || cap < 1)
        return -100;
    out[0] = -1;
    if (!block)
        return 1;
    unsigned size = get_len16(block);
    if (size < 2)
        return -100;
    if (size > NAME_LIST_BYTES)
        return intern_names(block, size, out, cap) < 0 ? -100 : 1;
    uint32_t h = list_hash(block, size);
    NameList &e = name_lists[h % NAME_LISTS];
    if (e.size == size && e.hash == h && e.count < cap && sym_stamp_holds(e.stamp, e.highest) &&
        memcmp(e.bytes, block, size) == 0) {
        memcpy(out, e.codes, sizeof(SymbolId) * static_cast<size_t>(e.count));
        out[e.count] = -1;
        return 1;
    }
    int n = intern_names(block, size, out, cap);
    if (n < 0)
        return -100;
    if (n > NAME_LIST_CODES)
        return 1;
    SymbolId highest = -1;
    for (int i = 0; i < n; i++)
        if (out[i] > highest)
            highest = out[i];
    e.hash = h;
    e.size = static_cast<uint16_t>(size);
    e.count = static_cast<int16_t>(n);
    e.highest = highest;
    e.stamp = sym_stamp();
    memcpy(e.bytes, block, size);
    memcpy(e.codes, out, sizeof(SymbolId) * static_cast<size_t>(n));
    return 1;
}
