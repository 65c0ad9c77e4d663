// Long sentences through translate_request over the built engine directory:
// clauses joined in every shape translate up to 150 words and past it, cut
// at their clause boundaries before the engine's tables fill, and the parts
// are joined as Japanese.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/clause_split.h"
#include "engine/lifecycle.h"
#include "tests/data/golden_file.h"

namespace {

// Japanese as golden_translate gives it (UTF-8).
std::string u8s(const char8_t *s) { return reinterpret_cast<const char *>(s); }

const char *const clauses[] = {"the dog runs in the park",   "I like apples very much",
                               "she reads a book every day", "we have two cats",
                               "he went to school by bus",   "it is a good day"};

// Clauses joined by `join` until the sentence has `words` words.
std::string joined(const char *join, int words)
{
    std::string s;
    for (int i = 0; sentence_word_count(s.c_str()) < words; ++i)
        s += (i == 0 ? "" : join) + std::string(clauses[i % 6]);
    s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s + ".";
}

class LongSentence : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(engine_start_in(ZK_ENGINE_DIR_DEFAULT), 1) << ZK_ENGINE_DIR_DEFAULT;
        GoldenCase c;
        ASSERT_EQ(golden_settings(0, c), 1);
    }
    void TearDown() override { engine_stop(); }
};

struct Shape {
    const char *join;
    const char8_t *connective;  // what the Japanese joins its parts with, when anything
};

// Every shape translates at 150 and at 300 words without a refusal flag,
// every word translated, the parts joined by the Japanese connective of the
// English coordinator.
TEST_F(LongSentence, EveryShapeTranslatesWithoutRefusal)
{
    const Shape shapes[] = {{", and ", u8"そして、"}, {", ", nullptr}, {" and ", u8"そして、"}};
    for (const Shape &shape : shapes)
        for (int words : {150, 300}) {
            std::string english = joined(shape.join, words);
            GoldenResult r = golden_translate(english);
            std::string what = "\"" + std::string(shape.join) + "\" x " + std::to_string(words);
            EXPECT_TRUE(r.translated) << what << ": " << r.japanese;
            EXPECT_EQ(r.flags & 0x01u, 0u) << what;
            EXPECT_EQ(std::count_if(r.japanese.begin(), r.japanese.end(),
                                    [](char ch) { return std::isalpha(ch); }),
                      0)
                << what << ": " << r.japanese;
            if (shape.connective) {
                EXPECT_NE(r.japanese.find(u8s(shape.connective)), std::string::npos)
                    << what << ": " << r.japanese;
            }
        }
}

// Shorter sentences are translated whole, as one Japanese sentence.
TEST_F(LongSentence, ShorterSentenceIsTranslatedWhole)
{
    std::string english = joined(", and ", CLAUSE_SPLIT_MIN_WORDS - 10);
    GoldenResult r = golden_translate(english);
    ASSERT_TRUE(r.translated) << r.japanese;
    EXPECT_EQ(r.japanese.find(u8s(u8"。")), r.japanese.size() - u8s(u8"。").size()) << r.japanese;
}

// A subordinate clause goes in front of the clause it belongs to, in the
// form that links it (…ので、), where a cut falls at its subordinator.
TEST_F(LongSentence, SubordinateClauseGoesInFront)
{
    std::string english = "We have two cats, because it is a good day, " + joined(", ", 70);
    GoldenResult r = golden_translate(english);
    ASSERT_TRUE(r.translated) << r.japanese;
    size_t because = r.japanese.find(u8s(u8"ので、"));
    size_t cats = r.japanese.find(u8s(u8"猫"));
    ASSERT_NE(because, std::string::npos) << r.japanese;
    ASSERT_NE(cats, std::string::npos) << r.japanese;
    EXPECT_LT(because, cats) << r.japanese;
}

}  // namespace
