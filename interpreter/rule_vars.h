// Rule variables, position registers and pending chart edits.
#pragma once
#include <cstdint>

#include "core/limits.h"

struct FeatureStruct;

// One rule variable.  It counts as bound when item_b is not -1.
struct VarRegister {
    FeatureStruct *fs;
    std::int16_t item_a;  // ChartItem (or LexNode) number, -1 unbound
    std::int16_t item_b;
    std::int16_t bound;      // 1 when bound to a chart cell's item
    std::int16_t iteration;  // an iterator's place in its enumeration
};

// The registers themselves.  They are read through var_registers and written
// only through var_register_at, so that every write goes through one place.
extern VarRegister var_register_store[VAR_REGISTERS];
inline constexpr const VarRegister (&var_registers)[VAR_REGISTERS] = var_register_store;

// The local registers, 50..59 and 80..89, which every rule cycle unbinds, by
// a bit each (bit k for 50 + k, bit 10 + k for 80 + k): a local register
// whose bit is clear is unbound (fs none, both items -1, iteration 0), so an
// unbinding of the block passes over it.  Bit UPPER_REGISTERS_BIT stands
// for 101..199, whose second items every rule set starts with -1: while it
// is clear, each of them has its second item -1.
extern std::uint32_t local_registers_written;
constexpr std::uint32_t UPPER_REGISTERS_BIT = std::uint32_t{1} << 20;

constexpr std::uint32_t local_register_bit(int n)
{
    if (n >= 50 && n < 60)
        return std::uint32_t{1} << (n - 50);
    if (n >= 80 && n < 90)
        return std::uint32_t{1} << (n - 70);
    if (n > 100)
        return UPPER_REGISTERS_BIT;
    return 0;
}
struct LocalRegisterBits {
    std::uint32_t of[VAR_REGISTERS];
};
inline constexpr LocalRegisterBits local_register_bits = [] {
    LocalRegisterBits b{};
    for (int n = 0; n < VAR_REGISTERS; ++n)
        b.of[n] = local_register_bit(n);
    return b;
}();

// Register n for writing; a local or upper one counts as written.
inline VarRegister &var_register_at(int n)
{
    local_registers_written |= local_register_bits.of[n];
    return var_register_store[n];
}

// Every register for writing at once, each counted as var_register_at
// counts it.
inline VarRegister *all_var_registers_at()
{
    constexpr std::uint32_t all = [] {
        std::uint32_t bits = 0;
        for (std::uint32_t b : local_register_bits.of)
            bits |= b;
        return bits;
    }();
    local_registers_written |= all;
    return var_register_store;
}

// The value a variable argument of register reg passes to a built-in: its
// structure, or none for a register above 100 whose two item numbers are -1.
inline void *register_value(int reg)
{
    const VarRegister &v = var_registers[reg];
    return (reg > RULE_CONST_KIND && v.item_a == -1 && v.item_b == -1) ? nullptr : v.fs;
}
// The chart cell each register was loaded from, -1 none.
extern std::int16_t var_cell[VAR_REGISTERS];

// Chart edits that actions request; each field -1 when not requested.  The
// driver resets them before every match and applies them after the fired
// rule's actions.
struct PendingEdit {
    std::int16_t
        detach_parent;  // detach the chain holding detach_child from detach_parent's child list
    std::int16_t detach_child;
    std::int16_t chain_cell;    // move the chain holding chain_cell ...
    std::int16_t chain_side;    // ... to the left ('l') or right ('r') ...
    std::int16_t chain_target;  // ... of this cell
    std::int16_t range_first;   // cut the run first..last out of its chain ...
    std::int16_t range_last;
    std::int16_t range_parent;  // ... and make it a child chain of this cell
    std::int16_t swap_a;        // swap the constituents of two cells
    std::int16_t swap_b;
    std::int16_t insert_cell;  // insert a new empty cell beside this one ...
    std::int16_t insert_side;  // ... SymbolId of "l" or "r"
    std::int16_t merge_first;  // replace the run first..last by one of its cells
    std::int16_t merge_last;
    std::int16_t delete_cell;  // remove a cell from its chain
    std::int16_t merge_keep;   // the surviving cell of a merge (default merge_last)
};
extern PendingEdit pending_edit;

void pending_edit_clear();
// Unbinds every register and clears var_cell (start of a sentence).
void rule_vars_reset();
// Unbinds one register: fs none, both items -1, iteration 0 (bound kept).
void unbind_register(int n);
// Binds register n to the item of a chart cell (both items, fs, bound 1,
// var_cell); unbound when the cell is not above 0.
void bind_register_to_cell(int n, int cell);

// The operand byte of a rule argument as a register number: -1 for 90..99.
inline int rule_var_index(int byte) { return byte >= 90 && byte <= 99 ? -1 : byte; }

int load_position_registers();
int next_position();
int apply_chart_edits();
int edit_detach_run();
int edit_move_run();
int edit_regroup_run();
int cell_list_append(int cell, int value);
int cell_list_remove(int cell, int value);
int cell_list_replace(int cell, int old_value, int new_value);
int find_segment_position(int cell);
void compact_item_links(int item);
void reset_registers(int mode);
// Sets the second item of every register from 101 on to -1 (the start of a
// rule set); passes over them while none was written since.
void clear_upper_registers();
// Sets both items of every register outside the local blocks (50 to 89) to
// -1, the rest of each register as it is (the start of generation).
void clear_register_items();
void reset_local_registers(int mode);
