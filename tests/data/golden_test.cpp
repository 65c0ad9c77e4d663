// The golden sentences through translate_request over the built engine
// directory, in both styles.  Sentences marked ok must come out as written;
// pending ones are translated and reported only, and the report names those
// that now pass so that their mark can be changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/lifecycle.h"
#include "tests/data/golden_file.h"

namespace {

const char *const style_names[2] = {"plain", "polite"};

std::string golden_path() { return std::string(ZK_FIXTURES_DIR) + "/golden/sentences.tsv"; }

std::string describe(const GoldenResult &r)
{
    char flags[40];
    std::snprintf(flags, sizeof flags, r.translated ? "" : "   (not translated, flags 0x%02x)",
                  static_cast<unsigned>(r.flags));
    return r.japanese + flags;
}

class Golden : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(engine_start_in(ZK_ENGINE_DIR_DEFAULT), 1) << ZK_ENGINE_DIR_DEFAULT;
    }
    void TearDown() override { engine_stop(); }
};

TEST_F(Golden, SentencesInBothStyles)
{
    std::string error;
    std::vector<GoldenCase> cases = read_golden(golden_path(), &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(cases.empty());
    int pending = 0;
    std::string now_passing, pending_report;
    for (const GoldenCase &c : cases) {
        bool all_pass = true;
        for (int style = 0; style < 2; ++style) {
            ASSERT_EQ(golden_settings(style, c), 1) << "settings of line " << c.line;
            GoldenResult r = golden_translate(c.english);
            bool pass = r.translated && r.japanese == c.expected[style];
            all_pass = all_pass && pass;
            if (pass)
                continue;
            std::string diff = "line " + std::to_string(c.line) + " [" + style_names[style] + "] " +
                               c.english + "\n    expected: " + c.expected[style] +
                               "\n    got:      " + describe(r) + "\n";
            if (c.pending)
                pending_report += diff;
            else
                ADD_FAILURE() << diff;
        }
        if (c.pending) {
            ++pending;
            if (all_pass)
                now_passing += "  line " + std::to_string(c.line) + ": " + c.english + "\n";
        }
    }
    std::printf("golden: %zu sentences, %d pending\n", cases.size(), pending);
    if (std::getenv("ZK_GOLDEN_VERBOSE") != nullptr)
        std::printf("%s", pending_report.c_str());
    if (!now_passing.empty())
        std::printf("golden: pending sentences that now pass (mark them ok):\n%s",
                    now_passing.c_str());
}

// A sentence the analysis cannot take comes back as its English text with
// the failure flags.
TEST_F(Golden, UnanalysableSentenceAnswersItsEnglishText)
{
    std::string words;
    while (words.size() < 1100)
        words += "dog ";
    words += "runs.";
    GoldenCase c;
    ASSERT_EQ(golden_settings(0, c), 1);
    GoldenResult r = golden_translate(words);
    EXPECT_FALSE(r.translated);
    EXPECT_EQ(r.flags & 0x01u, 0x01u);
    EXPECT_EQ(r.japanese, words);
}

// Clauses joined past what one analysis holds (150 words and more) are
// translated clause by clause; an unknown word in one of them still sets
// the unknown-word flag of the whole.
TEST_F(Golden, LongSentenceOfJoinedClausesTranslates)
{
    const char *const clauses[] = {"the dog runs in the park",   "I like apples very much",
                                   "she reads a book every day", "we have two cats",
                                   "he went to school by bus",   "it is a good day"};
    const char *const joins[] = {", and ", ", but ", "; "};
    std::string sentence = "Today";
    int words = 1;
    for (int i = 0; words < 150; ++i) {
        std::string clause = clauses[i % 6];
        sentence += (i == 0 ? std::string(" ") : joins[i % 3]) + clause;
        words += 1 + static_cast<int>(std::count(clause.begin(), clause.end(), ' '));
    }
    GoldenCase c;
    ASSERT_EQ(golden_settings(0, c), 1);
    for (const char *last : {"", ", and I like zorbles"}) {
        std::string english = sentence + last + ".";
        GoldenResult r = golden_translate(english);
        EXPECT_TRUE(r.translated) << describe(r);
        auto latin = std::count_if(r.japanese.begin(), r.japanese.end(),
                                   [](char ch) { return std::isalpha(ch); });
        EXPECT_EQ(latin, last[0] ? 7 : 0) << r.japanese;  // the unknown word stays as written
        EXPECT_EQ(r.flags & 0x02u, last[0] ? 0x02u : 0u);
    }
}

// A word that no dictionary knows sets the unknown-word flag (0x02) of the
// result; a sentence of known words does not.
TEST_F(Golden, UnknownWordSetsTheUnknownWordFlag)
{
    GoldenCase c;
    ASSERT_EQ(golden_settings(0, c), 1);
    GoldenResult known = golden_translate("I like apples.");
    EXPECT_TRUE(known.translated);
    EXPECT_EQ(known.flags & 0x02u, 0u);
    GoldenResult unknown = golden_translate("I like zorbles.");
    EXPECT_TRUE(unknown.translated);
    EXPECT_EQ(unknown.flags & 0x02u, 0x02u) << unknown.japanese;
}

// A verb that no construction attaches to the verb before it sets the
// not-attached flag (0x10), in both styles; a verb joined by a construction
// (go or come + to: the purpose; happen to, tend to) does not.
TEST_F(Golden, UnattachedVerbSetsTheNotAttachedFlag)
{
    for (int style = 0; style < 2; ++style) {
        GoldenCase c;
        ASSERT_EQ(golden_settings(style, c), 1);
        GoldenResult loose = golden_translate("He rushed to see her.");
        EXPECT_TRUE(loose.translated);
        EXPECT_EQ(loose.flags & 0x10u, 0x10u) << loose.japanese;
        for (const char *joined : {"My uncle came to see the game.", "I think he is kind.",
                                   "She wants to go home.", "He refused to answer the question.",
                                   "He happened to see her.", "It tends to rain."}) {
            GoldenResult r = golden_translate(joined);
            EXPECT_TRUE(r.translated) << joined;
            EXPECT_EQ(r.flags & 0x10u, 0u) << joined << " " << r.japanese;
        }
    }
}

TEST(GoldenFile, MalformedLineIsNamed)
{
    std::string error;
    read_golden(std::string(ZK_FIXTURES_DIR) + "/golden/malformed.tsv", &error);
    EXPECT_NE(error.find("malformed.tsv:3:"), std::string::npos) << error;
}

}  // namespace
