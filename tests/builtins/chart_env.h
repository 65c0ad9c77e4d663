// Test set-up for the chart families: a chain of word cells under the
// head, each holding its own constituent, lists shown as text, and the
// engine's handling of the pending edits around one fired rule.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/builtins/reading_env.h"

// A fresh engine (reading_env_reset) with n word cells chained under the
// head: cell k holds constituent k, whose structure is "#NID.{k}".
void chart_env_reset(int n);
// A structure from the text notation, its names interned first.
FeatureStruct *item_fs(const char *text);
// A -1-ended (end -1) or 0-ended (end 0) list as "a,b,c" ("" when empty,
// "-" for none).
std::string list_text(const std::int16_t *list, int end = -1);
// The cells of the chain that starts at the first child of cell `owner`.
std::string chain_text(int owner = 0);
// A list of cell values at the top of the ValuePool, with its end mark.
std::int16_t *make_list(std::initializer_list<int> cells);
// Register reg holds constituent k with k's cell as its var cell.
void hold_cell_item(int reg, int k);

// Calls an iterator as the condition evaluator does: a first call, then
// re-entries while it answers 1 and writes the retry byte.  The second
// item numbers of register reg after each yield, comma-separated, then
// "|" and the last answer.
std::string yields(int slot, const std::vector<std::uint8_t> &bytes, int reg, int limit = 20);

// What the rule-set driver does around one match: clears the requests
// before, then derives the restart cell and applies the edits.
void rule_begin();
int rule_end();
