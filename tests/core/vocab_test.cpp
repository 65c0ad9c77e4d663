/*
 * Checks the list of names, the ids that init_symbol_ids stores in vocab for them, and the table
 * of roles that make_fixed_paths builds from those ids. The calls depend on each other in that
 * order, with sym_init_preset before them. vocab and the tables are shared by the whole program,
 * so the fixture resets the vocabulary before and after each test.
 */
#include "core/vocab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The names the preset symbol table leaves out.
const char *const absent[] = {"UFIXWORD", "GAPCON", "QGA0",   "QGA",  "QWO", "QNI",  "QTO",
                              "QKARA",    "QDE",    "SFTCSH", "USER", "SF",  "UNION"};

bool is_absent(const char *name)
{
    for (const char *a : absent)
        if (std::strcmp(a, name) == 0)
            return true;
    return false;
}

class VocabTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(sym_init_preset(), 1);
        vocab_reset();
    }
    void TearDown() override { vocab_reset(); }
};

TEST_F(VocabTest, GroupsHoldTheirNamesOnce)
{
    // Groups run from 1 to 5, so index 0 stays unused.
    const int per_group[6] = {0, 162, 94, 85, 82, 70};  // group 1 less its 4 repeats
    int n[6] = {};
    std::set<std::string> seen;
    for (int i = 0; i < vocab_name_count; ++i) {
        // insert reports false for a text already seen, so a name listed in two groups stops the
        // test.
        ASSERT_TRUE(seen.insert(vocab_names[i].text).second) << vocab_names[i].text;
        ++n[vocab_names[i].group];
    }
    for (int g = 1; g <= 5; ++g)
        EXPECT_EQ(n[g], per_group[g]) << "group " << g;
}

TEST_F(VocabTest, EveryWordIsThePresetCodeOrMinusOne)
{
    EXPECT_EQ(vocab.USECAT, -1);  // before start-up
    ASSERT_EQ(init_symbol_ids(1), 1);
    for (int i = 0; i < vocab_name_count; ++i) {
        const VocabName &v = vocab_names[i];
        // v.word is a pointer to a member, so this reads the field of vocab that belongs to the
        // name.
        SymbolId word = vocab.*v.word;
        if (is_absent(v.text)) {
            EXPECT_EQ(word, -1) << v.text;
            continue;
        }
        SymbolId id = -1;
        ASSERT_GE(sym_lookup(v.text, &id), 0) << v.text << " is missing from the preset";
        EXPECT_EQ(word, id) << v.text;
        // An id below perm_count lies in the permanent part of the symbol table.
        EXPECT_LT(id, sym_table.perm_count) << v.text;
    }
}

TEST_F(VocabTest, MemberNamesFollowTheTexts)
{
    ASSERT_EQ(init_symbol_ids(1), 1);
    // The rows copy the ids when the array is built, so init_symbol_ids has to run first.
    struct Case {
        SymbolId word;
        const char *text;
    } cases[] = {
        {vocab.USECAT, "USECAT"},
        {vocab.AGT_LOCS, "AGT=LOCS"},
        {vocab.ought_to_BEKI, "ought^to=BEKI"},
        {vocab.at_top, "@top"},
        {vocab.at_A, "@A"},
        {vocab.minus_NEX, "-NEX"},
        {vocab.minus_1, "-1"},
        {vocab.star, "*"},
        {vocab.A_star, "A*"},
        {vocab._0JMAPS, "0JMAPS"},
        {vocab.not_, "not"},
        {vocab.l, "l"},
        {vocab.L, "L"},
        {vocab.HDORD, "HDORD"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.word, symbol_id(c.text)) << c.text;
        // symbol_id gives -1 for an unknown name, and an unfilled word is -1 too, so equality
        // alone would pass when both are missing.
        EXPECT_GE(c.word, 0) << c.text;
    }
    EXPECT_EQ(symbol_id("NO-SUCH-NAME"), -1);
    EXPECT_EQ(symbol_id(nullptr), -1);
}

TEST_F(VocabTest, JapaneseToEnglishSkipsGroupOne)
{
    ASSERT_EQ(init_symbol_ids(0), 1);
    EXPECT_EQ(vocab.USECAT, -1);
    EXPECT_EQ(vocab.EKEY1, -1);
    // Its group 1 entry is skipped, but the entry in group 4 still fills the word.
    EXPECT_EQ(vocab.HDORD, symbol_id("HDORD"));  // listed in group 4 as well
    EXPECT_EQ(vocab.SRE, symbol_id("SRE"));      // and in group 5
    EXPECT_EQ(vocab.ECAT, symbol_id("ECAT"));
}

TEST_F(VocabTest, CaseRoleTable)
{
    ASSERT_EQ(init_symbol_ids(1), 1);
    make_fixed_paths();
    struct Case {
        const char *key;
        const char *roles[5];
    } cases[] = {
        {"A", {"AGT"}},
        {"AIRM", {"AGT", "INS", "REA", "MEA"}},
        {"MEA", {"MEA", "MEA"}},
        {"TBG", {"TAR", "BEN", "GOA"}},
        {"A*", {"AGT"}},
        {"AI*", {"AGT", "INS"}},
        {"ARM", {"AGT", "REA", "MEA"}},
    };
    for (const Case &c : cases) {
        // The result points at the roles, past the key that stands first in the row, and the list
        // ends with -1.
        const SymbolId *got = fixed_path_find(symbol_id(c.key));
        ASSERT_NE(got, nullptr) << c.key;
        int i = 0;
        // The null after the last role ends the loop, so a row of five slots can hold four roles
        // at most.
        for (; c.roles[i]; ++i)
            EXPECT_EQ(got[i], symbol_id(c.roles[i])) << c.key << " role " << i;
        EXPECT_EQ(got[i], -1) << c.key;
    }
    EXPECT_EQ(fixed_path_find(symbol_id("AGT")), nullptr);
    EXPECT_EQ(fixed_path_find(-1), nullptr);
    // The row behind the last one has -1 as its key and closes the table.
    EXPECT_EQ(fixed_paths[fixed_path_count][0], -1);
    EXPECT_EQ(fixed_paths[fixed_path_count - 1][0], symbol_id("ARM"));
}

TEST_F(VocabTest, AnAbsentRoleLeavesMinusOne)
{
    ASSERT_EQ(init_symbol_ids(1), 1);
    // The change must come between the two calls, since make_fixed_paths reads the words as they
    // are then. The roles AGT, INS, REA of AIR end after INS.
    vocab.REA = -1;  // as if the symbol table lacked "REA"
    make_fixed_paths();
    const SymbolId *air = fixed_path_find(symbol_id("AIR"));
    ASSERT_NE(air, nullptr);
    EXPECT_EQ(air[0], symbol_id("AGT"));
    EXPECT_EQ(air[1], symbol_id("INS"));
    EXPECT_EQ(air[2], -1);
}

// The fixture does not call make_fixed_paths, so even an id of 0 must find no row.
TEST_F(VocabTest, FindBeforeTheTableIsMadeFindsNothing) { EXPECT_EQ(fixed_path_find(0), nullptr); }

}  // namespace
