/*
 * Loads the rule sets named in QSETF into numbered slots and runs them in list order over the
 * chart of a sentence. load_rule_list has to come first; run_rule_sets then hands each slot to
 * run_rule_set, which repeats match, actions and either a control step or a round of chart edits
 * until an action sets force_edits at call depth 0. Where to match next is kept in the shared
 * driver state as start and entry, which follow_rule_control and return_from_rule_set move. Pushes
 * and calls share one stack of frames, told apart by frame_kind.
 */
#include "interpreter/ruleset_driver.h"

#include <cstring>
#include <string>

#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "core/tablefile.h"
#include "core/trace_hooks.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"
#include "platform/message_box.h"
#include "platform/text_convert.h"

RuleSetDriver ruleset_driver;

static RuleSetDriver &d = ruleset_driver;

RuleRunSettings rule_run = {0, nullptr};
void (*ruleset_start_hook)() = nullptr;

void ruleset_driver_reset()
{
    // Zero is a valid name offset and a valid cell number, so the fields that need another "none"
    // or default value are set again after the wipe. An offset of -1 in the first entry makes the
    // list empty.
    std::memset(&d, 0, sizeof d);
    d.list.offsets[0] = -1;
    d.first_slot = 0;
    d.last_slot = RULESET_SLOTS - 1;
    d.cycle_factor = -1;
    d.restart_cell = -100;
}

static int slot_count()
{
    int n = 0;
    while (n < RULESET_SLOTS && d.list.offsets[n] != -1)
        ++n;
    return n;
}

int rulenameset(std::FILE *file)
{
    RuleSetList &l = d.list;
    int count = 0;
    for (;;) {
        int room = RULESET_NAME_BUFFER - l.fill;
        if (room < 2)
            return -100;
        char *at = l.names + l.fill;
        int len = read_token(at, room, file);
        if (len < 0)
            break;
        // "NE" marks the name read just before it. fill is not advanced, so the next name
        // overwrites the mark: the tokens "A NE B" give offsets 0, 2, -1 and not_executed[0] = -1.
        // An "NE" ahead of the first name has no effect.
        if (std::strcmp(at, "NE") == 0) {
            if (count > 0)
                l.not_executed[count - 1] = -1;
            continue;
        }
        // One entry has to stay free for the closing -1, at which slot_count and the loops over
        // the list stop.
        if (count >= RULESET_SLOTS - 1)
            return -100;  // at most 99 names
        l.offsets[count++] = static_cast<std::int16_t>(l.fill);
        l.fill += len + 1;
    }
    l.offsets[count] = -1;
    return 1;
}

static void report_open_failure()
{
    warn_box("QSETF open error");
    static const char text[] = "ルールリストファイルQSETFがオープンできません。\n";
    std::string utf8;
    if (sjis_to_utf8(text, utf8) == 1)
        std::fputs(utf8.c_str(), stderr);
    // The log gets the bytes of the text unconverted, while stderr gets the UTF-8 form and stays
    // silent if the conversion fails.
    if (rule_run.log)
        std::fputs(text, rule_run.log);
}

int load_rule_list(const char *engine_dir)
{
    std::string path = engine_dir && *engine_dir ? std::string(engine_dir) + "/QSETF" : "QSETF";
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        report_open_failure();
        return -100;
    }
    // rulenameset only sets marks and never takes one away, so old ones must go before the list is
    // read.
    for (std::int16_t &f : d.list.not_executed)
        f = 0;
    int r = rulenameset(file);
    std::fclose(file);
    if (r != 1) {
        warn_box("rulenameset open error");
        return -100;
    }
    // Name i goes to slot i, so the order in QSETF fixes the slot numbers that calls in the rules
    // use. Sets marked "NE" are loaded too. The first failure ends the load, with the slots before
    // it already filled.
    for (int i = 0; i < RULESET_SLOTS && d.list.offsets[i] != -1; ++i) {
        const char *name = d.list.names + d.list.offsets[i];
        if (ruleload(name, &d.slots[i]) != 1) {
            char text[RULESET_NAME_BUFFER + 32];
            std::snprintf(text, sizeof text, "ruleload error (%s)", name);
            warn_box(text);
            return -100;
        }
    }
    return 1;
}

static bool cell_ok(int c) { return c >= 0 && c < chart.cell_count; }

int chart_first_cell(int cell)
{
    // The step limit ends the walk even if the previous links form a ring. A cell out of range,
    // such as -1, comes back unchanged.
    for (int steps = 0;
         cell_ok(cell) && chart.cells[cell].previous != -1 && steps < CHART_MAX_CELLS; ++steps)
        cell = chart.cells[cell].previous;
    return cell;
}

// Counts the cells chained after cell 0, without cell 0 itself: the chain 0, 3, 5, -1 has length
// 2. run_rule_set derives its cycle cap from this.
int chart_length()
{
    int n = 0;
    if (chart.cell_count <= 0)
        return 0;
    for (int c = chart.cells[0].next; cell_ok(c) && c != -1 && n < CHART_MAX_CELLS;
         c = chart.cells[c].next)
        ++n;
    return n;
}

static void set_globals_from_frame(int depth)
{
    // Only the structures of registers 90 to 99 are put back; their item numbers stay as they are.
    for (int i = 0; i < 10; ++i)
        var_register_at(90 + i).fs = d.frames[depth].saved[i];
}

int return_from_rule_set()
{
    if (d.call_depth <= 0)
        return -100;
    // The return point lies in the caller's frame, where push_return_point stored it before going
    // one deeper, so the depth has to drop before the frame is read.
    --d.call_depth;
    d.start = d.frames[d.call_depth].resume_start;
    d.entry = d.frames[d.call_depth].resume_entry;
    set_globals_from_frame(d.call_depth);
    return 1;
}

// Stores the return point of a push or call at the current depth and enters
// the next depth.
static int push_return_point(const RuleControl *blk)
{
    if (d.call_depth >= RULESET_CALL_DEPTH - 1)
        return -100;
    const RuleControl *ret = rule_return_block(blk);
    if (ret == nullptr) {
        std::fprintf(stderr,
                     "follow_rule_control: a push or call block without its return block\n");
        return -100;
    }
    RuleNode *start, *entry;
    // Mode 3 in the return block asks rule_find_resume for the place to go on; every other mode
    // takes the start and entry written in the block.
    if (ret->change_jump_mode == 3) {
        if (rule_find_resume(&start, &entry) != 1)
            return -100;
    } else {
        start = ret->change_jump_start;
        entry = ret->change_jump_entry;
    }
    d.frames[d.call_depth].resume_entry = entry;
    d.frames[d.call_depth].resume_start = start;
    if (++d.call_depth >= RULESET_CALL_DEPTH)
        return -100;
    // An earlier push or call at this depth may have left structures here, so the new depth starts
    // with none.
    std::memset(d.frames[d.call_depth].saved, 0, sizeof d.frames[d.call_depth].saved);
    return 1;
}

int follow_rule_control(RuleModule *module, int frame_kind)
{
    (void)frame_kind;
    RuleNode *leaf = match_top_node();
    const RuleControl *blk = leaf ? leaf->control : nullptr;
    // A matched leaf without a control block restarts matching at the top of the module.
    if (blk == nullptr) {
        d.start = d.entry = module;
        return 1;
    }
    int m = static_cast<std::int8_t>(blk->change_jump_mode);
    // Modes from 11 up call a rule set, with the slot number added to 11: mode 14 calls slot 3.
    // The slot must be below the number of loaded names.
    if (m > 10) {
        int target = m - 11;
        if (target >= slot_count()) {
            std::fprintf(stderr,
                         "follow_rule_control: call of rule-set slot %d, which is not linked\n",
                         target);
            return -100;
        }
        if (push_return_point(blk) != 1)
            return -100;
        d.frame_kind[d.call_depth] = 2;
        d.start = d.entry = &d.slots[target];
        d.slot_of_depth[d.call_depth] = static_cast<std::int16_t>(target);
        return 1;
    }
    if (m == 10) {
        // Mode 10 ends a push and is refused inside a call (kind 2), which only
        // return_from_rule_set may leave.
        if (d.call_depth <= 0 || d.frame_kind[d.call_depth] != 1)
            return -100;
        --d.call_depth;
        d.start = d.frames[d.call_depth].resume_start;
        d.entry = d.frames[d.call_depth].resume_entry;
        set_globals_from_frame(d.call_depth);
        return 1;
    }
    // Modes 3 to 9 first push a return point and then jump as the tests below choose: mode 3 jumps
    // like mode 1, modes 4 to 9 like mode 2.
    if (m >= 3) {
        if (push_return_point(blk) != 1)
            return -100;
        d.frame_kind[d.call_depth] = 1;
        // A push stays in the same rule set, so the new depth takes over the slot below it;
        // depth_module relies on this.
        d.slot_of_depth[d.call_depth] = d.slot_of_depth[d.call_depth - 1];
    }
    if (m <= 0) {
        d.start = d.entry = module;
    } else if (m == 1 || m == 3) {
        if (rule_find_resume(&d.start, &d.entry) != 1)
            return -100;
    } else {
        d.start = blk->change_jump_start;
        d.entry = blk->change_jump_entry;
    }
    return 1;
}

// The text of the first value of an attribute of a structure, or none.
static const char *first_value_text(FeatureStruct *fs, const char *attr)
{
    // The buffer is shared by all calls, so a text returned from here, or through item_head_text,
    // holds only until the next call.
    static char text[SYM_MAX_TEXT + 1];
    SymbolId id = -1;
    if (sym_lookup(attr, &id) < 0 || id < 0)
        return nullptr;
    const FeatureNode *node = fs_get(fs, id);
    if (node == nullptr || node->values == nullptr || node->values[0] < 0)
        return nullptr;
    text[0] = '\0';
    return symbol_to_text(text, node->values, sizeof text) == 1 ? text : nullptr;
}

const char *item_head_text(int item)
{
    if (item < 0 || item >= chart.item_count || chart.items[item].structure == nullptr)
        return "non";
    FeatureStruct *fs = chart.items[item].structure;
    const char *text;
    // The direction picks the attributes tried first; SPL is the fallback for both directions, and
    // "non" stands for an item without any of them.
    if (rule_run.direction == 1) {
        text = first_value_text(fs, "CJSURF");
        if (text == nullptr)
            text = first_value_text(fs, "JSURF");
    } else {
        text = first_value_text(fs, "EKEY1");
    }
    if (text == nullptr)
        text = first_value_text(fs, "SPL");
    return text ? text : "non";
}

void trace_registers()
{
    static const int regs[] = {30, 20, 0, 10, 40};
    for (int r : regs)
        (void)item_head_text(var_registers[r].item_b);
}

// The slot is looked up by call depth, since after a call the running module is no longer the one
// run_rule_set was started with.
static RuleModule *depth_module() { return &d.slots[d.slot_of_depth[d.call_depth]]; }

int run_rule_set(int slot)
{
    d.start = d.entry = &d.slots[slot];
    d.force_edits = 0;
    long factor = d.cycle_factor == -1 ? RULESET_CYCLE_FACTOR : d.cycle_factor;
    // The cap grows with the sentence: 10 cells and a factor of 100 allow 2000, and the cycle that
    // reaches this number fails. A chart without cells after cell 0 gives 0, so its first cycle
    // already ends with -100.
    long cap = chart_length() * factor * 2;
    d.cycles = 0;
    match_stack_reset();
    for (;;) {
        // (A) registers around the current position.
        if (load_position_registers() != 1)
            return -100;
        bool restart = false;
        for (;;) {
            // (B) one match and its actions.
            d.restart_cell = -100;
            // Requests left from the cycle before must not reach apply_chart_edits, which runs
            // only when the inner loop is left.
            pending_edit_clear();
            match_stack_reset();
            if (d.trace_slot[d.slot_of_depth[d.call_depth]]) {
                if (d.trace_level >= 1)
                    trace_registers();
                hook_rule_step();
            }
            RuleNode *leaf = rule_match(d.start, d.entry, 2);
            if (leaf == nullptr || match_state.result == -100)
                return -100;
            if (rule_exec_actions(2) == -100)
                return -100;
            if (++d.cycles >= cap) {
                std::fprintf(stderr, "run_rule_set: slot %d reached its cycle cap %ld\n", slot,
                             cap);
                return -100;
            }
            next_position();
            // Ending a rule set inside a call only returns to the caller. The top frame must be a
            // call (kind 2); ending while a push is still open is an error.
            if (d.force_edits == 1 && d.call_depth > 0) {
                if (d.frame_kind[d.call_depth] != 2)
                    return -100;
                if (return_from_rule_set() != 1)
                    return -100;
                // Cleared because the end concerned only the called set; left at 1, it would end
                // the caller as well.
                d.force_edits = 0;
                if (d.restart_cell == -100) {
                    reset_local_registers(3);
                    continue;
                }
                // return_from_rule_set has already set start and entry, so follow_rule_control
                // must be skipped after the edits, or it would move them again.
                restart = true;
            } else if (d.force_edits != 1 && d.restart_cell == -100) {
                reset_local_registers(3);
                if (follow_rule_control(depth_module(), d.frame_kind[d.call_depth]) != 1)
                    return -100;
                continue;
            }
            break;
        }
        // Reached when a restart cell is set or the top-level set ends. The edits come before the
        // return, so those requested by the last rule still take effect.
        if (apply_chart_edits() != 1)
            return -100;
        if (d.force_edits == 1)
            return 1;
        if (!restart && follow_rule_control(depth_module(), d.frame_kind[d.call_depth]) != 1)
            return -100;
    }
}

int run_rule_sets()
{
    d.trace_marker = 0;
    if (ruleset_start_hook)
        ruleset_start_hook();
    const ChartCell &head = chart.cells[0];
    d.current_position = -1;
    // Starts from the first entry of cell 0's child list; without a valid list the position stays
    // -1.
    if (chart.cell_count > 0 && head.children >= 0 && head.children < VALUE_POOL_CELLS)
        d.current_position = value_pool.cells[head.children];
    for (int i = 0; i < RULESET_SLOTS && d.list.offsets[i] != -1; ++i) {
        // The mark and the slot range matter only here: a skipped set can still be called from a
        // rule, since follow_rule_control checks nothing but the slot count.
        if (i < d.first_slot || i > d.last_slot || d.list.not_executed[i] == -1)
            continue;
        clear_upper_registers();
        // The set before may have left the position anywhere in the chain, so each set starts
        // again from its left end.
        d.current_position = static_cast<std::int16_t>(chart_first_cell(d.current_position));
        d.call_depth = 0;
        std::memset(d.frames[0].saved, 0, sizeof d.frames[0].saved);
        d.slot_of_depth[0] = static_cast<std::int16_t>(i);
        // run_rule_set loads the position registers before its first match;
        // a trace sees them loaded here already.
        if (d.trace_slot[i]) {
            if (load_position_registers() != 1)
                return -100;
            hook_rule_step();
        } else {
            d.trace_marker = 0;
        }
        d.frame_kind[0] = 0;
        if (run_rule_set(i) != 1)
            return -100;
    }
    return 1;
}
