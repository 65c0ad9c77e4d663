// Case-frame instances of a sentence's readings, copied from the templates.
#include "analysis/case_frame.h"

#include <cstring>
#include <initializer_list>

#include "analysis/chart.h"
#include "analysis/valency_query.h"
#include "engine/fsops.h"
#include "engine/fstruct.h"
#include "engine/id_lists.h"
#include "builtins/list_helpers.h"

CaseFrameModule cfm;
int16_t cf_marker_result[LIST_RESULT_CELLS];

void cf_reset_module()
{
    std::memset(&cfm, 0, sizeof cfm);
    cfm.name_count = 1;
    cfm.pset_start[0] = cfm.pset_start[1] = cfm.pset_start[2] = -1;
    cfm.p2 = cfm.p3 = -1;
    for (int j = 0; j < 4; ++j)
        cfm.esp[j] = cfm.trans[j] = -1;
    cf_marker_result[0] = -1;
}

int32_t cf_pool_add_list(const SymbolId *values, int n)
{
    if (n < 0) {
        n = 0;
        while (values && values[n] >= 0)
            ++n;
    }
    if (cfm.pool_fill + n > CF_POOL_LAST)
        return -100;
    int32_t off = cfm.pool_fill;
    for (int i = 0; i < n; ++i)
        cfm.pool[cfm.pool_fill++] = values[i];
    cfm.pool[cfm.pool_fill++] = -1;
    return off;
}

const SymbolId *cf_list(int32_t offset)
{
    if (offset <= 0 || offset >= cfm.pool_fill)
        return nullptr;
    return cfm.pool + offset;
}

void cf_reset_pools()
{
    cfm.frame_count = cfm.frame_mark;
    cfm.slot_count = cfm.slot_mark;
    cfm.pool_fill = cfm.pool_mark;
    cfm.list_count = 0;
}

namespace {

SymbolId sym(const char *name)
{
    SymbolId id = -1;
    sym_lookup(name, &id);
    return id;
}

const SymbolId *values_of(const FeatureStruct *fs, SymbolId attr)
{
    if (!fs || attr < 0)
        return nullptr;
    FeatureNode *n = fs_get(fs, attr);
    return n && n->values && n->values[0] >= 0 ? n->values : nullptr;
}

// A new frame copied from template t with its slots (role not copied).
// The frame number, -1 at the frame limit, -100 at the slot limit.
int copy_frame(int t, int16_t owner)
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
    ++cfm.frame_count;
    return f;
}

int32_t pool_copy(const SymbolId *values)
{
    return cf_pool_add_list(values, -1);
}

// Slot fields from the sub-attributes of an ESPj node.
int fill_from_esp(CaseSlot *s, const FeatureNode *esp)
{
    static const struct {
        const char *name;
        int32_t CaseSlot::*field;
    } lists[] = {
        {"IAKO", &CaseSlot::ako}, {"GRMCASE", &CaseSlot::grmcase}, {"DSPL", &CaseSlot::dspl},
        {"WASPL", &CaseSlot::waspl}, {"WAJF", &CaseSlot::wajf}, {"ASPL", &CaseSlot::aspl},
        {"AJF", &CaseSlot::ajf}, {"AF", &CaseSlot::af}, {"SPL", &CaseSlot::spl},
        {"NUMBER", &CaseSlot::number},
    };
    SymbolId parg = sym("PARG");
    SymbolId star = sym("*");
    for (const FeatureNode *n = esp->sub; n; n = n->next) {
        if (!n->values || n->values[0] < 0)
            continue;
        if (n->attr == parg) {
            s->parg = n->values[0];
            continue;
        }
        for (const auto &l : lists) {
            if (n->attr != sym(l.name))
                continue;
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
    int first = cfm.frame_count;
    const SymbolId *voice = values_of(fs, sym("VOICE"));
    const SymbolId *tense = values_of(fs, sym("LTENSE"));
    for (int t = cfm.first_english; t < cfm.frame_mark && cfm.frames[t].key != -1; ++t) {
        if (cfm.frames[t].key != key)
            continue;
        int f = copy_frame(t, r);
        if (f < 0)
            return f;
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
                if (s >= 0 && cfm.slots[s].pos == j + 1 && fill_from_esp(&cfm.slots[s], esp) < 0)
                    return -1;
            }
            int16_t s = cfm.frames[f].slots[j];
            if (tr && s >= 0) {
                static const SymbolId none[1] = {-1};
                int32_t off = pool_copy(tr->values ? tr->values : none);
                if (off < 0)
                    return -1;
                cfm.slots[s].trans = off;
            }
        }
    }
    // The ADP1 / ADP2 references of the pspl fields.
    for (const char *adp : {"ADP1", "ADP2"}) {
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
    const SymbolId *emaps = values_of(fs, sym("EMAPS"));
    for (int i = 0; emaps && emaps[i] >= 0 && i < LIST_READ_MAX; ++i) {
        const SymbolId *parts = sym_parts(emaps[i]);
        if (parts && parts[0] == wanted && parts[1] >= 0)
            return parts[1];
    }
    return -1;
}

void english_roles(int entry, const FeatureStruct *fs)
{
    static const char *const role_names[CASE_ROLES] = {"SUB", "IOB", "DOB", nullptr, "COMP", nullptr};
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
                if (s.role >= 0 && role_names[s.role])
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

bool list_holds(int32_t off, SymbolId v)
{
    const SymbolId *l = cf_list(off);
    for (int i = 0; l && l[i] >= 0 && i < LIST_READ_MAX; ++i)
        if (l[i] == v)
            return true;
    return false;
}

// Japanese frames of one 0JMAPS value for each JCAT value of the reading.
int japanese_copy(SymbolId key, int16_t r, const FeatureStruct *fs)
{
    const SymbolId *jcat = values_of(fs, sym("JCAT"));
    const SymbolId *dirob = values_of(fs, sym("DIROB"));
    SymbolId nex = sym("NEX"), td = sym("TD"), gapcon = sym("GAPCON");
    for (int j = 0; jcat && jcat[j] >= 0 && j < LIST_READ_MAX; ++j) {
        for (int t = cfm.first_japanese; t < cfm.first_verbmap && cfm.frames[t].key != -1; ++t) {
            const CaseFrame &tf = cfm.frames[t];
            if (tf.key != key || tf.category != jcat[j])
                continue;
            bool ok = tf.dirob == -100 || jcat[j] != nex || (dirob && list_holds(tf.dirob, dirob[0])) ||
                      (!dirob && cf_list(tf.dirob) && cf_list(tf.dirob)[0] == td);
            if (!ok)
                continue;
            if (cfm.list_count >= CF_FRAMELIST_MAX - 1)
                return -100;
            int f = copy_frame(t, r);
            if (f < 0)
                return f;
            cfm.frames[f].tense = 0;
            cfm.list[cfm.list_count++].frame = static_cast<int16_t>(f);
            const SymbolId *gap = values_of(fs, gapcon);
            for (int k = 0; gap && k < CF_FRAME_SLOTS; ++k) {
                int16_t s = cfm.frames[f].slots[k];
                if (s < 0)
                    continue;
                cfm.slots[s].flags = static_cast<uint8_t>(cfm.slots[s].flags | 0x40);
                for (int g = 0; gap[g] >= 0; ++g)
                    if (list_holds(cfm.slots[s].pspl, gap[g]))
                        cfm.slots[s].flags = static_cast<uint8_t>(cfm.slots[s].flags & ~0x40);
            }
        }
    }
    return 1;
}

}  // namespace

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
        if (type == 2)
            for (int f = first_frame; f < cfm.frame_count; ++f) {
                if (cfm.list_count >= CF_FRAMELIST_MAX - 1)
                    return -100;
                cfm.list[cfm.list_count++].frame = static_cast<int16_t>(f);
            }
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
            english_roles(entry, node.structure);
            if (resolve_references(entry, node.structure) < 0)
                return -100;
        }
        cf_slot_order(type, entry);
    }
    return 1;
}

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
        if (n < CF_ORDER_SLOTS)
            l.order[n] = 255;
    }
    return 1;
}

int cf_has_special_marker(const int16_t *list)
{
    for (int i = 0; list && list[i] >= 0 && i < LIST_READ_MAX; ++i) {
        const char *name = pset_name_text(list[i]);
        if (name && std::strcmp(name, "A0") != 0)
            return 1;
    }
    return -1;
}

namespace {

const SymbolId *pset_find(int set, int16_t name)
{
    if (cfm.pset_start[set] < 0)
        return nullptr;
    for (int i = cfm.pset_start[set]; i < cfm.pset_count && cfm.psets[i].name != -1; ++i)
        if (cfm.psets[i].name == name)
            return cfm.pool + cfm.psets[i].list;
    return nullptr;
}

}  // namespace

int cf_marker_matches(SymbolId marker, int16_t key, int frame, FeatureStruct *reading)
{
    cf_marker_result[0] = -1;
    const SymbolId *first = pset_find(0, marker);
    if (!first || frame < 0 || frame >= cfm.frame_count)
        return -1;
    CaseFrame &f = cfm.frames[frame];
    const SymbolId *ml = cf_list(f.marker_list);
    bool first_pass = !ml || ml[0] < 0;
    const SymbolId *second = first_pass ? pset_find(2, key) : pset_find(1, ml[0]);
    if (!second)
        return -1;
    if (list_intersect_values(first, second, cf_marker_result, LIST_RESULT_CELLS) < 0) {
        cf_marker_result[0] = -1;
        return -1;
    }
    if (first_pass) {
        int16_t p1 = -1;
        for (int n = 1; n < cfm.name_count; ++n)
            if (std::strcmp(pset_name_text(n), "P1") == 0)
                p1 = static_cast<int16_t>(n);
        int at = p1 > 0 ? list_find_value(cf_marker_result, p1) : -1;
        if (at >= 0) {
            const SymbolId *jvs = values_of(reading, sym("JVS"));
            if (!jvs || jvs[0] <= 0) {
                for (int i = at; cf_marker_result[i] >= 0; ++i)
                    cf_marker_result[i] = cf_marker_result[i + 1];
            } else if (f.slots[2] >= 0 && sym_name(jvs[0])) {
                char text[SYM_MAX_TEXT + 2];
                std::snprintf(text, sizeof text, "-%s", sym_name(jvs[0]));
                SymbolId id;
                if (sym_intern(text, &id) < 0)
                    return -1;
                int32_t off = cf_pool_add_list(&id, 1);
                if (off < 0)
                    return -1;
                cfm.slots[f.slots[2]].ako = off;
            }
        }
        const SymbolId *jlog = values_of(reading, sym("JLOG"));
        if (marker == sym("P") && jlog && (jlog[0] == sym("AGT=LOCS") || jlog[0] == sym("AI=LOCS")) &&
            cfm.p3 > 0) {
            int n = idseq_length(cf_marker_result);
            if (n < LIST_RESULT_CELLS - 1) {
                cf_marker_result[n] = cfm.p3;
                cf_marker_result[n + 1] = -1;
            }
        }
    }
    return cf_marker_result[0] >= 0 ? 1 : -1;
}

int cf_split_by_marker(int, int, FeatureNode *)
{
    // The verb-mapping copies of a frame are made by the marker assignment
    // of the Japanese frames, which this server does not build yet.
    return -100;
}
