// Whole texts for the command-line translator: the text is cut into
// sentences by the sentence cutter, as the server cuts a poked text, and the
// translation is written with the source's line breaks and leading blanks.
#pragma once

#include <cstdio>
#include <vector>

struct TextRun {
    const char *program;
    std::FILE *out;
    bool empty_failures;     // a failed sentence is answered with nothing, not its English
    const char *dics[3];     // user dictionaries, also asked by the cutter
    bool trouble = false;    // something was reported on standard error
};

// Translates the text of each file in turn (standard input when none is
// given); 1, or -1 when a file cannot be read or a text cannot be cut.
int translate_texts(const std::vector<const char *> &files, TextRun &run);
