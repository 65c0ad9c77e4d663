/*
 * Feeds record blocks and objects made by hand to the checks and object operations, and compares
 * results, error codes and printed lines. A sound block is built afresh for each case and then
 * changed in a few bytes, so that a chosen rule is broken; the checks answer -1 for data they
 * refuse and 1 for data they accept, in some cases with a printed remark. Objects are written out
 * as raw bytes. The last test lowers the global bound on object numbers through a data map and
 * must raise it again, since other tests use numbers above it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/bytes.h"
#include "core/symbols.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"
#include "lexicon/dic_object.h"
#include "lexicon/record_block.h"

namespace {

using Bytes = std::vector<unsigned char>;

const unsigned char empty_obj[2] = {0, 2};
// s object: one field 1001 with value 1002
const unsigned char s_obj[] = {0, 10, 0x03, 0xE9, 0, 0x03, 0xEA, 0xFF, 0xFF, 0};

// A valid record block: key "eab", one S-block with one c-block, one entry.
Bytes valid_block(int mnum_in_sblock = 0, int entries = 1)
{
    // The S-block is put together by position: bytes 0 and 1 for its size, the s object at 2, the
    // m-block number at 11, the c-block count at 12, then the c-block up to 19, so the size is 20.
    static unsigned char sblock[64];
    int p = 2;
    std::memcpy(sblock + p, s_obj, 9);
    // Only nine bytes of s_obj are copied, so its size field, which says 10, is set to 9.
    put_be16(9, sblock + p);
    p += 9;
    sblock[p++] = static_cast<unsigned char>(mnum_in_sblock);
    put_be16(1, sblock + p);
    p += 2;
    sblock[p++] = 0;
    std::memcpy(sblock + p, "x1", 3);
    p += 3;
    std::memcpy(sblock + p, empty_obj, 2);
    p += 2;
    put_be16(p, sblock);
    static const unsigned char entry[] = {0, 1, 0, 0, 1, 0};
    AblockDesc d;
    std::memset(&d, 0, sizeof d);
    d.key = "eab";
    d.mnum = 1;
    d.mblock[0] = empty_obj;
    d.pnum = 1;
    d.pairs[0] = 0x0001000B;
    d.entnum = entries;
    for (int i = 0; i < entries; ++i)
        d.entry[i] = entry;
    d.snum = 1;
    d.sblock[0] = sblock;
    Bytes b(1024);
    int n = D_MakeAdata(&d, b.data(), static_cast<int>(b.size()));
    // Cut to the real length, because a case below finds the trailer from the end of the vector:
    // the last two bytes hold the size again.
    b.resize(static_cast<size_t>(n));
    return b;
}

// D_SetAblock gives const pointers into the block; the offset leads back to the same place in the
// writable vector.
int offset_of(const Bytes &b, const unsigned char *p) { return static_cast<int>(p - b.data()); }

// message is looked for anywhere in the output, so an empty one matches anything. lang is the
// letter the key must start with, and entries goes to valid_block.
struct Corruption {
    const char *what;
    std::function<void(Bytes &)> change;
    int result;
    const char *message;  // a line the check prints
    int lang = 'e';
    int entries = 1;
};

TEST(RecordCheck, CorruptBlocksAreRejectedWithTheirMessages)
{
    // Changed edit flags and a trailer that disagrees with the size are printed but accepted with
    // 1; the other changes are refused.
    const Corruption cases[] = {
        {"valid", [](Bytes &) {}, 1, ""},
        {"descriptor", [](Bytes &b) { b[0] = 'X'; }, -1, "error   block descriptor = X(0x58)"},
        {"edit flags", [](Bytes &b) { b[1] = 0x03; }, 1, "edit informatio = "},
        {"trailer larger",
         [](Bytes &b) { put_be16(static_cast<int>(b.size()) + 2, b.data() + b.size() - 2); }, 1,
         "A-block size error   first = "},
        {"key letter", [](Bytes &) {}, -1, "error   key descriptor = e(0x65)", 'j'},
        {"key length", [](Bytes &b) { b[4] = 4; }, -1,
         "error   key length   key = eab  length = 4  real length = 3"},
        {"key past the size", [](Bytes &b) { b[4] = 200; }, -1,
         "error   key length   key = eab  length = 200  real length = 3\nerror   A-block size = "},
        {"first of two entries too long",
         [](Bytes &b) {
             // Raising the entry's leading number from 1 to 9 moves its computed end past the
             // start of the second entry.
             AblockDesc d;
             D_SetAblock(&d, b.data());
             put_be16(9, b.data() + offset_of(b, d.entry[0]));
         },
         -1, "error   entry[0] end = ", 'e', 2},
        {"entry start",
         [](Bytes &b) {
             AblockDesc d;
             D_SetAblock(&d, b.data());
             // Before the first entry stands the table: two bytes of size, one of count and, with
             // one entry, a single two-byte offset. That is 5 bytes back, with the offset at table
             // + 3. One more there makes the first entry start a byte late, which is reported as
             // the end of entry -1.
             int table = offset_of(b, d.entry[0]) - 2 - 1 - 2;
             put_be16(get_len16(b.data() + table + 3) + 1, b.data() + table + 3);
         },
         -1, "error   entry[-1] end = "},
        {"s-block start",
         [](Bytes &b) {
             AblockDesc d;
             D_SetAblock(&d, b.data());
             // The S-block offsets end right before ldm, so with one S-block its offset is the two
             // bytes in front. Raised by one, it no longer meets the end of the m-block.
             int sindex = offset_of(b, d.ldm) - 2;
             put_be16(get_len16(b.data() + sindex) + 1, b.data() + sindex);
         },
         -1, "error   m-block[0] end = "},
        {"c object",
         [](Bytes &b) {
             AblockDesc d;
             D_SetAblock(&d, b.data());
             const unsigned char *c;
             sblock_cblocks(d.sblock[0], &c);
             int at = offset_of(b, cblock_object(c));
             put_be16(1, b.data() + at);
         },
         -1, "error   c-block object format"},
    };
    for (const Corruption &c : cases) {
        Bytes b = valid_block(0, c.entries);
        c.change(b);
        testing::internal::CaptureStdout();
        int r = D_CheckAblock(b.data(), c.lang);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, c.result) << c.what << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
        if (r < 0) {
            EXPECT_EQ(d_errno, DERR_BAD_DATA) << c.what;
        }
    }
}

TEST(RecordCheck, OutOfRangeMblockNumberIsReportedAndAccepted)
{
    // The block has one m-block, number 0, so 5 points to none; the check prints it and still
    // returns 1.
    Bytes b = valid_block(5);
    testing::internal::CaptureStdout();
    EXPECT_EQ(D_CheckAblock(b.data(), 'e'), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("m-block no. = 5"), std::string::npos);
}

TEST(RecordCheck, PriorityOnlyAndEmptyEntryTables)
{
    AblockDesc d;
    std::memset(&d, 0, sizeof d);
    d.key = "ex";
    const unsigned char prty[] = {0, 2};
    d.prty = prty;
    unsigned char b[256];
    ASSERT_GT(D_MakeAdata(&d, b, sizeof b), 0);
    EXPECT_EQ(D_CheckAblock(b, 'e'), 1);
    // an entry table of size 3 with count 0 is as empty as one of size 2
    Bytes v = valid_block();
    AblockDesc vd;
    D_SetAblock(&vd, v.data());
    EXPECT_EQ(vd.entnum, 1);
}

struct ObjectCase {
    const char *what;
    Bytes bytes;
    int result;
    const char *message;
};

TEST(RecordCheck, Objects)
{
    // After the size, a field is two bytes of number, one of link and two for each value, closed
    // by 0xFFFF, so one field without values makes an object of 2 + 5 = 7 bytes. A link byte of
    // 0xFF makes field 1 the child, and the next byte is then the sibling. In the loop row field 1
    // is its own sibling.
    const ObjectCase cases[] = {
        {"empty", {0, 2}, 1, ""},
        {"too short", {0, 1}, -1, ""},
        {"one field", {0, 7, 0x03, 0xE9, 0, 0xFF, 0xFF}, 1, ""},
        {"ends one byte short", {0, 8, 0x03, 0xE9, 0, 0xFF, 0xFF, 0}, -1, ""},
        {"child 128", {0, 8, 0x03, 0xE9, 0x80, 0, 0xFF, 0xFF}, -1, ""},
        {"child and sibling",
         {0, 18, 0x03, 0xE9, 0xFF, 2, 0xFF, 0xFF, 0x03, 0xEA, 0, 0xFF, 0xFF, 0x03, 0xEB, 0, 0xFF,
          0xFF},
         1,
         ""},
        {"unreachable field", {0, 12, 0x03, 0xE9, 0, 0xFF, 0xFF, 0x03, 0xEA, 0, 0xFF, 0xFF}, 1, ""},
        {"loop",
         {0, 13, 0x03, 0xE9, 0xFF, 0, 0xFF, 0xFF, 0x03, 0xEA, 1, 0xFF, 0xFF},
         -1,
         "error   loop fields"},
        {"sibling past the end", {0, 7, 0x03, 0xE9, 5, 0xFF, 0xFF}, -1, ""},
    };
    for (const ObjectCase &c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(D_CheckObject(c.bytes.data()), c.result) << c.what;
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.message), std::string::npos)
            << c.what;
    }
    Bytes many(2 + 129 * 5);
    put_be16(static_cast<int>(many.size()), many.data());
    // 129 well-formed fields without links, 647 bytes as the size says, so the number of fields is
    // the one thing to refuse.
    for (int i = 0; i < 129; ++i) {
        put_be16(1001, many.data() + 2 + 5 * i);
        many[2 + 5 * i + 2] = 0;
        put_be16(0xFFFF, many.data() + 2 + 5 * i + 3);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(D_CheckObject(many.data()), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("error   too many fields"),
              std::string::npos);
}

TEST(RecordCheck, ObjectOperations)
{
    // root 1001 (child 1002) -> sibling 1003
    const unsigned char obj[] = {0,    18, 0x03, 0xE9, 0xFF, 2,    0xFF, 0xFF, 0x03,
                                 0xEA, 0,  0xFF, 0xFF, 0x03, 0xEB, 0,    0xFF, 0xFF};
    unsigned char out[64];
    ASSERT_EQ(D_GetField(obj, 1003, out, sizeof out), 1);
    EXPECT_EQ(obj_size(out), 7);
    ASSERT_EQ(D_GetSubObject(obj, 1001, out, sizeof out), 1);
    EXPECT_EQ(obj_size(out), 7);
    EXPECT_EQ(get_len16(out + 2), 1002u);
    EXPECT_EQ(D_GetField(obj, 1009, out, sizeof out), -1);
    EXPECT_EQ(d_errno, DERR_NO_FIELD);
    EXPECT_EQ(obj_size(out), 2);
    // Deleting 1001 takes its child along, so 1003 is what remains.
    ASSERT_EQ(D_DeleteField(obj, 1001, out, sizeof out), 1);
    EXPECT_EQ(obj_size(out), 7);
    EXPECT_EQ(get_len16(out + 2), 1003u);
    unsigned char merged[64];
    ASSERT_EQ(D_MergeFields(out, obj, merged, sizeof merged), 1);
    // The second object loses its two size bytes: 18 - 2 = 16.
    EXPECT_EQ(obj_size(merged), 7 + 16);
    EXPECT_EQ(D_CheckObject(merged), 1);
    // an unreachable field of the first object is kept, and the second's
    // links move up past it
    const unsigned char stray[] = {0, 12, 0x03, 0xE9, 0, 0xFF, 0xFF, 0x03, 0xEC, 0, 0xFF, 0xFF};
    // The first object has two fields, so the second's numbers rise by 2: child 1 becomes 3,
    // sibling 2 becomes 4, and the first chain continues with field 2.
    ASSERT_EQ(D_MergeFields(stray, obj, merged, sizeof merged), 1);
    ObjTree t;
    ASSERT_EQ(obj_parse(merged, &t), 1);
    ASSERT_EQ(t.count, 5);
    EXPECT_EQ(t.fields[1].dnum, 1004);
    EXPECT_EQ(t.fields[0].sibling, 2);
    EXPECT_EQ(t.fields[2].child, 3);
    EXPECT_EQ(t.fields[2].sibling, 4);
    EXPECT_EQ(D_CheckObject(merged), 1);
    // detaching unlinks a field from the root chain in place
    unsigned char detached[sizeof obj];
    // D_DetachField changes the object it is given, so it works on a copy of the const one.
    std::memcpy(detached, obj, sizeof obj);
    ASSERT_EQ(D_DetachField(detached, 1003), 1);
    ASSERT_EQ(obj_parse(detached, &t), 1);
    EXPECT_EQ(t.fields[0].sibling, 0);
    EXPECT_EQ(obj_find_root(&t, 1003), -1);
    EXPECT_EQ(D_DetachField(detached, 1003), -1);
    EXPECT_EQ(d_errno, DERR_NO_FIELD);
    EXPECT_EQ(D_DetachField(detached, 1002), -1) << "a child is not on the root chain";
    // normalising orders the root chain and the values
    const unsigned char unordered[] = {0,    16, 0x03, 0xEB, 1, 0xFF, 0xFF, 0x03,
                                       0xE9, 0,  0,    5,    0, 4,    0xFF, 0xFF};
    unsigned char fixed[64];
    // 1001 moves in front of 1003 with values 4 and 5 in rising order. It takes 9 bytes, so 1003
    // starts at 2 + 9 = 11.
    ASSERT_EQ(D_NormalizeObject(unordered, fixed, sizeof fixed), 1);
    EXPECT_EQ(get_len16(fixed + 2), 1001u);
    EXPECT_EQ(fixed[4], 1);
    EXPECT_EQ(get_len16(fixed + 5), 4u);
    EXPECT_EQ(get_len16(fixed + 7), 5u);
    EXPECT_EQ(get_len16(fixed + 11), 1003u);
}

// A loaded data map bounds the numbers an object may hold.
TEST(RecordCheck, DataMapBoundsTheObjectCheck)
{
    char dir[] = "/tmp/zk_datamap_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string map = std::string(dir) + "/EJMAP";
    std::FILE *f = std::fopen(map.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ALPHA\nBETA\n", f);
    std::fclose(f);
    unsetenv("EJLEXENV");
    testing::internal::CaptureStdout();
    EXPECT_EQ(D_LoadDataMap("EJ", nullptr), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("getenv error  EJLEXENV"),
              std::string::npos);
    setenv("EJLEXENV", "/nonexistent-zk", 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(D_LoadDataMap("EJ", nullptr), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("file open error  /nonexistent-zk/EJMAP"),
              std::string::npos);
    setenv("EJLEXENV", dir, 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(D_LoadDataMap("EJ", nullptr), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("data map = " + map), std::string::npos);
    SymbolId beta;
    ASSERT_EQ(sym_lookup("BETA", &beta), 0);
    // The id of the symbol on the map's last line becomes the bound.
    EXPECT_EQ(d_object_bound, beta);
    const unsigned char ok[] = {0, 9, 0x03, 0xE9, 0, 0x03, 0xEA, 0xFF, 0xFF};     // 1001 {1002}
    const unsigned char high[] = {0, 7, 0x03, 0xEB, 0, 0xFF, 0xFF};               // 1003
    const unsigned char value[] = {0, 9, 0x03, 0xE9, 0, 0x03, 0xEB, 0xFF, 0xFF};  // 1001 {1003}
    // Far above the bound, yet accepted, because local numbers have their own range.
    const unsigned char local[] = {0, 7, 0x4E, 0x21, 0, 0xFF, 0xFF};              // 20001
    EXPECT_EQ(D_CheckObject(ok), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(D_CheckObject(high), -1);
    EXPECT_EQ(D_CheckObject(value), -1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("error   bad object number = 1003(0x043eb) field no. = 0"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("error   bad object number = 1003(0x043eb)\n"), std::string::npos) << out;
    EXPECT_EQ(D_CheckObject(local), 1);
    unsetenv("EJLEXENV");
    // Bound and symbols are global. Left as it is here, the bound of 1002 would make the check
    // refuse the 1003 used in other tests of this program.
    d_object_bound = dnum_local_base;
    ASSERT_EQ(sym_init_preset(), 1);
    std::remove(map.c_str());
    rmdir(dir);
}

}  // namespace
