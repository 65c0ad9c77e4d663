/*
 * Shortens dictionary objects by swapping a known set of attribute fields for one field that names
 * the set, and expands them again. The constant texts are turned into symbol numbers once per
 * symbol-table generation and kept in fields_mod, beside the numbers in dic_fields. Packing parses
 * the object, finds a template whose fields all match and rebuilds the object without them;
 * unpacking looks the name up and writes the fields back. Both call dic_field_ids first, because
 * that refreshes the templates they then read. The remaining functions turn numbers into text and
 * number pairs.
 */
#include "lexicon/dic_fields.h"

#include <cstdio>
#include <cstring>

#include "core/cnv_lib.h"
#include "core/symbols.h"
#include "lexicon/dic_object.h"

// Starts zeroed, so ready is 0 and the first dic_field_ids call fills it.
DicFieldIds dic_fields;

namespace {

struct BaseText {
    const char *list;
    const char *name;
    const char *fields;
};

// The constant templates: attribute=values; a slash separates values.
const BaseText base_texts[] = {
    {"SBASE", "NC", "ECAT=N;EINFL=N;ESUBINFL=SP;ESUBCAT=NCMN;CNT=C"},
    {"SBASE", "NU", "ECAT=N;EINFL=N;ESUBINFL=S;ESUBCAT=NCMN;CNT=U"},
    {"SBASE", "NCU", "ECAT=N;EINFL=N;ESUBINFL=SP;ESUBCAT=NCMN;CNT=C/U"},
    {"SBASE", "NP", "ECAT=N;EINFL=N;ESUBINFL=S;ESUBCAT=NPRP;CNT=U"},
    {"SBASE", "VIA", "ECAT=V;EINFL=V;ESUBINFL=ALL;ESUBCAT=V;EINT=I;EASP=ACT"},
    {"SBASE", "V", "ECAT=V;EINFL=V;ESUBINFL=ALL;ESUBCAT=V"},
    {"SBASE", "AA", "ECAT=ADJ;EINFL=ADJ;ESUBINFL=ALL;ESUBCAT=JLRP;AF=ALL"},
    {"SBASE", "AM", "ECAT=ADJ;EINFL=ADJ;ESUBINFL=MORE;ESUBCAT=JLRP;AF=UN"},
    {"SBASE", "AS", "ECAT=ADJ;EINFL=ADJ;ESUBINFL=SURF;ESUBCAT=JLNN;AF=NO"},
    {"SBASE", "AVM", "ECAT=ADV;EINFL=ADV;ESUBINFL=MORE;ESUBCAT=ADV;AF=UN;ADVTYPE=AADJ"},
    {"SBASE", "AVS", "ECAT=ADV;EINFL=ADV;ESUBINFL=SURF;ESUBCAT=ADV;AF=NO;ADVTYPE=AADJ"},
    {"GBASE", "CMN", "JCAT=CMN;JGINFL=MEISHI"},
    {"GBASE", "VY", "JCAT=YOU/YD;JGINFL=DOSHI"},
    {"GBASE", "VT", "JCAT=YOU/YD/TD;JGINFL=DOSHI"},
    {"GBASE", "KY", "JCAT=YOU/YK;JGINFL=KEIYOUSHI;NKTYPE=KEI"},
    {"GBASE", "KT", "JCAT=YOU/YK/TK;JGINFL=KEIYOUSHI;NKTYPE=KEI"},
    {"GBASE", "KDY", "JCAT=YOU/YK;JGINFL=KEIYOUDOSHI"},
    {"GBASE", "KDT", "JCAT=YOU/YK/TK;JGINFL=KEIYOUDOSHI"},
    {"GBASE", "FUK", "JCAT=FUK;JGINFL=FUKUSHI"},
};

constexpr int base_count = sizeof base_texts / sizeof base_texts[0];
// The longest templates, such as VIA and AVM, have six fields, and JCAT of VT has three values.
// load_bases stops at these limits without a message, so a larger template needs them raised.
constexpr int base_fields_max = 6;
constexpr int base_values_max = 3;

struct BaseField {
    int dnum;
    int nvalues;
    int values[base_values_max];
};

struct BaseTemplate {
    // True for an SBASE template, false for a GBASE one; a search covers just one of the two
    // lists.
    bool s_list;
    int name;  // dnum of the template's name, -1 when a name is unknown
    int nfields;
    BaseField fields[base_fields_max];
};

struct FieldsModule {
    BaseTemplate bases[base_count];
};

FieldsModule fields_mod;

// Splits each text at semicolons, equals signs and slashes and looks every part up. CNT=C/U
// becomes one field with the number of CNT and two values.
void load_bases()
{
    for (int i = 0; i < base_count; ++i) {
        BaseTemplate &b = fields_mod.bases[i];
        b.s_list = std::strcmp(base_texts[i].list, "SBASE") == 0;
        b.name = dnum_global(base_texts[i].name);
        b.nfields = 0;
        // strtok and the splitting below write into the text, so they work on a copy; a template
        // text must stay under 128 characters.
        char text[128];
        std::snprintf(text, sizeof text, "%s", base_texts[i].fields);
        for (char *f = std::strtok(text, ";"); f && b.nfields < base_fields_max;
             f = std::strtok(nullptr, ";")) {
            char *eq = std::strchr(f, '=');
            *eq = '\0';
            BaseField &bf = b.fields[b.nfields++];
            bf.dnum = dnum_global(f);
            bf.nvalues = 0;
            for (char *v = eq + 1; v && bf.nvalues < base_values_max;) {
                char *slash = std::strchr(v, '/');
                if (slash)
                    *slash = '\0';
                bf.values[bf.nvalues++] = dnum_global(v);
                v = slash ? slash + 1 : nullptr;
            }
            // One unknown attribute or value disables the whole template: with name -1 it is
            // passed over by D_MatchBase and D_FindBase, so a template is used complete or not at
            // all.
            if (bf.dnum < 0)
                b.name = -1;
            for (int k = 0; k < bf.nvalues; ++k)
                if (bf.values[k] < 0)
                    b.name = -1;
        }
    }
}

// The field matches the template's: same count, every value present, no
// children.
bool field_matches(const ObjField &f, const BaseField &b)
{
    // Packing drops a matched field whole, so a subtree below it would be lost.
    if (f.child >= 0 || f.nvalues != b.nvalues)
        return false;
    // The order of values is free: U/C matches the template's C/U, while C/C fails because U is
    // not found.
    for (int k = 0; k < b.nvalues; ++k) {
        bool found = false;
        for (int j = 0; j < f.nvalues; ++j)
            if (obj_value(f, j) == b.values[k])
                found = true;
        if (!found)
            return false;
    }
    return true;
}

int D_MatchBase(const ObjTree *t, bool s_list)
{
    for (int i = 0; i < base_count; ++i) {
        const BaseTemplate &b = fields_mod.bases[i];
        if (b.s_list != s_list || b.name < 0)
            continue;
        bool all = true;
        for (int k = 0; k < b.nfields && all; ++k) {
            // Just the first root field with this attribute is tested, and D_PackBase skips that
            // same one.
            int f = obj_find_root(t, b.fields[k].dnum);
            all = f >= 0 && field_matches(t->fields[f], b.fields[k]);
        }
        if (all)
            return i;
    }
    return -1;
}

// Finds the template for a name number stored in an object. The name >= 0 test keeps -1 from
// matching a disabled template.
int D_FindBase(int name, bool s_list)
{
    for (int i = 0; i < base_count; ++i)
        if (fields_mod.bases[i].s_list == s_list && fields_mod.bases[i].name == name && name >= 0)
            return i;
    return -1;
}

// Passes the object on unchanged with result 0, or -1 when it is larger than cap. memmove lets out
// be the same buffer as obj.
int copy_object(const unsigned char *obj, unsigned char *out, int cap)
{
    int n = obj_size(obj);
    if (n > cap)
        return -1;
    std::memmove(out, obj, static_cast<size_t>(n));
    return 0;
}

// Root-chain fields in order, each with its subtree, skipping those in skip.
int copy_root_except(ObjBuild *b, const ObjTree *t, const bool *skip)
{
    // The step count ends the walk if the sibling links form a loop. A sibling of 0 means the end
    // of the chain, since field 0 is the start of the root chain.
    int steps = 0;
    for (int i = t->count > 0 ? 0 : -1; i >= 0 && i < t->count && steps++ <= t->count;) {
        if (!skip[i] && objb_add_tree(b, -1, t, i, false) < 0)
            return -1;
        i = t->fields[i].sibling > 0 ? t->fields[i].sibling : -1;
    }
    return 1;
}

// base must come from D_MatchBase on this same tree, because the result of obj_find_root serves
// directly as an index into skip. An object with a field X and the five NP fields comes out as X
// followed by SBASE=NP.
int D_PackBase(const ObjTree *t, int base, int list_dnum, unsigned char *out, int cap)
{
    const BaseTemplate &b = fields_mod.bases[base];
    bool skip[obj_fields_max] = {};
    for (int k = 0; k < b.nfields; ++k)
        skip[obj_find_root(t, b.fields[k].dnum)] = true;
    ObjBuild build;
    objb_init(&build);
    if (copy_root_except(&build, t, skip) < 0)
        return -1;
    int f = objb_add(&build, -1, list_dnum);
    if (f < 0 || objb_value(&build, f, b.name) < 0)
        return -1;
    return objb_emit(&build, out, cap) < 0 ? -1 : 1;
}

// The object without the field at (the template's name) and with the
// template's fields after the rest, written as a build of them would be.
int D_UnpackBase(const ObjTree *t, int at, int base, unsigned char *out, int cap)
{
    // The template's fields go to the end, so packing and then unpacking can change the order of
    // root fields and of values.
    const BaseTemplate &b = fields_mod.bases[base];
    // The stream writes to out while values are still being read from the object's own bytes, so
    // out must not overlap the object.
    ObjStream s;
    objs_init(&s, out, cap);
    int steps = 0;
    for (int i = t->count > 0 ? 0 : -1; i >= 0 && i < t->count && steps++ <= t->count;) {
        if (i != at && objs_add_tree(&s, t, i, false) < 0)
            return -1;
        i = t->fields[i].sibling > 0 ? t->fields[i].sibling : -1;
    }
    for (int k = 0; k < b.nfields; ++k)
        if (objs_add(&s, b.fields[k].dnum, b.fields[k].values, b.fields[k].nvalues) < 0)
            return -1;
    return objs_finish(&s) < 0 ? -1 : 1;
}

// A malformed object, one that fits no template and a list name unknown to the symbol table all
// end in a plain copy.
int pack(const unsigned char *obj, unsigned char *out, int cap, bool s_list)
{
    const DicFieldIds &ids = dic_field_ids();
    ObjTree t;
    if (obj_parse(obj, &t) < 0)
        return copy_object(obj, out, cap);
    int base = D_MatchBase(&t, s_list);
    if (base < 0)
        return copy_object(obj, out, cap);
    int list = s_list ? ids.SBASE : ids.GBASE;
    if (list < 0)
        return copy_object(obj, out, cap);
    return D_PackBase(&t, base, list, out, cap);
}

// The first value of the list field is taken as the template name. If it names no usable template,
// the object keeps its list field.
int unpack(const unsigned char *obj, unsigned char *out, int cap, bool s_list)
{
    const DicFieldIds &ids = dic_field_ids();
    int list = s_list ? ids.SBASE : ids.GBASE;
    ObjTree t;
    if (list < 0 || obj_parse(obj, &t) < 0)
        return copy_object(obj, out, cap);
    int at = obj_find_root(&t, list);
    if (at < 0 || t.fields[at].nvalues < 1)
        return copy_object(obj, out, cap);
    int base = D_FindBase(obj_value(t.fields[at], 0), s_list);
    if (base < 0)
        return copy_object(obj, out, cap);
    return D_UnpackBase(&t, at, base, out, cap);
}

}  // namespace

int dnum_global(const char *name)
{
    // Only the data map (the permanent symbols) numbers a name alike in
    // every process; a symbol made at run time is written as a local string.
    SymbolId id;
    int kind = sym_lookup(name, &id);
    if ((kind != 0 && kind != 2) || id < 0 || id > dnum_global_max)
        return -1;
    return id;
}

int D_InitFields()
{
    DicFieldIds &f = dic_fields;
    f.JINFL = dnum_global("JINFL");
    f.EINFL = dnum_global("EINFL");
    f.JSUBINFL = dnum_global("JSUBINFL");
    f.ESUBINFL = dnum_global("ESUBINFL");
    f.SB = dnum_global("SB");
    f.OCN = dnum_global("OCN");
    f.JORGSPL = dnum_global("JORGSPL");
    f.EORGSPL = dnum_global("EORGSPL");
    f.JIHYO = dnum_global("JIHYO");
    f.EIHYO = dnum_global("EIHYO");
    f.JLM = dnum_global("JLM");
    f.JRM = dnum_global("JRM");
    f.CPRTY = dnum_global("CPRTY");
    f.CNAME = dnum_global("CNAME");
    f.JCHUSHIN = dnum_global("JCHUSHIN");
    f.SBASE = dnum_global("SBASE");
    f.GBASE = dnum_global("GBASE");
    // Remembered so that dic_field_ids can tell when the symbol table has changed and the numbers
    // are stale.
    f.generation = sym_table.generation;
    f.ready = 1;
    load_bases();
    return 1;
}

// The reference is to the one global, so its contents change when a later call reloads the
// numbers.
const DicFieldIds &dic_field_ids()
{
    if (!dic_fields.ready || dic_fields.generation != sym_table.generation)
        D_InitFields();
    return dic_fields;
}

// With ready cleared, the next dic_field_ids call looks everything up again, templates included.
void dic_fields_reset() { dic_fields = {}; }

// Searches the constant texts, so it also finds a template that load_bases has disabled.
const char *base_template_text(const char *list, const char *name)
{
    for (const BaseText &b : base_texts)
        if (std::strcmp(b.list, list) == 0 && std::strcmp(b.name, name) == 0)
            return b.fields;
    return nullptr;
}

// buf needs room for at least one character, as it is emptied first; a longer text is cut to size.
const char *dnum_text(int dnum, const char *const *strings, int nstrings, char *buf, int size)
{
    buf[0] = '\0';
    if (dnum > dnum_local_base) {
        // Local numbers begin one above dnum_local_base, so the first gives index 1 and strings[0]
        // is not used.
        int i = dnum - dnum_local_base;
        if (i <= nstrings)
            std::snprintf(buf, static_cast<size_t>(size), "%s", strings[i]);
        return buf;
    }
    SymbolId id = static_cast<SymbolId>(dnum);
    if (!sym_valid(id))
        return buf;
    if (const char *name = sym_name(id)) {
        std::snprintf(buf, static_cast<size_t>(size), "%s", name);
        return buf;
    }
    if (const SymbolId *parts = sym_parts(id)) {
        int len = 0;
        // The parts end at the first negative entry other than SYM_EMPTY_PART. An empty part adds
        // no text but keeps its place: an empty part followed by 5 gives "=5".
        for (int k = 0; parts[k] >= 0 || parts[k] == SYM_EMPTY_PART; ++k) {
            const char *p = parts[k] >= 0 ? sym_name(parts[k]) : "";
            int n = std::snprintf(buf + len, static_cast<size_t>(size - len), "%s%s", k ? "=" : "",
                                  p ? p : "");
            // snprintf returns the length it wanted to write, so reaching size means the text was
            // cut and nothing more fits.
            if (n < 0 || len + n >= size)
                break;
            len += n;
        }
    }
    return buf;
}

// Going through the text form lets local strings and compound symbols share one way of splitting.
uint32_t dnum_pair(int dnum, const char *const *strings, int nstrings)
{
    char text[256];
    return split_number_pair(dnum_text(dnum, strings, nstrings, text, sizeof text));
}

int D_PackSBase(const unsigned char *obj, unsigned char *out, int cap)
{
    return pack(obj, out, cap, true);
}
int D_UnpackSBase(const unsigned char *obj, unsigned char *out, int cap)
{
    return unpack(obj, out, cap, true);
}
int D_PackGBase(const unsigned char *obj, unsigned char *out, int cap)
{
    return pack(obj, out, cap, false);
}
int D_UnpackGBase(const unsigned char *obj, unsigned char *out, int cap)
{
    return unpack(obj, out, cap, false);
}
