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

#include "analysis/request_state.h"
#include "core/limits.h"

using SymbolId = std::int16_t;

enum ItemTag : unsigned char {
    TAG_STATUS = 0,
    TAG_TRFLAG = 2,
    TAG_GENBUN = 3,
    TAG_YAKUBUN = 4,
    TAG_GKEITAI = 5,
    TAG_YKEITAI = 8,
    TAG_YAKUBUN_OVERFLOW = 50,
    TAG_TRANS_CTL = 51,  // '3'
    TAG_DIC_INFO = 52,   // '4'
    TAG_PTN_INFO = 66,   // 'B'
    TAG_HINT_D = 'd',    // hint items 'd'..'o' ('l' has no meaning)
    TAG_HINT_O = 'o',
};

// Length of a trflag item and of a trans_ctl item.
constexpr int TRFLAG_ITEM_LEN = 11;
constexpr int TRANS_CTL_ITEM_LEN = 12;

// trans_ctl option flags.
constexpr std::uint32_t TRCTL_KEEP_HINTS = 0x2;
constexpr std::uint32_t TRCTL_PASS_THROUGH = 0x4;

// Resets the request module (tests).
void request_reset();

int translate_request(unsigned char *record, int capacity);
int parse_request_only(const unsigned char *record);
int parse_request();
int get_source_text(char *sentence_buffer, int *length, int *genre, int *style, int *voice);
int append_results(int length, const char *text);
int append_failure_flags();
int set_trflag(unsigned char *at, int room, int *written, int result);
// The trflag bits of a translated sentence that its SourceWord records give
// (0x02 unknown word, 0x08 and 0x10).
std::uint32_t result_word_flags();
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
int tagrecord_append(unsigned char *record, int capacity, int tag, const unsigned char *payload,
                     int payload_length);
// The first item of a tag, or none; the item's length in *length.
const unsigned char *tagrecord_find(const unsigned char *record, int tag, int *length);
