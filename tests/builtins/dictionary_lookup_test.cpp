#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/am_init.h"
#include "builtins/limits.h"
#include "core/bytes.h"
#include "engine/lifecycle.h"
#include "interpreter/builtin_slots.h"
#include "interpreter/ruleset_driver.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"
#include "tests/builtins/reading_env.h"

namespace {

const std::string fixture = std::string(ZK_BINARY_DIR) + "/fixtures/dictionary_routines/cpdict";
const std::string fixed_fixture =
    std::string(ZK_BINARY_DIR) + "/fixtures/dictionary_routines/cpbasic";

// The fixture dictionary (built from cpdict.src) open as user dictionary 1,
// and a constituent with three readings in register 1.
class DictionaryLookup : public ::testing::Test {
  protected:
    void SetUp() override { open(fixture); }
    void TearDown() override
    {
        if (am.dic[AM_DIC_USER1])
            D_Close(am.dic[AM_DIC_USER1]);
        am.dic[AM_DIC_USER1] = nullptr;
        dic_reset();
        datasz_reset();
        if (!copy.empty())
            std::filesystem::remove_all(copy);
    }
    void open(const std::string &base)
    {
        reading_env_reset();
        if (am.dic[AM_DIC_USER1])
            D_Close(am.dic[AM_DIC_USER1]);
        am.dic[AM_DIC_USER1] = D_Open(base.c_str(), "r", "EJ");
        ASSERT_NE(am.dic[AM_DIC_USER1], nullptr) << base;
        item = make_item("#ECAT.{V}");
        for (int i = 0; i < 3; ++i)
            add_reading(item, "#ECAT.{V}");
        hold_item(1, item);
        hold_text(60, "#CP.{take_part_1}#NOCP.{no_such_cp}#NOVAL.{}#D1.{1}#D4.{4}#D5.{5}#EMPTY.{"
                      "take_part_2}");
    }
    // A copy of a fixture dictionary in the folder `copy`; its base name.
    std::string copy_of(const std::string &from, const char *name)
    {
        std::filesystem::create_directories(copy);
        for (const char *ext : {".bt", ".dt"})
            std::filesystem::copy_file(from + ext, copy + "/" + name + ext);
        return copy + "/" + name;
    }
    // Writes the G-block of take_part_1 back with its local names' length
    // past the block, through a handle of its own.
    static bool damage_cp_block(const std::string &base)
    {
        DicHandle *h = D_Open(base.c_str(), "t", "EJ");
        if (h == nullptr)
            return false;
        unsigned char data[8], block[CP_BLOCK_SIZE];
        int size = 0;
        std::uint32_t addr = 0;
        if (D_SearchKey(h, "ctake_part_1", data, sizeof data) == 4) {
            addr = get_be32(data);
            size = D_ReadBlock(h, addr, block, sizeof block);
        }
        bool done = false;
        if (size > 0) {
            put_be16(0x7000, block + 5 + block[4] + 1 + 6);
            done = D_WriteBlockInPlace(h, addr, block, size) == 1;
        }
        D_Close(h);
        return done;
    }
    int item = -1;
    std::string copy;
};

TEST_F(DictionaryLookup, CompoundPhraseReadings)
{
    struct Case {
        const char *what;
        const char *target;  // the constituent's extra attribute
        std::vector<Arg> in;
        int result;
        const char *list;
    } cases[] = {
        {"CB 1: user dictionary 1", "#CB.{1}", {{1, {}}, {60, {"CP"}}}, 1, "0,1,2,3,4"},
        {"dictionary number input", "", {{1, {}}, {60, {"CP"}}, {60, {"D1"}}}, 1, "0,1,2,3,4"},
        {"a CP without renderings", "", {{1, {}}, {60, {"EMPTY"}}, {60, {"D1"}}}, 1, "0,1,2"},
        {"no CB: the management dictionary", "", {{1, {}}, {60, {"CP"}}}, -1, "0,1,2"},
        {"dictionary 4 is not open", "", {{1, {}}, {60, {"CP"}}, {60, {"D4"}}}, -1, "0,1,2"},
        {"dictionary 5", "", {{1, {}}, {60, {"CP"}}, {60, {"D5"}}}, -1, "0,1,2"},
        {"absent CP", "#CB.{1}", {{1, {}}, {60, {"NOCP"}}}, -1, "0,1,2"},
        {"CP name without value", "#CB.{1}", {{1, {}}, {60, {"NOVAL"}}}, -1, "0,1,2"},
        {"one input", "#CB.{1}", {{1, {}}}, -1, "0,1,2"},
        {"unbound variable", "#CB.{1}", {{5, {}}, {60, {"CP"}}}, -100, "0,1,2"},
    };
    for (const Case &c : cases) {
        open(fixture);
        if (*c.target) {
            FeatureStruct *extra = parse_fs(c.target);
            fs_merge(chart.items[item].structure, extra);
        }
        std::vector<std::uint8_t> b;
        b.push_back(static_cast<std::uint8_t>(c.in.size()));
        b.push_back(static_cast<std::uint8_t>(c.in.size()));
        for (const Arg &a : c.in) {
            std::vector<std::uint8_t> one = arg_bytes({a});
            b.insert(b.end(), one.begin() + 2, one.end());
        }
        EXPECT_EQ(call_slot(builtin_slot_of("bi_dic_lookup_cp"), b), c.result) << c.what;
        EXPECT_EQ(reading_list(item), c.list) << c.what;
    }
}

TEST_F(DictionaryLookup, ReadingsCarryTheRenderings)
{
    ASSERT_EQ(call_slot(builtin_slot_of("bi_dic_lookup_cp"),
                        arg_bytes({{1, {}}, {60, {"CP"}}, {60, {"D1"}}})),
              1);
    ASSERT_EQ(chart.lexnode_count, 5);
    // Numbered from the current count, PDSID their own number.
    const FeatureStruct *first = chart.lexnodes[3].structure;
    const FeatureStruct *second = chart.lexnodes[4].structure;
    EXPECT_EQ(attr_text(first, "PDSID"), "PDSID.{3}");
    EXPECT_EQ(attr_text(second, "PDSID"), "PDSID.{4}");
    EXPECT_EQ(attr_text(first, "JORGSPL"), "JORGSPL.{参加する}");
    EXPECT_EQ(attr_text(first, "JCAT"), "JCAT.{YOU}");
    EXPECT_EQ(attr_text(first, "NKTYPE"), "NKTYPE.{SAHEN}");
    // The second was stored packed with its template: unpacked again.
    EXPECT_EQ(attr_text(second, "JORGSPL"), "JORGSPL.{加わる}");
    EXPECT_EQ(attr_text(second, "JCAT"), "JCAT.{YOU,YD}");
    EXPECT_EQ(attr_text(second, "JGINFL"), "JGINFL.{DOSHI}");
    EXPECT_EQ(attr_text(second, "GBASE"), "-");
    EXPECT_EQ(chart.lexnodes[3].parts, -1);
}

TEST_F(DictionaryLookup, ReadingLimit)
{
    chart.lexnode_count = 797;
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dic_lookup_cp"),
                        arg_bytes({{1, {}}, {60, {"CP"}}, {60, {"D1"}}})),
              -100);
    EXPECT_EQ(reading_list(item), "0,1,2");
}

// A user dictionary is writable by its user: a G-block whose local names
// run past the block is refused, nothing is changed.
TEST_F(DictionaryLookup, DamagedBlockIsRefused)
{
    copy = std::filesystem::temp_directory_path() / ("zk-cpdict-" + std::to_string(getpid()));
    std::string base = copy_of(fixture, "cpdict");
    ASSERT_TRUE(damage_cp_block(base));
    open(base);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dic_lookup_cp"),
                        arg_bytes({{1, {}}, {60, {"CP"}}, {60, {"D1"}}})),
              -1);
    EXPECT_EQ(reading_list(item), "0,1,2");
    EXPECT_EQ(chart.lexnode_count, 3);
}

// The blocks of a fixed dictionary are kept: a lookup asked again gives the
// readings a read gives, and a write this process makes to the dictionary's
// files is seen by the next lookup on the handle already open.
TEST_F(DictionaryLookup, KeptBlocksOfAFixedDictionary)
{
    copy = std::filesystem::temp_directory_path() / ("zk-cpbasic-" + std::to_string(getpid()));
    std::string base = copy_of(fixed_fixture, "cpbasic");
    DicHandle *basic = D_Open(base.c_str(), "r", "EJ");
    ASSERT_NE(basic, nullptr);
    ASSERT_TRUE(dic_fixed_reader(basic));
    am.dic[AM_DIC_BASIC] = basic;
    auto lookup = [](const char *name) {
        return call_slot(builtin_slot_of("bi_dic_lookup_cp"),
                         arg_bytes({{1, {}}, {60, {name}}, {60, {"D4"}}}));
    };
    const char *attrs[] = {"JORGSPL", "JCAT", "JGINFL", "NKTYPE", "GBASE", "CPRTY"};
    EXPECT_EQ(lookup("CP"), 1);
    EXPECT_EQ(lookup("EMPTY"), 1);
    EXPECT_EQ(lookup("CP"), 1);
    EXPECT_EQ(lookup("EMPTY"), 1);
    ASSERT_EQ(reading_list(item), "0,1,2,3,4,5,6");
    for (int r = 5; r <= 6; ++r) {
        EXPECT_EQ(attr_text(chart.lexnodes[r].structure, "PDSID"),
                  "PDSID.{" + std::to_string(r) + "}");
        for (const char *attr : attrs)
            EXPECT_EQ(attr_text(chart.lexnodes[r].structure, attr),
                      attr_text(chart.lexnodes[r - 2].structure, attr))
                << attr << " of reading " << r;
    }
    // Read and kept alike: the first rendering as stored, the second
    // unpacked with its template.
    for (int r : {3, 5}) {
        EXPECT_EQ(attr_text(chart.lexnodes[r].structure, "JORGSPL"), "JORGSPL.{参加する}") << r;
        EXPECT_EQ(attr_text(chart.lexnodes[r].structure, "NKTYPE"), "NKTYPE.{SAHEN}") << r;
    }
    for (int r : {4, 6}) {
        EXPECT_EQ(attr_text(chart.lexnodes[r].structure, "JORGSPL"), "JORGSPL.{加わる}") << r;
        EXPECT_EQ(attr_text(chart.lexnodes[r].structure, "JCAT"), "JCAT.{YOU,YD}") << r;
    }

    ASSERT_TRUE(damage_cp_block(base));
    EXPECT_EQ(lookup("CP"), -1);
    EXPECT_EQ(reading_list(item), "0,1,2,3,4,5,6");
    D_Close(basic);
    am.dic[AM_DIC_BASIC] = nullptr;
}

// The word-form tables as the engine's start loads them.
struct FormTables {
    FormTables()
    {
        esubinfl_init();
        jsubinfl_init();
        eparadigm_init();
        jparadigm_init();
    }
    ~FormTables()
    {
        subinfl_reset();
        paradigm_reset();
    }
};

// Slot 285: the word forms of each reading's Japanese word.
TEST_F(DictionaryLookup, InflectReadings)
{
    FormTables tables;
    reading_env_reset();
    int k = make_item("#ECAT.{V}");
    int r0 = add_reading(k, "#JGINFL.{DOSHI}#NKTYPE.{GODAN}#JORGSPL.{書く}#M:KATEI.{kept}");
    int r1 = add_reading(k, "#JGINFL.{DOSHI}#JORGSPL.{書く}");
    int r3 = add_reading(k, "#JGINFL.{DOSHI}#NKTYPE.{GODAN}#JORGSPL.{読む}");
    hold_item(1, k);
    const int fill = value_pool.fill;
    ASSERT_EQ(call_slot(builtin_slot_of("bi_dic_inflect_readings"), arg_bytes({{1, {}}})), 1);
    EXPECT_EQ(attr_text(chart.lexnodes[r0].structure, "M:MIZEN1"), "M:MIZEN1.{書か}");
    EXPECT_EQ(attr_text(chart.lexnodes[r0].structure, "M:RENYOU2"), "M:RENYOU2.{書い}");
    EXPECT_EQ(attr_text(chart.lexnodes[r0].structure, "M:KATEI"), "M:KATEI.{kept}");
    EXPECT_EQ(attr_text(chart.lexnodes[r1].structure, "M:MIZEN1"), "-");  // no NKTYPE: passed over
    EXPECT_EQ(attr_text(chart.lexnodes[r3].structure, "M:MIZEN1"), "M:MIZEN1.{読ま}");
    // Each reading's forms keep lists of their own in the pool, which the
    // readings after leave alone, and the reading's nodes share them.
    const FeatureNode *n = fs_get(chart.lexnodes[r0].structure, sym("M:MIZEN1"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->pooled, 1);
    EXPECT_GE(n->values - value_pool.cells, fill);
    EXPECT_LT(n->values - value_pool.cells, value_pool.fill);

    // The other direction: English forms.
    rule_run.direction = 1;
    int e = make_item("#ECAT.{V}");
    int r2 = add_reading(e, "#EINFL.{V}#ESUBINFL.{ALL}#EORGSPL.{go}");
    hold_item(2, e);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_dic_inflect_readings"), arg_bytes({{2, {}}})), 1);
    EXPECT_EQ(attr_text(chart.lexnodes[r2].structure, "M:ED"), "M:ED.{went}");
    rule_run.direction = 3;
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dic_inflect_readings"), arg_bytes({{2, {}}})), -100);
    rule_run.direction = 2;
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dic_inflect_readings"), arg_bytes({{5, {}}})),
              -1);  // no constituent
}

// Slot 312: the forms of one word under the output's last attribute.
TEST_F(DictionaryLookup, InflectWord)
{
    FormTables tables;
    reading_env_reset();
    hold_text(60, "#C.{DOSHI}#T.{GODAN}#W.{書く}#E.{}");
    hold_text(70, "#OLD.{x}");
    ASSERT_EQ(call_slot(builtin_slot_of("bi_dic_inflect_word"),
                        arg_bytes({{60, {"C"}}, {60, {"T"}}, {60, {"W"}}}, {{70, {"A", "FORMS"}}})),
              1);
    std::string forms = attr_text(var_registers[70].fs, "FORMS");
    EXPECT_NE(forms.find("M:MIZEN1.{書か}"), std::string::npos) << forms;
    EXPECT_EQ(attr_text(var_registers[70].fs, "OLD"), "OLD.{x}");
    // An empty class: nothing written.
    hold_text(71, "#OLD.{x}");
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dic_inflect_word"),
                        arg_bytes({{60, {"E"}}, {60, {"T"}}, {60, {"W"}}}, {{71, {"FORMS"}}})),
              1);
    EXPECT_EQ(attr_text(var_registers[71].fs, "FORMS"), "-");
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dic_inflect_word"),
                        arg_bytes({{60, {"C"}}, {60, {"T"}}}, {{71, {"FORMS"}}})),
              -100);
}

// A kept answer's parse serves the sentences after it: the forms come back
// with the codes a fresh parse gives them, and a form the sentence made
// anew gets the sentence's own code, whatever took the old one.
TEST_F(DictionaryLookup, KeptParseGivesTheCodesOfAFreshParse)
{
    FormTables tables;
    reading_env_reset();
    const int mark = sym_table.next_id;
    // The codes under FORMS in order, and their text, for the word of a
    // sentence that starts by interning `first` (none: nothing).
    auto sentence = [&](const char *first, std::string *text) {
        sym_reset_temp(mark);
        if (first) {
            SymbolId id = -1;
            sym_intern(first, &id);
        }
        hold_text(60, "#C.{DOSHI}#T.{GODAN}#W.{書く}");
        hold_text(70, "#OLD.{x}");
        EXPECT_EQ(
            call_slot(builtin_slot_of("bi_dic_inflect_word"),
                      arg_bytes({{60, {"C"}}, {60, {"T"}}, {60, {"W"}}}, {{70, {"A", "FORMS"}}})),
            1);
        *text = attr_text(var_registers[70].fs, "FORMS");
        std::vector<int> codes;
        const FeatureNode *forms = fs_get(var_registers[70].fs, sym("FORMS"));
        for (const FeatureNode *n = forms ? forms->sub : nullptr; n; n = n->next) {
            codes.push_back(n->attr);
            for (const SymbolId *v = n->values; v && *v >= 0; ++v)
                codes.push_back(*v);
        }
        return codes;
    };
    std::string parsed, kept, shifted;
    std::vector<int> fresh = sentence(nullptr, &parsed);
    ASSERT_NE(parsed.find("M:MIZEN1.{書か}"), std::string::npos) << parsed;
    EXPECT_EQ(sentence(nullptr, &kept), fresh);
    EXPECT_EQ(kept, parsed);
    // A sentence whose first new name takes the code 書か had.
    std::vector<int> moved = sentence("unrelated", &shifted);
    EXPECT_EQ(shifted, parsed);
    EXPECT_NE(moved, fresh);
}

// The engines' answers are kept per input: an input asked again gets its own
// forms back, never another input's, and none once the tables are forgotten.
TEST_F(DictionaryLookup, KeptWordFormsStayTrue)
{
    auto forms_of = [](const char *word) {
        hold_text(60, (std::string("#C.{DOSHI}#T.{GODAN}#W.{") + word + "}").c_str());
        hold_text(70, "#OLD.{x}");
        EXPECT_EQ(
            call_slot(builtin_slot_of("bi_dic_inflect_word"),
                      arg_bytes({{60, {"C"}}, {60, {"T"}}, {60, {"W"}}}, {{70, {"A", "FORMS"}}})),
            1);
        return attr_text(var_registers[70].fs, "FORMS");
    };
    std::string kaku, yomu;
    {
        FormTables tables;
        reading_env_reset();
        kaku = forms_of("書く");
        yomu = forms_of("読む");
        EXPECT_NE(kaku.find("M:MIZEN1.{書か}"), std::string::npos) << kaku;
        EXPECT_NE(yomu.find("M:MIZEN1.{読ま}"), std::string::npos) << yomu;
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(forms_of("書く"), kaku);
            EXPECT_EQ(forms_of("読む"), yomu);
        }
    }
    // More words than are kept, asked twice: each answer is its own word's
    // and the same both times, as more recent words put older ones out.
    {
        FormTables tables;
        reading_env_reset();
        const char *const kanji[] = {"書", "読", "歩", "泳", "話", "待", "死", "遊", "住", "取",
                                     "買", "言", "行", "聞", "置", "焼", "引", "弾", "招", "叩",
                                     "磨", "抱", "咲", "巻", "吹", "湧", "突", "履", "欠", "裂",
                                     "解", "省", "除", "開", "空", "明", "動", "働", "築", "描"};
        std::vector<std::string> stems;
        for (const char *a : kanji)
            for (const char *b : kanji)
                stems.push_back(std::string(a) + b);
        // Each word as a sentence of its own: the pools start afresh.
        auto forms_alone = [&](const std::string &stem) {
            reading_env_reset();
            return forms_of((stem + "く").c_str());
        };
        std::vector<std::string> first;
        for (const std::string &stem : stems) {
            first.push_back(forms_alone(stem));
            EXPECT_NE(first.back().find("M:MIZEN1.{" + stem + "か}"), std::string::npos)
                << first.back();
        }
        for (size_t i = stems.size(); i-- > 0;)
            EXPECT_EQ(forms_alone(stems[i]), first[i]) << stems[i];
    }
    // Without the tables the engine has no forms to give.
    reading_env_reset();
    EXPECT_EQ(forms_of("書く"), "-");
    FormTables again;
    reading_env_reset();
    EXPECT_EQ(forms_of("書く"), kaku);
}

}  // namespace
