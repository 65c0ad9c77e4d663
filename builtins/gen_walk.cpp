// Generation walk control (where the walk starts and stands, what it does
// after a rule, which rule module it tries next, the end of a rule group)
// and the per-word records of the English sentence with the tables filled
// alongside them.
#include <algorithm>
#include <cstring>

#include "analysis/request_state.h"
#include "builtins/gen_output.h"
#include "builtins/gen_state.h"
#include "builtins/gen_walk.h"
#include "builtins/reading_routines.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/symbols.h"
#include "core/vocab.h"
#include "interpreter/rule_vars.h"

namespace {

// Bounds two different readings: bi_gen_set_walk_step compares the number read from a name with
// it, while bi_gen_set_walk_range compares the symbol id itself.
constexpr int WALK_NUMBER_MAX = 50;
constexpr int CASE_NOTES = 200;
constexpr int CODE_LISTS = 200;
constexpr int CODE_LIST_VALUES = 99;
constexpr int SLOT_RECORDS = 200;
constexpr int SLOT_TEXT_POOL = 2000;
constexpr int SLOT_LINKS = 9;

struct CaseNote {
    std::int16_t flags, a, b, c, d;
};
// The links array has one cell more than SLOT_LINKS so that a full list of nine still ends in -1.
// The text pointer leads into the slot_text pool of the same table, and records filled by one call
// share it.
struct GenSlotRecord {
    std::uint16_t flags;
    const char *text;
    std::int16_t code;
    std::int16_t links[SLOT_LINKS + 1];
};
// Tables that nothing reads; kept as far as the routines' answers need.
struct GenTables {
    // The fill counts for case_notes, code_lists and slot_text live in gen_output, so an index is
    // valid here only while those counts and this table are reset in step.
    CaseNote case_notes[CASE_NOTES];
    const SymbolId *code_lists[CODE_LISTS];
    GenSlotRecord slots[SLOT_RECORDS];
    char slot_text[SLOT_TEXT_POOL];
};
GenTables T;

// An index past the argument count gives a null node and sets *last to -1, so callers may ask for
// optional arguments without testing count first. The walk commands use *last, the symbol
// fs_get_path reports, rather than the node's values.
FeatureNode *arg_node(BuiltinArgs *a, int i, SymbolId *last = nullptr)
{
    SymbolId l = -1;
    FeatureNode *n = i < a->count ? fs_get_path(a->value[i], a->raw[i], &l) : nullptr;
    if (last)
        *last = l;
    return n;
}

// Value lists end in a negative cell, so an empty list also comes back negative. Callers therefore
// test for < 0 and need not tell a missing node from an empty one.
SymbolId first_of(const FeatureNode *n)
{
    return n && n->values ? n->values[0] : static_cast<SymbolId>(-1);
}

// The register of a bound, non-global variable argument, else -1.
int bound_register(BuiltinArgs *a, int i)
{
    if (i >= a->count || a->raw[i][0] == RULE_CONST_KIND)
        return -1;
    int reg = rule_var_index(a->raw[i][0]);
    if (reg < 0)
        return -1;
    // A register counts as unbound only when both items are negative; one non-negative item is
    // enough to return its index.
    const VarRegister &v = var_registers[reg];
    return v.item_a < 0 && v.item_b < 0 ? -1 : reg;
}

// Word w of argument 0: its SourceWord, or none.
SourceWord *word_of(BuiltinArgs *a)
{
    SymbolId w = first_of(arg_node(a, 0));
    // The range test comes before the address is formed, so a word number outside the table gives
    // null just as a missing value does.
    return w >= 0 && w < MAX_SOURCE_WORDS ? &source_word_table.words[w] : nullptr;
}

bool first_is_one(BuiltinArgs *a, int i) { return first_of(arg_node(a, i)) == 1; }

void set_flag(std::int16_t &flags, int bit, bool on)
{
    flags = static_cast<std::int16_t>(on ? flags | bit : flags & ~bit);
}

// Source-word routines: every argument an input, at least `min`.
bool inputs_ok(BuiltinArgs *a, int min) { return a->count == a->n_in && a->n_in >= min; }

}  // namespace

// ---- Walk control ----

std::int32_t bi_gen_set_walk_start(BuiltinArgs *a)
{
    if (a->n_in != 1)
        return BI_FALSE;
    int reg = bound_register(a, 0);
    if (reg < 0)
        return BI_FALSE;
    // The start is taken from item_b, and bi_var_is_walk_start later compares a register's item_a
    // with it.
    gen_driver_state.gen_walk_start = var_registers[reg].item_b;
    return BI_TRUE;
}

std::int32_t bi_gen_set_walk_node(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 1)
        return BI_FALSE;
    int reg = bound_register(a, 0);
    // Moving the walk asks for more than bound_register does: the register's own bound mark must
    // be set as well.
    if (reg < 0 || var_registers[reg].bound == 0)
        return BI_FALSE;
    int item = var_registers[reg].item_b;
    gen_driver_state.df_cursor.current = static_cast<std::int16_t>(item);
    // Register 0 is rebound to the item the cursor has just moved to, so rules that read it see
    // the same node as the walk. In the direction_ej case the pair variables must follow too.
    bind_item_register(0, item);
    if (direction_ej())
        bind_pair_vars(0, item, 'f');
    return BI_TRUE;
}

std::int32_t bi_var_is_walk_start(BuiltinArgs *a)
{
    if (a->n_in != 1)
        return BI_FATAL;
    int reg = bound_register(a, 0);
    if (reg < 0)
        return BI_FATAL;
    return var_registers[reg].item_a == gen_driver_state.gen_walk_start ? BI_TRUE : BI_FALSE;
}

// Both values are worked out and checked before either is stored, so a refused call leaves
// list_switch and module_command as they were.
std::int32_t bi_gen_set_walk_step(BuiltinArgs *a)
{
    SymbolId side = -1, step = -1;
    if (!arg_node(a, 0, &side) || !arg_node(a, 1, &step))
        return BI_FATAL;
    // The test for a negative side comes first so that a missing symbol cannot match a vocab entry
    // that is itself negative.
    if (side < 0 || (side != vocab.F && side != vocab.B && side != vocab.S))
        return BI_FALSE;
    SymbolId module = -1;
    // vocab.N is stored as the symbol itself and not read as a number, so module_command holds
    // either that symbol or a number from 1 to 50.
    if (step >= 0 && step == vocab.N) {
        module = step;
    } else {
        // The name is read as a number; a name without digits reads as 0,
        // which counts as 1.
        int n = step >= 0 ? sym_to_number(step) : -1;
        if (n == 0)
            n = 1;
        // A missing step arrives as -1 and is refused here. A name that reads as 0 has already
        // become 1, 50 is accepted and 51 is not.
        if (n < 1 || n > WALK_NUMBER_MAX)
            return BI_FALSE;
        module = static_cast<SymbolId>(n);
    }
    gen_driver_state.list_switch = side;
    gen_driver_state.module_command = module;
    return BI_TRUE;
}

std::int32_t bi_gen_set_walk_range(BuiltinArgs *a)
{
    SymbolId cmd = -1;
    if (!arg_node(a, 0, &cmd) || cmd < 0)
        return BI_FALSE;
    GenDriverState &d = gen_driver_state;
    // These three commands stand alone: they need no side, and they leave climb_direction and
    // climb_flag at their earlier values.
    if (cmd == vocab.N || cmd == vocab.A || cmd == vocab.R) {
        d.walk_command = cmd;
        return BI_TRUE;
    }
    if (cmd > WALK_NUMBER_MAX)
        return BI_FALSE;
    SymbolId side = -1;
    if (!arg_node(a, 1, &side) || side < 0 || (side != vocab.F && side != vocab.B))
        return BI_FALSE;
    // State is written only after the side has been accepted, so a failed call keeps the previous
    // command and direction together.
    d.walk_command = cmd;
    d.climb_direction = side;
    // Only the presence of a third input matters, since its value is not read. With side B the
    // flag is cleared even when three inputs are given.
    d.climb_flag = side == vocab.F && a->n_in == 3 ? 1 : 0;
    return BI_TRUE;
}

std::int32_t bi_ctrl_end_rule_set(BuiltinArgs *)
{
    // There is no success answer: the flag is set first, and the fatal return then ends the call,
    // so group_end_flag is the only trace that this routine ran.
    gen_driver_state.group_end_flag = 1;
    return BI_FATAL;
}

// ---- Source-word records ----

std::int32_t bi_gen_set_word_genkei(BuiltinArgs *a)
{
    if (!inputs_ok(a, 5))
        return BI_FATAL;
    SourceWord *sw = word_of(a);
    FeatureNode *genkei = arg_node(a, 1), *flag = arg_node(a, 2), *first = arg_node(a, 3),
                *more = arg_node(a, 4);
    if (!sw || !genkei || !flag || !first || !more)
        return BI_FALSE;
    SymbolId head = first_of(first);
    if (head < 0)
        return BI_FALSE;
    // Counts the head and all further values before duplicates are dropped, so the room check
    // below is an upper bound. With head 7 and values 7, 9, 9 it asks for 4 cells and a
    // terminator, while the stored list is 7, 9, -1 and fill grows by 3.
    int count = 1;
    for (const SymbolId *p = more->values; p && *p >= 0; ++p)
        count++;
    // The check stands before the first change to the word, so running out of pool leaves the
    // record untouched.
    if (value_pool.fill + count + 1 > VALUE_POOL_LAST)
        return BI_FATAL;
    SymbolId g = first_of(genkei);
    sw->genkei = g < 0 ? -1 : g;
    set_flag(sw->flags, 0x01, first_of(flag) == 1);
    SymbolId *list = &value_pool.cells[value_pool.fill];
    int n = 0;
    list[n++] = head;
    // The head is already in the list when this starts, so a repeat of it among the further values
    // is dropped too, and the first-seen order is kept.
    for (const SymbolId *p = more->values; p && *p >= 0; ++p)
        if (std::find(list, list + n, *p) == list + n)
            list[n++] = *p;
    list[n++] = -1;
    value_pool.fill += n;
    sw->hinsi = list;
    return BI_TRUE;
}

std::int32_t bi_gen_set_word_codes(BuiltinArgs *a)
{
    if (!inputs_ok(a, 4))
        return BI_FATAL;
    SourceWord *sw = word_of(a);
    FeatureNode *jpos = arg_node(a, 1), *vform = arg_node(a, 2), *flag = arg_node(a, 3);
    if (!sw || !jpos || !vform || !flag)
        return BI_FALSE;
    // std::max turns any negative answer into exactly -1, the mark for no value in these fields.
    sw->vform = std::max<SymbolId>(first_of(jpos), -1);
    sw->usage = std::max<SymbolId>(first_of(vform), -1);
    // The bit is only ever set here; a flag other than 1 leaves an earlier 0x02 in place, unlike
    // bit 0x01 in bi_gen_set_word_genkei.
    if (first_of(flag) == 1)
        sw->flags |= 0x02;
    return BI_TRUE;
}

namespace {

// The member pointer picks which field of the word is written, so the two public setters share
// their checks. A text node without a value stores -1 and still succeeds.
std::int32_t set_word_text(BuiltinArgs *a, SymbolId SourceWord::*field)
{
    if (!inputs_ok(a, 2))
        return BI_FATAL;
    SourceWord *sw = word_of(a);
    FeatureNode *text = arg_node(a, 1);
    if (!sw || !text)
        return -1;
    sw->*field = std::max<SymbolId>(first_of(text), -1);
    return 1;
}

}  // namespace

std::int32_t bi_gen_set_word_text2(BuiltinArgs *a) { return set_word_text(a, &SourceWord::text2); }
std::int32_t bi_gen_set_word_text3(BuiltinArgs *a) { return set_word_text(a, &SourceWord::chosen); }

std::int32_t bi_gen_set_word_cands(BuiltinArgs *a)
{
    if (!inputs_ok(a, 2))
        return BI_FATAL;
    SourceWord *sw = word_of(a);
    if (!sw)
        return BI_FALSE;
    int k = arg_item(a, 1);
    // Without an item there is nothing to collect, and the word keeps whatever cand_run it had. An
    // item without a reading list is different: it resets cand_run to -1.
    if (k < 0)
        return BI_TRUE;
    const std::int16_t *readings = item_reading_list(k);
    if (!readings) {
        sw->cand_run = -1;
        return BI_TRUE;
    }
    GenOutput &g = gen_output;
    // cand_run is the index of the first entry of this word's run in the shared table. The run has
    // no stored length and is ended by a null pointer, so an item whose parts give no candidate
    // points straight at that null.
    sw->cand_run = static_cast<std::int16_t>(g.cand_count);
    for (int i = 0; readings[i] >= 0; ++i) {
        if (!reading_valid(readings[i]))
            continue;
        const std::int16_t *parts = pool_list(chart.lexnodes[readings[i]].parts);
        for (int j = 0; parts && parts[j] >= 0; ++j) {
            if (parts[j] >= chart.part_count)
                continue;
            const FeatureStruct *fs = chart.parts[parts[j]].structure;
            // A part without a CP value gives no candidate. Otherwise its entry is a pool list
            // holding the first CP value, followed by the AKO values if there are any.
            SymbolId cp = first_of(fs ? fs_get(fs, vocab.CP) : nullptr);
            if (cp < 0)
                continue;
            if (g.cand_count >= CAND_TABLE_SIZE) {
                sw->cand_run = -1;
                return BI_FALSE;
            }
            FeatureNode *ako = fs_get(fs, vocab.AKO);
            ValueWriter w;
            vp_begin(&w);
            if (vp_add(&w, cp) != 1)
                return BI_FATAL;
            for (const SymbolId *p = ako ? ako->values : nullptr; p && *p >= 0; ++p)
                if (vp_add(&w, *p) != 1)
                    return BI_FATAL;
            const SymbolId *list = vp_end(&w);
            if (!list)
                return BI_FATAL;
            g.cand_table[g.cand_count++] = list;
        }
    }
    // The closing null needs a slot of its own. With 598 slots, one run starting at 0 can hold at
    // most 597 candidates; a run that fills the table is given up by setting cand_run to -1.
    if (g.cand_count >= CAND_TABLE_SIZE) {
        sw->cand_run = -1;
        return BI_FALSE;
    }
    g.cand_table[g.cand_count++] = nullptr;
    return BI_TRUE;
}

std::int32_t bi_gen_set_word_flag4(BuiltinArgs *a)
{
    if (!inputs_ok(a, 2))
        return BI_FATAL;
    // Unlike the other flag setters, this one works on the whole list in argument 0 and not just
    // on its first word.
    FeatureNode *words = arg_node(a, 0);
    if (!words)
        return BI_FALSE;
    FeatureNode *flag = arg_node(a, 1);
    // A missing flag node means on, while a node whose first value is not 1 clears the bit.
    bool on = !flag || first_of(flag) == 1;
    for (const SymbolId *p = words->values; p && *p >= 0; ++p) {
        // A word number past the table stops the loop, and words listed before it keep the change
        // already made.
        if (*p >= MAX_SOURCE_WORDS)
            return BI_FALSE;
        set_flag(source_word_table.words[*p].flags, 0x04, on);
    }
    return BI_TRUE;
}

std::int32_t bi_gen_set_word_flag8(BuiltinArgs *a)
{
    if (!inputs_ok(a, 2))
        return BI_FATAL;
    SourceWord *sw = word_of(a);
    if (!sw || !arg_node(a, 1))
        return BI_FALSE;
    sw->flags |= 0x08;
    // Bit 0x08 records that the second argument was there at all, and 0x10 that its first value
    // was 1. Neither bit is cleared here.
    if (first_is_one(a, 1))
        sw->flags |= 0x10;
    return BI_TRUE;
}

std::int32_t bi_gen_set_word_flag20(BuiltinArgs *a)
{
    if (!inputs_ok(a, 2))
        return BI_FATAL;
    SourceWord *sw = word_of(a);
    if (!sw)
        return BI_FALSE;
    // Another value, or none, is no failure: the call succeeds and the bit stays as it was.
    if (first_is_one(a, 1))
        sw->flags |= 0x20;
    return BI_TRUE;
}

std::int32_t bi_gen_set_word_flag40(BuiltinArgs *a)
{
    if (!inputs_ok(a, 1))
        return BI_FATAL;
    SourceWord *sw = word_of(a);
    if (!sw)
        return BI_FALSE;
    sw->flags |= 0x40;
    return BI_TRUE;
}

// ---- Tables that nothing reads ----

std::int32_t bi_gen_add_case_note(BuiltinArgs *a)
{
    GenOutput &g = gen_output;
    if (g.case_note_count >= CASE_NOTES)
        return BI_FATAL;
    SymbolId v[6];
    // Arguments that were not passed read as -1, so the loop can run to six whatever the count is.
    // Only values 0, 1 and 4 are required; the rest may be stored as -1.
    for (int i = 0; i < 6; ++i)
        v[i] = first_of(arg_node(a, i));
    if (v[0] < 0 || v[1] < 0 || v[4] < 0)
        return BI_FALSE;
    CaseNote &n = T.case_notes[g.case_note_count++];
    // The two bits are independent, so a note with both symbols gets 6. The v[5] >= 0 test keeps a
    // missing value from matching a negative vocab.PAR.
    n.flags = static_cast<std::int16_t>((v[4] == vocab.OB ? 2 : 0) |
                                        (v[5] >= 0 && v[5] == vocab.PAR ? 4 : 0));
    n.a = v[0];
    n.b = v[1];
    n.c = v[2];
    n.d = v[3];
    return BI_TRUE;
}

std::int32_t bi_gen_add_code_list(BuiltinArgs *a)
{
    if (!inputs_ok(a, 2))
        return BI_FATAL;
    GenOutput &g = gen_output;
    if (g.code_list_count >= CODE_LISTS)
        return BI_FATAL;
    SymbolId code = first_of(arg_node(a, 0));
    if (code < 0 || code > 255)
        return BI_FALSE;
    FeatureNode *values = arg_node(a, 1);
    if (!values)
        return BI_FALSE;
    SymbolId distinct[CODE_LIST_VALUES + 1];
    int n = 0;
    for (const SymbolId *p = values ? values->values : nullptr; p && *p >= 0; ++p) {
        if (std::find(distinct, distinct + n, *p) != distinct + n)
            continue;
        // Repeats have been skipped by now, so the limit counts distinct values: the hundredth
        // distinct one is fatal, however often the earlier ones recur.
        if (n >= CODE_LIST_VALUES)
            return BI_FATAL;
        distinct[n++] = *p;
    }
    std::sort(distinct, distinct + n);
    if (value_pool.fill + n + 2 > VALUE_POOL_LAST)
        return BI_FATAL;
    // The pool list is the code, the sorted distinct values and -1. Code 12 with values 5, 3, 5
    // gives 12, 3, 5, -1, which is n + 2 = 4 cells for n = 2.
    SymbolId *list = &value_pool.cells[value_pool.fill];
    list[0] = code;
    std::copy(distinct, distinct + n, list + 1);
    list[n + 1] = -1;
    value_pool.fill += n + 2;
    T.code_lists[g.code_list_count++] = list;
    return BI_TRUE;
}

std::int32_t bi_gen_set_slot_record(BuiltinArgs *a)
{
    if (!inputs_ok(a, 3))
        return BI_FATAL;
    FeatureNode *records = arg_node(a, 0);
    SymbolId w = first_of(records);
    if (w < 0 || w >= SLOT_RECORDS || !arg_node(a, 1))
        return BI_FALSE;
    GenOutput &g = gen_output;
    SymbolId name = first_of(arg_node(a, 1));
    // Only a plain name can be copied as text, so a compound symbol is refused. A missing name is
    // allowed and is stored as an empty string.
    if (name >= 0 && sym_parts(name))
        return BI_FALSE;
    const char *text = name >= 0 ? sym_name(name) : nullptr;
    int len = text ? static_cast<int>(std::strlen(text)) : 0;
    if (g.slot_text_fill + len + 1 > SLOT_TEXT_POOL)
        return BI_FALSE;
    char *at = T.slot_text + g.slot_text_fill;
    if (len)
        std::memcpy(at, text, len);
    at[len] = 0;
    g.slot_text_fill += len + 1;
    SymbolId code = first_of(arg_node(a, 2));
    if (code < 0)
        return BI_FALSE;
    GenSlotRecord &r = T.slots[w];
    r.text = at;
    r.code = code;
    int n = 0;
    for (int i = 3; i < a->n_in; ++i) {
        FeatureNode *links = arg_node(a, i);
        // Stopping at SLOT_LINKS leaves the last cell free for -1. Links beyond nine distinct ones
        // are dropped without failing the call.
        for (const SymbolId *p = links ? links->values : nullptr; p && *p >= 0 && n < SLOT_LINKS;
             ++p)
            if (std::find(r.links, r.links + n, *p) == r.links + n) {
                r.links[n++] = *p;
                r.flags |= 0x04;
            }
    }
    r.links[n] = -1;
    // The remaining records listed in argument 0 receive the same text pointer, code and links as
    // the first. The values pointer is known to be set because the first value was read from it.
    // Numbers past the table are skipped here, whereas a bad first number fails the call.
    for (const SymbolId *p = records->values + 1; *p >= 0; ++p) {
        if (*p >= SLOT_RECORDS)
            continue;
        GenSlotRecord &o = T.slots[*p];
        o.text = r.text;
        o.code = r.code;
        std::copy(r.links, r.links + n + 1, o.links);
        if (n)
            o.flags |= 0x04;
    }
    return BI_TRUE;
}

namespace {

// Slots 289..291: set (1) or clear (0) `bits` on each listed record; `always`
// is set in every case.
std::int32_t set_slot_flags(BuiltinArgs *a, std::uint16_t bits, std::uint16_t always)
{
    if (a->count != 2 || a->n_in != 2)
        return BI_FATAL;
    FeatureNode *records = arg_node(a, 0);
    SymbolId v = first_of(arg_node(a, 1));
    // Anything but 0 or 1 is refused before a record is touched.
    if (!records || (v != 0 && v != 1))
        return -1;
    for (const SymbolId *p = records->values; p && *p >= 0; ++p) {
        if (*p >= SLOT_RECORDS)
            return -1;
        GenSlotRecord &r = T.slots[*p];
        r.flags = static_cast<std::uint16_t>((v == 1 ? r.flags | bits : r.flags & ~bits) | always);
    }
    return 1;
}

}  // namespace

std::int32_t bi_gen_set_slot_flag40(BuiltinArgs *a) { return set_slot_flags(a, 0x40, 0); }
std::int32_t bi_gen_set_slot_flag08(BuiltinArgs *a) { return set_slot_flags(a, 0x08, 0); }
// With these masks a 1 sets both bits, and a 0 clears 0x20 but still sets 0x10: a record holding
// 0x20 ends with 0x30 or 0x10 respectively.
std::int32_t bi_gen_set_slot_flag30(BuiltinArgs *a) { return set_slot_flags(a, 0x20, 0x10); }

// Zeroing gives null text and list pointers and clear flags. The counts kept in gen_output are not
// touched by this call.
void gen_walk_tables_reset() { std::memset(&T, 0, sizeof T); }
