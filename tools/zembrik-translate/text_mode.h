// Whole texts for the command-line translator: the text is cut into
// sentences by the sentence cutter, as the server cuts a poked text, and the
// translation is written with the source's line breaks and leading blanks.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct TextRun {
    const char *program;
    std::FILE *out;
    bool empty_failures;   // a failed sentence is answered with nothing, not its English
    const char *dics[3];   // user dictionaries, also asked by the cutter
    bool trouble = false;  // something was reported on standard error
};

// Cuts one line of Shift-JIS text into its sentences as the server cuts a
// poked text (pieces in Shift-JIS, in order); false when the cutter fails.
// continues, when given, tells for each piece whether it is a later piece
// of a sentence too long for one (its answer continues the one before).
bool cut_line_sentences(const std::string &sjis, const char *const dics[3],
                        std::vector<std::string> &pieces, std::vector<bool> *continues = nullptr);

// Appends the answer of a piece to the answers before it; a piece that
// continues a sentence turns the full stop before it into a comma.
void join_piece_answer(std::string &answer, const std::string &piece_answer, bool continues);

// Translates the text of each file in turn (standard input when none is
// given); 1, or -1 when a file cannot be read or a text cannot be cut.
int translate_texts(const std::vector<const char *> &files, TextRun &run);
