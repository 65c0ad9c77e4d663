// S-blocks of a record write: parts with equal s objects share one S-block;
// every ordinary c-block gets its CP name, every link c-block its copy of the
// shared CP's c object; the ldm is rebuilt from what the objects use.
#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_object.h"
#include "lexicon/entry_order.h"
#include "lexicon/record_errors.h"
#include "lexicon/record_write_parts.h"

namespace {

// Checked for English keys only, on the remapped s object just before D_PackSBase.
constexpr int sobj_pack_max = 2000;    // s object that may be packed
// Also checked for English keys only. It counts the zero byte and the two count bytes as well, so
// at most 1998 bytes are left for the c-blocks.
constexpr int sblock_tail_max = 2001;  // S-block bytes after the s object

// Indexed by position in order, not by part number: cb[k] belongs to part order[k].
struct CBlock {
    int flags;
    char name[cp_key_max + 4];  // without the 'c'
    int obj_off;                // in the scratch buffer
};

// Static work space, too large for the stack and shared by each call, so D_MakeSblocks cannot run
// twice at the same time.
struct SblockModule {
    int group_of[write_parts_max];
    int order[write_parts_max];  // parts in S-block and c-block order
    CBlock cb[write_parts_max];
    unsigned char scratch[write_parts_max * 2048];
    unsigned char norm_a[64000], norm_b[64000];
    unsigned char remapped[64000], packed[64000];
};

SblockModule sb;

// Finds CNAME at the root of the c object and turns its first value into text through the strings
// of the record's ldm. Returns nullptr when the object does not parse or the field or its text is
// missing; the caller then takes a fresh name.
const char *cname_text(const unsigned char *cobj, const SblockInput *in, char *buf, int size)
{
    ObjTree t;
    int cname = dic_field_ids().CNAME;
    buf[0] = '\0';
    if (cname < 0 || obj_parse(cobj, &t) < 0)
        return nullptr;
    int f = obj_find_root(&t, cname);
    if (f < 0 || t.fields[f].nvalues < 1)
        return nullptr;
    static const char *strings[ldm_strings_max + 1];
    int n = D_SplitLdm(in->ldm, strings, ldm_strings_max);
    dnum_text(obj_value(t.fields[f], 0), strings, n, buf, size);
    return buf[0] ? buf : nullptr;
}

// The CP key of an ordinary part: its CNAME, else a fresh name.
int D_AssignCPName(DicHandle *h, const unsigned char *cobj, const SblockInput *in, OldCPs *old,
                   char *key)
{
    char text[256];
    const char *given = in->fresh_names ? nullptr : cname_text(cobj, in, text, sizeof text);
    if (given) {
        // The length includes the leading 'c'. Checking it here is what lets the strcpy below fit
        // into key, which holds cp_key_max + 4 bytes.
        if (std::strlen(given) > static_cast<size_t>(cp_key_max) || given[0] != 'c') {
            d_errno = err_cp_name;
            return -1;
        }
        std::strcpy(key, given);
    } else {
        char name[cp_key_max];
        D_NewCPName(h, in->key, name, sizeof name);
        std::snprintf(key, cp_key_max + 4, "c%s", name);
    }
    // A reused name marks its old CP as kept; D_MakeSblocks deletes the unmarked ones after all
    // parts have been named.
    for (int i = 0; i < old->n_own; ++i)
        if (std::strcmp(old->own[i].key, key) == 0)
            old->keep[i] = true;
    return 1;
}

// Copies the object to the end of the used scratch space and returns its offset, or -1 with pos
// unchanged when it does not fit.
int store_object(int *pos, const unsigned char *obj)
{
    int n = obj_size(obj);
    if (*pos + n > static_cast<int>(sizeof sb.scratch)) {
        d_errno = err_buffer;
        return -1;
    }
    std::memcpy(sb.scratch + *pos, obj, static_cast<size_t>(n));
    int at = *pos;
    *pos += n;
    return at;
}

}  // namespace

// A normal object starts with the high byte of its size, so 0xFF there can serve as the link
// marker. With an s object of 6 bytes, then 0xFF and "cab", link_key is at part + 7 and the c
// object at part + 7 + 4 = part + 11.
const unsigned char *part_cobject(const unsigned char *part, const char **link_key)
{
    const unsigned char *p = part + obj_size(part);
    *link_key = nullptr;
    if (*p == 0xFF) {
        *link_key = reinterpret_cast<const char *>(p + 1);
        p += 1 + std::strlen(*link_key) + 1;
    }
    return p;
}

// Works in four steps: group the parts, name and store the c-blocks, delete old CPs, lay out the
// S-blocks. The middle steps already change the dictionary, through D_UpdateCCPa and D_DeleteCP,
// so a failure in the last step leaves those changes to the caller's transaction.
int D_MakeSblocks(DicHandle *h, const SblockInput *in, OldCPs *old, SblockSet *out,
                  unsigned char *buf, int cap)
{
    int parts = in->parts;
    if (parts < 1) {
        d_errno = DERR_WRITE_AMN;
        return -1;
    }
    if (parts > write_parts_max) {
        d_errno = DERR_TOO_MANY_PARTS;
        return -1;
    }
    out->count = 0;
    out->n_cp = 0;
    out->n_link = 0;
    out->any_link = false;
    // grouping by the canonical form of the s objects
    int groups = 0, placed = 0;
    for (int i = 0; i < parts; ++i)
        sb.group_of[i] = -1;
    // The first ungrouped part opens a group and pulls in its later equals, so each group is one
    // contiguous run in order. For s objects A, B, A, group_of becomes 0, 1, 0 and order 0, 2, 1.
    for (int i = 0; i < parts; ++i) {
        if (sb.group_of[i] >= 0)
            continue;
        const unsigned char *si = in->data + in->offsets[i];
        if (obj_size(si) < 2) {
            d_errno = err_s_length;
            return -1;
        }
        if (groups >= ablock_sblocks_max ||
            D_NormalizeObject(si, sb.norm_a, sizeof sb.norm_a) < 0) {
            d_errno = err_buffer;
            return -1;
        }
        int g = groups++;
        sb.group_of[i] = g;
        sb.order[placed++] = i;
        for (int j = i + 1; j < parts; ++j) {
            const unsigned char *sj = in->data + in->offsets[j];
            if (sb.group_of[j] >= 0 || obj_size(sj) != obj_size(si))
                continue;
            if (D_NormalizeObject(sj, sb.norm_b, sizeof sb.norm_b) < 0)
                continue;
            if (obj_size(sb.norm_a) == obj_size(sb.norm_b) &&
                std::memcmp(sb.norm_a, sb.norm_b, static_cast<size_t>(obj_size(sb.norm_a))) == 0) {
                sb.group_of[j] = g;
                sb.order[placed++] = j;
            }
        }
    }
    // c-blocks
    int cname = dic_field_ids().CNAME;
    int scratch = 0;
    for (int k = 0; k < parts; ++k) {
        int i = sb.order[k];
        const unsigned char *part = in->data + in->offsets[i];
        const char *link_key;
        const unsigned char *cobj = part_cobject(part, &link_key);
        CBlock &c = sb.cb[k];
        if (!link_key) {
            char key[cp_key_max + 4];
            if (D_AssignCPName(h, cobj, in, old, key) < 0)
                return -1;
            c.flags = 0;
            std::snprintf(c.name, sizeof c.name, "%s", key + 1);
            std::snprintf(out->cp_key[out->n_cp], sizeof out->cp_key[0], "%s", key);
            // The slot is looked up by part number i, while cp_key and cp_gslot fill up in c-block
            // order; write_new pairs the two by their common index.
            out->cp_gslot[out->n_cp++] = in->gindex[i];
            // The name is kept in the c-block itself, so the CNAME field is not stored a second
            // time.
            if (D_DeleteField(cobj, cname, sb.remapped, sizeof sb.remapped) < 0)
                std::memcpy(sb.remapped, cobj, static_cast<size_t>(obj_size(cobj)));
            c.obj_off = store_object(&scratch, sb.remapped);
        } else {
            static unsigned char source[64000], source_ldm[write_ldm_max], cprty[2048], link[64000];
            if (std::strlen(link_key) > static_cast<size_t>(cp_key_max)) {
                d_errno = err_cp_name;
                return -1;
            }
            if (D_GetCCPdata(h, link_key, source, sizeof source, source_ldm) < 0)
                return -1;
            D_GetField(cobj, dic_field_ids().CPRTY, cprty, sizeof cprty);
            // This adds the strings of the shared object to in->ldm, so the remapping further down
            // can read every stored c object against the same ldm.
            int n = D_BuildLinkCblock(source, source_ldm, cprty, in->ldm, write_ldm_max, link,
                                      sizeof link);
            if (n < 0)
                return -1;
            if (D_UpdateCCPa(h, link_key, in->key, +1) < 0)
                return -1;
            c.flags = link[0];
            std::snprintf(c.name, sizeof c.name, "%s", cblock_name(link));
            c.obj_off = store_object(&scratch, cblock_object(link));
            out->any_link = true;
            std::snprintf(out->link_key[out->n_link++], sizeof out->link_key[0], "%s", link_key);
        }
        if (c.obj_off < 0)
            return -1;
    }
    // Only now is it known which names the new parts took over.
    for (int i = 0; i < old->n_own; ++i)
        if (!old->keep[i])
            D_DeleteCP(h, old->own[i].key);
    // S-blocks with a rebuilt ldm: only the strings the objects use, in
    // S-block and c-block order
    put_be16(2, out->ldm);
    int pos = 0;
    int lang = static_cast<unsigned char>(in->key[0]);
    // There is no step here: the inner loop moves k past the whole group.
    for (int k = 0; k < parts;) {
        int g = sb.group_of[sb.order[k]];
        int start = pos;
        if (pos + 2 > cap) {
            d_errno = err_buffer;
            return -1;
        }
        pos += 2;
        const unsigned char *sobj = in->data + in->offsets[sb.order[k]];
        if (D_RemapLdm(sobj, in->ldm, out->ldm, write_ldm_max, sb.remapped, sizeof sb.remapped) <
            0) {
            d_errno = err_buffer;
            return -1;
        }
        const unsigned char *s_final = sb.remapped;
        if (lang == 'e') {
            if (obj_size(sb.remapped) > sobj_pack_max) {
                d_errno = err_buffer;
                return -1;
            }
            D_PackSBase(sb.remapped, sb.packed, sizeof sb.packed);
            s_final = sb.packed;
        }
        int sn = obj_size(s_final);
        if (pos + sn + 3 > cap) {
            d_errno = err_buffer;
            return -1;
        }
        // The copy has to come before the c-block loop, which reuses sb.remapped.
        std::memcpy(buf + pos, s_final, static_cast<size_t>(sn));
        pos += sn;
        int tail_start = pos;
        buf[pos++] = 0;
        int count_at = pos;
        pos += 2;
        int n = 0;
        for (; k < parts && sb.group_of[sb.order[k]] == g; ++k, ++n) {
            CBlock &c = sb.cb[k];
            int name_len = static_cast<int>(std::strlen(c.name)) + 1;
            if (D_RemapLdm(sb.scratch + c.obj_off, in->ldm, out->ldm, write_ldm_max, sb.remapped,
                           sizeof sb.remapped) < 0 ||
                pos + 1 + name_len + obj_size(sb.remapped) > cap) {
                d_errno = err_buffer;
                return -1;
            }
            buf[pos++] = static_cast<unsigned char>(c.flags);
            std::memcpy(buf + pos, c.name, static_cast<size_t>(name_len));
            pos += name_len;
            std::memcpy(buf + pos, sb.remapped, static_cast<size_t>(obj_size(sb.remapped)));
            pos += obj_size(sb.remapped);
        }
        if (lang == 'e' && pos - tail_start > sblock_tail_max) {
            d_errno = err_buffer;
            return -1;
        }
        // The count and size are known only now. The size includes its own two bytes: an s object
        // of 10 bytes and one c-block with name "ab" and a 6-byte object give 2 + 10 + 3 + (1 + 3
        // + 6) = 25.
        put_be16(n, buf + count_at);
        put_be16(pos - start, buf + start);
        out->offset[out->count++] = start;
    }
    return 1;
}
