/*
 * Checks small C-string helpers: searching, reversing, comparing and hashing, and reading or
 * replacing values in nested texts such as #KEY.{value}. Most checks are tables of input and
 * expected result. The brace setters write to a buffer of the caller, so one source text serves
 * each case.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text_helpers.h"

namespace {

TEST(TextHelpers, FindAndPositions)
{
    struct Case {
        const char *text;
        const char *pattern;
        int pos;
    } cases[] = {{"abcabc", "ca", 2}, {"abc", "x", -1}, {"", "a", -1}, {"abc", "", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(text_find_pos(c.text, c.pattern), c.pos) << c.text << "/" << c.pattern;
    // Positions count from 1 here, with 0 for no match, while text_find_pos counts from 0 and
    // gives -1.
    EXPECT_EQ(text_char_pos("abc", 'c'), 3);
    EXPECT_EQ(text_char_pos("abc", 'z'), 0);
    EXPECT_EQ(text_char_pos(nullptr, 'a'), 0);
    EXPECT_STREQ(text_search_end("key=value", "="), "value");
    EXPECT_EQ(text_search("abc", "d"), nullptr);
    char word[] = "walked";
    text_reverse(word);
    EXPECT_STREQ(word, "deklaw");
    EXPECT_EQ(bytes_differ("abcd", "abce", 3), 0);
    EXPECT_EQ(bytes_differ("abcd", "abce", 4), 1);
    EXPECT_EQ(is_printable_char('a'), 1);
    EXPECT_EQ(is_printable_char(' '), -1);
}

TEST(TextHelpers, Hash)
{
    // Only the first 12 bytes count; the result lies in 0 .. n - 1.
    EXPECT_EQ(text_hash("abcdefghijklXXXX", 97), text_hash("abcdefghijklYYYY", 97));
    EXPECT_NE(text_hash("abc", 1000003), text_hash("abd", 1000003));
    // The bytes 0xFF and 0xFE are negative where char is signed, which must not make the hash
    // negative.
    for (const char *t : {"", "a", "\xff\xfe", "zzzzzzzzzzzzzz"}) {
        int h = text_hash(t, 13);
        EXPECT_GE(h, 0);
        EXPECT_LT(h, 13);
    }
}

TEST(BraceTexts, GetAndSet)
{
    const char *text = "#A.{x,y}#B.{C.{z}}";
    EXPECT_NE(braces_find_key(text, "B"), nullptr);
    EXPECT_EQ(braces_find_key(text, "C"), nullptr);  // not at depth 0
    char out[128];
    EXPECT_EQ(braces_get_value(text, "A", out, sizeof out), 3);
    EXPECT_STREQ(out, "x,y");
    EXPECT_EQ(braces_get_value(text, "D", out, sizeof out), -1);
    // A missing key inside braces is added after a comma, one at the top gets its own #, and an
    // empty path replaces the whole text.
    struct Case {
        const char *path;
        const char *value;
        const char *result;
    } cases[] = {
        {"A", "q", "#A.{q}#B.{C.{z}}"},           {"B.C", "w", "#A.{x,y}#B.{C.{w}}"},
        {"B.D", "w", "#A.{x,y}#B.{C.{z},D.{w}}"}, {"B.D.E", "w", "#A.{x,y}#B.{C.{z},D.{E.{w}}}"},
        {"F", "v", "#A.{x,y}#B.{C.{z}}#F.{v}"},   {"", "v", "v"},
    };
    for (const Case &c : cases) {
        ASSERT_NE(braces_set_value(text, c.value, c.path, out, sizeof out), nullptr) << c.path;
        EXPECT_STREQ(out, c.result) << c.path;
    }
    // The result, #A.{q}#B.{C.{z}}, has 16 characters and cannot fit in 8 bytes.
    char small[8];
    EXPECT_EQ(braces_set_value(text, "q", "A", small, sizeof small), nullptr);
}

}  // namespace
