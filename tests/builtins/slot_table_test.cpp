// The built-in table as ZK_BUILTIN_SLOTS makes it: every slot holds its
// row's routine, the names the rule compiler reads are the routines'
// names, and the readers, screens and link-keeping list follow the rows.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "builtins/slot_table.h"
#include "builtins/var_control.h"
#include "interpreter/builtin_slots.h"
#include "interpreter/slot_names.h"

namespace {

TEST(SlotTable, EverySlotHoldsItsRowsRoutine)
{
    init_builtin_table(fill_builtin_slots);
    for (const BuiltinSlotRow &row : builtin_slot_row::rows) {
        const BuiltinSlot &s = builtin_table[row.slot];
        ASSERT_NE(s.routine, nullptr) << "slot " << row.slot << " (" << row.routine << ")";
        EXPECT_STREQ(builtin_slot_name(row.slot), row.routine);
        bool reads = (row.promise & builtin_slot_row::READS) != 0;
        EXPECT_EQ(s.reader == s.routine, reads)
            << "slot " << row.slot << " (" << row.routine << ")";
        EXPECT_EQ(s.screen, row.screen) << "slot " << row.slot;
        EXPECT_EQ(s.exact, row.screen != 0) << "slot " << row.slot;
        EXPECT_EQ(builtin_slot_reads(row.slot), reads);
        EXPECT_EQ(builtin_slot_keeps_links(row.slot), (row.promise & builtin_slot_row::LINKS) != 0);
    }
    EXPECT_EQ(builtin_slot_name(BUILTIN_SLOTS), nullptr);
    EXPECT_FALSE(builtin_slot_keeps_links(-1));
}

// The three slots whose names once disagreed with their registrations are
// named by the routines they run.
TEST(SlotTable, NamesAreTheRegisteredRoutines)
{
    init_builtin_table(fill_builtin_slots);
    const struct {
        int slot;
        const char *name;
        BuiltinRoutine routine;
    } cases[] = {
        {15, "bi_ctrl_true_s15", bi_ctrl_true_s15},
        {21, "bi_ctrl_true_s21", bi_ctrl_true_s21},
        {97, "bi_ctrl_true_s97", bi_ctrl_true_s97},
        {146, "bi_ctrl_true_s146", bi_ctrl_true_s146},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(builtin_slot_name(c.slot), c.name);
        EXPECT_EQ(builtin_table[c.slot].routine, c.routine) << c.name;
        EXPECT_EQ(builtin_slot_by_name(c.name), c.slot);
    }
    // A routine in two slots is found by name in the first; the table's
    // compile-time lookup reaches the second.
    EXPECT_EQ(builtin_slot_by_name("bi_val_none_set"), 6);
    static_assert(builtin_slot_of("bi_val_none_set") == 6);
    static_assert(builtin_slot_of("bi_val_none_set", 2) == 59);
    EXPECT_EQ(builtin_slot_by_name("no_such_routine"), -1);
}

// docs/builtin-slots.md is what `zembrik-rulec --slots` writes now.
TEST(SlotTable, ReferencePageMatchesTheTable)
{
    const std::string rulec = std::string(ZK_BINARY_DIR) + "/tools/zembrik-rulec/zembrik-rulec";
    FILE *p = popen((rulec + " --slots").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string made;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        made.append(buf, n);
    ASSERT_EQ(pclose(p), 0);
    std::ifstream in(std::string(ZK_SOURCE_DIR) + "/docs/builtin-slots.md", std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    EXPECT_EQ(page.str(), made) << "run: zembrik-rulec --slots -o docs/builtin-slots.md";
    EXPECT_NE(made.find("| 21 | `bi_ctrl_true_s21` |  |  |\n"), std::string::npos);
    EXPECT_NE(made.find("| 1 | `bi_val_subsumes` | reads, keeps links | all |\n"),
              std::string::npos);
}

}  // namespace
