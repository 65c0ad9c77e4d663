// Cuts of whole texts, without dictionaries: input text with its layout ->
// the pieces handed over, each with its line breaks before and its leading
// blanks.
#include <gtest/gtest.h>

#include "cut_support.h"
#include "platform/message_box.h"

namespace {

// One row of the table. CaseName turns name into the test name with an underscore for each
// character that is no letter or digit, so two names must differ in more than punctuation.
struct CutCase {
    const char *name;
    // A std::string rather than a C string, because one input holds a NUL byte: its length of 21
    // is given so that "Eel." behind the NUL belongs to the text.
    std::string input;
    // The first piece counts one break although nothing precedes it, so two empty lines in front
    // of "Start." make 3. Blanks are columns: the tab after "a" runs to column 8 and counts 7, and
    // a full-width space counts 2.
    std::vector<Piece> pieces;
};

// Both lines are longer than the default width of 40, unlike "Title" and "Author", whose line
// break ends a piece. These strings must stand above cut_cases, which copies them while the
// globals of this file are set up in order.
const std::string long_a = "The committee discussed the proposal for a long time";  // 52
const std::string long_b = "and finally agreed to send it back to the authors.";    // 50

// Blanks at a cut are usually taken off the text and counted for the next piece: the six after
// "Name:" become the 6 of "Value". Blanks that do not cut shrink to one, as in the row with four
// blanks, while five blanks cut. A line break that is joined turns into one blank.
const CutCase cut_cases[] = {
    // end marks inside a line
    {"two sentences", "He left. She stayed.", {{1, 0, "He left."}, {0, 1, "She stayed."}}},
    {"abbreviation", "Mr. Smith left.", {{1, 0, "Mr. Smith left."}}},
    {"no such abbreviation", "MR. Smith left.", {{1, 0, "MR."}, {0, 1, "Smith left."}}},
    {"vs.", "It cost 5 vs. 6 today.", {{1, 0, "It cost 5 vs. 6 today."}}},
    {"U.S.A.", "See the U.S.A. today.", {{1, 0, "See the U.S.A. today."}}},
    {"longest abbreviation", "The U.S.S.R. Then.", {{1, 0, "The U.S.S.R. Then."}}},
    {"abbreviation behind an opener", "See (Dr. Smith) now.", {{1, 0, "See (Dr. Smith) now."}}},
    {"abbreviation ending a longer word",
     "See XDr. Smith now.",
     {{1, 0, "See XDr."}, {0, 1, "Smith now."}}},
    {"quote closes", "He said 'no.' She left.", {{1, 0, "He said 'no.'"}, {0, 1, "She left."}}},
    {"quote then lower case", "He said 'no.' she left.", {{1, 0, "He said 'no.' she left."}}},
    {"closer after mark", "(He left.) Then.", {{1, 0, "(He left.)"}, {0, 1, "Then."}}},
    {"spaced ellipsis", ". . . Then it rained.", {{1, 0, ". . . "}, {0, 0, "Then it rained."}}},
    {"lower case after period", "It is 3 p. m. now.", {{1, 0, "It is 3 p. m. now."}}},
    {"question and exclamation",
     "Why? Because! Yes.",
     {{1, 0, "Why?"}, {0, 1, "Because!"}, {0, 1, "Yes."}}},
    {"colon before blanks", "Name:      Value", {{1, 0, "Name:"}, {0, 6, "Value"}}},
    {"colon inside a word", "a:b", {{1, 0, "a:b"}}},
    {"semicolon", "one; two", {{1, 0, "one;"}, {0, 1, "two"}}},
    {"five blanks", "end of text     next part", {{1, 0, "end of text"}, {0, 5, "next part"}}},
    {"four blanks", "end of text    next part", {{1, 0, "end of text next part"}}},
    {"run at the start", "----- Title", {{1, 0, "-----"}, {0, 1, "Title"}}},
    {"run inside", "text ===== text", {{1, 0, "text "}, {0, 0, "====="}, {0, 1, "text"}}},
    {"dashes before upper case", "word -- Next", {{1, 0, "word --"}, {0, 1, "Next"}}},
    {"dashes before lower case", "word -- next", {{1, 0, "word -- next"}}},
    {"tab expands", "a\tb.", {{1, 0, "a"}, {0, 7, "b."}}},
    // verbatim tokens are never cut
    {"e-mail address",
     "Mail john.doe@example.com today.",
     {{1, 0, "Mail john.doe@example.com today."}}},
    {"URL with a run of marks",
     "See http://x.org/#/_~a today. Then go.",
     {{1, 0, "See http://x.org/#/_~a today."}, {0, 1, "Then go."}}},
    {"URL ending a sentence",
     "See https://example.com/a?b=1. Then go.",
     {{1, 0, "See https://example.com/a?b=1."}, {0, 1, "Then go."}}},
    {"path with a quote",
     "Open /tmp/it.'s now. Then go.",
     {{1, 0, "Open /tmp/it.'s now."}, {0, 1, "Then go."}}},
    // leading blanks and line breaks
    {"leading blanks", "  Indented.", {{1, 2, "Indented."}}},
    {"empty lines between", "A.\n\n\nB.", {{1, 0, "A."}, {3, 0, "B."}}},
    {"CRLF and LF end lines, a lone CR and a NUL are blanks",
     std::string("A.\r\nB.\nCat.\rDog.\0Eel.", 21),
     {{1, 0, "A."}, {1, 0, "B."}, {1, 0, "Cat."}, {0, 1, "Dog."}, {0, 1, "Eel."}}},
    {"form feed line dropped", "A.\n\f\nB.", {{1, 0, "A."}, {1, 0, "B."}}},
    {"full-width space", "\x81\x40X.", {{1, 2, "X."}}},
    {"text after empty first lines", "\n\n  Start.", {{3, 2, "Start."}}},
    // layout breaks
    {"short lines", "Title\nAuthor\n\n", {{1, 0, "Title"}, {1, 0, "Author"}}},
    // the last line's break is joined: no line follows the next one
    {"text ending in one line break", "Title\nAuthor\n", {{1, 0, "Title"}, {1, 0, "Author "}}},
    {"wrapped paragraph", long_a + "\n" + long_b + "\n\n", {{1, 0, long_a + " " + long_b}}},
    {"comma at a line end", long_a + ",\n" + long_b + "\n\n", {{1, 0, long_a + ", " + long_b}}},
    {"hyphen kept without dictionaries",
     "The committee discussed the proposal for a long inter-\nnational meeting of all the members "
     "today.\n\n",
     {{1, 0,
       "The committee discussed the proposal for a long inter-national meeting of all the members "
       "today."}}},
    {"empty line ends", long_a + "\n\n" + long_b + "\n\n", {{1, 0, long_a}, {2, 0, long_b}}},
    {"rule line ends",
     long_a + "\n-----\n" + long_b + "\n\n",
     {{1, 0, long_a}, {1, 0, "-----"}, {1, 0, long_b}}},
    {"list items",
     "1. The first item of the list is quite long indeed\n2. The second item\n\n",
     {{1, 0, "1. The first item of the list is quite long indeed"}, {1, 0, "2. The second item"}}},
    {"marker period ends nothing", "1. Item.", {{1, 0, "1. Item."}}},
    // nothing to cut
    {"empty text", "", {}},
    {"only blank lines", "\n  \n\n", {}},
};

class Cuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(Cuts, PiecesWithTheirLayout)
{
    const CutCase &c = GetParam();
    // cut_text compares the cut from a stream with the cut from memory and returns the latter, so
    // a row covers both ways in.
    CutResult r = cut_text(c.input);
    // A cut that succeeds returns the number of pieces, which is 0 for a text with nothing to cut;
    // failures are negative.
    EXPECT_EQ(r.result, static_cast<int>(c.pieces.size()));
    EXPECT_EQ(r.pieces, c.pieces);
}

// The prefix makes the suite Table/Cuts, apart from the plain Cuts tests below. GoogleTest does
// not accept tests of different fixture classes in one suite.
INSTANTIATE_TEST_SUITE_P(Table, Cuts, ::testing::ValuesIn(cut_cases), CaseName());

TEST(Cuts, PiecesAreNumberedFromTheFirstIndex)
{
    // The width is spelled out only because the first index comes after it in the parameter list.
    CutResult r = cut_text("One. Two. Three.", 40, 7);
    EXPECT_EQ(r.numbers, (std::vector<int>{7, 8, 9}));
}

TEST(Cuts, InvalidByteFailsTheWholeCut)
{
    // Clears earlier messages, so that the one read below comes from this cut.
    box_reset();
    box_set_echo(0);
    // The byte 0xFF cannot start a character in Shift-JIS, the encoding in which the table writes
    // its full-width space. The good first line does not save the result.
    CutResult r = cut_text("Good.\nBad \xFF byte.\n");
    EXPECT_EQ(r.result, -2);
    // Must be an ASSERT, since the next line reads through the pointer.
    ASSERT_NE(box_last(), nullptr);
    EXPECT_STREQ(box_last()->text, "入力ファイルに不正文字が含まれています。");
}

TEST(Cuts, FailingSinkStopsWithMinusFour)
{
    // sentcut_file is called directly, without cut_text, so the empty settings folder has to be
    // chosen here.
    setenv("XDG_CONFIG_HOME", empty_config_dir().c_str(), 1);
    // The sink stays set after this test. cut_stream_text sets its own before each use, so other
    // cuts do not meet this one.
    sentcut_set_sink([](int, int, int, const char *) { return -1; });
    // Not const, because fmemopen takes a pointer to writable memory.
    std::string text = "One. Two.";
    std::FILE *f = fmemopen(text.data(), text.size(), "rb");
    EXPECT_EQ(sentcut_file(f, 0, 40), -4);
    std::fclose(f);
}

}  // namespace
