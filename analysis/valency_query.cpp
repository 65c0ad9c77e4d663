// Valency queries over the case frames of the sentence.
#include "analysis/valency_query.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "analysis/case_frame.h"
#include "analysis/list_helpers.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "interpreter/bi_args.h"
#include "interpreter/rule_vars.h"

// Shared symbol ids of the columns, forms and roles, with the form table. The two load functions
// fill it, and the matches and fetches below read it.
ValencyQueryModule vq;

namespace {

// The position here is the column number, counted from 1: ROWID is 1 and IDHIT is 31. The order
// must therefore agree with the EC_ constants.
const char *const english_names[] = {
    "ROWID",  "ECAT",   "PX",   "HPX1", "HPX2",    "EDOREN", "VP",    "VOICE",
    "LTENSE", "GCP",    "POS",  "HIT",  "HITLEV",  "ORIGS",  "PSPL",  "AKO",
    "PARG",   "GMCASE", "CASE", "XPOS", "GRMCASE", "DSPL",   "SPL",   "NUMBER",
    "WASPL",  "WAJF",   "ASPL", "AJF",  "AF",      "TRANS",  "IDHIT",
};
// Numbered like the English names: ROWID is column 1 and PDSID column 30, in agreement with the
// JC_ constants.
const char *const japanese_names[] = {
    "ROWID", "SAT",  "0JMAPS", "JCAT", "POSN",   "POSCSH",  "PL1",   "PL2",  "PL3",    "0VKO",
    "DIROB", "HIT",  "FSHIFT", "POS",  "CSH",    "AKO",     "SJCAT", "SF",   "CASE",   "XPOS",
    "POSP",  "NEGP", "IHIT",   "SHIT", "JIDIOM", "JORGSPL", "SAKO",  "OCSH", "GAPCON", "PDSID",
};
// The position is the role number that verb_patterns uses, so 0 is SUB and 2 is DOB.
const char *const role_names[CASE_ROLES] = {"SUB", "IOB", "DOB", "PREP", "COMP", "CONJ"};
// load_english_column_ids uses these positions as plain numbers when it fills form_ok, so a form
// put in the middle would shift its rules.
const char *const form_names[] = {
    "SUBST", "NOUN", "PRON", "IT", "SELF",    "INF",  "TOINF", "TOBE", "GER",
    "ING",   "EN",   "ADJ",  "WH", "WHTOINF", "THAT", "FIN",   "ADV",
};

// Roles of the verb patterns 1 to 12 in role order (columns); 13 to 15 none.
const int8_t verb_patterns[VERB_PATTERNS + 1][5] = {
    {-1},          {0, -1},       {0, 4, -1},       {0, 3, -1},    {0, 1, 4, -1},
    {0, 5, -1},    {0, 3, 4, -1}, {0, 2, -1},       {0, 1, 2, -1}, {0, 2, 3, -1},
    {0, 2, 5, -1}, {0, 2, 4, -1}, {0, 1, 2, 4, -1}, {-1},          {-1},
    {-1},
};

int intern(const char *name, SymbolId *out) { return sym_intern(name, out) < 0 ? -100 : 1; }

SymbolId lookup(const char *name)
{
    SymbolId id = -1;
    sym_lookup(name, &id);
    return id;
}

// A null list means that the query does not name the column, and a list starting with -1 that it
// names it with no value. Both count as no condition here; only the PSPL and PARG tests tell them
// apart.
bool present(const SymbolId *q) { return q && q[0] >= 0; }

bool in_list(const SymbolId *q, SymbolId v) { return list_find_value(q, v) >= 0; }

// A caller that wants only the verdict passes a null output, and nothing is written.
void put_one(ValencyOutput *out, int col, SymbolId v)
{
    if (!out)
        return;
    out->values[col][0] = v;
    out->values[col][1] = -1;
}

// "in list": 1 pass, -1 fail; no condition passes.
int rule_in(const ValencyQuery &q, int col, SymbolId v, ValencyOutput *out, bool output = true)
{
    // A column without a condition passes and writes nothing, so its match output stays as
    // clear_columns left it.
    if (!present(q[col]))
        return 1;
    if (!in_list(q[col], v))
        return -1;
    if (output)
        put_one(out, col, v);
    return 1;
}

int rule_intersect(const ValencyQuery &q, int col, int32_t field, ValencyOutput *out,
                   bool none_fails)
{
    if (!present(q[col]))
        return 1;
    const SymbolId *l = cf_list(field);
    // With no list in the frame the caller decides: the condition fails when none_fails is set and
    // otherwise passes with no output.
    if (!l)
        return none_fails ? -1 : 1;
    // The intersection needs somewhere to write even when the caller wants no output.
    SymbolId tmp[LIST_RESULT_CELLS];
    SymbolId *dst = out ? out->values[col] : tmp;
    return list_intersect_values(l, q[col], dst, LIST_RESULT_CELLS) < 0 ? -1 : 1;
}

// -100 passes, -1 (or 0 where none_value is 0) fails, else intersect.
int rule_guarded(const ValencyQuery &q, int col, int32_t field, int none_value, ValencyOutput *out)
{
    if (!present(q[col]) || field == -100)
        return 1;
    if (field == none_value)
        return -1;
    return rule_intersect(q, col, field, out, true);
}

// Like rule_guarded, -100 passes untested, but the field that fails is -1 and the list is filtered
// by prefix instead of intersected.
int rule_prefix(const ValencyQuery &q, int col, int32_t field, ValencyOutput *out)
{
    if (!present(q[col]) || field == -100)
        return 1;
    if (field == -1)
        return -1;
    SymbolId tmp[LIST_RESULT_CELLS];
    return list_keep_prefixed(cf_list(field), out ? out->values[col] : tmp, q[col]) < 0 ? -1 : 1;
}

// "bit": -1 no test, 1 set, any other value clear.
int rule_bit(const ValencyQuery &q, int col, int flags, int bit)
{
    if (!present(q[col]) || q[col][0] == -1)
        return 1;
    // With flags 6, bit 1 is set, so the query value 1 passes and 0 fails; bit 3 is clear, so 0
    // passes and 1 fails. Only the first query value is looked at.
    bool set = (flags >> bit) & 1;
    SymbolId one = 1;
    return (q[col][0] == one) == set ? 1 : -1;
}

// An entry is an index into cfm.list, which leads to the frame. An entry whose frame is negative
// closes a run and has no frame to give.
const CaseFrame *entry_frame(int entry)
{
    if (entry < 0 || entry >= cfm.list_count || cfm.list[entry].frame < 0)
        return nullptr;
    return &cfm.frames[cfm.list[entry].frame];
}

// Null for a bad entry, a slot number out of range or a position that the frame leaves empty, so
// callers need just one test.
const CaseSlot *entry_slot(int entry, int slot)
{
    const CaseFrame *f = entry_frame(entry);
    if (!f || slot < 0 || slot >= CF_FRAME_SLOTS || f->slots[slot] < 0)
        return nullptr;
    return &cfm.slots[f->slots[slot]];
}

// Ids that are still -1 are passed over, so an unset form cannot match a value of -1.
int form_index(SymbolId v)
{
    for (int i = 0; i < VQ_FORMS; ++i)
        if (vq.forms[i] >= 0 && vq.forms[i] == v)
            return i;
    return -1;
}

// Empties the match output of the columns from..to, so that a column the
// match leaves alone holds nothing from an earlier entry or slot.
void clear_columns(ValencyOutput *out, int from, int to)
{
    // A null output ends the loop at once, which lets callers clear without a test of their own.
    for (int c = from; out && c <= to; ++c)
        out->values[c][0] = -1;
}

}  // namespace

void vq_reset_module()
{
    // Id 0 counts as a value in the queries, so after the zero fill the id tables are set to -1,
    // meaning "not loaded".
    std::memset(&vq, 0, sizeof vq);
    for (SymbolId &id : vq.english)
        id = -1;
    for (SymbolId &id : vq.japanese)
        id = -1;
    for (SymbolId &id : vq.forms)
        id = -1;
    for (SymbolId &id : vq.roles)
        id = -1;
}

// Gives the role of the k-th argument of a verb pattern, with k counted from 1. Pattern 9 holds
// roles 0, 2 and 3, so k = 2 gives 2, which is DOB, and k = 4 gives -1.
int case_nth_open_slot(int pattern, int k)
{
    if (pattern < 1 || pattern > VERB_PATTERNS || k < 1 || k > 5)
        return -1;
    // The loop must stop at the -1, because the cells behind it are filled with 0, which would
    // read as SUB.
    for (int i = 0; i < 5 && verb_patterns[pattern][i] >= 0; ++i)
        if (i == k - 1)
            return verb_patterns[pattern][i];
    return -1;
}

int load_english_column_ids()
{
    // Starting from -1 leaves column 0, which no name takes, and the columns after a failed intern
    // marked as not loaded.
    for (SymbolId &id : vq.english)
        id = -1;
    int n = 1;
    for (const char *name : english_names)
        if (intern(name, &vq.english[n++]) < 0)
            return -100;
    for (auto [name, id] : {std::pair{"IAKO", &vq.iako},
                            {"IDIOM", &vq.idiom},
                            {"HPARG", &vq.hparg},
                            {"HAKO", &vq.hako},
                            {"GMCASE", &vq.gmcase},
                            {"IDHIT", &vq.idhit}})
        if (intern(name, id) < 0)
            return -100;
    // Columns 32 to 34: the idiom bit, the argument type and AKO again.
    vq.english[EC_BIT4] = vq.idiom;
    vq.english[EC_HPARG] = vq.hparg;
    vq.english[EC_HAKO] = vq.hako;
    for (int i = 0; i < CASE_ROLES; ++i)
        if (intern(role_names[i], &vq.roles[i]) < 0)
            return -100;
    // Forms and which query form satisfies which slot form.
    std::memset(vq.form_ok, 0, sizeof vq.form_ok);
    // form_ok is indexed by the query's form first and the slot's form second. Each form satisfies
    // itself; the entries below are one-way, so IT in a query fits a PRON slot but PRON does not
    // fit an IT slot.
    int nf = 0;
    for (const char *name : form_names) {
        if (intern(name, &vq.forms[nf]) < 0)
            return -100;
        vq.form_ok[nf][nf] = 1;
        ++nf;
    }
    for (int q : {1, 2, 3, 4})
        vq.form_ok[q][0] = 1;  // NOUN PRON IT SELF satisfy SUBST
    vq.form_ok[3][2] = 1;      // IT satisfies PRON
    vq.form_ok[4][1] = 1;      // SELF satisfies NOUN
    vq.form_ok[7][6] = 1;      // TOBE satisfies TOINF
    vq.form_ok[9][8] = 1;      // ING satisfies GER
    std::memset(vq.frame_marks, 0, sizeof vq.frame_marks);
    for (int r : {1, 2, 8})
        vq.frame_marks[r][0] = vq.frame_marks[r][1] = 1;
    vq.frame_marks[5][0] = vq.frame_marks[6][0] = 1;
    vq.frame_marks[7][3] = 1;
    for (int r = 9; r <= 16; ++r)
        vq.frame_marks[r][0] = 1;
    return 1;
}

int load_japanese_column_ids()
{
    for (SymbolId &id : vq.japanese)
        id = -1;
    int n = 1;
    for (const char *name : japanese_names)
        if (intern(name, &vq.japanese[n++]) < 0)
            return -100;
    // IPL1 is no column and is kept apart; its result, 1 or -100, becomes the answer of the load.
    return intern("IPL1", &vq.ipl1);
}

// Tests the conditions on the row in turn and gives up at the first that fails, so the output is
// of use only when the answer is 1. Slot columns are left to vtbl_match_english_slot.
int vtbl_match_english_row(int entry, const ValencyQuery &q, ValencyOutput *out)
{
    clear_columns(out, EC_ROWID, EC_POS);
    const CaseFrame *f = entry_frame(entry);
    // Bit 0 marks a row that is still in play; frames_filter_var keeps readings by the same bit.
    if (!f || !(f->flags & 1))
        return -1;
    int frame = cfm.list[entry].frame;
    // The row number is tested but not put in the output, since the fetch takes it from the entry
    // itself.
    if (rule_in(q, EC_ROWID, static_cast<SymbolId>(frame), out, false) < 0 ||
        rule_in(q, EC_ECAT, f->category, out) < 0 || rule_bit(q, EC_PX, f->flags, 1) < 0 ||
        rule_bit(q, EC_HPX1, f->flags, 2) < 0 || rule_bit(q, EC_HPX2, f->flags, 3) < 0 ||
        rule_bit(q, EC_EDOREN, f->flags, 4) < 0 || rule_in(q, EC_VP, f->key, out) < 0 ||
        rule_intersect(q, EC_VOICE, f->voice, out, true) < 0 ||
        rule_intersect(q, EC_LTENSE, f->tense, out, true) < 0)
        return -1;
    // GCP tests the frame's verb-pattern number, which its fetch gives too.
    if (present(q[EC_GCP]) &&
        rule_in(q, EC_GCP, static_cast<SymbolId>(sym_from_number(f->pattern)), out) < 0)
        return -1;
    return 1;
}

// Matches one filled slot of an entry; an empty position fails even without conditions. It clears
// only its own columns, so the output of the row match before it is kept.
int vtbl_match_english_slot(int entry, int slot, const ValencyQuery &q, ValencyOutput *out)
{
    clear_columns(out, EC_HIT, VQ_COLUMNS - 1);
    const CaseSlot *s = entry_slot(entry, slot);
    if (!s)
        return -1;
    SymbolId atn = lookup("@N");
    if (rule_bit(q, EC_HIT, s->flags, 1) < 0 || rule_bit(q, EC_HITLEV, s->flags, 2) < 0 ||
        rule_bit(q, EC_IDHIT, s->flags, 3) < 0 || rule_bit(q, EC_BIT4, s->flags, 4) < 0 ||
        rule_in(q, EC_ORIGS, static_cast<SymbolId>(sym_from_number(s->pos)), out) < 0 ||
        rule_intersect(q, EC_TRANS, s->trans, out, true) < 0)
        return -1;
    // A list that is named but empty, or one that starts with "@N", asks for a slot without a PSPL
    // list. Any other list must share a value with the slot's.
    if (q[EC_PSPL]) {
        if (q[EC_PSPL][0] < 0 || q[EC_PSPL][0] == atn) {
            if (s->pspl != 0)
                return -1;
            if (q[EC_PSPL][0] == atn)
                put_one(out, EC_PSPL, 0);
        } else if (rule_intersect(q, EC_PSPL, s->pspl, out, true) < 0) {
            return -1;
        }
    }
    // A slot without an AKO list passes whatever the query asks, and the output then stays empty.
    if (present(q[EC_AKO]) && cf_list(s->ako)) {
        SymbolId tmp[LIST_RESULT_CELLS];
        if (list_drop_prefixed(cf_list(s->ako), q[EC_AKO], out ? out->values[EC_AKO] : tmp) < 0)
            return -1;
    }
    // As for PSPL, an empty list or "@N" asks for a slot without an argument form; any other list
    // needs a slot that has one.
    if (q[EC_PARG]) {
        if (q[EC_PARG][0] < 0 || q[EC_PARG][0] == atn) {
            if (s->parg != 0)
                return -1;
        } else {
            if (s->parg == 0)
                return -1;
            int sf = form_index(s->parg);
            bool ok = false;
            for (int i = 0; q[EC_PARG][i] >= 0 && i < LIST_READ_MAX && !ok; ++i) {
                int qf = form_index(q[EC_PARG][i]);
                // A slot form outside the form table must equal the query value. Otherwise form_ok
                // decides: slot form GER accepts ING, while slot form ING does not accept GER.
                ok = sf < 0 ? q[EC_PARG][i] == s->parg : (qf >= 0 && vq.form_ok[qf][sf]);
            }
            if (!ok)
                return -1;
            // The output is the slot's own form, not the query form that satisfied it.
            put_one(out, EC_PARG, s->parg);
        }
    }
    if (present(q[EC_GMCASE])) {
        // Slots are loaded with role -1, so a GMCASE condition fails until the slot has been given
        // a role. The output is the query's own value at the place found.
        int at = s->role >= 0 ? list_slot_position(q[EC_GMCASE], s->role) : -1;
        if (at < 0)
            return -1;
        put_one(out, EC_GMCASE, q[EC_GMCASE][at]);
    }
    if (rule_in(q, EC_CASE, s->case_marker, out) < 0 ||
        rule_intersect(q, EC_GRMCASE, s->grmcase, out, true) < 0)
        return -1;
    return 1;
}

// Tests the conditions on a Japanese row. The owner's PDSID is tested first and needs var, the
// rule variable whose readings hold the entry.
int vtbl_match_japanese_row(int entry, int var, const ValencyQuery &q, ValencyOutput *out)
{
    // The row columns do not lie together in the numbering, so three ranges are cleared and the
    // slot columns between them are left to the slot match.
    clear_columns(out, JC_ROWID, JC_DIROB);
    clear_columns(out, JC_POSP, JC_NEGP);
    clear_columns(out, JC_PDSID, VQ_COLUMNS - 1);
    if (present(q[JC_PDSID])) {
        // A reading set in vq_pdsid_reading takes the place of the search. When that search finds
        // no owner it gives 1, and the condition is then tested against 1.
        int pdsid =
            vq_pdsid_reading >= 0 ? reading_pdsid(vq_pdsid_reading) : frame_owner_pdsid(var, entry);
        if (pdsid < 0 || !in_list(q[JC_PDSID], static_cast<SymbolId>(pdsid)))
            return -1;
        put_one(out, JC_PDSID, static_cast<SymbolId>(pdsid));
    }
    const CaseFrame *f = entry_frame(entry);
    if (!f || !(f->flags & 1))
        return -1;
    int frame = cfm.list[entry].frame;
    if (rule_in(q, JC_ROWID, static_cast<SymbolId>(frame), out) < 0 ||
        rule_bit(q, JC_SAT, f->flags, 1) < 0 || rule_bit(q, JC_POSP, f->flags, 2) < 0 ||
        rule_bit(q, JC_NEGP, f->flags, 3) < 0 || rule_in(q, JC_0JMAPS, f->key, out) < 0 ||
        rule_in(q, JC_JCAT, f->category, out) < 0 ||
        rule_in(q, JC_POSN, static_cast<SymbolId>(sym_from_number(f->voice)), out) < 0 ||
        rule_prefix(q, JC_POSCSH, f->pattern, out) < 0)
        return -1;
    for (int k = 0; k < 3; ++k) {
        const SymbolId *ql = q[JC_PL1 + k];
        if (!present(ql))
            continue;
        // A mark below 1 means that the row has none at this place, which fails a query that names
        // the column.
        if (f->marks[k] < 1)
            return -1;
        int at = list_find_fixed_name(ql, f->marks[k]);
        if (at < 0)
            return -1;
        // The output is the query's own symbol, not the number held in the row.
        put_one(out, JC_PL1 + k, ql[at]);
    }
    if (rule_prefix(q, JC_0VKO, f->name_list, out) < 0 ||
        rule_guarded(q, JC_DIROB, f->dirob, -1, out) < 0)
        return -1;
    return 1;
}

// Tests one filled slot. Japanese slots use the same fields as English ones under other column
// names: CSH is in pspl, SJCAT in trans, SF in grmcase, SAKO in aspl and OCSH in ajf.
int vtbl_match_japanese_slot(int entry, int slot, const ValencyQuery &q, ValencyOutput *out)
{
    clear_columns(out, JC_HIT, JC_XPOS);
    clear_columns(out, JC_IHIT, JC_GAPCON);
    const CaseSlot *s = entry_slot(entry, slot);
    if (!s)
        return -1;
    // Each pair is a column and the flag bit it tests.
    static const int bits[][2] = {{JC_HIT, 1},  {JC_FSHIFT, 2}, {JC_IHIT, 3},
                                  {JC_SHIT, 4}, {JC_JIDIOM, 5}, {JC_GAPCON, 6}};
    for (const auto &b : bits)
        if (rule_bit(q, b[0], s->flags, b[1]) < 0)
            return -1;
    if (rule_in(q, JC_POS, static_cast<SymbolId>(sym_from_number(s->pos)), out) < 0 ||
        rule_guarded(q, JC_CSH, s->pspl, 0, out) < 0)
        return -1;
    if (present(q[JC_AKO])) {
        SymbolId tmp[LIST_RESULT_CELLS];
        SymbolId *dst = out ? out->values[JC_AKO] : tmp;
        // The slot's AKO list is filtered by the query when there is one. Without it the aspl list
        // is tried the opposite way, keeping what the query names. With neither list the slot
        // passes and the output is the query itself.
        if (cf_list(s->ako)) {
            if (list_drop_prefixed(cf_list(s->ako), q[JC_AKO], dst) < 0)
                return -1;
        } else if (cf_list(s->aspl)) {
            if (list_keep_prefixed(cf_list(s->aspl), dst, q[JC_AKO]) < 0)
                return -1;
        } else {
            idseq_copy(dst, q[JC_AKO]);
        }
    }
    // In these slot fields 0 means "no list" and fails a condition, while -100 passes it untested.
    if (rule_guarded(q, JC_SJCAT, s->trans, 0, out) < 0 ||
        rule_guarded(q, JC_SF, s->grmcase, 0, out) < 0 ||
        rule_in(q, JC_CASE, s->case_marker, out) < 0 ||
        rule_in(q, JC_XPOS, static_cast<SymbolId>(slot), out) < 0 ||
        rule_guarded(q, JC_JORGSPL, s->dspl, 0, out) < 0 ||
        rule_guarded(q, JC_SAKO, s->aspl, 0, out) < 0 ||
        rule_guarded(q, JC_OCSH, s->ajf, 0, out) < 0)
        return -1;
    return 1;
}

namespace {

// The constituent of a rule variable, or -1.
int var_item(int var)
{
    // Register number 100 is turned away even if it lies within the register array. An item
    // without readings counts as no constituent, so callers can use the readings offset at once.
    int reg = rule_var_index(var);
    if (reg < 0 || reg == 100 || reg >= VAR_REGISTERS)
        return -1;
    int item = var_registers[reg].item_b;
    if (item < 0 || item >= chart.item_count || chart.items[item].readings < 0)
        return -1;
    return item;
}

}  // namespace

// Collects the entries of all readings of the constituent. The values are indexes into cfm.list,
// not frame numbers, as the match and fetch functions expect.
int frames_of_var(int var, int16_t *out, int size)
{
    int item = var_item(var);
    if (item < 0)
        return -1;
    int n = 0;
    for (int32_t p = chart.items[item].readings; p < value_pool.fill && value_pool.cells[p] >= 0;
         ++p) {
        int r = value_pool.cells[p];
        if (r >= chart.lexnode_count)
            continue;
        // A reading's entries are one run in cfm.list that starts at its frame_link and ends at a
        // negative frame.
        for (int e = chart.lexnodes[r].frame_link;
             e >= 0 && e < cfm.list_count && cfm.list[e].frame >= 0; ++e) {
            // At most size - 2 entries fit: with size 10 a ninth entry ends the call with -1. That
            // is also the answer for no constituent, so out may be read only after a 1.
            if (n >= size - 2)
                return -1;
            out[n++] = static_cast<int16_t>(e);
        }
    }
    out[n] = -1;
    return 1;
}

// Drops the readings whose frames have all lost bit 0. A reading that has no frames at all is
// kept. The answer is 1 even if the list ends up empty.
int frames_filter_var(int var)
{
    int item = var_item(var);
    if (item < 0)
        return -1;
    SymbolId *list = value_pool.cells + chart.items[item].readings;
    // The list is packed in place; w cannot pass i, so no cell is overwritten before it has been
    // read.
    int w = 0;
    for (int i = 0; list[i] >= 0; ++i) {
        int r = list[i];
        bool keep = true;
        int e = r < chart.lexnode_count ? chart.lexnodes[r].frame_link : -1;
        if (e >= 0) {
            keep = false;
            for (; e < cfm.list_count && cfm.list[e].frame >= 0; ++e)
                if (cfm.frames[cfm.list[e].frame].flags & 1)
                    keep = true;
        }
        if (keep)
            list[w++] = list[i];
    }
    list[w] = -1;
    return 1;
}

// While this is 0 or more, the Japanese row match takes the PDSID from that reading instead of
// from the owner of the entry. With -1 the owner is searched.
int vq_pdsid_reading = -1;

// Gives -1 for a bad index, a reading without a structure or a structure without the feature, so
// callers need only test the sign.
int reading_pdsid(int reading)
{
    SymbolId pdsid = lookup("PDSID");
    if (reading < 0 || reading >= chart.lexnode_count || pdsid < 0 ||
        !chart.lexnodes[reading].structure)
        return -1;
    FeatureNode *n = fs_get(chart.lexnodes[reading].structure, pdsid);
    return n && n->values && n->values[0] >= 0 ? n->values[0] : -1;
}

// Finds the reading of var whose run of entries holds this entry and gives its PDSID, or -1 if
// that reading has none. Without a constituent or an owning reading the answer is 1.
int frame_owner_pdsid(int var, int entry)
{
    int item = var_item(var);
    if (item < 0)
        return 1;
    SymbolId pdsid = lookup("PDSID");
    for (int32_t p = chart.items[item].readings; p < value_pool.fill && value_pool.cells[p] >= 0;
         ++p) {
        int r = value_pool.cells[p];
        if (r >= chart.lexnode_count)
            continue;
        int e = chart.lexnodes[r].frame_link;
        if (e < 0 || entry < e)
            continue;
        int end = e;
        // A run that starts at 5 and has three frames ends at 8, so entries 5, 6 and 7 belong to
        // it and 8 is its closing entry.
        while (end < cfm.list_count && cfm.list[end].frame >= 0)
            ++end;
        if (entry >= end)
            continue;
        FeatureNode *n = chart.lexnodes[r].structure && pdsid >= 0
                             ? fs_get(chart.lexnodes[r].structure, pdsid)
                             : nullptr;
        // The first reading whose run holds the entry decides; later readings are not tried.
        return n && n->values && n->values[0] >= 0 ? n->values[0] : -1;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Fetching the values of a match and writing them to the outputs.

void vq_results_clear(ValencyResults *results)
{
    // Results gather over many fetches, so they must be emptied before the first fetch of a query.
    for (auto &list : results->values)
        list[0] = -1;
}

namespace {

// Each value is kept once per column, so fetching several entries builds a union. Negative values
// are dropped, which lets callers pass an unset field. ROWID has an add routine of its own.
void add_value(ValencyResults *r, int col, SymbolId v)
{
    if (v < 0)
        return;
    if (col == EC_ROWID)
        list_add_unique_1000(r->values[col], v);
    else
        list_add_unique(r->values[col], v);
}

void add_number(ValencyResults *r, int col, long n)
{
    // Numbers outside 0 to 999 give no value and no error.
    if (n >= 0 && n <= 999)
        add_value(r, col, static_cast<SymbolId>(sym_from_number(static_cast<int>(n))));
}

void add_bit(ValencyResults *r, int col, int flags, int bit)
{
    // Gives the number 0 or 1, so a column may hold both after entries that differ in the bit.
    add_number(r, col, (flags >> bit) & 1);
}

void add_list(ValencyResults *r, int col, const SymbolId *list)
{
    for (int i = 0; list && list[i] >= 0 && i < LIST_READ_MAX; ++i)
        add_value(r, col, list[i]);
}

// A tested list column: what the match gave when the query named the
// column, else the field's whole list.
void add_tested_list(ValencyResults *r, int col, const ValencyQuery &q,
                     const ValencyOutput *matched, int32_t field)
{
    // The match writes only the columns that the query names. For the others its output is empty,
    // and the field itself has to be read.
    if (present(q[col]))
        add_list(r, col, matched ? matched->values[col] : nullptr);
    else
        add_list(r, col, cf_list(field));
}

bool wanted_column(const int16_t *wanted, int col) { return wanted && wanted[col] >= 0; }

// Goes by the owner stored in the frame instead of searching the readings as frame_owner_pdsid
// does. A negative result is dropped by add_value.
SymbolId owner_pdsid(const CaseFrame &f)
{
    if (f.owner < 0 || f.owner >= chart.lexnode_count || !chart.lexnodes[f.owner].structure)
        return -1;
    FeatureNode *n = fs_get(chart.lexnodes[f.owner].structure, lookup("PDSID"));
    return n && n->values ? n->values[0] : -1;
}

}  // namespace

// Adds the wanted columns of one entry and slot to the results. It expects the output of the match
// of this same entry and slot, and matched may be null. An entry without a frame adds nothing and
// still answers 1.
int vtbl_fetch_english(int entry, int slot, const ValencyQuery &q, const int16_t *wanted,
                       const ValencyOutput *matched, ValencyResults *r)
{
    const CaseFrame *f = entry_frame(entry);
    if (!f || !r)
        return 1;
    const CaseSlot *s = entry_slot(entry, slot);
    for (int c = 1; c < VQ_COLUMNS; ++c) {
        if (!wanted_column(wanted, c))
            continue;
        // The first switch handles columns that work without a filled slot; its continue goes on
        // to the next column. Only the default case falls through to the slot columns below.
        switch (c) {
        case EC_ROWID:
            add_number(r, c, cfm.list[entry].frame);
            continue;
        case EC_ECAT:
            add_value(r, c, f->category);
            continue;
        case EC_PX:
        case EC_HPX1:
        case EC_HPX2:
        case EC_EDOREN:
            // The bit follows from the column number: PX is bit 1 and EDOREN, three columns later,
            // is bit 4. The four constants must stay consecutive for this.
            add_bit(r, c, f->flags, c - EC_PX + 1);
            continue;
        case EC_VP:
            add_value(r, c, f->key);
            continue;
        case EC_VOICE:
        case EC_LTENSE:
            // These two come only from the match, so a query that asks for them without naming a
            // condition gets nothing.
            add_list(r, c, matched ? matched->values[c] : nullptr);
            continue;
        case EC_GCP:
            add_number(r, c, f->pattern);
            continue;
        case EC_XPOS:
            if (s)
                add_number(r, c, slot);
            continue;
        default:
            break;
        }
        if (!s)
            continue;
        switch (c) {
        case EC_HIT:
            add_bit(r, c, s->flags, 1);
            break;
        case EC_HITLEV:
            add_bit(r, c, s->flags, 2);
            break;
        case EC_IDHIT:
            add_bit(r, c, s->flags, 3);
            break;
        case EC_BIT4:
            add_bit(r, c, s->flags, 4);
            break;
        case EC_ORIGS:
            add_number(r, c, s->pos);
            break;
        case EC_PSPL:
            add_tested_list(r, c, q, matched, s->pspl);
            break;
        case EC_AKO:
            add_tested_list(r, c, q, matched, s->ako);
            break;
        case EC_TRANS:
            add_tested_list(r, c, q, matched, s->trans);
            break;
        case EC_GRMCASE:
            add_tested_list(r, c, q, matched, s->grmcase);
            break;
        case EC_PARG:
        case EC_HPARG:
            // A form of 0 means that the slot has none. HPARG reads the same field as PARG.
            if (s->parg != 0)
                add_value(r, c, s->parg);
            break;
        case EC_HAKO:
            // Gives the whole AKO list even when the query tests AKO, where the AKO column gives
            // just what the match left.
            add_list(r, c, cf_list(s->ako));
            break;
        case EC_GMCASE: {
            // The role is worked out from the verb pattern and the slot's position counted from 1,
            // not from the role field that the match tests: pattern 4 with position 2 gives role
            // 1, IOB. Positions beyond the pattern give nothing.
            int role = case_nth_open_slot(f->pattern, s->pos);
            if (role >= 0)
                add_value(r, c, vq.roles[role]);
            break;
        }
        case EC_CASE:
            add_value(r, c, s->case_marker);
            break;
        case EC_DSPL:
            add_list(r, c, cf_list(s->dspl));
            break;
        case EC_SPL:
            add_list(r, c, cf_list(s->spl));
            break;
        case EC_NUMBER:
            add_list(r, c, cf_list(s->number));
            break;
        case EC_WASPL:
            add_list(r, c, cf_list(s->waspl));
            break;
        case EC_WAJF:
            add_list(r, c, cf_list(s->wajf));
            break;
        case EC_ASPL:
            add_list(r, c, cf_list(s->aspl));
            break;
        case EC_AJF:
            add_list(r, c, cf_list(s->ajf));
            break;
        case EC_AF:
            add_list(r, c, cf_list(s->af));
            break;
        default:
            break;  // POS and the unnamed columns give nothing
        }
    }
    return 1;
}

// Same scheme as the English fetch: row columns first, then those that need a filled slot. The
// unnamed parameter is ignored.
int vtbl_fetch_japanese(int entry, int slot, int, const ValencyQuery &q, const int16_t *wanted,
                        const ValencyOutput *matched, ValencyResults *r)
{
    const CaseFrame *f = entry_frame(entry);
    if (!f || !r)
        return 1;
    const CaseSlot *s = entry_slot(entry, slot);
    for (int c = 1; c < VQ_JAPANESE_IDS; ++c) {
        if (!wanted_column(wanted, c))
            continue;
        switch (c) {
        case JC_ROWID:
            add_number(r, c, cfm.list[entry].frame);
            continue;
        case JC_SAT:
            add_bit(r, c, f->flags, 1);
            continue;
        case JC_0JMAPS:
            add_value(r, c, f->key);
            continue;
        case JC_JCAT:
            add_value(r, c, f->category);
            continue;
        case JC_POSN:
            add_number(r, c, f->voice);
            continue;
        case JC_POSCSH:
            add_tested_list(r, c, q, matched, f->pattern);
            continue;
        case JC_PL1:
        case JC_PL2:
        case JC_PL3:
            // Gives the mark as a number, even when the match put the query's symbol in its
            // output. The column offset picks one of the three marks, so PL1 to PL3 must stay
            // consecutive.
            add_number(r, c, f->marks[c - JC_PL1]);
            continue;
        case JC_0VKO:
            add_tested_list(r, c, q, matched, f->name_list);
            continue;
        case JC_DIROB:
            add_tested_list(r, c, q, matched, f->dirob);
            continue;
        case JC_PDSID:
            // Read from the frame's own owner, so it does not follow vq_pdsid_reading.
            add_value(r, c, owner_pdsid(*f));
            continue;
        case JC_XPOS:
            if (s)
                add_number(r, c, slot);
            continue;
        default:
            break;
        }
        if (!s)
            continue;
        switch (c) {
        case JC_HIT:
            add_bit(r, c, s->flags, 1);
            break;
        case JC_FSHIFT:
            add_bit(r, c, s->flags, 2);
            break;
        case JC_POS:
            add_number(r, c, s->pos);
            break;
        case JC_CSH:
            add_tested_list(r, c, q, matched, s->pspl);
            break;
        case JC_AKO:
            add_tested_list(r, c, q, matched, s->ako);
            break;
        case JC_SJCAT:
            add_tested_list(r, c, q, matched, s->trans);
            break;
        case JC_SF:
            add_tested_list(r, c, q, matched, s->grmcase);
            break;
        case JC_CASE:
            add_value(r, c, s->case_marker);
            break;
        case JC_OCSH:
            add_tested_list(r, c, q, matched, s->ajf);
            break;
        default:
            break;  // POSP .. SAKO and GAPCON give nothing
        }
    }
    return 1;
}

// Writes each column that has an output argument; a negative argument number means that the column
// was not asked for. The first write that fails ends the call with -100, and columns written
// before it stay written.
int vtbl_set_outputs(BuiltinArgs *a, const int16_t *outputs, const ValencyResults *r)
{
    for (int c = 0; c < VQ_COLUMNS; ++c) {
        if (outputs[c] < 0)
            continue;
        int n = 0;
        // The count stops one cell before the end, so it stays inside the array even if a list has
        // no -1. An empty column is written with length 0.
        while (n < VQ_RESULT_CELLS - 1 && r->values[c][n] >= 0)
            ++n;
        if (write_values(a, outputs[c], r->values[c], n) < 0)
            return -100;
    }
    return 1;
}

// Gives every requested output an empty value, and stops with -100 at the first write that fails.
int vtbl_clear_outputs(BuiltinArgs *a, const int16_t *outputs)
{
    for (int c = 0; c < VQ_COLUMNS; ++c)
        if (outputs[c] >= 0 && write_empty(a, outputs[c]) < 0)
            return -100;
    return 1;
}
