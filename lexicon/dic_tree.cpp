// Record trees and local string maps.
#include "lexicon/dic_tree.h"

#include <cstdlib>
#include <cstring>

#include "core/bytes.h"
#include "core/symbols.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"
#include "lexicon/dic_data.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_object.h"
#include "lexicon/entry_edit.h"
#include "lexicon/record_write.h"
#include "platform/message_box.h"

namespace {

// One static image serves dicread, dicwrite and the callers of key_image, so each new read or
// write overwrites it. A decoded tree stays valid afterwards because its keys, strings and numbers
// are copied out of the image.
KeyImage image;

const char no_memory_text[] = "メモリ取得に失敗しました。";

// Clearing makes every link null and every count 0, so a record whose decoding stops halfway can
// still be handed to the free functions.
template <class T>
T *zeroed()
{
    T *p = static_cast<T *>(dic_malloc(sizeof(T)));
    if (p)
        memset(static_cast<void *>(p), 0, sizeof(T));
    return p;
}

char *heap_copy(const char *text)
{
    size_t n = strlen(text) + 1;
    char *p = static_cast<char *>(dic_malloc(n));
    if (p)
        memcpy(p, text, n);
    return p;
}

void dicvalue_free_list(DicValue *v)
{
    while (v) {
        DicValue *n = v->next;
        dic_free(v);
        v = n;
    }
}

// Frees the cp with its fields, its string map and its gp list. Null is accepted, because sp_free
// also runs on an sp whose decoding failed before it got a cp.
int cp_free(cp *c)
{
    if (!c)
        return 1;
    dicfield_free(c->fields);
    lmap_free(c->lmap);
    for (gp *g = c->gps; g;) {
        gp *n = g->next;
        gp_free(g);
        g = n;
    }
    dic_free(c);
    return 1;
}

// Appends the s, c and G area of one pair to an ep.
int pair_decode(ep *e, int k, const KeyImage &img, sp **tail)
{
    const unsigned char *b = img.bytes;
    // Slot k holds the offset of the s object. The c object has no slot of its own and is found by
    // stepping over the s object.
    int off = img.offsets[k];
    if (off < 0 || off + 2 > read_buffer_size)
        return -8;
    sp *s = sp_new();
    if (!s)
        return -4;
    // The sp is hooked into the ep before anything is decoded, so after an error return
    // ep_list_free still reaches it and whatever hangs below it.
    s->owner = e;
    *tail = s;
    int size = get_len16(b + off);
    if (size < 2 || off + size > read_buffer_size)
        return -8;
    int r = dicfield_decode(&s->fields, 0, size - 2, b + off + 2);
    if (r != 1)
        return r;
    cp *c = cp_new();
    if (!c)
        return -4;
    c->owner = s;
    s->c = c;
    off += size;
    // A 0xFF byte where the c object should start introduces a NUL-terminated text. It is skipped,
    // and the ep is marked so that dicwrite passes over it.
    if (off < read_buffer_size && b[off] == 0xFF) {
        e->flags |= ep_mgmt;
        const void *nul = memchr(b + off, 0, static_cast<size_t>(read_buffer_size - off));
        if (!nul)
            return -8;
        off = static_cast<int>(static_cast<const unsigned char *>(nul) - b) + 1;
    }
    if (off + 2 > read_buffer_size)
        return -8;
    size = get_len16(b + off);
    if (size < 2 || off + size > read_buffer_size)
        return -8;
    r = dicfield_decode(&c->fields, 0, size - 2, b + off + 2);
    if (r != 1)
        return r;
    // The G area lies in another slot, which gindex names. It holds a u16 count, that many g
    // objects, then the string map their local numbers refer to.
    int gi = img.gindex[k];
    if (gi < 0 || gi >= read_slots_max)
        return -8;
    off = img.offsets[gi];
    if (off < 0 || off + 2 > read_buffer_size)
        return -8;
    c->gp_count = static_cast<int16_t>(get_len16(b + off));
    int p = off + 2;
    // First pass: only the size words are followed, to find the string map behind the g objects. A
    // size below 2 is refused, since the size counts its own two bytes and the second pass decodes
    // size - 2.
    for (int i = 0; i < c->gp_count; ++i) {
        if (p + 2 > read_buffer_size || get_len16(b + p) < 2)
            return -8;
        p += get_len16(b + p);
    }
    // This also bounds every g object, as p only grew on the way here; the second pass therefore
    // needs no range check of its own.
    if (p + 2 > read_buffer_size || p + get_len16(b + p) > read_buffer_size)
        return -8;
    r = lmap_decode(&c->lmap, b + p);
    if (r != 1)
        return r;
    // Second pass, from just behind the count again, this time building the gp list in stored
    // order.
    p = off + 2;
    gp **gt = &c->gps;
    for (int i = 0; i < c->gp_count; ++i) {
        gp *g = gp_new();
        if (!g)
            return -4;
        g->owner = c;
        *gt = g;
        gt = &g->next;
        size = get_len16(b + p);
        r = dicfield_decode(&g->fields, 0, size - 2, b + p + 2);
        if (r != 1)
            return r;
        p += size;
    }
    return 1;
}

// Decodes one part of the image into an ep. With a key text the string map starts right after its
// NUL; with a negative key_offset it starts at byte 0, which is also where dicwrite puts it.
int ep_decode(ep *e, const ReadKeyAllPart &part, const KeyImage &img)
{
    int ldm = 0;
    if (part.key_offset >= 0) {
        if (part.key_offset >= read_buffer_size)
            return -8;
        const void *nul = memchr(img.bytes + part.key_offset, 0,
                                 static_cast<size_t>(read_buffer_size - part.key_offset));
        if (!nul)
            return -8;
        e->key = heap_copy(reinterpret_cast<const char *>(img.bytes + part.key_offset));
        if (!e->key)
            return -4;
        ldm = static_cast<int>(static_cast<const unsigned char *>(nul) - img.bytes) + 1;
    }
    if (ldm + 2 > read_buffer_size || ldm + get_len16(img.bytes + ldm) > read_buffer_size)
        return -8;
    int r = lmap_decode(&e->lmap, img.bytes + ldm);
    if (r != 1)
        return r;
    e->sp_count = static_cast<int16_t>(part.parts);
    sp **tail = &e->sps;
    // Each slot of the part becomes one sp. The slot number is checked here because pair_decode
    // indexes offsets and gindex with it unchecked.
    for (int k = part.first_slot; k < part.first_slot + part.parts; ++k) {
        if (k < 0 || k >= read_slots_max)
            return -8;
        r = pair_decode(e, k, img, tail);
        // pair_decode can fail before it has linked an sp, so the tail moves on only when there is
        // one.
        if (*tail)
            tail = &(*tail)->next;
        if (r != 1)
            return r;
    }
    return 1;
}

// Writes one u16 at position at, or returns -6 and writes nothing when fewer than two bytes are
// left before room.
int put16(unsigned char *out, int at, int value, int room)
{
    if (at + 2 > room)
        return -6;
    put_be16(value, out + at);
    return 1;
}

// Writes a sibling chain depth first. counter is the number of fields written so far, hence the
// index of the next one. For A with child B and sibling C: after A it is 1, so A's child byte is
// -1 (0xFF); after B it is 2, which becomes A's sibling byte, and C is indeed field 2.
int encode_chain(int *counter, unsigned char *out, int pos, const DicField *f, int *end, int room)
{
    for (; f; f = f->next) {
        ++*counter;
        if (put16(out, pos, f->dnum, room) != 1)
            return -6;
        pos += 2;
        if (f->child) {
            // A child directly follows its parent, so its index is already known. The largest one
            // written is 127, stored as 0x81, which keeps the top bit that marks a child byte.
            if (*counter > 127 || pos + 1 > room)
                return -6;
            out[pos++] = static_cast<unsigned char>(-*counter);
        }
        // The sibling's index depends on how many fields the child subtree takes, so the byte is
        // only reserved here and filled in after the recursion.
        int sib = pos;
        if (pos + 1 > room)
            return -6;
        ++pos;
        for (const DicValue *v = f->values; v; v = v->next) {
            if (put16(out, pos, v->dnum, room) != 1)
                return -6;
            pos += 2;
        }
        if (put16(out, pos, 0xFFFF, room) != 1)
            return -6;
        pos += 2;
        if (f->child) {
            // Passing &pos as the end moves the position past the whole subtree, so the next
            // sibling is written right behind it.
            int r = encode_chain(counter, out, pos, f->child, &pos, room);
            if (r != 1)
                return r;
        }
        if (f->next && *counter > 255)
            return -6;
        out[sib] = static_cast<unsigned char>(f->next ? *counter : 0);
    }
    *end = pos;
    return 1;
}

}  // namespace

KeyImage *key_image() { return &image; }

void *dic_malloc(size_t size)
{
    // A refusal by dd_alloc_refused is handled like a failed malloc. A size of 0 asks for one
    // byte, so that a null result always means failure.
    void *p = dd_alloc_refused() ? nullptr : malloc(size ? size : 1);
    // The user is told here, which is why callers just return -4 without a message.
    if (!p)
        warn_box(no_memory_text);
    return p;
}

// free accepts null, so callers pass optional blocks such as a missing key without testing them.
int dic_free(void *block)
{
    free(block);
    return 1;
}

ep *ep_new() { return zeroed<ep>(); }
sp *sp_new() { return zeroed<sp>(); }
cp *cp_new() { return zeroed<cp>(); }
gp *gp_new() { return zeroed<gp>(); }
DicField *dicfield_new() { return zeroed<DicField>(); }
DicValue *dicvalue_new() { return zeroed<DicValue>(); }
LmapItem *lmap_new() { return zeroed<LmapItem>(); }

// Siblings are freed in a loop and children by recursion, so the stack depth follows the nesting
// and not the length of a chain. next is read before the field is released.
int dicfield_free(DicField *f)
{
    while (f) {
        DicField *n = f->next;
        dicvalue_free_list(f->values);
        dicfield_free(f->child);
        dic_free(f);
        f = n;
    }
    return 1;
}

// Frees a single item and leaves its successors alone; a caller taking an item out of a map must
// relink the list first, and the numbers of the later strings drop by one.
int lmap_item_free(LmapItem *l)
{
    if (l) {
        dic_free(l->text);
        dic_free(l);
    }
    return 1;
}

int lmap_free(LmapItem *l)
{
    while (l) {
        LmapItem *n = l->next;
        lmap_item_free(l);
        l = n;
    }
    return 1;
}

// Frees one gp only. The list it was in and the owner's gp_count are not touched, so the caller
// keeps both in step.
int gp_free(gp *g)
{
    if (g) {
        dicfield_free(g->fields);
        dic_free(g);
    }
    return 1;
}

int sp_free(sp *s)
{
    if (s) {
        dicfield_free(s->fields);
        cp_free(s->c);
        dic_free(s);
    }
    return 1;
}

// Frees whole records, including half-built ones, which is how dicread cleans up after a failed
// decode.
int ep_list_free(ep *list)
{
    while (list) {
        ep *n = list->next;
        dic_free(list->key);
        lmap_free(list->lmap);
        for (sp *s = list->sps; s;) {
            sp *sn = s->next;
            sp_free(s);
            s = sn;
        }
        dic_free(list);
        list = n;
    }
    return 1;
}

// Splits a string map into a list. With "ab" and "cd" the size is 8: the strings start at 2 and 5,
// and p reaches 8. Empty strings become items too, since a string's position is its number. On -4
// the items built so far stay in *out for the caller to free.
int lmap_decode(LmapItem **out, const unsigned char *ldm)
{
    *out = nullptr;
    int size = get_len16(ldm);
    LmapItem **tail = out;
    for (int p = 2; p < size;) {
        const void *nul = memchr(ldm + p, 0, static_cast<size_t>(size - p));
        // A last string without a NUL ends at the map's size, and the copy gets its own
        // terminator.
        int len =
            nul ? static_cast<int>(static_cast<const unsigned char *>(nul) - (ldm + p)) : size - p;
        LmapItem *it = lmap_new();
        if (!it)
            return -4;
        *tail = it;
        tail = &it->next;
        it->text = static_cast<char *>(dic_malloc(static_cast<size_t>(len) + 1));
        if (!it->text)
            return -4;
        memcpy(it->text, ldm + p, static_cast<size_t>(len));
        it->text[len] = 0;
        p += len + 1;
    }
    return 1;
}

// Writes the strings in list order, each with its NUL, and fills in the size word last. An empty
// list gives size 2.
int lmap_encode(unsigned char *buf, const LmapItem *l, int *size, int room)
{
    if (room < 2)
        return -6;
    int p = 2;
    for (; l; l = l->next) {
        int len = static_cast<int>(strlen(l->text));
        // The test is strict: a string that would fill the room to its last byte is refused as
        // well.
        if (p + len + 1 >= room)
            return -6;
        memcpy(buf + p, l->text, static_cast<size_t>(len) + 1);
        p += len + 1;
    }
    // The size has to fit the u16 size word.
    if (p > 0xFFFF)
        return -6;
    put_be16(p, buf);
    *size = p;
    return 1;
}

// Builds the sibling chain that starts at field index start; bytes begins after the size word.
// Fields vary in length, so they are walked from index 0 and only the wanted ones are kept. With
// A=0 (child 1, sibling 2), B=1, C=2: A is built, a nested call with start 1 builds B, then wanted
// becomes 2, index 1 is skipped and C is built. A length of 0 gives an empty chain and 1.
int dicfield_decode(DicField **out, int start, int length, const unsigned char *bytes)
{
    *out = nullptr;
    DicField **tail = out;
    int wanted = start;
    for (int off = 0, index = 0; off < length; ++index) {
        if (start != 0 && wanted == 0)
            break;
        // The shortest start of a field is its u16 dnum and one link byte.
        if (off + 3 > length)
            return -8;
        int dnum = get_be16(bytes + off);
        int p = off + 2;
        int child = 0;
        // The top bit tells a child byte from the sibling byte. It holds the negated index: 0xFF
        // is -1 as a signed byte, so the child is field 1.
        if (bytes[p] & 0x80) {
            child = -static_cast<int8_t>(bytes[p]);
            ++p;
            if (p >= length)
                return -8;
        }
        int sibling = bytes[p++];
        DicField *f = nullptr;
        DicValue **vt = nullptr;
        // Other fields are still parsed below, without allocating, because their end is where the
        // next field starts.
        if (index == wanted) {
            f = dicfield_new();
            if (!f)
                return -4;
            f->dnum = static_cast<int16_t>(dnum);
            *tail = f;
            tail = &f->next;
            vt = &f->values;
        }
        while (p + 2 <= length && get_len16(bytes + p) != 0xFFFF) {
            if (f) {
                DicValue *v = dicvalue_new();
                if (!v)
                    return -4;
                v->dnum = get_be16(bytes + p);
                *vt = v;
                vt = &v->next;
            }
            p += 2;
        }
        p += 2;
        off = p;
        if (f) {
            // Sibling and child indexes point forward; anything else is damage.
            if ((sibling != 0 && sibling <= index) || (child != 0 && child <= index))
                return -8;
            // Both links are now known to point forward, so one pass meets every sibling, and
            // nested calls start at ever higher indexes and must end.
            wanted = sibling;
            if (child) {
                // The nested call gets the same bytes and counts from field 0 again, because child
                // is an index into the whole object.
                int r = dicfield_decode(&f->child, child, length, bytes);
                if (r != 1)
                    return r;
            }
            if (wanted == 0)
                break;
        }
    }
    return 1;
}

// A counter of 0 asks for a complete object: two bytes are kept for the size word, which is filled
// in at the end and counts itself. Any other counter writes a bare chain from out on, with links
// numbered from that counter.
int dicfield_encode(int *counter, unsigned char *out, const DicField *first, int *size, int room)
{
    if (*counter == 0) {
        int end = 2;
        if (room < 2)
            return -6;
        int r = encode_chain(counter, out, 2, first, &end, room);
        if (r != 1)
            return r;
        put_be16(end, out);
        *size = end;
        return 1;
    }
    return encode_chain(counter, out, 0, first, size, room);
}

// Number 20001 is the first string, so 20003 gives i = 2 and the third. Numbers up to 20000 or
// past the end give null. The text still belongs to the map.
const char *lmap_strget(const LmapItem *l, int number)
{
    for (int i = number - dnum_local_base - 1; l && i >= 0; l = l->next, --i)
        if (i == 0)
            return l->text;
    return nullptr;
}

// Returns the number of text, appending it when no item equals it. Appending at the end keeps the
// numbers already used in fields valid.
int lmap_strset(int *out, LmapItem **l, const char *text)
{
    if (!text)
        return -1;
    int i = 0;
    LmapItem **tail = l;
    for (; *tail; tail = &(*tail)->next, ++i)
        if (strcmp((*tail)->text, text) == 0) {
            *out = dnum_local_base + 1 + i;
            return 1;
        }
    LmapItem *it = lmap_new();
    if (!it)
        return -4;
    // The item is linked only once it has its text, so a failure leaves the map as it was.
    it->text = heap_copy(text);
    if (!it->text) {
        dic_free(it);
        return -4;
    }
    *tail = it;
    *out = dnum_local_base + 1 + i;
    return 1;
}

// Global symbols win over the local map. The map is only searched, and -1 means that neither knows
// the name.
int dstrtonum(int *out, const LmapItem *l, const char *name)
{
    int g = dnum_global(name);
    if (g >= 0) {
        *out = g;
        return 1;
    }
    for (int i = 0; l; l = l->next, ++i)
        if (strcmp(l->text, name) == 0) {
            *out = dnum_local_base + 1 + i;
            return 1;
        }
    return -1;
}

// Like dstrtonum, but an unknown name is added to the map; a name with a global number never gets
// in this way.
int dstrtonum_add(int *out, LmapItem **l, const char *name)
{
    int g = dnum_global(name);
    if (g >= 0) {
        *out = g;
        return 1;
    }
    return lmap_strset(out, l, name);
}

int dnum_to_name(char *buf, int size, int id)
{
    if (!buf)
        return -6;
    if (!sym_valid(id)) {
        // "$$$" needs four bytes with its NUL; a smaller buffer is left untouched.
        if (size >= 4)
            strcpy(buf, "$$$");
        return -1;
    }
    const char *plain = sym_name(id);
    if (plain) {
        if (static_cast<int>(strlen(plain)) >= size)
            return -6;
        strcpy(buf, plain);
        return 1;
    }
    // A symbol without a plain name is a list of parts ended by -1, joined with '='.
    const SymbolId *parts = sym_parts(id);
    if (!parts || size <= 0)
        return -6;
    buf[0] = 0;
    int len = 0;
    for (int i = 0; parts[i] != -1; ++i) {
        if (i > 0) {
            if (len + 1 >= size)
                return -6;
            buf[len++] = '=';
            buf[len] = 0;
        }
        // A -9 part adds no text, but its separator is already written: a, -9, b comes out as
        // "a==b".
        if (parts[i] == -9)
            continue;
        const char *t = sym_name(parts[i]);
        if (!t)
            t = "";
        int n = static_cast<int>(strlen(t));
        if (n + len >= size)
            return -6;
        memcpy(buf + len, t, static_cast<size_t>(n) + 1);
        len += n;
    }
    return 1;
}

int dnumtostr(int number, const LmapItem *l, char *buf, int size)
{
    char text[160];
    if (!buf || size <= 0) {
        warn_box("dnumtostr buff error");
        return -6;
    }
    buf[0] = 0;
    // 20000 itself still goes to the symbol table, since local strings begin at 20001. Any failure
    // there is reported as -6, even when buf then holds "$$$".
    if (number <= dnum_local_base)
        return dnum_to_name(buf, size, number) == 1 ? 1 : -6;
    const char *s = lmap_strget(l, number);
    if (!s) {
        snprintf(text, sizeof text, "dnumtostr lmap_strget error(%d)", number);
        warn_box(text);
        return -1;
    }
    if (static_cast<int>(strlen(s)) >= size) {
        warn_box("dnumtostr buff over");
        return -6;
    }
    strcpy(buf, s);
    return 1;
}

// Looks along this sibling chain only, not into children, and only for names with a global number;
// a name held in a string map yields null.
DicField *find_dicfield(DicField *first, const char *name)
{
    int g = dnum_global(name);
    if (g < 0)
        return nullptr;
    for (; first; first = first->next)
        if (first->dnum == g)
            return first;
    return nullptr;
}

// Returns 1 with the list in *out, -2 without a message when the key is absent or has no data, and
// -1 after a message for other read errors. The list can be empty with result 1 when no part has
// slots. The caller frees it with ep_list_free.
int dicread(ep **out, DicHandle *h, const char *key)
{
    DicRead reading(h);
    *out = nullptr;
    KeyImage &img = image;
    img.part_count = 0;
    // Cleared so that the code tested after a failure cannot be left over from an earlier call.
    d_errno = 0;
    if (D_ReadKeyAll(h, key, &img.mgmt, &img.part_count, img.parts, img.gindex, img.offsets,
                     img.bytes, read_slots_max, read_buffer_size) < 0) {
        if (d_errno == DERR_KEY_ABSENT || d_errno == DERR_NO_DATA)
            return -2;
        char text[64];
        snprintf(text, sizeof text, "D_ReadKeyAll error %d\n", d_errno);
        warn_box(text);
        return -1;
    }
    ep **tail = out;
    for (int i = 0; i < img.part_count && i < read_items_max; ++i) {
        if (img.parts[i].parts <= 0)
            continue;
        ep *e = ep_new();
        if (!e) {
            ep_list_free(*out);
            *out = nullptr;
            return -4;
        }
        *tail = e;
        tail = &e->next;
        // The first part is the key's own record and the only one dicwrite will write. If that
        // part is empty, the list has no own record.
        if (i == 0)
            e->flags |= ep_own;
        if (img.mgmt)
            e->flags |= ep_mgmt;
        int r = ep_decode(e, img.parts[i], img);
        if (r != 1) {
            ep_list_free(*out);
            *out = nullptr;
            return r;
        }
    }
    return 1;
}

// Writes the first ep that is own and not marked ep_mgmt, then stops; -3 means the list had none.
int dicwrite(DicHandle *h, const char *key, ep *list)
{
    KeyImage &img = image;
    int written = 0;
    for (ep *e = list; e; e = e->next) {
        if (!(e->flags & ep_own) || (e->flags & ep_mgmt))
            continue;
        // Both calls work on the tree, so they must come before encoding for the image to show
        // their result.
        int r = d_renum_prty(e);
        if (r == 1)
            r = lmap_gc(e);
        if (r != 1)
            return r;
        int pos = 0;
        r = lmap_encode(img.bytes, e->lmap, &pos, read_buffer_size);
        if (r != 1)
            return r;
        int n = 0;
        for (sp *s = e->sps; s; s = s->next, ++n) {
            if (n >= read_slots_max)
                return -6;
            if (!s->c)
                return -5;
            img.offsets[n] = pos;
            // The counter starts at 0 for each object, since links are numbered per object and 0
            // is also what makes dicfield_encode write the size word.
            int counter = 0, size = 0;
            if ((r = dicfield_encode(&counter, img.bytes + pos, s->fields, &size,
                                     read_buffer_size - pos)) != 1)
                return r;
            pos += size;
            counter = 0;
            if ((r = dicfield_encode(&counter, img.bytes + pos, s->c->fields, &size,
                                     read_buffer_size - pos)) != 1)
                return r;
            pos += size;
        }
        int j = 0;
        // The G areas follow all s and c objects and take the slots from n on. With two sps,
        // gindex becomes 2, 3, -1, -1: each sp slot names its G slot, and the G slots name none.
        for (sp *s = e->sps; s; s = s->next, ++j) {
            if (!s->c)
                return -5;
            if (n + j >= read_slots_max)
                return -6;
            img.offsets[n + j] = pos;
            img.gindex[j] = static_cast<int16_t>(n + j);
            img.gindex[n + j] = -1;
            if (pos + 2 >= read_buffer_size)
                return -6;
            // The count comes from gp_count, not from the list, so code that adds or removes a gp
            // must update it: pair_decode steps over exactly that many objects to find the string
            // map.
            put_be16(s->c->gp_count, img.bytes + pos);
            pos += 2;
            if (!s->c->gps)
                return -5;
            for (gp *g = s->c->gps; g; g = g->next) {
                int counter = 0, size = 0;
                if ((r = dicfield_encode(&counter, img.bytes + pos, g->fields, &size,
                                         read_buffer_size - pos)) != 1)
                    return r;
                pos += size;
            }
            int size = 0;
            if ((r = lmap_encode(img.bytes + pos, s->c->lmap, &size, read_buffer_size - pos)) != 1)
                return r;
            pos += size;
        }
        // Only the n sp slots are counted in the call; the G slots are reached through gindex.
        if (D_WriteKey(h, key, 0, n, img.gindex, img.offsets, img.bytes) < 0) {
            if (d_errno == DERR_TOO_MANY_PARTS)
                warn_box("１つの見出しにこれ以上データを追加できません。");
            return -7;
        }
        ++written;
        break;
    }
    return written ? 1 : -3;
}

void dicfield_dump(FILE *stream, const DicField *f, int depth, const LmapItem *l)
{
    char buf[300];
    for (; f; f = f->next) {
        for (int i = 0; i < depth; ++i)
            fputc('\t', stream);
        if (dnumtostr(f->dnum, l, buf, sizeof buf) == 1)
            fprintf(stream, "#%s.{", buf);
        else
            fprintf(stream, "#$$$.{");
        for (const DicValue *v = f->values; v; v = v->next) {
            if (v->dnum > dnum_local_base && !lmap_strget(l, v->dnum))
                fprintf(stream, " $$$(%d) ", v->dnum);
            else {
                // buf still holds the field's name, and dnum_to_name can fail without writing, so
                // it is emptied first.
                buf[0] = 0;
                if (v->dnum > dnum_local_base)
                    snprintf(buf, sizeof buf, "%s", lmap_strget(l, v->dnum));
                else
                    dnum_to_name(buf, sizeof buf, v->dnum);
                fprintf(stream, " %s(%d) ", buf, v->dnum);
            }
        }
        if (f->child) {
            fputc('\n', stream);
            dicfield_dump(stream, f->child, depth + 1, l);
            // The closing brace is indented only after children, as otherwise it ends the field's
            // own line.
            for (int i = 0; i < depth; ++i)
                fputc('\t', stream);
        }
        fputs("}\n", stream);
    }
}

void ep_dump(FILE *stream, const ep *list)
{
    for (; list; list = list->next) {
        const char *head = (list->flags & ep_own)
                               ? ((list->flags & ep_mgmt) ? "固有(管理CP)：" : "固有：")
                               : ((list->flags & ep_mgmt) ? "派生(管理CP)：" : "派生：");
        fputs(head, stream);
        fprintf(stream, "%s\n", list->key ? list->key : "");
        for (const sp *s = list->sps; s; s = s->next) {
            fputs("\t###S###\n", stream);
            dicfield_dump(stream, s->fields, 1, list->lmap);
            if (!s->c)
                continue;
            fputs("\t\t###C###\n", stream);
            dicfield_dump(stream, s->c->fields, 2, list->lmap);
            for (const gp *g = s->c->gps; g; g = g->next) {
                fputs("\t\t\t###G###\n", stream);
                // The numbers in g objects refer to the cp's string map, while s and c objects use
                // the ep's.
                dicfield_dump(stream, g->fields, 3, s->c->lmap);
            }
        }
    }
}

void lmap_show(const LmapItem *l)
{
    char text[4096];
    int n = snprintf(text, sizeof text, "<LMAP>\r\r\n");
    // snprintf returns the length it wanted, so n can pass the buffer size once the text is cut;
    // the loop test then stops before the remaining size would wrap around.
    for (; l && n < static_cast<int>(sizeof text); l = l->next)
        n += snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s\r\r\n", l->text);
    warn_box(text);
}
