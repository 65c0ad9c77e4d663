// The index cache of the fixed dictionaries: views hold the file's bytes, a
// search keeps every page it viewed in place until the next search starts,
// and a write this process makes to a dictionary sends readers to the file
// again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "lexicon/db/dic_cache.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/index_cache.h"

namespace {

// Eight ways to a set, and pages whose numbers leave the same remainder by `sets` compete for the
// same ways.
constexpr int sets = dic_index_cache_pages / 8;
// Page 1 + 8 * sets, the ninth of its set, must lie inside the file, so the file runs a little
// past it.
constexpr uint32_t pages = 9 * sets + 2;

// A sparse file of `pages` pages whose first bytes name their page, and a
// handle that reads it as a fixed reader would.
struct IndexFile : ::testing::Test {
    char path[32] = "/tmp/zk-index-XXXXXX";
    DicHandle h{};

    void SetUp() override
    {
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(pages) * bt_page_size), 0);
        // Marks pages 0 to 3 and every page of the set that page 1 falls in; the rest stay holes,
        // which read as zeros.
        for (uint32_t p = 0; p < pages; p += 1)
            if (p < 4 || p % sets == 1)
                write_mark(fd, p, 'a');
        h.bt_fd = fd;
        h.lock_fd = -1;
        h.slot = 3;
        h.serial = 900001;
        h.fixed_files = true;
        h.bt_file_len = static_cast<size_t>(pages) * bt_page_size;
        // Each test reuses this slot and serial for a new file, so pages kept from an earlier test
        // must not answer for it.
        dic_cache_clear();
        dic_index_search_begin();
    }
    void TearDown() override
    {
        close(h.bt_fd);
        unlink(path);
        dic_cache_clear();
    }
    static void write_mark(int fd, uint32_t page, char c)
    {
        char mark[16];
        std::snprintf(mark, sizeof mark, "%c%u", c, page);
        ASSERT_EQ(pwrite(fd, mark, sizeof mark, static_cast<off_t>(page) * bt_page_size),
                  static_cast<ssize_t>(sizeof mark));
    }
    // Reads up to the mark's zero byte. A null view becomes "(none)", so a missing page fails the
    // comparison instead of crashing the test.
    static std::string mark_of(const unsigned char *v)
    {
        return v ? std::string(reinterpret_cast<const char *>(v)) : std::string("(none)");
    }
    static std::string mark(char c, uint32_t page) { return c + std::to_string(page); }
};

TEST_F(IndexFile, ViewsHoldTheFilesBytesAndOnlyWholeInsideAPage)
{
    const unsigned char *v = dic_index_view(&h, 2 * bt_page_size, bt_page_size);
    EXPECT_EQ(mark_of(v), mark('a', 2));
    EXPECT_EQ(dic_index_view(&h, 2 * bt_page_size, bt_page_size), v) << "a second view is a hit";
    // A view may start inside a page: one byte in, "a3" reads as "3".
    EXPECT_EQ(mark_of(dic_index_view(&h, 3 * bt_page_size + 1, 4)), mark('a', 3).substr(1));
    // Two of the four bytes lie in page 2 and two in page 3, so no single cached page holds them.
    EXPECT_EQ(dic_index_view(&h, 3 * bt_page_size - 2, 4), nullptr) << "across a page end";
    EXPECT_EQ(dic_index_cached(&h, pages * bt_page_size, 4), nullptr) << "past the file's end";
    unsigned char buf[bt_page_size];
    ASSERT_EQ(dic_read_index(&h, bt_page_size, buf, bt_page_size), 1);
    EXPECT_EQ(mark_of(buf), mark('a', 1));
    // The bytes are copied into the caller's buffer, so here a range may span pages: two bytes
    // from page 2, six from page 3.
    ASSERT_EQ(dic_read_index(&h, 3 * bt_page_size - 2, buf, 8), 1) << "read across a page end";
}

TEST_F(IndexFile, ASearchKeepsWhatItViewedUntilTheNextStarts)
{
    // Pages 1, 1 + sets, 1 + 2 sets, ... share one set of eight ways.
    const unsigned char *held[9];
    for (int i = 0; i < 8; ++i) {
        uint32_t p = 1 + static_cast<uint32_t>(i) * sets;
        held[i] = dic_index_view(&h, p * bt_page_size, bt_page_size);
        ASSERT_EQ(mark_of(held[i]), mark('a', p));
    }
    uint32_t ninth = 1 + 8 * sets;
    EXPECT_EQ(dic_index_view(&h, ninth * bt_page_size, bt_page_size), nullptr)
        << "every way is held by this search";
    // The refused view must not have reused a way: the eight earlier pointers still show their own
    // pages.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(mark_of(held[i]), mark('a', 1 + static_cast<uint32_t>(i) * sets));
    unsigned char buf[bt_page_size];
    ASSERT_EQ(dic_read_index(&h, ninth * bt_page_size, buf, bt_page_size), 1);
    EXPECT_EQ(mark_of(buf), mark('a', ninth)) << "a read without a view still reads the file";

    // Frees the ways for reuse, so the pointers in `held` must not be read after this.
    dic_index_search_begin();
    EXPECT_EQ(mark_of(dic_index_view(&h, ninth * bt_page_size, bt_page_size)), mark('a', ninth));
}

TEST_F(IndexFile, AWriteSendsReadersToTheFileAgain)
{
    EXPECT_EQ(mark_of(dic_index_view(&h, 2 * bt_page_size, bt_page_size)), mark('a', 2));
    // This pwrite goes straight to the file, past the cache, so the next view still shows "a2"
    // until the cache is cleared.
    write_mark(h.bt_fd, 2, 'b');
    EXPECT_EQ(mark_of(dic_index_view(&h, 2 * bt_page_size, bt_page_size)), mark('a', 2))
        << "only the dictionary builders write a fixed dictionary's files";
    dic_cache_clear();
    EXPECT_EQ(mark_of(dic_index_view(&h, 2 * bt_page_size, bt_page_size)), mark('b', 2));
}

}  // namespace
