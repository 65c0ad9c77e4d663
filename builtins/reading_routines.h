// Reading routines: scoring readings and their idiom parts, choosing the best
// reading, adding readings, walking them on backtracking, linked readings,
// and the category and NPOS passes run again on request.  Also the chart
// accessors the reading, reading-edit and reading-group families share.
#pragma once
#include <cstdint>

#include "core/chart.h"
#include "core/fsops.h"
#include "core/limits.h"
#include "core/symbols.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/rule_vars.h"

struct FeatureStruct;
struct FeatureNode;

// The register of argument i's variable (rule_var_index of its kind byte),
// -1 for a constant, a global variable or i beyond the count.
inline int reading_arg_register(const BuiltinArgs *a, int i)
{
    if (i < 0 || i >= a->count)
        return -1;
    int kind = a->raw[i][0];
    if (kind == RULE_CONST_KIND)
        return -1;
    return rule_var_index(kind);
}
// The constituent the register holds (its second item number), -1 none.
inline int register_item(int reg)
{
    if (reg < 0 || reg >= VAR_REGISTERS)
        return -1;
    int k = var_registers[reg].item_b;
    return (k >= 0 && k < chart.item_count) ? k : -1;
}
// The constituent of argument i's variable, -1 none.
inline int arg_item(const BuiltinArgs *a, int i)
{
    return register_item(reading_arg_register(a, i));
}
// The reading list of constituent k: a pointer to its first cell, or none
// (no list, an index of 0 or below, or a first entry below 0).
std::int16_t *item_reading_list(int k);
// 1 when n names a made reading.
bool reading_valid(int n);
// A -1-ended list of a ValuePool index, or none for an index of 0 or below.
std::int16_t *pool_list(std::int32_t index);
// Unbinds a register: structure none, item numbers -1, bound 0, iteration 0.
void unbind_var(int reg);
// Binds a register to a reading (structure, both item numbers).
void bind_register_reading(int reg, int reading);
// 1 when a register named by a retry byte of a live choice point holds
// the reading as its second item number.
bool reading_held_by_choice(int reading);
// The translation direction is English to Japanese.
bool direction_ej();

// A copy of node n of bucket b put into fs, as fs_put_node puts it, unless
// fs holds a value for its attribute or held(attribute, b) says so: one walk
// of the bucket serves the test and the put.  BI_TRUE, or BI_FATAL.
template <typename Held>
int put_unless_held_in(FeatureStruct *fs, unsigned b, const FeatureNode *n, Held held)
{
    SymbolId attr = n->attr;
    FeatureNode **pp = &fs->heads[b];
    while (*pp && (*pp)->attr != attr)
        pp = &(*pp)->next;
    FeatureNode *have = *pp;
    if ((have && fs_node_has_value(have) == 1) || held(attr, b))
        return BI_TRUE;
    FeatureNode *copy = nullptr;
    if (fs_node_has_value(n) == 1 && !(copy = fs_node_copy(n)))
        return BI_FATAL;
    fs->filled |= std::uint64_t{1} << b;
    if (!copy) {
        // A node without a value deletes its attribute's node.
        if (have)
            *pp = have->next;
    } else if (have) {
        have->sub = copy->sub;
        have->values = copy->values;
        have->pooled = copy->pooled;
    } else {
        *pp = copy;
    }
    return BI_TRUE;
}

template <typename Held>
int put_unless_held(FeatureStruct *fs, const FeatureNode *n, Held held)
{
    return put_unless_held_in(fs, fs_bucket_of(n->attr), n, held);
}

// The new-reading service: the next LexNode, empty (row -1; in the
// English-to-Japanese direction with a group of its own) or copied from
// reading row with structure fs.  The new reading's number, or -100.
int reading_new(int row, const FeatureStruct *fs);

std::int32_t bi_lex_select_best_reading(BuiltinArgs *a);
std::int32_t bi_lex_copy_best_reading(BuiltinArgs *a);
std::int32_t bi_lex_merge_readings(BuiltinArgs *a);
std::int32_t bi_lex_has_reading_info(BuiltinArgs *a);
std::int32_t bi_lex_score_by_overlap(BuiltinArgs *a);
std::int32_t bi_lex_score_by_prefix(BuiltinArgs *a);
std::int32_t bi_lex_score_by_prefix_rev(BuiltinArgs *a);
std::int32_t bi_lex_score_parts_by_overlap(BuiltinArgs *a);
std::int32_t bi_lex_score_parts_by_prefix(BuiltinArgs *a);
std::int32_t bi_lex_score_parts_by_prefix_rev(BuiltinArgs *a);
std::int32_t bi_lex_add_reading(BuiltinArgs *a);
std::int32_t bi_lex_each_reading(BuiltinArgs *a);
std::int32_t bi_lex_each_linked_reading(BuiltinArgs *a);
std::int32_t bi_lex_add_linked_reading(BuiltinArgs *a);
std::int32_t bi_lex_del_linked_reading(BuiltinArgs *a);
std::int32_t bi_lex_make_readings(BuiltinArgs *a);
std::int32_t bi_lex_copy_reading_info(BuiltinArgs *a);
std::int32_t bi_lex_assign_npos(BuiltinArgs *a);
std::int32_t bi_lex_redo_categories(BuiltinArgs *a);
