/*
 * Tests how bilingual documents are written to and read from a byte stream, comparing exact bytes.
 * A file is a run of frames, the first holding header items and the later ones a sentence apiece.
 * The helpers build such frames by hand, push them through fil_load and fil_save, and look at the
 * result in the sentence store and its header slots. Both are shared state that a load replaces,
 * so a test that compares before and after must take its copies first. Message boxes are recorded
 * rather than watched, which lets the tests check the wording shown for a damaged or refused file.
 */
#include "app/bilingual_file.h"

#include "app/sentence_cache.h"
#include "app/sentence_store.h"
#include "core/bytes.h"
#include "lexicon/db/dic_file.h"
#include "store_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace store_test;

// Wraps content in its length, written big-endian before and after it. The length counts both of
// its own words, so 9 bytes of content give 13 at each end and an empty frame is 0, 4, 0, 4.
Bytes frame(const Bytes &content)
{
    Bytes f(2);
    put_be16((int)content.size() + 4, f.data());
    f.insert(f.end(), content.begin(), content.end());
    f.push_back(f[0]);
    f.push_back(f[1]);
    return f;
}

// Builds the identifying header item: 31 bytes of payload behind a 3-byte item head, 34 in all.
// The tag must have at least 17 characters, since exactly 17 are copied without a terminator. The
// version follows at payload offset 17, which is offset 20 of the item and 22 of a file that
// starts with this frame.
Bytes file_header(const char *tag = "QUELM2-FILE-PC-EJ", int version = 1)
{
    std::string p(31, '\0');
    std::memcpy(p.data(), tag, 17);
    put_be16(version, p.data() + 17);
    put_be16(1, p.data() + 19);
    put_be32(1000, p.data() + 21);
    put_be32(2000, p.data() + 25);
    return item(0, p);
}

class BilingualFileTest : public StoreTest {
  protected:
    std::string path(const char *name) const { return dir_ + "/" + name; }
    // Writes the bytes to a real file and opens it for reading; the caller closes the stream.
    FILE *open_bytes(const Bytes &b, const char *name = "in.EJ")
    {
        std::string p = path(name);
        // The temporary stream is destroyed at the end of this statement, so the bytes are flushed
        // before fopen reads the file.
        std::ofstream(p, std::ios::binary).write((const char *)b.data(), (std::streamsize)b.size());
        return std::fopen(p.c_str(), "rb");
    }
    // Loads from a stream over the bytes (not empty).
    int load(const Bytes &b)
    {
        // fmemopen takes a writable buffer and reads from it directly, so the copy has to live
        // until the stream is closed.
        Bytes copy = b;
        FILE *f = fmemopen(copy.data(), copy.size(), "rb");
        int r = fil_load(f);
        std::fclose(f);
        return r;
    }
    // Saves sentences first to last into memory and returns the bytes; the result of fil_save, the
    // number of sentences written, goes to r when it is given.
    Bytes save(int first, int last, int *r = nullptr)
    {
        char *mem = nullptr;
        size_t size = 0;
        FILE *f = open_memstream(&mem, &size);
        int got = fil_save(f, first, last);
        // Closing the stream brings mem and size up to date, so it must come before they are read.
        // The buffer then belongs to the caller, hence the free below.
        std::fclose(f);
        if (r)
            *r = got;
        Bytes out(mem, mem + size);
        std::free(mem);
        return out;
    }
    void append(const Bytes &rec)
    {
        Bytes d = rec;
        StoreRequest req = {1, store_append, 0, (int32_t)d.size(), 0, nullptr, d.data()};
        ASSERT_GE(fil_request(req), 0);
    }
    // Reads back sentence n, counted from 1, with its items as stored. A failed request and an
    // empty record both come back as empty bytes.
    Bytes stored(int n)
    {
        Bytes tags = all_tags(), out(16384);
        StoreRequest req = {0, 0, n, 16384, 128, tags.data(), out.data()};
        int r = fil_request(req);
        return r > 0 ? Bytes(out.begin(), out.begin() + r) : Bytes();
    }
    // Reads a header item with its 3-byte head from the slot numbered by its tag. The last
    // argument of fil_mng is 0 to read; the tests below pass 1 to write.
    Bytes header_slot(int slot)
    {
        unsigned char buf[8192];
        int r = fil_mng(slot, buf, sizeof buf, 0);
        return r > 0 ? Bytes(buf, buf + r) : Bytes();
    }
    // A document of two sentences to load over.
    Bytes document()
    {
        return cat({frame(cat({file_header(), item(51, std::string(9, '\0'))})),
                    frame(cat({status(0x02, 1, 0), text_item(3, "One."), text_item(4, "一。"),
                               item(5, "gk"), item(8, "yk"), item(103, "g")})),
                    frame(cat({status(0), text_item(3, "Two.")}))});
    }
};

TEST_F(BilingualFileTest, ANewDocumentIsSavedByteForByte)
{
    TranslationEnvironment env = {};
    std::strcpy(env.dic_path[0], "/d/user1");
    std::strcpy(env.dic_path[2], "/d/u3");
    std::strcpy(env.ptn_path, "/p/a.PTN");
    env.style = 1;
    env.imperative = 2;
    ASSERT_EQ(new_document_store(), 1);
    ASSERT_EQ(save_dic_info(env), 1);
    ASSERT_EQ(save_trans_ctl(env), 1);
    // The header is taken from the store because the test knows its two 32-bit fields at 24 and 28
    // to be equal, but not their value.
    Bytes hdr = header_slot(0);
    ASSERT_EQ(hdr.size(), 34u);
    EXPECT_EQ(std::string(hdr.begin() + 3, hdr.begin() + 20), "QUELM2-FILE-PC-EJ");
    EXPECT_EQ(get_be32(hdr.data() + 24), get_be32(hdr.data() + 28));

    // The paths fill slots 0 and 2, so item 52 starts with 5 (bits 0 and 2) and the count 2, then
    // the zero-terminated paths: 2 + 9 + 6 = 17 bytes. The second frame is the one sentence of a
    // new document, 9 bytes of status and no text.
    Bytes want = cat({frame(cat({hdr, Bytes{0, 12, 51, 0, 0, 0, 2, 0, 1, 0, 0, 2},
                                 item(52, std::string("\x05\x02/d/user1\0/d/u3\0", 17)),
                                 item(66, std::string("\x01\x01/p/a.PTN\0", 11))})),
                      Bytes{0, 13, 0, 9, 0, 0, 0, 0, 0, 1, 0, 0, 13}});
    int r = 0;
    EXPECT_EQ(save(1, sentence_count, &r), want);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(want[5], 'Q');
    EXPECT_EQ(get_be16(want.data() + 22), 1);
}

TEST_F(BilingualFileTest, EverythingButTag30SurvivesASaveAndLoad)
{
    Bytes s1 = cat({status(0x82, 2, 1), item(2, "t"), text_item(3, "Hello."),
                    text_item(4, "こんにちは。"), item(5, std::string(300, 'g')),
                    item(8, std::string(2000, 'y')), item(103, "g"), item(109, "m")});
    ASSERT_EQ(fil_new(), 0);
    // The extra item is appended to the store but left out of s1, so the comparison with s1 after
    // the load shows that the save dropped it.
    append(cat({s1, item(30, "scratch")}));
    append(status(0));
    append(cat({status(0), text_item(3, std::string(9000, 'x'))}));
    TranslationEnvironment env = {};
    env.you = 1;
    save_trans_ctl(env);
    // Taken before fil_new and the load replace the header.
    Bytes header = cat({header_slot(0), header_slot(51)});
    int r = 0;
    Bytes file = save(1, 3, &r);
    ASSERT_EQ(r, 3);

    ASSERT_EQ(fil_new(), 0);
    EXPECT_EQ(load(file), 3);
    EXPECT_EQ(fil_sentence_count(), 3);
    EXPECT_EQ(stored(1), s1);
    EXPECT_EQ(stored(2), status(0));
    EXPECT_EQ(stored(3), cat({status(0), text_item(3, std::string(9000, 'x'))}));
    EXPECT_EQ(cat({header_slot(0), header_slot(51)}), header);
    // Saving what was loaded gives the same bytes, so a round trip adds and reorders nothing.
    EXPECT_EQ(save(1, 3), file);
    EXPECT_EQ(box_record_count(), 0);

    // A range past the end stops at the last sentence.
    Bytes part = save(2, 9, &r);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(load(part), 2);
    // Loaded sentences are numbered from 1 again: the old sentence 2, a bare status, is now the
    // first.
    EXPECT_EQ(stored(1), status(0));
}

TEST_F(BilingualFileTest, HeadersAreRecognisedOrRefused)
{
    Bytes body = frame(cat({status(0), text_item(3, "a")}));
    auto with_header = [&](const char *tag, int version) {
        return cat({frame(file_header(tag, version)), body});
    };
    const Bytes current = with_header("QUELM2-FILE-PC-EJ", 1);
    // A check of -2 means a bilingual file that can't be used here and comes with a message; -1
    // means some other kind of file and stays silent. The older tag loads although it ends in JE,
    // so the ending alone doesn't decide the direction. The tag case stops at 23 bytes: 2 of frame
    // length, 3 of item head, 17 of tag and half of the version.
    struct Case {
        const char *what;
        Bytes file;
        int check, load;
        std::string box;
    } cases[] = {
        {"current tag", current, 0, 1, ""},
        {"older tag", with_header("QUELM2-TAIYAKU-JE", 1), 0, 1, ""},
        {"the other direction's file", with_header("QUELM2-FILE-PC-JE", 1), -2, load_refused,
         "JE用の対訳ファイルです。"},
        {"another version", with_header("QUELM2-FILE-PC-EJ", 2), -2, load_refused,
         "対訳ファイルのバージョンが違います。"},
        {"plain text",
         Bytes{'H', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '.', '\n', 'A',
               'n', 'd', ' ', 'm', 'o', 'r', 'e', ' ', 't', 'e', 'x', 't', '.',  '\n'},
         -1, load_not_bilingual, ""},
        {"too short to hold a header", Bytes{0, 9, 0}, -1, load_not_bilingual, ""},
        {"tag without its version", Bytes(current.begin(), current.begin() + 23), -1,
         load_not_bilingual, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        box_reset();
        box_set_echo(0);
        FILE *f = open_bytes(c.file);
        EXPECT_EQ(fil_check_header(f), c.check);
        // The check must leave the stream at its start, because fil_load reads the same stream
        // next.
        EXPECT_EQ(std::ftell(f), 0);
        EXPECT_EQ(last_box(), c.box);
        EXPECT_EQ(fil_load(f), c.load);
        std::fclose(f);
    }
}

// A damaged header refuses the file and keeps the document; damaged or
// cut-short sentence frames load the complete frames before them and say
// what was left out.
TEST_F(BilingualFileTest, ADamagedFileLoadsItsCompleteFramesAndSaysWhatWasDropped)
{
    const Bytes hdr = frame(file_header());
    const Bytes good = frame(cat({status(0), text_item(3, "a")}));
    Bytes long_len = good;
    put_be16(40000, long_len.data());
    Bytes mismatch = good;
    // Changes just the closing length word. The case below expects the sentence to load without a
    // message, so the opening word is the one that counts.
    mismatch.back() ^= 1;
    // The item claims 50 bytes where 5 are left in the frame.
    Bytes item_past = frame(cat({status(0), Bytes{0, 50, 3, 'a', 0}}));
    // One byte over the limit: 16385 bytes of content against 16384. The length words agree (16385
    // + 4 = 16389), so the size is the sole reason to stop.
    Bytes huge(2 + 16385 + 2, 0);
    put_be16(16389, huge.data());
    put_be16(16389, huge.data() + 16387);
    // An item length of 0 would not move a reader forward, so it has to be treated as damage.
    const Bytes zero_item = frame(cat({status(0), Bytes{0, 0, 3}}));
    // Two bytes left over are too few for even an item head of 3.
    const Bytes after_items = frame(cat({status(0), Bytes{0, 3}}));
    // item adds no terminator, so the text ends at the c without a zero byte.
    const Bytes no_end = frame(cat({status(0), item(3, "abc")}));
    const Bytes high_tag = frame(item(200, "x"));
    // Loading stops at the first bad frame and doesn't look for a later good one. dropped
    // therefore runs from the start of the bad frame to the end of the file: with a length word of
    // 2 followed by a good frame, it is 2 plus the whole good frame.
    struct Case {
        const char *what;
        Bytes file;
        int want;      // sentences loaded, or the refusal
        long dropped;  // bytes left out (-1: nothing, no message)
    } cases[] = {
        {"header frame of length 4", cat({Bytes{0, 4}, file_header(), good}), load_damaged, -1},
        {"header frame only partly there", Bytes(hdr.begin(), hdr.end() - 1), load_damaged, -1},
        {"header tag above 99", cat({frame(cat({file_header(), item(120, "x")})), good}),
         load_damaged, -1},
        {"header tag twice", cat({frame(cat({file_header(), item(51, "x"), item(51, "y")})), good}),
         load_damaged, -1},
        {"length words disagree", cat({hdr, mismatch}), 1, -1},
        {"last frame cut short", cat({hdr, good, Bytes(good.begin(), good.end() - 3)}), 1,
         (long)good.size() - 3},
        {"a lone byte after the last frame", cat({hdr, good, Bytes{0}}), 1, 1},
        {"length word past the file", cat({hdr, good, long_len}), 1, (long)long_len.size()},
        {"frame over the record limit", cat({hdr, huge}), 0, (long)huge.size()},
        {"length word below 4", cat({hdr, good, Bytes{0, 2}, good}), 1, 2 + (long)good.size()},
        {"item past its frame", cat({hdr, item_past, good}), 0,
         (long)(item_past.size() + good.size())},
        {"item of length 0", cat({hdr, good, zero_item}), 1, (long)zero_item.size()},
        {"bytes after the last item", cat({hdr, after_items}), 0, (long)after_items.size()},
        {"source text without its end", cat({hdr, no_end}), 0, (long)no_end.size()},
        {"sentence tag above 127", cat({hdr, good, high_tag}), 1, (long)high_tag.size()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts over the same two sentences, so a refusal can be told from a load that
        // emptied the store.
        ASSERT_EQ(fil_new(), 0);
        ASSERT_EQ(load(document()), 2);
        Bytes before = stored(1), header = header_slot(51);
        box_reset();
        box_set_echo(0);
        EXPECT_EQ(load(c.file), c.want);
        if (c.want < 0) {
            EXPECT_EQ(box_record_count(), 0);
            EXPECT_EQ(fil_sentence_count(), 2);
            EXPECT_EQ(stored(1), before);
            EXPECT_EQ(header_slot(51), header);
            continue;
        }
        EXPECT_EQ(fil_sentence_count(), c.want);
        if (c.want > 0) {
            EXPECT_EQ(stored(1), cat({status(0), text_item(3, "a")}));
        }
        if (c.dropped < 0) {
            EXPECT_EQ(box_record_count(), 0);
            continue;
        }
        // The message names the sentence after the last one loaded. For the frame over the limit
        // that is sentence 1, with 0 loaded and 16389 bytes left out.
        char text[256];
        std::snprintf(text, sizeof text,
                      "対訳ファイルが%d文目で壊れています。\r\n"
                      "%d文を読み込み、残りの%ldバイトは読み込みませんでした。",
                      c.want + 1, c.want, c.dropped);
        EXPECT_EQ(last_box(), text);
    }
}

TEST_F(BilingualFileTest, EmptySentenceFramesAreSkipped)
{
    // A frame of length 4 is valid among the sentences but takes no number, so the one real
    // sentence is number 1. As the header frame, the same length is damage.
    Bytes file = cat(
        {frame(file_header()), frame({}), frame(cat({status(0), text_item(3, "a")})), frame({})});
    EXPECT_EQ(load(file), 1);
    EXPECT_EQ(fil_sentence_count(), 1);
    EXPECT_EQ(stored(1), cat({status(0), text_item(3, "a")}));
}

TEST_F(BilingualFileTest, MangledFilesNeverCorruptTheStore)
{
    const Bytes good = document();
    // Every proper prefix of the document, from 1 byte because load can't take an empty stream,
    // and then the whole document with one byte at a time set to each of five edge values.
    std::vector<Bytes> variants;
    for (size_t n = 1; n < good.size(); ++n)
        variants.emplace_back(good.begin(), good.begin() + n);
    for (size_t k = 0; k < good.size(); ++k)
        for (unsigned char v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            Bytes b = good;
            b[k] = v;
            variants.push_back(b);
        }
    box_set_echo(0);
    for (const Bytes &b : variants) {
        ASSERT_EQ(fil_new(), 0);
        ASSERT_EQ(load(good), 2);
        Bytes before = stored(2);
        int r = load(b);
        // A result of 0 is not a refusal: the document was replaced by an empty one, and saving
        // the range 1 to 0 must still give a file that loads as 0 sentences.
        if (r < 0) {
            ASSERT_EQ(fil_sentence_count(), 2);
            ASSERT_EQ(stored(2), before);
            continue;
        }
        // What loads saves and loads again to the same document.
        ASSERT_EQ(fil_sentence_count(), r);
        // Copied out now, since loading the saved bytes below replaces the store.
        std::vector<Bytes> sentences;
        for (int n = 1; n <= r; ++n)
            sentences.push_back(stored(n));
        int saved = 0;
        Bytes again = save(1, r, &saved);
        ASSERT_EQ(saved, r);
        ASSERT_EQ(load(again), r);
        for (int n = 1; n <= r; ++n)
            ASSERT_EQ(stored(n), sentences[n - 1]);
    }
}

TEST_F(BilingualFileTest, TranslationSettingsGoThroughTheHeader)
{
    // Values out of range are stored as 0, field by field: style 2 and you 5 become 0 while
    // imperative 2 beside them is kept, and imperative 7 becomes 0.
    struct Case {
        int style, you, imperative;
        Bytes want;  // style, you and imperative bytes as stored
        int back_style, back_you, back_imperative;
    } cases[] = {
        {0, 0, 0, {0, 0, 0}, 0, 0, 0},
        {1, 1, 1, {1, 1, 1}, 1, 1, 1},
        {2, 5, 2, {0, 0, 2}, 0, 0, 2},
        {1, 0, 7, {1, 0, 0}, 1, 0, 0},
    };
    for (const Case &c : cases) {
        TranslationEnvironment env = {};
        env.style = c.style;
        env.you = c.you;
        env.imperative = c.imperative;
        ASSERT_EQ(save_trans_ctl(env), 1);
        Bytes it = header_slot(51);
        ASSERT_EQ(it.size(), 12u);
        EXPECT_EQ(get_be32(it.data() + 3), 2u);
        EXPECT_EQ((Bytes{it[8], it[10], it[11]}), c.want);
        TranslationEnvironment back = {};
        // A value no case expects, so the check below fails if the load leaves style untouched.
        back.style = 9;
        ASSERT_EQ(load_trans_ctl(back), 1);
        EXPECT_EQ(back.style, c.back_style);
        EXPECT_EQ(back.you, c.back_you);
        EXPECT_EQ(back.imperative, c.back_imperative);
    }
    fil_mng_reset();
    TranslationEnvironment kept = {};
    kept.style = 1;
    EXPECT_EQ(load_trans_ctl(kept), 1);  // no item: the settings stay
    EXPECT_EQ(kept.style, 1);
    // The size is right, 3 + 9 = 12 bytes, but the tag is 52 and the 32-bit word at offset 3 is 0
    // instead of 2. The slot accepts the item; the fault shows when load_trans_ctl reads it.
    Bytes wrong = item(52, std::string(9, '\0'));
    ASSERT_GT(fil_mng(51, wrong.data(), (int)wrong.size(), 1), 0);
    EXPECT_EQ(load_trans_ctl(kept), -1);
    EXPECT_EQ(last_box(), "fil_mng error");
}

TEST_F(BilingualFileTest, DictionaryPathsAreCheckedAsTheyAreLoaded)
{
    std::string user = path("user1"), missing = path("gone"), basic = path("basic"),
                ptn = path("p.PTN");
    ASSERT_EQ(create_user_dict(user.c_str()), 1);
    ASSERT_EQ(create_dictionary(basic.c_str(), "EJ", '1', 101), 1);
    std::ofstream(ptn) << "x";
    TranslationEnvironment env = {};
    std::strcpy(env.dic_path[0], user.c_str());
    std::strcpy(env.dic_path[1], missing.c_str());
    std::strcpy(env.dic_path[2], basic.c_str());
    std::strcpy(env.ptn_path, ptn.c_str());
    // Saving doesn't check the paths: it succeeds with a file that isn't there and with a
    // dictionary of the wrong kind. Both are found on loading.
    ASSERT_EQ(save_dic_info(env), 1);

    TranslationEnvironment back = {};
    // A path that can't be used is emptied and reported, but the load still succeeds and keeps the
    // others. The message counts from 1, so dic_path[1] is dictionary 2.
    ASSERT_EQ(load_dic_info(back), 1);
    EXPECT_STREQ(back.dic_path[0], user.c_str());
    EXPECT_STREQ(back.dic_path[1], "");
    EXPECT_STREQ(back.dic_path[2], "");
    EXPECT_STREQ(back.ptn_path, ptn.c_str());
    ASSERT_EQ(box_record_count(), 2);
    EXPECT_EQ(std::string(box_record(0)->text),
              "辞書２(" + missing + ")がオープンできませんでした。");
    EXPECT_EQ(std::string(box_record(1)->text),
              basic + "はユーザ辞書でも専門用語辞書でもありません。");

    // The header still holds the pattern path, so the next load finds the file gone. The two
    // dictionaries are reported again as well; the pattern file is checked after them, which makes
    // its message the last.
    std::remove(ptn.c_str());
    box_reset();
    box_set_echo(0);
    ASSERT_EQ(load_dic_info(back), 1);
    EXPECT_STREQ(back.ptn_path, "");
    EXPECT_EQ(last_box(), "パターンファイル(" + ptn + ")がオープンできませんでした。");

    // Absent items empty every path; a damaged one leaves them alone.
    fil_mng_reset();
    // Unlike the translation settings, which stay as they are without their item, the paths still
    // set from the load before are cleared.
    ASSERT_EQ(load_dic_info(back), 1);
    EXPECT_STREQ(back.dic_path[0], "");
    std::strcpy(back.dic_path[0], "kept");
    // Announces one path but ends without its zero byte: 2 + 7 = 9 bytes.
    Bytes cut = item(52, std::string("\x01\x01/no/end", 9));
    ASSERT_GT(fil_mng(52, cut.data(), (int)cut.size(), 1), 0);
    EXPECT_EQ(load_dic_info(back), -1);
    EXPECT_EQ(last_box(), "fil_mng error");
    EXPECT_STREQ(back.dic_path[0], "kept");
}

}  // namespace
