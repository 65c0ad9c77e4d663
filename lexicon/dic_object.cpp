/*
 * Reads, checks, edits and writes objects, which are trees of attribute fields packed into bytes.
 * An object starts with its two-byte total size; each field follows as a two-byte number, an
 * optional child byte, a sibling byte, two-byte values and the end mark 0xFFFF. obj_parse turns
 * this into an ObjTree whose values still point into the source bytes, so those must stay in place
 * while the tree is used. obj_emit renumbers and writes the fields reachable from a starting one.
 * New objects are made through ObjBuild, which collects fields before writing, or ObjStream, which
 * writes them at once.
 */
#include "lexicon/dic_object.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bytes.h"
#include "core/symbols.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/record_errors.h"

namespace {

// Pre-order numbering of the fields reachable from first: order[k] is the
// old index of new field k.  Returns the count, or -1 on a loop.
int number_fields(const ObjTree *t, int first, bool chain, int *order, int *new_index)
{
    for (int i = 0; i < t->count; ++i)
        new_index[i] = -1;
    int n = 0;
    int stack[obj_fields_max * 2];
    int top = 0;
    stack[top++] = first;
    // Without chain the siblings of first are left out, but those of the fields below it still
    // count.
    bool first_alone = !chain;
    while (top > 0) {
        int i = stack[--top];
        if (i < 0 || i >= t->count)
            continue;
        // Reaching a field twice means a loop or a field shared by two links; neither can be
        // numbered as a tree.
        if (new_index[i] >= 0)
            return -1;
        new_index[i] = n;
        order[n++] = i;
        // the sibling is visited after the subtree, so it goes on the stack first
        if (!(first_alone && i == first) && t->fields[i].sibling > 0)
            stack[top++] = t->fields[i].sibling;
        if (t->fields[i].child >= 0)
            stack[top++] = t->fields[i].child;
        // One pass pushes at most two entries, so stopping here keeps the next pass inside the
        // stack.
        if (top >= obj_fields_max * 2 - 2)
            return -1;
    }
    return n;
}

// Appends one field at *pos and moves *pos on. The space is checked before anything is written, so
// a failure leaves both unchanged. A field with one value and no child takes 2 + 1 + 2 + 2 = 7
// bytes. Link 0 means none for child and sibling alike.
bool put_field(unsigned char *out, int cap, int *pos, const ObjField &f, int child, int sibling)
{
    int need = 2 + (child > 0 ? 1 : 0) + 1 + 2 * f.nvalues + 2;
    if (*pos + need > cap)
        return false;
    unsigned char *p = out + *pos;
    put_be16(f.dnum, p);
    p += 2;
    // The child index is stored negated: 3 becomes 0xFD. The set high bit is how obj_parse tells a
    // child byte from a sibling byte, so a sibling index must stay below 0x80.
    if (child > 0)
        *p++ = static_cast<unsigned char>(-child & 0xFF);
    *p++ = static_cast<unsigned char>(sibling);
    std::memcpy(p, f.values, static_cast<size_t>(2 * f.nvalues));
    p += 2 * f.nvalues;
    put_be16(0xFFFF, p);
    *pos += need;
    return true;
}

// An empty object is just its size, 2, with no fields after it.
void empty_object(unsigned char *out, int cap)
{
    if (cap >= 2)
        put_be16(2, out);
}

}  // namespace

int obj_size(const unsigned char *obj) { return static_cast<int>(get_len16(obj)); }

int obj_value(const ObjField &f, int i) { return static_cast<int>(get_len16(f.values + 2 * i)); }

// Returns 1, -1 for malformed bytes or -2 for too many fields; an object of size 2 gives 1 and no
// fields. It checks the layout but not where the links lead, which is left to D_CheckFieldLinks.
// As many bytes as the leading size says must be readable.
int obj_parse(const unsigned char *obj, ObjTree *t)
{
    int size = obj_size(obj);
    t->count = 0;
    if (size < 2)
        return -1;
    int pos = 2;
    while (pos < size) {
        if (t->count >= obj_fields_max)
            return -2;
        ObjField &f = t->fields[t->count];
        if (pos + 3 > size)
            return -1;
        f.dnum = static_cast<int>(get_len16(obj + pos));
        pos += 2;
        f.child = -1;
        if (obj[pos] & 0x80) {
            // 0xFD is -3 as a signed byte, so the child is field 3. Without a child byte, child
            // stays -1.
            f.child = -static_cast<signed char>(obj[pos]);
            ++pos;
            if (pos >= size)
                return -1;
        }
        f.sibling = static_cast<signed char>(obj[pos]);
        ++pos;
        f.values = obj + pos;
        f.nvalues = 0;
        // Counts values up to the end mark, which is why 0xFFFF cannot be used as a value.
        for (;;) {
            if (pos + 2 > size)
                return -1;
            if (get_len16(obj + pos) == 0xFFFF)
                break;
            ++f.nvalues;
            pos += 2;
        }
        pos += 2;
        ++t->count;
    }
    return pos == size ? 1 : -1;
}

// Walks the links from field 0 and returns -1 for a link out of range or a field reached twice.
// Fields that no link reaches are not looked at and do not count as an error.
int D_CheckFieldLinks(const ObjTree *t)
{
    bool mark[obj_fields_max] = {};
    int stack[obj_fields_max * 2];
    int top = 0;
    if (t->count == 0)
        return 1;
    stack[top++] = 0;
    while (top > 0) {
        int i = stack[--top];
        if (mark[i]) {
            std::printf("error   loop fields\n");
            return -1;
        }
        mark[i] = true;
        const ObjField &f = t->fields[i];
        if (f.sibling < 0 || f.sibling >= t->count || f.child >= t->count)
            return -1;
        if (f.sibling > 0)
            stack[top++] = f.sibling;
        if (f.child >= 0)
            stack[top++] = f.child;
        if (top >= obj_fields_max * 2 - 2) {
            std::printf("error   loop fields\n");
            return -1;
        }
    }
    return 1;
}

// The highest symbol number accepted by D_CheckObject. At this starting value the range it rejects
// is empty, so numbers are not checked until D_LoadDataMap has lowered it.
int d_object_bound = dnum_local_base;

int D_CheckObject(const unsigned char *obj)
{
    int size = obj_size(obj);
    if (size == 2)
        return 1;
    if (size < 2)
        return -1;
    ObjTree t;
    int r = obj_parse(obj, &t);
    if (r == -2)
        std::printf("error   too many fields\n");
    if (r < 0)
        return -1;
    for (int i = 0; i < t.count; ++i) {
        const ObjField &f = t.fields[i];
        // Numbers above the loaded symbols but below the local strings belong to neither. With 100
        // permanent symbols the bound is 99, and 100 up to dnum_local_base - 1 are refused.
        if (f.dnum > d_object_bound && f.dnum < dnum_local_base) {
            std::printf("error   bad object number = %d(0x04%x) field no. = %d\n", f.dnum, f.dnum,
                        i);
            return -1;
        }
        for (int k = 0; k < f.nvalues; ++k) {
            int v = obj_value(f, k);
            if (v > d_object_bound && v < dnum_local_base) {
                std::printf("error   bad object number = %d(0x04%x)\n", v, v);
                return -1;
            }
        }
    }
    return D_CheckFieldLinks(&t);
}

// A non-empty path is used as given. Otherwise the directory comes from an environment variable:
// lang starting with "JE" picks the JE pair of variable and file, and anything else, a null lang
// included, picks the EJ pair. Returns 1, -1 when the variable or the file is missing, and -100
// when the map does not load.
int D_LoadDataMap(const char *lang, const char *path)
{
    char file[1024];
    if (path && *path) {
        std::snprintf(file, sizeof file, "%s", path);
    } else {
        bool je = lang && std::strncmp(lang, "JE", 2) == 0;
        const char *var = je ? "JELEXENV" : "EJLEXENV";
        const char *dir = std::getenv(var);
        if (!dir) {
            std::printf("getenv error  %s\n", var);
            return -1;
        }
        std::snprintf(file, sizeof file, "%s/%s", dir, je ? "JEMAP" : "EJMAP");
    }
    std::printf("data map = %s\n", file);
    std::FILE *f = std::fopen(file, "r");
    if (!f) {
        std::printf("file open error  %s\n", file);
        return -1;
    }
    int r = sym_load_map(f);
    std::fclose(f);
    if (r != 1)
        return -100;
    // Set after a successful load only; a failed one leaves the old bound in force.
    d_object_bound = sym_table.perm_count - 1;
    return 1;
}

// Writes the tree from first, with its siblings if chain is set, and returns the size in bytes or
// -1. A first outside the tree gives an empty object. Fields not reachable from first disappear
// and the rest get new indexes: taking field 2 with its child 3 makes them 0 and 1. out must not
// overlap the bytes the tree was parsed from.
int obj_emit(const ObjTree *t, int first, bool chain, unsigned char *out, int cap)
{
    if (cap < 2)
        return -1;
    if (first < 0 || first >= t->count) {
        put_be16(2, out);
        return 2;
    }
    int order[obj_fields_max], new_index[obj_fields_max];
    int n = number_fields(t, first, chain, order, new_index);
    if (n < 0)
        return -1;
    int pos = 2;
    for (int k = 0; k < n; ++k) {
        const ObjField &f = t->fields[order[k]];
        int child = f.child >= 0 ? new_index[f.child] : 0;
        int sibling = 0;
        // A field taken alone must not keep a link to a sibling that was not numbered.
        if (f.sibling > 0 && !(!chain && order[k] == first))
            sibling = new_index[f.sibling];
        if (!put_field(out, cap, &pos, f, child, sibling))
            return -1;
    }
    put_be16(pos, out);
    return pos;
}

// Looks through the root chain only, not through children, and returns the first field with this
// number or -1. The step count ends the walk on looped links.
int obj_find_root(const ObjTree *t, int dnum)
{
    int steps = 0;
    for (int i = t->count > 0 ? 0 : -1; i >= 0 && i < t->count && steps <= t->count; ++steps) {
        if (t->fields[i].dnum == dnum)
            return i;
        i = t->fields[i].sibling > 0 ? t->fields[i].sibling : -1;
    }
    return -1;
}

// Gives the field together with its subtree as an object of its own. When it is missing or obj is
// malformed, out becomes an empty object and d_errno is set.
int D_GetField(const unsigned char *obj, int dnum, unsigned char *out, int cap)
{
    ObjTree t;
    int f = obj_parse(obj, &t) > 0 ? obj_find_root(&t, dnum) : -1;
    if (f < 0) {
        empty_object(out, cap);
        d_errno = err_no_field;
        return -1;
    }
    return obj_emit(&t, f, false, out, cap) < 0 ? -1 : 1;
}

// Gives the children of the field as the root chain of a new object, without the field itself. A
// field without children is treated like a missing one.
int D_GetSubObject(const unsigned char *obj, int dnum, unsigned char *out, int cap)
{
    ObjTree t;
    int f = obj_parse(obj, &t) > 0 ? obj_find_root(&t, dnum) : -1;
    if (f < 0 || t.fields[f].child < 0) {
        empty_object(out, cap);
        d_errno = err_no_field;
        return -1;
    }
    return obj_emit(&t, t.fields[f].child, true, out, cap) < 0 ? -1 : 1;
}

// Writes a copy without the field and its subtree; obj itself is not changed. Unlike the two
// getters, it leaves out untouched when the field is missing.
int D_DeleteField(const unsigned char *obj, int dnum, unsigned char *out, int cap)
{
    ObjTree t;
    int f = obj_parse(obj, &t) > 0 ? obj_find_root(&t, dnum) : -1;
    if (f < 0) {
        d_errno = err_no_field;
        return -1;
    }
    // unlink f from the root chain
    int next = t.fields[f].sibling > 0 ? t.fields[f].sibling : -1;
    // Field 0 has no predecessor to relink, so writing starts at its sibling, which becomes the
    // new field 0.
    if (f == 0) {
        if (next < 0) {
            empty_object(out, cap);
            return 1;
        }
        return obj_emit(&t, next, true, out, cap) < 0 ? -1 : 1;
    }
    // Looks for the predecessor of f. obj_find_root reached f along this same chain, so the walk
    // meets it.
    for (int i = 0; i >= 0 && i < t.count;) {
        if (t.fields[i].sibling == f) {
            t.fields[i].sibling = next > 0 ? next : 0;
            break;
        }
        i = t.fields[i].sibling > 0 ? t.fields[i].sibling : -1;
    }
    return obj_emit(&t, 0, true, out, cap) < 0 ? -1 : 1;
}

// Puts the fields of b after those of a; an attribute present in both appears twice. With three
// fields in a, field 0 of b becomes 3 and a link to its field 1 becomes 4.
int D_MergeFields(const unsigned char *a, const unsigned char *b, unsigned char *out, int cap)
{
    ObjTree ta, tb;
    if (obj_parse(a, &ta) < 0 || obj_parse(b, &tb) < 0)
        return -1;
    if (ta.count + tb.count > obj_fields_max) {
        d_errno = err_too_many;
        return -1;
    }
    // Every field of the first object stays where it is, reachable or not;
    // the last field of its root chain is linked to the second's root.
    int last = -1;
    for (int i = ta.count > 0 ? 0 : -1, steps = 0; i >= 0 && steps <= ta.count; ++steps) {
        last = i;
        i = ta.fields[i].sibling > 0 && ta.fields[i].sibling < ta.count ? ta.fields[i].sibling : -1;
    }
    // Every link inside b moves up by the number of fields in a. A 0 link stays 0, since it means
    // none.
    int pos = 2, shift = ta.count;
    for (int i = 0; i < ta.count; ++i) {
        const ObjField &f = ta.fields[i];
        int sibling = i == last && tb.count > 0 ? shift : f.sibling;
        if (!put_field(out, cap, &pos, f, f.child > 0 ? f.child : 0, sibling))
            return -1;
    }
    for (int i = 0; i < tb.count; ++i) {
        const ObjField &f = tb.fields[i];
        if (!put_field(out, cap, &pos, f, f.child > 0 ? f.child + shift : 0,
                       f.sibling > 0 ? f.sibling + shift : 0))
            return -1;
    }
    put_be16(pos, out);
    return 1;
}

// Unlinks the field inside obj by changing one byte. The size and the field's bytes stay, but a
// search of the root chain no longer finds it, and obj_emit would leave it out.
int D_DetachField(unsigned char *obj, int dnum)
{
    ObjTree t;
    int f = obj_parse(obj, &t) > 0 ? obj_find_root(&t, dnum) : -1;
    // Field 0 is the root by its place, so it cannot be unlinked in place.
    if (f <= 0) {
        d_errno = err_no_field;
        return -1;
    }
    for (int i = 0, steps = 0; i >= 0 && steps <= t.count; ++steps) {
        if (t.fields[i].sibling == f) {
            // the sibling byte stands right before the field's values
            int at = static_cast<int>(t.fields[i].values - obj) - 1;
            obj[at] = static_cast<unsigned char>(t.fields[f].sibling);
            return 1;
        }
        i = t.fields[i].sibling > 0 ? t.fields[i].sibling : -1;
    }
    d_errno = err_no_field;
    return -1;
}

namespace {

// Adds the chain starting at first to the builder in canonical order:
// by attribute (signed), equal attributes by their sorted value lists; each
// field's values sorted ascending, its children in canonical order too.
bool add_normalized(ObjBuild *b, int parent, const ObjTree *t, int first, int depth)
{
    // Limits the recursion when child links lead back to a field above.
    if (depth > obj_fields_max)
        return false;
    int chain[obj_fields_max];
    int n = 0;
    for (int i = first; i >= 0 && i < t->count && n < obj_fields_max;) {
        chain[n++] = i;
        i = t->fields[i].sibling > 0 ? t->fields[i].sibling : -1;
    }
    // Numbers compare as signed 16-bit, so 40000 counts as -25536 and sorts before 1. Between
    // equal attributes the value list 1,2 comes before 1,3, and a shorter list before a longer one
    // it begins. Children are not compared; fields equal in both keep their old order.
    std::stable_sort(chain, chain + n, [t](int x, int y) {
        const ObjField &a = t->fields[x], &b = t->fields[y];
        int da = static_cast<int16_t>(a.dnum), db = static_cast<int16_t>(b.dnum);
        if (da != db)
            return da < db;
        int16_t va[obj_values_max], vb[obj_values_max];
        int na = std::min(a.nvalues, obj_values_max), nb = std::min(b.nvalues, obj_values_max);
        for (int k = 0; k < na; ++k)
            va[k] = static_cast<int16_t>(obj_value(a, k));
        for (int k = 0; k < nb; ++k)
            vb[k] = static_cast<int16_t>(obj_value(b, k));
        std::sort(va, va + na);
        std::sort(vb, vb + nb);
        return std::lexicographical_compare(va, va + na, vb, vb + nb);
    });
    for (int k = 0; k < n; ++k) {
        const ObjField &f = t->fields[chain[k]];
        int at = objb_add(b, parent, f.dnum);
        if (at < 0)
            return false;
        int16_t v[obj_values_max];
        int nv = std::min(f.nvalues, obj_values_max);
        for (int j = 0; j < nv; ++j)
            v[j] = static_cast<int16_t>(obj_value(f, j));
        std::sort(v, v + nv);
        // The cast back to unsigned restores the number as it was read before the signed sort.
        for (int j = 0; j < nv; ++j)
            if (objb_value(b, at, static_cast<uint16_t>(v[j])) < 0)
                return false;
        if (f.child >= 0 && !add_normalized(b, at, t, f.child, depth + 1))
            return false;
    }
    return true;
}

}  // namespace

// Objects that differ just in the order of values, or of sibling fields with different keys, come
// out as the same bytes, so they can be compared directly.
int D_NormalizeObject(const unsigned char *obj, unsigned char *out, int cap)
{
    ObjTree t;
    if (obj_parse(obj, &t) < 0)
        return -1;
    if (t.count == 0) {
        empty_object(out, cap);
        return 1;
    }
    // The builder is static and keeps its contents between calls, so it has to be reset before
    // use.
    static ObjBuild b;
    objb_init(&b);
    if (!add_normalized(&b, -1, &t, 0, 0))
        return -1;
    return objb_emit(&b, out, cap) < 0 ? -1 : 1;
}

void objb_init(ObjBuild *b)
{
    b->count = 0;
    b->nvalues_total = 0;
}

// Adds a field under parent, -1 for the root level, and returns its build index or -1 when full. A
// parent must be added before its children, because objb_emit looks for children at higher indexes
// only.
int objb_add(ObjBuild *b, int parent, int dnum)
{
    if (b->count >= obj_fields_max)
        return -1;
    int f = b->count++;
    b->dnum[f] = dnum;
    b->parent[f] = parent;
    b->first_value[f] = b->nvalues_total;
    b->nvalues[f] = 0;
    return f;
}

int objb_value(ObjBuild *b, int f, int value)
{
    // The values of a field lie side by side from first_value, so they can be added only while it
    // is the newest field, before its children or the next sibling.
    if (f != b->count - 1 || b->nvalues_total >= obj_values_max)
        return -1;
    b->values[b->nvalues_total++] = value;
    ++b->nvalues[f];
    return 1;
}

// Copies a field with its subtree, and its later siblings if chain is set. Looped sibling links
// end at the step limit, and looped child links when the builder is full. On -1 the fields already
// added stay in the builder.
int objb_add_tree(ObjBuild *b, int parent, const ObjTree *t, int first, bool chain)
{
    int steps = 0;
    for (int i = first; i >= 0 && i < t->count; ++steps) {
        if (steps > t->count)
            return -1;
        const ObjField &f = t->fields[i];
        int nf = objb_add(b, parent, f.dnum);
        if (nf < 0)
            return -1;
        for (int k = 0; k < f.nvalues; ++k)
            if (objb_value(b, nf, obj_value(f, k)) < 0)
                return -1;
        if (f.child >= 0 && objb_add_tree(b, nf, t, f.child, true) < 0)
            return -1;
        if (!chain)
            break;
        i = f.sibling > 0 ? f.sibling : -1;
    }
    return 1;
}

namespace {

struct EmitState {
    const ObjBuild *b;
    int new_index[obj_fields_max];
    int order[obj_fields_max];
    int n;
};

// Pre-order numbering: children of p in the order added.
void number_build(EmitState &s, int parent)
{
    // Order of adding and order of writing can differ: with roots A and B added first and then a
    // child of A, the numbers become A 0, child 1, B 2.
    for (int f = 0; f < s.b->count; ++f) {
        if (s.b->parent[f] != parent)
            continue;
        s.new_index[f] = s.n;
        s.order[s.n++] = f;
        number_build(s, f);
    }
}

}  // namespace

// Writes the collected fields and returns the size or -1; a builder without fields gives an empty
// object.
int objb_emit(const ObjBuild *b, unsigned char *out, int cap)
{
    if (cap < 2)
        return -1;
    EmitState s;
    s.b = b;
    s.n = 0;
    number_build(s, -1);
    int pos = 2;
    for (int k = 0; k < s.n; ++k) {
        int f = s.order[k];
        int child = 0, sibling = 0;
        // The first later field with f as parent is its child, and the first later one with the
        // same parent is its sibling. New index 0 belongs to the first root field, so 0 can stand
        // for none.
        for (int g = f + 1; g < b->count; ++g) {
            if (b->parent[g] == f && child == 0)
                child = s.new_index[g];
            if (b->parent[g] == b->parent[f] && sibling == 0)
                sibling = s.new_index[g];
        }
        unsigned char vals[2 * obj_values_max];
        for (int v = 0; v < b->nvalues[f]; ++v)
            put_be16(b->values[b->first_value[f] + v], vals + 2 * v);
        // The links in this temporary field are not used, as put_field takes them as arguments.
        ObjField field = {b->dnum[f], -1, 0, b->nvalues[f], vals};
        if (!put_field(out, cap, &pos, field, child, sibling))
            return -1;
    }
    put_be16(pos, out);
    return pos;
}

namespace {

// The failure sticks: later adds and objs_finish return -1 too, so a caller may check at the end
// only.
int stream_fail(ObjStream *s)
{
    s->ok = false;
    return -1;
}

// Writes the head and end marker of a field with room for its values
// between them, and points the sibling link at *link (the field before it
// on its level, -1: none) at it; *link becomes its own link.  A field with
// children has them right after it, so its child link is its own index + 1.
// The room for the values, or none when the field breaks a limit.
unsigned char *stream_field(ObjStream *s, int dnum, bool has_child, int nvalues, int *link)
{
    int need = 2 + (has_child ? 1 : 0) + 1 + 2 * nvalues + 2;
    if (!s->ok || s->count >= obj_fields_max || s->nvalues_total + nvalues > obj_values_max ||
        s->pos + need > s->cap) {
        stream_fail(s);
        return nullptr;
    }
    int index = s->count++;
    s->nvalues_total += nvalues;
    // The sibling's index is known only now, after the earlier field's whole subtree was written,
    // so its link byte is filled in afterwards. For A with one child and then C, C has index 2 and
    // A's byte changes from 0 to 2.
    if (*link >= 0)
        s->out[*link] = static_cast<unsigned char>(index);
    unsigned char *p = s->out + s->pos;
    put_be16(dnum, p);
    p += 2;
    if (has_child)
        *p++ = static_cast<unsigned char>(-(index + 1) & 0xFF);
    *link = static_cast<int>(p - s->out);
    *p++ = 0;
    put_be16(0xFFFF, p + 2 * nvalues);
    s->pos += need;
    return p;
}

// objb_add_tree's walk: each field of the chain from first (or first alone)
// followed by its subtree.
int stream_tree(ObjStream *s, const ObjTree *t, int first, bool chain, int *link)
{
    int steps = 0;
    for (int i = first; i >= 0 && i < t->count; ++steps) {
        if (steps > t->count)
            return stream_fail(s);
        const ObjField &f = t->fields[i];
        // The child byte is written before the child itself, so it must be certain here that a
        // child will follow.
        bool has_child = f.child >= 0 && f.child < t->count;
        unsigned char *values = stream_field(s, f.dnum, has_child, f.nvalues, link);
        if (!values)
            return -1;
        std::memcpy(values, f.values, static_cast<size_t>(2 * f.nvalues));
        // Each level of children starts with no link of its own, so the first child is not tied to
        // a field on another level.
        int below = -1;
        if (has_child && stream_tree(s, t, f.child, true, &below) < 0)
            return -1;
        if (!chain)
            break;
        i = f.sibling > 0 ? f.sibling : -1;
    }
    return 1;
}

}  // namespace

// Writing starts at byte 2, as the size in front is known only at the end. Without room for it the
// stream starts out failed.
void objs_init(ObjStream *s, unsigned char *out, int cap)
{
    *s = ObjStream{out, cap, 2, 0, 0, -1, cap >= 2};
}

int objs_add_tree(ObjStream *s, const ObjTree *t, int first, bool chain)
{
    return stream_tree(s, t, first, chain, &s->root_link);
}

// Adds a root field without children after those already written.
int objs_add(ObjStream *s, int dnum, const int *values, int nvalues)
{
    unsigned char *p = stream_field(s, dnum, false, nvalues, &s->root_link);
    if (!p)
        return -1;
    for (int v = 0; v < nvalues; ++v)
        put_be16(values[v], p + 2 * v);
    return 1;
}

// Fills in the size and returns it. Until this call out is not a complete object.
int objs_finish(ObjStream *s)
{
    if (!s->ok)
        return -1;
    put_be16(s->pos, s->out);
    return s->pos;
}
