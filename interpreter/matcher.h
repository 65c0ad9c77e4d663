// Rule matcher: finds the rule that fires in a linked rule tree, walking it
// depth first with backtracking over the choice points that built-in
// conditions leave.
#pragma once
#include <cstdint>

#include "core/limits.h"
#include "interpreter/rule_module.h"

struct MatchEntry {
    RuleNode *node;
    std::int16_t skipped;        // 1: condition failed, walk went to the else-jump target
    std::uint8_t section_index;  // the condition section being tried
};

// A node whose condition holds: its position slot (-1 for a node without
// conditions) and the section entry after the one being evaluated.
struct NodeFrame {
    std::int32_t pos_slot;
    SectionEntry *next_section;
};

// A condition instruction that can bind again; retry_a/retry_b name the
// registers it bound (255 none).
struct ChoicePoint {
    std::int32_t pos_slot;
    std::uint8_t retry_a;
    std::uint8_t retry_b;
};

// A place in a condition list, with the decoded record of the same
// instruction when the list was decoded at link time (they advance together).
struct ListPosition {
    RuleInstr **at;
    const DecodedInstr *decoded;
};

struct MatchState {
    MatchEntry stack[MATCH_STACK_SIZE];
    int base;             // match_base: index of the first entry (always 0)
    int top;              // match_top: the next free entry
    int mark;             // match_mark
    std::int16_t result;  // match_result: -1 searching/none, 1 fired, -100 error
    std::int16_t mode;    // match_mode
    std::int16_t phase;   // match_phase: 1 matching, 3 actions
    ListPosition positions[MATCH_POSITION_SLOTS];  // position_stack
    int position_top;
    NodeFrame frames[MATCH_NODE_FRAMES];
    int frame_top;
    ChoicePoint choices[MATCH_CHOICE_POINTS];
    int choice_top;
    // retry_slot: where a built-in reports that it can bind again; points at
    // retry_a of the ChoicePoint being prepared (retry_b follows it), or at
    // a scratch pair during actions.
    std::uint8_t *retry_slot;
    // retry_call (reentry_flag): 0 on a first call, 1 on a re-entry.
    std::int16_t retry_call;
};
extern MatchState match_state;

// Empties the match stack (the drivers call it before every match).
inline void match_stack_reset() { match_state.base = match_state.top = match_state.mark = 0; }
// Empties the position, node-frame and choice-point stacks.
inline void match_choice_reset()
{
    match_state.position_top = 0;
    match_state.frame_top = 0;
    match_state.choice_top = 0;
}
// Everything: both of the above and the context words.
void matcher_reset();

RuleNode *rule_match(RuleNode *start, RuleNode *entry, int mode);
RuleNode *rule_match_start(RuleNode *start, RuleNode *entry, int *retry);
RuleNode *rule_match_descend(RuleNode *start, RuleNode *entry, int *retry);
RuleNode *rule_match_resume(int *retry);
int rule_eval_conditions(MatchEntry *entry, int mode);
int rule_eval_list(int mode, int *called);
int rule_find_resume(RuleNode **start, RuleNode **entry);

// The node on top of the match stack (the fired leaf after a match), or none.
inline RuleNode *match_top_node()
{
    const MatchState &m = match_state;
    return m.top > m.base ? m.stack[m.top - 1].node : nullptr;
}
