// The request being translated as the analysis and the built-in routines
// see it: the per-word SourceWord records, the engine's option words and
// the parsed request with its kept hint items.  The engine's request module
// (engine/request.h) fills them.
#pragma once
#include <cstdint>

#include "core/cnv_lib.h"
#include "core/limits.h"

using SymbolId = std::int16_t;

// One word of the sentence.  The lattice builder sets offset and length; the
// generation built-ins fill the rest; set_gkeitai serialises it.
struct SourceWord {
    std::int16_t offset;    // byte offset in the request's English text
    std::int16_t length;    // byte length there
    std::int16_t flags;     // 0x01..0x40 from the built-ins, 0x80 once serialised
    SymbolId genkei;        // base form, -1 none
    const SymbolId *hinsi;  // -1-ended English parts of speech, or none
    SymbolId vform;         // verb form, -1 none
    SymbolId usage;         // use, -1 none
    SymbolId text2;         // second text, -1 none
    std::int16_t cand_run;  // first list in the CandidateTable, -1 none
    SymbolId chosen;        // chosen translation, -1 none
    std::int8_t dicno;      // dictionary information of the reading, -1 none
    std::int32_t dic_record;
    std::int16_t dic_value;
    std::int8_t dic_index;
};

struct SourceWordTable {
    SourceWord words[MAX_SOURCE_WORDS];
    int count;
    // The last clean_tail words hold no dictionary information (their four
    // dic_ fields -1), so the clear before a sentence passes over them.  A
    // table cleared to zeros has no clean tail.
    int clean_tail;
};
extern SourceWordTable source_word_table;

// Word `word`'s dictionary information is about to be written.
inline void source_word_dic_written(int word)
{
    int tail = MAX_SOURCE_WORDS - 1 - word;
    if (tail < source_word_table.clean_tail)
        source_word_table.clean_tail = tail;
}

// Option words read by several modules.
struct EngineOptions {
    int extra_lattice_pass;        // every trans_ctl sets it to 0
    int return_source_on_failure;  // 1: a failed sentence answers its English text
    int you_byte;                  // trans_ctl byte 10
    int imperative_byte;           // trans_ctl byte 11
    int busy;                      // 1 while a sentence is translated
    std::intptr_t caller_word;     // set_engine_option
};
extern EngineOptions engine_options;

// Number of hint tags with a pointer: 'd'..'o' without 'l'.
constexpr int HINT_TAG_COUNT = 11;

// The request being worked on and what was parsed from it.
struct RequestContext {
    unsigned char *record;  // current TagRecord
    int capacity;           // bytes of the caller's buffer; 0 for a settings packet
    int result;             // result code of the last translate_sentence
    int has_text;
    int record_ok;                   // the current record passed parse_request
    const unsigned char *trans_ctl;  // engine's own copy of the last trans_ctl item
    const unsigned char *genbun;     // genbun item of the current record
    const unsigned char *hints[HINT_TAG_COUNT];
    int pass_through;
    int keep_hints;
    // Engine copies that outlive the call.
    unsigned char trans_ctl_copy[TRANS_CTL_COPY_SIZE];
    unsigned char genbun_copy[SOURCE_TEXT_SIZE + 3];
    char source_copy[SOURCE_TEXT_SIZE];  // uncut, not normalised
    unsigned char settings[SETTINGS_BUFFER_SIZE];
    // Sentence as the analysis sees it, with its map to source offsets.
    char sentence[SOURCE_TEXT_SIZE];
    int sentence_length;
    HalfwidthMapEntry position_map[SOURCE_TEXT_SIZE];
    char output[SOURCE_TEXT_SIZE];
    int output_length;
};
extern RequestContext request_context;

// The slot of a hint tag in RequestContext::hints, or -1 ('l' and others).
int hint_slot(int tag);
// The kept hint item of a tag, or none.
const unsigned char *request_hint(int tag);
