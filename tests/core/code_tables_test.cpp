/*
 * Checks the mapping between symbols and codes in both directions over ten tables. A code is the
 * index of a row within its table, so one name can have several codes: NON is 0 in the voice table
 * and 3 in the relation table. Each test starts from freshly loaded preset symbols, because an
 * answer depends on which text an id stands for at that moment.
 */
#include "core/code_tables.h"
#include "core/symbols.h"

#include <gtest/gtest.h>

namespace {

class CodeTablesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(sym_init_preset(), 1); }
    static SymbolId id(const char *name)
    {
        // The check below is EXPECT because gtest's ASSERT cannot be used in a function that
        // returns a value. The -1 is an id that no table matches.
        SymbolId out = -1;
        EXPECT_GE(sym_intern(name, &out), 0) << name;
        return out;
    }
};

TEST_F(CodeTablesTest, RowCounts)
{
    // The counts also bound the codes: with 31 rows, UNIT at 30 is the last English code and 31 is
    // already out of range.
    const int rows[code_table_count] = {31, 4, 9, 9, 9, 9, 33, 4, 4, 16};
    for (int t = 0; t < code_table_count; ++t)
        EXPECT_EQ(code_table_rows(t), rows[t]) << "table " << t;
    EXPECT_EQ(code_table_rows(-1), -1);
    EXPECT_EQ(code_table_rows(code_table_count), -1);
}

TEST_F(CodeTablesTest, CodeOfASymbol)
{
    struct Case {
        int table;
        const char *name;
        int code;
    } cases[] = {
        {code_english_pos, "UNIT", 30},
        {code_english_pos, "ADV", 7},
        {code_english_pos, "N", 0},
        {code_voice, "ACT", 3},
        {code_voice, "NON", 0},
        {code_relation, "NON", 3},
        {code_use, "IMP", 7},
        {code_use_en, "SBJN", 8},
        {code_conjugation, "SPC3", 32},
        {code_conjugation, "YOU10", 31},
        {code_japanese_pos, "KEIMEI", 15},
        {code_japanese_pos, "UNIT", 12},
        {code_english_pos, "MEISHI", -1},  // in another table only
        {code_english_pos, "n", -1},       // names compare exactly
        {10, "N", -1},
        {-1, "N", -1},
        {code_english_pos, "N=V", -1},  // compounds never match
        {code_english_pos, "N=", -1},
        {code_english_pos, "", -1},  // the empty name
    };
    for (const Case &c : cases)
        EXPECT_EQ(hint_code_of(c.table, id(c.name)), c.code) << c.table << " " << c.name;
    EXPECT_EQ(hint_code_of(code_english_pos, -1), -1);
    EXPECT_EQ(hint_code_of(code_english_pos, 9999), -1);  // unused code
}

// An answer holds while its id means the same text: a code given to
// another text after a reset, or first given to a text, is asked again.
TEST_F(CodeTablesTest, ACodeIsAnsweredForTheTextItNamesNow)
{
    ASSERT_EQ(sym_load_map(nullptr), 1);  // the row names are no symbols yet
    // The id that the next new symbol will get. It is asked for before any text has it, so a
    // remembered -1 would show as a wrong answer once N takes the id.
    int mark = sym_table.next_id;
    SymbolId unused = static_cast<SymbolId>(mark);
    EXPECT_EQ(hint_code_of(code_english_pos, unused), -1);
    SymbolId n = id("N");
    ASSERT_EQ(n, unused);
    EXPECT_EQ(hint_code_of(code_english_pos, n), 0) << "first given to a text";
    // Gives up the ids from mark on, so MEISHI receives the one N had. The earlier answer 0 must
    // not survive, since MEISHI is no English row, though it is row 0 of the Japanese table.
    ASSERT_EQ(sym_reset_temp(mark), 1);
    SymbolId meishi = id("MEISHI");
    ASSERT_EQ(meishi, n);
    EXPECT_EQ(hint_code_of(code_english_pos, meishi), -1) << "given to another text";
    EXPECT_EQ(hint_code_of(code_japanese_pos, meishi), 0);
}

TEST_F(CodeTablesTest, SymbolOfACodeRoundTrips)
{
    for (int t = 0; t < code_table_count; ++t)
        for (int c = 0; c < code_table_rows(t); ++c) {
            int s = hint_symbol_of(t, c);
            ASSERT_GE(s, 0) << t << " " << c;
            EXPECT_STREQ(sym_name((SymbolId)s), code_tables[t][c].name);
            // Getting the same c back also means that no two rows of a table share a name, since
            // one symbol can give only one code.
            EXPECT_EQ(hint_code_of(t, (SymbolId)s), c) << t << " " << c;
        }
    EXPECT_EQ(hint_symbol_of(code_voice, 2), id("PASS"));
    struct Case {
        int table, code;
    } bad[] = {{code_english_pos, 31}, {code_english_pos, -1}, {code_voice, 4}, {10, 0}, {-1, 0}};
    for (const Case &c : bad)
        EXPECT_EQ(hint_symbol_of(c.table, c.code), -1) << c.table << " " << c.code;
}

TEST_F(CodeTablesTest, EveryRowNameIsAPresetSymbol)
{
    for (int t = 0; t < code_table_count; ++t)
        for (int c = 0; c < code_table_rows(t); ++c) {
            SymbolId s = -1;
            ASSERT_GE(sym_lookup(code_tables[t][c].name, &s), 0) << code_tables[t][c].name;
            // Being found is not enough: a name whose id lies at or above perm_count fails here.
            EXPECT_LT(s, sym_table.perm_count) << code_tables[t][c].name;
        }
}

TEST_F(CodeTablesTest, LabelsAreShiftJisAndTheLastRowIsUnflagged)
{
    EXPECT_STREQ(code_tables[code_english_pos][4].label, "to不定詞");
    EXPECT_STREQ(code_tables[code_use_en][0].label, "完了／受身");
    // A row may have no label at all, so code that reads labels has to allow for nullptr.
    EXPECT_EQ(code_tables[code_conjugation][0].label, nullptr);
    for (int t = 0; t < code_table_count; ++t)
        EXPECT_EQ(code_tables[t][code_table_rows(t) - 1].flag, 0u) << "table " << t;
}

}  // namespace
