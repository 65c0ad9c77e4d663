// Whole sentences analysed over small built dictionaries: the chart's cells
// and readings, unknown words reading the management dictionary's keys, the
// passes after the chart (categories, hints, chosen translations), and the
// capacity limits of a word's readings failing the analysis.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/analyse.h"
#include "analysis/lattice.h"
#include "core/chart.h"
#include "core/code_tables.h"
#include "core/fsops.h"
#include "core/vocab.h"
#include "engine/lifecycle.h"
#include "engine/request.h"
#include "tests/analysis/analysis_env.h"

namespace {

// The readings of the chain's cells from the sentence start on: each
// reading by its first CP ("^" the sentence start, "$" the end node),
// readings joined by "|", cells by blanks.
std::string chart_summary()
{
    std::string out;
    for (int c = 1, steps = 0; c >= 1 && c < chart.cell_count && steps < CHART_MAX_CELLS;
         c = chart.cells[c].next, ++steps) {
        std::string cell;
        for (int r : item_readings(chart.cells[c].item)) {
            const FeatureStruct *fs = chart.lexnodes[r].structure;
            std::string name = first_value(fs, "CP");
            if (name.empty())
                name = !first_value(fs, "SLE").empty()        ? "^"
                       : first_value(fs, "ESUBCAT") == "UEND" ? "$"
                                                              : "?";
            cell += (cell.empty() ? "" : "|") + name;
        }
        out += (out.empty() ? "" : " ") + cell;
    }
    return out;
}

// The readings of word h (cell h + 2, item h + 1).
std::vector<const FeatureStruct *> word_readings(int h)
{
    std::vector<const FeatureStruct *> out;
    for (int r : item_readings(h + 1))
        out.push_back(chart.lexnodes[r].structure);
    return out;
}

class SentenceAnalysis : public testing::Test {
  protected:
    static std::string dir;
    static void SetUpTestSuite()
    {
        std::string why;
        dir = analysis_engine_dir(fixture_text("sentence/mgmt.src"),
                                  fixture_text("sentence/basic.src"), &why);
        ASSERT_FALSE(dir.empty()) << why;
    }
    static void TearDownTestSuite() { analysis_engine_remove(dir); }
    void SetUp() override { ASSERT_EQ(engine_start_in(dir.c_str()), 1); }
    void TearDown() override
    {
        engine_close();
        request_reset();
    }

    // A request of the sentence and hint items, parsed with its hints kept
    // and its text prepared as the engine prepares it; then the analysis.
    int analyse_with_hints(const char *text,
                           const std::vector<std::pair<int, std::vector<unsigned char>>> &hints)
    {
        record.assign(8192, 0);
        tagrecord_init(record.data());
        std::vector<unsigned char> genbun(text, text + std::strlen(text) + 1);
        EXPECT_EQ(tagrecord_append(record.data(), 8192, TAG_GENBUN, genbun.data(),
                                   static_cast<int>(genbun.size())),
                  1);
        for (const auto &h : hints)
            EXPECT_EQ(tagrecord_append(record.data(), 8192, h.first, h.second.data(),
                                       static_cast<int>(h.second.size())),
                      1);
        request_context.record = record.data();
        request_context.capacity = 8192;
        request_context.keep_hints = 1;
        if (parse_request() != 1)
            return -2;
        int length = 0, genre = 0, style = 0, voice = 0;
        if (get_source_text(request_context.sentence, &length, &genre, &style, &voice) != 1)
            return -3;
        return analyse_as_translation(request_context.sentence);
    }
    std::vector<unsigned char> record;
};
std::string SentenceAnalysis::dir;

}  // namespace

TEST_F(SentenceAnalysis, ChartsOfSentences)
{
    struct Case {
        const char *text;
        int result;
        const char *summary;
    } cases[] = {
        {"This dog.", 1, "^ m_this_det|m_this_pron b_dog m_period"},
        {"book fast", 1, "^ b_book_n|b_book_v b_fast_adj|b_fast_adv $"},
        // Unknown words: by the ending of a "_verbed" section, as plain nouns,
        // and a known word whose only sense is a second choice.
        {"This dog blorfed.", 1, "^ m_this_det|m_this_pron b_dog u_verbed m_period"},
        {"zorp dog", 1, "^ u_noun b_dog $"},
        {"ghost dog.", 1, "^ u_noun b_dog m_period"},
        {"x3b dog.", 1, "^ u_noun b_dog m_period"},
        // An ending whose section has no key in the management dictionary.
        {"dog quickly.", -100, ""},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(analyse_as_translation(c.text), c.result) << c.text;
        if (c.result == 1) {
            EXPECT_EQ(chart_summary(), c.summary) << c.text;
        }
    }
}

TEST_F(SentenceAnalysis, UnknownWordReadings)
{
    ASSERT_EQ(analyse_as_translation("This dog blorfed."), 1);
    ASSERT_EQ(lat.words[2].kind, LAT_BY_ENDING);
    std::vector<int> r = item_readings(3);
    ASSERT_EQ(r.size(), 1u);
    const LexNode &ln = chart.lexnodes[r[0]];
    EXPECT_EQ(first_value(ln.structure, "ECAT"), "V");
    EXPECT_EQ(first_value(ln.structure, "CB"), "0");
    EXPECT_EQ(first_value(ln.structure, "UNE"), "ALL");
    EXPECT_EQ(values_text(ln.structure, "UNKNUM"), "2");
    EXPECT_EQ(first_value(ln.structure, "EORGSPL"), "blorfed");
    EXPECT_EQ(ln.dic_slot, -1);  // unknown words keep no dictionary numbers
    // The word's pairs are those of the key's entry, from the management
    // dictionary.
    EXPECT_EQ(lat.words[2].pair_dic[0], 0);
    EXPECT_EQ(lat.words[2].last_pair, 1);

    // A known word without readings becomes an unknown word of its own.
    ASSERT_EQ(analyse_as_translation("ghost dog."), 1);
    EXPECT_EQ(lat.words[0].kind, LAT_BY_ENDING);
    EXPECT_EQ(values_text(word_readings(0)[0], "UNKNUM"), "0");
}

TEST_F(SentenceAnalysis, CategoriesOfACellOnEveryReading)
{
    ASSERT_EQ(analyse_as_translation("This book fast."), 1);
    struct Case {
        int word;
        const char *dicecat;
        const char *subcat;
    } cases[] = {
        {0, "DET/PRON", "DDMN/PDMN"},
        {1, "N/V", ""},
        {2, "ADJ/ADV", ""},  // ADV from the adverb's ADVTYPE
    };
    for (const Case &c : cases)
        for (const FeatureStruct *fs : word_readings(c.word)) {
            EXPECT_EQ(values_text(fs, "DICECAT"), c.dicecat) << c.word;
            EXPECT_EQ(values_text(fs, "DICESUBCATDE"), c.subcat) << c.word;
        }
    // The constituent holds the unification of its readings.
    EXPECT_EQ(values_text(chart.items[2].structure, "ECAT"), "N/V");
}

TEST_F(SentenceAnalysis, HintsChooseReadingsAndTranslations)
{
    // "dog book." : book at offset 4.  A part-of-speech hint V on book
    // leaves its verb reading alone.
    unsigned char verb = static_cast<unsigned char>(hint_code_of(0, symbol_id("V")));
    ASSERT_EQ(analyse_with_hints("dog book.", {{'g', {0, 0, 0, 4, verb}}}), 1);
    EXPECT_EQ(chart_summary(), "^ b_dog b_book_v m_period");

    // A chosen translation: every reading of the cell lists the dictionary
    // of the reading that holds the CP.
    ASSERT_EQ(analyse_with_hints(
                  "dog book.", {{'m', {0, 0, 0, 4, 'b', '_', 'b', 'o', 'o', 'k', '_', 'n', 0, 0}}}),
              1);
    EXPECT_EQ(chart_summary(), "^ b_dog b_book_n|b_book_v m_period");
    for (const FeatureStruct *fs : word_readings(1))
        EXPECT_EQ(values_text(fs, "USCB"), "4");
    EXPECT_EQ(values_text(word_readings(0)[0], "USCB"), "");
}

namespace {

// An entry of n senses on the pair of ocn, each with one translation unit.
std::string many_senses(const char *word, int n, const char *ocn)
{
    if (n == 0)
        return "";
    std::string s = std::string("entry ") + word + "\n";
    for (int i = 1; i <= n; ++i)
        s += "  s ECAT=DET SB{ OCN=" + std::string(ocn) + " } AKO=" + std::to_string(i) +
             "\n  cp " + ocn[0] + std::string("_") + word + "_" + std::to_string(i) + "\n";
    return s;
}

}  // namespace

// The limits of one word's readings: senses carried by one pair (127) and
// candidates of the word's records (sense and translation units numbered 10
// to 399).  A record holds at most 128 units, so the candidates come from
// a management and a basic record on two pairs.
TEST(SentenceCapacity, WordLimitsFailTheAnalysis)
{
    struct Case {
        const char *what;
        int management;
        int basic;
        int result;
    } cases[] = {
        {"127 senses on a pair", 0, 127, 1},
        {"128 senses on a pair", 0, 128, -100},
        {"390 candidates", 100, 95, 1},
        {"392 candidates", 100, 96, -100},
    };
    for (const Case &c : cases) {
        std::string why;
        std::string mgmt =
            fixture_text("sentence/mgmt.src") + many_senses("wide", c.management, "DET_R=DET");
        std::string dir = analysis_engine_dir(mgmt, many_senses("wide", c.basic, "N_SG=N"), &why);
        ASSERT_FALSE(dir.empty()) << c.what << ": " << why;
        ASSERT_EQ(engine_start_in(dir.c_str()), 1) << c.what;
        EXPECT_EQ(analyse_as_translation("This wide."), c.result) << c.what;
        if (c.result == 1) {
            EXPECT_EQ(static_cast<int>(item_readings(2).size()), c.management + c.basic) << c.what;
        }
        engine_close();
        analysis_engine_remove(dir);
    }
}
