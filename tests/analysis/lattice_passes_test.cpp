// The passes over a finished chart: categories of a cell's readings, the
// pruning passes, the dictionaries of chosen translations, the merge into
// the constituent, escaped periods and the user categories.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/lattice.h"
#include "analysis/lattice_passes.h"
#include "analysis/lex_scan.h"
#include "analysis/unknown_words.h"
#include "core/chart.h"
#include "core/vocab.h"
#include "interpreter/builtin_dispatch.h"
#include "tests/core/fs_support.h"

namespace {

using Cell = std::vector<const char *>;

class LatticePasses : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fs_test_reset();
        init_symbol_ids(1);
        chart_reset();
        lat_passes_reset_module();
        value_pool.cells[value_pool.fill++] = -1;  // list indexes above 0 are real lists
    }

    // A chain of cells after the head cell 0, one item each with the given
    // readings; a cell with no reading texts gets an empty list.
    void build(const std::vector<Cell> &cells)
    {
        chart.cells[0] = {-1, 1, -1, -1, -1};
        chart.cell_count = 1;
        for (size_t i = 0; i < cells.size(); ++i) {
            int c = chart.cell_count++;
            int k = chart.item_count++;
            int16_t next = i + 1 < cells.size() ? static_cast<int16_t>(c + 1) : -1;
            chart.cells[c] = {static_cast<int16_t>(c - 1), next, static_cast<int16_t>(k), 0, -1};
            std::vector<SymbolId> nodes;
            for (const char *text : cells[i]) {
                int n = chart.lexnode_count++;
                chart.lexnodes[n] =
                    LexNode{parse_fs(text), -1, 5, 7, 7, 7, -1, -1, -1, -1, 0, -1, {-1}};
                nodes.push_back(static_cast<SymbolId>(n));
            }
            chart.items[k] =
                ChartItem{fs_new(), value_pool.fill, 0, nullptr, nullptr, nullptr, nullptr};
            for (SymbolId n : nodes)
                value_pool.cells[value_pool.fill++] = n;
            value_pool.cells[value_pool.fill++] = -1;
        }
    }

    // The reading numbers of a cell's item, "-" when it has no list.
    std::string readings(int cell)
    {
        int at = cell_lexnode_list(cell);
        if (at < 0)
            return "-";
        std::string s;
        for (; value_pool.cells[at] >= 0; ++at)
            s += (s.empty() ? "" : " ") + std::to_string(value_pool.cells[at]);
        return s;
    }

    static std::string attr(int node, const char *name)
    {
        const FeatureStruct *fs = chart.lexnodes[node].structure;
        return fs ? node_text(fs_get(fs, sym(name))) : "dropped";
    }
};

TEST_F(LatticePasses, CellListNeedsItemAndList)
{
    build({{"#ECAT.{N}"}, {}});
    EXPECT_EQ(cell_lexnode_list(0), -100);  // the head cell has no item
    EXPECT_GT(cell_lexnode_list(1), 0);
    chart.items[1].readings = -1;
    EXPECT_EQ(cell_lexnode_list(2), -100);
    EXPECT_EQ(cell_lexnode_list(5), -100);  // beyond the cells
}

TEST_F(LatticePasses, DicecatCollectsUpToTheFirstReadingWithoutEcat)
{
    build({
        {"#ECAT.{N}#ESUBCATDE.{PDMN}", "#ECAT.{V,N}#ADVTYPE.{x}", "#CB.{4}",
         "#ECAT.{ADJ}#ESUBCATDE.{DREL}"},
        {"#CB.{4}", "#ECAT.{N}"},
        {"#ECAT.{N}", "#ECAT.{N}"},
    });
    ASSERT_EQ(lat_collect_dicecat(), 1);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(attr(r, "DICECAT"), "DICECAT.{N,V,ADV}") << r;
        EXPECT_EQ(attr(r, "DICESUBCATDE"), "DICESUBCATDE.{PDMN}") << r;
    }
    // A first reading without ECAT leaves the cell without either list.
    EXPECT_EQ(attr(4, "DICECAT"), "-");
    EXPECT_EQ(attr(5, "DICECAT"), "-");
    EXPECT_EQ(attr(6, "DICECAT"), "DICECAT.{N}");
    EXPECT_EQ(attr(7, "DICESUBCATDE"), "-");
}

TEST_F(LatticePasses, DicecatFailsOnAFullPool)
{
    build({{"#ECAT.{N}"}});
    value_pool.fill = VALUE_POOL_LAST;
    EXPECT_EQ(lat_collect_dicecat(), -100);
}

TEST_F(LatticePasses, PruningPassesKeepTheSelectedReadings)
{
    struct Case {
        const char *name;
        Cell cell;
        int (*pass)();
        const char *kept;
    } cases[] = {
        {"usecat with CB",
         {"#ECAT.{N}", "#USECAT.{V}#CB.{4}", "#ECAT.{ADJ}"},
         lat_prune_by_usecat,
         "1"},
        {"usecat without CB", {"#ECAT.{N}", "#USECAT.{V}"}, lat_prune_by_usecat, "0 1"},
        {"no usecat", {"#CB.{4}", "#CB.{1}"}, lat_prune_by_usecat, "0 1"},
        {"one WWY G",
         {"#WWY.{G}", "#ECAT.{N}", "#WWY.{H,G}"},
         [] { return lat_prune_by_attr(vocab.WWY); },
         "1 2"},
        {"all WWY G", {"#WWY.{G}", "#WWY.{G}"}, [] { return lat_prune_by_attr(vocab.WWY); }, "0 1"},
        {"CB user",
         {"#CB.{4}", "#CB.{2}", "#ECAT.{N}", "#CB.{0}"},
         [] { return lat_prune_by_attr(vocab.CB); },
         "1 2"},
        {"CB none user", {"#CB.{4}", "#CB.{0}"}, [] { return lat_prune_by_attr(vocab.CB); }, "0 1"},
    };
    for (const Case &c : cases) {
        SetUp();
        build({c.cell});
        ASSERT_EQ(c.pass(), 1) << c.name;
        EXPECT_EQ(readings(1), c.kept) << c.name;
    }
}

TEST_F(LatticePasses, ReplacedReadingsAreCleared)
{
    build({{"#ECAT.{N}", "#ECAT.{V}", "#ECAT.{ADJ}"}});
    const int16_t kept[] = {2, 0, -1};
    lat_replace_readings(kept, 1);
    EXPECT_EQ(readings(1), "0 2");  // list order kept, later entries moved up
    const LexNode &gone = chart.lexnodes[1];
    EXPECT_EQ(gone.structure, nullptr);
    EXPECT_EQ(gone.parts, -1);
    EXPECT_EQ(gone.case_word, -1);
    EXPECT_EQ(gone.frame_link, -1);
    EXPECT_EQ(gone.state, -1);
    EXPECT_EQ(chart.lexnodes[0].parts, 5);
}

TEST_F(LatticePasses, UscbListsTheDictionariesOfChosenTranslations)
{
    build({
        {"#USCP.{c1,c2}#CP.{c9}#CB.{4}", "#CP.{c1}#CB.{1}", "#CP.{c2,c1}#CB.{3}", "#CP.{c2}"},
        {"#CP.{c1}#CB.{4}", "#USCP.{c1}#CP.{c1}#CB.{2}"},
    });
    ASSERT_EQ(lat_copy_uscp(), 1);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(attr(r, "USCB"), "USCB.{1,3,3}") << r;  // once for each chosen CP found
    // Only the first reading's USCP counts.
    EXPECT_EQ(attr(4, "USCB"), "-");
    EXPECT_EQ(attr(5, "USCB"), "-");
}

TEST_F(LatticePasses, MergeUnifiesReadingsIntoTheItem)
{
    build({{"#ECAT.{N}#A.{x}", "#ECAT.{V}#B.{y}"}});
    ASSERT_EQ(lat_merge_readings(), 1);
    const FeatureStruct *item = chart.items[0].structure;
    EXPECT_EQ(node_text(fs_get(item, sym("A"))), "A.{x}");
    EXPECT_EQ(node_text(fs_get(item, sym("B"))), "B.{y}");
    EXPECT_NE(fs_get(item, vocab.ECAT), nullptr);
}

// A structure's exact form: buckets and chains in their order, a missing
// value list "~", sub-nodes in brackets.
std::string exact_text(const FeatureNode *chain)
{
    std::string s;
    for (const FeatureNode *n = chain; n; n = n->next) {
        s += sym_name(n->attr);
        if (!n->values) {
            s += "~";
        } else {
            s += "{";
            for (const SymbolId *v = n->values; *v >= 0; ++v)
                s += std::string(v == n->values ? "" : ",") + sym_name(*v);
            s += "}";
        }
        if (n->sub)
            s += "[" + exact_text(n->sub) + "]";
        s += " ";
    }
    return s;
}

std::string exact_text(const FeatureStruct *fs)
{
    std::string s;
    for (int b = 0; b < FS_BUCKETS; ++b)
        if (fs->heads[b])
            s += std::to_string(b) + ":" + exact_text(fs->heads[b]) + "| ";
    return s;
}

TEST_F(LatticePasses, MergeAgainChangesWhatAFullMergeChanges)
{
    // Each reading is merged into the item, gets a new NPOS and is merged
    // again, once in full and once by lat_merge_again: the items come out
    // the same.  The shapes are those a merge again does not leave as they
    // were.
    static SymbolId empty_list[] = {-1};
    struct Case {
        const char *what;
        const char *item;
        std::vector<const char *> readings;
        void (*shape)(FeatureStruct *reading);
    } cases[] = {
        {"readings in whole", "", {"#ECAT.{N}#A.{x}", "#ECAT.{V}#B.{y,S.{z}}"}, nullptr},
        {"an item with NPOS and more", "#NPOS.{Q}#C.{w}", {"#ECAT.{N}#A.{x}", "#A.{v}"}, nullptr},
        {"a reading with NPOS", "", {"#NPOS.{Q,R}#A.{x}", "#NPOS.{P}"}, nullptr},
        {"a node without a value list",
         "",
         {"#A.{x}#B.{y}", "#B.{z}"},
         [](FeatureStruct *r) { fs_get(r, sym("A"))->values = nullptr; }},
        {"a sub-node without a value",
         "",
         {"#A.{x,S.{y}}", "#A.{w}"},
         [](FeatureStruct *r) { fs_get(r, sym("A"))->sub->values = empty_list; }},
        {"two nodes of one attribute",
         "",
         {"#A.{x}", "#A.{y}"},
         [](FeatureStruct *r) {
             FeatureNode *a = fs_get(r, sym("A"));
             FeatureNode *twin = fs_node_make(a->attr, parse_nodes("#A.{t}")->values);
             twin->next = a->next;
             a->next = twin;
         }},
    };
    // Way 0 merges again in full, way 1 by lat_merge_again, way 2 by
    // lat_merge_again told what the first merge found (fs_merge_whole).
    for (const Case &c : cases) {
        std::string out[3];
        for (int way = 0; way < 3; ++way) {
            FeatureStruct *item = parse_fs(c.item);
            std::vector<FeatureStruct *> readings;
            std::vector<bool> put_whole;
            for (const char *text : c.readings) {
                readings.push_back(parse_fs(text));
                if (c.shape && readings.size() == 1)
                    c.shape(readings.back());
                bool whole = false;
                ASSERT_TRUE(fs_merge_whole(item, readings.back(), &whole)) << c.what;
                put_whole.push_back(whole);
            }
            int i = 0;
            for (FeatureStruct *r : readings) {
                bool whole = put_whole[static_cast<size_t>(i)];
                SymbolId npos[] = {sym(i++ ? "N2" : "N1"), sym("NX"), -1};
                ASSERT_EQ(fs_put_values(vocab.NPOS, npos, r, 1), 1);
                FeatureStruct *merged = way == 0   ? fs_merge(item, r)
                                        : way == 1 ? lat_merge_again(item, r, vocab.NPOS)
                                                   : lat_merge_again(item, r, vocab.NPOS, whole);
                ASSERT_EQ(merged, item) << c.what;
            }
            out[way] = exact_text(item);
        }
        EXPECT_EQ(out[1], out[0]) << c.what;
        EXPECT_EQ(out[2], out[0]) << c.what;
    }
}

TEST_F(LatticePasses, ReadingsPutInWholeAreKnown)
{
    build({{"#ECAT.{N}#A.{x}", "#ECAT.{V}#B.{y}"}, {"#C.{z}"}});
    fs_get(chart.lexnodes[1].structure, sym("B"))->values = nullptr;
    chart.items[1].structure = nullptr;      // the second item merges nothing
    EXPECT_FALSE(lat_reading_put_whole(0));  // no merge has run
    ASSERT_EQ(lat_merge_readings(), 1);
    EXPECT_TRUE(lat_reading_put_whole(0));
    EXPECT_FALSE(lat_reading_put_whole(1));  // a node without a value list
    EXPECT_FALSE(lat_reading_put_whole(2));  // not merged
    EXPECT_FALSE(lat_reading_put_whole(-1));
    EXPECT_FALSE(lat_reading_put_whole(chart.lexnode_count));
    // A new structure of the reading is not the one merged.
    chart.lexnodes[0].structure = parse_fs("#ECAT.{N}#A.{x}");
    EXPECT_FALSE(lat_reading_put_whole(0));
    // A later run that finds the reading no longer whole says so.
    fs_get(chart.lexnodes[0].structure, sym("A"))->values = nullptr;
    ASSERT_EQ(lat_merge_readings(), 1);
    EXPECT_FALSE(lat_reading_put_whole(0));
}

TEST_F(LatticePasses, MergedItemsAreKnownUntilARoutineRuns)
{
    build({{"#ECAT.{N}#A.{x}"}, {"#ECAT.{V}"}});
    chart.items[1].structure = nullptr;  // the second item merges nothing
    ASSERT_EQ(lat_merge_readings(), 1);
    EXPECT_TRUE(lat_readings_merged(0, 0));
    EXPECT_FALSE(lat_readings_merged(0, 1));  // no routine has run
    EXPECT_FALSE(lat_readings_merged(1, 0));
    ++dispatch_state.calls;  // the asker's routine
    EXPECT_TRUE(lat_readings_merged(0, 1));
    ++dispatch_state.calls;  // one more: it may have changed anything
    EXPECT_FALSE(lat_readings_merged(0, 1));
    // A new structure or reading list of the item is not the one merged.
    for (int change = 0; change < 2; ++change) {
        ASSERT_EQ(lat_merge_readings(), 1);
        ASSERT_TRUE(lat_readings_merged(0, 0));
        if (change)
            chart.items[0].structure = fs_new();
        else
            ++chart.items[0].readings;
        EXPECT_FALSE(lat_readings_merged(0, 0)) << change;
    }
}

TEST_F(LatticePasses, WalkEndsAtTheChainEnd)
{
    build({{"#WWY.{G}", "#ECAT.{N}"}, {"#WWY.{G}", "#ECAT.{N}"}});
    chart.cells[1].next = 0;  // the chain ends after cell 1
    lat_prune_by_attr(vocab.WWY);
    EXPECT_EQ(readings(1), "1");
    EXPECT_EQ(readings(2), "2 3");
}

TEST_F(LatticePasses, EscapedPeriodsTurnBack)
{
    struct Case {
        const char *value;
        const char *expected;
    } cases[] = {
        {"3．14", "NVALUE.{3.14}"},
        {"1．2．3", "NVALUE.{1.2.3}"},
        {"314", "NVALUE.{314}"},
        {"メD", "NVALUE.{メD}"},  // the trail byte of メ and "D" are no "．"
    };
    for (const Case &c : cases) {
        FeatureStruct *fs = fs_new();
        SymbolId v[] = {sym(c.value), -1};
        ASSERT_EQ(fs_put_values(vocab.NVALUE, v, fs, 1), 1);
        ASSERT_EQ(lat_unescape_uvalue(fs, fs_get(fs, vocab.NVALUE), vocab.NVALUE, 0), 1) << c.value;
        EXPECT_EQ(node_text(fs_get(fs, vocab.NVALUE)), c.expected);
    }
    EXPECT_EQ(lat_unescape_uvalue(fs_new(), nullptr, vocab.NVALUE, 0), 1);
}

TEST_F(LatticePasses, UserCategories)
{
    UserCategoryRecord runs{"runs", vocab.V, nullptr};
    UserCategoryRecord fast_adv{"fast", vocab.ADV, nullptr};
    UserCategoryRecord that_rel{"that", vocab.PREL, nullptr};
    UserCategoryRecord digits{"3", vocab.N, nullptr};
    lpass.user_categories['R' - 'A'] = &runs;
    lpass.user_categories['F' - 'A'] = &fast_adv;
    lpass.user_categories['T' - 'A'] = &that_rel;
    lpass.user_categories[USER_CATEGORY_LISTS - 1] = &digits;
    build({
        {"#SLE.{T}#ECAT.{N}#EORGSPL.{runs}"},
        {"#ECAT.{N}#EORGSPL.{runs}", "#ECAT.{V}#EORGSPL.{runs}"},
        {"#ECAT.{X}#ADVTYPE.{m}#EORGSPL.{EIHYO.{fast}}"},
        {"#ECAT.{PRON}#ESUBCATDE.{PREL}#EORGSPL.{that}",
         "#ECAT.{DET}#ESUBCATDE.{DREL}#EORGSPL.{that}"},
        {"#ECAT.{NUM}#EORGSPL.{3}"},
        {"#ECAT.{PUNC}#SRE.{T}"},
        {"#ECAT.{V}#EORGSPL.{runs}"},
    });
    ASSERT_EQ(lat_apply_user_category(), 1);
    EXPECT_EQ(attr(0, "USECAT"), "-");  // the sentence-start cell is skipped
    EXPECT_EQ(attr(1, "USECAT"), "-");
    EXPECT_EQ(attr(2, "USECAT"), "USECAT.{V}");
    EXPECT_EQ(attr(3, "USECAT"), "USECAT.{ADV}");
    EXPECT_EQ(attr(4, "USECAT"), "USECAT.{PREL}");
    EXPECT_EQ(attr(5, "USECAT"), "-");
    EXPECT_EQ(attr(6, "USECAT"), "-");  // N is no category of a NUM reading
    EXPECT_EQ(attr(8, "USECAT"), "-");  // after the cell with SRE
}

TEST_F(LatticePasses, UserCategoryNeedsSpellingAndCategory)
{
    build({{"#ECAT.{N}"}});
    EXPECT_EQ(lat_apply_user_category(), -100);
    SetUp();
    build({{"#USECAT.{N}"}, {"#EORGSPL.{x}"}});
    EXPECT_EQ(lat_apply_user_category(), -100);
}

// The word-merge routines and the connection-set bits.
TEST(LatticeWords, MergeSpanAndCopy)
{
    lat_reset_module();
    LatWordInfo &a = lat.info[1], &b = lat.info[2];
    const int16_t fixed_a[] = {4, -1}, fixed_b[] = {5, 6, -1}, none[] = {-1};
    std::copy(fixed_a, fixed_a + 2, a.fixed);
    std::copy(none, none + 1, a.unknown);
    std::copy(fixed_b, fixed_b + 3, b.fixed);
    std::copy(fixed_a, fixed_a + 2, b.unknown);
    ASSERT_EQ(lat_merge_word_lists(1, 2), 1);
    EXPECT_EQ(std::vector<int16_t>(a.fixed, a.fixed + 4), (std::vector<int16_t>{4, 5, 6, -1}));
    EXPECT_EQ(std::vector<int16_t>(a.unknown, a.unknown + 2), (std::vector<int16_t>{4, -1}));
    for (int i = 0; i < 3; ++i)
        lat_merge_word_lists(1, 2);
    EXPECT_EQ(lat_merge_word_lists(1, 2), -100) << "a full list";

    lat.words[1].start = 3;
    lat.words[2].end = 9;
    lat.words[0].pairs[0][0] = 7;
    ASSERT_EQ(lat_make_span_word(0, 1, 2), 1);
    EXPECT_EQ(lat.words[0].kind, 1);
    EXPECT_EQ(lat.words[0].start, 3);
    EXPECT_EQ(lat.words[0].end, 9);
    EXPECT_EQ(lat.words[0].pairs[0][0], 0);
    EXPECT_EQ(lat.words[0].entry_addr[0][0], -1);
    EXPECT_EQ(lat_make_span_word(0, 1, LAT_MAX_WORDS), -1);

    EXPECT_EQ(lat_word_origin(5), -1);
    ASSERT_EQ(lat_copy_word(5, 1), 1);
    EXPECT_EQ(lat.words[5].start, 3);
    EXPECT_EQ(lat.info[5].fixed[1], 5);
    EXPECT_EQ(lat_word_origin(5), 1);
    EXPECT_EQ(lat_copy_word(-1, 1), -1);

    uint16_t set[LEX_BITSET_WORDS] = {};
    lex_bit_set(set, 17);
    lex_bit_set(set, 18);
    lex_bit_clear(set, 17);
    EXPECT_EQ(lex_bit_get(set, 17), 0);
    EXPECT_EQ(lex_bit_get(set, 18), 1);
    lat_reset_module();
}

}  // namespace
