/*
 * Builds one sound dictionary, keeps the bytes of its index and data files, and checks which error
 * each kind of damage produces. The fixture writes the dictionary once per test, and the tests
 * then edit copies of the saved bytes, write them back as files and open them again. One test
 * applies a table of single damages, each with the stage and error code it must give. The other
 * flips random bits and accepts a clean result or a code from the layer's range.
 */
#include <functional>
#include <random>
#include <vector>

#include "core/bytes.h"
#include "db_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Where a damage shows: at open, or in the integrity check / the lookups of
// a dictionary that opens.
enum Stage { at_open, at_check };

// The edit works on in-memory copies of both files. The root and leaf arguments are byte offsets
// into the index image, so a field of a page is reached as page offset plus field offset.
struct Damage {
    const char *name;
    std::function<void(Bytes &bt, Bytes &dt, uint32_t root, uint32_t leaf)> apply;
    Stage stage;
    int code;
};

class Corruption : public DicTest {
  protected:
    // A dictionary of three levels' worth of keys and one block.
    void build()
    {
        // The ASSERT macros need a void function, so the results are left in the members instead
        // of being returned.
        DicHandle *h = create_and_open("t");
        ASSERT_NE(h, nullptr);
        char key[16];
        for (int i = 0; i < 400; i++) {
            std::snprintf(key, sizeof key, "e%04d", i);
            ASSERT_EQ(D_BtInsert(h, key, "data", 4), 1);
        }
        // The block states its length twice, at bytes 2 and 98, the last two of its 100. The
        // trailer row of the table depends on this pair agreeing here.
        unsigned char g[100] = {'G', 0};
        put_u16be(100, g + 2);
        put_u16be(100, g + 98);
        ASSERT_EQ(D_WriteG(h, "cone", g, 100), 1);
        root = get_u32be(dic_bt_header(h) + ctl_root);
        unsigned char page[2048];
        ASSERT_EQ(dic_read_index(h, root, page, 2048), 1);
        // Slot 0 of the root, at byte 10, gives the offset of its first entry, which starts with
        // the child's page offset. That child is a leaf only while the root is at level 1, so
        // changing the number or size of the keys can break the leaf rows.
        leaf = get_u32be(page + get_u16be(page + 10));  // the first leaf
        // Closed before the files are read, so that the saved images are those of a finished
        // dictionary.
        ASSERT_EQ(D_Close(h), 1);
        bt0 = read_file(".bt");
        dt0 = read_file(".dt");
    }

    // The error code the damaged dictionary gives: at open, else the first
    // failing check or lookup; 0 when everything passes.
    int probe(Stage *stage)
    {
        DicHandle *h = D_Open(base.c_str(), "r", "EJ");
        *stage = at_open;
        if (!h)
            return d_errno;
        *stage = at_check;
        int code = 0;
        long n;
        if (D_BtCheck(h, &n, nullptr, 0) < 0)
            code = d_errno;
        // From here on a failure is recorded only while code is still 0. A later check therefore
        // can't hide an earlier error, and the order of the calls decides which code a row must
        // expect.
        if (D_CheckBlocks(h, &n, nullptr, 0) < 0 && code == 0)
            code = d_errno;
        char key[16], buf[64];
        int matched;
        for (int i = 0; i < 400; i++) {
            std::snprintf(key, sizeof key, "e%04d", i);
            // An absent key makes this call return 0, which is no failure here; the longest search
            // below returns -1 for it and so reports a lost key.
            if (D_SearchKey(h, key, buf, sizeof buf) < 0 && code == 0)
                code = d_errno;
            if (D_SearchLongest(h, key, &matched, buf, sizeof buf) < 0 && code == 0)
                code = d_errno;
        }
        D_Close(h);
        return code;
    }

    // Undamaged images, to be copied before editing.
    Bytes bt0, dt0;
    uint32_t root = 0, leaf = 0;
};

// The offset counts from the start of the file and isn't checked against its size.
void set16(Bytes &b, size_t at, int v) { put_u16be(v, b.data() + at); }
void set32(Bytes &b, size_t at, uint32_t v) { put_u32be(v, b.data() + at); }

}  // namespace

TEST_F(Corruption, EachDamageGivesItsCode)
{
    build();
    const Damage rows[] = {
        {"index header cut", [](Bytes &bt, Bytes &, uint32_t, uint32_t) { bt.resize(100); },
         at_open, DERR_BT_READ},
        {"data header cut", [](Bytes &, Bytes &dt, uint32_t, uint32_t) { dt.resize(50); }, at_open,
         DERR_DT_READ},
        {"root 0", [](Bytes &bt, Bytes &, uint32_t, uint32_t) { set32(bt, 4, 0); }, at_open,
         DERR_BT_CONTROL},
        {"index end before root",
         [](Bytes &bt, Bytes &, uint32_t, uint32_t) { set32(bt, 0, 1024); }, at_open,
         DERR_BT_CONTROL},
        {"data start 0", [](Bytes &, Bytes &dt, uint32_t, uint32_t) { set32(dt, 4, 0); }, at_open,
         DERR_DT_CONTROL},
        {"index copy differs", [](Bytes &bt, Bytes &, uint32_t, uint32_t) { bt[53 + 9] ^= 1; },
         at_open, DERR_BT_CONTROL},
        {"data copy differs", [](Bytes &, Bytes &dt, uint32_t, uint32_t) { dt[57 + 9] ^= 1; },
         at_open, DERR_DT_CONTROL},
        {"revision of one file", [](Bytes &bt, Bytes &, uint32_t, uint32_t) { set32(bt, 40, 3); },
         at_open, DERR_DT_CONTROL},
        {"other language",
         [](Bytes &, Bytes &dt, uint32_t, uint32_t) {
             // probe() asks for "EJ", so a header naming the reverse pair is refused.
             dt[53] = 'J';
             dt[54] = 'E';
         },
         at_open, DERR_LANGUAGE},
        {"root not on a page",
         [](Bytes &bt, Bytes &dt, uint32_t, uint32_t) {
             // The data file holds a copy of the index header at byte 57. Both get the same wrong
             // root, since a mismatch would already fail at open; 2049 is one byte off a page
             // boundary.
             set32(bt, 4, 2049);
             set32(dt, 57 + 4, 2049);
         },
         at_check, DERR_BT_SEEK},
        {"root beyond the file",
         [](Bytes &bt, Bytes &dt, uint32_t, uint32_t) {
             // The end, 1u << 25, is raised above the root, 1u << 24, and both values go into the
             // copy too. The headers then agree, and the damage shows only when the root is read.
             set32(bt, 4, 1u << 24);
             set32(bt, 0, 1u << 25);
             set32(dt, 57, 1u << 25);
             set32(dt, 57 + 4, 1u << 24);
         },
         at_check, DERR_BT_READ},
        {"index cut after the root",
         [](Bytes &bt, Bytes &, uint32_t root, uint32_t) {
             // Pages after the root are dropped if there are any. If the root is the last page,
             // cutting to 4096 bytes leaves the header and one page, so the root itself is gone.
             if (bt.size() > root + 2048)
                 bt.resize(root + 2048);
             else
                 bt.resize(4096);
         },
         at_check, DERR_BT_READ},
        {"leaf without keys",
         [](Bytes &bt, Bytes &, uint32_t, uint32_t leaf) { set16(bt, leaf + 8, 0); }, at_check,
         DERR_KEY_NUMBER},
        {"leaf with 51 keys",
         [](Bytes &bt, Bytes &, uint32_t, uint32_t leaf) { set16(bt, leaf + 8, 51); }, at_check,
         DERR_KEY_NUMBER},
        {"leaf bytes used past the page",
         [](Bytes &bt, Bytes &, uint32_t, uint32_t leaf) { set16(bt, leaf + 4, 3000); }, at_check,
         DERR_KEY_NUMBER},
        {"entry offset past the used bytes",
         [](Bytes &bt, Bytes &, uint32_t, uint32_t leaf) { set16(bt, leaf + 10, 2040); }, at_check,
         DERR_KEY_NUMBER},
        {"entry length past the used bytes",
         [](Bytes &bt, Bytes &, uint32_t, uint32_t leaf) {
             set16(bt, leaf + get_u16be(bt.data() + leaf + 10), 2000);
         },
         at_check, DERR_KEY_NUMBER},
        {"key length byte too large",
         [](Bytes &bt, Bytes &, uint32_t, uint32_t leaf) {
             // Byte 2 of an entry is its key length. The keys written by build() have at most 5
             // characters, so 7 carries the key past its NUL into the data.
             bt[leaf + get_u16be(bt.data() + leaf + 10) + 2] = 7;
         },
         at_check, DERR_KEY_NUMBER},
        {"internal key without its NUL",
         [](Bytes &bt, Bytes &, uint32_t root, uint32_t) {
             // Bytes 4 and 5 of the page hold the count of used bytes, so this is the last used
             // byte, the NUL that ends a key.
             bt[root + get_u16be(bt.data() + root + 4) - 1] = 'x';
         },
         at_check, DERR_KEY_NUMBER},
        {"leaf of a wrong level",
         [](Bytes &bt, Bytes &, uint32_t, uint32_t leaf) { set16(bt, leaf + 6, 1); }, at_check,
         DERR_BT_LEVEL},
        {"negative level",
         [](Bytes &bt, Bytes &, uint32_t root, uint32_t) { set16(bt, root + 6, -1); }, at_check,
         DERR_BT_LEVEL},
        {"leaf marked freed", [](Bytes &bt, Bytes &, uint32_t, uint32_t leaf) { bt[leaf] |= 0xC0; },
         at_check, DERR_BT_LEVEL},
        {"root pointing at itself",
         [](Bytes &bt, Bytes &, uint32_t root, uint32_t) {
             // The child then has its parent's level instead of the one below, which stops the
             // descent from looping.
             set32(bt, root + get_u16be(bt.data() + root + 10), root);
         },
         at_check, DERR_BT_LEVEL},
        {"keys out of order",
         [](Bytes &bt, Bytes &, uint32_t, uint32_t leaf) {
             // A key starts 3 bytes into its entry, so a + 4 is its second character, and the two
             // keys must differ there for the swap to matter. For example, cone and e0000 would
             // become c0ne and eo000, and eo000 sorts after e0001.
             size_t a = leaf + get_u16be(bt.data() + leaf + 10),
                    b = leaf + get_u16be(bt.data() + leaf + 12);
             std::swap(bt[a + 4], bt[b + 4]);
         },
         at_check, DERR_KEY_NUMBER},
        {"block trailer differs",
         [](Bytes &, Bytes &dt, uint32_t, uint32_t) { dt[32896 + 98] = 7; }, at_check,
         DERR_DATA_SIZE},
        {"block of an unknown letter",
         [](Bytes &, Bytes &dt, uint32_t, uint32_t) { dt[32896] = 'X'; }, at_check, DERR_DATA_TYPE},
        {"data file cut inside a block",
         [](Bytes &, Bytes &dt, uint32_t, uint32_t) {
             // The original 100 bytes would still fit in the 128 left after the cut, so the length
             // is first raised to 300.
             set16(dt, 32896 + 2, 300);
             dt.resize(32896 + 128);
         },
         at_check, DERR_DT_READ},
    };
    for (const auto &r : rows) {
        // Fresh copies for each row keep damages from adding up, and writing both files undoes
        // what the row before did to either.
        Bytes bt = bt0, dt = dt0;
        r.apply(bt, dt, root, leaf);
        write_file(".bt", bt);
        write_file(".dt", dt);
        Stage stage;
        int code = probe(&stage);
        EXPECT_EQ(stage, r.stage) << r.name;
        EXPECT_EQ(code, r.code) << r.name;
    }
}

// Random bit flips anywhere in the index: whatever they hit, the layer
// answers with a result or an error code, and never reads out of bounds.
TEST_F(Corruption, RandomBitFlipsNeverCrash)
{
    build();
    std::mt19937 rng(99);
    for (int i = 0; i < 60; i++) {
        Bytes bt = bt0;
        for (int f = 0; f < 3; f++) {
            // The first 2048 bytes, which hold the header, are left alone, so the flips land in
            // the tree's pages.
            size_t at = 2048 + rng() % (bt.size() - 2048);
            bt[at] ^= static_cast<unsigned char>(1u << (rng() % 8));
        }
        write_file(".bt", bt);
        Stage stage;
        int code = probe(&stage);
        // Code 0 is allowed because a flip may hit unused bytes, or a second flip may undo the
        // first. Error codes are negative, so DERR_BT_OPEN is the upper bound and DERR_TOO_MANY
        // the lower.
        EXPECT_TRUE(code == 0 || (code <= DERR_BT_OPEN && code >= DERR_TOO_MANY)) << code;
    }
}
