// The state of generation that the generation built-ins steer and read:
// the driver's walk state, the symbols it compares with, the rule groups,
// the conjugation rewrite rows and the decision tables of the generation
// set-up, and the register helpers the walks and the built-ins share.  The
// engine's generation set-up and driver (engine/gen_setup.h,
// engine/gen_driver.h) fill and run it.
#pragma once
#include <cstdint>

#include "analysis/dtable.h"
#include "core/chart.h"
#include "core/limits.h"
#include "core/symbols.h"
#include "interpreter/rule_module.h"
#include "interpreter/rule_vars.h"

struct FeatureStruct;

// Depth-first cursor: constituent numbers, -1 none.
struct DfCursor {
    std::int16_t current;
    std::int16_t next;
    std::int16_t previous;
    std::int16_t before_previous;
};

// A return point of the ordered walk's own stack.
struct WalkReturn {
    int mode;
    RuleNode *entry;
    RuleNode *start;
};

struct GenDriverState {
    std::int32_t gen_walk_start;  // where the walks start (slot 83 may set it)
    std::int16_t walk_stack[WALK_STACK_SIZE + 1];
    int walk_count;
    SymbolId walk_command;        // "A", "N", "R" or a number 0..998 (slot 230)
    std::int16_t group_end_flag;  // slot 273: end the running group with success
    DfCursor df_cursor;
    std::int16_t list_selector;  // 1 down list, 2 up list
    SymbolId module_command;     // -1, "N" or a module number (slot 231)
    SymbolId list_switch;        // "F" or "B" (slot 231)
    std::int16_t up_flag;        // slot 227
    SymbolId climb_direction;    // "F" or "B" (slot 230)
    std::int16_t climb_flag;
    std::int16_t gen_order_list[CHART_MAX_ITEMS + 1];  // ordered generation units, -1-ended
    std::int16_t gen_order_count;
    WalkReturn returns[WALK_CALL_DEPTH];
    int return_count;
    std::uint8_t marks_reset_flag;
    // Guards against walks that never end.
    int repeat_item;
    int repeat_count;
    long steps;
    // The link check of each constituent for the sentence being generated:
    // 0 not made yet, 1 sound, 2 faulty.  Kept only while links_kept is set
    // (the generation of one sentence whose rules cannot change links).
    std::uint8_t links_kept;
    std::uint8_t link_check[CHART_MAX_ITEMS];
};
extern GenDriverState gen_driver_state;

// Symbols the driver compares with; looked up when generation starts.
struct GenVocab {
    SymbolId pair, phase, hdord, ssord, ordid;
    SymbolId cmd_a, cmd_n, cmd_r, sym_f, sym_b, minus_one;
};
extern GenVocab gen_vocab;

// One generation rule group.
struct RuleGroup {
    char kind;           // 'b' bottom-up, 'd' depth-first, 't' ordered units, 'f' filter; ' ' free
    RuleModule *first;   // 'b', 't': the module; 'd': the down list
    RuleModule *second;  // 'd': the up list
    SymbolId *keep;      // 'f': the attributes to keep, -1-ended
    const char *names1[GROUP_LIST_NAMES];  // paths, for reference only
    const char *names2[GROUP_LIST_NAMES];
};

// One conjugation rewrite row of KKTABLE.
struct KkRow {
    SymbolId name;  // -1 after the last row
    SymbolId *list1;
    SymbolId *list2;
    const char *text1;
    const char *text2;
    SymbolId *list3;
};

struct GenSetup {
    RuleGroup groups[MAX_RULE_GROUPS];
    int group_count;
    std::int32_t group_map[GROUP_MAP_SIZE];  // group number -> RuleGroup index, -1 none
    // A module list of a 'd' group is a run of records ended by an empty
    // record (first_child none).
    RuleModule modules[GEN_MODULE_RECORDS];
    int module_count;
    SymbolId gen_field_list[GEN_FIELD_MAX + 1];
    KkRow kktable[KKTABLE_ROWS + 1];
    int kk_rows;
    DecisionTable sdic;
    DecisionTable afuk;
    char text_pool[GEN_TEXT_POOL];  // module paths and KKTABLE texts
    int text_fill;
    // By walk register base 0, 10, 20, 30: 1 when a linked rule names one of
    // the base's PAIR registers (base + 1 .. base + 9), so the walks bind
    // them; 0 when none does and no rule can read them.  1 until the rules
    // are read.
    std::uint8_t pair_registers_named[4];
    // 1 when every routine the groups' rules call leaves the constituents'
    // links, their visit marks, the walk stack, the walk start and the unit
    // list alone, so that a walk may keep what it found out about them for
    // the whole sentence; 0 otherwise and until the rules are read.
    std::uint8_t rules_keep_links;
};
extern GenSetup gen_setup;

// PAIR routines: the PAIR values of an item bind registers base+1..base+9
// (mode 'n' maps base 101..109 to 110..190 and ignores other bases).
void bind_pair_vars(int base, int item, int mode);
void clear_pair_vars(int base, int mode);
// Register n := constituent `item` (its structure, both item numbers,
// bound 1; no structure for an item outside the chart), or unbound.  Inline:
// the walks bind several registers at every step.
inline void bind_item_register(int n, int item)
{
    VarRegister &r = var_register_at(n);
    ChartItem *it = item >= 0 && item < chart.item_count ? &chart.items[item] : nullptr;
    r.fs = it ? it->structure : nullptr;
    r.item_a = r.item_b = static_cast<std::int16_t>(item);
    r.bound = 1;
}

inline void unbind_item_register(int n)
{
    VarRegister &r = var_register_at(n);
    r.fs = nullptr;
    r.item_a = r.item_b = -1;
    r.bound = 0;
}
