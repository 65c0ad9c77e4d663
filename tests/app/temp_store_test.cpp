/*
 * Tests a store that keeps numbered records as chains of fixed-size blocks, the first blocks in
 * memory and the rest in a temporary file. An index maps a record number to its first block,
 * blocks link to their successors, and freed blocks form a chain that is used up before the store
 * grows. The fixture opens an empty store for each test, and calling fil_tmp_open again empties
 * it. Several tests read or bend the fields of temp_store_state directly. Work buffers, the item
 * filter and the header area's slots follow at the end.
 */
#include "app/temp_store.h"

#include "core/bytes.h"
#include "store_fixture.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using store_test::Bytes;
using store_test::cat;

// The factor 7 makes neighbouring blocks differ: with seed 1 the first block starts with 1 and the
// second, 508 bytes on, with 508 * 7 + 1 = 3557, which is 229 as a byte. Swapped or repeated
// blocks therefore show.
Bytes pattern(int n, int seed = 1)
{
    Bytes b(n);
    for (int k = 0; k < n; ++k)
        b[k] = (unsigned char)(k * 7 + seed);
    return b;
}

// One item: length word, tag, payload of the given size.
Bytes filled_item(int tag, int payload, int fill = 'a')
{
    Bytes b(3 + payload, (unsigned char)fill);
    put_be16(3 + payload, b.data());
    b[2] = (unsigned char)tag;
    return b;
}

// A record takes its n bytes and a two-byte end mark, rounded up to whole blocks of 508 data
// bytes. 506 gives (506 + 2 + 507) / 508 = 1, 507 gives 2, and an empty record still takes 1.
int blocks(int n) { return (n + 2 + temp_block_data - 1) / temp_block_data; }

// The size of the store's file on disk.
off_t file_size(const char *name)
{
    struct stat st;
    return stat(name, &st) == 0 ? st.st_size : -1;
}

// The next new block lies past the memory part: what is written next
// goes to the file.
void skip_memory_part() { temp_store_state().file_end = store_memory_bytes; }

using TempStoreTest = StoreTest;

TEST_F(TempStoreTest, RecordsTakeBlocksWithTheirEndMarkAndReadBack)
{
    const int lengths[] = {0, 1, 506, 507, 1014, 1015, 16254, store_record_limit};
    for (int n : lengths) {
        SCOPED_TRACE(n);
        ASSERT_EQ(fil_tmp_open(), 0);
        Bytes data = pattern(n);
        ASSERT_EQ(fil_rec_write(data.data(), 0, n), 0);
        EXPECT_EQ(temp_store_state().file_end, blocks(n) * temp_block_size);
        static unsigned char buf[xbuf_size];
        // The read returns whole blocks, not the record's length: 507 bytes come back as 1016. The
        // two zero bytes checked below mark where the data ends.
        ASSERT_EQ(fil_rec_read(buf, sizeof buf, 0), blocks(n) * temp_block_data);
        EXPECT_EQ(Bytes(buf, buf + n), data);
        EXPECT_EQ(get_be16(buf + n), 0);
    }
    // 506 bytes fill one block with the end mark, 507 need two.
    EXPECT_EQ(blocks(506), 1);
    EXPECT_EQ(blocks(507), 2);
    // The vector holds a single byte, so the length has to be refused before the data is read.
    EXPECT_EQ(fil_rec_write(pattern(1).data(), 0, store_record_limit + 1), store_bad_number);
    EXPECT_EQ(fil_rec_write(pattern(1).data(), -1, 1), store_no_index);
}

TEST_F(TempStoreTest, ReadNeverRunsPastItsCapacity)
{
    Bytes data = pattern(1015);
    ASSERT_EQ(fil_rec_write(data.data(), 0, 1015), 0);
    unsigned char buf[3 * temp_block_data + 1] = {};
    // 1015 bytes and the end mark need three blocks, so room for two fails outright instead of
    // giving a shortened record.
    EXPECT_EQ(fil_rec_read(buf, 2 * temp_block_data, 0), store_read_failed);
    EXPECT_EQ(buf[2 * temp_block_data], 0);
    EXPECT_EQ(fil_rec_read(buf, 3 * temp_block_data, 0), 3 * temp_block_data);
    EXPECT_EQ(fil_rec_read(buf, sizeof buf, 5), 0);  // no such record
}

TEST_F(TempStoreTest, ShortenedAndDeletedRecordsFeedTheFreeChain)
{
    TempStore &s = temp_store_state();
    Bytes big = pattern(3 * temp_block_data - 2);
    ASSERT_EQ(fil_rec_write(big.data(), 0, (int)big.size()), 0);
    ASSERT_EQ(s.file_end, 3 * temp_block_size);
    int32_t first = fil_idx_get(0);
    int32_t second = fil_blk_next(first);

    // One block's worth: the two last blocks go in front of the free chain.
    ASSERT_EQ(fil_rec_write(big.data(), 0, 100), 0);
    EXPECT_EQ(fil_idx_get(0), first);
    EXPECT_EQ(fil_blk_next(first), -1);
    EXPECT_EQ(s.free_head, second);

    // A new record takes the freed blocks before the file grows.
    ASSERT_EQ(fil_rec_write(big.data(), 1, 900), 0);
    // 900 bytes need two blocks, just the two that were freed, so the free chain is empty again
    // and file_end stands still.
    EXPECT_EQ(fil_idx_get(1), second);
    EXPECT_EQ(s.free_head, -1);
    EXPECT_EQ(s.file_end, 3 * temp_block_size);

    // A deleted record's blocks are reused likewise.
    ASSERT_EQ(fil_rec_delete(0), 0);
    EXPECT_EQ(s.free_head, first);
    EXPECT_EQ(fil_idx_get(0), second);  // record 1 moved down
    ASSERT_EQ(fil_rec_write(big.data(), 1, 10), 0);
    EXPECT_EQ(fil_idx_get(1), first);
    EXPECT_EQ(s.file_end, 3 * temp_block_size);

    static unsigned char buf[xbuf_size];
    ASSERT_EQ(fil_rec_read(buf, sizeof buf, 0), 2 * temp_block_data);
    EXPECT_EQ(Bytes(buf, buf + 900), Bytes(big.begin(), big.begin() + 900));
}

TEST_F(TempStoreTest, IndexPagesAreAllocatedAtTheirFirstEntry)
{
    TempStore &s = temp_store_state();
    for (int i = 0; i < store_index_page_entries; ++i)
        ASSERT_EQ(fil_idx_set(i, i * 512), 0);
    EXPECT_EQ(s.pages[1], nullptr);
    EXPECT_EQ(fil_idx_get(1000), -1);
    // A page holds 1000 entries and is made when its first one, here 1000, is set. Setting 1001
    // before that fails, so a new page has to be entered from its start.
    EXPECT_EQ(fil_idx_set(1001, 0), store_no_memory);
    EXPECT_EQ(fil_idx_set(1000, 7), 0);
    EXPECT_NE(s.pages[1], nullptr);
    EXPECT_EQ(fil_idx_get(1000), 7);
    EXPECT_EQ(fil_idx_get(1001), -1);

    // Shifting crosses the page border and stops after the first -1.
    ASSERT_EQ(fil_idx_shift_up(998), 0);
    // Entry 998 is now open for a new record: 998 * 512, 999 * 512 and 7 have each moved up by
    // one, the 7 from 1000 to 1001.
    EXPECT_EQ(fil_idx_get(998), -1);
    EXPECT_EQ(fil_idx_get(999), 998 * 512);
    EXPECT_EQ(fil_idx_get(1000), 999 * 512);
    EXPECT_EQ(fil_idx_get(1001), 7);
    EXPECT_EQ(fil_idx_get(1002), -1);
    ASSERT_EQ(fil_idx_shift_down(998), 0);
    EXPECT_EQ(fil_idx_get(998), 998 * 512);
    EXPECT_EQ(fil_idx_get(999), 999 * 512);
    EXPECT_EQ(fil_idx_get(1000), 7);
    EXPECT_EQ(fil_idx_get(1001), -1);
    EXPECT_EQ(fil_idx_get(-1), -1);
    EXPECT_EQ(fil_idx_set(store_index_pages * store_index_page_entries, 0), store_no_index);

    fil_idx_free();
    EXPECT_EQ(s.pages[1], nullptr);
    EXPECT_EQ(fil_idx_get(0), -1);
}

TEST_F(TempStoreTest, TheFileIsPrivateReusedByReopeningAndRemovedAtClose)
{
    TempStore &s = temp_store_state();
    std::string name = s.file_name;
    EXPECT_EQ(name.rfind(dir_ + "/ZEMBR", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Bytes data = pattern(2000);
    skip_memory_part();
    ASSERT_EQ(fil_rec_write(data.data(), 0, 2000), 0);
    // Blocks lie in the file at their own offsets, so a record behind the memory part makes the
    // file longer than that part, although nothing was written before it.
    ASSERT_GT(file_size(name.c_str()), store_memory_bytes);
    s.count = 1;
    ASSERT_EQ(fil_tmp_open(), 0);
    EXPECT_EQ(std::string(s.file_name), name);
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(s.file_end, 0);
    EXPECT_EQ(s.free_head, -1);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(fil_idx_get(0), -1);

    // The store keeps writing through its descriptor: a file put in place of
    // the name is never touched.
    ASSERT_EQ(unlink(name.c_str()), 0);
    // O_EXCL makes sure this is a new file. The store's descriptor still refers to the unlinked
    // one, and the 2000 bytes must land there, leaving this one at size 0.
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(fil_tmp_open(), 0);
    skip_memory_part();
    ASSERT_EQ(fil_rec_write(data.data(), 0, 2000), 0);
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);

    fil_tmp_close();
    // The name now belongs to the substitute file, and closing removes that one, since removal
    // goes by name.
    EXPECT_NE(stat(name.c_str(), &st), 0);
    EXPECT_EQ(s.open, 0);
    EXPECT_EQ(box_record_count(), 0);
}

TEST_F(TempStoreTest, DamagedChainsAreDetected)
{
    Bytes data = pattern(1015);
    struct Case {
        const char *what;
        int32_t next_of_first;  // written over the first block's next field
        bool loop_back;         // the last block points back to the first
    } cases[] = {
        {"points to itself", 0, false},
        {"points past the file end", 100 * temp_block_size, false},
        {"points off a block boundary", 100, false},
        {"loops back", -2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(fil_tmp_open(), 0);
        ASSERT_EQ(fil_rec_write(data.data(), 0, 1015), 0);
        int32_t first = fil_idx_get(0);
        if (c.loop_back) {
            int32_t last = fil_blk_next(fil_blk_next(first));
            ASSERT_EQ(fil_blk_write(last, first, data.data(), 0), 0);
        } else {
            // next_of_first is counted from the first block: 0 links it to itself, and 100 lands
            // inside a block. The -2 of the last row is not used, as loop_back takes the other
            // branch.
            ASSERT_EQ(fil_blk_write(first, first + c.next_of_first, data.data(), 0), 0);
        }
        static unsigned char buf[xbuf_size];
        // Each call has to notice the damage and return. Following a loop would not end, and a
        // delete that did so could put one block in the free chain twice.
        EXPECT_EQ(fil_rec_read(buf, sizeof buf, 0), store_read_failed);
        EXPECT_EQ(fil_rec_get(buf, sizeof buf, 0), store_read_failed);
        EXPECT_EQ(fil_rec_delete(0), store_read_failed);
    }
    EXPECT_EQ(box_record_count(), 0);
}

TEST_F(TempStoreTest, TheFirstBlocksStayInMemoryAndTheRestSpillsToTheFile)
{
    TempStore &s = temp_store_state();
    // Records of 3 blocks up to two blocks short of the memory part's end:
    // the file stays empty.
    int n = 3 * temp_block_data - 2;
    int in_memory = store_memory_blocks / 3;
    for (int i = 0; i < in_memory; ++i)
        ASSERT_EQ(fil_rec_write(pattern(n, i).data(), i, n), 0);
    EXPECT_EQ(file_size(s.file_name), 0);
    EXPECT_EQ(s.spilled, 0);

    // The next ones take blocks past it, in the file at their own offsets;
    // the chain that crosses from memory into the file reads back whole.
    for (int i = in_memory; i < in_memory + 3; ++i)
        ASSERT_EQ(fil_rec_write(pattern(n, i).data(), i, n), 0);
    EXPECT_EQ(s.spilled, 1);
    EXPECT_EQ(file_size(s.file_name), s.file_end);
    static unsigned char buf[xbuf_size];
    // These are the first and last records kept in memory, the first one written after them and
    // the last of all. A record's seed is its number, so reading a neighbour instead shows.
    for (int i : {0, in_memory - 1, in_memory, in_memory + 2}) {
        SCOPED_TRACE(i);
        ASSERT_EQ(fil_rec_read(buf, sizeof buf, i), 3 * temp_block_data);
        EXPECT_EQ(Bytes(buf, buf + n), pattern(n, i));
    }

    // Emptying the store empties the file it spilled to.
    ASSERT_EQ(fil_tmp_open(), 0);
    EXPECT_EQ(file_size(s.file_name), 0);
    EXPECT_EQ(s.spilled, 0);
    EXPECT_EQ(box_record_count(), 0);
}

TEST_F(TempStoreTest, AFailedBlockWriteReportsTheDamage)
{
    TempStore &s = temp_store_state();
    int fd = s.fd;
    // A read-only descriptor makes writes to the file fail. The memory part has to be skipped for
    // this, as blocks kept in memory do not go through the descriptor.
    s.fd = open(s.file_name, O_RDONLY);
    ASSERT_GE(s.fd, 0);
    Bytes data = pattern(1200);
    skip_memory_part();
    EXPECT_EQ(fil_rec_write(data.data(), 0, 1200), store_write_failed);
    EXPECT_NE(last_box().find("テンポラリの対訳ファイルは破壊されてしまったので、"),
              std::string::npos);
    close(s.fd);
    s.fd = fd;
}

TEST_F(TempStoreTest, WorkBuffersAreTwoStaticThenTheHeap)
{
    unsigned char *a = get_xbuf2(), *b = get_xbuf2(), *c = get_xbuf2();
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a != b && b != c && a != c);
    free_xbuf2(c);
    free_xbuf2(b);
    EXPECT_EQ(get_xbuf2(), b);
    free_xbuf2(b);
    free_xbuf2(a);
    EXPECT_EQ(box_record_count(), 0);
    free_xbuf2(a);
    EXPECT_EQ(last_box(), "free_xbuf2 error");
}

TEST_F(TempStoreTest, ItemFilterCopiesListedTagsAndStopsAtBadItems)
{
    Bytes status = filled_item(0, 6), genbun = filled_item(3, 5), yakubun = filled_item(4, 2);
    Bytes rec = cat({status, genbun, yakubun});
    Bytes end = {0, 0};
    Bytes short_item = {0, 2, 3};
    Bytes too_long = filled_item(4, 2);
    put_be16(200, too_long.data());
    // The 0x80 in list_cut ends the list early, so tag 4 is not copied although the count passed
    // is 3.
    const unsigned char list03[] = {0, 3}, list4[] = {4}, list_cut[] = {0, 0x80, 4},
                        list_all[] = {0, 3, 4};
    struct Case {
        const char *what;
        Bytes rec;
        const unsigned char *tags;
        int ntags;
        Bytes want;
    } cases[] = {
        {"listed tags in stored order", rec, list03, 2, cat({status, genbun})},
        {"a tag the record lacks", cat({status, genbun}), list4, 1, {}},
        {"a high byte ends the list", rec, list_cut, 3, status},
        {"the end mark stops", cat({status, end, yakubun}), list_all, 3, status},
        {"a second status item stops", cat({status, genbun, status, yakubun}), list_all, 3,
         cat({status, genbun})},
        {"an item shorter than its head stops", cat({genbun, short_item, yakubun}), list_all, 3,
         genbun},
        {"an item past the record stops", cat({genbun, too_long}), list_all, 3, genbun},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char out[256];
        int n = fil_item_filter(c.rec.data(), out, (int)c.rec.size(), c.tags, c.ntags, sizeof out);
        // Stopping is not an error: the result is the number of bytes copied up to there, 9 for
        // the status item alone and 0 when no listed tag is found.
        ASSERT_EQ(n, (int)c.want.size());
        EXPECT_EQ(Bytes(out, out + n), c.want);
    }
    unsigned char out[16] = {};
    EXPECT_EQ(
        fil_item_filter(rec.data(), out, (int)rec.size(), list_all, 3, (int)status.size() + 2),
        store_bad_number);
    // With room for 11 bytes, the 9 of the status item fit and the 8 of the next do not. Had that
    // item been copied anyway, its tag 3 would stand at index 11.
    EXPECT_EQ(out[status.size() + 2], 0);
}

TEST_F(TempStoreTest, HeaderAreaSlotsAndPacking)
{
    Bytes a = filled_item(51, 9), b = filled_item(52, 100), small = filled_item(51, 2, 'z');
    unsigned char buf[8192];
    EXPECT_EQ(fil_mng(51, a.data(), (int)a.size(), 1), 12);
    EXPECT_EQ(fil_mng(52, b.data(), (int)b.size(), 1), 103);
    EXPECT_EQ(fil_mng(66, buf, sizeof buf, 0), 0);  // empty slot
    EXPECT_EQ(fil_mng(52, buf, 50, 0), -1);         // buffer too short: a part copied
    EXPECT_EQ(Bytes(buf, buf + 50), Bytes(b.begin(), b.begin() + 50));
    EXPECT_EQ(fil_mng(100, buf, sizeof buf, 0), -1);
    EXPECT_EQ(fil_mng(-100, buf, sizeof buf, 1), -1);
    EXPECT_EQ(fil_mng(-52, buf, sizeof buf, 0), 0);  // only mode 1 empties
    EXPECT_EQ(fil_mng(52, buf, sizeof buf, 0), 103);
    // A negative number with mode 1 empties the slot. The filling below depends on it: these 103
    // bytes on top of 4103 + 4003 would make 8209, and 8206 is already refused there.
    EXPECT_EQ(fil_mng(-52, buf, sizeof buf, 1), 0);
    EXPECT_EQ(fil_mng(52, buf, sizeof buf, 0), 0);

    // A shorter item is put in place.
    EXPECT_EQ(fil_mng(51, small.data(), (int)small.size(), 1), 5);
    EXPECT_EQ(fil_mng(51, buf, sizeof buf, 0), 5);
    EXPECT_EQ(Bytes(buf, buf + 5), small);

    // Filling the arena: a growing item packs the others together.
    Bytes big = filled_item(10, 4100), grown = filled_item(51, 4000);
    EXPECT_EQ(fil_mng(10, big.data(), (int)big.size(), 1), 4103);
    EXPECT_EQ(fil_mng(51, grown.data(), (int)grown.size(), 1), 4003);
    EXPECT_EQ(fil_mng(51, buf, sizeof buf, 0), 4003);
    EXPECT_EQ(Bytes(buf, buf + 4003), grown);
    EXPECT_EQ(fil_mng(10, buf, sizeof buf, 0), 4103);
    EXPECT_EQ(Bytes(buf, buf + 4103), big);

    // An item that cannot fit even packed is refused; the old one stays.
    Bytes huge = filled_item(10, 4200);
    // Slot 51 holds 4003 bytes, so 4203 here would make 8206, where 4103 + 4003 = 8106 still
    // fitted.
    EXPECT_EQ(fil_mng(10, huge.data(), (int)huge.size(), 1), -1);
    EXPECT_EQ(fil_mng(10, buf, sizeof buf, 0), 4103);
    EXPECT_EQ(Bytes(buf, buf + 4103), big);

    // Items whose length word does not fit what was given are refused.
    Bytes bad = filled_item(20, 10);
    // The length word says 13 but 5 bytes are given; in the next call it says 2, less than the
    // three bytes of an item's head.
    EXPECT_EQ(fil_mng(20, bad.data(), 5, 1), -1);
    put_be16(2, bad.data());
    EXPECT_EQ(fil_mng(20, bad.data(), (int)bad.size(), 1), -1);
    fil_mng_reset();
    EXPECT_EQ(fil_mng(10, buf, sizeof buf, 0), 0);
}

}  // namespace
