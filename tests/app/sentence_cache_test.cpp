/*
 * Checks the one-sentence cache that stands between the editor and the sentence store. A test
 * appends records straight to the store with add(), loads the one numbered by current_sentence
 * with get_current(), edits it through the cset_ calls and writes it back with set_current(). What
 * the cache holds is compared through cached(), what the store holds through stored(). The
 * get_sent_ and set_sent_ calls take a sentence number instead. The cache, counters and flags are
 * globals shared with the code under test, so SetUp puts them into a known state.
 */
#include "app/sentence_cache.h"

#include "app/sentence_store.h"
#include "core/bytes.h"
#include "store_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace store_test;

class SentenceCacheTest : public StoreTest {
  protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // undo_valid starts at 1 and doc_modified at 0, so a test can see an edit flip either of
        // them.
        cache_dirty = doc_modified = 0;
        undo_valid = 1;
        sentence_count = 0;
        current_sentence = 1;
    }
    // Appends a stored sentence.
    void add(const Bytes &rec)
    {
        // A copy, because the request's data pointer is not const.
        Bytes d = rec;
        StoreRequest req = {1, store_append, 0, (int32_t)d.size(), 0, nullptr, d.data()};
        ASSERT_GE(fil_request(req), 0);
        // The request goes straight to the store, so the program's own counter is brought into
        // step here.
        sentence_count = fil_sentence_count();
    }
    // The whole record of sentence n: tags 0 to 127 are all asked for, so no item is filtered out.
    // A result of 0 or less gives an empty Bytes.
    Bytes stored(int n)
    {
        unsigned char tags[128];
        for (int k = 0; k < 128; ++k)
            tags[k] = (unsigned char)k;
        Bytes out(16384);
        StoreRequest req = {0, 0, n, 16384, 128, tags, out.data()};
        int r = fil_request(req);
        return r > 0 ? Bytes(out.begin(), out.begin() + r) : Bytes();
    }
    // The cache begins with a big-endian 16-bit length, and the record follows from byte 2.
    static Bytes cached()
    {
        int n = get_be16(sentence_cache.bytes);
        return Bytes(sentence_cache.bytes + 2, sentence_cache.bytes + 2 + n);
    }
};

TEST_F(SentenceCacheTest, AnUnchangedCacheIsNotWrittenBack)
{
    add(cat({status(0), text_item(3, "a")}));
    ASSERT_EQ(get_current(), 1);
    EXPECT_EQ(cached(), stored(1));
    // Damage the store: a write would fail, so set_current must not try.
    int fd = temp_store_state().fd;
    temp_store_state().fd = -1;
    EXPECT_EQ(set_current(), 1);
    temp_store_state().fd = fd;
    EXPECT_EQ(doc_modified, 0);
    EXPECT_EQ(box_record_count(), 0);
}

// A new source sets 0x04 and a new target 0x08, both clear or keep the rest by case: 0x82 becomes
// 0x84 with a new source, losing 0x02, but 0x8A with a new target. Items 103 and 109 go only when
// the source changes while 0x02 is set.
TEST_F(SentenceCacheTest, TextReplacementMarksTheStatus)
{
    const Bytes hints = cat({item(103, "g"), item(109, "m")});
    struct Case {
        const char *what;
        uint32_t flags;
        bool source;
        const char *text;
        uint32_t want_flags;
        bool hints_kept;
    } cases[] = {
        {"new source of an untranslated sentence", 0x40, true, "new", 0x44, true},
        {"new source of a translated sentence", 0x82, true, "new", 0x84, false},
        {"source removed", 0x02, true, nullptr, 0x04, false},
        {"new target", 0x82, false, "訳", 0x8A, true},
        {"target removed", 0x02, false, nullptr, 0x0A, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // current_sentence stays 1, so each case needs a fresh store in which its record is the
        // first.
        ASSERT_EQ(fil_tmp_open(), 0);
        add(cat({status(c.flags, 2, 1), text_item(3, "old"), text_item(4, "旧"), hints}));
        ASSERT_EQ(get_current(), 1);
        ASSERT_EQ(c.source ? cset_stext(c.text) : cset_ttext(c.text), 1);
        EXPECT_EQ(cache_dirty, 1);
        EXPECT_EQ(cget_flags(), c.want_flags);
        const unsigned char *st = cget_item(0);
        ASSERT_NE(st, nullptr);
        // Bytes 7 and 8 hold the second and third values given to status(), which a text change
        // must leave alone.
        EXPECT_EQ(st[7], 2);
        EXPECT_EQ(st[8], 1);
        EXPECT_EQ(cget_item(103) != nullptr, c.hints_kept);
        EXPECT_EQ(cget_item(109) != nullptr, c.hints_kept);
        char buf[64];
        ASSERT_EQ(c.source ? cget_stext(buf, sizeof buf) : cget_ttext(buf, sizeof buf), 1);
        EXPECT_STREQ(buf, c.text ? c.text : "");
        ASSERT_EQ(c.source ? cget_ttext(buf, sizeof buf) : cget_stext(buf, sizeof buf), 1);
        EXPECT_STREQ(buf, c.source ? "旧" : "old");
    }
}

TEST_F(SentenceCacheTest, WritingBackStoresTheCacheInTagOrder)
{
    add(cat({status(0), text_item(3, "src"), text_item(4, "tgt"), item(5, "gk")}));
    add(cat({status(0), text_item(3, "next")}));
    ASSERT_EQ(get_current(), 1);
    ASSERT_EQ(cset_stext("changed"), 1);
    Bytes hint = item(103, "h");
    ASSERT_EQ(cset_item(103, hint.data()), 1);
    Bytes trflag = item(2, "t");
    ASSERT_EQ(cset_item(2, trflag.data()), 1);
    ASSERT_EQ(cset_ttext(nullptr), 1);
    ASSERT_EQ(set_current(), 1);
    EXPECT_EQ(doc_modified, 1);
    // 0x0C is 0x04 from the new source plus 0x08 from the removed target. Item 2 was set after
    // item 103 yet is stored ahead of the source.
    EXPECT_EQ(stored(1), cat({status(0x0C), item(2, "t"), text_item(3, "changed"), item(5, "gk"),
                              item(103, "h")}));
    // The first record changed its size, and its neighbour must come through intact.
    EXPECT_EQ(stored(2), cat({status(0), text_item(3, "next")}));
}

TEST_F(SentenceCacheTest, TextLimitsAndDamagedTexts)
{
    std::string t512(512, 'x'), t513(513, 'x');
    add(cat({status(0), text_item(3, t512)}));
    add(cat({status(0), text_item(3, t513)}));
    add(cat({status(0), item(3, "no terminator"), item(4, "none")}));
    char buf[600];
    std::memset(buf, '#', sizeof buf);
    ASSERT_EQ(get_current(), 1);
    // 512 characters and the NUL just fill 513 bytes. One character more gives -1 and leaves the
    // buffer untouched.
    EXPECT_EQ(cget_stext(buf, 513), 1);
    EXPECT_EQ(std::string(buf), t512);
    current_sentence = 2;
    ASSERT_EQ(get_current(), 1);
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(cget_stext(buf, 513), -1);
    EXPECT_EQ(buf[0], '#');
    // A text item without its NUL is never read past its end.
    current_sentence = 3;
    ASSERT_EQ(get_current(), 1);
    EXPECT_EQ(cget_stext(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "no terminator");
    // Unlike cget_stext, which copies an unterminated text within its bounds, the calls by number
    // return null for it.
    EXPECT_EQ(get_sent_stext(3), nullptr);
    EXPECT_EQ(get_sent_ttext(3), nullptr);
    ASSERT_NE(get_sent_stext(1), nullptr);
    EXPECT_EQ(std::string(get_sent_stext(1)), t512);
}

TEST_F(SentenceCacheTest, ACacheThatWouldOverflowIsRefused)
{
    add(cat({status(0), text_item(3, std::string(8000, 'e'))}));
    ASSERT_EQ(get_current(), 1);
    Bytes before = cached();
    // The 8000-byte source loads alone, but 300 more bytes do not fit. The refusal must come
    // before anything is altered, including cache_dirty.
    EXPECT_EQ(cset_ttext(std::string(300, 'j').c_str()), -1);
    EXPECT_EQ(cached(), before);
    EXPECT_EQ(cache_dirty, 0);
}

TEST_F(SentenceCacheTest, AFailedReadKeepsTheCache)
{
    add(cat({status(0), text_item(3, "kept")}));
    add(cat({status(0), text_item(3, std::string(8190, 'x'))}));
    ASSERT_EQ(get_current(), 1);
    current_sentence = 2;
    EXPECT_EQ(get_current(), -1);
    EXPECT_EQ(last_box(), "get_current error(-1) sent 2");
    char buf[16];
    ASSERT_EQ(cget_stext(buf, sizeof buf), 1);
    // current_sentence is now 2 while the cache still holds sentence 1.
    EXPECT_STREQ(buf, "kept");
}

TEST_F(SentenceCacheTest, FlagsBySentenceNumber)
{
    add(cat({status(0x42, 3, 2), text_item(3, "a")}));
    add(text_item(3, "no status"));
    EXPECT_EQ(get_sent_flags(1), 0x42u);
    // 0 stands both for a record without a status and for a number past the end; only
    // set_sent_flags tells them apart, with -1 for the latter.
    EXPECT_EQ(get_sent_flags(2), 0u);
    EXPECT_EQ(get_sent_flags(9), 0u);

    ASSERT_EQ(set_sent_flags(1, 0x80), 1);
    EXPECT_EQ(stored(1), cat({status(0x80, 3, 2), text_item(3, "a")}));
    EXPECT_EQ(doc_modified, 1);
    EXPECT_EQ(undo_valid, 0);
    EXPECT_EQ(set_sent_flags(2, 0x80), 1);  // no status: a new one
    EXPECT_EQ(stored(2), cat({status(0x80), text_item(3, "no status")}));
    EXPECT_EQ(set_sent_flags(9, 1), -1);
}

TEST_F(SentenceCacheTest, EmptySentencesAreAddedUpToTheLimit)
{
    static int scrolls;
    // Static, so the hook's lambda can count without a capture; it is reset because its value
    // outlasts a run.
    scrolls = 0;
    set_sentence_scroll_hook([] { ++scrolls; });
    ASSERT_EQ(new_document_store(), 1);
    EXPECT_EQ(sentence_count, 1);
    EXPECT_EQ(stored(1), status(0, 1, 0));
    EXPECT_EQ(doc_modified, 0);
    add(cat({status(0), text_item(3, "b")}));
    ASSERT_EQ(insert_sentence(2), 1);
    EXPECT_EQ(sentence_count, 3);
    EXPECT_EQ(doc_modified, 1);
    EXPECT_EQ(stored(2), status(0, 1, 0));
    EXPECT_EQ(stored(3), cat({status(0), text_item(3, "b")}));
    EXPECT_EQ(insert_sentence(9), -1);
    EXPECT_EQ(box_record_count(), 0);
    EXPECT_EQ(scrolls, 2);

    // Only the counter is raised, so the limit is tested without filling the store, which still
    // holds 3.
    sentence_count = store_sentence_limit;
    EXPECT_EQ(append_sentence(), -1);
    EXPECT_EQ(last_box(), "原文が多過ぎます。");
    EXPECT_EQ(fil_sentence_count(), 3);
    set_sentence_scroll_hook(nullptr);
}

}  // namespace
