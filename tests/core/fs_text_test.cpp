#include <gtest/gtest.h>

#include <string>

#include "core/fsops.h"
#include "tests/core/fs_support.h"

namespace {

class FsText : public ::testing::Test {
  protected:
    void SetUp() override { fs_test_reset(); }
    void TearDown() override { fs_pools_clear(); }
};

std::string list_text(const FeatureNode *list)
{
    static char buf[4096];
    return fs_list_to_text(buf, sizeof buf, list) == 1 ? buf : "?";
}

// Parses into small local arrays so that the capacity errors show.
struct Parsed {
    FeatureNode nodes[8];
    SymbolId ids[16];
    int nodes_used = -1, ids_used = -1;
    FeatureNode *head = nullptr;
    Parsed(const char *text, int node_slots, int id_cells, int lookup_only)
    {
        head = fs_parse_text(text, nodes, nodes + node_slots, &nodes_used, ids, ids + id_cells,
                             &ids_used, lookup_only);
    }
};

bool marked(int error) { return (fs_parse_errors() >> error) & 1; }

TEST_F(FsText, ParseCases)
{
    struct Case {
        const char *text;
        const char *printed;  // "" for none
        int status;
        int error;  // an error number that must be marked, 0 for none
    } cases[] = {
        {"#A.{x,y,S.{z}}", "#A.{x,y,S.{z}}", 1, 0},
        {"#A.{x,y}#B.{z}", "#A.{x,y}#B.{z}", 1, 0},
        {"#A.{S.{z},x}", "#A.{x,S.{z}}", 1, 0},  // own values first
        {"#A.{x,,#y}", "#A.{x,y}", 1, 0},        // empty items ignored
        {"#A.{}", "#A.{}", 1, 0},
        {"#A.{x,NOSUCH.{z}}", "#A.{x}", -1, 4},                // unknown nested name skipped
        {"#NOSUCH.{x,S.{y}}#A.{z}", "#A.{z}", -1, 4},          // unknown top name skipped
        {"A.{x}", "#A.{x}", -1, 1},                            // missing "#"
        {"#A.{x", "#A.{x}", -1, 6},                            // text ends in the braces
        {"#A.{x}#B", "#A.{x}", -1, 2},                         // text ends in a name
        {"#A.{a.b,SUB=COMP=S}", "#A.{a.b,SUB=COMP=S}", 1, 0},  // "." without "{" is a byte
        {"#A.{ボ,マ}", "#A.{ボ,マ}", 1, 0},                    // trail bytes 0x7B and 0x7D
        {"#A.{x,S.{T.{y},z}}", "#A.{x,S.{z,T.{y}}}", 1, 0},
        {"", "", 1, 0},
    };
    for (const Case &c : cases) {
        Parsed p(c.text, 8, 16, 0);
        EXPECT_EQ(p.head ? list_text(p.head) : "", c.printed) << c.text;
        EXPECT_EQ(fs_parse_status(), c.status) << c.text;
        if (c.error) {
            EXPECT_TRUE(marked(c.error)) << c.text << " error " << c.error;
        }
    }
}

// Every stored value's span is the bytes it was read from, in nested bodies
// too and past two-byte characters; the end marks' cells are left alone.
TEST_F(FsText, SpansGiveTheBytesOfEachValue)
{
    const char *text = "#A.{ボ,x,S.{yy}}#B.{,マz}";
    FeatureNode nodes[8];
    SymbolId ids[16];
    TextSpan spans[16];
    for (TextSpan &s : spans)
        s = {999, 999};
    int nodes_used = 0, ids_used = 0;
    ASSERT_NE(fs_parse_text_spans(text, nodes, nodes + 8, &nodes_used, ids, ids + 16, &ids_used, 0,
                                  spans),
              nullptr);
    ASSERT_EQ(fs_parse_status(), 1);
    std::string got;
    for (int i = 0; i < ids_used; ++i) {
        if (ids[i] < 0) {
            EXPECT_EQ(spans[i].at, 999) << i;
            got += "|";
            continue;
        }
        std::string piece(text + spans[i].at, spans[i].len);
        EXPECT_EQ(piece, sym_name(ids[i])) << i;
        got += piece + ";";
    }
    EXPECT_EQ(got, "ボ;x;|yy;|マz;|");
}

TEST_F(FsText, LongNameIsAnError)
{
    std::string text = "#" + std::string(60, 'N') + ".{x}#A.{y}";
    Parsed p(text.c_str(), 8, 16, 0);
    EXPECT_EQ(fs_parse_status(), -1);
    EXPECT_TRUE(marked(3));
    EXPECT_EQ(list_text(p.head), "#A.{y}");
}

TEST_F(FsText, LookupOnlyDoesNotCreate)
{
    int before = sym_table.next_id;
    Parsed p("#A.{S,NEWVALUE,T}", 8, 16, 1);
    EXPECT_EQ(list_text(p.head), "#A.{S,T}");
    EXPECT_TRUE(marked(7));
    EXPECT_EQ(sym_table.next_id, before);
}

TEST_F(FsText, Capacities)
{
    {
        // Two node slots: one is never used, so S finds the array used up.
        Parsed p("#A.{x,S.{y}}", 2, 16, 0);
        EXPECT_EQ(p.nodes_used, 1);
        EXPECT_TRUE(marked(5));
        EXPECT_EQ(list_text(p.head), "#A.{x}");
    }
    {
        // Three cells: z finds fewer than two free, so y gives way to the end mark.
        Parsed p("#A.{x,y,z}", 8, 3, 0);
        EXPECT_TRUE(marked(8));
        EXPECT_EQ(list_text(p.head), "#A.{x}");
    }
    {
        Parsed p("#NOSUCH.{x}", 8, 16, 0);
        EXPECT_EQ(p.head, nullptr);
        EXPECT_EQ(p.nodes_used, 0);
        EXPECT_EQ(p.ids_used, 0);
    }
    {
        Parsed p("#A.{x,y}#S.{z}", 8, 16, 0);
        EXPECT_EQ(p.nodes_used, 2);
        EXPECT_EQ(p.ids_used, 5);
    }
}

TEST_F(FsText, PrinterRoundTrip)
{
    const char *texts[] = {
        "#A.{x,y,S.{z,T.{w}},V.{v}}",
        "#A.{AC1AF=,=,17}",
        "#A.{たものだ}",
    };
    for (const char *t : texts) {
        FeatureNode *n = parse_nodes(t);
        std::string printed = list_text(n);
        EXPECT_EQ(printed, t);
        EXPECT_EQ(list_text(parse_nodes(printed.c_str())), printed);
    }
    char small[8];
    EXPECT_EQ(fs_list_to_text(small, sizeof small, parse_nodes("#A.{xxxxxxxx}")), -100);
    FeatureStruct *fs = parse_fs("#A.{x}");
    char buf[64];
    ASSERT_EQ(fs_to_text(buf, sizeof buf, fs), 1);
    EXPECT_STREQ(buf, "#A.{x}");
}

}  // namespace
