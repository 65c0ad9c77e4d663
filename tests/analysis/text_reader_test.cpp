// The sentence reader for plain text files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "analysis/mwe.h"

namespace {

// Collects sentences while the reader returns 1 and hands the first other result to the caller: -1
// at the end of the text, -100 on failure. The same carry goes into each call on the file, so it
// must live outside the loop.
std::vector<std::string> read_all(const std::string &text, int *last)
{
    std::FILE *f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    std::vector<std::string> out;
    char buf[TEXT_SENTENCE_MAX + 1];
    int carry = -1;
    int r;
    while ((r = text_read_sentence(f, buf, &carry)) == 1)
        out.push_back(buf);
    *last = r;
    std::fclose(f);
    return out;
}

TEST(TextReader, Sentences)
{
    struct Case {
        const char *text;
        std::vector<std::string> sentences;
    };
    // A period splits only before a capital, so "Stop. and go." stays whole, and not after an
    // abbreviation such as "Mr.". A closing quote stays with its sentence, and a hyphen at a line
    // break joins the words.
    const Case cases[] = {
        {"Mr. Smith came.", {"Mr. Smith came."}},
        {"He came. She left.", {"He came.", "She left."}},
        {"It is well-\nknown.", {"It is well-known."}},
        {"One\nline   two.", {"One line two."}},
        {"  He said \"Go.\" Then he left.", {"He said \"Go.\"", "Then he left."}},
        {"Stop. and go.", {"Stop. and go."}},
        {"See fig. 3 now.", {"See fig. 3 now."}},
        {"No end", {"No end"}},
    };
    for (const Case &c : cases) {
        int last = 0;
        EXPECT_EQ(read_all(c.text, &last), c.sentences) << c.text;
        EXPECT_EQ(last, -1) << c.text;
    }
}

TEST(TextReader, OverlongSentenceFails)
{
    int last = 0;
    read_all(std::string(TEXT_SENTENCE_MAX + 5, 'a'), &last);
    EXPECT_EQ(last, -100);
}

TEST(TextReader, Abbreviations)
{
    EXPECT_EQ(text_is_abbreviation("I saw Dr.", 8), 1);
    EXPECT_EQ(text_is_abbreviation("mrs.", 3), 1);
    EXPECT_EQ(text_is_abbreviation("I saw it.", 8), -1);
}

TEST(TextReader, NumberLists)
{
    std::FILE *f = std::tmpfile();
    std::fputs("1,22, 333\n\n-4,x,5\n", f);
    std::rewind(f);
    // One cell more than the limit of 7 passed below, because a 0 is written after the values.
    int32_t v[8];
    ASSERT_EQ(text_read_number_line(f, v, 7), 3);
    EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{1, 22, 333, 0}));
    // An empty line gives 0, which keeps it apart from -1 at the end of the file.
    EXPECT_EQ(text_read_number_line(f, v, 7), 0);
    EXPECT_EQ(text_read_number_line(f, v, 7), 2);
    EXPECT_EQ(v[0], -4);
    EXPECT_EQ(text_read_number_line(f, v, 7), -1);
    std::fclose(f);

    char dir[] = "/tmp/zk-numbers-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/list";
    std::FILE *w = std::fopen(path.c_str(), "w");
    std::fputs("1,2\n3\n", w);
    std::fclose(w);
    // The file reader gathers the numbers of both lines into one list. Three numbers against a
    // limit of 2 fail with -100, while a file that cannot be found gives -1.
    ASSERT_EQ(text_read_number_file(path.c_str(), v, 7), 3);
    EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(text_read_number_file(path.c_str(), v, 2), -100);
    EXPECT_EQ(text_read_number_file((path + "-none").c_str(), v, 7), -1);
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(dir);
}

}  // namespace
