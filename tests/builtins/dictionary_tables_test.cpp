/*
 * Checks the dictionary table builtins on small tables whose contents fix the expected answers.
 * The fixture reads three compiled decision tables into global state before each test and empties
 * them afterwards. The node-list and free-case tests write further tables straight into other
 * globals, and reset those before and after use. From there the path is the same: a feature list
 * is set from text, a builtin is called by slot, and its result code and the list's new text are
 * checked.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "analysis/am_init.h"
#include "analysis/dtable.h"
#include "analysis/freecase.h"
#include "builtins/dictionary_tables.h"
#include "engine/gen_setup.h"
#include "interpreter/builtin_slots.h"
#include "tests/builtins/bi_test_env.h"
#include "tests/core/fs_support.h"

namespace {

// Ends in a slash because load() appends the bare file name.
const std::string fixtures = std::string(ZK_BINARY_DIR) + "/fixtures/dictionary_routines/";

// Returns void, as the ASSERT macros need: on failure they return from the function they stand in.
// That leaves load() alone, so SetUp() goes on with its next table in a test already marked as
// failed.
void load(DecisionTable *t, const char *file)
{
    std::FILE *f = std::fopen((fixtures + file).c_str(), "rb");
    ASSERT_NE(f, nullptr) << file;
    ASSERT_EQ(dtable_read(t, f), 1) << file;
    std::fclose(f);
}

// AFUK.F: ECAT NUMBER CASE POS VOICE TENSE : R0 R1 R2 R3
//   N SIN * * * * : 10 11 12 13 / N PL ... : 20.. / V * - ... : 30.. / ADJ " + ... : 40..
// AQID.F: ECAT POS1 POS2 : AKO
//   N SIN * : 1,2 / N PL * : 2,3 / V * SIN : 4 / V * PL : 5,4 / A* * * : 9
// SDIC.F: ECAT NUMBER : FUZ AKO
//   N SIN : 1 2 / N * : 3 - / V * : 5 6
class DictionaryTables : public ::testing::Test {
  protected:
    // The resets come before the loads, so that the tables are read into fresh state. AQID belongs
    // to the module that am_reset_module() resets, the other two to gen_setup.
    void SetUp() override
    {
        bi_env_reset();
        am_reset_module();
        load(&gen_setup.afuk, "afuk.F");
        load(&gen_setup.sdic, "sdic.F");
        load(am_decision_table(AM_F_AQID), "aqid.F");
    }
    // gen_setup outlives the test object, so its two tables are cleared by name; AQID is left to
    // am_reset_module().
    void TearDown() override
    {
        dtable_clear(&gen_setup.afuk);
        dtable_clear(&gen_setup.sdic);
        am_reset_module();
    }
};

// The key columns of AFUK in table order. bi_dic_afuk_get3 wants an input for each: the row that
// passes five expects -1.
const std::vector<std::string> keys6 = {"ECAT", "NUMBER", "CASE", "POS", "VOICE", "TENSE"};

std::vector<std::string> with(std::vector<std::string> a, std::initializer_list<std::string> more)
{
    a.insert(a.end(), more);
    return a;
}

// A row gives a label, the slot, how many of the names are inputs, the names, the list before the
// call, two result codes and the list after it. Names past the input count are outputs: with a
// count of 1, {ECAT, A, B} reads ECAT and stores A and B.
TEST_F(DictionaryTables, DecisionTableRoutines)
{
    // {SIN,PL} hits two AFUK rows and N is kept twice, whereas QID merges 1,2 and 2,3 into
    // {1,2,3}. QID follows the order of the input values: PL brings 5,4 and SIN adds nothing new,
    // hence {5,4}. A - cell adds nothing, so B of SDIC is {2}. Without a matching row the builtins
    // differ: the lookup by letter keeps {x}, bi_dic_afuk_get2 and QID drop the old output yet
    // return 1, and SDIC returns -1.
    const BiRow rows[] = {
        {"AFUK: R0, R1 and key 0 of the row", builtin_slot_of("bi_dic_afuk_get3"), 6,
         with(keys6, {"A", "B", "C"}), "#ECAT.{N}#NUMBER.{SIN}", 1, 1,
         "#ECAT.{N}#NUMBER.{SIN}#A.{10}#B.{11}#C.{N}"},
        {"AFUK: every matching row, duplicates kept", builtin_slot_of("bi_dic_afuk_get3"), 6,
         with(keys6, {"A", "B", "C"}), "#ECAT.{N}#NUMBER.{SIN,PL}", 1, 1,
         "#ECAT.{N}#NUMBER.{SIN,PL}#A.{10,20}#B.{11,21}#C.{N,N}"},
        {"AFUK: the key count must match",
         builtin_slot_of("bi_dic_afuk_get3"),
         5,
         {"ECAT", "NUMBER", "CASE", "POS", "VOICE", "A"},
         "#ECAT.{N}",
         -1,
         -1,
         "#ECAT.{N}"},
        {"AFUK: inputs from key column 1, key 0 out",
         builtin_slot_of("bi_dic_afuk_rows"),
         1,
         {"NUMBER", "OUT"},
         "#NUMBER.{PL}",
         1,
         1,
         "#NUMBER.{PL}#OUT.{N,V}"},
        {"AFUK: R2 and R3",
         builtin_slot_of("bi_dic_afuk_get2"),
         1,
         {"ECAT", "A", "B"},
         "#ECAT.{V}",
         1,
         1,
         "#ECAT.{V}#A.{32}#B.{33}"},
        {"AFUK: R2 only",
         builtin_slot_of("bi_dic_afuk_get2"),
         1,
         {"ECAT", "A"},
         "#ECAT.{V}",
         1,
         1,
         "#ECAT.{V}#A.{32}"},
        {"AFUK: a repeat cell with nothing tested above fails",
         builtin_slot_of("bi_dic_afuk_get2"),
         3,
         {"ECAT", "NUMBER", "CASE", "A"},
         "#ECAT.{ADJ}#NUMBER.{SIN}#CASE.{AGT}#A.{old}",
         1,
         1,
         "#ECAT.{ADJ}#NUMBER.{SIN}#CASE.{AGT}"},
        {"by letter F: the first row's list", builtin_slot_of("bi_dic_dtable_get"), 7,
         with({"T"}, {"ECAT", "NUMBER", "CASE", "POS", "VOICE", "TENSE", "OUT"}),
         "#T.{FIX}#ECAT.{V}", 1, 1, "#T.{FIX}#ECAT.{V}#OUT.{30}"},
        {"by letter F: no row leaves the output", builtin_slot_of("bi_dic_dtable_get"), 7,
         with({"T"}, {"ECAT", "NUMBER", "CASE", "POS", "VOICE", "TENSE", "OUT"}),
         "#T.{FIX}#ECAT.{PRON}#OUT.{x}", 1, 1, "#T.{FIX}#ECAT.{PRON}#OUT.{x}"},
        {"by letter F: wrong input count",
         builtin_slot_of("bi_dic_dtable_get"),
         2,
         {"T", "ECAT", "OUT"},
         "#T.{FIX}#ECAT.{V}",
         -1,
         -1,
         "#T.{FIX}#ECAT.{V}"},
        {"by letter H: no rows, output untouched",
         builtin_slot_of("bi_dic_dtable_get"),
         2,
         {"T", "ECAT", "OUT"},
         "#T.{HL}#ECAT.{V}#OUT.{x}",
         1,
         1,
         "#T.{HL}#ECAT.{V}#OUT.{x}"},
        {"by a letter of no table",
         builtin_slot_of("bi_dic_dtable_get"),
         2,
         {"T", "ECAT", "OUT"},
         "#T.{N}#ECAT.{V}",
         -1,
         -1,
         "#T.{N}#ECAT.{V}"},
        {"QID: two values of input 1 merged",
         builtin_slot_of("bi_dic_qid_lookup"),
         3,
         {"ECAT", "POS1", "POS2", "OUT"},
         "#ECAT.{N}#POS1.{SIN,PL}",
         1,
         1,
         "#ECAT.{N}#POS1.{SIN,PL}#OUT.{1,2,3}"},
        {"QID: values of input 2 only",
         builtin_slot_of("bi_dic_qid_lookup"),
         3,
         {"ECAT", "POS1", "POS2", "OUT"},
         "#ECAT.{V}#POS2.{PL,SIN}",
         1,
         1,
         "#ECAT.{V}#POS2.{PL,SIN}#OUT.{5,4}"},
        {"QID: A* matches ADJ",
         builtin_slot_of("bi_dic_qid_lookup"),
         3,
         {"ECAT", "POS1", "POS2", "OUT"},
         "#ECAT.{ADJ}",
         1,
         1,
         "#ECAT.{ADJ}#OUT.{9}"},
        {"QID: no row empties the output",
         builtin_slot_of("bi_dic_qid_lookup"),
         3,
         {"ECAT", "POS1", "POS2", "OUT"},
         "#ECAT.{PRON}#OUT.{x}",
         1,
         1,
         "#ECAT.{PRON}"},
        {"SDIC: the result columns of all rows",
         builtin_slot_of("bi_dic_sdic_lookup"),
         2,
         {"ECAT", "NUMBER", "A", "B"},
         "#ECAT.{N}#NUMBER.{SIN}",
         1,
         1,
         "#ECAT.{N}#NUMBER.{SIN}#A.{1,3}#B.{2}"},
        {"SDIC: no row",
         builtin_slot_of("bi_dic_sdic_lookup"),
         2,
         {"ECAT", "NUMBER", "A", "B"},
         "#ECAT.{ADJ}",
         -1,
         -1,
         "#ECAT.{ADJ}"},
        {"SDIC: counts must match the table",
         builtin_slot_of("bi_dic_sdic_lookup"),
         2,
         {"ECAT", "NUMBER", "A"},
         "#ECAT.{N}",
         -100,
         -100,
         nullptr},
    };
    bi_run_rows(rows, sizeof rows / sizeof rows[0]);
}

// Node-list table A with one row: key ECAT {N}, results FUZ {1} and AKO {2}.
TEST_F(DictionaryTables, NodeListTables)
{
    // The two builtins differ when the list already has a value: bi_dic_node_table_get leaves FUZ
    // {9} and adds AKO {2}, while bi_dic_node_table_merge overwrites FUZ with {1}. A key that does
    // not agree, an empty table and an unknown letter return 1 with the list unchanged; a missing
    // T returns -1.
    struct Case {
        const char *what;
        int slot;
        const char *before;
        int result;
        const char *after;
    } cases[] = {
        {"merge keeps a valued attribute", builtin_slot_of("bi_dic_node_table_get"),
         "#T.{A}#ECAT.{N}#FUZ.{9}", 1, "#T.{A}#ECAT.{N}#FUZ.{9}#AKO.{2}"},
        {"put replaces", builtin_slot_of("bi_dic_node_table_merge"), "#T.{A}#ECAT.{N}#FUZ.{9}", 1,
         "#T.{A}#ECAT.{N}#FUZ.{1}#AKO.{2}"},
        {"key does not agree", builtin_slot_of("bi_dic_node_table_get"), "#T.{A}#ECAT.{V}", 1,
         "#T.{A}#ECAT.{V}"},
        {"missing input does not agree", builtin_slot_of("bi_dic_node_table_merge"), "#T.{A}", 1,
         "#T.{A}"},
        {"empty table D", builtin_slot_of("bi_dic_node_table_merge"), "#T.{D}#ECAT.{N}", 1,
         "#T.{D}#ECAT.{N}"},
        {"letter of no table", builtin_slot_of("bi_dic_node_table_merge"), "#T.{N}#ECAT.{N}", 1,
         "#T.{N}#ECAT.{N}"},
        {"no letter", builtin_slot_of("bi_dic_node_table_merge"), "#ECAT.{N}", -1, "#ECAT.{N}"},
    };
    for (const Case &c : cases) {
        bi_env_reset();
        dict_routines_reset();
        dict_routines.table_a[0] = {1, parse_nodes("#ECAT.{N}"), parse_nodes("#FUZ.{1}#AKO.{2}")};
        // A key_count of -1 ends the table, so row 0 is the one row searched.
        dict_routines.table_a[1].key_count = -1;
        bi_set(1, c.before);
        // The first two names are inputs. OUT lies past them but appears in none of the expected
        // texts: results are stored under the row's own attribute names, FUZ and AKO.
        BiCall call{c.slot, {{1, "T"}, {1, "ECAT"}, {1, "OUT"}}, 2};
        EXPECT_EQ(bi_action(call), c.result) << c.what;
        EXPECT_EQ(bi_text(1), bi_canon(c.after)) << c.what;
    }
    dict_routines_reset();
}

// Free-case table TEXT: columns ECAT AKO CASE; row 0 ECAT {N} AKO {12}
// CASE {1}; row 1 ECAT excluding V, CASE {2, 3}.
TEST_F(DictionaryTables, FreeCaseTables)
{
    freecase_reset_module();
    FreeCaseTable &t = fcm.tables[0];
    std::snprintf(t.name, sizeof t.name, "TEXT");
    t.name_symbol = bi_sym("TEXT");
    // -1 ends the list. Its order fixes the second index of fcm.rows.
    const SymbolId columns[] = {bi_sym("ECAT"), bi_sym("AKO"), bi_sym("CASE"), -1};
    std::copy(std::begin(columns), std::end(columns), t.columns);
    // Cells lie end to end, each closed by FC_CELL_END, and a row refers to a cell by the offset
    // of its first value: 0, 2 and 4 for row 0, 6 and 8 for row 1. Inserting a value shifts the
    // offsets after it, and the row assignments must follow. A negated symbol excludes that value.
    // The cast is needed because negation yields int, which braces do not narrow.
    const int16_t pool[] = {bi_sym("N"),
                            FC_CELL_END,
                            12,
                            FC_CELL_END,
                            1,
                            FC_CELL_END,
                            static_cast<int16_t>(-bi_sym("V")),
                            FC_CELL_END,
                            2,
                            3,
                            FC_CELL_END};
    std::copy(std::begin(pool), std::end(pool), fcm.pool);
    fcm.pool_fill = sizeof pool / sizeof pool[0];
    fcm.rows[0][0] = 0, fcm.rows[0][1] = 2, fcm.rows[0][2] = 4;
    // Column 1 is not assigned: row 1 sets no condition on AKO, so it matches with AKO {12} and
    // without AKO alike.
    fcm.rows[1][0] = 6, fcm.rows[1][2] = 8;
    fcm.row_count = t.row_count = 2;
    t.first_row = 0;

    // T names the table, H the mode, and both count as inputs. ONE takes the first matching row:
    // AKO {123} satisfies the cell 12, so CASE is {1}. UNION collects: with AKO named but
    // valueless, row 0 fails and {2,3} remains; with AKO not named, its column goes untested and
    // {1,2,3} results. Without an output name the result code alone reports a match: ADJ passes
    // row 1, V fails both rows.
    const BiRow rows[] = {
        {"ONE: the first row's cell",
         builtin_slot_of("bi_dic_ntbl"),
         4,
         {"T", "H", "ECAT", "AKO", "CASE"},
         "#T.{TEXT}#H.{ONE}#ECAT.{N}#AKO.{123}",
         1,
         1,
         "#T.{TEXT}#H.{ONE}#ECAT.{N}#AKO.{123}#CASE.{1}"},
        {"UNION: an input without value is NEX",
         builtin_slot_of("bi_dic_ntbl"),
         4,
         {"T", "H", "ECAT", "AKO", "CASE"},
         "#T.{TEXT}#H.{UNION}#ECAT.{N}",
         1,
         1,
         "#T.{TEXT}#H.{UNION}#ECAT.{N}#CASE.{2,3}"},
        {"a column no input names has no condition",
         builtin_slot_of("bi_dic_ntbl"),
         3,
         {"T", "H", "ECAT", "CASE"},
         "#T.{TEXT}#H.{UNION}#ECAT.{N}",
         1,
         1,
         "#T.{TEXT}#H.{UNION}#ECAT.{N}#CASE.{1,2,3}"},
        {"UNION over both rows",
         builtin_slot_of("bi_dic_ntbl"),
         4,
         {"T", "H", "ECAT", "AKO", "CASE"},
         "#T.{TEXT}#H.{UNION}#ECAT.{N}#AKO.{12}",
         1,
         1,
         "#T.{TEXT}#H.{UNION}#ECAT.{N}#AKO.{12}#CASE.{1,2,3}"},
        {"ONE without a row removes the output",
         builtin_slot_of("bi_dic_ntbl"),
         4,
         {"T", "H", "ECAT", "AKO", "CASE"},
         "#T.{TEXT}#H.{ONE}#ECAT.{V}#AKO.{5}#CASE.{old}",
         1,
         1,
         "#T.{TEXT}#H.{ONE}#ECAT.{V}#AKO.{5}"},
        {"no output: a row matches",
         builtin_slot_of("bi_dic_ntbl"),
         3,
         {"T", "H", "ECAT"},
         "#T.{TEXT}#H.{ONE}#ECAT.{ADJ}",
         1,
         1,
         nullptr},
        {"no output: no row matches",
         builtin_slot_of("bi_dic_ntbl"),
         3,
         {"T", "H", "ECAT"},
         "#T.{TEXT}#H.{ONE}#ECAT.{V}",
         -1,
         -1,
         nullptr},
        {"unknown table",
         builtin_slot_of("bi_dic_ntbl"),
         3,
         {"T", "H", "ECAT"},
         "#T.{FIX}#H.{ONE}#ECAT.{N}",
         -100,
         -100,
         nullptr},
        {"neither ONE nor UNION",
         builtin_slot_of("bi_dic_ntbl"),
         3,
         {"T", "H", "ECAT"},
         "#T.{TEXT}#H.{FIX}#ECAT.{N}",
         -100,
         -100,
         nullptr},
        {"too few inputs",
         builtin_slot_of("bi_dic_ntbl"),
         1,
         {"T", "CASE"},
         "#T.{TEXT}",
         -100,
         -100,
         nullptr},
    };
    bi_run_rows(rows, sizeof rows / sizeof rows[0]);
    freecase_reset_module();
}

}  // namespace
