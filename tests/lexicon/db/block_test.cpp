/*
 * Tests how a dictionary stores framed blocks: appending, reading, rewriting and freeing them,
 * finding G blocks by key, lending buffers, and reading fixed dictionaries through a cache.
 * Expected addresses follow from a first block at 32896 and space handed out in units of 128
 * bytes. Writers go through one handle, and the later tests read the same files through others, so
 * that stale or mixed-up answers show. Fill bytes tell the blocks apart.
 */
#include <cstring>
#include <vector>

#include "core/bytes.h"
#include "db_fixture.h"
#include "lexicon/db/dic_cache.h"
#include "platform/message_box.h"

using Blocks = DicTest;

namespace {

// A framed block of the given letter and size, its body filled with fill.
std::vector<unsigned char> block(char letter, int size, unsigned char fill = 0x11)
{
    std::vector<unsigned char> b(static_cast<size_t>(size), fill);
    b[0] = static_cast<unsigned char>(letter);
    b[1] = 0;
    // The size counts the whole frame and is stored big-endian twice, in bytes 2 to 3 and in the
    // last two bytes. For 300 both places hold 01 2C. Two bytes limit it to 65535.
    put_u16be(size, b.data() + 2);
    put_u16be(size, b.data() + size - 2);
    return b;
}

// Counts freed units, not blocks or bytes, as the open handle's header has them.
uint32_t freed(DicHandle *h) { return get_u32be(dic_dt_header(h) + ctl_freed); }
// Address just past the last unit in use, where the next appended block is expected.
uint32_t data_end(DicHandle *h) { return get_u32be(dic_dt_header(h) + ctl_end); }

}  // namespace

// The 100-byte block takes one unit at 32896 and the 300-byte block three at 33024, which puts the
// data end at 33408. The later steps free and move these units, so each expected count builds on
// the ones before.
TEST_F(Blocks, AppendReadRewriteAndFree)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    auto b100 = block('A', 100), b300 = block('A', 300);
    long a = D_AppendBlock(h, b100.data(), 100);
    EXPECT_EQ(a, 32896);
    long c = D_AppendBlock(h, b300.data(), 300);
    EXPECT_EQ(c, 32896 + 128);
    EXPECT_EQ(data_end(h), 32896u + 128 + 384);

    std::vector<unsigned char> buf(512);
    EXPECT_EQ(D_ReadBlock(h, static_cast<uint32_t>(a), buf.data(), 512), 100);
    EXPECT_EQ(D_ReadBlock(h, static_cast<uint32_t>(c), buf.data(), 512), 300);
    EXPECT_EQ(std::memcmp(buf.data(), b300.data(), 300), 0);
    // A buffer of 256 bytes is too small for the block, and the answer is the needed size negated.
    // With only 100 bytes, less than one unit, the answer is a plain -1.
    EXPECT_EQ(D_ReadBlock(h, static_cast<uint32_t>(c), buf.data(), 256), -300);
    EXPECT_EQ(d_errno, DERR_BUFFER);
    EXPECT_EQ(D_ReadBlock(h, static_cast<uint32_t>(c), buf.data(), 100), -1);

    // Shorter in place: the trailing unit is freed and counted.
    auto b200 = block('A', 200, 0x22);
    // 200 bytes need two of the three units, so the one at c + 256 turns into an F block of 128
    // bytes, which the read below finds.
    EXPECT_EQ(D_RewriteBlock(h, static_cast<uint32_t>(c), b200.data(), 200), c);
    EXPECT_EQ(freed(h), 1u);
    EXPECT_EQ(D_ReadBlock(h, static_cast<uint32_t>(c) + 256, buf.data(), 512), 128);
    EXPECT_EQ(buf[0], 'F');
    // One unit more than the old block: appended, all old units freed.
    auto b129 = block('A', 129, 0x33);
    // 129 bytes need two units and the block at a has one, so writing in place is refused, while
    // D_RewriteBlock moves the block to the old data end at 33408.
    EXPECT_EQ(D_WriteBlockInPlace(h, static_cast<uint32_t>(a), b129.data(), 129), -1);
    EXPECT_EQ(d_errno, DERR_PAGE_SIZE);
    long moved = D_RewriteBlock(h, static_cast<uint32_t>(a), b129.data(), 129);
    EXPECT_EQ(moved, 32896 + 128 + 384);
    EXPECT_EQ(freed(h), 2u);
    EXPECT_EQ(D_ReadBlock(h, static_cast<uint32_t>(a), buf.data(), 512), 128);
    EXPECT_EQ(buf[0], 'F');
    // The block at c still has two units after it was shortened, which takes the count from 2 to
    // 4.
    EXPECT_EQ(D_FreeBlock(h, static_cast<uint32_t>(c)), 1);
    EXPECT_EQ(freed(h), 4u);
    // D_FreeBlock wrote both headers.
    auto dt = read_file(".dt");
    EXPECT_EQ(get_u32be(dt.data() + ctl_freed), 4u);

    // Only the moved block is left; the F blocks are not counted.
    long blocks = -1;
    EXPECT_EQ(D_CheckBlocks(h, &blocks, nullptr, 0), 1);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(D_Close(h), 1);
}

TEST_F(Blocks, WritesAreRefusedWhereTheyWouldDamage)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    auto good = block('A', 100);
    long a = D_AppendBlock(h, good.data(), 100);
    auto torn = block('A', 100);
    // The trailer now says 99 while the head still says 100.
    put_u16be(99, torn.data() + 98);
    // In turn: an address off the unit boundary, one below the first block, and one far past the
    // data end.
    static const struct {
        uint32_t addr;
        int code;
    } rows[] = {
        {32896 + 1, DERR_PAGE_OFFSET},
        {64, DERR_PAGE_OFFSET},
        {1u << 30, DERR_PAGE_OFFSET},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(D_WriteBlockInPlace(h, r.addr, good.data(), 100), -1) << r.addr;
        EXPECT_EQ(d_errno, r.code);
    }
    EXPECT_EQ(D_AppendBlock(h, torn.data(), 100), -1);
    EXPECT_EQ(d_errno, DERR_DATA_SIZE);
    // A stored block whose trailer disagrees is never overwritten or freed.
    ASSERT_EQ(D_ReadCtl(h), 1);
    unsigned char bad[2] = {0, 99};
    // Writes straight to the file, past the block functions, so that the stored trailer of the
    // block at a reads 99 instead of 100.
    ASSERT_EQ(pwrite(h->dt_fd, bad, 2, a + 98), 2);
    EXPECT_EQ(D_FreeBlock(h, static_cast<uint32_t>(a)), -1);
    EXPECT_EQ(d_errno, DERR_DATA_SIZE);
    std::vector<unsigned char> buf(256);
    EXPECT_EQ(D_ReadBlock(h, static_cast<uint32_t>(a), buf.data(), 256), -1);
    EXPECT_EQ(d_errno, DERR_DATA_SIZE);
    // D_WriteG takes blocks of letter G, so a well-formed A block is refused for its type.
    EXPECT_EQ(D_WriteG(h, "cname", good.data(), 100), -1);
    EXPECT_EQ(d_errno, DERR_DATA_TYPE);
    EXPECT_EQ(D_Close(h), 1);

    // The same block that was appended above is now refused because the handle is open for
    // reading.
    h = D_Open(base.c_str(), "r", "");
    EXPECT_EQ(D_AppendBlock(h, good.data(), 100), -1);
    EXPECT_EQ(d_errno, DERR_OPEN_MODE);
}

TEST_F(Blocks, GBlocksLiveUnderTheirCpKey)
{
    DicHandle *h = create_and_open("t");
    ASSERT_NE(h, nullptr);
    auto g = block('G', 100);
    ASSERT_EQ(D_WriteG(h, "cwalk1", g.data(), 100), 1);
    unsigned char addr[4];
    // The key's data is the block's address, four bytes big-endian.
    ASSERT_EQ(D_SearchKey(h, "cwalk1", addr, 4), 4);
    EXPECT_EQ(get_u32be(addr), 32896u);
    auto g2 = block('G', 120, 0x44);
    ASSERT_EQ(D_WriteG(h, "cwalk1", g2.data(), 120), 1);
    ASSERT_EQ(D_SearchKey(h, "cwalk1", addr, 4), 4);
    EXPECT_EQ(get_u32be(addr), 32896u);  // fits its unit
    // 300 bytes need three units, so the block cannot stay in its single one and the key must be
    // given the new address.
    auto g3 = block('G', 300, 0x55);
    ASSERT_EQ(D_WriteG(h, "cwalk1", g3.data(), 300), 1);
    ASSERT_EQ(D_SearchKey(h, "cwalk1", addr, 4), 4);
    EXPECT_EQ(get_u32be(addr), 32896u + 128);  // moved to the end
    std::vector<unsigned char> buf(512);
    EXPECT_EQ(D_ReadBlock(h, get_u32be(addr), buf.data(), 512), 300);
    EXPECT_EQ(buf[10], 0x55);
    EXPECT_EQ(D_Close(h), 1);
}

TEST_F(Blocks, BufferLending)
{
    box_reset();
    box_set_echo(0);
    unsigned char *lent[5];
    // All five buffers are out at the same time, so no two may share an address.
    for (auto &b : lent)
        b = alloc_datasz();
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 5; j++)
            EXPECT_NE(lent[i], lent[j]);
    for (auto *b : lent)
        free_datasz(b);
    // The five returns raised no message, so the box checked next comes from the second return of
    // lent[0].
    EXPECT_EQ(box_record_count(), 0);
    free_datasz(lent[0]);  // not lent any more
    ASSERT_NE(box_last(), nullptr);
    EXPECT_STREQ(box_last()->text, "free_datasz error");
    EXPECT_STREQ(box_last()->caption, "辞書アクセス");
    free_datasz(nullptr);
    EXPECT_STREQ(box_last()->text, "free_datasz error NULL");
    box_reset();
}

// A read handle of a fixed dictionary reads its blocks through the line
// cache: blocks across line boundaries and at the file's end read whole, and
// a block changed by a writer of this process reads as changed.
TEST_F(Blocks, FixedDictionaryReadsSeeWrites)
{
    ASSERT_EQ(create_dictionary(base.c_str(), "EJ", 'S', dic_fixed_revision), 1);
    DicHandle *w = D_Open(base.c_str(), "e", "EJ");
    ASSERT_NE(w, nullptr);
    std::vector<long> at;
    // The sizes run from 300 to 707 bytes, and each block is filled with its own index, so a read
    // from the wrong place shows in the contents.
    for (int i = 0; i < 12; i++) {
        auto b = block('A', 300 + 37 * i, static_cast<unsigned char>(i));
        at.push_back(D_AppendBlock(w, b.data(), static_cast<int>(b.size())));
        ASSERT_GT(at.back(), 0);
    }
    ASSERT_EQ(D_Close(w), 1);

    DicHandle *r = D_Open(base.c_str(), "r", "EJ");
    ASSERT_NE(r, nullptr);
    std::vector<unsigned char> buf(1024);
    // The second pass asks for the same blocks again, when the cache may already hold their lines.
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < 12; i++) {
            int size = 300 + 37 * i;
            ASSERT_EQ(D_ReadBlock(r, static_cast<uint32_t>(at[i]), buf.data(), 1024), size) << i;
            EXPECT_EQ(std::memcmp(buf.data(),
                                  block('A', size, static_cast<unsigned char>(i)).data(), size),
                      0)
                << i;
        }
    // The last block of 707 bytes takes six units, 768 bytes, so this address lies past the data
    // end.
    EXPECT_EQ(D_ReadBlock(r, static_cast<uint32_t>(at[11]) + 1024, buf.data(), 1024), -1);

    w = D_Open(base.c_str(), "e", "EJ");
    ASSERT_NE(w, nullptr);
    // Reading the block before the change gives the cache its old contents, filled with 0. A line
    // kept past the write would show 0 instead of 0x77 below.
    ASSERT_EQ(D_ReadBlock(r, static_cast<uint32_t>(at[0]), buf.data(), 1024), 300);
    auto changed = block('A', 300, 0x77);
    ASSERT_EQ(D_WriteBlockInPlace(w, static_cast<uint32_t>(at[0]), changed.data(), 300), 1);
    ASSERT_EQ(D_ReadBlock(r, static_cast<uint32_t>(at[0]), buf.data(), 1024), 300);
    EXPECT_EQ(buf[10], 0x77);
    EXPECT_EQ(D_Close(w), 1);
    EXPECT_EQ(D_Close(r), 1);
}

// Two fixed dictionaries whose blocks together pass the line cache's room,
// read in turn twice: every line that another line put out of the cache is
// read again, and lines at the same offsets of the two files never mix.
TEST_F(Blocks, FixedDictionaryReadsPastTheCacheRoom)
{
    // Each dictionary holds 1,200,000 bytes of blocks, 2,400,000 together. The size still fits the
    // two-byte size field.
    constexpr int count = 40, size = 30000;
    static_assert(2L * count * size > long{dic_cache_lines} * dic_cache_line,
                  "more than the cache holds");
    const std::string bases[2] = {base + "a", base + "b"};
    std::vector<long> at[2];
    for (int d = 0; d < 2; d++) {
        ASSERT_EQ(create_dictionary(bases[d].c_str(), "EJ", 'S', dic_fixed_revision), 1);
        DicHandle *w = D_Open(bases[d].c_str(), "e", "EJ");
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < count; i++) {
            // No two blocks share a fill value: block 3 gets 6 in the first dictionary and 7 in
            // the second. Equal sizes put both at the same offset, so a line taken from the wrong
            // file is noticed.
            auto b = block('A', size, static_cast<unsigned char>(2 * i + d));
            at[d].push_back(D_AppendBlock(w, b.data(), size));
            ASSERT_GT(at[d].back(), 0);
        }
        ASSERT_EQ(D_Close(w), 1);
    }
    DicHandle *r[2] = {D_Open(bases[0].c_str(), "r", "EJ"), D_Open(bases[1].c_str(), "r", "EJ")};
    ASSERT_NE(r[0], nullptr);
    ASSERT_NE(r[1], nullptr);
    std::vector<unsigned char> buf(size);
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < count; i++)
            for (int d = 0; d < 2; d++) {
                // The second pass runs backwards from block 39 to 0, so it begins with the blocks
                // read last.
                int k = pass == 0 ? i : count - 1 - i;
                ASSERT_EQ(D_ReadBlock(r[d], static_cast<uint32_t>(at[d][k]), buf.data(), size),
                          size);
                EXPECT_EQ(buf, block('A', size, static_cast<unsigned char>(2 * k + d)))
                    << pass << " " << d << " " << k;
            }
    EXPECT_EQ(D_Close(r[0]), 1);
    EXPECT_EQ(D_Close(r[1]), 1);
}

// What a fixed dictionary's reader keeps (lines of its data file, answers
// of its index) is its own: another dictionary opened and closed between its
// reads leaves its answers right, and once its files were replaced outside
// this process's dictionary layer (as another process's builder would), the
// dictionary opened again, in the same handle slot, reads the new files.
TEST_F(Blocks, FixedDictionaryOpenedAgainReadsItsFilesAfresh)
{
    const std::string fixed[2] = {base + "1", base + "2"};
    // The two answers differ in length as well as text, so the returned count alone tells the
    // dictionaries apart.
    const char *data[2] = {"one", "two!"};
    long at[2];
    for (int d = 0; d < 2; d++) {
        ASSERT_EQ(create_dictionary(fixed[d].c_str(), "EJ", 'S', dic_fixed_revision), 1);
        DicHandle *w = D_Open(fixed[d].c_str(), "e", "EJ");
        ASSERT_NE(w, nullptr);
        auto b = block('A', 300, static_cast<unsigned char>(0x10 + d));
        at[d] = D_AppendBlock(w, b.data(), 300);
        ASSERT_EQ(D_BtInsert(w, "ecat", data[d], static_cast<int>(std::strlen(data[d]))), 1);
        ASSERT_EQ(D_Close(w), 1);
    }
    // The lambda below reads at[0] in either dictionary, so the blocks must share one address; the
    // fill, 0x10 or 0x11, then tells which file answered.
    ASSERT_EQ(at[0], at[1]);
    auto expect = [&](DicHandle *r, int d) {
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(dic_fixed_reader(r));
        std::vector<unsigned char> buf(512);
        ASSERT_EQ(D_ReadBlock(r, static_cast<uint32_t>(at[0]), buf.data(), 512), 300);
        EXPECT_EQ(buf[10], 0x10 + d);
        char kd[16] = "";
        int matched = 0;
        // The longest stored key that begins "ecats" is "ecat", so both searches must return the
        // same data.
        int n = D_SearchLongest(r, "ecats", &matched, kd, sizeof kd);
        ASSERT_EQ(n, static_cast<int>(std::strlen(data[d])));
        EXPECT_EQ(std::string(kd, static_cast<size_t>(n)), data[d]);
        ASSERT_EQ(D_SearchKey(r, "ecat", kd, sizeof kd), n);
        EXPECT_EQ(std::string(kd, static_cast<size_t>(n)), data[d]);
        EXPECT_EQ(D_HasPrefix(r, "eca"), 1);
    };
    DicHandle *r = D_Open(fixed[0].c_str(), "r", "EJ");
    expect(r, 0);
    // Kept to check at the end that the reopened dictionary gets the same slot, where answers left
    // from the first opening could turn up.
    int slot = r->slot;
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    // The first reader stays open while a fixed and a user dictionary are opened and closed beside
    // it, twice over.
    for (int i = 0; i < 2; i++) {
        DicHandle *other = D_Open(fixed[1].c_str(), "r", "EJ");
        expect(other, 1);
        ASSERT_EQ(D_Close(other), 1);
        DicHandle *user = D_Open(base.c_str(), "r", "");
        ASSERT_NE(user, nullptr);
        ASSERT_EQ(D_Close(user), 1);
        expect(r, 0);
    }
    ASSERT_EQ(D_Close(r), 1);
    // Index and data file are replaced together, since the index holds the answers and the data
    // file the blocks. The reader is closed before that.
    for (const char *ext : {".bt", ".dt"})
        std::filesystem::copy_file(fixed[1] + ext, fixed[0] + ext,
                                   std::filesystem::copy_options::overwrite_existing);
    r = D_Open(fixed[0].c_str(), "r", "EJ");
    // The path is still that of the first dictionary, but the answers must now be the second
    // one's: fill 0x11 and "two!".
    expect(r, 1);
    EXPECT_EQ(r->slot, slot);
    EXPECT_EQ(D_Close(r), 1);
}
