// The grammar the engine links at start fits the interpreter's link tables:
// an image that finds a table full still runs, only by the slow paths (its
// lists read from the rule code on every call, its guards evaluated whole),
// so a grammar that outgrows a table shows only as lost speed.
#include <gtest/gtest.h>

#include "core/limits.h"
#include "engine/lifecycle.h"
#include "interpreter/rule_module.h"

namespace {

TEST(LinkTables, EveryImageOfTheGrammarHasItsRanges)
{
    ASSERT_EQ(engine_start_in(ZK_ENGINE_DIR_DEFAULT), 1) << ZK_ENGINE_DIR_DEFAULT;
    ASSERT_GT(rule_modules.id_count, 0);
    for (int id = 1; id <= rule_modules.id_count; ++id) {
        const ModuleImage *image = rule_modules.by_id[id];
        ASSERT_NE(image, nullptr) << id;
        EXPECT_GT(rule_modules.decoded_base[id], 0) << image->name << ": decoded lists";
        EXPECT_GT(rule_modules.guard_base[id], 0) << image->name << ": guards";
        EXPECT_GT(rule_modules.guard_path_base[id], 0) << image->name << ": guard paths";
    }
    engine_stop();
}

// A node of more sections than a guard holds is evaluated at every position
// without a guard: one such rule early in a long list costs a few percent of
// the whole run.
TEST(LinkTables, NoRuleHasMoreSectionsThanAGuardHolds)
{
    ASSERT_EQ(engine_start_in(ZK_ENGINE_DIR_DEFAULT), 1) << ZK_ENGINE_DIR_DEFAULT;
    for (int id = 1; id <= rule_modules.id_count; ++id) {
        const ModuleImage *image = rule_modules.by_id[id];
        ASSERT_NE(image, nullptr) << id;
        for (int i = 0; i < image->node_count; ++i) {
            const RuleNode &node = image->nodes[i];
            int sections = 0;
            for (const SectionEntry *e = node.sections; e && e->section; ++e)
                ++sections;
            EXPECT_LE(sections, RULE_GUARD_SECTIONS)
                << image->name << ": rule " << (node.rule_name ? node.rule_name : "(unnamed)");
        }
    }
    engine_stop();
}

}  // namespace
