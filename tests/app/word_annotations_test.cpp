/*
 * Builds one translated sentence byte by byte in the shared sentence cache and runs the word
 * annotation routines on it. The fixture keeps the source and output word records as strings, and
 * load packs them with the status and the two texts behind a 16-bit total length. Tests then look
 * words up, read their fields, replace output words and store choices, checking returned values or
 * the cache bytes. A test that alters the record strings has to call load again before the
 * routines can see the change.
 */
#include "app/word_annotations.h"

#include "app/sentence_cache.h"
#include "app/sentence_store.h"
#include "core/bytes.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace store_test;

// High byte first: 0x101 gives 01 01 and 7 gives 00 07. The braces build the string from two
// characters, so a zero byte is kept.
std::string be16(int v) { return {(char)(v >> 8), (char)(v & 0xFF)}; }
std::string zstr(const std::string &s) { return s + std::string(1, '\0'); }

// A source word entry; candidates given as CP names, each with one number.
std::string sword(int index, int offset, int length, std::string codes, const std::string &genkei,
                  std::initializer_list<const char *> cps, int dicno)
{
    // The entry opens with flags, index, 16-bit offset, length and a zero byte; the codes follow
    // behind their own count.
    std::string e = be16(0x100 + index) + (char)index + be16(offset) + (char)length + '\0';
    e += (char)codes.size() + codes + "\x07\x08" + zstr(genkei) + zstr("");
    e += be16((int)cps.size());
    // The 01 after each name counts its numbers, and the one number takes four bytes. The explicit
    // length 4 is needed because the literal starts with zero bytes.
    for (const char *cp : cps)
        e += zstr(cp) + '\x01' + std::string("\0\0\0\x2A", 4);
    // Eight bytes close the entry: the dictionary number and seven of padding.
    e += (char)dicno + std::string(7, '\x55');
    return e;
}

std::string tword(int index, int position, int length, std::string sources,
                  const std::string &genkei)
{
    // Layout: flags, index, 16-bit position, length, three single bytes read as INFL, KOFFSET and
    // KLEN, the counted source indexes, the HINSI byte and the base form.
    std::string e = be16(0x200 + index) + (char)index + be16(position) + (char)length;
    e += std::string("\x03\x01\x02", 3) + (char)sources.size() + sources + '\x11' + zstr(genkei);
    return e;
}

// "I like tea." translated as "私は茶が好きだ" (UTF-8 here; the bytes are
// what the tests compare, positions are those of the Shift-JIS text).
class WordAnnotationsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        gk = sword(1, 0, 1, "\x05", "I", {"CP_I"}, 2) + sword(2, 2, 4, "", "like", {}, 3) +
             sword(3, 7, 3, "\x01\x09", "tea", {"CP_TEA", "CP_TEA2"}, 1);
        // The spans cover the ten bytes of AABBCCCCDD without gaps: 0-1, 2-3, 4-7 and 8-9. Output
        // word 2 names no source word, while source word 3 is named by output words 3 and 4.
        yk = tword(1, 0, 2, "\x01", "AA") + tword(2, 2, 2, "", "BB") +
             tword(3, 4, 4, "\x03", "CCCC") + tword(4, 8, 2, std::string("\x02\x03", 2), "DD");
        load({});
    }
    void load(std::initializer_list<Bytes> extra)
    {
        Bytes items = cat({status(flag_translated), text_item(tag_genbun, "I like tea."),
                           text_item(tag_yakubun, "AABBCCCCDD"), item(tag_gkeitai, gk),
                           item(tag_ykeitai, yk)});
        for (const Bytes &b : extra)
            items.insert(items.end(), b.begin(), b.end());
        // The stored length leaves out its own two bytes, which is why the items start at offset
        // 2.
        put_be16((int)items.size(), sentence_cache.bytes);
        std::memcpy(sentence_cache.bytes + 2, items.data(), items.size());
        // Cleared so that a test sees only the change it makes itself.
        cache_dirty = 0;
    }
    static std::string target()
    {
        char buf[600];
        EXPECT_EQ(cget_ttext(buf, sizeof buf), 1);
        return buf;
    }
    std::string gk, yk;
};

TEST_F(WordAnnotationsTest, FindsWordsByOffsetButNotOnBlanks)
{
    int off = -1, len = -1;
    // Offset 3 lies inside "like", which covers 2 to 5; the result is the word's index, and the
    // outputs give its start and length.
    EXPECT_EQ(find_sword_at(3, &off, &len), 2);
    EXPECT_EQ(off, 2);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(find_sword_at(1, nullptr, nullptr), -1);  // the blank after "I"
    EXPECT_EQ(find_sword_at(10, nullptr, nullptr), -1);
    EXPECT_EQ(find_tword_at(7, &off, &len), 3);
    EXPECT_EQ(off, 4);
    EXPECT_EQ(len, 4);
}

TEST_F(WordAnnotationsTest, ReadsFieldsByName)
{
    unsigned char out[64];
    struct Case {
        int word;
        const char *name;
        int result;
        std::string value;
    } source[] = {
        {1, "FLAG", 1, be16(0x101)},   {3, "OFFSET", 1, be16(7)},
        {1, "HINSI", 1, "\x05"},       {2, "HINSI", 1, "\xFF"},  // no codes
        {3, "GENKEI", 1, zstr("tea")}, {3, "CPNAME", 1, zstr("CP_TEA")},
        {2, "CPNAME", -1, ""},         {3, "DICNO", 1, "\x01"},
        {3, "hinsi", -1, ""},          {3, "HINS", -1, ""},
        {9, "FLAG", -1, ""},
    };
    // Only as many bytes as the expected value holds are compared. Field names must match exactly,
    // so "hinsi" and "HINS" both fail.
    for (const Case &c : source) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(get_sword_field(c.word, c.name, out, sizeof out), c.result);
        if (c.result == 1) {
            EXPECT_EQ(std::string((char *)out, c.value.size()), c.value);
        }
    }
    // GKEITAI comes back with its count in front: 02 02 03 means two source words, 2 and 3.
    Case target_cases[] = {
        {3, "INFL", 1, "\x03"},  {3, "KOFFSET", 1, "\x01"},
        {3, "KLEN", 1, "\x02"},  {4, "GKEITAI", 1, std::string("\x02\x02\x03", 3)},
        {4, "HINSI", 1, "\x11"}, {4, "GENKEI", 1, zstr("DD")},
        {2, "OFFSET", -1, ""},   {1, "FLAG", 1, be16(0x201)},
    };
    for (const Case &c : target_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(get_tword_field(c.word, c.name, out, sizeof out), c.result);
        if (c.result == 1) {
            EXPECT_EQ(std::string((char *)out, c.value.size()), c.value);
        }
    }
    EXPECT_EQ(get_sword_field(3, "GENKEI", out, 3), -1);  // no room for the NUL
    unsigned char list[256];
    // The reverse lookup has the same form: two output words, 3 and 4, name source word 3.
    ASSERT_EQ(get_sword_twords(3, list), 1);
    EXPECT_EQ(std::string((char *)list, 3), std::string("\x02\x03\x04", 3));
}

TEST_F(WordAnnotationsTest, DamagedOrMissingItemsReadAsAbsent)
{
    unsigned char out[64];
    // Cut the last source entry's dictionary number and padding off.
    gk.resize(gk.size() - 5);
    // Five of the eight closing bytes are gone, so the number byte itself is still there. DICNO
    // must fail because the entry is no longer whole, while word 1 before it stays readable.
    load({});
    EXPECT_EQ(get_sword_field(3, "DICNO", out, sizeof out), -1);
    EXPECT_EQ(get_sword_field(1, "FLAG", out, sizeof out), 1);
    // An output word whose source list runs past the item.
    yk = yk.substr(0, yk.size() - 7);
    // Word 4's entry has 16 bytes; the 9 that are left end just before its source count. That
    // spoils the search for words made from source word 3, although output word 3 is itself whole.
    load({});
    EXPECT_EQ(get_sword_twords(3, out), -1);
    EXPECT_EQ(set_tword_text(4, "E"), -1);
    put_be16(0, sentence_cache.bytes);
    EXPECT_EQ(find_sword_at(0, nullptr, nullptr), -1);
    EXPECT_EQ(find_tword_at(0, nullptr, nullptr), -1);
    EXPECT_EQ(set_tword_text(1, "x"), -1);
}

TEST_F(WordAnnotationsTest, ReplacingAnOutputWordMovesTheLaterOnes)
{
    // CCCC at 4 becomes XX, so word 4 moves from 8 to 6 and words 1 and 2 keep their places.
    ASSERT_EQ(set_tword_text(3, "XX"), 1);  // 2 bytes shorter
    EXPECT_EQ(target(), "AABBXXDD");
    int pos, len;
    EXPECT_EQ(find_tword_at(2, &pos, &len), 2);  // earlier words stay
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(find_tword_at(4, &pos, &len), 3);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(find_tword_at(6, &pos, &len), 4);
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(cache_dirty, 1);
    EXPECT_EQ(cget_flags(), (uint32_t)flag_translated);
    // No text: the span goes; an empty word then receives a text in place.
    ASSERT_EQ(set_tword_text(3, nullptr), 1);
    // Word 3 now has length 0 at position 4 but keeps its record, which lets the next call insert
    // YYY there and push word 4 to 7.
    EXPECT_EQ(target(), "AABBDD");
    ASSERT_EQ(set_tword_text(3, "YYY"), 1);
    EXPECT_EQ(target(), "AABBYYYDD");
    EXPECT_EQ(find_tword_at(8, &pos, &len), 4);
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(set_tword_text(9, "Z"), -1);
}

TEST_F(WordAnnotationsTest, ARebuildThatWouldOverflowFailsAndChangesNothing)
{
    // Output words whose records fill more than the work area.
    std::string small = yk;
    yk.clear();
    for (int i = 1; i <= 200; ++i)
        yk += tword(i, 0, 0, "", std::string(15, 'g'));
    load({});
    // The whole cache is copied, not just the used part, so a partial write anywhere in it would
    // show. The 200 records take 27 bytes each, 5400 in all.
    Bytes before(sentence_cache.bytes, sentence_cache.bytes + sentence_cache_size);
    EXPECT_EQ(set_tword_text(1, "A"), -1);
    EXPECT_EQ(Bytes(sentence_cache.bytes, sentence_cache.bytes + sentence_cache_size), before);
    yk = small;
    load({});
    std::string huge(4000, 'x');
    // One text of 4000 bytes still fits; a second entry of that size beside it does not and is
    // refused.
    EXPECT_EQ(set_choice_text(0, huge.c_str(), 0, nullptr), 1);
    EXPECT_EQ(set_choice_text(7, huge.c_str(), 0, nullptr), -1);
}

TEST_F(WordAnnotationsTest, ChoicesKeepOneEntryPerWord)
{
    char buf[64];
    unsigned char code;
    EXPECT_EQ(get_choice_text(2, buf, sizeof buf), 0);
    ASSERT_EQ(set_choice_text(2, "好く", 1, "CP_LIKE"), 1);
    // The names are passed as one run of NUL-terminated strings, and the count 2 tells where the
    // run ends.
    ASSERT_EQ(set_choice_text(7, "お茶", 2, "CP_TEA\0CP_TEA2"), 1);
    EXPECT_EQ(cget_flags() & flag_word_choices, (uint32_t)flag_word_choices);
    ASSERT_EQ(set_choice_text(2, "愛する", 0, nullptr), 1);
    const unsigned char *m = cget_item(tag_hint_m);
    ASSERT_NE(m, nullptr);
    // An item's length counts its own two bytes and the tag, so the body is three bytes shorter
    // and starts at offset 3.
    std::string body((const char *)m + 3, get_be16(m) - 3);
    // Word 7's entry is kept unchanged and now stands before word 2's.
    std::string first =
        be16(1) + be16(7) + be16(2) + zstr("CP_TEA") + zstr("CP_TEA2") + zstr("お茶");
    // A choice given without names is stored as one empty name, so its count is 1 and not 0.
    std::string second = be16(1) + be16(2) + be16(1) + zstr("") + zstr("愛する");
    EXPECT_EQ(body, first + second);
    ASSERT_EQ(get_choice_text(2, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "愛する");
    // Removing the last entries leaves an empty item and the flag set.
    load({});
    ASSERT_EQ(set_choice_text(2, "好く", 0, nullptr), 1);
    // Takes the choice flag out again, so the check below proves that removing a choice sets it.
    // The flags lie behind the 2-byte total length and the 3-byte head of the status item.
    put_be32(flag_translated, sentence_cache.bytes + 2 + 3);
    ASSERT_EQ(set_choice_text(2, nullptr, 0, nullptr), 1);
    m = cget_item(tag_hint_m);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(get_be16(m), 3);
    EXPECT_EQ(cget_flags() & flag_word_choices, (uint32_t)flag_word_choices);
    EXPECT_EQ(get_choice_text(2, buf, sizeof buf), 0);

    ASSERT_EQ(set_choice_pos(7, 5), 1);
    ASSERT_EQ(set_choice_pos(7, 3), 1);
    ASSERT_EQ(set_choice_pos(2, 1), 1);
    ASSERT_EQ(get_choice_pos(7, &code), 1);
    EXPECT_EQ(code, 3);
    const unsigned char *g = cget_item(tag_hint_g);
    // Three calls leave two entries of five bytes, since the second call for word 7 replaced its
    // first.
    EXPECT_EQ(get_be16(g), 3 + 10);
    // A code of -1 removes word 7's entry and leaves word 2's alone.
    ASSERT_EQ(set_choice_pos(7, -1), 1);
    EXPECT_EQ(get_choice_pos(7, &code), 0);
    EXPECT_EQ(get_choice_pos(2, &code), 1);
    EXPECT_EQ(code, 1);
}

}  // namespace
