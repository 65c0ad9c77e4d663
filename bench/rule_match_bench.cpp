// Rule nodes matched per second: a synthetic module of 60 top nodes with 8
// children of 8 leaves each (4,380 nodes).  Every inner node holds and every
// leaf fails except the last, so one match walks the whole tree, backing up
// through every inner node.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "builtins/slot_table.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"

namespace {

constexpr int TOPS = 60, MIDS = 8, LEAVES = 8;
// A middle node with its leaves is 1 + 8 = 9 nodes, a top node with its subtree 1 + 8 * 9 = 73,
// and 60 of those give 4380.
constexpr int NODES = TOPS * (1 + MIDS * (1 + LEAVES));

std::int32_t hold(BuiltinArgs *) { return 1; }
std::int32_t fail(BuiltinArgs *) { return -1; }

// A hand-built module image whose tables point into each other and into this object. A copy would
// still point into the old object, so the benchmark keeps one static instance and passes its
// address.
struct Synthetic {
    // Two instructions "@slot($5.ECAT, {7})", slot 1 holds and slot 2 fails.
    std::uint8_t code[2 * 15];
    std::int16_t values[2] = {0, -1};
    FeatureNode consts[2];
    ImagePair const_specs[2] = {{0, -1}, {0, -1}};
    ImagePair const_patches[2];
    ImageNamePatch value_names[1] = {{0, 1}};
    ImageNamePatch path_names[2];
    const char *names[2] = {"ECAT", "7"};
    RuleInstr *lists[4];
    RuleSection sections[2];
    SectionEntry entries[2][2];
    std::vector<RuleNode> nodes = std::vector<RuleNode>(NODES);
    std::vector<std::int32_t> tops;
    ModuleImage image{};

    Synthetic()
    {
        for (int i = 0; i < 2; ++i) {
            // Each instruction takes 15 bytes. The zeros at bytes 8 and 11 are the places
            // path_names and const_patches refer to: offsets 8 and 11 for the first instruction,
            // 23 and 26 for the second.
            std::uint8_t *p = code + 15 * i;
            const std::uint8_t instr[15] = {
                2, 0, static_cast<std::uint8_t>(1 + i), 1, 2, 2, 5, 1, 0, 0, 100, 0, 0, 0, 0};
            std::memcpy(p, instr, sizeof instr);
            const_patches[i] = {i, 15 * i + 11};
            path_names[i] = {15 * i + 8, 0};
            // Each section gets a list of one instruction closed by a null pointer, so lists 0 and
            // 1 belong to C_hold, 2 and 3 to C_fail. Each row of entries is closed in the same way
            // by a zero entry.
            lists[2 * i] = p;
            lists[2 * i + 1] = nullptr;
            sections[i] = {i ? "C_fail" : "C_hold", &lists[2 * i], nullptr};
            entries[i][0] = {1, &sections[i]};
            entries[i][1] = {0, nullptr};
        }
        int n = 0;
        // Nodes are handed out in depth-first order from a vector that already has its full size,
        // so pointers to earlier nodes stay valid while the tree grows.
        auto node = [&](RuleNode *parent, bool holds) {
            RuleNode &r = nodes[n++];
            r = {};
            r.parent = parent;
            r.sections = entries[holds ? 0 : 1];
            return &r;
        };
        RuleNode *prev_top = nullptr;
        for (int t = 0; t < TOPS; ++t) {
            // Taken before node() advances n, so the top nodes are at 0, 73, 146 and so on up to
            // 4307.
            tops.push_back(n);
            RuleNode *top = node(nullptr, true);
            if (prev_top)
                prev_top->next_sibling = top;
            prev_top = top;
            RuleNode *prev_mid = nullptr;
            for (int m = 0; m < MIDS; ++m) {
                RuleNode *mid = node(top, true);
                if (prev_mid)
                    prev_mid->next_sibling = mid;
                else
                    top->first_child = mid;
                prev_mid = mid;
                RuleNode *prev_leaf = nullptr;
                for (int l = 0; l < LEAVES; ++l) {
                    // True once, for t 59, m 7 and l 7. That leaf has index 4307 + 1 + 7 * 9 + 1 +
                    // 7 = 4379, which is NODES - 1, the node the benchmark expects back.
                    bool last = t == TOPS - 1 && m == MIDS - 1 && l == LEAVES - 1;
                    RuleNode *leaf = node(mid, last);
                    if (prev_leaf)
                        prev_leaf->next_sibling = leaf;
                    else
                        mid->first_child = leaf;
                    prev_leaf = leaf;
                }
            }
        }
        image.name = "synthetic.X";
        image.values = values;
        image.value_count = 2;
        image.consts = consts;
        image.const_specs = const_specs;
        image.const_count = 2;
        image.code = code;
        image.code_size = sizeof code;
        image.nodes = nodes.data();
        image.node_count = NODES;
        image.const_patches = const_patches;
        image.const_patch_count = 2;
        image.top_nodes = tops.data();
        image.top_count = TOPS;
        image.names = names;
        image.name_count = 2;
        image.value_names = value_names;
        image.value_name_count = 1;
        image.path_names = path_names;
        image.path_name_count = 2;
    }
};

void BM_RuleNodesMatched(benchmark::State &state)
{
    sym_init_preset();
    fs_pools_clear();
    rule_vars_reset();
    matcher_reset();
    init_builtin_table(fill_builtin_slots);
    // Set after the table is filled, so that these two replace whatever the filling put in slots 1
    // and 2.
    set_builtin_routine(1, hold);
    set_builtin_routine(2, fail);
    static Synthetic s;
    RuleModule module;
    if (link_rule_module(&s.image, &module) != 1) {
        state.SkipWithError("link failed");
        return;
    }
    for (auto _ : state) {
        match_stack_reset();
        match_choice_reset();
        RuleNode *leaf = rule_match(&module, &module, 2);
        benchmark::DoNotOptimize(leaf);
        // No other leaf can succeed, so getting this one back shows that the match went through
        // all the nodes counted as items.
        if (leaf != &s.nodes[NODES - 1]) {
            state.SkipWithError("the synthetic module's last leaf did not fire");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * NODES);
    state.counters["nodes"] = NODES;
}
BENCHMARK(BM_RuleNodesMatched);

}  // namespace
