// The current sentence in memory, and small accessors of any sentence by
// number.
//
// The cache holds the items of the current sentence (the sentence of the
// editor view's current row, current_sentence) as the store returned them;
// a replaced item is appended after the others, so readers look items up by
// tag and take the first.  Whoever changes the current row calls
// set_current before and get_current after.
#pragma once

#include <cstdint>

constexpr int sentence_cache_size = 8192;
constexpr int cache_item_capacity = sentence_cache_size - 2;

// Status flags of a sentence.
enum SentenceFlag : uint32_t {
    flag_translated = 0x02,
    flag_source_edited = 0x04,
    flag_target_edited = 0x08,
    flag_word_choices = 0x20,
    flag_engine_only = 0x40,
    flag_by_pattern = 0x80,
    // A later piece of a sentence too long for one record: its translation
    // continues the one before, without a sentence end between them.
    flag_continues = 0x100,
};

// 16-bit big-endian length of the items, then the items.
struct SentenceCache {
    unsigned char bytes[sentence_cache_size];
};

extern SentenceCache sentence_cache;
extern int cache_dirty;       // the cache differs from the store
extern int doc_modified;      // the document differs from its file
extern int undo_valid;        // the editor's undo snapshot may be applied
extern int sentence_count;    // sentences of the document; agrees with the store's count
extern int current_sentence;  // the editor view's current row, from 1
// Work buffer of the by-number accessors; a text they return points into it
// until the next accessor call.
extern unsigned char record_buf[sentence_cache_size];

// Called after a sentence is added, to set the range and position of the
// sentence scroll bar; none: nothing.
void set_sentence_scroll_hook(void (*hook)());

// Reads every item of the current sentence into the cache: 1, or -1 with
// "get_current error(%d) sent %d" (the cache keeps what it held).
int get_current();
// Writes a changed cache back over the current sentence (the stored record
// then holds exactly the cached items, in tag order): 1, or -1 with
// "set_current error".
int set_current();

// The cached source / target text into buf: 1, or -1 when it has limit bytes
// or more (buf untouched).  No such item gives "".
int cget_stext(char *buf, int limit);
int cget_ttext(char *buf, int limit);
// Replace the source / target text (none removes it) and mark the status:
// a new source marks 0x04 and, on a translated sentence, clears 0x02 and
// drops the word-choice hints; a new target marks 0x08.  1, or -1 when the
// sentence would no longer fit the cache (nothing changed).
int cset_stext(const char *text);
int cset_ttext(const char *text);
uint32_t cget_flags();
// Sets flags in the cached status item: 1, or -1 when it has none.
int cmark_flags(uint32_t flags);
// The first cached item of tag, or none.
const unsigned char *cget_item(int tag);
// Replaces every cached item of tag by item (its own length word gives its
// size): 1, or -1 when it would not fit.
int cset_item(int tag, const unsigned char *item);

// Texts and flags of sentence n, read into record_buf.  Texts: none on a
// failure or when the sentence has no such text.  Flags: 0 then.
const char *get_sent_stext(int n);
const char *get_sent_ttext(int n);
uint32_t get_sent_flags(int n);
// Replaces the flags of sentence n in the store: 1 or -1.
int set_sent_flags(int n, uint32_t flags);

// An empty sentence (a status item with one line break) after the last /
// before sentence n: 1 or -1.
int append_sentence();
int insert_sentence(int n);

// The store part of starting a new document: an empty store and header
// with one empty sentence, sentence_count 1.  1, or -1 after its message.
int new_document_store();
