/*
 * Checks the small helpers under the lexicon code: big-endian access, numbers with a radix prefix,
 * Shift-JIS text conversion, and a growing byte stack. Texts are written as hex escapes so that
 * the cases do not depend on the source encoding. The converters work within limits given by the
 * caller, and several cases sit exactly at such a limit or one step past it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/bytes.h"
#include "core/cnv_lib.h"
#include "lexicon/stack.h"

TEST(Bytes, BigEndianRoundTrips)
{
    unsigned char b[4] = {0xFF, 0xFE, 0, 0};
    // The same two bytes FF FE read as -2 when signed and as 65534 when taken as a length, so the
    // choice of reader matters for values from 0x8000 up.
    EXPECT_EQ(get_u16be(b), -2);
    EXPECT_EQ(get_u16be(b) & 0xFFFF, 65534);
    EXPECT_EQ(get_len16(b), 65534u);
    put_u32be(0x12345678u, b);
    EXPECT_EQ(b[0], 0x12);
    EXPECT_EQ(b[3], 0x78);
    EXPECT_EQ(get_u32be(b), 0x12345678u);
    EXPECT_EQ(get_be32(b), 0x12345678u);
    put_u16be(0x1ABCD, b + 1);  // only the low 16 bits
    EXPECT_EQ(b[1], 0xAB);
    EXPECT_EQ(b[2], 0xCD);
    // Of 0x180 the low byte 0x80 is kept, which the signed reader then returns as -128.
    put_u8(0x180, b);
    EXPECT_EQ(b[0], 0x80);
    EXPECT_EQ(get_s8(b), -128);
}

TEST(NumberText, RadixPrefixes)
{
    // The prefix letter works in either case, a sign may follow it (x-10 is -16), and reading
    // stops at the first character that is no digit, so 123abc gives 123.
    static const struct {
        const char *text;
        long value;
    } rows[] = {
        {"X1f", 31}, {"x-10", -16}, {"O17", 15}, {"b101", 5}, {"123abc", 123}, {"-7", -7},
    };
    for (const auto &r : rows)
        EXPECT_EQ(radix_text_to_num(r.text), r.value) << r.text;

    char buf[64];
    // Binary output has a fixed width: 32 digits in 8 groups, each followed by a blank, make 40
    // characters. The other radixes print without leading zeros.
    EXPECT_EQ(radix_num_to_text('B', 5, buf), 40);
    EXPECT_STREQ(buf, "0000 0000 0000 0000 0000 0000 0000 0101 ");
    EXPECT_EQ(radix_num_to_text('x', 255, buf), 2);
    EXPECT_STREQ(buf, "ff");
    EXPECT_EQ(radix_num_to_text('o', 8, buf), 2);
    EXPECT_STREQ(buf, "10");
    EXPECT_EQ(radix_num_to_text('d', -42, buf), 3);
    EXPECT_STREQ(buf, "-42");
}

TEST(Text, CutTrailingBlank)
{
    static const struct {
        const char *in;
        int result;
        const char *out;
    } rows[] = {
        {"abc\x81\x40", 3, "abc"},
        {"abc", 3, "abc"},
        {"abc ", 3, "abc"},
        {"ab  ", 3, "ab "},           // only one blank goes
        {"\x82\x40", 2, "\x82\x40"},  // a two-byte character whose trail is 0x40
        {"", 0, ""},
    };
    for (const auto &r : rows) {
        char buf[16];
        std::strcpy(buf, r.in);
        EXPECT_EQ(cut_trailing_blank(static_cast<int>(std::strlen(buf)), buf), r.result) << r.in;
        EXPECT_STREQ(buf, r.out);
    }
}

TEST(Text, NormalizeHalfwidthMapsPositions)
{
    // Full-width A, B, full-width blank, blank, c.
    const char *src = "\x82\x60\x82\x61\x81\x40 c";
    char out[32];
    HalfwidthMapEntry map[32];
    ASSERT_EQ(normalize_halfwidth(src, out, map, 32, nullptr), 1);
    EXPECT_STREQ(out, "AB c");
    // Each output character maps to the first and last input byte it came from. The merged blank
    // covers bytes 4 to 6, the two-byte blank and the plain one after it, and c comes from byte 7.
    const int expect[4][2] = {{0, 1}, {2, 3}, {4, 6}, {7, 7}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(map[k].first, expect[k][0]) << k;
        EXPECT_EQ(map[k].last, expect[k][1]) << k;
    }
}

TEST(Text, NormalizeHalfwidthCases)
{
    static const struct {
        const char *in;
        const char *out;
    } rows[] = {
        {"\x82\xA0\x83\x41", "\x82\xA0\x83\x41"},  // hiragana and katakana stay
        {"\x81\x42\x81\x5B", "\xA1\xB0"},          // punctuation to half-width kana
        {"  a", " a"},                             // leading blank kept, second merged
        {"\x88\x9F", "\x88\x9F"},                  // kanji without single form
        {"a\x88", "a\x88"},                        // lone lead byte before the end
        {"\x81\x67Hi\x81\x68", "\"Hi\""},          // curly double quotes as straight ones
        {"\x81\x65Hi\x81\x66s", "'Hi's"},          // curly single quote and apostrophe
    };
    for (const auto &r : rows) {
        char out[32];
        HalfwidthMapEntry map[32];
        ASSERT_EQ(normalize_halfwidth(r.in, out, map, 32, nullptr), 1) << r.in;
        EXPECT_STREQ(out, r.out);
    }
}

TEST(Text, NormalizeHalfwidthProtectedRangesAndLimits)
{
    // Item: length 9 (3-byte head + one 6-byte record), tag, {0, first 1, last 2}.
    const unsigned char item[] = {0, 9, 100, 0, 0, 0, 1, 0, 2};
    char out[32];
    HalfwidthMapEntry map[32];
    // Bytes 1 and 2 are protected, so the full-width A keeps both its bytes, while the two blanks
    // outside the range still become one.
    ASSERT_EQ(normalize_halfwidth("x\x82\x60  ", out, map, 32, item), 1);
    EXPECT_STREQ(out, "x\x82\x60 ");  // full-width A protected, blanks merged
    EXPECT_EQ(map[1].first, 1);
    EXPECT_EQ(map[2].last, 2);

    const unsigned char past_end[] = {0, 9, 100, 0, 0, 0, 1, 0, 9};
    // The range ends at byte 9 of a 3-byte text. The next call fails the same way because 8
    // characters need more than 4 map entries.
    EXPECT_EQ(normalize_halfwidth("xab", out, map, 32, past_end), -100);
    EXPECT_EQ(normalize_halfwidth("abcdefgh", out, map, 4, nullptr), -100);
}

TEST(Text, ChgeucPc)
{
    char out[8];
    // Each letter becomes two bytes, so ab needs 4 and a terminator: 5 is just enough and 4 fails.
    // In the last case the newline stays a single byte, giving 3 * 2 + 1 + 1 = 8.
    ASSERT_EQ(chgeuc_pc("ab", out, 5), 1);
    EXPECT_EQ(std::string(out), "\x82\x81\x82\x82");
    EXPECT_EQ(chgeuc_pc("ab", out, 4), -100);
    ASSERT_EQ(chgeuc_pc(" \\~\n", out, 8), 1);
    EXPECT_EQ(std::string(out), "\x81\x40\x81\x8F\x81\x50\n");
}

TEST(WriterHelpers, SortAndSplit)
{
    int32_t v[] = {5, -3, 9, 0, -3, 7, 1};
    // All 7 values are ordered one by one, not as pairs, and the duplicate -3 is kept.
    D_SortPairs(v, 7);
    const int32_t sorted[] = {-3, -3, 0, 1, 5, 7, 9};
    for (int k = 0; k < 7; k++)
        EXPECT_EQ(v[k], sorted[k]);
    // The first number goes into the lower half and the second into the upper: 3 * 65536 + 12 =
    // 196620. Without a second number the result is 0xFFFF.
    EXPECT_EQ(split_number_pair("12=3"), (3u << 16) | 12u);
    EXPECT_EQ(split_number_pair("12"), 0xFFFFu);
    EXPECT_EQ(get_user_id(), 0);
}

TEST(ByteStack, GrowsInSteps)
{
    Stack *s = stack_new();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->capacity, 0);
    stack_push(s, "x", 1);
    EXPECT_EQ(s->capacity, 64);
    char block[64] = {};
    stack_push(s, block, 64);
    // Capacity grows in steps of 64: the first byte takes it from 0 to 64, and 1 + 64 = 65 bytes
    // need the next step, 128.
    EXPECT_EQ(s->capacity, 128);
    EXPECT_EQ(stack_size(s), 65);
    char back[64];
    stack_pop(s, back, 64);
    EXPECT_EQ(stack_size(s), 1);
    stack_push_string(s, "yz");
    // A null string adds nothing to the text, which still reads xyz. The taken text belongs to the
    // caller, who releases it with free.
    stack_push_string(s, nullptr);
    char *text = stack_take_string(s);
    EXPECT_STREQ(text, "xyz");
    std::free(text);
}

TEST(ByteStackDeathTest, NegativeDepthEndsTheProcess)
{
    // Popping one byte from an empty stack would make the depth -1. The check must end the process
    // with exit code 1 and print the condition; a crash by signal would fail the test.
    EXPECT_EXIT(
        {
            Stack *s = stack_new();
            stack_pop(s, nullptr, 1);
        },
        testing::ExitedWithCode(1), "p->sp >= 0");
}
