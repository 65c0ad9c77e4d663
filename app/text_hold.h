// A stored sentence as the engine reads every user's text: the sentence's
// source (genbun) in the closest forms, URLs, addresses, paths and amounts
// held out, as the server, line mode and every other way in read it; and
// the result put back into the terms of the stored text.
#pragma once

#include <string>

#include "platform/edge_text.h"

struct SentenceHold {
    EdgeLine text;       // the engine's reading of the source
    std::string source;  // the stored source
    int active = 0;      // the request carries that reading instead of the source
};

// Gives the request record (status, genbun, hints) the engine's reading of
// its source: 1 when it changed, 0 when the source reads as it stands or
// the request carries word-choice hints (their places are the source's), -1
// when the record cannot be rebuilt in its capacity.
int hold_request(unsigned char *record, int capacity, SentenceHold &hold);

// After the translation: the stored source again, the held pieces in the
// yakubun where the translation put them, and no word records (their places
// are those of the engine's reading).  1, or -1 when the record cannot be
// rebuilt; nothing is done when the request was not changed.
int restore_result(unsigned char *record, int capacity, const SentenceHold &hold);
