/*
 * Exercises a store of numbered, tagged sentence records through fil_request, and through
 * add_cut_sentence, which also serves as the cutter's sink. The fixture packs requests and unpacks
 * results, so a test builds a record from items, stores it and compares the exact bytes that come
 * back. Sentences count from 1, and an insert or delete shifts the numbers after it, so the order
 * of writes in a test decides which record a number means.
 */
#include "app/sentence_store.h"

#include "cutter/sentcut.h"

#include "core/bytes.h"
#include "store_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace store_test;

class SentenceStoreTest : public StoreTest {
  protected:
    // Returns the store's result code: the stored size on success, 0 for a delete,
    // store_bad_number on refusal. The data is copied first because the request takes a pointer to
    // writable bytes and the caller's are const.
    int write(int op, int n, const Bytes &data, const Bytes &tags = {})
    {
        Bytes d = data;
        StoreRequest req = {1,           op,      n, (int32_t)d.size(), (int32_t)tags.size(),
                            tags.data(), d.data()};
        return fil_request(req);
    }
    int append(const Bytes &data) { return write(store_append, 0, data); }
    // Reads the listed tags of sentence n; the result code goes to *r.
    Bytes read(int n, const Bytes &tags, int *r = nullptr, int cap = 8192)
    {
        // Sixteen guard bytes follow the capacity that the request states, so a read that runs
        // past it changes a 0xEE and is noticed below.
        Bytes out(cap + 16, 0xEE);
        StoreRequest req = {0, 0, n, cap, (int32_t)tags.size(), tags.data(), out.data()};
        int got = fil_request(req);
        if (r)
            *r = got;
        for (size_t k = cap; k < out.size(); ++k)
            EXPECT_EQ(out[k], 0xEE) << "read wrote past its capacity";
        // A result of 0 gives empty bytes just as a failure does, so a test that must tell them
        // apart passes r.
        return got > 0 ? Bytes(out.begin(), out.begin() + got) : Bytes();
    }
};

TEST_F(SentenceStoreTest, ACutSentenceReadsBackByTag)
{
    // The sizes are 9 bytes of status item plus a text item of 3 header bytes, the text and its
    // NUL: 9 + 3 + 8 + 1 = 21 for "He runs.". A null text is stored as an empty one, hence 13.
    ASSERT_EQ(add_cut_sentence(0, 2, 3, "He runs."), 8 + 13);
    ASSERT_EQ(add_cut_sentence(0, 0, 0, nullptr), 13);
    ASSERT_EQ(add_cut_sentence(0, 300, -1, "x"), 14);
    EXPECT_EQ(fil_sentence_count(), 3);
    EXPECT_EQ(temp_store_state().content, 1);
    EXPECT_EQ(read(1, {0, 3}), cat({status(0, 2, 3), text_item(3, "He runs.")}));
    // Starts at a value other than the expected 0, so the check proves that the result was set. A
    // tag the sentence lacks is an empty read, not an error.
    int r = 1;
    EXPECT_EQ(read(1, {4}, &r), Bytes());
    EXPECT_EQ(r, 0);
    EXPECT_EQ(read(2, {0, 3}), cat({status(0), text_item(3, "")}));
    // The two small status values are held to one byte each: 300 becomes 255 and -1 becomes 0.
    EXPECT_EQ(read(3, {0}), status(0, 255, 0));
}

TEST_F(SentenceStoreTest, ReadsOfABadNumberShowTheBox)
{
    ASSERT_GT(append(status(0)), 0);
    ASSERT_GT(append(status(0)), 0);
    // With two sentences stored the valid numbers are 1 and 2, so these lie just below, just above
    // and far below the range. The box is reset each time so that the message seen belongs to this
    // n.
    for (int n : {0, 3, -5}) {
        box_reset();
        box_set_echo(0);
        int r = 0;
        read(n, {0}, &r);
        EXPECT_EQ(r, store_bad_number);
        EXPECT_EQ(last_box(), "fil_read1 error (no = " + std::to_string(n) + ",trn.end)");
    }
}

TEST_F(SentenceStoreTest, ReadsStopAtTheCallersCapacity)
{
    Bytes rec = cat({status(0), text_item(3, std::string(100, 'e')), text_item(4, "j")});
    ASSERT_EQ(append(rec), (int)rec.size());
    int r = 0;
    // The item of tag 3 takes 104 bytes and cannot fit in 50, and the whole read fails rather than
    // returning a part. Without that tag the answer is 9 + 5 = 14 bytes and fits.
    read(1, {0, 3, 4}, &r, 50);
    EXPECT_EQ(r, store_bad_number);
    EXPECT_EQ(read(1, {0, 4}, &r, 50), cat({status(0), text_item(4, "j")}));
}

TEST_F(SentenceStoreTest, UpdatesMergeByTheTagList)
{
    const Bytes translated = cat({status(2), text_item(3, "src"), text_item(4, "old"),
                                  item(5, "gk"), item(8, "yk"), item(103, "g")});
    // In the tag lists, a byte above 127 stands for 256 minus a tag and deletes that tag: 252
    // removes 4 and 153 removes 103. A plain tag takes the given item, or removes the stored one
    // if none is given. Stored tags that the list does not name stay.
    struct Case {
        const char *what;
        Bytes given, tags, want;
    } cases[] = {
        {"a result without target and word records deletes them",
         cat({status(0x82), text_item(3, "src"), item(103, "G")}),
         {0, 3, 103, 109, 2, 4, 5, 8, 252, 251, 248},
         cat({status(0x82), text_item(3, "src"), item(103, "G")})},
        {"a given tag the list does not name is ignored",
         cat({status(0), text_item(4, "new"), item(5, "x")}),
         {4},
         cat({status(2), text_item(3, "src"), text_item(4, "new"), item(5, "gk"), item(8, "yk"),
              item(103, "g")})},
        {"no given items deletes only the named tags",
         {},
         {252, 153},
         cat({status(2), text_item(3, "src"), item(5, "gk"), item(8, "yk")})},
        {"the status is replaced",
         status(7),
         {0},
         cat({status(7), text_item(3, "src"), text_item(4, "old"), item(5, "gk"), item(8, "yk"),
              item(103, "g")})},
        {"a named tag absent from the given items goes",
         {},
         {5, 8},
         cat({status(2), text_item(3, "src"), text_item(4, "old"), item(103, "g")})},
        {"given items out of order land in tag order",
         cat({item(50, "o"), item(2, "t")}),
         {2, 50},
         cat({status(2), item(2, "t"), text_item(3, "src"), text_item(4, "old"), item(5, "gk"),
              item(8, "yk"), item(50, "o"), item(103, "g")})},
        {"a second item of one tag and tag 127 are dropped",
         cat({item(4, "a"), item(4, "b"), item(127, "z")}),
         {4, 127},
         cat({status(2), text_item(3, "src"), item(4, "a"), item(5, "gk"), item(8, "yk"),
              item(103, "g")})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reopening empties the store, so sentence 1 is the untouched record in every case and no
        // merge builds on an earlier one.
        ASSERT_EQ(fil_tmp_open(), 0);
        ASSERT_GT(append(translated), 0);
        EXPECT_EQ(write(store_update, 1, c.given, c.tags), (int)c.want.size());
        EXPECT_EQ(read(1, all_tags()), c.want);
    }
    // One sentence is left from the last case, so number 2 does not exist. The next call names an
    // existing sentence, so its refusal is due to the unknown operation 7.
    EXPECT_EQ(write(store_update, 2, {}, {0}), store_bad_number);
    EXPECT_EQ(write(7, 1, {}, {0}), store_bad_number);
}

TEST_F(SentenceStoreTest, AMergedRecordIsHeldToTheRecordLimit)
{
    Bytes rec = cat({status(0), text_item(3, std::string(9000, 'e'))});
    ASSERT_GT(append(rec), 0);
    Bytes big = text_item(4, std::string(9000, 'j'));
    // Each part is accepted by itself, but merged they come to 9013 + 9004 = 18017 bytes. The
    // refusal must leave the old record whole; reading it back needs more than the default
    // capacity of 8192.
    EXPECT_EQ(write(store_update, 1, big, {4}), store_bad_number);
    EXPECT_EQ(read(1, all_tags(), nullptr, 16384), rec);
}

TEST_F(SentenceStoreTest, InsertAndDeleteRenumber)
{
    for (const char *t : {"a", "b", "c"})
        ASSERT_GT(add_cut_sentence(0, 0, 0, t), 0);
    // Joins the texts in number order, so one string shows both order and count. The 3 skips the
    // item header, and the NUL ends the text.
    auto texts = [&] {
        std::string s;
        for (int n = 1; n <= fil_sentence_count(); ++n) {
            Bytes r = read(n, {3});
            s += r.empty() ? std::string("-") : std::string((const char *)r.data() + 3);
        }
        return s;
    };
    // An insert goes before the sentence that has the number: "abc" becomes "xabc", then "xaybc",
    // then "xaybcz".
    EXPECT_EQ(write(store_insert, 1, text_item(3, "x")), 5);
    EXPECT_EQ(write(store_insert, 3, text_item(3, "y")), 5);
    EXPECT_EQ(write(store_insert, 6, text_item(3, "z")), 5);  // count + 1: an append
    EXPECT_EQ(texts(), "xaybcz");
    // Six sentences are stored, so 7 would append and 8 would leave a gap.
    EXPECT_EQ(write(store_insert, 8, text_item(3, "w")), store_bad_number);
    EXPECT_EQ(write(store_insert, 0, text_item(3, "w")), store_bad_number);
    // The higher number goes first: 3 is "y", and removing it leaves "x" at 1.
    EXPECT_EQ(write(store_delete, 3, {}), 0);
    EXPECT_EQ(write(store_delete, 1, {}), 0);
    EXPECT_EQ(texts(), "abcz");
    EXPECT_EQ(write(store_delete, 5, {}), store_bad_number);
    EXPECT_EQ(write(store_insert, 2, Bytes(store_record_limit + 1, 0)), store_bad_number);
    EXPECT_EQ(append(Bytes(store_record_limit + 1, 0)), store_bad_number);
    EXPECT_EQ(texts(), "abcz");
}

TEST_F(SentenceStoreTest, DeletingTheOnlySentenceLeavesItEmpty)
{
    ASSERT_GT(add_cut_sentence(0, 1, 0, "only"), 0);
    EXPECT_EQ(write(store_delete, 1, {}), 0);
    // The last sentence is emptied instead of removed, so the count stays 1 and number 1 can still
    // be read, with result 0.
    EXPECT_EQ(fil_sentence_count(), 1);
    int r = -1;
    EXPECT_EQ(read(1, all_tags(), &r), Bytes());
    EXPECT_EQ(r, 0);
}

TEST_F(SentenceStoreTest, AMaximalRecordIsStoredWhole)
{
    // The 9 is the status item and the 4 is the text item's header and NUL, which brings the
    // record to exactly the limit.
    Bytes rec = cat({status(0), text_item(3, std::string(store_record_limit - 9 - 4, 'm'))});
    ASSERT_EQ((int)rec.size(), store_record_limit);
    ASSERT_EQ(append(rec), store_record_limit);
    EXPECT_EQ(read(1, all_tags(), nullptr, store_record_limit), rec);
}

TEST_F(SentenceStoreTest, TheSentenceLimitHolds)
{
    Bytes rec = status(0);
    // Stops one short of the limit, so that "last" takes the highest number allowed.
    for (int n = 1; n < store_sentence_limit; ++n)
        ASSERT_EQ(append(rec), 9) << n;
    ASSERT_EQ(add_cut_sentence(0, 0, 0, "last"), 17);
    EXPECT_EQ(fil_sentence_count(), store_sentence_limit);
    EXPECT_EQ(append(rec), store_bad_number);
    EXPECT_EQ(write(store_insert, 1, rec), store_bad_number);
    EXPECT_EQ(read(store_sentence_limit, {3}), text_item(3, "last"));
    // A delete frees one place and the insert at the front fills it. "last" moves down one and
    // back up, so it ends at the same number.
    EXPECT_EQ(write(store_delete, 1, {}), 0);
    EXPECT_EQ(write(store_insert, 1, rec), 9);
    EXPECT_EQ(read(store_sentence_limit, {3}), text_item(3, "last"));
}

TEST_F(SentenceStoreTest, TheCutterAppendsItsPiecesThroughTheSink)
{
    // No settings file: the cutter opens no dictionaries.
    const char *old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    std::string keep = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    sentcut_set_sink(add_cut_sentence);
    std::string text = "One runs. Two walks.\n\n  Three sits.\n";
    FILE *f = fmemopen(text.data(), text.size(), "rb");
    int pieces = sentcut_file(f, 0, 40);
    std::fclose(f);
    // The sink and the environment outlive the test, so both are put back before the first
    // assertion that could leave it early.
    sentcut_set_sink(nullptr);
    if (old)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");

    ASSERT_EQ(pieces, 3);
    EXPECT_EQ(fil_sentence_count(), 3);
    const char *want[] = {"One runs.", "Two walks.", "Three sits."};
    for (int n = 1; n <= 3; ++n) {
        Bytes rec = read(n, all_tags());
        // 13 bytes is a status item with an empty text, which keeps the fixed offsets below inside
        // the record.
        ASSERT_GE(rec.size(), 13u);
        EXPECT_EQ(rec[2], tag_status);
        EXPECT_EQ(get_be32(rec.data() + 3), 0u);
        EXPECT_EQ(rec[11], tag_genbun);
        EXPECT_STREQ((const char *)rec.data() + 12, want[n - 1]);
    }
    EXPECT_EQ(read(3, {0})[8], 2);  // the blanks that led the third sentence
}

}  // namespace
