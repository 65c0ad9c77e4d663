// Pattern files: loading, expansion, limits and error texts; matching,
// slot cutting, trimming and the final punctuation of pattern translation.
#include "app/pattern_file.h"
#include "app/pattern_translate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks how pattern files are loaded, expanded and refused, and how a loaded pattern is matched
// against a sentence. The fixture writes a text to a scratch file, loads it, and reads the outcome
// from the pattern list and the ptn_error_ functions. List and error details belong to the
// program, not to the fixture, so the list is emptied before and after a test. The last test needs
// no file: it calls the matching, trimming and punctuation functions directly.
class PatternFileTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zk-ptn-XXXXXX";
        // mkdtemp writes the final name into its argument, so the template has to be a writable
        // array.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ptn_free_all();
    }
    void TearDown() override
    {
        ptn_free_all();
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Loads a file of the text: the error code.
    int load(const std::string &text)
    {
        std::string path = dir + "/p.PTN";
        // The unnamed stream is closed at the end of this statement, so the whole text is on disk
        // before ptn_load opens the file. Binary mode keeps its bytes as given.
        std::ofstream(path, std::ios::binary) << text;
        int code = 0, flag = 0;
        ptn_load(path.c_str(), &code, &flag);
        // The flag must agree with the code on every load: 1 for a failure, 0 otherwise.
        EXPECT_EQ(flag, code != 0 ? 1 : 0);
        return code;
    }
    // Copies the source texts in list order, so the result stays usable after a later load
    // replaces the list.
    static std::vector<std::string> sources()
    {
        std::vector<std::string> out;
        for (const PatternEntry *e = ptn_list(); e; e = e->next)
            out.push_back(e->source);
        return out;
    }
    std::string dir;
    // One choice group with ten alternatives; three of them in a row give 10 x 10 x 10 = 1000
    // patterns.
    const std::string ten_ways = "[a|b|c|d|e|f|g|h|i|j]";
};

TEST_F(PatternFileTest, ExpansionsAndNormalisation)
{
    ASSERT_EQ(load("I like (red) apples. => 私は赤いりんごが好きです。%\n"
                   "[Open|Close] <np1>. => <np1>を開閉する。%"
                   "＃ comment\n"
                   "ｙｅｓ，＜ｎｐ１＞！ ＝＞ はい、＜ｎｐ１＞％\n"),
              0)
        << ptn_error_text();
    // An optional part gives the pattern with it first, then without it; a choice group gives its
    // last alternative first. The final full stop is set off by a space and a slot name stands
    // between tabs.
    std::vector<std::string> want = {"I like red apples .", "I like apples .", "Close \tnp1\t .",
                                     "Open \tnp1\t ."};
    std::vector<std::string> got = sources();
    ASSERT_GE(got.size(), 4u);
    // Only the first two entries are compared. The full-width one has to load, but what it adds to
    // the list is cut off here.
    got.resize(4);
    EXPECT_EQ(got, want);
    const PatternEntry *e = ptn_list();
    EXPECT_EQ(e->target, "私は赤いりんごが好きです。");
    EXPECT_EQ(e->target_state, 1);
    EXPECT_EQ(e->next->target, e->target);
    // Both expansions of the entry carry the same target text and differ in target_state, 1 for
    // the first and 2 for the second.
    EXPECT_EQ(e->next->target_state, 2);
    EXPECT_EQ(e->next->next->target, "\tnp1\tを開閉する。");
}

TEST_F(PatternFileTest, ErrorsNameTheReasonAndTheEntrysLine)
{
    struct Case {
        std::string text;
        int reason;
        int line;
        const char *says;
    } cases[] = {
        {"\n# c\nok . => x %\n\n<np1> <np2> => x %", 5, 5, "原文パターンの記述に誤りがあります。"},
        {"<np1> x => <np3> %", 6, 1, "訳文パターンの記述に誤りがあります。"},
        {"x %y => z %", 5, 1, "原文パターンの記述"},
        {"a => b %\nunended => and", 7, 2, "unended"},
        {"[a] b => c %", 5, 1, "原文"},
        {"a) b => c %", 5, 1, "原文"},
        {"(a | b) c => d %", 5, 1, "原文"},
        {std::string(512, 'a') + "=> b %", 3, 1, "原文パターンは511バイト以内にしてください。"},
        {"a => " + std::string(512, 'b') + " %", 4, 1, "訳文パターンは511バイト以内"},
        {" => b %", 5, 1, "原文"},
        // One optional part more than the bound allows (10 x 10 x 10 x 2).
        {"a => b %\n" + ten_ways + " " + ten_ways + " " + ten_ways + " (k) => x %", 8, 2,
         "more than 1000 patterns"},
        // Twenty-two optional parts (four million patterns) fail at once.
        {"\n\n(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)(o)(p)(q)(r)(s)(t)(u)(v) => x %", 8, 3,
         "more than 1000 patterns"},
        // Eight choice groups of eight alternatives.
        {"[a|b|c|d|e|f|g|h] [a|b|c|d|e|f|g|h] [a|b|c|d|e|f|g|h] [a|b|c|d|e|f|g|h] "
         "[a|b|c|d|e|f|g|h] [a|b|c|d|e|f|g|h] [a|b|c|d|e|f|g|h] [a|b|c|d|e|f|g|h] => x %",
         8, 1, "more than 1000 patterns"},
        {"(a] => x %", 5, 1, "原文"},
        {"[a|(b] c) => x %", 5, 1, "原文"},
        // A run of backslashes is read in one pass and fails the length check.
        {std::string(100000, '\\') + " => x %", 3, 1,
         "原文パターンは511バイト以内にしてください。"},
    };
    for (const Case &c : cases) {
        // A known good pattern is loaded before each bad text, so that finding it again afterwards
        // shows the failed load replaced nothing.
        ASSERT_EQ(load("keep => 保つ %"), 0);
        // Some texts are very long, one over 100000 bytes, so failure messages quote only the
        // first 80.
        std::string head = c.text.substr(0, 80);
        EXPECT_EQ(load(c.text), -3) << head;
        EXPECT_EQ(ptn_error_reason(), c.reason) << head;
        EXPECT_EQ(ptn_error_line(), c.line) << head;
        std::string msg = ptn_error_text();
        EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
        EXPECT_NE(msg.find(dir + "/p.PTN"), std::string::npos) << msg;
        EXPECT_NE(msg.find(std::to_string(c.line) + "行目"), std::string::npos) << msg;
        // The patterns in force stay.
        ASSERT_EQ(sources().size(), 1u) << head;
        EXPECT_EQ(sources()[0], "Keep");
    }
    int code = 0, flag = 0;
    // Calls ptn_load directly because load() would create the file. A file that cannot be opened
    // gives -1, whereas bad content gives -3.
    ptn_load((dir + "/missing.PTN").c_str(), &code, &flag);
    EXPECT_EQ(code, -1);
    EXPECT_NE(std::string(ptn_error_text()).find("がオープンできません。"), std::string::npos);
}

TEST_F(PatternFileTest, LimitsEscapesCommentsAndEmptyFiles)
{
    // The arrow follows the last letter directly, so the source is exactly 511 bytes, the longest
    // accepted; the same text with 512 is refused above.
    EXPECT_EQ(load(std::string(511, 'a') + "=> b %"), 0) << ptn_error_text();
    // A backslash keeps the % from ending the entry, and the stored texts hold the % alone.
    EXPECT_EQ(load("x \\% y => z \\% w %"), 0) << ptn_error_text();
    EXPECT_EQ(sources()[0], "X % y");
    EXPECT_EQ(ptn_list()->target, "z % w");
    // The space before the # makes this line an entry instead of a comment, and as an entry it is
    // refused.
    EXPECT_EQ(load(" # not a comment => x %"), -3);
    // Puts one pattern in force first; otherwise an empty list after the next load would prove
    // nothing.
    ASSERT_EQ(load("a => b %"), 0);
    EXPECT_EQ(load("# only\n＃ comments\n\n"), 0);
    EXPECT_EQ(ptn_list(), nullptr) << "an empty file replaces the patterns in force";
}

TEST_F(PatternFileTest, ExpansionIsBoundedPerEntryAndPerFile)
{
    // Exactly the bound loads: 10 x 10 x 10.
    ASSERT_EQ(load(ten_ways + " " + ten_ways + " " + ten_ways + " => x %"), 0) << ptn_error_text();
    EXPECT_EQ(sources().size(), (std::size_t)ptn_expansion_limit);
    // The file as a whole: twenty entries of a thousand patterns load, the
    // twenty-first is refused on its own line.
    std::string file;
    // The number at the end of each entry keeps the twenty entries different from one another.
    for (int i = 0; i < ptn_file_pattern_limit / ptn_expansion_limit; ++i)
        file += ten_ways + " " + ten_ways + " " + ten_ways + " " + std::to_string(i) + " => x %\n";
    ASSERT_EQ(load(file), 0) << ptn_error_text();
    EXPECT_EQ(sources().size(), (std::size_t)ptn_file_pattern_limit);
    EXPECT_EQ(load(file + "one more => y %"), -3);
    // Reason 9 is the limit for the whole file, as opposed to 8 for a single entry: the refused
    // entry adds just one pattern, but 20000 are already there.
    EXPECT_EQ(ptn_error_reason(), 9);
    EXPECT_EQ(ptn_error_line(), ptn_file_pattern_limit / ptn_expansion_limit + 1);
    EXPECT_NE(std::string(ptn_error_text()).find("more than 20000 patterns"), std::string::npos);
}

TEST(PatternTranslate, MatchingTrimmingAndPunctuation)
{
    std::string p = "I like \tnp1\t .";
    // The sentence is brought into the form of the stored patterns, with a capital first letter
    // and the full stop set apart, so that ptn_match can compare the two.
    EXPECT_EQ(ptn_get_source("i like red apples."), "I like red apples .");
    EXPECT_EQ(ptn_match(p, "I like red apples ."), 0);
    EXPECT_EQ(ptn_match(p, "You like red apples ."), -1);
    // A pattern without final punctuation still matches a sentence that ends in some, but not one
    // that goes on with another word, as "now" shows below.
    EXPECT_EQ(ptn_match("I like \tnp1\t", "I like red apples ?"), 0);
    EXPECT_EQ(ptn_match("I like apples", "I like apples ?"), 0);
    EXPECT_EQ(ptn_match("I like apples", "I like apples now"), -1);
    // A closing particle goes together with what follows it: は with the marker and the verb, が
    // with its comma. Without such a particle only the full stop is removed.
    EXPECT_EQ(ptn_trim_slot_text("赤いりんごは_quelm_iverb_する。"), "赤いりんご");
    EXPECT_EQ(ptn_trim_slot_text("赤いりんごが、"), "赤いりんご");
    EXPECT_EQ(ptn_trim_slot_text("りんご。"), "りんご");
    struct {
        const char *tail, *japanese;
    } forms[] = {{"?", "？"}, {"...", "．．．"}, {"!?", "！？"},
                 {",", "、"}, {"。", "。"},      {"x", ""}};
    // A tail that is no known punctuation, such as "x", gives an empty string, and so does a null
    // pointer, so the result can be read as a string in both cases.
    for (auto &f : forms)
        EXPECT_STREQ(ptn_final_punct(f.tail), f.japanese) << f.tail;
    EXPECT_STREQ(ptn_final_punct(nullptr), "");
}

}  // namespace
