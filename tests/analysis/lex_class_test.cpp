// Character classes of a sentence, with the context rules.
#include <gtest/gtest.h>

#include "analysis/lex_scan.h"

namespace {

struct ClassCase {
    const char *text;
    int pos;
    int cls;
};

const ClassCase class_cases[] = {
    {"1,000 men", 1, LEX_DIGIT},  // thousands separator
    {"1,00 men", 1, LEX_PUNCT},
    {"1,0000", 1, LEX_PUNCT},  // four digits after the comma
    {"3.5", 1, LEX_DECIMAL_POINT},
    {"a .5", 2, LEX_DIGIT},  // a point after a blank before a digit
    {".5", 0, LEX_DIGIT},
    {"5.x", 1, LEX_PUNCT},
    {"2*3", 1, LEX_NUMBER_OP},
    {"2+3", 1, LEX_NUMBER_OP},
    {"a +3", 2, LEX_DIGIT},
    {"-3", 0, LEX_DIGIT},
    {"(a)'s", 3, LEX_APOS_AFTER_SYMBOL},  // after a closing parenthesis
    {"John's", 4, LEX_APOS},              // after a letter
    {"a\tb", 1, LEX_OTHER},
    {"\"a\"", 0, LEX_OTHER},
    {"Ab", 0, LEX_UPPER},
    {"Ab", 1, LEX_LOWER},
    {"a b", 1, LEX_BLANK},
    {"ab", 2, LEX_END},
    {"\xDF", 0, LEX_DF},
    {"\x82\xA0x", 1, LEX_DOUBLE_BYTE},  // the trail byte shares the class
    {"\x82\x41", 1, LEX_DOUBLE_BYTE},   // a trail byte that looks like "A"
};

TEST(LexClass, ClassesInContext)
{
    for (const ClassCase &c : class_cases) {
        lex_reset_module();
        ASSERT_GE(lex_classify_text(c.text), 0) << c.text;
        EXPECT_EQ(lex.cls[c.pos], c.cls) << "\"" << c.text << "\" at " << c.pos;
    }
}

TEST(LexClass, LowerCopyAndSentenceType)
{
    struct Case {
        const char *text;
        char type;
    };
    const Case cases[] = {{"He came.", 'D'}, {"Did he come?  ", 'Q'}, {"Come!", 'E'}, {"", 'D'}};
    for (const Case &c : cases) {
        lex_reset_module();
        lex_classify_text(c.text);
        EXPECT_EQ(lex.sentence_type, c.type) << c.text;
    }
    lex_reset_module();
    lex_classify_text("APPLE Pie");
    EXPECT_STREQ(lex.lower, "apple pie");
}

TEST(LexClass, SingleBytesWithoutContext)
{
    EXPECT_EQ(lex_char_class('.'), LEX_PUNCT);
    EXPECT_EQ(lex_char_class('\''), LEX_APOS);
    EXPECT_EQ(lex_char_class('='), LEX_OTHER);
    EXPECT_EQ(lex_char_class(0x81), LEX_DOUBLE_BYTE);
    EXPECT_EQ(lex_char_class(0), LEX_END);
}

TEST(LexClass, SentenceOfTableSizeIsRefused)
{
    std::string longest(LEX_MAX_TEXT - 1, 'a');
    std::string too_long(LEX_MAX_TEXT, 'a');
    lex_reset_module();
    EXPECT_EQ(lex_classify_text(longest.c_str()), LEX_MAX_TEXT - 1);
    EXPECT_EQ(lex_classify_text(too_long.c_str()), -1);
}

}  // namespace
