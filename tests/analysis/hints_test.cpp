// User hints reach the readings of the words' cells; the sentence settings
// reach register 62.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/hints.h"
#include "core/chart.h"
#include "core/code_tables.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "engine/lifecycle.h"
#include "engine/request.h"
#include "interpreter/rule_vars.h"
#include "tests/analysis/tag_items.h"

namespace {

SymbolId sym(const char *name)
{
    SymbolId s = -1;
    sym_intern(name, &s);
    return s;
}

// Gives a pointer into the value pool, as fs_put_values takes it; pool_list below gives an offset,
// as the chart's items store it.
SymbolId *list_of(std::initializer_list<SymbolId> ids)
{
    ValueWriter w;
    vp_begin(&w);
    for (SymbolId v : ids)
        vp_add(&w, v);
    return vp_end(&w);
}

std::int32_t pool_list(std::initializer_list<int> v)
{
    std::int32_t at = value_pool.fill;
    for (int x : v)
        value_pool.cells[value_pool.fill++] = static_cast<SymbolId>(x);
    value_pool.cells[value_pool.fill++] = -1;
    return at;
}

// Values of an attribute of a reading, as names.
std::vector<std::string> values_of(int lexnode, const char *attr)
{
    // An absent attribute and a node without values both come out as an empty vector, so the tests
    // cannot tell them apart.
    std::vector<std::string> out;
    FeatureNode *n = fs_get(chart.lexnodes[lexnode].structure, sym(attr));
    for (const SymbolId *v = n && n->values ? n->values : nullptr; v && *v >= 0; ++v) {
        char buf[256] = "";
        symbol_to_text(buf, v, 250);
        out.push_back(buf);
    }
    return out;
}

// Three words "This is pen" at offsets 0, 5, 8, one cell and one reading
// each; reading i has FIXWORDN i and WORDN Wi.
class HintsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        sym_init_preset();
        // Pools are cleared before any list or structure is built, because pool_list hands out
        // offsets that a later clearing would make stale.
        fs_pools_clear();
        request_reset();
        lifecycle_reset();
        chart_reset();
        hints_vocab_init();
        // Hints name words by these offsets: "This " takes five characters and "is " three, so the
        // words start at 0, 5 and 8.
        const int offsets[] = {0, 5, 8};
        source_word_table.count = 3;
        chart.cells[0] = {-1, -1, -1, -1, pool_list({1})};
        // Cell 0 holds no word and word i sits in cell i + 1, so three words need four cells. The
        // first two fields of a word's cell link its neighbours: the middle word has 1 and 3, and
        // -1 marks either end.
        chart.cell_count = 4;
        for (int i = 0; i < 3; ++i) {
            source_word_table.words[i].offset = static_cast<std::int16_t>(offsets[i]);
            FeatureStruct *fs = fs_new();
            std::string w = "W" + std::to_string(i);
            // FIXWORDN holds the bare number i as its value, whereas WORDN holds the symbol of a
            // name.
            fs_put_values(sym("FIXWORDN"), list_of({static_cast<SymbolId>(i)}), fs, 0);
            fs_put_values(sym("WORDN"), list_of({sym(w.c_str())}), fs, 0);
            chart.lexnodes[i] = {};
            chart.lexnodes[i].structure = fs;
            chart.items[i] = {};
            chart.items[i].structure = fs_new();
            chart.items[i].readings = pool_list({i});
            chart.cells[i + 1] = {static_cast<std::int16_t>(i == 0 ? -1 : i),
                                  static_cast<std::int16_t>(i == 2 ? -1 : i + 2),
                                  static_cast<std::int16_t>(i), 0, -1};
        }
        chart.item_count = chart.lexnode_count = 3;
        hints_vocab_init();
    }
    // Parses a request holding the given hint items with hints kept.
    void with_hints(const std::vector<Bytes> &items)
    {
        // An empty record is two big-endian lengths of two bytes, both 4 because they count
        // themselves. Assigning first drops what an earlier call in the same test left; the resize
        // then gives room for the items.
        rec.assign(4, 0);
        rec[1] = 4;
        rec[3] = 4;
        rec.resize(8192);
        // The tag is byte 2 of a built item and its payload starts at byte 3; the two bytes before
        // the tag are not passed on.
        for (const Bytes &i : items)
            ASSERT_EQ(tagrecord_append(rec.data(), 8192, i[2], i.data() + 3,
                                       static_cast<int>(i.size()) - 3),
                      1);
        request_context.record = rec.data();
        request_context.capacity = 8192;
        request_context.keep_hints = 1;
        ASSERT_EQ(parse_request(), 1);
    }
    // A member and not a local, since request_context.record still points into it after with_hints
    // has returned.
    Bytes rec;
};

TEST_F(HintsTest, CompoundRangeAndChoiceHints)
{
    with_hints({
        item('e', {0, 0, 0, 0, 0, 5}),
        item('i', {0, 0, 0, 5, 0x03, 0xE7}),
        item('m', {0, 0, 0, 8, 'C', 'P', 'X', 0, 'b', 'o', 'o', 'k', 0,
                   0, 0, 0, 8, 'C', 'P', 'X', 0, 'b', 'o', 'o', 'k', 0}),
        item('o', {0, 0, 0, 0, 0, 5}),
    });
    ASSERT_EQ(apply_hints(), 1);
    // The compound hint joins the words at 0 and 5 and leaves the same text on both, under KM for
    // the first and KS for the second.
    EXPECT_EQ(values_of(0, "KM"), std::vector<std::string>{"W0=W1"});
    EXPECT_EQ(values_of(1, "KS"), std::vector<std::string>{"W0=W1"});
    // The range runs from 5 to 0x03E7, which is 999 and past the last word, so the words at 5 and
    // 8 are marked and the one at 0 is not.
    EXPECT_TRUE(values_of(0, "USTRANS").empty());
    EXPECT_EQ(values_of(1, "USTRANS"), std::vector<std::string>{"T"});
    EXPECT_EQ(values_of(2, "USTRANS"), std::vector<std::string>{"T"});
    // The choice hint holds the same entry twice, yet each attribute ends up with one value.
    EXPECT_EQ(values_of(2, "USCP"), std::vector<std::string>{"CPX"});
    EXPECT_EQ(values_of(2, "USJORGSPL"), std::vector<std::string>{"book"});
    // The range from 0 to 5 includes the word at its end offset, and both words carry the name of
    // the first.
    EXPECT_EQ(values_of(0, "MPINDEX"), std::vector<std::string>{"W0"});
    EXPECT_EQ(values_of(1, "MPINDEX"), std::vector<std::string>{"W0"});
    EXPECT_TRUE(values_of(2, "MPINDEX").empty());
}

TEST_F(HintsTest, HintsNamingNoWordAreSkipped)
{
    // No word starts at 77. That is no error, unlike a malformed item: the call returns 1, and
    // word 0 stays unmarked although the compound hint names it as the other half.
    with_hints({item('e', {0, 0, 0, 0, 0, 77}), item('i', {0, 0, 0, 77, 0, 0})});
    ASSERT_EQ(apply_hints(), 1);
    EXPECT_TRUE(values_of(0, "KM").empty());
    EXPECT_TRUE(values_of(0, "USTRANS").empty());
}

TEST_F(HintsTest, MalformedChoiceHintFails)
{
    std::string longname(200, 'c');
    Bytes p = {0, 0, 0, 8};
    // The explicit length 3 keeps the zero bytes, which a plain C string would cut off. Both texts
    // are thus properly ended, and it is the name of 200 characters that gets the hint refused.
    for (char c : longname + std::string("\0x\0", 3))
        p.push_back(static_cast<unsigned char>(c));
    with_hints({item('m', p)});
    EXPECT_EQ(apply_hints(), -100);
    with_hints({item('m', {0, 1, 0, 8, 0, 2, 'A', 0})});  // texts run past the item
    EXPECT_EQ(apply_hints(), -100);
}

TEST_F(HintsTest, CodedHintsMarkMatchingReadings)
{
    // Word 5 gets a second reading: lexnode 3, an adverb; lexnode 1 is a noun.
    FeatureStruct *adv = fs_new();
    fs_put_values(sym("FIXWORDN"), list_of({1}), adv, 0);
    fs_put_values(sym("ECAT"), list_of({sym("ADV")}), adv, 0);
    fs_put_values(sym("ECAT"), list_of({sym("N")}), chart.lexnodes[1].structure, 0);
    chart.lexnodes[3] = {};
    chart.lexnodes[3].structure = adv;
    chart.lexnode_count = 4;
    // The item gets a fresh list naming lexnodes 1 and 3, and the count above must cover index 3.
    chart.items[1].readings = pool_list({1, 3});
    // A coded hint carries one byte from a numbered vocabulary table, so the byte is looked up by
    // table and symbol rather than written out.
    auto code = [](int table, const char *name) {
        return static_cast<unsigned char>(hint_code_of(table, sym(name)));
    };
    with_hints({
        item('g', {0, 0, 0, 5, code(0, "ADV")}),
        item('h', {0, 0, 0, 8, code(8, "ACT")}),
        item('k', {0, 0, 0, 0, 200}),
    });
    ASSERT_EQ(apply_hints(), 1);
    // Both readings belong to the word at 5, but the hint marks just the one whose ECAT is ADV.
    EXPECT_TRUE(values_of(1, "USECAT").empty());
    EXPECT_EQ(values_of(3, "USECAT"), std::vector<std::string>{"ADV"});
    EXPECT_EQ(values_of(2, "USVOICE"), std::vector<std::string>{"ACT"});
    // Code 200 leaves no value behind and does not make apply_hints fail.
    EXPECT_TRUE(values_of(0, "USUSE").empty());
}

TEST_F(HintsTest, SentenceSettingsFromTransCtl)
{
    FeatureStruct *settings = fs_new();
    var_register_at(62).fs = settings;
    // Mind the order: the inputs end with you, imp, but the expected texts end with those for
    // USIMP, USDELYOU. In the second row you = 1 gives the final "T" and imp = 1 gives "KOTO".
    struct Case {
        int genre, style, voice, you, imp;
        const char *g, *s, *v, *i, *y;
    } cases[] = {
        {0, 0, 0, 0, 0, "COM", "COM", "", "MEI", ""},
        {1, 1, 2, 1, 1, "TECH", "POL", "ACT", "KOTO", "T"},
        {0, 0, 3, 0, 2, "COM", "COM", "PASS", "SHU", ""},
    };
    auto first = [&](const char *attr) -> std::string {
        FeatureNode *n = fs_get(settings, sym(attr));
        if (n == nullptr || n->values == nullptr || n->values[0] < 0)
            return "";
        char buf[64] = "";
        symbol_to_text(buf, n->values, 60);
        return buf;
    };
    for (const Case &c : cases) {
        // Without clearing, the "T" of the second case would still be there when the third expects
        // no USDELYOU.
        fs_clear(settings);
        Bytes ctl = item(TAG_TRANS_CTL,
                         {0, 0, 0, 2, static_cast<unsigned char>(c.genre),
                          static_cast<unsigned char>(c.style), static_cast<unsigned char>(c.voice),
                          static_cast<unsigned char>(c.you), static_cast<unsigned char>(c.imp)});
        Bytes packet = {0, 0};
        packet.insert(packet.end(), ctl.begin(), ctl.end());
        // The total stands at both ends and counts itself: 2 bytes, an item of 3 + 9 and 2 more
        // make 16, which fits the low byte.
        int total = static_cast<int>(packet.size()) + 2;
        packet[1] = static_cast<unsigned char>(total);
        packet.push_back(0);
        packet.push_back(static_cast<unsigned char>(total));
        ASSERT_EQ(parse_request_only(packet.data()), 1);
        ASSERT_EQ(set_sentence_settings(), 1);
        // Defaults go in before the style of the request, so that the request has the last word:
        // style 1 ends as POL.
        ASSERT_EQ(set_style_defaults(), 1);
        ASSERT_EQ(set_style_from_request(), 1);
        EXPECT_EQ(first("USGENRE"), c.g);
        EXPECT_EQ(first("USSTYL"), c.s);
        EXPECT_EQ(first("USVOICE"), c.v);
        EXPECT_EQ(first("USIMP"), c.i);
        EXPECT_EQ(first("USDELYOU"), c.y);
    }
}

}  // namespace
