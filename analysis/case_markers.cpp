// Case-marker assignment of the Japanese frames: the pattern sets choose
// marker patterns for a frame, and each pattern other than the default one
// makes a copy of the frame whose slots the verb-mapping row of that pattern
// remaps (voice changes, causatives and the like move the case particles).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "analysis/case_frame.h"
#include "analysis/list_helpers.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/id_lists.h"

namespace {

// Records of a set run from its start to a record named -1 or to the end of the loaded records,
// and the first with the name wins. The callers key set 0 by the marker, set 2 by the template key
// and set 1 by the first marker a frame took. A set that is not loaded gives the same null as a
// missing name.
const SymbolId *pset_find(int set, int16_t name)
{
    if (cfm.pset_start[set] < 0)
        return nullptr;
    for (int i = cfm.pset_start[set]; i < cfm.pset_count && cfm.psets[i].name != -1; ++i)
        if (cfm.psets[i].name == name)
            return cfm.pool + cfm.psets[i].list;
    return nullptr;
}

// The marker pass of a frame: the running pass of the assignment, else the
// number of markers the frame has already taken (at most 2).
int pass_of(const CaseFrame &f)
{
    if (cfm.marker_pass >= 0)
        return cfm.marker_pass;
    // The result stays within 0 to 2 because it indexes marks[] and picks slot place 7 + pass. One
    // marker gives 1, five give 2, and a negative length also counts as 2.
    int n = idseq_length(cf_list(f.marker_list));
    return n < 0 ? 2 : n < 2 ? n : 2;
}

// Index of the pattern name by a linear search, or -1. Indexes start at 1 and name_count is the
// next one to give, so it is left out of the search.
int16_t pattern_index(const char *name)
{
    for (int n = 1; n < cfm.name_count; ++n)
        if (std::strcmp(pset_name_text(n), name) == 0)
            return static_cast<int16_t>(n);
    return -1;
}

// The first slot position of f whose pspl list holds v (with bit 2 set when
// shifting is asked), or -1; last picks the last one.
int position_holding(const CaseFrame &f, SymbolId v, bool shifting = false, bool last = false)
{
    int found = -1;
    for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
        int16_t s = f.slots[k];
        if (s < 0 || (shifting && !(cfm.slots[s].flags & 0x04)) ||
            !cf_list_holds(cfm.slots[s].pspl, v))
            continue;
        found = k;
        if (!last)
            break;
    }
    return found;
}

// Place of a CaseSlot number in f, or -1. The test on slot comes first because empty places also
// hold -1: an unset target would otherwise match the first empty place.
int position_of(const CaseFrame &f, int16_t slot)
{
    for (int k = 0; slot >= 0 && k < CF_FRAME_SLOTS; ++k)
        if (f.slots[k] == slot)
            return k;
    return -1;
}

// Each SFTCSH value A=B gives the slot of g at the position of src's first
// slot accepting A (plus shift) the pspl list {B}.  1, or -100.
int apply_sftcsh(CaseFrame &g, const CaseFrame &src, const FeatureNode *node, int shift)
{
    // A null node changes nothing and counts as success. When src is another frame than g, each A
    // is looked up among the particles from before the remapping; when both are the same frame, a
    // later value sees what an earlier one wrote.
    for (int i = 0; node && node->values && node->values[i] >= 0 && i < LIST_READ_MAX; ++i) {
        const SymbolId *ab = sym_parts(node->values[i]);
        if (!ab || ab[0] < 0 || ab[1] < 0)
            continue;
        // The place is found in src but written in g, where slots newly put in front have moved
        // the rest back: with shift 1, a slot at place 0 of src is at place 1 of g.
        int k = position_holding(src, ab[0]);
        if (k < 0 || k + shift >= CF_FRAME_SLOTS || g.slots[k + shift] < 0)
            continue;
        int32_t off = cf_pool_add_list(&ab[1], 1);
        if (off < 0)
            return -100;
        cfm.slots[g.slots[k + shift]].pspl = off;
    }
    return 1;
}

// Slots 9, 8, 7, then 0 to 6, empty places last.
void cf_reorder_slots(CaseFrame &g)
{
    // remap_frame puts an added slot at place 7 + pass, so this order brings the latest pass to
    // the front. Slots a, b at 0 and 1 with a new c at 7 become c, a, b.
    static const int order[CF_FRAME_SLOTS] = {9, 8, 7, 0, 1, 2, 3, 4, 5, 6};
    int16_t out[CF_FRAME_SLOTS];
    int n = 0;
    for (int k : order)
        if (g.slots[k] >= 0)
            out[n++] = g.slots[k];
    while (n < CF_FRAME_SLOTS)
        out[n++] = -1;
    std::memcpy(g.slots, out, sizeof out);
}

// Moves the slot at position from to position to (the places between shift).
void move_slot(CaseFrame &g, int from, int to)
{
    // Closing the gap frees the last place, so the later insertion pushes no slot out.
    int16_t moving = g.slots[from];
    for (int k = from; k < CF_FRAME_SLOTS - 1; ++k)
        g.slots[k] = g.slots[k + 1];
    g.slots[CF_FRAME_SLOTS - 1] = -1;
    // Removing the slot moved the places behind it down by one. In a, b, c, moving a from 0 to 3
    // leaves b, c, so the target becomes 2 and the result is b, c, a.
    if (to > from)
        --to;
    for (int k = CF_FRAME_SLOTS - 1; k > to; --k)
        g.slots[k] = g.slots[k - 1];
    g.slots[to] = moving;
}

// The CaseSlot that the verb-mapping slot with the marker code targets.
int16_t target_of_code(const CaseFrame &v, const int16_t *target, int code)
{
    for (int k = 0; k < CF_FRAME_SLOTS; ++k)
        if (v.slots[k] >= 0 && cfm.slots[v.slots[k]].parg == code && target[k] >= 0)
            return target[k];
    return -1;
}

// The voice bookkeeping of a remapped frame: its POSCSH list and POSN, and
// the POS numbers of the slots the mapping names.
int remap_positions(CaseFrame &g, const CaseFrame &v, const int16_t *target)
{
    SymbolId ga = cf_symbol("GA"), ni = cf_symbol("NI");
    // gl is the list the copy already carries and vl that of the mapping row; the pair chooses the
    // case. When both are missing nothing changes. A mapping without a list is tested before the
    // GA case, so it hands a number over even if gl starts with GA.
    const SymbolId *gl = cf_list(g.pattern), *vl = cf_list(v.pattern);
    int16_t t1 = target_of_code(v, target, 1), t2 = target_of_code(v, target, 2);
    int16_t tm = target_of_code(v, target, -1);
    if (!gl && vl && vl[0] == ga) {
        if ((g.pattern = cf_pool_add_list(&ga, 1)) < 0)
            return -100;
        g.voice = 2;
        if (t1 >= 0)
            cfm.slots[t1].pos = 1;
        if (t2 >= 0)
            cfm.slots[t2].pos = 2;
    } else if (!gl && vl && vl[0] == ni) {
        // The NI case needs at least two slots accepting NI. The first one that the mapping does
        // not target gets POS 1 and the slot with code 1 gets POS 2. With only one such slot, the
        // pattern and the numbers stay as they were.
        int16_t free_ni = -1;
        int accepting = 0;
        for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
            int16_t s = g.slots[k];
            if (s < 0 || !cf_list_holds(cfm.slots[s].pspl, ni))
                continue;
            ++accepting;
            bool targeted = false;
            for (int j = 0; j < CF_FRAME_SLOTS; ++j)
                targeted = targeted || target[j] == s;
            if (!targeted && free_ni < 0)
                free_ni = s;
        }
        if (accepting > 1) {
            if ((g.pattern = cf_pool_add_list(&ni, 1)) < 0)
                return -100;
            g.voice = 2;
            if (free_ni >= 0)
                cfm.slots[free_ni].pos = 1;
            if (t1 >= 0)
                cfm.slots[t1].pos = 2;
        }
    } else if (gl && !vl) {
        // The slot with code 1 takes over the number of the slot with code -1, which drops to 0.
        // Both must exist, or neither number moves.
        if (t1 >= 0 && tm >= 0) {
            cfm.slots[t1].pos = cfm.slots[tm].pos;
            cfm.slots[tm].pos = 0;
        }
    } else if (gl && gl[0] == ga) {
        // A copy whose list starts with GA meets a mapping that has a list too: the bookkeeping is
        // cleared and every slot loses its number.
        g.pattern = 0;
        g.voice = 0;
        for (int16_t s : g.slots)
            if (s >= 0)
                cfm.slots[s].pos = 0;
    } else if (gl && vl) {
        // voice holds the highest number given so far, so a frame at 2 goes to 3 and its slot with
        // code 1 gets POS 3.
        ++g.voice;
        if (t1 >= 0)
            cfm.slots[t1].pos = g.voice;
    }
    return 1;
}

// Remaps the slots of copy g of frame f by verb-mapping row v.  1; -1 when
// a slot of the mapping finds no slot of g (g is then dropped); -100.
int remap_frame(CaseFrame &g, const CaseFrame &f, const CaseFrame &v, int pass, int sft_given,
                const FeatureNode *sftcsh)
{
    // The places the mapping's slots target.
    int place[CF_FRAME_SLOTS];
    // All places are found before any slot changes, because the search goes by the pspl lists that
    // the next loop replaces. If one mapping slot turns A into B and another B into A, mixing the
    // loops could make the second find the slot the first has just changed.
    for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
        place[k] = -1;
        if (v.slots[k] < 0)
            continue;
        const CaseSlot &m = cfm.slots[v.slots[k]];
        // A mapping slot with pos 0 addresses the extra place of this pass, 7 to 9. Any other pos
        // is a particle that must be held by a slot with bit 2 set.
        place[k] = m.pos == 0 ? 7 + pass : position_holding(g, static_cast<SymbolId>(m.pos), true);
        if (place[k] < 0)
            return -1;
    }
    // Move the mapping's particles, shift bits, markers and ako lists in.
    int created = 0;
    int16_t target[CF_FRAME_SLOTS];
    for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
        target[k] = -1;
        if (place[k] < 0)
            continue;
        const CaseSlot &m = cfm.slots[v.slots[k]];
        // A mapping slot without a particle list removes the slot it targets.
        if (!cf_list(m.pspl)) {
            g.slots[place[k]] = -1;
            continue;
        }
        if (g.slots[place[k]] < 0) {
            int s = cf_new_slot();
            if (s < 0)
                return -100;
            g.slots[place[k]] = static_cast<int16_t>(s);
            ++created;
        }
        CaseSlot &t = cfm.slots[g.slots[place[k]]];
        t.pspl = m.pspl;
        // The bit is set or cleared to match the mapping, which decides whether a later pass can
        // find this slot again as one to shift.
        t.flags = static_cast<uint8_t>(m.trans ? t.flags | 0x04 : t.flags & ~0x04);
        if (m.case_marker > 0)
            t.case_marker = m.case_marker;
        // The union goes into a new pool list, so neither the slot's previous list nor that of the
        // mapping row is altered. If both are empty, ako keeps its value.
        SymbolId merged[LIST_RESULT_CELLS];
        merged[0] = -1;
        list_merge_unique(merged, cf_list(t.ako));
        list_merge_unique(merged, cf_list(m.ako));
        if (merged[0] >= 0 && (t.ako = cf_pool_add_list(merged, -1)) < 0)
            return -100;
        target[k] = g.slots[place[k]];
    }
    for (int k = 0; k < CF_FRAME_SLOTS; ++k)
        if (target[k] >= 0 && position_of(g, target[k]) < 0)
            target[k] = -1;  // emptied again by a later slot of the mapping
    // From here place[] no longer fits g, while target[] stays usable because it holds slot
    // numbers and not places.
    cf_reorder_slots(g);
    if (remap_positions(g, v, target) < 0)
        return -100;
    if (sft_given && apply_sftcsh(g, f, sftcsh, created) < 0)
        return -100;
    // Positions asked by the mapping (dspl n), the rest in their order.
    int16_t placed[CF_FRAME_SLOTS];
    // dspl counts from 1, so 1 asks for the front. If two mapping slots ask for the same place,
    // the first keeps it and the other is ordered with the rest: a, b, c with c asking for 1 gives
    // c, a, b.
    bool taken[CF_FRAME_SLOTS] = {};
    for (int16_t &p : placed)
        p = -1;
    for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
        int n = v.slots[k] >= 0 ? cfm.slots[v.slots[k]].dspl : 0;
        int at = position_of(g, target[k]);
        if (n < 1 || n > CF_FRAME_SLOTS || at < 0 || placed[n - 1] >= 0)
            continue;
        placed[n - 1] = target[k];
        taken[at] = true;
    }
    for (int k = 0, w = 0; k < CF_FRAME_SLOTS; ++k) {
        if (g.slots[k] < 0 || taken[k])
            continue;
        while (placed[w] >= 0)
            ++w;
        placed[w] = g.slots[k];
    }
    std::memcpy(g.slots, placed, sizeof placed);
    // Then before the first (aspl) or after the last (ajf) slot accepting a value.
    for (bool after : {false, true})
        for (int k = 0; k < CF_FRAME_SLOTS; ++k) {
            if (v.slots[k] < 0 || target[k] < 0)
                continue;
            const CaseSlot &m = cfm.slots[v.slots[k]];
            int32_t value = after ? m.ajf : m.aspl;
            int from = position_of(g, target[k]);
            // For ajf the last accepting slot is searched and the target is one place behind it.
            // Places are looked up afresh for each slot because an earlier move may have changed
            // them.
            int at =
                value > 0 ? position_holding(g, static_cast<SymbolId>(value), false, after) : -1;
            if (at < 0 || at == from)
                continue;
            move_slot(g, from, after ? at + 1 : at);
        }
    return 1;
}

}  // namespace

// 1 when the list names a pattern other than the default A0, else -1 and not 0, so the result must
// be compared with 1. A null list gives -1, and an index without text is skipped.
int cf_has_special_marker(const int16_t *list)
{
    for (int i = 0; list && list[i] >= 0 && i < LIST_READ_MAX; ++i) {
        const char *name = pset_name_text(list[i]);
        if (name && std::strcmp(name, "A0") != 0)
            return 1;
    }
    return -1;
}

// Intersects the patterns allowed for the marker with those allowed by the template key in the
// first pass, or by the frame's first marker in later ones. The result is left in cf_marker_result
// for cf_split_by_marker, so no other match may run in between. It can also change a slot of the
// frame itself.
int cf_marker_matches(SymbolId marker, int16_t key, int frame, FeatureStruct *reading)
{
    cf_marker_result[0] = -1;
    const SymbolId *first = pset_find(0, marker);
    if (!first || frame < 0 || frame >= cfm.frame_count)
        return -1;
    CaseFrame &f = cfm.frames[frame];
    const SymbolId *ml = cf_list(f.marker_list);
    bool first_pass = pass_of(f) == 0;
    const SymbolId *second = first_pass ? pset_find(2, key) : ml ? pset_find(1, ml[0]) : nullptr;
    if (!second)
        return -1;
    if (list_intersect_values(first, second, cf_marker_result, LIST_RESULT_CELLS) < 0) {
        cf_marker_result[0] = -1;
        return -1;
    }
    if (first_pass) {
        int16_t p1 = pattern_index("P1");
        int at = p1 > 0 ? list_find_value(cf_marker_result, p1) : -1;
        if (at >= 0) {
            const SymbolId *jvs = cf_values_of(reading, cf_symbol("JVS"));
            if (!jvs || jvs[0] <= 0) {
                // Without a usable JVS value P1 is taken out by moving the rest down, end mark
                // included. This can empty the list, which then counts as no match.
                for (int i = at; cf_marker_result[i] >= 0; ++i)
                    cf_marker_result[i] = cf_marker_result[i + 1];
            } else if (f.slots[2] >= 0 && sym_name(jvs[0])) {
                // With a JVS value named X, the slot at place 2 gets the single ako value -X. It
                // is written to the frame before the split, so the copies made from it start with
                // it.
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
        const SymbolId *jlog = cf_values_of(reading, cf_symbol("JLOG"));
        if (marker == cf_symbol("P") && jlog &&
            (jlog[0] == cf_symbol("AGT=LOCS") || jlog[0] == cf_symbol("AI=LOCS")) && cfm.p3 > 0) {
            // P3 is added even if the sets do not share it, provided a cell remains for the end
            // mark.
            int n = idseq_length(cf_marker_result);
            if (n < LIST_RESULT_CELLS - 1) {
                cf_marker_result[n] = cfm.p3;
                cf_marker_result[n + 1] = -1;
            }
        }
    }
    return cf_marker_result[0] >= 0 ? 1 : -1;
}

// Makes one copy of the frame for each pattern in cf_marker_result and remaps it by the
// verb-mapping row with that key. Returns the last copy kept, -1 when none was, or -100 when a
// limit is hit.
int cf_split_by_marker(int frame, int sft_given, FeatureNode *sftcsh)
{
    if (frame < 0 || frame >= cfm.frame_count)
        return -100;
    int pass = pass_of(cfm.frames[frame]);
    int last = -1;
    for (int i = 0; cf_marker_result[i] >= 0 && i < LIST_READ_MAX; ++i) {
        int16_t p = cf_marker_result[i];
        int frames_before = cfm.frame_count, slots_before = cfm.slot_count;
        int g = cf_copy_frame(frame, cfm.frames[frame].owner);
        if (g < 0)
            return -100;
        SymbolId markers[LIST_RESULT_CELLS];
        const SymbolId *had = cf_list(cfm.frames[frame].marker_list);
        // Two cells are kept back for p and the end mark. The new marker goes last, so the first
        // value stays that of the first pass, which cf_marker_matches looks up in set 1.
        int n = had ? idseq_copy_n(markers, had, LIST_RESULT_CELLS - 2) : 0;
        markers[n] = p;
        markers[n + 1] = -1;
        if ((cfm.frames[g].marker_list = cf_pool_add_list(markers, -1)) < 0)
            return -100;
        cfm.frames[g].marks[pass] = static_cast<uint8_t>(p);
        int v = -1;
        // The first row with the key wins. With no row the copy is kept with its new marker and
        // its slots as copied.
        for (int r = cfm.first_verbmap; r < cfm.first_english && v < 0; ++r)
            if (cfm.frames[r].key == p)
                v = r;
        int rc = v < 0 ? 1
                       : remap_frame(cfm.frames[g], cfm.frames[frame], cfm.frames[v], pass,
                                     sft_given, sftcsh);
        if (rc == -100)
            return -100;
        if (rc < 0) {
            // The rejected copy and its slots are the last ones in their pools, so resetting both
            // counts removes exactly them.
            cfm.frame_count = frames_before;
            cfm.slot_count = slots_before;
            continue;
        }
        last = g;
    }
    return last;
}

// Runs up to three passes, one per VM value, each working on the frames the pass before left.
// Without a VM attribute the entry stays as it is.
int cf_assign_markers(int entry, int16_t key, FeatureStruct *reading)
{
    const SymbolId *vm = cf_values_of(reading, cf_symbol("VM"));
    if (!vm)
        return 1;
    int passes = 0;
    while (passes < 3 && vm[passes] >= 0)
        ++passes;
    // SFTCSH counts when it holds a chain of valued sub-nodes named by the
    // VM values, the last without sub-nodes.
    FeatureNode *sft = cf_symbol("SFTCSH") >= 0 ? fs_get(reading, cf_symbol("SFTCSH")) : nullptr;
    bool given = sft != nullptr;
    const FeatureNode *chain = sft;
    for (int k = 0; k < passes && given; ++k) {
        chain = fs_list_find(chain->sub, vm[k]);
        given = chain && chain->values && chain->values[0] >= 0;
    }
    // The chain must end exactly at the last VM value; with deeper sub-nodes SFTCSH is ignored in
    // all passes.
    given = given && !chain->sub;
    static int16_t generation[CF_MAX_FRAMES], next[CF_MAX_FRAMES];
    int count = 1;
    generation[0] = cfm.list[entry].frame;
    FeatureNode *node = sft;
    for (int k = 0; k < passes; ++k) {
        // pass_of reads this in both the match and the split, so every way out after this point
        // sets it back to -1; otherwise later calls would take this pass for their own.
        cfm.marker_pass = k;
        if (given)
            node = fs_list_find(node->sub, vm[k]);
        int made = 0;
        for (int i = 0; i < count; ++i) {
            int f = generation[i];
            if (cf_marker_matches(vm[k], key, f, reading) < 0)
                break;
            // One special pattern is enough to split, and then A0, if listed, gets a copy too.
            // With A0 alone the frame goes on without a copy, and SFTCSH is applied to it
            // directly.
            if (cf_has_special_marker(cf_marker_result) == 1) {
                int first = cfm.frame_count;
                if (cf_split_by_marker(f, given, node) == -100) {
                    cfm.marker_pass = -1;
                    return -100;
                }
                // Rejected copies are already gone, so the numbers from first upward are just the
                // kept ones. They go to next because generation is still being read.
                for (int g = first; g < cfm.frame_count; ++g)
                    next[made++] = static_cast<int16_t>(g);
            } else if (given && apply_sftcsh(cfm.frames[f], cfm.frames[f], node, 0) < 0) {
                cfm.marker_pass = -1;
                return -100;
            }
        }
        // If a pass made no copies, the next one works on the same frames again.
        if (made > 0) {
            std::memcpy(generation, next, made * sizeof next[0]);
            count = made;
        }
    }
    cfm.marker_pass = -1;
    if (entry + count >= CF_FRAMELIST_MAX - 1)
        return -100;
    // The run replaces entry itself and whatever followed it: entry 4 with three frames fills 4 to
    // 6 and leaves list_count at 7. Only the frame field is written here.
    cfm.list_count = entry;
    for (int i = 0; i < count; ++i)
        cfm.list[cfm.list_count++].frame = generation[i];
    return 1;
}
