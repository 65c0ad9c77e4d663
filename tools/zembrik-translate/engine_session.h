// The engine as the command-line translator uses it: started quietly (its
// start-up reports are kept, and shown converted to UTF-8 on request), given
// the translation settings, asked for one sentence at a time, stopped.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct SessionSettings {
    const char *engine_dir;
    int style;       // 0 plain (dearu), 1 polite (desumasu)
    int imperative;  // 0 nasai, 1 koto, 2 suru
    int you_off;     // 1: "you" is not rendered
    const char *dics[3];
    bool verbose;  // the engine's reports go to standard error
};

// The answer to one sentence (Shift-JIS): the Japanese when translated, the
// failure flags otherwise, and the result record for the item listing.
struct SentenceAnswer {
    bool translated = false;
    unsigned flags = 0;
    std::string japanese;
    std::vector<unsigned char> record;
    // Not translated: the engine's capacity the sentence filled, or empty
    // when the grammar failed with room to spare.
    std::string capacity;
};

// The reason of a refusal for a message: the flags, and the capacity that
// was reached when one was ("flags 0x21: the sentence filled the chart's
// 100 cells").
std::string session_refusal(const SentenceAnswer &answer);

// The longest sentence, in Shift-JIS bytes, the session gives the engine:
// its answer, often twice as long, must fit the engine's output buffer.
int session_sentence_limit();

// Starts the engine and sends the settings.  1, or -1 with the failure
// reported on standard error (UTF-8, naming the directory, file or setting).
int session_start(const SessionSettings &s, const char *program);

// Translates one Shift-JIS sentence (at most session_sentence_limit bytes).
void session_translate(const std::string &sjis, SentenceAnswer &answer);

// Prints the result items of an answer readably: the flags, the sizes of the
// word items and which source word became which Japanese word; utf8 turns
// the sentence's Shift-JIS words into the text shown.
void session_print_items(std::FILE *out, const std::string &sjis_source,
                         const SentenceAnswer &answer,
                         std::string (*utf8)(const std::string &sjis, const void *ctx),
                         const void *ctx);

// Stops the engine.
void session_stop();
