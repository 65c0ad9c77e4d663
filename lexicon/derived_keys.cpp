/*
 * Turns the S-blocks of a record into the list of keys that must lead to it, and brings the index
 * in line with that list. D_CollectDerivedKeys enters the headword, then has D_ExpandSblockForms
 * make the forms of each S-block and D_AddDerivedForms merge them by text. D_UpdateDerivedKeys and
 * D_RepointKeys carry a finished list into the index, and D_RewriteAblock collects and re-points
 * for a block that may move. Forms travel as offsets into a shared text buffer, a negative text
 * offset marking a dropped form. Work areas are function statics, so two threads must not expand
 * or collect at once.
 */
#include "lexicon/derived_keys.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/bytes.h"
#include "core/cnv_lib.h"
#include "core/symbols.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_object.h"
#include "lexicon/entry_order.h"
#include "lexicon/forms/conj.h"
#include "lexicon/key_data.h"
#include "lexicon/record_errors.h"

namespace {

constexpr int text_max = 512;  // one form or field text

// Full-width signs of English key texts and their ASCII forms.
struct SignPair {
    const char *from;
    char to;
};
// D_ConvertSC compares and skips two bytes at a time, so each from text has to compile to one
// two-byte Shift-JIS character.
const SignPair sign_pairs[] = {
    {"＃", '#'}, {"［", '['}, {"；", ';'}, {"％", '%'}, {"］", ']'}, {"，", ','},
    {"｛", '{'}, {"＊", '*'}, {"．", '.'}, {"｝", '}'}, {"！", '!'}, {"＄", '$'},
    {"＜", '<'}, {"＾", '^'}, {"＞", '>'}, {"＝", '='}, {"（", '('}, {"）", ')'},
};

// Field text helpers over an unpacked s object.
struct SObject {
    unsigned char bytes[64000];
    ObjTree tree;
};

// The s object as the forms see it: unpacked for English keys, parsed.
int load_sobject(const unsigned char *sobj, int lang, SObject *s)
{
    if (lang == 'e') {
        if (D_UnpackSBase(sobj, s->bytes, sizeof s->bytes) < 0)
            return -1;
    } else {
        std::memcpy(s->bytes, sobj, static_cast<size_t>(obj_size(sobj)));
    }
    return obj_parse(s->bytes, &s->tree) < 0 ? -1 : 1;
}

// Answers -1 both when the root field is absent and when it has no values; callers that must tell
// the two apart look the field up themselves.
int first_value(const ObjTree &t, int dnum)
{
    int f = obj_find_root(&t, dnum);
    return f >= 0 && t.fields[f].nvalues > 0 ? obj_value(t.fields[f], 0) : -1;
}

// Each pair becomes four big-endian bytes and FF FF closes the list, so n pairs take 4 * n + 2
// bytes. The caller checks the room beforehand.
void put_pairs(char *buf, int *used, const uint32_t *pairs, int n)
{
    for (int i = 0; i < n; ++i, *used += 4)
        put_be32(pairs[i], buf + *used);
    buf[(*used)++] = static_cast<char>(0xFF);
    buf[(*used)++] = static_cast<char>(0xFF);
}

// Looks for the FF FF mark in steps of four bytes. The list must therefore have its mark, and no
// pair may have an upper half of FFFF.
int pair_count(const char *p)
{
    int n = 0;
    while (!(static_cast<unsigned char>(p[4 * n]) == 0xFF &&
             static_cast<unsigned char>(p[4 * n + 1]) == 0xFF))
        ++n;
    return n;
}

// Copies the text with its NUL. When the room is short it leaves *used and *offset as they were.
bool append_text(char *buf, int cap, int *used, const char *text, int32_t *offset)
{
    int n = static_cast<int>(std::strlen(text)) + 1;
    if (*used + n > cap)
        return false;
    std::memcpy(buf + *used, text, static_cast<size_t>(n));
    *offset = *used;
    *used += n;
    return true;
}

// The spelling fields of the s object applied to the headword's own forms
// (the first h); later forms are those of the variant spellings.
int apply_form_fields(const ObjTree &s, const char *const *strings, int nstrings, FormRecord *rec,
                      int h, int *forms, int records_cap, char *buf, int cap, int *used, int lang)
{
    for (int r = 0; r < h; ++r) {
        if (rec[r].text < 0)
            continue;
        // The form's name leads to the code of the field that can override its text; without such
        // a field the generated text stays.
        int code = dnum_global(buf + rec[r].name);
        if (code < 0 || buf[rec[r].name] == '\0')
            continue;
        int f = obj_find_root(&s, code);
        if (f < 0)
            continue;
        const ObjField &field = s.fields[f];
        if (field.nvalues == 0) {
            // A field that is present but empty withdraws the form, for the headword and for the
            // variant spellings alike.
            rec[r].text = -1;
            for (int k = h; k < *forms; ++k)
                if (std::strcmp(buf + rec[k].name, buf + rec[r].name) == 0)
                    rec[k].text = -1;
            continue;
        }
        int next = h;  // where the search for further forms of this code goes on
        for (int v = 0; v < field.nvalues; ++v) {
            char text[text_max];
            dnum_text(obj_value(field, v), strings, nstrings, text, sizeof text);
            D_ConvertSC(text, lang);
            // The first value replaces the headword's own form, further values take over variant
            // records of the same name, and then new records are added. With h = 2, five-letter
            // names aside, let records 0 and 2 be named X and 1 and 3 be named Y: three values for
            // X go to records 0, 2 and a new record 4.
            int target = r;
            if (v > 0) {
                while (next < *forms && std::strcmp(buf + rec[next].name, buf + rec[r].name) != 0)
                    ++next;
                if (next < *forms) {
                    target = next++;
                } else {
                    if (*forms >= records_cap)
                        return -1;
                    // The copy brings along the name, group and pairs; only the text is set anew
                    // below.
                    rec[*forms] = rec[r];
                    target = (*forms)++;
                    next = *forms;
                }
            }
            if (!append_text(buf, cap, used, text, &rec[target].text))
                return -1;
        }
        // Variant records of this name that received no value are dropped, so generated spellings
        // do not survive beside the listed ones.
        for (int k = next; k < *forms; ++k)
            if (std::strcmp(buf + rec[k].name, buf + rec[r].name) == 0)
                rec[k].text = -1;
    }
    return 1;
}

}  // namespace

bool derived_key_is_none(const char *key) { return key[0] && std::strcmp(key + 1, "@N") == 0; }

// Works on English texts only. A full-width ＾ ends up as '^', whereas an ASCII '^' becomes a
// space; the result of one pass must therefore not be converted again.
void D_ConvertSC(char *text, int lang)
{
    if (lang != 'e')
        return;
    // Writing into the same buffer works because no step writes more bytes than it reads, so out
    // never overtakes p.
    char *out = text;
    for (const char *p = text; *p;) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (is_sjis_lead(c) && p[1]) {
            // This sign becomes a backslash and ends the text; whatever followed it is dropped.
            if (std::strncmp(p, "￥", 2) == 0) {
                *out++ = '\\';
                break;
            }
            char to = 0;
            for (const SignPair &s : sign_pairs)
                if (std::strncmp(p, s.from, 2) == 0)
                    to = s.to;
            if (to) {
                *out++ = to;
            } else {
                *out++ = p[0];
                *out++ = p[1];
            }
            p += 2;
        } else {
            *out++ = c == '^' ? ' ' : static_cast<char>(c);
            ++p;
        }
    }
    *out = '\0';
}

// Takes the inflection class and the sub-class list from the s object, has the word-form functions
// expand the word, and appends the results at *used and *forms, so calls for further spellings
// accumulate in the same arrays. Answers the number of records added, 0 when there is nothing to
// add, or -1 on failure.
int D_ExpandForms(const char *word, const unsigned char *sobj, const char *const *strings,
                  int nstrings, FormRecord *rec, int records_cap, char *buf, int cap, int *used,
                  int *forms, int lang)
{
    const DicFieldIds &ids = dic_field_ids();
    static SObject s;
    if (load_sobject(sobj, lang, &s) < 0)
        return -1;
    char cls[text_max], list[text_max];
    int cv = first_value(s.tree, lang == 'e' ? ids.EINFL : ids.JINFL);
    if (cv >= 0)
        dnum_text(cv, strings, nstrings, cls, sizeof cls);
    else
        cls[0] = '\0';
    list[0] = '\0';
    int lf = obj_find_root(&s.tree, lang == 'e' ? ids.ESUBINFL : ids.JSUBINFL);
    for (int k = 0; lf >= 0 && k < s.tree.fields[lf].nvalues; ++k) {
        char item[text_max];
        dnum_text(obj_value(s.tree.fields[lf], k), strings, nstrings, item, sizeof item);
        size_t n = std::strlen(list), m = std::strlen(item);
        if (n + 1 + m >= sizeof list)
            break;
        if (k)
            list[n++] = ',';
        std::memcpy(list + n, item, m + 1);
    }
    int made = 0;
    static FormRecord tmp[form_records_max];
    static char tbuf[form_buffer_size];
    FormPair pairs[form_groups_max];
    // The offsets in tmp refer to tbuf, which is used again for the next English item, so name,
    // text and pairs are copied to buf and the offsets set anew. False means that the caller's
    // records or bytes ran out.
    auto take = [&](int bytes, int count) {
        for (int i = 0; i < count; ++i) {
            if (*forms >= records_cap)
                return false;
            FormRecord &r = rec[(*forms)++];
            r.group = 0;
            // Two pairs give 4 * 2 + 2 = 10 bytes, the closing FF FF included.
            int pl = 4 * pair_count(tbuf + tmp[i].pairs) + 2;
            if (!append_text(buf, cap, used, tbuf + tmp[i].name, &r.name) ||
                !append_text(buf, cap, used, tbuf + tmp[i].text, &r.text) || *used + pl > cap)
                return false;
            std::memcpy(buf + *used, tbuf + tmp[i].pairs, static_cast<size_t>(pl));
            r.pairs = *used;
            *used += pl;
            ++made;
        }
        return bytes >= 0;
    };
    if (lang == 'e') {
        // English sub-classes are expanded one at a time by cutting the list at its commas, while
        // Japanese passes the whole list in one call. A field without values still gets one call,
        // with an empty item.
        for (char *item = list; lf >= 0 && item;) {
            char *comma = std::strchr(item, ',');
            if (comma)
                *comma = '\0';
            int count = 0;
            int bytes = expand_eword_forms(cls, item, word, tmp, tbuf, sizeof tbuf, &count, pairs);
            if (bytes < 0 || !take(bytes, count))
                return -1;
            item = comma ? comma + 1 : nullptr;
        }
    } else if (lf >= 0) {
        int count = 0;
        int bytes = expand_jword_forms(cls, list, word, tmp, tbuf, sizeof tbuf, &count, pairs);
        if (bytes < 0 || !take(bytes, count))
            return -1;
    }
    if (made > 0)
        return made;
    // the base form: the word with the pairs of SB's OCN values
    int sb = obj_find_root(&s.tree, ids.SB);
    if (sb < 0 || s.tree.fields[sb].child < 0)
        return 0;
    int ocn = -1;
    for (int i = s.tree.fields[sb].child; i >= 0 && i<s.tree.count; i = s.tree.fields[i].sibling> 0
                                              ? s.tree.fields[i].sibling
                                              : -1) {
        if (s.tree.fields[i].dnum == ids.OCN) {
            ocn = i;
            break;
        }
    }
    if (ocn < 0 || *forms >= records_cap)
        return 0;
    uint32_t p[obj_fields_max];
    int np = 0;
    for (int k = 0; k < s.tree.fields[ocn].nvalues && np < obj_fields_max; ++k)
        p[np++] = dnum_pair(obj_value(s.tree.fields[ocn], k), strings, nstrings);
    // The empty name matters: apply_form_fields passes over records without one, so no spelling
    // field replaces or drops the base form.
    FormRecord &r = rec[(*forms)++];
    r.group = 0;
    if (!append_text(buf, cap, used, "", &r.name) || !append_text(buf, cap, used, word, &r.text) ||
        *used + 4 * np + 2 > cap)
        return -1;
    r.pairs = *used;
    put_pairs(buf, used, p, np);
    return 1;
}

// Makes the headword's forms first and notes their number in h, then appends those of the variant
// spellings. The spelling fields come last because they may rewrite or drop records of both
// groups. rec must have room for form_records_max records, as no capacity is passed for it.
int D_ExpandSblockForms(const char *key, const unsigned char *sblock, const char *const *strings,
                        int nstrings, FormRecord *rec, char *buf, int cap, int *forms, int lang)
{
    const DicFieldIds &ids = dic_field_ids();
    const unsigned char *sobj = sblock_object(sblock);
    static SObject s;
    if (load_sobject(sobj, lang, &s) < 0)
        return -1;
    char word[text_max];
    // key + 1 leaves out the language letter. For Japanese a JCHUSHIN value, when there is one,
    // replaces the headword as the text to expand.
    std::snprintf(word, sizeof word, "%s", key + 1);
    if (lang == 'j') {
        int v = first_value(s.tree, ids.JCHUSHIN);
        if (v >= 0)
            dnum_text(v, strings, nstrings, word, sizeof word);
    }
    *forms = 0;
    int used = 0;
    if (D_ExpandForms(word, sobj, strings, nstrings, rec, form_records_max, buf, cap, &used, forms,
                      lang) < 0)
        return -1;
    int h = *forms;
    static unsigned char spell[64000], next[64000];
    int ihyo = lang == 'e' ? ids.EIHYO : ids.JIHYO;
    int orgspl = lang == 'e' ? ids.EORGSPL : ids.JORGSPL;
    D_GetSubObject(s.bytes, ihyo, spell, sizeof spell);
    // Variant spellings are nested, each holding the next one under the same field; the walk ends
    // at an object of 2 bytes or less.
    while (obj_size(spell) > 2) {
        ObjTree t;
        if (obj_parse(spell, &t) < 0)
            break;
        int v = first_value(t, orgspl);
        if (v >= 0) {
            char text[text_max];
            dnum_text(v, strings, nstrings, text, sizeof text);
            D_ConvertSC(text, lang);
            // At 170 records a further spelling may still start, with 400 - 170 = 230 records
            // free; at 171 the call fails.
            if (*forms > sblock_forms_max) {
                d_errno = err_too_many;
                return -1;
            }
            if (D_ExpandForms(text, sobj, strings, nstrings, rec, form_records_max, buf, cap, &used,
                              forms, lang) < 0)
                return -1;
        }
        // The inner object goes to next first, because spell is the source being read and cannot
        // be the target as well.
        D_GetSubObject(spell, ihyo, next, sizeof next);
        std::memcpy(spell, next, static_cast<size_t>(obj_size(next)));
    }
    return apply_form_fields(s.tree, strings, nstrings, rec, h, forms, form_records_max, buf, cap,
                             &used, lang) < 0
               ? -1
               : 1;
}

// Only resets the counters. A list that still owns elements must go through D_FreePtrList first,
// or they leak.
void derived_list_init(DerivedList *list)
{
    list->count = 0;
    list->text_used = 0;
}

namespace {

// Keeps the pointer to key, not a copy. The callers pass addresses inside list->text, so a
// DerivedList must not be copied by value: the copy's keys would point into the first list.
DerivedKey *new_element(DerivedList *list, const char *key)
{
    if (list->count >= derived_keys_max) {
        d_errno = err_too_many;
        return nullptr;
    }
    DerivedKey *k = new (std::nothrow) DerivedKey;
    if (!k) {
        dict_warning_box("メモリの取得に失敗しました。");
        d_errno = err_no_memory;
        return nullptr;
    }
    k->key = key;
    k->nsb = 0;
    list->items[list->count++] = k;
    return k;
}

}  // namespace

// Merges the forms of S-block sidx into the list. A text that is already there, the headword
// included, gains the S-block and its pairs instead of a second element, so one key can reach
// several S-blocks.
int D_AddDerivedForms(int sidx, const FormRecord *rec, const char *buf, int forms,
                      DerivedList *list, int lang)
{
    for (int f = 0; f < forms; ++f) {
        if (rec[f].text < 0)
            continue;
        const char *text = buf + rec[f].text;
        DerivedKey *k = nullptr;
        for (int i = 0; i < list->count && !k; ++i)
            if (std::strcmp(list->items[i]->key + 1, text) == 0)
                k = list->items[i];
        if (!k) {
            // The language letter and the NUL come on top of the text: "runs" takes 4 + 2 = 6
            // bytes.
            int n = static_cast<int>(std::strlen(text)) + 2;
            if (list->text_used + n > derived_text_max - 1) {
                d_errno = err_too_many;
                return -1;
            }
            char *t = list->text + list->text_used;
            t[0] = static_cast<char>(lang);
            std::memcpy(t + 1, text, static_cast<size_t>(n - 1));
            list->text_used += n;
            k = new_element(list, t);
            if (!k)
                return -1;
        }
        int s = 0;
        while (s < k->nsb && k->sidx[s] != sidx)
            ++s;
        // Several forms of one S-block can share a text, so its index is entered once and their
        // pairs are gathered under it.
        if (s == k->nsb) {
            k->sidx[k->nsb] = static_cast<int16_t>(sidx);
            k->npairs[k->nsb++] = 0;
        }
        const char *p = buf + rec[f].pairs;
        for (int j = 0; j < pair_count(p); ++j) {
            uint32_t v = get_be32(p + 4 * j);
            bool have = false;
            for (int q = 0; q < k->npairs[s]; ++q)
                have = have || k->pairs[s][q] == v;
            // Repeated pairs are entered once, and pairs beyond the twentieth of an S-block are
            // left out without failing the call.
            if (!have && k->npairs[s] < derived_pairs_max)
                k->pairs[s][k->npairs[s]++] = v;
        }
    }
    // S-block indexes ascending, pair lists moving along (shell sort)
    for (int i = 0; i < list->count; ++i) {
        DerivedKey *k = list->items[i];
        for (int gap = k->nsb / 2; gap > 0; gap /= 2)
            for (int a = gap; a < k->nsb; ++a)
                for (int b = a - gap; b >= 0 && k->sidx[b] > k->sidx[b + gap]; b -= gap) {
                    // The index, the pair count and the whole row of pairs trade places together,
                    // since position b ties the three arrays to one S-block.
                    std::swap(k->sidx[b], k->sidx[b + gap]);
                    std::swap(k->npairs[b], k->npairs[b + gap]);
                    uint32_t t[derived_pairs_max];
                    std::memcpy(t, k->pairs[b], sizeof t);
                    std::memcpy(k->pairs[b], k->pairs[b + gap], sizeof t);
                    std::memcpy(k->pairs[b + gap], t, sizeof t);
                }
    }
    return 1;
}

// Starts the list afresh and fills it S-block by S-block. On failure the elements made so far stay
// in the list, so the caller has to call D_FreePtrList in either case.
int D_CollectDerivedKeys(const AblockDesc *d, DerivedList *list)
{
    derived_list_init(list);
    static const char *strings[ldm_strings_max + 1];
    int n = D_SplitLdm(d->ldm, strings, ldm_strings_max);
    int klen = static_cast<int>(std::strlen(d->key)) + 1;
    if (klen > derived_text_max) {
        d_errno = err_too_many;
        return -1;
    }
    std::memcpy(list->text, d->key, static_cast<size_t>(klen));
    list->text_used = klen;
    // The headword must be entered before any form, because D_UpdateDerivedKeys treats element 0
    // differently from the others.
    if (!new_element(list, list->text))
        return -1;
    int lang = static_cast<unsigned char>(d->key[0]);
    static FormRecord rec[form_records_max];
    static char buf[form_buffer_size];
    for (int s = 0; s < d->snum; ++s) {
        int forms = 0;
        if (D_ExpandSblockForms(d->key, d->sblock[s], strings, n, rec, buf, sizeof buf, &forms,
                                lang) < 0 ||
            D_AddDerivedForms(s, rec, buf, forms, list, lang) < 0)
            return -1;
    }
    return 1;
}

// Collects each pair once: S-blocks with pairs {5, 9} and {3, 5} give 3, 5, 9. At most max pairs
// are written, and further ones are left out.
int derived_key_pairs(const DerivedKey *k, uint32_t *out, int max)
{
    int n = 0;
    for (int s = 0; s < k->nsb; ++s)
        for (int j = 0; j < k->npairs[s]; ++j) {
            bool have = false;
            for (int q = 0; q < n; ++q)
                have = have || out[q] == k->pairs[s][j];
            if (!have && n < max)
                out[n++] = k->pairs[s][j];
        }
    D_SortPairs(reinterpret_cast<int32_t *>(out), n);
    return n;
}

// Enters the new keys first, then refreshes priorities, and last removes the keys that only the
// old list has. A failure on one key makes the result -1 but does not stop the others. ol may be
// null when there is no old list to clear.
int D_UpdateDerivedKeys(DicHandle *h, const DerivedList *nl, uint32_t old_address,
                        uint32_t new_address, const DerivedList *ol)
{
    int result = 1;
    for (int i = 0; i < nl->count; ++i) {
        const DerivedKey *k = nl->items[i];
        // A skipped element still uses up its index, so the entry numbers of the later keys remain
        // their positions in the list.
        if (derived_key_is_none(k->key))
            continue;
        uint32_t pairs[keydata_pairs_max];
        int np = derived_key_pairs(k, pairs, keydata_pairs_max);
        if (D_PutKeyEntry(h, k->key, old_address, pairs, np, -2, i == 0 ? 0 : 1, new_address, i) <
            0)
            result = -1;
    }
    // Only once every key points at the record: a priority area that grows
    // may move the record, and the move re-points the keys that exist.
    for (int i = 0; i < nl->count; ++i)
        if (!derived_key_is_none(nl->items[i]->key) && D_RefreshPrty(h, nl->items[i]->key) < 0)
            result = -1;
    for (int i = 0; ol && i < ol->count; ++i) {
        const char *key = ol->items[i]->key;
        bool still = false;
        for (int j = 0; j < nl->count && !still; ++j)
            still = std::strcmp(nl->items[j]->key, key) == 0;
        if (still || derived_key_is_none(key))
            continue;
        // The entry is looked up by old_address, because keys missing from the new list were not
        // touched by the first loop and still refer to the old place.
        D_RemoveKeyEntry(h, key, -1, -1, old_address, -1);
        D_RefreshPrty(h, key);
    }
    return result;
}

// Goes on after a failure, so that as many keys as possible reach the new address, and reports it
// with -1 at the end.
int D_RepointKeys(DicHandle *h, const DerivedList *list, uint32_t old_address, uint32_t new_address)
{
    int result = 1;
    for (int i = 0; i < list->count; ++i)
        if (!derived_key_is_none(list->items[i]->key) &&
            D_RepointKey(h, list->items[i]->key, old_address, new_address) < 0)
            result = -1;
    return result;
}

// Deletes the elements only, as their key texts lie inside the list. The count returns to 0, so a
// second call does nothing.
void D_FreePtrList(DerivedList *list)
{
    for (int i = 0; i < list->count; ++i)
        delete list->items[i];
    list->count = 0;
    list->text_used = 0;
}

long D_RewriteAblock(DicHandle *h, uint32_t address, const unsigned char *block, int len)
{
    if (block[0] != 'A') {
        d_errno = DERR_DATA_TYPE;
        return -1;
    }
    static DerivedList list;
    AblockDesc d;
    derived_list_init(&list);
    // The keys are worked out before anything is written, since the choice between moving and
    // staying in place depends on them. A block without m-blocks counts as collected with an empty
    // list.
    bool collected =
        D_SetAblock(&d, block) > 0 && (d.mnum == 0 || D_CollectDerivedKeys(&d, &list) > 0);
    if (!collected) {
        // Without the keys that point at it the block must not move.
        D_FreePtrList(&list);
        return D_WriteBlockInPlace(h, address, block, len) < 0 ? -1 : static_cast<long>(address);
    }
    long at = D_RewriteBlock(h, address, block, len);
    int repointed = 1;
    // Keys need re-pointing only when the block landed elsewhere; a negative result or the same
    // address leaves them alone.
    if (at >= 0 && static_cast<uint32_t>(at) != address) {
        if (list.count == 0) {
            // a priority-only block: only its own key points at it
            repointed = D_RepointKey(h, d.key, address, static_cast<uint32_t>(at));
        } else {
            repointed = D_RepointKeys(h, &list, address, static_cast<uint32_t>(at));
        }
    }
    D_FreePtrList(&list);
    return repointed < 0 ? -1 : at;
}
