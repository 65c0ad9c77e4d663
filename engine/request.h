// Request and result records: the tagged items that cross the border between
// the engine and its caller, the per-word SourceWord records, the engine's
// option words, and the request-side operations (translate a request, take a
// settings packet, append the result items).
//
// TagItem:   u16 BE length (head included) | byte tag | payload
// TagRecord: u16 BE total | items ... | u16 BE total
// All numbers big-endian, text Shift-JIS and NUL-terminated.
#pragma once
#include <cstdint>

#include "engine/limits.h"
#include "lexicon/cnv_lib.h"

using SymbolId = std::int16_t;

enum ItemTag : unsigned char {
    TAG_STATUS = 0,
    TAG_TRFLAG = 2,
    TAG_GENBUN = 3,
    TAG_YAKUBUN = 4,
    TAG_GKEITAI = 5,
    TAG_YKEITAI = 8,
    TAG_YAKUBUN_OVERFLOW = 50,
    TAG_TRANS_CTL = 51,   // '3'
    TAG_DIC_INFO = 52,    // '4'
    TAG_PTN_INFO = 66,    // 'B'
    TAG_HINT_D = 'd',     // hint items 'd'..'o' ('l' has no meaning)
    TAG_HINT_O = 'o',
};

// Length of a trflag item and of a trans_ctl item.
constexpr int TRFLAG_ITEM_LEN = 11;
constexpr int TRANS_CTL_ITEM_LEN = 12;

// trans_ctl option flags.
constexpr std::uint32_t TRCTL_KEEP_HINTS = 0x2;
constexpr std::uint32_t TRCTL_PASS_THROUGH = 0x4;

// One word of the sentence.  The lattice builder sets offset and length; the
// generation built-ins fill the rest; set_gkeitai serialises it.
struct SourceWord {
    std::int16_t offset;          // byte offset in the request's English text
    std::int16_t length;          // byte length there
    std::int16_t flags;           // 0x01..0x40 from the built-ins, 0x80 once serialised
    SymbolId genkei;              // base form, -1 none
    const SymbolId *hinsi;        // -1-ended English parts of speech, or none
    SymbolId vform;               // verb form, -1 none
    SymbolId usage;               // use, -1 none
    SymbolId text2;               // second text, -1 none
    std::int16_t cand_run;        // first list in the CandidateTable, -1 none
    SymbolId chosen;              // chosen translation, -1 none
    std::int8_t dicno;            // dictionary information of the reading, -1 none
    std::int32_t dic_record;
    std::int16_t dic_value;
    std::int8_t dic_index;
};

struct SourceWordTable {
    SourceWord words[MAX_SOURCE_WORDS];
    int count;
};
extern SourceWordTable source_word_table;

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
    unsigned char *record;         // current TagRecord
    int capacity;                  // bytes of the caller's buffer; 0 for a settings packet
    int result;                    // result code of the last translate_sentence
    int has_text;
    int record_ok;                 // the current record passed parse_request
    const unsigned char *trans_ctl;   // engine's own copy of the last trans_ctl item
    const unsigned char *genbun;      // genbun item of the current record
    const unsigned char *hints[HINT_TAG_COUNT];
    int pass_through;
    int keep_hints;
    // Engine copies that outlive the call.
    unsigned char trans_ctl_copy[TRANS_CTL_COPY_SIZE];
    unsigned char genbun_copy[SOURCE_TEXT_SIZE + 3];
    char source_copy[SOURCE_TEXT_SIZE];     // uncut, not normalised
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

// Resets the request module (tests).
void request_reset();

int translate_request(unsigned char *record, int capacity);
int parse_request_only(const unsigned char *record);
int parse_request();
int get_source_text(char *sentence_buffer, int *length, int *genre, int *style, int *voice);
int append_results(int length, const char *text);
int append_failure_flags();
int set_trflag(unsigned char *at, int room, int *written, int result);
int set_yakubun(unsigned char *at, int room, int *written, int length, const char *text);
int set_gkeitai(unsigned char *at, int room, int *written);
int set_ykeitai(unsigned char *at, int room, int *written);
// The payload lengths bound every read of the item.
int set_user_dics(const unsigned char *payload, int payload_length);
int reopen_user_dics();
int skip_ptn_info(const unsigned char *payload, int payload_length);
int copy_source_through();
int set_engine_option(std::intptr_t word);

// Item helpers used by the record writers and readers.
int tagrecord_total(const unsigned char *record);
// Checks the frame of a record of `capacity` bytes: both totals equal and
// between 4 and capacity, every item at least 3 bytes and inside the record.
int tagrecord_check(const unsigned char *record, int capacity);
// Starts an empty record (total 4) in a buffer.
void tagrecord_init(unsigned char *record);
// Appends an item with the given payload; -100 when it does not fit.
int tagrecord_append(unsigned char *record, int capacity, int tag,
                     const unsigned char *payload, int payload_length);
// The first item of a tag, or none; the item's length in *length.
const unsigned char *tagrecord_find(const unsigned char *record, int tag, int *length);
