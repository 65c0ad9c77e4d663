// Test set-up for the reading families: a fresh engine, small charts of
// constituents with readings and idiom parts, and argument bytes built as
// the rule compiler lays them out, so routines run through call_builtin.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/chart.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/rule_vars.h"
#include "tests/core/fs_support.h"

// Fresh symbols, pools, chart, registers, matcher and built-in table;
// English-to-Japanese direction.
void reading_env_reset();

// A constituent with the structure of a text; its number.
int make_item(const char *text);
// A reading of constituent k (appended to its list) with a score; its number.
int add_reading(int k, const char *text, int score = 0);
// An idiom part of reading r with a score; its number.
int add_part(int r, const char *text, int score = 0);
// The reading list of constituent k ("-" for none).
std::string reading_list(int k);

// Register reg holds constituent k (both item numbers, bound).
void hold_item(int reg, int k);
// Register reg holds the structure of a text (the rules' constants).
void hold_text(int reg, const char *text);

// One argument: register and attribute path (names).
struct Arg {
    int reg;
    std::vector<const char *> path;
};
// The argument bytes of a call: count, input count, the arguments.
std::vector<std::uint8_t> arg_bytes(std::initializer_list<Arg> inputs,
                                    std::initializer_list<Arg> outputs = {});
// Calls a slot with the arguments, as a first call (reentry 0) or a re-entry.
int call_slot(int slot, const std::vector<std::uint8_t> &bytes, int reentry = 0);
// The retry bytes the last call_slot wrote (255 none).
extern std::uint8_t test_retry[2];

// The text of an attribute of a structure ("-" when absent).
std::string attr_text(const FeatureStruct *fs, const char *attr);
