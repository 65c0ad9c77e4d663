// The document's temporary store and its header area.
//
// Every sentence record is a chain of 512-byte blocks: 508 data bytes, then
// the signed 32-bit big-endian offset of the chain's next block (-1 ends
// it).  A record of n bytes is written with a 16-bit 0 end mark, over
// ceil((n + 2) / 508) blocks.  An in-memory index gives each record's first
// block; freed blocks form a chain of their own and are reused before the
// store grows.  The blocks at offsets below store_memory_bytes are kept in
// memory; the store's private temporary file holds the blocks beyond, at
// their own offsets, so a document spills to it only once it outgrows the
// memory part.
//
// The header area holds the document's header items (tag 0 file header,
// 51 translation control, 52 dictionaries, 66 pattern file): 100 slots,
// numbered by the item's tag, over one 8192-byte arena.
//
// Results: 0 or a byte count on success; -1 a bad number or a limit, -2 no
// index entry or a negative position, -3 a block that cannot be read or a
// damaged chain, -99 no work buffer or a failed write, -100 no memory for an
// index page.
#pragma once

#include <cstdint>

constexpr int temp_block_size = 512;
constexpr int temp_block_data = 508;         // data bytes of a block
constexpr int store_record_limit = 16384;    // bytes of one stored record
constexpr int store_sentence_limit = 99999;  // sentences of one document
constexpr int store_index_page_entries = 1000;
constexpr int store_index_pages = 100;
// The blocks of the largest record (the record and its end mark).
constexpr int store_record_blocks =
    (store_record_limit + 2 + temp_block_data - 1) / temp_block_data;
// A work buffer holds every block of the largest record.
constexpr int xbuf_size = store_record_blocks * temp_block_data;
constexpr int temp_name_capacity = 260;
// The blocks kept in memory: 1 MiB, some thousand translated sentences.
constexpr int store_memory_blocks = 2048;
constexpr int32_t store_memory_bytes = store_memory_blocks * temp_block_size;

constexpr int header_slots = 100;
constexpr int header_arena_size = 8192;

// Result codes shared with the sentence store.
enum StoreResult {
    store_bad_number = -1,
    store_no_index = -2,
    store_read_failed = -3,
    store_write_failed = -99,
    store_no_memory = -100,
};

// State of the store; one instance, temp_store_state().
struct TempStore {
    char file_name[temp_name_capacity];
    int fd;                             // the open file, -1 when none
    int open;                           // the file was created during this run
    int32_t file_end;                   // where the next new block goes
    int spilled;                        // blocks past the memory part were written to the file
    int32_t free_head;                  // first block of the free chain, -1 when empty
    int32_t *pages[store_index_pages];  // page 0 is static; others allocated when needed
    int count;                          // stored sentences
    int content;                        // set by the first append or insert after opening
};

TempStore &temp_store_state();

// Creates the store file (exclusively, mode 0600, prefix "ZEMBR" in the
// temporary directory), or empties the store already open (the file only
// when blocks spilled to it); 0 or -2.
int fil_tmp_open();
// Frees the index pages, closes and removes the file; 0.
int fil_tmp_close();

// Reads record i (from 0) and copies its items, up to the end mark, into
// out; the result is their length, or -1 when they do not fit cap bytes.
int fil_rec_get(unsigned char *out, int cap, int i);
// Reads the blocks of record i into buf (508 bytes a block); the result is
// the bytes read, 0 for no record, -3 for a damaged chain or one that would
// not fit cap bytes.
int fil_rec_read(unsigned char *buf, int cap, int i);
// Writes record i (len bytes, at most store_record_limit) over its chain,
// reusing its blocks; 0 or negative.
int fil_rec_write(const unsigned char *data, int i, int len);
// Makes room at i in the index, then writes; the index is restored when the
// write fails.
int fil_rec_insert(const unsigned char *data, int i, int len);
// Removes index entry i and puts the record's chain in front of the free chain.
int fil_rec_delete(int i);

// Copies the items of rec (rec_len bytes) whose tag is in tags (ended early
// by a byte of 0x80 or above) to out, in stored order; bytes copied, or -1
// when they would not fit cap bytes.  Copying stops at an item of length
// below 3, at a second status item (tag 0), and at an item that would run
// past rec_len.
int fil_item_filter(const unsigned char *rec, unsigned char *out, int rec_len,
                    const unsigned char *tags, int ntags, int cap);

// The record index.
int32_t fil_idx_get(int i);
int fil_idx_set(int i, int32_t v);
int fil_idx_shift_up(int i);
int fil_idx_shift_down(int i);
void fil_idx_free();

// Writes a block's data (at most 508 bytes) and its next field; 0, -2 or -99.
int fil_blk_write(int32_t off, int32_t next, const unsigned char *data, int len);
// The next field of a block, or -100 when it cannot be read.
int32_t fil_blk_next(int32_t off);

// Work buffers of xbuf_size bytes: two static ones, then the heap.  None
// when the heap has no room.
unsigned char *get_xbuf2();
void free_xbuf2(unsigned char *buf);

// Header-item access.  mode 0 gets slot's item into buf (len bytes): its
// length, 0 for an empty slot, -1 when it is longer than len (the first len
// bytes copied).  mode 1 puts the item in buf (its own length word, at most
// len) into slot: its length, or -1 when it does not fit the arena.  A slot
// of -s (s in 1..99) with mode 1 empties slot s.  Other slots: -1.
int fil_mng(int slot, unsigned char *buf, int len, int mode);
int fil_mng_get(int slot, unsigned char *buf, int len);
int fil_mng_put(int slot, const unsigned char *item, int len);
void fil_mng_reset();
