// Generation output routines through the dispatcher: small generation
// groups in the rule language over hand-built constituent graphs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/gen_output.h"
#include "builtins/slot_table.h"
#include "core/chart.h"
#include "core/vocab.h"
#include "engine/gen_driver.h"
#include "engine/gen_setup.h"
#include "engine/lifecycle.h"
#include "engine/request.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/dep_links.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"
#include "tests/core/fs_support.h"
#include "tests/interpreter/rule_test_env.h"

extern ModuleImage zr_image_gen_emit, zr_image_gen_order;

namespace {

struct GNode {
    int item;
    std::vector<int> daughters;
    const char *attrs;  // text form of the constituent's structure
};

std::int16_t *pool_list(const std::vector<int> &cells, int end)
{
    std::int16_t *at = &value_pool.cells[value_pool.fill];
    for (int c : cells)
        value_pool.cells[value_pool.fill++] = static_cast<std::int16_t>(c);
    value_pool.cells[value_pool.fill++] = static_cast<std::int16_t>(end);
    return at;
}

// Items as given; mothers and incoming links are the items naming them.
void build_graph(const std::vector<GNode> &nodes)
{
    chart_reset();
    int top = 0;
    for (const GNode &n : nodes)
        top = std::max(top, n.item);
    chart.item_count = top + 1;
    for (const GNode &nd : nodes) {
        std::vector<int> mothers;
        for (const GNode &m : nodes)
            for (int d : m.daughters)
                if (d == nd.item)
                    mothers.push_back(m.item);
        ChartItem &it = chart.items[nd.item];
        it = {};
        it.structure = parse_fs(nd.attrs);
        SymbolId self[2] = {static_cast<SymbolId>(nd.item), -1};
        fs_put_values(sym("PAIR"), self, it.structure, 1);
        it.readings = -1;
        it.daughters = pool_list(nd.daughters, 0);
        it.mothers = pool_list(mothers, 0);
        it.dependents = pool_list(nd.daughters, -1);
        it.heads = pool_list(mothers, -1);
    }
    dep_links.root_item = nodes.front().item;
}

// Source words over request_context.sentence, each word's span found in order.
void set_source(const char *text, const std::vector<const char *> &words)
{
    std::strcpy(request_context.sentence, text);
    request_context.sentence_length = static_cast<int>(std::strlen(text));
    const char *from = text;
    source_word_table.count = static_cast<int>(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        const char *at = std::strstr(from, words[i]);
        SourceWord &w = source_word_table.words[i];
        w = {};
        w.offset = static_cast<std::int16_t>(at - text);
        w.length = static_cast<std::int16_t>(std::strlen(words[i]));
        from = at + w.length;
    }
}

class GenOutputTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        rule_env_reset();
        fill_builtin_slots();
        lifecycle_reset();
        gen_setup_reset();
        gen_driver_reset();
        reset_engine_tables();
        std::memset(&gen_output, 0, sizeof gen_output);
        // The attribute names the routines key on, as the grammar's symbol
        // list would hold them.
        for (const char *n :
             {"JORGSPL",  "SHO",   "GNVALUE", "TITLE", "UFIXWORDN", "NID",      "DICJORGSPL",
              "MAINWORD", "T",     "N",       "A",     "R",         "F",        "B",
              "S",        "HDORD", "SSORD",   "GUNE",  "DASE",      "UNKWORDN", "NSPWORDN",
              "PAIR",     "CB",    "JPLAN",   "FUZ",   "KOFFSET",   "KLENGTH"})
            sym(n);
        init_symbol_ids(1);
        gen_vocab_init();
    }
    void group(int n, char kind, ModuleImage *image)
    {
        GenSetup &g = gen_setup;
        RuleGroup &grp = g.groups[g.group_count];
        grp.kind = kind;
        grp.first = &g.modules[g.module_count];
        link_rule_module(image, &g.modules[g.module_count++]);
        g.group_map[n] = g.group_count++;
    }
    // Runs the emitting rule once at constituent 1, keeping the output state.
    int emit_at_one()
    {
        static RuleModule module;
        link_rule_module(&zr_image_gen_emit, &module);
        matcher_reset();
        bind_item_register(0, 1);
        if (!rule_match(&module, &module, 3))
            return -1;
        return rule_exec_actions(3);
    }
    std::string output() const
    {
        return std::string(gen_output.output_sentence, gen_output.output_length);
    }
};

TEST_F(GenOutputTest, EmitsAWholeSentenceWithItsRecords)
{
    // 1 heads 2 and 3, 2 heads 4: bottom-up the words come as 4, 2, 3, 1.
    set_source("I am ABC DEF", {"I", "am", "ABC", "DEF"});
    build_graph(
        {{1, {2, 3}, "#JORGSPL.{DEF}#GNVALUE.{1}#UFIXWORDN.{3}#NID.{1}"},
         {2, {4}, "#JORGSPL.{は}#NID.{2}"},
         {3, {}, "#JORGSPL.{ABC}#GNVALUE.{1}#UFIXWORDN.{2}#NID.{3}"},
         {4, {}, "#JORGSPL.{私}#UFIXWORDN.{0}#NID.{4}#DICJORGSPL.{私}#MAINWORD.{T}#KOFFSET.{3}"}});
    group(10, 'b', &zr_image_gen_emit);
    ASSERT_EQ(run_rule_phases(), 1);
    EXPECT_EQ(output(), "私はABC DEF");
    EXPECT_EQ(gen_output.output_sentence[gen_output.output_length], 0);
    struct Want {
        int flags, position, length, links;
        int link0;
        const char *genkei;
        int nid, koffset;
    } want[] = {
        {1, 0, 2, 1, 0, "私", 4, 3},
        {0, 2, 2, 0, -1, "", 2, 0},
        {0, 4, 3, 1, 2, "", 3, 0},
        {0, 8, 3, 1, 3, "", 1, 0},
    };
    ASSERT_EQ(gen_output.align_count, 4);
    for (int i = 0; i < 4; ++i) {
        const AlignmentRecord &r = gen_output.align[i];
        EXPECT_EQ(r.index, i);
        EXPECT_EQ(r.flags, want[i].flags) << i;
        EXPECT_EQ(r.position, want[i].position) << i;
        EXPECT_EQ(r.length, want[i].length) << i;
        ASSERT_EQ(r.link_count, want[i].links) << i;
        if (r.link_count) {
            EXPECT_EQ(r.links[0] & 0xFF, want[i].link0) << i;
        }
        EXPECT_STREQ(r.genkei, want[i].genkei) << i;
        EXPECT_EQ(r.nid, want[i].nid) << i;
        EXPECT_EQ(r.koffset, want[i].koffset) << i;
        EXPECT_EQ(r.infl, 255) << i;
        EXPECT_EQ(r.hinsi, 255) << i;
    }
}

// One word emitted after a given output and emitter state.
TEST_F(GenOutputTest, SpacingRules)
{
    struct Case {
        const char *before;
        int prev_title, prev_verbatim, prev_space_after;
        const char *attrs;
        const char *after;
    } cases[] = {
        {"abc", 0, 0, 0, "#JORGSPL.{xyz}", "abc xyz"},  // ASCII after ASCII
        {"abc", 0, 0, 0, "#JORGSPL.{猫}", "abc猫"},     // Japanese next to ASCII
        {"猫", 0, 0, 0, "#JORGSPL.{xyz}", "猫xyz"},
        {"abc", 1, 0, 0, "#JORGSPL.{xyz}", "abc xyz"},  // after a title: one blank only
        {"猫", 1, 0, 0, "#JORGSPL.{犬}", "猫 犬"},
        {"ABC", 0, 1, 1, "#JORGSPL.{犬}#GNVALUE.{1}",
         "ABC 犬"},  // verbatim, no source word, blank after
        {"ABC", 0, 1, 0, "#JORGSPL.{犬}#GNVALUE.{1}", "ABC犬"},
        {"ABC", 0, 1, 0, "#JORGSPL.{犬}#GNVALUE.{1}#UFIXWORDN.{1}",
         "ABC 犬"},  // blank before it in the source
        {"ABC", 0, 1, 0, "#JORGSPL.{犬}#GNVALUE.{1}#UFIXWORDN.{2}",
         "ABC犬"},                         // joined in the source
        {"", 0, 0, 0, "#JORGSPL.{}", ""},  // nothing to emit
    };
    for (const Case &c : cases) {
        set_source("ab cd-ef", {"ab", "cd", "-ef"});
        gen_setup_reset();
        std::memset(&gen_output, 0, sizeof gen_output);
        std::strcpy(gen_output.output_sentence, c.before);
        gen_output.output_length = static_cast<int>(std::strlen(c.before));
        gen_output.prev_title = static_cast<std::int16_t>(c.prev_title);
        gen_output.prev_verbatim = static_cast<std::int16_t>(c.prev_verbatim);
        gen_output.prev_space_after = static_cast<std::int16_t>(c.prev_space_after);
        build_graph({{1, {}, c.attrs}});
        EXPECT_EQ(emit_at_one(), 1) << c.attrs;
        EXPECT_EQ(output(), c.after) << c.before << " + " << c.attrs;
        EXPECT_EQ(gen_output.align_count, std::strcmp(c.after, c.before) != 0 ? 1 : 0) << c.attrs;
    }
}

// The emitter finds the last character of the output by pairing a lead
// byte with the byte after it, resuming where its last scan ended; a new
// sentence scans its own text from the start.  ぁ is 82 9F in the output
// code, so "ぁa" ends in the letter a and b takes a blank before it; a scan
// resumed at byte 1, where "ab" ended, would pair 9F with a.
TEST_F(GenOutputTest, ANewSentenceScansItsOwnText)
{
    build_graph({{1, {}, "#JORGSPL.{ab}"}});
    ASSERT_EQ(emit_at_one(), 1);
    gen_output_reset_sentence();
    gen_output_clear_spacing();
    for (const char *word : {"#JORGSPL.{ぁa}", "#JORGSPL.{b}"}) {
        build_graph({{1, {}, word}});
        ASSERT_EQ(emit_at_one(), 1) << word;
    }
    EXPECT_EQ(output(), "\x82\x9F"
                        "a b");
}

// A comma never opens the text, follows a comma or stays before an end
// mark; taking one back shortens the record of the word that wrote it.
TEST_F(GenOutputTest, CommasInPlace)
{
    struct Case {
        const char *before;
        const char *attrs;
        const char *after;
        int records;  // records written by the word
    } cases[] = {
        {"", "#JORGSPL.{、}", "", 0},  // no comma first
        {"", "#JORGSPL.{、急ぎなさい}", "急ぎなさい", 1},
        {"雨なら、", "#JORGSPL.{、}", "雨なら、", 0},  // none after a comma
        {"雨なら、", "#JORGSPL.{、行く}", "雨なら、行く", 1},
        {"行く、", "#JORGSPL.{。}", "行く。", 1},  // none before an end mark
        {"行くか、", "#JORGSPL.{？}", "行くか？", 1},
        {"行く", "#JORGSPL.{、}", "行く、", 1},  // a comma in place stays
        {"行く。", "#JORGSPL.{。}", "行く。。", 1},
        {"abc", "#JORGSPL.{。}", "abc。", 1},
    };
    for (const Case &c : cases) {
        gen_setup_reset();
        std::memset(&gen_output, 0, sizeof gen_output);
        std::strcpy(gen_output.output_sentence, c.before);
        gen_output.output_length = static_cast<int>(std::strlen(c.before));
        build_graph({{1, {}, c.attrs}});
        EXPECT_EQ(emit_at_one(), 1) << c.before << " + " << c.attrs;
        EXPECT_EQ(output(), c.after) << c.before << " + " << c.attrs;
        EXPECT_EQ(gen_output.align_count, c.records) << c.before << " + " << c.attrs;
    }
    // the record of a comma taken back: the comma's own record is emptied,
    // that of a word ending in one loses it
    gen_setup_reset();
    std::memset(&gen_output, 0, sizeof gen_output);
    build_graph({{1, {}, "#JORGSPL.{行くなら、}"}});
    ASSERT_EQ(emit_at_one(), 1);
    build_graph({{1, {}, "#JORGSPL.{。}"}});
    ASSERT_EQ(emit_at_one(), 1);
    EXPECT_EQ(output(), "行くなら。");
    ASSERT_EQ(gen_output.align_count, 2);
    EXPECT_EQ(gen_output.align[0].position, 0);
    EXPECT_EQ(gen_output.align[0].length, 8);
    EXPECT_EQ(gen_output.align[1].position, 8);
}

TEST_F(GenOutputTest, OutputCapacityFailsTheSentence)
{
    struct Case {
        int filled;
        int result;
    } cases[] = {{509, 1}, {510, -100}};
    for (const Case &c : cases) {
        gen_setup_reset();
        std::memset(&gen_output, 0, sizeof gen_output);
        std::memset(gen_output.output_sentence, 0x88, c.filled);  // two-byte characters
        gen_output.output_length = c.filled;
        build_graph({{1, {}, "#JORGSPL.{猫}"}});
        EXPECT_EQ(emit_at_one(), c.result) << c.filled;
        EXPECT_EQ(gen_output.output_length, c.result == 1 ? 511 : c.filled);
        EXPECT_LE(gen_output.output_length, 511);
    }
}

TEST_F(GenOutputTest, RecordRoomFailsTheSentence)
{
    build_graph({{1, {}, "#JORGSPL.{猫}"}});
    gen_output.align_count = 97;
    EXPECT_EQ(emit_at_one(), 1);
    EXPECT_EQ(gen_output.align_count, 98);
    EXPECT_EQ(emit_at_one(), -100);  // the 99th record
}

TEST_F(GenOutputTest, OrdersTheStructure)
{
    struct Case {
        std::vector<GNode> graph;
        std::vector<int> order;
    } cases[] = {
        // Dependents marked B follow their head; the others precede it by SSORD.
        {{{1, {2, 3, 4}, "#X.{1}"},
          {2, {}, "#HDORD.{B}"},
          {3, {}, "#SSORD.{5}"},
          {4, {}, "#SSORD.{1}"}},
         {4, 3, 1, 2}},
        // Equal keys keep their list order; no key counts 0.
        {{{1, {2, 3}, "#X.{1}"}, {2, {}, "#SSORD.{0}"}, {3, {}, "#X.{1}"}}, {2, 3, 1}},
        // 99999 drops itself and every larger key among its siblings.
        {{{1, {2, 3, 4}, "#X.{1}"},
          {2, {}, "#SSORD.{99999}"},
          {3, {}, "#SSORD.{100000}"},
          {4, {}, "#SSORD.{7}"}},
         {4, 1}},
        {{{1, {2}, "#X.{1}"}, {2, {}, "#SSORD.{100000}"}}, {2, 1}},
        // A dropped node takes what is reached only through it along.
        {{{1, {2}, "#X.{1}"}, {2, {3}, "#SSORD.{99999}"}, {3, {}, "#X.{1}"}}, {1}},
        // A node whose other neighbour is placed already stays out.
        {{{1, {2, 3}, "#X.{1}"}, {2, {}, "#X.{1}"}, {3, {2}, "#HDORD.{B}"}}, {2, 1}},
    };
    for (const Case &c : cases) {
        gen_setup_reset();
        build_graph(c.graph);
        group(10, 'b', &zr_image_gen_order);
        gen_driver_state.gen_walk_start = 1;
        ASSERT_EQ(run_rule_phases(), 1);
        std::vector<int> got(gen_driver_state.gen_order_list,
                             gen_driver_state.gen_order_list + gen_driver_state.gen_order_count);
        EXPECT_EQ(got, c.order);
        // The structure became one chain in output order.
        for (size_t i = 0; i < got.size(); ++i) {
            const ChartItem &it = chart.items[got[i]];
            EXPECT_EQ(it.dependents[0], i + 1 < got.size() ? got[i + 1] : -1);
            EXPECT_EQ(it.heads[0], i > 0 ? got[i - 1] : -1);
            EXPECT_EQ(it.mothers[0], i > 0 ? got[i - 1] : 0);
        }
        EXPECT_EQ(gen_driver_state.gen_walk_start, got.front());
    }
}

}  // namespace
