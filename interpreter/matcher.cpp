#include "interpreter/matcher.h"

#include <bit>
#include <cstring>

#include "core/fsops.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/guard_chains.h"
#include "interpreter/guard_runs.h"
#include "interpreter/rule_vars.h"

MatchState match_state;

static MatchState &ms = match_state;
static RuleInstr *empty_list[1] = {nullptr};

void matcher_reset()
{
    std::memset(&ms, 0, sizeof ms);
    ms.result = -1;
    ms.retry_slot = dispatch_state.scratch_retry;
}

static bool section_end(const SectionEntry *e) { return e == nullptr || e->section == nullptr; }

static ListPosition section_list(const SectionEntry *e)
{
    if (e->section->list == nullptr)
        return {empty_list, nullptr};
    return {e->section->list, e->section->decoded};
}

// Choice points above the top frame's slot belong to the node being evaluated.
static bool choice_belongs(const NodeFrame &f)
{
    return ms.choice_top > 0 && ms.choices[ms.choice_top - 1].pos_slot > f.pos_slot;
}

// Whether the node at a screened test's path passes the screen: holds every
// (RULE_SCREEN_ALL) or one (RULE_SCREEN_ANY) of the constant's values among
// its own values, holds a value (RULE_SCREEN_SET) or none (RULE_SCREEN_UNSET).
static bool own_value(const std::int16_t *values, std::int16_t v)
{
    for (const std::int16_t *p = values; *p >= 0; ++p)
        if (*p == v)
            return true;
    return false;
}

// A value own or below, as fs_node_has_value answers; own values without a call.
[[gnu::always_inline]] static inline bool holds_value(const FeatureNode *n)
{
    if (n == nullptr)
        return false;
    if (n->values != nullptr && n->values[0] >= 0)
        return true;
    return n->sub != nullptr && fs_node_has_value(n) == 1;
}

// `single` is the constant's value when it has only one (either screen then
// asks for it among the own values), else -1.  Inline: guards and decided
// tests run it more often than anything else.
[[gnu::always_inline]] static inline bool screen_passes(std::uint8_t screen, const FeatureNode *n,
                                                        const FeatureNode *konst,
                                                        std::int16_t single)
{
    if (screen >= RULE_SCREEN_SET)
        return holds_value(n) == (screen == RULE_SCREEN_SET);
    if (n == nullptr || n->values == nullptr)
        return false;
    const std::int16_t *own = n->values;
    if (single >= 0)
        return own_value(own, single);
    const std::int16_t *k = konst->values;
    if (screen == RULE_SCREEN_ALL) {
        for (; *k >= 0; ++k)
            if (!own_value(own, *k))
                return false;
        return true;
    }
    for (const std::int16_t *p = own; *p >= 0; ++p)
        if (own_value(k, *p))
            return true;
    return false;
}

// Whether a slot holds the routine its screen was taken for.
static bool slot_screened(const BuiltinSlot &s)
{
    return s.screened != nullptr && s.routine == s.screened;
}

// The screen of a slot when it fits a test of the form (`screens`, bits of
// RULE_SCREEN_*) and the slot holds its screened routine, else 0.
static std::uint8_t fitting_screen(const BuiltinSlot &s, std::uint8_t screens)
{
    std::uint8_t screen = s.screen;
    if (screen == 0 || screen > RULE_SCREEN_UNSET || (screens & screen_bit(screen)) == 0 ||
        !slot_screened(s))
        return 0;
    return screen;
}

static void take_guard_screen(GuardTest *t)
{
    const BuiltinSlot &s = builtin_table[t->slot];
    t->screen = fitting_screen(s, t->screens);
    t->exact = t->screen != 0 && s.exact;
}

// The screens under which the matcher decides a test of the form
// (DecodedInstr::test_form), by bit.
static std::uint8_t decided_screens(std::uint8_t form)
{
    constexpr std::uint8_t bound = screen_bit(RULE_SCREEN_BOUND);
    switch (form) {
    case 1:
    case 3:
        return RULE_SCREENS_OF_ONE | bound;
    case 2:
        return RULE_SCREENS_OF_TWO;
    case 4:
        return bound;
    default:
        return 0;
    }
}

static void take_decided_screen(DecodedInstr *d)
{
    const FeatureNode *konst = d->test_form == 2 ? decoded_const(d, 1) : nullptr;
    d->single = konst != nullptr && konst->values[1] < 0 ? konst->values[0] : -1;
    d->decide = d->by_vars = 0;
    const BuiltinSlot &s = builtin_table[d->slot];
    std::uint8_t screen = s.screen;
    if (screen == 0 || screen > RULE_SCREEN_BOUND ||
        (decided_screens(d->test_form) & screen_bit(screen)) == 0 || !slot_screened(s) || !s.exact)
        return;
    d->decide = screen;
    d->by_vars = d->test_form >= 3 || screen == RULE_SCREEN_BOUND;
}

// The screens of every linked image's guards and decoded conditions, and
// of the guard runs, taken from the built-in table as it stands: a link or a
// change of the table's routines or screens (its serial) takes them again
// before the next evaluation, so a screen taken stands for the routine in
// its slot.
static void take_screens()
{
    for (int id = 1; id <= rule_modules.id_count; ++id) {
        ModuleImage *image = rule_modules.by_id[id];
        if (image == nullptr)
            continue;
        for (int i = 0; i < image->node_count; ++i) {
            const RuleNode &n = image->nodes[i];
            if (n.guard != nullptr) {
                GuardCell *cell = &rule_guard_area[guard_index(&n)];
                for (int k = 0; k < cell->guard.count; ++k)
                    take_guard_screen(&cell[1 + k].test);
            }
            for (const SectionEntry *e = n.sections; e && e->section; ++e)
                if (e->section->decoded != nullptr)
                    for (const DecodedInstr *d = e->section->decoded; !decoded_end(d); ++d)
                        take_decided_screen(const_cast<DecodedInstr *>(d));
        }
    }
    guard_runs_take_screens();
    guard_chains_take_screens();
    rule_modules.screens_serial = builtin_screens_serial;
}

// The nodes at the paths of guards and of the tests the matcher decides
// itself, looked up since the matcher last called a routine other than a
// reader (which may bind registers or change structures), by path number: a
// node is valid while its stamp is the current one.  The entry of GUARD_NO_PATH is never valid.
struct PathLookup {
    const FeatureNode *node;
    std::uint32_t stamp;
};
struct PathLookups {
    std::uint32_t now;
    PathLookup at[GUARD_PATH_IDS + 1];
};
static PathLookups seen = {1, {}};

// A decided test found holding (see note_held): the first record of a
// decoded list, with the record after the tests the guard found holding
// after it, valid while the stamp is the current one.
struct HeldTest {
    const DecodedInstr *instr;
    const DecodedInstr *upto;
    std::uint32_t stamp;
};
static HeldTest held = {nullptr, nullptr, 0};
// Where the last head_fails that found no failing test stopped.
static const DecodedInstr *head_held_upto = nullptr;

static void forget_paths()
{
    if (++seen.now != 0)
        return;
    std::memset(seen.at, 0, sizeof seen.at);
    held = {nullptr, nullptr, 0};
    guard_chains_forget();
    seen.now = 1;
}

// Looks a path up by its steps, without reading the rule code, as
// fs_get_path would.
[[gnu::always_inline]] static inline const FeatureNode *path_steps_node(const RuleArg *var,
                                                                        std::uint16_t path)
{
    const GuardPathSteps &s = guard_path_steps[path];
    const FeatureNode *n;
    if (s.length == 0) {
        n = fs_get_path(register_value(var[0]), var, nullptr);
    } else {
        const auto *fs = static_cast<const FeatureStruct *>(register_value(s.reg));
        n = fs != nullptr ? fs_list_find(fs->heads[s.bucket], s.attrs[0]) : nullptr;
        for (int k = 1; n != nullptr && k < s.length; ++k)
            n = fs_list_find(n->sub, s.attrs[k]);
    }
    return n;
}

// path_steps_node, keeping the node of a numbered path.
[[gnu::always_inline]] static inline const FeatureNode *find_path(const RuleArg *var,
                                                                  std::uint16_t path)
{
    const FeatureNode *n = path_steps_node(var, path);
    if (path != GUARD_NO_PATH)
        seen.at[path] = {n, seen.now};
    return n;
}

// find_path out of line, so that the kept case of path_node stays a compare.
[[gnu::noinline]] static const FeatureNode *look_path_up(const RuleArg *var, std::uint16_t path)
{
    return find_path(var, path);
}

static const FeatureNode *path_node(const RuleArg *var, std::uint16_t path)
{
    const PathLookup &e = seen.at[path];
    return e.stamp == seen.now ? e.node : look_path_up(var, path);
}

// Whether every variable's register of a decided test holds a constituent
// (RULE_SCREEN_BOUND).
[[gnu::always_inline]] static inline bool registers_bound(const DecodedInstr *d)
{
    const DecodedVar *v = rule_decoded_vars + d->vars;
    for (const DecodedVar *end = v + d->var_count; v != end; ++v)
        if (rule_var_index(v->reg) < 0 || var_registers[v->reg].item_b < 0)
            return false;
    return true;
}

// Whether every node at the paths of a decided test of several variables
// holds a value (RULE_SCREEN_SET) or none does (RULE_SCREEN_UNSET).  Out of
// line, as the rarer case.
[[gnu::noinline]] static bool nodes_pass(const DecodedInstr *d)
{
    const bool set = d->decide == RULE_SCREEN_SET;
    const DecodedVar *v = rule_decoded_vars + d->vars;
    for (const DecodedVar *end = v + d->var_count; v != end; ++v)
        if (holds_value(path_node(decoded_raw(d, v->at), v->path)) != set)
            return false;
    return true;
}

// A decoded test the matcher decides itself (its slot holds the exactly
// screened routine): 1 when it holds under its polarity, -1 when it fails;
// 0 when the routine has to be called.
[[gnu::always_inline]] static inline int decided_result(const DecodedInstr *d)
{
    if (d->decide == 0)
        return 0;
    bool passes;
    if (!d->by_vars) {
        const FeatureNode *n = path_node(decoded_raw(d, 0), d->path);
        const FeatureNode *konst = d->test_form == 2 ? decoded_const(d, 1) : nullptr;
        passes = screen_passes(d->decide, n, konst, d->single);
    } else {
        passes = d->decide == RULE_SCREEN_BOUND ? registers_bound(d) : nodes_pass(d);
    }
    return passes != (d->negated != 0) ? 1 : -1;
}

// A routine's answer under a test's polarity: a negated test swaps holding
// and failing, and passes other answers through.
static std::int32_t under_polarity(std::int32_t r, bool negated)
{
    if (negated && (r == 1 || r == -1))
        return -r;
    return r;
}

// A decoded instruction's routine called, under its polarity; the kept
// nodes are read again after it unless it only reads.
[[gnu::always_inline]] static inline std::int32_t call_routine(const DecodedInstr *d)
{
    if (!call_only_reads(d))
        forget_paths();
    return under_polarity(call_decoded(d), d->negated != 0);
}

// At every evaluation from outside: the kept nodes are forgotten, and the
// screens are taken again when a link or the built-in table changed them.
[[gnu::always_inline]] static inline void enter_evaluation()
{
    forget_paths();
    if (rule_modules.screens_serial != builtin_screens_serial)
        take_screens();
}

static void unbind_retry(std::uint8_t reg)
{
    if (reg == MATCH_NO_REGISTER || reg >= VAR_REGISTERS)
        return;
    unbind_register(reg);
    forget_paths();
}

// The decided tests at the head of a fresh decoded list, in a loop of their
// own: they call nothing and leave no choice point, so the list goes on
// after those that hold, or backs up from the first that fails (mode 1), and
// the retry fields are left as the last one leaves them; the first holds
// without a look when a guard found it holding.  Answers the record it
// stopped at when that one has to be called, else none.
[[gnu::always_inline]] static inline const DecodedInstr *run_decided_head(ListPosition *p,
                                                                          int *mode, int *called)
{
    const DecodedInstr *d = p->decoded;
    int r = 0;
    if (d == held.instr && held.stamp == seen.now) {
        r = 1;
        d = held.upto;
    }
    while (!decoded_end(d) && (r = decided_result(d)) == 1)
        ++d;
    if (d != p->decoded || r == -1) {
        *called = 1;
        ChoicePoint &cp = ms.choices[ms.choice_top];
        cp.retry_a = cp.retry_b = MATCH_NO_REGISTER;
        ms.retry_slot = &cp.retry_a;
        ms.retry_call = 0;
        p->at += d - p->decoded;
        p->decoded = d;
    }
    if (r == -1)
        *mode = 1;
    return r == 0 && !decoded_end(d) ? d : nullptr;
}

[[gnu::always_inline]] static inline int eval_list(int mode, int *called)
{
    ListPosition p = ms.positions[ms.position_top - 1];
    *called = 0;
    const DecodedInstr *undecided = nullptr;
    if (mode == 0 && p.decoded != nullptr && ms.choice_top < MATCH_CHOICE_POINTS)
        undecided = run_decided_head(&p, &mode, called);
    for (;;) {
        if (mode == 1) {
            const NodeFrame &tf = ms.frames[ms.frame_top - 1];
            if (ms.choice_top == 0 || ms.choices[ms.choice_top - 1].pos_slot <= tf.pos_slot)
                return -1;
            ChoicePoint &cp = ms.choices[--ms.choice_top];
            p = ms.positions[cp.pos_slot];
            ms.position_top = cp.pos_slot;
        } else if (*p.at == nullptr) {
            ms.retry_call = 0;
            return 1;
        }
        if (ms.choice_top >= MATCH_CHOICE_POINTS)
            return -100;
        ChoicePoint &cp = ms.choices[ms.choice_top];
        cp.retry_a = cp.retry_b = MATCH_NO_REGISTER;
        ms.retry_slot = &cp.retry_a;
        ms.retry_call = static_cast<std::int16_t>(mode);
        const RuleInstr *instr = *p.at;
        std::int32_t r;
        if (p.decoded) {
            r = p.decoded == undecided ? 0 : decided_result(p.decoded);
            if (r == 0)
                r = call_routine(p.decoded);
        } else {
            forget_paths();
            r = under_polarity(call_builtin(instr_slot(instr), instr_args(instr)),
                               instr_polarity(instr) == 2);
        }
        if (r == -100)
            return -100;
        *called = 1;
        if (r == 1) {
            if (cp.retry_a != MATCH_NO_REGISTER) {
                if (ms.position_top >= MATCH_POSITION_SLOTS)
                    return -100;
                ms.positions[ms.position_top] = p;
                cp.pos_slot = ms.position_top++;
                ++ms.choice_top;
            }
            ++p.at;
            if (p.decoded)
                ++p.decoded;
            mode = 0;
        } else {
            mode = 1;
        }
    }
}

// Inline in the walk: a call per node evaluated cost more in saved and
// restored registers than the body's size costs.
[[gnu::always_inline]] static inline int eval_conditions(MatchEntry *entry, int mode)
{
    RuleNode *node = entry->node;
    SectionEntry *cur;
    int called = 0;
    if (mode == 0) {
        cur = node->sections ? &node->sections[entry->section_index] : nullptr;
        if (section_end(cur)) {
            if (ms.frame_top >= MATCH_NODE_FRAMES)
                return -100;
            ms.frames[ms.frame_top++] = {-1, nullptr};
            return 1;
        }
        if (ms.position_top >= MATCH_POSITION_SLOTS || ms.frame_top >= MATCH_NODE_FRAMES)
            return -100;
        int slot = ms.position_top++;
        ms.positions[slot] = section_list(cur);
        ms.frames[ms.frame_top++] = {slot, cur + 1};
    } else {
        if (ms.frame_top == 0)
            return -100;
        NodeFrame f = ms.frames[--ms.frame_top];
        if (f.pos_slot < 0)
            return -1;
        cur = choice_belongs(f) ? f.next_section - 1 : f.next_section;
        if (section_end(cur)) {
            // The node is done: its position slot is free again, as when its
            // last section fails, so long walks do not run out of slots.
            ms.position_top = f.pos_slot;
            return -1;
        }
        ++ms.frame_top;
    }
    // One call of the list evaluation, so that it is inline here.
    for (;;) {
        int r = eval_list(mode, &called);
        NodeFrame &f = ms.frames[ms.frame_top - 1];
        if (r == -100)
            return -100;
        if (cur->kind != SECTION_PLAIN && called == 1) {
            if (r != 1)
                return 1;
            r = -1;
        }
        if (r == 1)
            return 1;
        while (choice_belongs(f)) {
            ChoicePoint &cp = ms.choices[--ms.choice_top];
            unbind_retry(cp.retry_b);
            unbind_retry(cp.retry_a);
        }
        SectionEntry *next = f.next_section;
        if (section_end(next)) {
            ms.position_top = f.pos_slot;
            --ms.frame_top;
            return -1;
        }
        ms.positions[f.pos_slot] = section_list(next);
        ms.position_top = f.pos_slot + 1;
        f.next_section = next + 1;
        ++entry->section_index;
        cur = next;
        mode = 0;
    }
}

// eval_conditions, with the two cases that read no list decided here: a
// fresh node without sections holds (its frame has no position slot), and a
// retried node whose frame has no position slot fails (the frame popped).
[[gnu::always_inline]] static inline int eval_node(MatchEntry *entry, int mode)
{
    if (mode == 0) {
        const SectionEntry *s = entry->node->sections;
        if (s == nullptr || s[entry->section_index].section == nullptr) {
            if (ms.frame_top >= MATCH_NODE_FRAMES)
                return -100;
            ms.frames[ms.frame_top++] = {-1, nullptr};
            return 1;
        }
    } else if (ms.frame_top > 0 && ms.frames[ms.frame_top - 1].pos_slot < 0) {
        --ms.frame_top;
        return -1;
    }
    return eval_conditions(entry, mode);
}

// Whether a section whose first test holds exactly (a guard test with
// `first`) fails at one of the tests after it that the matcher decides
// before it would call a routine: its evaluation would then fail in the
// decided head, calling nothing.
[[gnu::always_inline]] static inline bool head_fails(const GuardTest &t)
{
    if (!t.exact || t.first == nullptr)
        return false;
    const DecodedInstr *d = t.first + 1;
    for (; !decoded_end(d); ++d) {
        int r = decided_result(d);
        if (r == -1)
            return true;
        if (r == 0)
            break;
    }
    head_held_upto = d;
    return false;
}

// The first of a guard's tests that may hold, as twice its place, plus one
// when its slot is screened and the node passes the screen; twice the count
// when none can hold (every screened routine would fail on the variable's
// node as it stands, or its section fails in the decided tests after it).
[[gnu::always_inline]] static inline int guard_first_may_hold(const RuleGuard *g)
{
    const GuardTest *tests = guard_tests(g);
    for (int i = 0; i < g->count; ++i) {
        const GuardTest &t = tests[i];
        if (t.screen == 0)
            return 2 * i;
        if (screen_passes(t.screen, path_node(t.var, t.path), t.konst, t.single) && !head_fails(t))
            return 2 * i + 1;
    }
    return 2 * g->count;
}

// After a guard found the first test of a node's section holding under an
// exact screen (guard_first_may_hold), the section's evaluation takes that
// result instead of deciding the test again, while the kept nodes stay.
static void note_held(const RuleNode *node, int found)
{
    if ((found & 1) == 0)
        return;
    const GuardTest &t = guard_tests(node->guard)[found / 2];
    if (t.exact && t.first != nullptr)
        held = {t.first, head_held_upto, seen.now};
}

// After a fresh node's guard failed: the member of its run from which the
// walk goes on as if every member up to it had failed its guard too (the one
// before the next member whose constants hold a value at the run's path, or
// the run's last); the node itself when there is none to pass over or a
// member's routine is not screened.
static RuleNode *last_failing_member(RuleNode *node)
{
    const GuardRunPlace *at = guard_run_place(node);
    if (at == nullptr || at->member + 1 >= at->run->count)
        return node;
    const GuardRun *run = at->run;
    if (!run->screened)
        return node;
    const FeatureNode *n = path_node(run->var, run->path);
    int next = guard_run_next(run, at->member, n ? n->values : nullptr);
    if (next - 1 <= at->member)
        return node;
    return run->members[next - 1];
}

// The structure a register without one is read as: every path is unset.
static const FeatureStruct no_structure = {};

// The structure a chain's path of one attribute is read in.
[[gnu::always_inline]] static inline const FeatureStruct *step_structure(const GuardChainStep &s)
{
    const auto *fs = static_cast<const FeatureStruct *>(register_value(s.reg));
    return fs != nullptr ? fs : &no_structure;
}

// Whether a value among `values` (none: no value) may name a trigger of a
// run with these value bits: most nodes hold one value, and most values
// name no trigger.
[[gnu::always_inline]] static inline bool may_name(std::uint64_t value_bits,
                                                   const std::int16_t *values)
{
    return values != nullptr && values[0] >= 0 &&
           ((value_bits & guard_chain_value_bit(values[0])) != 0 || values[1] >= 0);
}

// The members of a chain that the node n at its path p lets through.
[[gnu::always_inline]] static inline std::uint64_t
path_lets_through(const GuardChain *c, const GuardChainPath &p, const FeatureNode *n)
{
    if (n == nullptr)
        return p.unset_members;
    std::uint64_t m = 0;
    if (p.set_or_unset != 0)
        m = holds_value(n) ? p.set_members : p.unset_members;
    if (may_name(p.value_bits, n->values))
        m |= guard_chain_triggered(c, p, n->values);
    return m;
}

// The members of a chain whose guards may hold with the nodes at its paths
// as they are kept now, found once while the stamp stays.  Every path is
// looked up again, kept or not: a path of one attribute costs less to find
// than to ask the kept nodes for, and a node found is the one kept.
static std::uint64_t chain_may_hold(GuardChain *c)
{
    if (c->stamp == seen.now)
        return c->may_hold;
    std::uint64_t m = c->tried_members;
    // The bounds in locals: the lookups' stores could change them else.
    const GuardChainPath *const deep = c->paths + c->deep_from;
    const GuardChainPath *const end = c->paths + c->path_count;
    const std::uint32_t now = seen.now;
    int reg = -1;
    const FeatureStruct *fs = &no_structure;
    for (const GuardChainPath *q = c->paths; q != deep; ++q) {
        if (q->step.reg != reg) {
            reg = q->step.reg;
            fs = step_structure(q->step);
        }
        const FeatureNode *n = fs_list_find(fs->heads[q->step.bucket], q->step.attr);
        // A path found unset is not kept: few are read again before the
        // stamp moves on, and keeping them all costs more than finding those.
        if (n == nullptr) {
            m |= q->unset_members;
            continue;
        }
        seen.at[q->path] = {n, now};
        m |= path_lets_through(c, *q, n);
    }
    for (const GuardChainPath *q = deep; q != end; ++q) {
        const FeatureNode *n = path_steps_node(q->var, q->path);
        seen.at[q->path] = {n, now};
        m |= path_lets_through(c, *q, n);
    }
    c->stamp = now;
    c->may_hold = m;
    c->head_done = c->head_failing = 0;
    return m;
}

// The members of a chain that a head test at head path h fails with the
// node there as it is kept now (see guard_chains.h): as head_fails finds
// them, each such test being decided.
static std::uint64_t head_path_fails(const GuardChain *c, const GuardChainHead &h)
{
    const PathLookup &e = seen.at[h.path];
    const FeatureNode *n;
    if (e.stamp == seen.now) {
        n = e.node;
    } else if (h.step.attr >= 0) {
        n = fs_list_find(step_structure(h.step)->heads[h.step.bucket], h.step.attr);
        seen.at[h.path] = {n, seen.now};
    } else {
        n = look_path_up(h.var, h.path);
    }
    std::uint64_t f = 0;
    if ((h.set_members | h.unset_members) != 0)
        f |= holds_value(n) ? h.unset_members : h.set_members;
    const std::int16_t *values = n != nullptr ? n->values : nullptr;
    if (h.need.members != 0)
        f |= h.need.members &
             ~(may_name(h.need.value_bits, values) ? guard_chain_head_named(c, h.need, values) : 0);
    if (h.refuse.members != 0 && may_name(h.refuse.value_bits, values))
        f |= guard_chain_head_named(c, h.refuse, values);
    return f;
}

// What a chain's head paths show failing while its memo stands: the head
// paths read (a bit each) and the sections they fail, in locals of the walk
// over the chain's members.
struct HeadsRead {
    std::uint64_t done, failing;
};

// Whether a head test fails section k of a chain, by the head paths of its
// not read yet (one by one, each adding the sections it fails); the caller
// has asked h.failing.
[[gnu::always_inline]] static inline bool head_fails_member(const GuardChain *c, int k,
                                                            HeadsRead &h)
{
    const std::uint64_t bit = std::uint64_t{1} << k;
    for (std::uint64_t rest = c->member_heads[k] & ~h.done; rest != 0; rest &= rest - 1) {
        int i = std::countr_zero(rest);
        h.failing |= head_path_fails(c, c->heads[i]);
        h.done |= std::uint64_t{1} << i;
        if ((h.failing & bit) != 0)
            return true;
    }
    return false;
}

// The first member of a chain with a section from bit `from` on that may
// hold: whose guard may hold with the nodes at the chain's paths and that no
// head test fails; the chain's count when there is none.
static int chain_next_member(GuardChain *c, int from)
{
    std::uint64_t later = chain_may_hold(c) & (~std::uint64_t{0} << from);
    // Sections a head test fails are passed over as well: those its head
    // paths read show failing at once, the others as the walk comes to them.
    HeadsRead h = {c->head_done, c->head_failing};
    later &= ~h.failing;
    while (later != 0) {
        int k = std::countr_zero(later);
        if (((c->head_members >> k) & 1) == 0 || !head_fails_member(c, k, h))
            break;
        later &= ~h.failing;
    }
    c->head_done = h.done;
    c->head_failing = h.failing;
    return later != 0 ? c->unit_member[std::countr_zero(later)] : c->count;
}

// After a node's guard failed: the member of its chain from which the walk
// goes on as if every member up to it had failed its guard too (the one
// before the next member whose guard may hold, or the chain's last); the
// node itself when there is none to pass over.
static RuleNode *last_failing_in_chain(RuleNode *node)
{
    int at = 0;
    GuardChain *c = guard_chain_of(node, &at);
    if (c == nullptr || node->control != nullptr || at + 1 >= c->count)
        return node;
    int next = chain_next_member(c, node->guard->chain.unit_end);
    return next - 1 > at ? c->members[next - 1] : node;
}

// When a fresh node is a member of a chain: the last of the members from it
// on whose guards the chain shows failing (no section of them may hold);
// none when the node's may hold, or it is in no chain.  A fresh member fails
// its guard far more often than not, and the chain is read then anyway, so
// its own tests are not looked at first.
static RuleNode *chain_failing_from(const RuleNode *node)
{
    int at = 0;
    GuardChain *c = guard_chain_of(node, &at);
    if (c == nullptr || node->control != nullptr)
        return nullptr;
    int next = chain_next_member(c, node->guard->chain.unit_first);
    return next > at ? c->members[next - 1] : nullptr;
}

// Whether a fresh node's guard shows that no section can hold: the node
// then fails as its evaluation would, leaving the match state as that
// evaluation leaves it (its entry's section is set by the caller).  Answers
// the node from which the walk goes on as if every sibling up to it had
// failed its guard too (by the node's run and chain, or by its chain
// before its own tests), else none.
static RuleNode *guard_fails(RuleNode *node)
{
    const RuleGuard *g = node->guard;
    if (g == nullptr || ms.position_top >= MATCH_POSITION_SLOTS ||
        ms.frame_top >= MATCH_NODE_FRAMES || ms.choice_top >= MATCH_CHOICE_POINTS)
        return nullptr;
    RuleNode *last = chain_failing_from(node);
    if (last == nullptr) {
        int found = guard_first_may_hold(g);
        if (found < 2 * g->count) {
            note_held(node, found);
            return nullptr;
        }
        last = last_failing_in_chain(last_failing_member(node));
    }
    ChoicePoint &cp = ms.choices[ms.choice_top];
    cp.retry_a = cp.retry_b = MATCH_NO_REGISTER;
    ms.retry_slot = &cp.retry_a;
    ms.retry_call = 0;
    return last;
}

// Whether, after a node without a control block failed, the walk goes on to
// its next sibling (when it has one) at the present depth.
static bool failure_goes_to_sibling()
{
    if (ms.top == ms.base)
        return false;
    const MatchEntry &above = ms.stack[ms.top - 1];
    if (!above.skipped)
        return true;
    const RuleControl *c = above.node->control;
    return c == nullptr || (c->else_jump_mode & 1) == 0;
}

// After a fresh node failed its guard, from the sibling up to which it and
// those before passed over fail (guard_fails): passes over the siblings the
// walk would go on to while their guards fail too, as their evaluations
// would.  Answers the first sibling whose guard may hold, entered fresh,
// with *failed false; or the last node that failed, its entry left as its
// guard leaves it, with *failed true.
static RuleNode *pass_failing_siblings(RuleNode *node, MatchEntry *entry, bool *failed)
{
    bool onward = failure_goes_to_sibling();
    for (;;) {
        RuleNode *next = node->next_sibling;
        if (!onward || node->control != nullptr || next == nullptr)
            break;
        // A member after the first is where its chain left the walk, and
        // may hold; the first of another chain is asked.
        if (next->guard != nullptr && next->guard->chain.member == 0) {
            if (RuleNode *last = chain_failing_from(next)) {
                node = last;
                continue;
            }
        }
        int found = next->guard ? guard_first_may_hold(next->guard) : 0;
        if (next->guard == nullptr || found < 2 * next->guard->count) {
            if (next->guard)
                note_held(next, found);
            entry->node = next;
            entry->section_index = 0;
            *failed = false;
            return next;
        }
        node = last_failing_in_chain(last_failing_member(next));
    }
    entry->node = node;
    entry->section_index = static_cast<std::uint8_t>(node->guard->count - 1);
    *failed = true;
    return node;
}

// Evaluations from outside a match: what the kept nodes were read from may
// have changed since.
int rule_eval_list(int mode, int *called)
{
    enter_evaluation();
    return eval_list(mode, called);
}

int rule_eval_conditions(MatchEntry *entry, int mode)
{
    enter_evaluation();
    return eval_conditions(entry, mode);
}

static void place(RuleNode *node, bool fresh)
{
    MatchEntry &e = ms.stack[ms.top];
    e.node = node;
    e.skipped = 0;
    if (fresh)
        e.section_index = 0;
}

// rule_match_descend and rule_match_resume without entering: rule_match has
// entered already.
static RuleNode *descend(RuleNode *start, RuleNode *entry, int *retry)
{
    RuleNode *path[MATCH_STACK_SIZE];
    int n = 0;
    for (RuleNode *p = entry; p != start; p = p->parent) {
        if (p == nullptr || n >= MATCH_STACK_SIZE)
            return nullptr;
        path[n++] = p;
    }
    if (n >= MATCH_STACK_SIZE)
        return nullptr;
    path[n++] = start;
    *retry = 0;
    // path[0] is entry itself; evaluate from start down to entry's parent.
    for (int i = n - 1; i >= 1; --i) {
        RuleNode *node = path[i];
        if (ms.top >= MATCH_STACK_SIZE)
            return nullptr;
        place(node, true);
        int r = eval_node(&ms.stack[ms.top], 0);
        if (r == -100) {
            ms.result = -100;
            return nullptr;
        }
        if (r == 1) {
            ++ms.top;
            continue;
        }
        if (node->control && node->control->else_jump_for) {
            ms.stack[ms.top++].skipped = 1;
            return node->control->else_jump_for;
        }
        if (node->next_sibling)
            return node->next_sibling;
        if (ms.top == ms.base)
            return nullptr;
        --ms.top;
        *retry = 1;
        return ms.stack[ms.top].node;
    }
    return entry;
}

static RuleNode *resume(int *retry)
{
    for (int i = ms.base; i <= ms.mark && i < MATCH_STACK_SIZE; ++i) {
        MatchEntry &e = ms.stack[i];
        ms.top = i;
        if (!e.skipped) {
            int r = eval_conditions(&e, 0);
            if (r == -100) {
                ms.result = -100;
                return nullptr;
            }
            // A replayed entry that no longer holds ends the match.
            if (r != 1)
                return nullptr;
        }
        ms.top = i + 1;
    }
    if (ms.mark >= MATCH_STACK_SIZE)
        return nullptr;
    ms.top = ms.mark;
    *retry = 1;
    return ms.stack[ms.mark].node;
}

RuleNode *rule_match_descend(RuleNode *start, RuleNode *entry, int *retry)
{
    enter_evaluation();
    return descend(start, entry, retry);
}

RuleNode *rule_match_resume(int *retry)
{
    enter_evaluation();
    return resume(retry);
}

static RuleNode *start_match(RuleNode *start, RuleNode *entry, int *retry)
{
    if (ms.top == ms.mark) {
        *retry = 0;
        if (start == entry)
            return entry;
        return descend(start, entry, retry);
    }
    if (ms.mark == ms.base) {
        --ms.top;
        *retry = 1;
        return ms.stack[ms.top].node;
    }
    if (ms.top == ms.base)
        return resume(retry);
    return nullptr;
}

RuleNode *rule_match_start(RuleNode *start, RuleNode *entry, int *retry)
{
    enter_evaluation();
    return start_match(start, entry, retry);
}

RuleNode *rule_match(RuleNode *start, RuleNode *entry, int mode)
{
    // Actions may have run since the last match.
    enter_evaluation();
    ms.mode = static_cast<std::int16_t>(mode);
    ms.result = -1;
    ms.phase = 1;
    int retry = 0;
    RuleNode *node = start_match(start, entry, &retry);
    if (node == nullptr)
        return nullptr;
    for (;;) {
        // A fresh node without a guard or sections holds as its evaluation
        // finds (a frame without a position slot): the walk goes on to its
        // first child, or the match ends at it.
        while (retry == 0 && node->guard == nullptr &&
               (node->sections == nullptr || node->sections[0].section == nullptr) &&
               ms.top < MATCH_STACK_SIZE && ms.frame_top < MATCH_NODE_FRAMES) {
            place(node, true);
            ++ms.top;
            ms.frames[ms.frame_top++] = {-1, nullptr};
            if (node->first_child == nullptr) {
                ms.result = 1;
                return node;
            }
            node = node->first_child;
        }
        if (ms.top >= MATCH_STACK_SIZE)
            return nullptr;
        // A retried node keeps its entry and the section it reached.
        place(node, retry == 0);
        MatchEntry *entry = &ms.stack[ms.top];
        int r = -1;
        bool failed = false;
        RuleNode *last = retry == 0 ? guard_fails(node) : nullptr;
        if (last != nullptr) {
            node = pass_failing_siblings(last, entry, &failed);
            // A sibling without a guard or sections is taken as above.
            if (!failed && node->guard == nullptr &&
                (node->sections == nullptr || node->sections[0].section == nullptr))
                continue;
        }
        if (!failed)
            r = eval_node(entry, retry);
        if (r == -100) {
            ms.result = -100;
            return nullptr;
        }
        if (r == 1) {
            ++ms.top;
            if (node->first_child == nullptr) {
                ms.result = 1;
                return node;
            }
            node = node->first_child;
            retry = 0;
            continue;
        }
        if (node->control && node->control->else_jump_for) {
            ms.stack[ms.top++].skipped = 1;
            node = node->control->else_jump_for;
            retry = 0;
            continue;
        }
        if (ms.top == ms.base)
            return nullptr;
        RuleNode *current = node;
        for (;;) {
            bool sibling;
            if (current->next_sibling == nullptr)
                sibling = false;
            else if (current->control)
                sibling = true;
            else if (ms.top == ms.base)
                sibling = false;
            else if (!ms.stack[ms.top - 1].skipped)
                sibling = true;
            else {
                const RuleControl *c = ms.stack[ms.top - 1].node->control;
                sibling = c == nullptr || (c->else_jump_mode & 1) == 0;
            }
            if (sibling) {
                node = current->next_sibling;
                retry = 0;
                break;
            }
            if (ms.top == ms.base)
                return nullptr;
            MatchEntry &popped = ms.stack[--ms.top];
            current = popped.node;
            if (!popped.skipped) {
                node = current;
                retry = 1;
                break;
            }
            if (current->control && current->control->else_jump_mode < 3)
                return nullptr;
        }
    }
}

int rule_find_resume(RuleNode **start, RuleNode **entry)
{
    for (int i = ms.top - 1; i >= ms.base; --i) {
        RuleNode *sib = ms.stack[i].node->next_sibling;
        if (sib == nullptr)
            continue;
        *entry = sib;
        *start = i == ms.base ? sib : ms.stack[ms.base].node;
        return 1;
    }
    *start = *entry = nullptr;
    return -1;
}
