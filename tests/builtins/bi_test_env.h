// Shared set-up of the built-in routine tests: fresh engine state, rule
// variables holding structures written in the text notation, and rule
// instructions assembled by hand and run through the real dispatcher, as a
// condition (the condition evaluator) and as an action.
#pragma once

#include "core/symbols.h"
#include "interpreter/builtin_slots.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Fresh symbols, pools, registers, vocabulary, case-role table and
// built-in table.
void bi_env_reset();

// Register r gets a new structure holding the text (e.g. "#A.{x,y}#B.{C.{z}}")
// and is bound to constituent item.
void bi_set(int r, const char *text, int item = 1);
// Register r's structure in the text notation, canonical (bucket order).
std::string bi_text(int r);
// The text in canonical form: parsed and printed again.
std::string bi_canon(const char *text);
// A symbol's code, interned when new.
SymbolId bi_sym(const char *name);

// One instruction: the slot, then per argument a register and a path of
// attribute names separated by "." ("" for none); inputs counts the leading
// input arguments.
struct BiCall {
    int slot;
    std::vector<std::pair<int, std::string>> args;
    int inputs;
    bool negated = false;

    std::vector<std::uint8_t> bytes() const;
};

// Runs the instruction as a condition through the condition evaluator:
// 1 holds, -1 fails, -100 fatal.
int bi_condition(const BiCall &c);
// Runs it as an action (rule_exec_action): its result.
int bi_action(const BiCall &c);
// The routine's own answer (call_builtin), for values the evaluators fold.
int bi_raw(const BiCall &c);

// One row of a family's table: the instruction (arguments "PATH" in
// register 1, or "r:PATH" in register r), register 1's structure before,
// the answer as a condition and as an action, register 1's structure after
// the action.  bi_skip leaves a run out.
constexpr int bi_skip = 12345;
struct BiRow {
    const char *name;
    int slot;
    int inputs;
    std::vector<std::string> args;
    const char *before;
    int cond;
    int act;
    const char *after;
};
BiCall bi_call(const BiRow &row);
// Runs every row: each run starts from fresh state with register 1 holding
// `before`.
void bi_run_rows(const BiRow *rows, size_t n);
