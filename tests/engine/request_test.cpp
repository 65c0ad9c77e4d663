// Request and result records: frames, item writers byte for byte, refusal of
// malformed records, the settings packet and the pass-through translation.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "builtins/gen_output.h"
#include "core/symbols.h"
#include "engine/lifecycle.h"
#include "engine/request.h"
#include "tests/analysis/tag_items.h"

namespace {

// The terminating NUL is part of the payload, so text("ab") is three bytes and text("") is one
// zero byte, not an empty payload.
Bytes text(const char *s)
{
    Bytes b(s, s + std::strlen(s));
    b.push_back(0);
    return b;
}

// The total counts the whole record: both 2-byte totals and every item with its head. An item of 6
// bytes gives 2 + 6 + 2 = 10, and no items at all give the smallest record, {0, 4, 0, 4}.
Bytes record(const std::vector<Bytes> &items)
{
    int total = 4;
    for (const Bytes &i : items)
        total += static_cast<int>(i.size());
    Bytes r;
    r.push_back(static_cast<unsigned char>(total >> 8));
    r.push_back(static_cast<unsigned char>(total));
    for (const Bytes &i : items)
        for (unsigned char c : i)
            r.push_back(c);
    // The same total again, high byte first. The record checks compare it with the leading one, so
    // a change in length has to update both ends.
    r.push_back(static_cast<unsigned char>(total >> 8));
    r.push_back(static_cast<unsigned char>(total));
    return r;
}

// The payload is nine bytes: the flags as four bytes, high byte first, then one byte for each of
// the other arguments in order. With the 3-byte item head in front, the flags start at item offset
// 3, genre is at 7 and style at 8.
Bytes trans_ctl(std::uint32_t flags, int genre, int style, int voice, int you, int imp)
{
    return item(TAG_TRANS_CTL,
                {static_cast<unsigned char>(flags >> 24), static_cast<unsigned char>(flags >> 16),
                 static_cast<unsigned char>(flags >> 8), static_cast<unsigned char>(flags),
                 static_cast<unsigned char>(genre), static_cast<unsigned char>(style),
                 static_cast<unsigned char>(voice), static_cast<unsigned char>(you),
                 static_cast<unsigned char>(imp)});
}

int u16(const unsigned char *p) { return (p[0] << 8) | p[1]; }

std::uint32_t u32(const unsigned char *p)
{
    // The first byte is widened before its shift because a byte of 0x80 or more moved up by 24
    // would not fit a signed int. The other shifts stay below that limit.
    return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The items of a record as (tag, payload) in order.
std::vector<std::pair<int, Bytes>> items_of(const unsigned char *rec)
{
    std::vector<std::pair<int, Bytes>> out;
    int total = u16(rec);
    // The walk starts behind the leading total and stops before the trailing one. It trusts the
    // item lengths, and a length of 0 would never advance, so where a result might be malformed
    // the tests run tagrecord_check first.
    for (int pos = 2; pos < total - 2;) {
        int len = u16(rec + pos);
        // An item's length counts its own 3-byte head, so the payload runs from offset 3 to the
        // length: {0, 6, tag, 'a', 'b', 0} gives the three bytes of text("ab").
        out.push_back({rec[pos + 2], Bytes(rec + pos + 3, rec + pos + len)});
        pos += len;
    }
    return out;
}

// The engine keeps its request, options and word tables in globals, so each test starts by
// resetting them. A test that needs settings sends them first with settings() and then calls
// translate(), which leaves the answer in buf in place of the request.
class RequestTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        request_reset();
        lifecycle_reset();
        std::memset(&gen_output, 0, sizeof gen_output);
        // With a fill of 0xEE no zero byte follows the copied record by chance, so a terminator or
        // a total found in the result was really written there.
        buf.assign(8192, 0xEE);
    }
    // Copies a record into the 8192-byte buffer and translates it.
    void translate(const Bytes &r)
    {
        // The copy has no bound of its own: the record has to fit in the 8192 bytes of buf. The
        // answer is appended in the same buffer, so r itself stays as it was and can be sent
        // again.
        std::memcpy(buf.data(), r.data(), r.size());
        ASSERT_EQ(translate_request(buf.data(), static_cast<int>(buf.size())), 1);
    }
    // parse_request_only gets no capacity and has only the record's own total to go by. A failed
    // ASSERT in this helper leaves the helper, not the test that called it.
    void settings(const Bytes &r) { ASSERT_EQ(parse_request_only(r.data()), 1); }
    Bytes buf;
};

TEST_F(RequestTest, FrameChecks)
{
    // Nine bytes: two totals of 2 and an item of 3 + 2. A capacity of 64 holds it, while the case
    // with size() - 1 offers 8 and must be refused.
    Bytes good = record({item(TAG_GENBUN, text("a"))});
    struct Case {
        const char *what;
        Bytes rec;
        int capacity;
        int expect;
    } cases[] = {
        {"good record", good, 64, 1},
        {"empty record", record({}), 4, 1},
        {"total below 4", {0, 3, 0, 3}, 64, -100},
        {"total beyond capacity", good, static_cast<int>(good.size()) - 1, -100},
        {"trailing total differs", {0, 6, 0, 3, 0, 7}, 64, -100},
        {"item length 0", {0, 7, 0, 0, 3, 0, 7}, 64, -100},
        {"item length 2", {0, 7, 0, 2, 3, 0, 7}, 64, -100},
        {"item past the end", {0, 8, 0, 9, 3, 'a', 0, 8}, 64, -100},
    };
    // In the cases of item length 0 and 2 both totals agree, so only the item check can refuse
    // them: a length below 3 cannot even cover the item's own head.
    for (const Case &c : cases)
        EXPECT_EQ(tagrecord_check(c.rec.data(), c.capacity), c.expect) << c.what;
}

TEST_F(RequestTest, AppendAndFindItems)
{
    unsigned char r[32];
    tagrecord_init(r);
    // The caller counts the NUL, hence length 3 for "ab". The append moves the trailing total, so
    // the record grows from 4 to 10 bytes and equals one built by record().
    ASSERT_EQ(tagrecord_append(r, sizeof r, TAG_GENBUN, (const unsigned char *)"ab", 3), 1);
    EXPECT_EQ(Bytes(r, r + 10), record({item(TAG_GENBUN, text("ab"))}));
    int len = 0;
    // The pointer returned is to the item's head, just behind the leading total, and the length
    // includes that head: 3 + 3 = 6.
    EXPECT_EQ(tagrecord_find(r, TAG_GENBUN, &len), r + 2);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(tagrecord_find(r, TAG_YAKUBUN, &len), nullptr);
    // The record has 10 bytes and the new item needs 3 + 2, so 15 in all: a capacity of 14 is one
    // byte short.
    EXPECT_EQ(tagrecord_append(r, 14, TAG_GENBUN, (const unsigned char *)"x", 2), -100);
}

// For result 0 the flags of the words are passed on shifted left by one bit: 0x0D becomes 0x1A. A
// negative result ignores them, as -3 with word flag 0x01 still gives 0x21. Of the failures
// listed, -6 and -100 give only 0x01.
TEST_F(RequestTest, TrflagFlagsByResult)
{
    struct Case {
        int result;
        std::int16_t word_flags;
        std::uint32_t flags;
    } cases[] = {
        {0, 0, 0x00},    {0, 0x01, 0x02}, {0, 0x04, 0x08},  {0, 0x08, 0x10},
        {0, 0x0D, 0x1A}, {-1, 0, 0x21},   {-3, 0x01, 0x21}, {-5, 0, 0x21},
        {-6, 0, 0x01},   {-100, 0, 0x01}, {-2, 0, 0x21},
    };
    for (const Case &c : cases) {
        source_word_table.count = 1;
        source_word_table.words[0].flags = c.word_flags;
        unsigned char out[11];
        int n = 0;
        std::time_t before = std::time(nullptr);
        ASSERT_EQ(set_trflag(out, sizeof out, &n, c.result), 1);
        EXPECT_EQ(n, 11);
        EXPECT_EQ(Bytes(out, out + 3), (Bytes{0, 11, TAG_TRFLAG}));
        EXPECT_EQ(u32(out + 3), c.flags) << "result " << c.result;
        // The last four bytes are the time of the call in seconds. It can only be compared with a
        // time taken before the call, not with a fixed value.
        EXPECT_GE(static_cast<std::time_t>(u32(out + 7)), before);
        EXPECT_EQ(set_trflag(out, 10, &n, c.result), -100);
    }
}

TEST_F(RequestTest, YakubunItem)
{
    unsigned char out[16];
    int n = 0;
    // The length argument includes the NUL, so "abc" is passed as 4 and the item takes 3 + 4 = 7
    // bytes. A capacity of 6 is refused below.
    ASSERT_EQ(set_yakubun(out, sizeof out, &n, 4, "abc"), 1);
    EXPECT_EQ(Bytes(out, out + n), (Bytes{0, 7, TAG_YAKUBUN, 'a', 'b', 'c', 0}));
    EXPECT_EQ(set_yakubun(out, 6, &n, 4, "abc"), -100);
}

// The first record has links and a text, the second has null for both. A null link list is written
// as a count of 0, and a null text as a lone zero byte, so the fields behind them keep their
// order.
TEST_F(RequestTest, YkeitaiEntries)
{
    // gen_output is global and keeps this pointer after the test has returned, so the array must
    // be static.
    static std::uint16_t links[] = {3, 0x105};
    gen_output.align_count = 2;
    gen_output.align[0] = {0x0001, 0, 0, 4, 255, 2, links, 9, "本", 1, 2, 0, nullptr, -1};
    gen_output.align[1] = {0x0010, 1, 4, 2, 3, 0, nullptr, 255, nullptr, 0, 0, 0, nullptr, -1};
    unsigned char out[64];
    int n = 0;
    ASSERT_EQ(set_ykeitai(out, sizeof out, &n), 1);
    // Links are cut to their low byte, so 0x105 is written as 5. The bytes 0x96 0x7B are 本 in
    // Shift-JIS, which means the literal in the record has to be compiled to that encoding and not
    // to UTF-8.
    Bytes expect = {0, 0, TAG_YKEITAI,
                    // flags, index, position, length, infl, koffset, klen
                    0x00, 0x01, 0, 0x00, 0x00, 4, 255, 1, 2,
                    // two links (low bytes), hinsi, genkei "本"
                    2, 3, 5, 9, 0x96, 0x7B, 0, 0x00, 0x10, 1, 0x00, 0x04, 2, 3, 0, 0, 0, 255, 0};
    // Only the low byte of the length is filled in, which holds while the expected item stays
    // below 256 bytes.
    expect[1] = static_cast<unsigned char>(expect.size());
    EXPECT_EQ(Bytes(out, out + n), expect);
    // Every capacity short of the full item is tried, so the space check of each single field is
    // reached, not only the one for the head.
    for (int room = 0; room < n; ++room)
        EXPECT_EQ(set_ykeitai(out, room, &n), -100) << room;
}

// Without alignment records the call still succeeds and writes an item, so a reader finds the tag
// with an empty payload.
TEST_F(RequestTest, YkeitaiWithoutRecordsIsItsHead)
{
    unsigned char out[8];
    int n = 0;
    ASSERT_EQ(set_ykeitai(out, sizeof out, &n), 1);
    EXPECT_EQ(Bytes(out, out + n), (Bytes{0, 3, TAG_YKEITAI}));
}

TEST_F(RequestTest, GkeitaiWordWithoutSymbols)
{
    source_word_table.count = 1;
    SourceWord &w = source_word_table.words[0];
    // The value -1 stands for "none" here: the verb form and use come out as 255, and the symbol,
    // run and chosen candidate come out as empty texts and a count of 0. The last four values are
    // written with widths of 1, 4, 2 and 1 bytes.
    w = {5, 3, 0x01, -1, nullptr, -1, -1, -1, -1, -1, 4, 0x01020304, 0x0506, 7};
    unsigned char out[64];
    int n = 0;
    ASSERT_EQ(set_gkeitai(out, sizeof out, &n), 1);
    Bytes expect = {0,   0,   TAG_GKEITAI, 0x00, 0x81, 0, 0x00, 0x05,
                    3,   0,    // FLAG, index, OFFSET, length, reserved
                    0,         // no parts of speech
                    255, 255,  // verb form, use
                    0,   0,    // GENKEI, text2
                    0,   0,    // no candidates
                    4,   1,   2,           3,    4,    5, 6,    7};  // dictionary information
    expect[1] = static_cast<unsigned char>(expect.size());
    EXPECT_EQ(Bytes(out, out + n), expect);
    // The writer sets 0x80 in the word itself and not only in the output, so code that reads the
    // word flags afterwards sees the added bit.
    EXPECT_EQ(w.flags, 0x81);
}

SymbolId intern(const char *name)
{
    SymbolId id = -1;
    sym_intern(name, &id);
    return id;
}

// A candidate is its name with a NUL, a count of numbers, and each number as four bytes, high byte
// first. {0, 0, 4, 0xD2} is one number, 4 * 256 + 210 = 1234.
Bytes cp_list(const char *cp, std::initializer_list<unsigned char> number)
{
    Bytes b = text(cp);
    b.push_back(static_cast<unsigned char>(number.size() / 4));
    b.insert(b.end(), number.begin(), number.end());
    return b;
}

TEST_F(RequestTest, GkeitaiCandidatesInOrder)
{
    sym_init_preset();
    SymbolId a = intern("CPA"), b = intern("CPB"), c = intern("CPC"), x = intern("CPX");
    SymbolId n1234 = intern("1234");
    static SymbolId la[3], lb[3], lc[2];
    // Each list ends with -1. The second cell is the symbol id 12 itself and is written as the
    // number 12, while in lb the id interned for the text "1234" is written as 1234.
    la[0] = a, la[1] = 12, la[2] = -1;
    lb[0] = b, lb[1] = n1234, lb[2] = -1;
    lc[0] = c, lc[1] = -1;
    gen_output.cand_table[0] = la;
    gen_output.cand_table[1] = lb;
    gen_output.cand_table[2] = lc;
    gen_output.cand_table[3] = nullptr;
    // The count includes the null pointer that ends the run, so it is 4 for three lists. A word's
    // run is the index in cand_table where its lists begin.
    gen_output.cand_count = 4;
    Bytes A = cp_list("CPA", {0, 0, 0, 12}), B = cp_list("CPB", {0, 0, 4, 0xD2}),
          C = cp_list("CPC", {}), X = cp_list("CPX", {});
    struct Case {
        const char *what;
        std::int16_t run;
        SymbolId chosen;
        int count;
        std::vector<Bytes> lists;
    } cases[] = {
        {"chosen heads the second list", 0, b, 3, {B, A, C}},
        {"chosen heads no list", 0, x, 4, {X, A, B, C}},
        {"nothing chosen", 0, -1, 3, {A, B, C}},
        {"no run, chosen", -1, x, 1, {X}},
        {"no run, nothing chosen", -1, -1, 0, {}},
        {"no run, chosen not valid", -1, 9999, 0, {}},
    };
    // All cases share one candidate table, so the writer must not reorder it in place: the first
    // case moves B to the front, and the second expects A, B, C again. A chosen candidate found in
    // the run is moved, not written twice.
    for (const Case &k : cases) {
        source_word_table.count = 1;
        SourceWord &w = source_word_table.words[0];
        w = {0, 3, 0, intern("pen"), nullptr, -1, -1, -1, k.run, k.chosen, -1, -1, -1, -1};
        unsigned char out[256];
        int n = 0;
        ASSERT_EQ(set_gkeitai(out, sizeof out, &n), 1) << k.what;
        Bytes expect = {
            0, 0,   TAG_GKEITAI, 0x00, 0x80, 0,   0, 0, 3, 0,
            0, 255, 255,         'p',  'e',  'n', 0, 0, 0, static_cast<unsigned char>(k.count)};
        for (const Bytes &l : k.lists)
            expect.insert(expect.end(), l.begin(), l.end());
        // The four dictionary fields are -1, and with widths of 1, 4, 2 and 1 bytes that makes
        // eight bytes of 0xFF.
        expect.insert(expect.end(), 8, 0xFF);  // no dictionary information
        expect[1] = static_cast<unsigned char>(expect.size());
        EXPECT_EQ(Bytes(out, out + n), expect) << k.what;
        for (int room = 0; room < n; ++room)
            EXPECT_EQ(set_gkeitai(out, room, &n), -100) << k.what << " room " << room;
    }
}

// A refused request is still answered: translate_request returns 1, and the buffer holds a
// well-formed record whose last item carries the flags 0x21, with no translation in it. This holds
// even when the request's own frame cannot be used, such as a total of 0x7FFF in a buffer of 8192.
TEST_F(RequestTest, MalformedRequestsAreRefusedWithFailureFlags)
{
    struct Case {
        const char *what;
        Bytes rec;
    } cases[] = {
        {"item length 0", {0, 9, 0, 0, 3, 'a', 0, 0, 9}},
        {"item past the end", {0, 9, 0, 200, 3, 'a', 0, 0, 9}},
        {"trailing total differs", {0, 9, 0, 5, 3, 'a', 0, 0, 10}},
        {"total beyond the buffer", {0x7F, 0xFF, 0, 5, 3, 'a', 0}},
        {"total below 4", {0, 2, 0, 2}},
        {"trans_ctl too short for its flags",
         record({item(TAG_TRANS_CTL, {0, 0}), item(TAG_GENBUN, text("a"))})},
        {"genbun without text", record({item(TAG_GENBUN, {})})},
        {"genbun of one blank", record({item(TAG_GENBUN, text(" "))})},
    };
    for (const Case &c : cases) {
        // The fill is renewed so that nothing left from the case before can pass for this one's
        // answer.
        buf.assign(8192, 0xEE);
        translate(c.rec);
        ASSERT_EQ(tagrecord_check(buf.data(), 8192), 1) << c.what;
        auto items = items_of(buf.data());
        ASSERT_FALSE(items.empty()) << c.what;
        EXPECT_EQ(items.back().first, TAG_TRFLAG) << c.what;
        EXPECT_EQ(u32(items.back().second.data()), 0x21u) << c.what;
        for (auto &i : items)
            EXPECT_NE(i.first, TAG_YAKUBUN) << c.what;
    }
}

TEST_F(RequestTest, GenbunWithoutTextAddsOnlyTrflag)
{
    Bytes r = record({item(TAG_STATUS, {0, 0, 0, 2, 1, 0}), item(TAG_GENBUN, {})});
    translate(r);
    int total = u16(buf.data());
    // The request has 4 + 9 + 3 = 16 bytes and the flags item adds 11, so the total becomes 27.
    EXPECT_EQ(total, static_cast<int>(r.size()) + 11);
    EXPECT_EQ(u16(buf.data() + total - 2), total);
    // The two totals are left out of the comparison because both change; the items between them
    // must come back byte for byte.
    EXPECT_EQ(Bytes(buf.data() + 2, buf.data() + r.size() - 2), Bytes(r.begin() + 2, r.end() - 2));
    EXPECT_EQ(items_of(buf.data()).back().first, TAG_TRFLAG);
}

TEST_F(RequestTest, OverlongSourceTextIsRefused)
{
    // Together with its NUL the text is 11 bytes longer than SOURCE_TEXT_SIZE. The record must
    // still fit in buf, so that the length of the text is the reason for the refusal and not the
    // frame.
    std::string longtext(SOURCE_TEXT_SIZE + 10, 'a');
    translate(record({item(TAG_GENBUN, text(longtext.c_str()))}));
    auto items = items_of(buf.data());
    EXPECT_EQ(items.back().first, TAG_TRFLAG);
    EXPECT_EQ(u32(items.back().second.data()), 0x21u);
}

TEST_F(RequestTest, PassThroughReturnsTheSourceUnchanged)
{
    // The switch is sent in a settings packet of its own and still applies to the next request,
    // which has no trans_ctl item.
    settings(record({trans_ctl(TRCTL_PASS_THROUGH, 0, 0, 0, 0, 0)}));
    Bytes r = record({item(TAG_STATUS, {0, 0, 0, 0, 0, 0}), item(TAG_GENBUN, text("Ｈi there "))});
    translate(r);
    auto items = items_of(buf.data());
    // The two items of the request stay in front and four are added behind them. Both word tables
    // are present but empty, and the trailing blank and the full-width letter of the source are
    // kept.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[2].first, TAG_TRFLAG);
    EXPECT_EQ(u32(items[2].second.data()), 0u);
    EXPECT_EQ(items[3], std::make_pair(int(TAG_YAKUBUN), text("Ｈi there ")));
    EXPECT_EQ(items[4], std::make_pair(int(TAG_GKEITAI), Bytes{}));
    EXPECT_EQ(items[5], std::make_pair(int(TAG_YKEITAI), Bytes{}));
}

TEST_F(RequestTest, SettingsDecideWhetherHintsCount)
{
    Bytes hint_g = item('g', {0, 0, 0, 0, 1});
    Bytes hint_m = item('m', {0, 0, 0, 0, 'C', 'P', 0, 'x', 0});
    Bytes req = record({item(TAG_GENBUN, text("a")), hint_g, hint_m});
    // The same request is sent under both settings. Since the run that keeps hints comes first,
    // the second also shows that none of its hints are left over.
    for (std::uint32_t flags : {TRCTL_KEEP_HINTS, 0u}) {
        settings(record({trans_ctl(flags | TRCTL_PASS_THROUGH, 0, 0, 0, 0, 0)}));
        translate(req);
        bool kept = flags & TRCTL_KEEP_HINTS;
        EXPECT_EQ(request_hint('g') != nullptr, kept) << flags;
        EXPECT_EQ(request_hint('m') != nullptr, kept) << flags;
    }
}

TEST_F(RequestTest, OptionsFromSettingsPacket)
{
    settings(record({trans_ctl(TRCTL_KEEP_HINTS, 1, 1, 3, 1, 2)}));
    EXPECT_EQ(engine_options.you_byte, 1);
    EXPECT_EQ(engine_options.imperative_byte, 2);
    EXPECT_EQ(request_context.keep_hints, 1);
    EXPECT_EQ(request_context.pass_through, 0);
    // Without a source text the call still succeeds and hands out genre, style and voice from the
    // settings packet.
    request_context.genbun = nullptr;
    int len = 0, genre = 0, style = 0, voice = 0;
    char sentence[SOURCE_TEXT_SIZE];
    ASSERT_EQ(get_source_text(sentence, &len, &genre, &style, &voice), 1);
    EXPECT_EQ((std::vector<int>{genre, style, voice}), (std::vector<int>{1, 1, 3}));
}

TEST_F(RequestTest, TransCtlInsideARequestIsCopied)
{
    Bytes r = record({trans_ctl(TRCTL_PASS_THROUGH, 0, 1, 0, 1, 1), item(TAG_GENBUN, text("a"))});
    translate(r);
    const unsigned char *p = request_context.trans_ctl;
    ASSERT_NE(p, nullptr);
    // The context must hold its own copy of the item. A pointer into the request would read zeros
    // once the buffer is overwritten below.
    EXPECT_FALSE(p >= buf.data() && p < buf.data() + buf.size());
    buf.assign(8192, 0);  // the caller reuses its buffer
    EXPECT_EQ(u16(p), TRANS_CTL_ITEM_LEN);
    // Offset 8 counts from the item's head: 2 bytes of length, the tag, 4 of flags and the genre
    // come first, so this is the style.
    EXPECT_EQ(p[8], 1);
    EXPECT_EQ(engine_options.imperative_byte, 1);
}

TEST_F(RequestTest, SettingsPacketLimits)
{
    Bytes big(SETTINGS_BUFFER_SIZE + 2, 0);
    big[0] = static_cast<unsigned char>((SETTINGS_BUFFER_SIZE + 2) >> 8);
    big[1] = static_cast<unsigned char>(SETTINGS_BUFFER_SIZE + 2);
    // Failure is -1 here, not the -100 that tagrecord_check gives. The total is 2 above
    // SETTINGS_BUFFER_SIZE.
    EXPECT_EQ(parse_request_only(big.data()), -1);
    EXPECT_EQ(parse_request_only(Bytes{0, 7, 0, 0, 3, 0, 7}.data()), -1);
}

TEST_F(RequestTest, UserDictionaryCountsAndPaths)
{
    testing::internal::CaptureStderr();
    // The second byte is the number of dictionaries. Four are refused before any path is stored,
    // so the first user slot, dic_paths[2], stays empty.
    EXPECT_EQ(set_user_dics(Bytes{0, 4}.data(), 2), -100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "udicnum 4\n");
    EXPECT_EQ(engine_state.dic_paths[2][0], 0);

    Bytes p = {7, 2, 'u', '1', 0, 'u', '2', 0};
    EXPECT_EQ(set_user_dics(p.data(), static_cast<int>(p.size())), 1);
    EXPECT_STREQ(engine_state.dic_paths[2], "u1");
    EXPECT_STREQ(engine_state.dic_paths[3], "u2");
    EXPECT_STREQ(engine_state.dic_paths[4], "");

    // With its NUL this path is one byte too long for a slot. It leaves its slot empty, replacing
    // the "u1" from before, yet it is stepped over as a whole so that "b" still reaches the slot
    // after it.
    std::string longpath(DIC_PATH_SIZE, 'x');
    Bytes q = {1, 2};
    q.insert(q.end(), longpath.begin(), longpath.end());
    q.push_back(0);
    q.insert(q.end(), {'b', 0});
    EXPECT_EQ(set_user_dics(q.data(), static_cast<int>(q.size())), 1);
    EXPECT_STREQ(engine_state.dic_paths[2], "");
    EXPECT_STREQ(engine_state.dic_paths[3], "b");

    // The path has no NUL within the 4 bytes given. The call succeeds but must not take the path,
    // since its end is unknown.
    Bytes unterminated = {1, 1, 'a', 'b'};
    EXPECT_EQ(set_user_dics(unterminated.data(), 4), 1);
    EXPECT_STREQ(engine_state.dic_paths[2], "");
}

TEST_F(RequestTest, ResultThatDoesNotFitGivesFailureFlagsAtTheOldEnd)
{
    settings(record({trans_ctl(TRCTL_PASS_THROUGH, 0, 0, 0, 0, 0)}));
    Bytes r = record({item(TAG_GENBUN, text("abcdefgh"))});
    std::memcpy(buf.data(), r.data(), r.size());
    // The request has 16 bytes, so the capacity is 32. The flags item ends at 27, and the
    // translation would need 3 + 9 more, up to 39.
    int cap = static_cast<int>(r.size()) + 11 + 5;  // trflag fits, yakubun does not
    testing::internal::CaptureStderr();
    ASSERT_EQ(translate_request(buf.data(), cap), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "set_yakubun() error\n");
    ASSERT_EQ(tagrecord_check(buf.data(), cap), 1);
    auto items = items_of(buf.data());
    // Only the source and one flags item are left: the flags first written for success are
    // replaced by 0x21, not followed by a second item.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(u32(items[1].second.data()), 0x21u);
}

}  // namespace
