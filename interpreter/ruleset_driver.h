// Analysis and transfer rule-set driver: the rule list QSETF, its slots, the
// per-sentence loop over the rule sets and the rule-set call stack.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/limits.h"
#include "interpreter/rule_module.h"

struct FeatureStruct;

// The translation direction (1 Japanese to English, 2 English to Japanese)
// and the log stream, read by the rule code, the built-in routines and the
// dependency links; the engine sets them along with its own state.
struct RuleRunSettings {
    int direction;
    std::FILE *log;
};
extern RuleRunSettings rule_run;

// Called as run_rule_sets starts, before the first rule set: the engine sets
// it to the reset of the case-frame pools.
extern void (*ruleset_start_hook)();

struct RuleSetList {
    char names[RULESET_NAME_BUFFER];
    int fill;
    std::int16_t offsets[RULESET_SLOTS];           // the entry after the last name is -1
    std::int16_t not_executed[RULESET_SLOTS + 1];  // -1 marked "NE"
};

struct RuleCallFrame {
    FeatureStruct *saved[10];  // registers 90..99 at this depth
    RuleNode *resume_entry;
    RuleNode *resume_start;
};

struct RuleSetDriver {
    RuleSetList list;
    RuleModule slots[RULESET_SLOTS];
    int first_slot;  // settings: slots outside first..last are skipped
    int last_slot;
    int cycle_factor;  // -1: 100
    int trace_level;
    std::uint8_t trace_slot[RULESET_SLOTS];
    int trace_marker;
    std::int16_t current_position;
    RuleNode *start;
    RuleNode *entry;
    std::int32_t call_depth;
    std::uint8_t frame_kind[RULESET_CALL_DEPTH];  // 1 push, 2 call
    std::int16_t slot_of_depth[RULESET_CALL_DEPTH];
    RuleCallFrame frames[RULESET_CALL_DEPTH];
    std::int16_t force_edits;   // set to 1 by an action: end the running rule set
    std::int16_t restart_cell;  // restart cell set by actions; -100 none
    long cycles;                // cycles of the running top-level rule set
};
extern RuleSetDriver ruleset_driver;

// Back to the state before load_rule_list (settings to their defaults).
void ruleset_driver_reset();

// Reads `QSETF` in the engine directory and links its rule sets; 1 or -100.
int load_rule_list(const char *engine_dir);
int rulenameset(std::FILE *file);
int run_rule_sets();
int run_rule_set(int slot);
int follow_rule_control(RuleModule *module, int frame_kind);
int return_from_rule_set();
int chart_first_cell(int cell);
int chart_length();
void trace_registers();
const char *item_head_text(int item);
