/*
 * Puts the engine into a known state and runs hand-assembled rule instructions against structures
 * written as text. bi_env_reset has to come first, as it clears the pools, registers and matcher
 * state the other helpers work on; bi_set then fills registers, BiCall::bytes encodes an
 * instruction, and bi_condition, bi_action and bi_raw hand those bytes to the condition evaluator,
 * the action runner or the routine itself. Results are compared through bi_text and bi_canon,
 * which print and sort in the same way. bi_run_rows joins these steps for a table of rows.
 */
#include "bi_test_env.h"

#include "builtins/slot_table.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/vocab.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Work areas of the text notation parser; they live for the whole test.
FeatureNode parse_nodes[4096];
SymbolId parse_ids[8192];
int nodes_used, ids_used;

// The parser takes attribute names only from the symbol table: every name
// of the text is interned first.
void intern_names(const char *text)
{
    std::string name;
    // The closing zero counts as a delimiter before the loop ends, so a name that ends the text is
    // interned too: "#A.{x}" gives A and x, a bare "A" gives A.
    for (const char *p = text;; ++p) {
        if (*p && !std::strchr("#.{},", *p)) {
            name += *p;
            continue;
        }
        if (!name.empty()) {
            SymbolId id;
            sym_intern(name.c_str(), &id);
            name.clear();
        }
        if (!*p)
            break;
    }
}

FeatureNode *parse(const char *text)
{
    intern_names(text);
    int nu = 0, iu = 0;
    // Parsing continues behind the nodes and ids used so far, so lists parsed earlier in the same
    // test are not overwritten. bi_env_reset rewinds both counters, after which the areas are
    // written again from the start.
    FeatureNode *list = fs_parse_text(text, parse_nodes + nodes_used, parse_nodes + 4096, &nu,
                                      parse_ids + ids_used, parse_ids + 8192, &iu, 0);
    nodes_used += nu;
    ids_used += iu;
    EXPECT_EQ(fs_parse_status(), 1) << text;
    return list;
}

// The top-level groups of a printed structure in sorted order, so that two
// structures compare alike whatever order their buckets hold them in.
std::string sorted_groups(const char *printed)
{
    // Only a # at depth 0 opens a group, and values inside braces keep their order:
    // "#B.{y,x}#A.{z}" becomes "#A.{z}#B.{y,x}".
    std::vector<std::string> groups;
    int depth = 0;
    for (const char *p = printed; *p; ++p) {
        if (*p == '#' && depth == 0)
            groups.emplace_back();
        if (*p == '{')
            ++depth;
        if (*p == '}')
            --depth;
        if (groups.empty())
            groups.emplace_back();
        groups.back() += *p;
    }
    std::sort(groups.begin(), groups.end());
    std::string out;
    for (const std::string &g : groups)
        out += g;
    return out;
}

}  // namespace

void bi_env_reset()
{
    nodes_used = ids_used = 0;
    ASSERT_EQ(sym_init_preset(), 1);
    fs_pools_clear();
    rule_vars_reset();
    matcher_reset();
    vocab_reset();
    init_symbol_ids(1);
    make_fixed_paths();
    init_builtin_table(fill_builtin_slots);
}

void bi_set(int r, const char *text, int item)
{
    FeatureStruct *fs = fs_new();
    ASSERT_NE(fs, nullptr);
    fs_from_list(fs, parse(text));
    var_register_at(r).fs = fs;
    var_register_at(r).item_a = var_register_at(r).item_b = (std::int16_t)item;
    var_register_at(r).bound = 1;
}

std::string bi_text(int r)
{
    static char buf[8192];
    if (!var_registers[r].fs)
        return "(none)";
    EXPECT_EQ(fs_to_text(buf, sizeof buf, var_registers[r].fs), 1);
    return sorted_groups(buf);
}

std::string bi_canon(const char *text)
{
    // The expected text takes the same parse and print route as a register's structure. It draws a
    // structure from the live pools, so it belongs after bi_env_reset.
    FeatureStruct *fs = fs_new();
    fs_from_list(fs, parse(text));
    static char buf[8192];
    EXPECT_EQ(fs_to_text(buf, sizeof buf, fs), 1);
    return sorted_groups(buf);
}

SymbolId bi_sym(const char *name)
{
    SymbolId id = -1;
    EXPECT_GE(sym_intern(name, &id), 0) << name;
    return id;
}

std::vector<std::uint8_t> BiCall::bytes() const
{
    // The header is a zero, the slot with its high byte first, the sense (2 when negated), the
    // argument count and the input count. Slot 339 without arguments gives 0, 1, 83, 1, 0, 0,
    // since 339 = 256 + 83.
    std::vector<std::uint8_t> b = {0,
                                   (std::uint8_t)(slot >> 8),
                                   (std::uint8_t)slot,
                                   (std::uint8_t)(negated ? 2 : 1),
                                   (std::uint8_t)args.size(),
                                   (std::uint8_t)inputs};
    for (const auto &[reg, path] : args) {
        b.push_back((std::uint8_t)reg);
        std::vector<SymbolId> ids;
        size_t at = 0;
        // "A.B" yields A and then B; an empty path never enters the loop and is written with
        // length 0.
        while (at < path.size()) {
            size_t dot = path.find('.', at);
            std::string name =
                path.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
            ids.push_back(bi_sym(name.c_str()));
            at = dot == std::string::npos ? path.size() : dot + 1;
        }
        b.push_back((std::uint8_t)ids.size());
        for (SymbolId id : ids) {
            b.push_back((std::uint8_t)((std::uint16_t)id >> 8));
            b.push_back((std::uint8_t)id);
        }
    }
    return b;
}

int bi_condition(const BiCall &c)
{
    std::vector<std::uint8_t> code = c.bytes();
    // The list points into code, which therefore has to live until the evaluator returns; the null
    // entry ends the list.
    RuleInstr *list[2] = {code.data(), nullptr};
    matcher_reset();
    match_state.positions[0] = {list, nullptr};
    match_state.position_top = 1;
    match_state.frames[0] = NodeFrame{0, nullptr};
    match_state.frame_top = 1;
    int called = 0;
    return rule_eval_list(0, &called);
}

int bi_action(const BiCall &c)
{
    std::vector<std::uint8_t> code = c.bytes();
    return rule_exec_action(code.data());
}

int bi_raw(const BiCall &c)
{
    std::vector<std::uint8_t> code = c.bytes();
    // The routine's view starts at the argument count, past the zero, the slot and the sense byte,
    // so the slot is passed separately.
    return call_builtin(c.slot, code.data() + 4);
}

BiCall bi_call(const BiRow &row)
{
    BiCall c{row.slot, {}, row.inputs};
    for (const std::string &a : row.args) {
        // "60:A.B" means path A.B in register 60, while "A.B" without a colon means the same path
        // in register 1.
        size_t colon = a.find(':');
        if (colon == std::string::npos)
            c.args.push_back({1, a});
        else
            c.args.push_back({std::stoi(a.substr(0, colon)), a.substr(colon + 1)});
    }
    return c;
}

// A routine declared a reader (define_reader), called with inputs only,
// leaves the structure and every register as they were: the matcher keeps
// the nodes it found across such a call.
static void expect_reader_changes_nothing(const BiRow &row)
{
    const BuiltinSlot &s = builtin_table[row.slot];
    // Rows with output arguments are left out, because writing an output is a legitimate change.
    if (s.reader == nullptr || s.reader != s.routine || row.inputs != (int)row.args.size())
        return;
    bi_env_reset();
    bi_set(1, row.before);
    std::string text = bi_text(1);
    // The copies hold structure pointers, not contents; contents are compared for register 1 only,
    // through its text.
    std::vector<VarRegister> regs(var_registers, var_registers + VAR_REGISTERS);
    std::vector<std::int16_t> cells(var_cell, var_cell + VAR_REGISTERS);
    bi_raw(bi_call(row));
    EXPECT_EQ(bi_text(1), text) << "a reader changed the structure";
    for (int r = 0; r < VAR_REGISTERS; ++r) {
        EXPECT_EQ(var_registers[r].fs, regs[r].fs) << "register " << r;
        EXPECT_EQ(var_registers[r].item_b, regs[r].item_b) << "register " << r;
        EXPECT_EQ(var_cell[r], cells[r]) << "register " << r;
    }
}

void bi_run_rows(const BiRow *rows, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const BiRow &row = rows[i];
        SCOPED_TRACE(row.name);
        if (row.cond != bi_skip) {
            bi_env_reset();
            bi_set(1, row.before);
            EXPECT_EQ(bi_condition(bi_call(row)), row.cond) << "as a condition";
            expect_reader_changes_nothing(row);
        }
        if (row.act != bi_skip) {
            // A second reset keeps whatever the condition run bound or changed away from the
            // action run.
            bi_env_reset();
            bi_set(1, row.before);
            EXPECT_EQ(bi_action(bi_call(row)), row.act) << "as an action";
            if (row.after) {
                EXPECT_EQ(bi_text(1), bi_canon(row.after)) << "after the action";
            }
        }
    }
}
