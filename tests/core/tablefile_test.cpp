/*
 * Checks a byte format that puts a two-byte mark, 0x0A 0x00, between frames of 299 bytes, and the
 * token and line readers of the same header. The tests write logical bytes into temporary files,
 * look at what was stored and read it back. The position within a frame is not kept in the FILE,
 * so a pass over a file starts with frame_counter_reset.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/tablefile.h"

namespace {

// The rewind also lets a stream that was just written be read, which C allows only after a flush
// or a positioning call. The stream is left at its end.
std::vector<int> file_bytes(FILE *f)
{
    std::vector<int> out;
    rewind(f);
    for (int c; (c = getc(f)) != EOF;)
        out.push_back(c);
    return out;
}

// The caller closes the stream, which also deletes the temporary file.
FILE *file_of(const std::vector<int> &bytes)
{
    FILE *f = tmpfile();
    for (int b : bytes)
        putc(b, f);
    rewind(f);
    return f;
}

// Gives the stored form of the logical bytes. The frame count stays where the last write left it,
// so a reader must reset it first.
std::vector<int> framed(const std::vector<int> &logical)
{
    FILE *f = tmpfile();
    frame_counter_reset();
    for (int b : logical)
        EXPECT_GE(write_framed_byte(b, f), 0);
    std::vector<int> out = file_bytes(f);
    fclose(f);
    return out;
}

TEST(FramedFile, FrameMarksAndPads)
{
    // A mark is written only when another byte follows a full frame: 299 bytes stay 299, the 300th
    // brings a mark and makes 302. 598 bytes fill two frames with one mark between them (600), and
    // 599 need two marks (603).
    struct Case {
        int logical;     // bytes of 0x41
        size_t stored;   // bytes in the file
        size_t mark_at;  // position of the frame mark, 0 for none
    } cases[] = {
        {299, 299, 0},
        {300, 302, 299},
        {598, 600, 299},
        {599, 603, 299},
    };
    for (const Case &c : cases) {
        std::vector<int> stored = framed(std::vector<int>(static_cast<size_t>(c.logical), 0x41));
        EXPECT_EQ(stored.size(), c.stored) << c.logical;
        if (c.mark_at) {
            EXPECT_EQ(stored[c.mark_at], 0x0A);
            EXPECT_EQ(stored[c.mark_at + 1], 0x00);
        }
        FILE *f = file_of(stored);
        frame_counter_reset();
        for (int i = 0; i < c.logical; i++)
            ASSERT_EQ(read_framed_byte(f), 0x41) << c.logical << " at " << i;
        EXPECT_EQ(read_framed_byte(f), -1);
        fclose(f);
    }
}

TEST(FramedFile, LineFeedIsPaddedAndNotCounted)
{
    // Each of the 299 line feeds takes two bytes, 598 in all, and still fills one frame, so the
    // mark (2) and 0x42 (1) bring the file to 601.
    std::vector<int> logical(299, 0x0A);
    logical.push_back(0x42);
    std::vector<int> stored = framed(logical);
    ASSERT_EQ(stored.size(), 299u * 2 + 2 + 1);
    EXPECT_EQ(stored[0], 0x0A);
    EXPECT_EQ(stored[1], 0x00);
    FILE *f = file_of(stored);
    frame_counter_reset();
    for (int b : logical)
        ASSERT_EQ(read_framed_byte(f), b);
    EXPECT_EQ(framed_failed(), 0);
    fclose(f);
}

TEST(FramedFile, Numbers)
{
    FILE *f = file_of({0xFF, 0xFE, 0x12, 0x34, 0x56, 0x78, 0x80, 0x00});
    frame_counter_reset();
    EXPECT_EQ(read_be16(f), -2);
    EXPECT_EQ(read_be32(f), 0x12345678);
    EXPECT_EQ(read_be16(f), -32768);
    EXPECT_EQ(framed_failed(), 0);
    // At the end of the file -1 comes back, which the bytes 0xFF 0xFF would give too;
    // framed_failed tells the two apart.
    EXPECT_EQ(read_be16(f), -1);
    EXPECT_EQ(framed_failed(), 1);
    fclose(f);

    FILE *w = tmpfile();
    frame_counter_reset();
    write_be16(-2, w);
    // The 0x0A inside the number gets its 0x00 pad like a single byte, so six bytes of numbers
    // take seven in the file.
    write_be32(0x0A0B0C0D, w);
    EXPECT_EQ(file_bytes(w), (std::vector<int>{0xFF, 0xFE, 0x0A, 0x00, 0x0B, 0x0C, 0x0D}));
    fclose(w);
}

TEST(FramedFile, TruncatedAndDamaged)
{
    std::vector<int> good = framed(std::vector<int>(300, 0x41));
    struct Case {
        const char *what;
        std::vector<int> bytes;
        int readable;  // logical bytes read before -1
    } cases[] = {
        {"cut inside the first frame", std::vector<int>(good.begin(), good.begin() + 100), 100},
        {"cut before the frame mark", std::vector<int>(good.begin(), good.begin() + 299), 299},
        {"cut inside the frame mark", std::vector<int>(good.begin(), good.begin() + 300), 299},
        {"cut after a line feed", {0x41, 0x0A}, 1},
        {"empty", {}, 0},
    };
    std::vector<int> bad_mark = good;
    // The mark stands at 299 and 300. With its second byte changed, reading stops before the good
    // data byte at 301.
    bad_mark[300] = 0x01;
    for (const Case &c : cases) {
        FILE *f = file_of(c.bytes);
        frame_counter_reset();
        int n = 0;
        while (read_framed_byte(f) >= 0)
            n++;
        EXPECT_EQ(n, c.readable) << c.what;
        EXPECT_EQ(framed_failed(), 1) << c.what;
        fclose(f);
    }
    FILE *f = file_of(bad_mark);
    frame_counter_reset();
    int n = 0;
    while (read_framed_byte(f) >= 0)
        n++;
    EXPECT_EQ(n, 299);
    fclose(f);
}

TEST(TokenReader, Tokens)
{
    // A comment vanishes without parting the text around it, and an open one swallows the rest. A
    // carriage return is dropped before a line feed but kept inside a word.
    struct Case {
        const char *text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"one two\tthree\nfour\n", {"one", "two", "three", "four"}},
        {"  lead\n\n trail \n", {"lead", "trail"}},
        {"a/* note */b c\n", {"ab", "c"}},
        {"/* only a comment */\n", {}},
        {"x /* open\n", {"x"}},
        {"dos\r\nline\r\n", {"dos", "line"}},
        {"in\rside\n", {"in\rside"}},
        {"last", {"last"}},
        {"a/b\n", {"a/b"}},
        {"abcdefghij\n", {"abcdefg", "hij"}},  // an 8-byte buffer
    };
    for (const Case &c : cases) {
        FILE *f = tmpfile();
        fputs(c.text, f);
        rewind(f);
        std::vector<std::string> got;
        char buf[8];
        while (read_token(buf, sizeof buf, f) >= 0)
            got.push_back(buf);
        EXPECT_EQ(got, c.tokens) << c.text;
        fclose(f);
    }
}

TEST(LineReader, Lines)
{
    FILE *f = tmpfile();
    fputs("first\r\nsecond line\nlast", f);
    rewind(f);
    char buf[8];
    std::vector<std::string> got;
    // Here the size counts characters without the terminator: 7 gives "second " and needs the 8
    // bytes of buf. read_token above is given the full buffer size instead.
    while (read_line_into(buf, 7, f))
        got.push_back(buf);
    EXPECT_EQ(got, (std::vector<std::string>{"first", "second ", "line", "last"}));
    fclose(f);
}

}  // namespace
