// Case-frame instances of a sentence's readings, copied from the templates.
#include "analysis/case_frame.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "analysis/list_helpers.h"
#include "analysis/valency_query.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/id_lists.h"
#include "core/symbol_cache.h"

CaseFrameModule cfm;
int16_t cf_marker_result[LIST_RESULT_CELLS];

// Zero would pass as a valid symbol in the tests for negative values, so the symbol fields are set
// to -1 after the clearing.
void cf_reset_module()
{
    std::memset(&cfm, 0, sizeof cfm);
    cfm.name_count = 1;
    cfm.pset_start[0] = cfm.pset_start[1] = cfm.pset_start[2] = -1;
    cfm.p2 = cfm.p3 = -1;
    for (int j = 0; j < 4; ++j)
        cfm.esp[j] = cfm.trans[j] = -1;
    cf_marker_result[0] = -1;
    cfm.marker_pass = -1;
}

// Appends a copy of the list with a closing -1 and gives its offset, or -100 when there is no
// room. A negative n means that values ends with a negative cell; null then gives an empty list.
// With pool_fill at 10, the values 5 and 7 go to cells 10 and 11, -1 to cell 12, and the result is
// 10.
int32_t cf_pool_add_list(const SymbolId *values, int n)
{
    if (n < 0) {
        n = 0;
        while (values && values[n] >= 0)
            ++n;
    }
    // The closing -1 lands at pool_fill + n, so this keeps it at CF_POOL_LAST or below. Nothing
    // has been written yet when the call fails.
    if (cfm.pool_fill + n > CF_POOL_LAST)
        return -100;
    int32_t off = cfm.pool_fill;
    for (int i = 0; i < n; ++i)
        cfm.pool[cfm.pool_fill++] = values[i];
    cfm.pool[cfm.pool_fill++] = -1;
    return off;
}

// Turns a stored offset into a list. Offset 0 means no list, and so do negative values, which
// slots use for unset fields (-100) and for references to an attribute, so those come back as
// null.
const SymbolId *cf_list(int32_t offset)
{
    if (offset <= 0 || offset >= cfm.pool_fill)
        return nullptr;
    return cfm.pool + offset;
}

// Drops the instances of the last sentence by taking the fills back to their marks; the templates
// lie below the marks and stay. Offsets and frame numbers from above the marks are invalid
// afterwards.
void cf_reset_pools()
{
    cfm.frame_count = cfm.frame_mark;
    cfm.slot_count = cfm.slot_mark;
    cfm.pool_fill = cfm.pool_mark;
    cfm.list_count = 0;
}

SymbolId cf_symbol(const char *name) { return sym_fixed(name); }

// Gives a list with at least one value, or null: a missing structure, an unknown attribute and an
// empty list all look the same. Callers may therefore read the first value after a null test
// alone.
const SymbolId *cf_values_of(const FeatureStruct *fs, SymbolId attr)
{
    if (!fs || attr < 0)
        return nullptr;
    FeatureNode *n = fs_get(fs, attr);
    return n && n->values && n->values[0] >= 0 ? n->values : nullptr;
}

bool cf_list_holds(int32_t off, SymbolId v)
{
    const SymbolId *l = cf_list(off);
    for (int i = 0; l && l[i] >= 0 && i < LIST_READ_MAX; ++i)
        if (l[i] == v)
            return true;
    return false;
}

int cf_new_slot()
{
    if (cfm.slot_count >= CF_MAX_SLOTS)
        return -100;
    CaseSlot &s = cfm.slots[cfm.slot_count];
    std::memset(&s, 0, sizeof s);
    s.flags = 1;
    // -100 marks these two as unset, which differs from 0: fill_from_esp stores 0 in dspl for the
    // value "*".
    s.dspl = s.aspl = -100;
    s.case_marker = -1;
    s.role = -1;
    return cfm.slot_count++;
}

// Copies a frame together with its slots, so that filling the instance leaves the template's slots
// alone. The value lists are still shared through their offsets; to change one, store a new list
// and replace the offset. Gives the new frame's number, -1 when the frames are full, or -100 when
// the slots are.
int cf_copy_frame(int t, int16_t owner)
{
    if (cfm.frame_count >= CF_MAX_FRAMES)
        return -1;
    int f = cfm.frame_count;
    cfm.frames[f] = cfm.frames[t];
    cfm.frames[f].owner = owner;
    for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
        int16_t s = cfm.frames[t].slots[k];
        if (s < 0)
            continue;
        if (cfm.slot_count >= CF_MAX_SLOTS)
            return -100;
        cfm.slots[cfm.slot_count] = cfm.slots[s];
        cfm.slots[cfm.slot_count].role = -1;
        cfm.frames[f].slots[k] = static_cast<int16_t>(cfm.slot_count++);
    }
    // Counted only now, so a copy that ran out of slots does not become a frame.
    ++cfm.frame_count;
    return f;
}

namespace {

SymbolId sym(FixedName &name) { return sym_fixed(&name); }

// The names the frames read, each kept with the code it was last found
// under (see FixedName).
FixedName n_parg{"PARG"}, n_star{"*"}, n_voice{"VOICE"}, n_ltense{"LTENSE"}, n_emaps{"EMAPS"},
    n_yn{"YN"}, n_yk{"YK"}, n_yd{"YD"}, n_pargs{"PARGS"}, n_jorgspl{"JORGSPL"}, n_ka{"KA"},
    n_sf{"SF"}, n_1jmaps{"1JMAPS"}, n_gapcon{"GAPCON"}, n_csneg{"CSNEG"}, n_pos{"POS"},
    n_neg{"NEG"}, n_jcat{"JCAT"}, n_dirob{"DIROB"}, n_nex{"NEX"}, n_td{"TD"};

const SymbolId *values_of(const FeatureStruct *fs, SymbolId attr) { return cf_values_of(fs, attr); }

int copy_frame(int t, int16_t owner) { return cf_copy_frame(t, owner); }

int32_t pool_copy(const SymbolId *values) { return cf_pool_add_list(values, -1); }

int32_t pool_copy_one(SymbolId v) { return cf_pool_add_list(&v, 1); }

// Slot fields from the sub-attributes of an ESPj node.
int fill_from_esp(CaseSlot *s, const FeatureNode *esp)
{
    static struct {
        FixedName name;
        int32_t CaseSlot::*field;
    } lists[] = {
        {{"IAKO"}, &CaseSlot::ako},  {{"GRMCASE"}, &CaseSlot::grmcase},
        {{"DSPL"}, &CaseSlot::dspl}, {{"WASPL"}, &CaseSlot::waspl},
        {{"WAJF"}, &CaseSlot::wajf}, {{"ASPL"}, &CaseSlot::aspl},
        {{"AJF"}, &CaseSlot::ajf},   {{"AF"}, &CaseSlot::af},
        {{"SPL"}, &CaseSlot::spl},   {{"NUMBER"}, &CaseSlot::number},
    };
    SymbolId parg = sym(n_parg);
    SymbolId star = sym(n_star);
    for (const FeatureNode *n = esp->sub; n; n = n->next) {
        if (!n->values || n->values[0] < 0)
            continue;
        // PARG is kept as the symbol itself; the other attributes are kept as pool offsets of
        // their value lists.
        if (n->attr == parg) {
            s->parg = n->values[0];
            continue;
        }
        for (auto &l : lists) {
            if (n->attr != sym(l.name))
                continue;
            // "*" is stored as offset 0, which cf_list reads as no list.
            if (l.field == &CaseSlot::dspl && n->values[0] == star) {
                s->dspl = 0;
                break;
            }
            int32_t off = pool_copy(n->values);
            if (off < 0)
                return -1;
            s->*l.field = off;
            if (l.field == &CaseSlot::spl)
                s->flags = static_cast<uint8_t>(s->flags | 0x10);
            break;
        }
    }
    return 1;
}

// The English frames of one key value; the count made, -1 at a limit.
int english_copy(SymbolId key, int16_t r, const FeatureStruct *fs, int *made)
{
    // The frames made below are numbered from first up to last - 1 without gaps, and the later
    // loops rely on that range to reach only this key's frames.
    int first = cfm.frame_count;
    const SymbolId *voice = values_of(fs, sym(n_voice));
    const SymbolId *tense = values_of(fs, sym(n_ltense));
    for (int t = cfm.first_english; t < cfm.frame_mark && cfm.frames[t].key != -1; ++t) {
        if (cfm.frames[t].key != key)
            continue;
        int f = copy_frame(t, r);
        if (f < 0)
            return f;
        // The reading's voice replaces the template's, and its tense does likewise below; an
        // attribute without values leaves the template's list in force.
        if (voice && (cfm.frames[f].voice = pool_copy(voice)) < 0)
            return -1;
        if (tense && (cfm.frames[f].tense = pool_copy(tense)) < 0)
            return -1;
        ++*made;
    }
    int last = cfm.frame_count;
    for (int j = 0; j < 4 && cfm.esp[j] >= 0; ++j) {
        FeatureNode *esp = fs ? fs_get(fs, cfm.esp[j]) : nullptr;
        FeatureNode *tr = fs && cfm.trans[j] >= 0 ? fs_get(fs, cfm.trans[j]) : nullptr;
        for (int f = first; f < last; ++f) {
            for (int k = 0; esp && k < CF_FRAME_SLOTS; ++k) {
                int16_t s = cfm.frames[f].slots[k];
                // The ESP values go to the slots whose pos is j + 1, wherever they stand in the
                // frame, whereas the trans values below go to the slot at index j.
                if (s >= 0 && cfm.slots[s].pos == j + 1 && fill_from_esp(&cfm.slots[s], esp) < 0)
                    return -1;
            }
            int16_t s = cfm.frames[f].slots[j];
            if (tr && s >= 0) {
                static const SymbolId none[1] = {-1};
                // An attribute present without values is stored as an empty list, so trans is
                // replaced in that case too.
                int32_t off = pool_copy(tr->values ? tr->values : none);
                if (off < 0)
                    return -1;
                cfm.slots[s].trans = off;
            }
        }
    }
    // The ADP1 / ADP2 references of the pspl fields.
    static FixedName adps[] = {{"ADP1"}, {"ADP2"}};
    // A negative pspl is a reference, the negated code of an attribute: if ADP1 has code 40, a
    // slot with pspl -40 gets a copy of the reading's ADP1 values.
    for (FixedName &adp : adps) {
        SymbolId a = sym(adp);
        if (a < 0)
            break;
        const SymbolId *v = values_of(fs, a);
        bool stop = false;
        for (int f = first; f < last && !stop; ++f)
            for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
                int16_t s = cfm.frames[f].slots[k];
                if (s < 0 || cfm.slots[s].pspl != -a)
                    continue;
                // A reference that the reading has no values for ends the whole search, ADP2
                // included. What stays negative is handled later by english_roles and
                // resolve_references.
                if (!v) {
                    stop = true;
                    break;
                }
                int32_t off = pool_copy(v);
                if (off < 0)
                    return -1;
                cfm.slots[s].pspl = off;
            }
        if (stop)
            break;
    }
    return 1;
}

// The case marker of a wanted role symbol from the reading's EMAPS X=Y.
int16_t emaps_marker(const FeatureStruct *fs, SymbolId wanted)
{
    const SymbolId *emaps = values_of(fs, sym(n_emaps));
    for (int i = 0; emaps && emaps[i] >= 0 && i < LIST_READ_MAX; ++i) {
        const SymbolId *parts = sym_parts(emaps[i]);
        // The first pair whose left side matches decides: with SUB=GA in the list and SUB wanted,
        // the marker is GA.
        if (parts && parts[0] == wanted && parts[1] >= 0)
            return parts[1];
    }
    return -1;
}

// Gives each slot with a parg its case marker. The symbol looked up in EMAPS depends on pspl: the
// first value of a list, the attribute named by a reference, or, when pspl is 0, the role found
// from the frame's pattern.
void english_roles(int entry, const FeatureStruct *fs)
{
    static FixedName role_names[CASE_ROLES] = {{"SUB"},   {"IOB"},  {"DOB"},
                                               {nullptr}, {"COMP"}, {nullptr}};
    // Walks one reading's run in cfm.list, from its first entry to the closing -1.
    for (int e = entry; e < cfm.list_count && cfm.list[e].frame >= 0; ++e) {
        CaseFrame &fr = cfm.frames[cfm.list[e].frame];
        for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
            if (fr.slots[k] < 0)
                continue;
            CaseSlot &s = cfm.slots[fr.slots[k]];
            if (s.parg == 0)
                continue;
            SymbolId wanted = -1;
            if (s.pspl > 0) {
                const SymbolId *l = cf_list(s.pspl);
                wanted = l ? l[0] : -1;
                s.role = -1;
            } else if (s.pspl < 0) {
                wanted = static_cast<SymbolId>(-s.pspl);
                s.role = -1;
            } else {
                s.role = case_nth_open_slot(fr.pattern, s.pos);
                // Two of the roles have no name; a slot with such a role ends up with marker -1.
                if (s.role >= 0 && role_names[s.role].name)
                    wanted = sym(role_names[s.role]);
            }
            s.case_marker = wanted >= 0 ? emaps_marker(fs, wanted) : -1;
        }
    }
}

// Every negative pspl of the new frames becomes a copy of the reading's
// values of that attribute; 1, -1 when the pool is full.
int resolve_references(int entry, const FeatureStruct *fs)
{
    for (int e = entry; e < cfm.list_count && cfm.list[e].frame >= 0; ++e) {
        CaseFrame &fr = cfm.frames[cfm.list[e].frame];
        for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
            if (fr.slots[k] < 0 || cfm.slots[fr.slots[k]].pspl >= 0)
                continue;
            const SymbolId *v = values_of(fs, static_cast<SymbolId>(-cfm.slots[fr.slots[k]].pspl));
            // The first reference without values ends the work with success; it and the ones after
            // it stay negative, and cf_list gives null for them.
            if (!v)
                return 1;
            int32_t off = pool_copy(v);
            if (off < 0)
                return -1;
            cfm.slots[fr.slots[k]].pspl = off;
        }
    }
    return 1;
}

bool list_holds(int32_t off, SymbolId v) { return cf_list_holds(off, v); }

// The first slot index from `from` on (below the table's slot count) whose
// pspl list holds v, or -1; last picks the last one instead.
int slot_holding(const CaseFrame &f, SymbolId v, int from = 0, bool last = false)
{
    int found = -1;
    for (int k = from; k < CF_FRAME_SLOTS; ++k)
        if (f.slots[k] >= 0 && list_holds(cfm.slots[f.slots[k]].pspl, v)) {
            found = k;
            if (!last)
                break;
        }
    return found;
}

// The pool offset of a list holding the values of off and then those of
// more that it lacks; -100 when the pool is full.
int32_t pool_union(int32_t off, const SymbolId *more)
{
    // Built outside the pool and stored as a new list, because the old one at off may be shared
    // with the template or other instances.
    SymbolId merged[LIST_RESULT_CELLS];
    merged[0] = -1;
    list_merge_unique(merged, cf_list(off));
    list_merge_unique(merged, more);
    return pool_copy(merged);
}

// 1JMAPS A=B: the slot accepting A moves to position i and takes the
// marker B; without one a YK/YD frame gets a new slot there.  Positions
// after the last value are emptied.  1, or -100.
int fill_jmaps(CaseFrame &f, const SymbolId *jmaps)
{
    // Limits the positions to the frame's array, whatever japanese_slots holds.
    int count = cfm.japanese_slots < CF_FRAME_SLOTS ? cfm.japanese_slots : CF_FRAME_SLOTS;
    bool new_slots = f.category == sym(n_yk) || f.category == sym(n_yd);
    int i = 0;
    for (; jmaps[i] >= 0 && i < count; ++i) {
        const SymbolId *ab = sym_parts(jmaps[i]);
        // A value that does not split into two symbols fails the whole frame.
        if (!ab || ab[0] < 0 || ab[1] < 0)
            return -100;
        // The search starts at i, so slots already placed for earlier values are not taken again.
        int j = slot_holding(f, ab[0], i);
        if (j >= count)
            j = -1;
        if (j >= 0) {
            // The slot that stood at i goes to j instead of being lost, so a later value can still
            // find it.
            std::swap(f.slots[i], f.slots[j]);
            cfm.slots[f.slots[i]].case_marker = ab[1];
            continue;
        }
        // Makes room at i by moving the rest one place on; the last slot within count falls out.
        // With count 4 and i 1, slots a, b, c, d become a, empty, b, c. Outside YK and YD frames
        // the gap stays empty.
        for (int k = count - 1; k > i; --k)
            f.slots[k] = f.slots[k - 1];
        f.slots[i] = -1;
        if (!new_slots)
            continue;
        int s = cf_new_slot();
        if (s < 0)
            return -100;
        CaseSlot &ns = cfm.slots[s];
        ns.flags = 0x01 | 0x04;
        ns.case_marker = ab[1];
        // A goes into both lists: through pspl the later steps can find this slot with
        // slot_holding, and through ajf fill_pargs finds its name.
        if ((ns.ajf = pool_copy_one(ab[0])) < 0 || (ns.pspl = pool_copy_one(ab[0])) < 0)
            return -100;
        f.slots[i] = static_cast<int16_t>(s);
    }
    for (; i < CF_FRAME_SLOTS; ++i)
        f.slots[i] = -1;
    return 1;
}

// The case particles of the reading: Ixx values go into the ako list and
// Qxx values into the aspl list of the slot accepting xx (xx0: slot 3).
int fill_particles(CaseFrame &f, const FeatureStruct *fs)
{
    static FixedName particles[] = {{"GA0"}, {"GA"}, {"WO"}, {"NI"}, {"TO"}, {"KARA"}, {"DE"}};
    static FixedName marked[2][7] = {
        {{"IGA0"}, {"IGA"}, {"IWO"}, {"INI"}, {"ITO"}, {"IKARA"}, {"IDE"}},
        {{"QGA0"}, {"QGA"}, {"QWO"}, {"QNI"}, {"QTO"}, {"QKARA"}, {"QDE"}}};
    for (int q = 0; q < 2; ++q)
        for (int i = 0; i < 7; ++i) {
            const SymbolId *v = values_of(fs, sym(marked[q][i]));
            if (!v)
                continue;
            // The first entry, GA0, goes straight to slot index 3 without a search. For the others
            // the marked names run parallel to the particles: IWO values go to the slot whose pspl
            // list holds WO.
            int k = i == 0 ? 3 : slot_holding(f, sym(particles[i]));
            if (k < 0 || f.slots[k] < 0)
                continue;
            CaseSlot &s = cfm.slots[f.slots[k]];
            int32_t &field = q == 0 ? s.ako : s.aspl;
            // Merged with the list already there, so the template's values are kept and repeated
            // ones are not added.
            int32_t off = pool_union(field, v);
            if (off < 0)
                return -100;
            field = off;
        }
    return 1;
}

// PARGS entries: JORGSPL values go to the last slot accepting the entry's
// name (as dspl, flag bit 5); an entry named in a slot's ajf list whose KA
// is SF gives that slot the grmcase list {SF}.
int fill_pargs(CaseFrame &f, const FeatureStruct *fs)
{
    FeatureNode *pargs = fs ? fs_get(fs, sym(n_pargs)) : nullptr;
    if (!pargs)
        return 1;
    SymbolId jorgspl = sym(n_jorgspl), ka = sym(n_ka), sf = sym(n_sf);
    for (FeatureNode *e = pargs->sub; e; e = e->next) {
        FeatureNode *j = jorgspl >= 0 ? fs_list_find(e->sub, jorgspl) : nullptr;
        if (!j || !j->values || j->values[0] < 0)
            continue;
        int k = slot_holding(f, e->attr, 0, true);
        if (k < 0)
            continue;
        CaseSlot &s = cfm.slots[f.slots[k]];
        if ((s.dspl = pool_copy(j->values)) < 0)
            return -100;
        s.flags = static_cast<uint8_t>(s.flags | 0x20);
    }
    // The second pass works from the slots: it looks up each name of a slot's ajf list among the
    // PARGS entries, and the first one whose KA is SF settles the slot. The ajf lists made by
    // fill_jmaps count as well.
    for (int k = 0; k < CF_FRAME_SLOTS && ka >= 0; ++k) {
        if (f.slots[k] < 0)
            continue;
        CaseSlot &s = cfm.slots[f.slots[k]];
        const SymbolId *names = cf_list(s.ajf);
        for (int i = 0; names && names[i] >= 0 && i < 50; ++i) {
            FeatureNode *e = fs_list_find(pargs->sub, names[i]);
            FeatureNode *kn = e ? fs_list_find(e->sub, ka) : nullptr;
            if (kn && kn->values && kn->values[0] == sf) {
                if ((s.grmcase = pool_copy_one(sf)) < 0)
                    return -100;
                break;
            }
        }
    }
    return 1;
}

// Fills a new Japanese frame from the reading, in the order the grammar
// relies on: 1JMAPS, GAPCON, case particles, CSNEG, PARGS.  1, or -100.
int japanese_fill(CaseFrame &f, const FeatureStruct *fs)
{
    // Has to come first: it moves, adds and removes slots, and the steps below find their slots by
    // position or pspl list, so they need the final arrangement.
    if (const SymbolId *jmaps = values_of(fs, sym(n_1jmaps)))
        if (fill_jmaps(f, jmaps) < 0)
            return -100;
    if (const SymbolId *gap = values_of(fs, sym(n_gapcon)))
        for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
            if (f.slots[k] < 0)
                continue;
            CaseSlot &s = cfm.slots[f.slots[k]];
            // Set on each slot first and cleared again when the pspl list holds one of the GAPCON
            // values, so bit 0x40 remains on the slots that no value matched.
            s.flags = static_cast<uint8_t>(s.flags | 0x40);
            for (int g = 0; gap[g] >= 0 && g < LIST_READ_MAX; ++g)
                if (list_holds(s.pspl, gap[g]))
                    s.flags = static_cast<uint8_t>(s.flags & ~0x40);
        }
    if (fill_particles(f, fs) < 0)
        return -100;
    if (const SymbolId *csneg = values_of(fs, sym(n_csneg)))
        for (int i = 0; csneg[i] >= 0 && i < LIST_READ_MAX; ++i) {
            // The flags come from the template and bits are only taken away: POS clears 0x08, NEG
            // clears 0x04, and a list with both clears both.
            if (csneg[i] == sym(n_pos))
                f.flags = static_cast<uint8_t>(f.flags & ~0x08);
            else if (csneg[i] == sym(n_neg))
                f.flags = static_cast<uint8_t>(f.flags & ~0x04);
        }
    return fill_pargs(f, fs);
}

// Japanese frames of one 0JMAPS value for each JCAT value of the reading.
int japanese_copy(SymbolId key, int16_t r, FeatureStruct *fs)
{
    const SymbolId *jcat = values_of(fs, sym(n_jcat));
    const SymbolId *dirob = values_of(fs, sym(n_dirob));
    SymbolId nex = sym(n_nex), td = sym(n_td);
    SymbolId marked[] = {sym(n_yn), sym(n_yk), sym(n_yd)};
    for (int j = 0; jcat && jcat[j] >= 0 && j < LIST_READ_MAX; ++j) {
        for (int t = cfm.first_japanese; t < cfm.first_verbmap && cfm.frames[t].key != -1; ++t) {
            const CaseFrame &tf = cfm.frames[t];
            if (tf.key != key || tf.category != jcat[j])
                continue;
            // A template fits when it sets no dirob condition (-100) or the category is not NEX.
            // Otherwise the reading's first DIROB value must be in the template's list, or, for a
            // reading without DIROB, that list must begin with TD.
            bool ok = tf.dirob == -100 || jcat[j] != nex ||
                      (dirob && list_holds(tf.dirob, dirob[0])) ||
                      (!dirob && cf_list(tf.dirob) && cf_list(tf.dirob)[0] == td);
            if (!ok)
                continue;
            // Leaves one entry free for the -1 that closes the reading's run in cf_instantiate.
            if (cfm.list_count >= CF_FRAMELIST_MAX - 1)
                return -100;
            int f = copy_frame(t, r);
            if (f < 0)
                return f;
            // Drops the offset copied from the template, so the instance starts without a tense
            // list.
            cfm.frames[f].tense = 0;
            int entry = cfm.list_count;
            cfm.list[cfm.list_count++].frame = static_cast<int16_t>(f);
            if (japanese_fill(cfm.frames[f], fs) < 0)
                return -100;
            // Markers are assigned after the filling, since they are worked out for the slots as
            // they finally stand. Only YN, YK and YD frames get them here.
            if (std::find(std::begin(marked), std::end(marked), jcat[j]) != std::end(marked) &&
                cf_assign_markers(entry, tf.key, fs) < 0)
                return -100;
        }
    }
    return 1;
}

}  // namespace

// Makes the frames for a list of readings, Japanese for type 1 and English for type 2; readings is
// the offset of a list in value_pool that ends with a negative cell. Each reading's frames become
// a run of entries in cfm.list closed by frame -1, and the reading's frame_link holds the run's
// first entry. After a failure the frames made so far remain until cf_reset_pools.
int cf_instantiate(int16_t *out, int32_t readings, SymbolId key_attr, int type)
{
    *out = -1;
    if (type != 1 && type != 2)
        return -1;
    if (readings < 0 || readings >= value_pool.fill)
        return -1;
    for (int32_t p = readings; p < value_pool.fill && value_pool.cells[p] >= 0; ++p) {
        int r = value_pool.cells[p];
        if (r >= chart.lexnode_count)
            continue;
        LexNode &node = chart.lexnodes[r];
        // Cleared before anything can skip the reading, so one without keys or frames does not
        // keep the link of an earlier run.
        node.frame_link = -1;
        const SymbolId *keys = values_of(node.structure, key_attr);
        if (!keys)
            continue;
        int entry = cfm.list_count;
        int first_frame = cfm.frame_count;
        for (int i = 0; keys[i] >= 0 && i < LIST_READ_MAX; ++i) {
            int rc;
            if (type == 2) {
                int made = 0;
                rc = english_copy(keys[i], static_cast<int16_t>(r), node.structure, &made);
            } else {
                rc = japanese_copy(keys[i], static_cast<int16_t>(r), node.structure);
            }
            if (rc != 1)
                return rc;
        }
        // english_copy makes only the frames, numbered in sequence from first_frame, so their list
        // entries are added here; japanese_copy has added its own.
        if (type == 2)
            for (int f = first_frame; f < cfm.frame_count; ++f) {
                if (cfm.list_count >= CF_FRAMELIST_MAX - 1)
                    return -100;
                cfm.list[cfm.list_count++].frame = static_cast<int16_t>(f);
            }
        // No frame was made, so no closing entry is written and frame_link stays -1.
        if (cfm.list_count == entry)
            continue;
        if (cfm.list_count >= CF_FRAMELIST_MAX)
            return -100;
        cfm.list[cfm.list_count].frame = -1;
        cfm.list[cfm.list_count].state = 0;
        ++cfm.list_count;
        node.frame_link = static_cast<int16_t>(entry);
        if (cfm.frame_count >= CF_MAX_FRAMES)
            return -1;
        if (type == 2) {
            // Must run before resolve_references: it needs the attribute named by a negative pspl,
            // and once the reference has become a list that name is gone.
            english_roles(entry, node.structure);
            if (resolve_references(entry, node.structure) < 0)
                return -100;
        }
        // Comes last because it records which slot positions are filled, and the filling above can
        // still change them.
        cf_slot_order(type, entry);
    }
    return 1;
}

// Writes into each entry of the run the positions of the frame's filled slots, in rising order.
// With slots 7, none, 9, none and a limit of 4, the order is 0, 2 and then 255.
int cf_slot_order(int type, int entry)
{
    int limit = type == 1 ? cfm.japanese_slots : cfm.english_slots;
    for (int e = entry; e >= 0 && e < cfm.list_count && cfm.list[e].frame >= 0; ++e) {
        FrameListEntry &l = cfm.list[e];
        const CaseFrame &f = cfm.frames[l.frame];
        l.state = 2;
        int n = 0;
        for (int k = 0; k < limit && k < CF_FRAME_SLOTS && n < CF_ORDER_SLOTS; ++k)
            if (f.slots[k] >= 0 && k < CF_ORDER_SLOTS)
                l.order[n++] = static_cast<uint8_t>(k);
        // 255 ends a short list; a full one has no end mark, so readers must also stop at
        // CF_ORDER_SLOTS.
        if (n < CF_ORDER_SLOTS)
            l.order[n] = 255;
    }
    return 1;
}
