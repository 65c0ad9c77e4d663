/*
 * Builds small charts by hand and runs built-in slots against them through the normal dispatcher.
 * A test resets the engine, adds a constituent, then its readings, then their parts, and puts the
 * results in variable registers before encoding arguments and calling a slot. All of this is
 * global state, so the reset has to come first, and a register should be filled after the
 * structure it points to exists. Lists live in one shared pool and grow by being copied to its
 * end.
 */
#include "tests/builtins/reading_env.h"
#include <cstring>

#include "builtins/slot_table.h"
#include "core/vocab.h"
#include "engine/lifecycle.h"
#include "interpreter/matcher.h"
#include "interpreter/ruleset_driver.h"

// Static storage, because match_state keeps a pointer to it after call_slot returns.
std::uint8_t test_retry[2];

// The names of a text interned first, so the parser finds them all.
static FeatureStruct *env_parse_fs(const char *text)
{
    std::string name;
    // Runs through the terminating zero as well, so a name at the very end is interned before the
    // loop stops. "#SEM.{a,b}" yields SEM, a and b.
    for (const char *p = text;; ++p) {
        char c = *p;
        if (c && c != '#' && c != '.' && c != '{' && c != '}' && c != ',') {
            name += c;
            continue;
        }
        // Neighbouring marks such as ".{" leave an empty name between them.
        if (!name.empty())
            sym(name.c_str());
        name.clear();
        if (!c)
            break;
    }
    return parse_fs(text);
}

void reading_env_reset()
{
    fs_test_reset();
    init_symbol_ids(1);
    chart_reset();
    rule_vars_reset();
    matcher_reset();
    init_builtin_table(fill_builtin_slots);
    rule_run.direction = 2;
    chart.item_count = 1;  // constituent 0 is the sentence start
    // A first cell so that list indexes above 0 are real lists.
    value_pool.cells[value_pool.fill++] = -1;
}

int make_item(const char *text)
{
    int k = chart.item_count++;
    chart.items[k] = {};
    chart.items[k].structure = env_parse_fs(text);
    // No list yet; the first add_reading creates it.
    chart.items[k].readings = -1;
    return k;
}

// Lists cannot grow in place, since other cells may follow them, so the old members are copied to
// the end of the pool and the caller must store the new start. With 0, -1 at cell 1 and a fill of
// 3, appending 1 writes 0, 1, -1 to cells 3 to 5 and returns 3.
static std::int32_t append_to(std::int32_t list, int value)
{
    std::int32_t at = value_pool.fill;
    // Both 0 and -1 mean no list, which is why the reset uses up cell 0.
    if (list > 0)
        for (int i = list; value_pool.cells[i] >= 0; ++i)
            value_pool.cells[value_pool.fill++] = value_pool.cells[i];
    value_pool.cells[value_pool.fill++] = static_cast<std::int16_t>(value);
    value_pool.cells[value_pool.fill++] = -1;
    return at;
}

int add_reading(int k, const char *text, int score)
{
    int r = chart.lexnode_count++;
    LexNode &ln = chart.lexnodes[r];
    // All bits set makes the signed integer fields -1, so the reading starts with no parts and no
    // group. Structure and score must be set after this.
    std::memset(&ln, 0xFF, sizeof ln);
    ln.structure = env_parse_fs(text);
    ln.score = static_cast<std::int16_t>(score);
    chart.items[k].readings = append_to(chart.items[k].readings, r);
    return r;
}

int add_part(int r, const char *text, int score)
{
    int p = chart.part_count++;
    chart.parts[p] = {env_parse_fs(text), static_cast<std::int16_t>(score), 0};
    chart.lexnodes[r].parts = append_to(chart.lexnodes[r].parts, p);
    return p;
}

std::string reading_list(int k)
{
    std::int32_t at = chart.items[k].readings;
    if (at <= 0)
        return "-";
    std::string s;
    for (int i = at; value_pool.cells[i] >= 0; ++i)
        s += (s.empty() ? "" : ",") + std::to_string(value_pool.cells[i]);
    return s.empty() ? "()" : s;
}

void hold_item(int reg, int k)
{
    VarRegister &v = var_register_at(reg);
    v.fs = chart.items[k].structure;
    v.item_a = v.item_b = static_cast<std::int16_t>(k);
    v.bound = 1;
}

void hold_text(int reg, const char *text)
{
    VarRegister &v = var_register_at(reg);
    v.fs = env_parse_fs(text);
    // Item 0 is the sentence start, so the register refers to no constituent made by make_item.
    v.item_a = v.item_b = 0;
}

std::vector<std::uint8_t> arg_bytes(std::initializer_list<Arg> inputs,
                                    std::initializer_list<Arg> outputs)
{
    std::vector<std::uint8_t> b;
    b.push_back(static_cast<std::uint8_t>(inputs.size() + outputs.size()));
    b.push_back(static_cast<std::uint8_t>(inputs.size()));
    for (auto list : {inputs, outputs})
        for (const Arg &a : list) {
            b.push_back(static_cast<std::uint8_t>(a.reg));
            b.push_back(static_cast<std::uint8_t>(a.path.size()));
            for (const char *name : a.path) {
                SymbolId id = sym(name);
                // High byte first: an id of 0x0123 is written as 0x01, 0x23.
                b.push_back(static_cast<std::uint8_t>(id >> 8));
                b.push_back(static_cast<std::uint8_t>(id & 0xFF));
            }
        }
    return b;
}

int call_slot(int slot, const std::vector<std::uint8_t> &bytes, int reentry)
{
    // Preset to 255 so that a call which writes no retry byte reads as none.
    test_retry[0] = test_retry[1] = 255;
    match_state.retry_slot = test_retry;
    match_state.retry_call = static_cast<std::int16_t>(reentry);
    return call_builtin(slot, bytes.data());
}

std::string attr_text(const FeatureStruct *fs, const char *attr)
{
    if (!fs)
        return "-";
    return node_text(fs_get(fs, sym(attr)));
}
