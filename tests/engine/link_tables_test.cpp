// The grammar the engine links at start fits the interpreter's link tables:
// an image that finds a table full still runs, only by the slow paths (its
// lists read from the rule code on every call, its guards evaluated whole),
// so a grammar that outgrows a table shows only as lost speed.
#include <gtest/gtest.h>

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

}  // namespace
