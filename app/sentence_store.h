// The sentence store: the document's sentences, numbered from 1, each a
// record of tag items kept in the temporary store.  Every access goes
// through fil_request with one StoreRequest.
//
// A tag item: 16-bit big-endian length of the whole item (its 3-byte head
// included), a tag byte, the payload.  A record is its items in ascending
// tag order (0 to 127), without a length of its own.  Tags of a sentence:
// 0 status (32-bit flags, line breaks before, leading blanks), 2 trflag,
// 3 source text, 4 target text (NUL-terminated), 5 and 8 the engine's word
// records, 50 an overlong target text, 103 and 109 word-choice hints.
//
// Results: a byte count or 0; negative codes of app/temp_store.h.
#pragma once

#include "app/temp_store.h"

#include <cstdint>

enum SentenceTag {
    tag_status = 0,
    tag_trflag = 2,
    tag_genbun = 3,
    tag_yakubun = 4,
    tag_gkeitai = 5,
    tag_ykeitai = 8,
    tag_yakubun_overflow = 50,
    tag_hint_g = 103,
    tag_hint_m = 109,
};

constexpr int status_item_length = 9;

enum StoreOp { store_update = 0, store_append = 1, store_insert = 2, store_delete = 3 };

struct StoreRequest {
    int32_t mode;       // 0 read; any other value write
    int32_t op;         // writes: StoreOp
    int32_t n;          // sentence number, from 1
    int32_t length;     // writes: bytes of data; reads: the capacity of data
    int32_t tag_count;  // bytes in tags
    // Reads: the tags to copy, ended early by a byte of 0x80 or above.
    // Updates: t to write tag t, 256 - t to delete it.
    const unsigned char *tags;
    unsigned char *data;  // reads: the output; writes: items in ascending tag order
};

int fil_request(StoreRequest &req);

// The parts of fil_request.
int fil_read1(StoreRequest &req);
int inf_upd(StoreRequest &req);
int inf_add(StoreRequest &req);
int inf_ins(StoreRequest &req);
int inf_del(StoreRequest &req);

// Builds into out (at most cap bytes) the update of the stored items by the
// given ones under the request's tag list; the merged length, or -1 when it
// would pass cap.
int inf_merge(const unsigned char *stored, int stored_len, const StoreRequest &req,
              unsigned char *out, int cap);
// 1 the list writes tag, -1 it deletes it (never tag 0), 0 it does not name it.
int inf_tag_mode(int tag, const unsigned char *tags, int ntags);
// Signed length (what 0) or tag (what 1) of the item at p.
int inf_item_len(const unsigned char *p, int what);

// The store's error hook: records nothing, reports nothing.
void fil_error(int code, const char *where);

// Sentences stored.
int fil_sentence_count();

// Appends one cut piece of source text: a status item (flags 0, the line
// breaks before it and its leading blanks, each kept in one byte) and the
// text item (text may be none: an empty text).  n is not used.  The
// store's result.
int add_cut_sentence(int n, int breaks, int blanks, const char *text);
