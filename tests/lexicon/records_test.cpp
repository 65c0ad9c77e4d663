/*
 * Checks that records written through D_WriteKey come back with the same content and that the keys
 * around them stay consistent. A typical test writes parts in the fixture's notation, reads them
 * back and compares sorted text, then looks at the key data or decoded blocks underneath. Writing
 * a record also creates keys for its inflected forms and its CPs, so rewrites and deletions are
 * judged by which of these remain. Other tests edit key data, entry order and CP names directly,
 * or damage a dictionary on purpose. Within a test, later steps build on the records written
 * before them.
 */
#include <cstdio>

#include "lexicon/db/dic_errors.h"
#include "lexicon/derived_keys.h"
#include "lexicon/dict_check.h"
#include "lexicon/entry_order.h"
#include "record_fixture.h"

namespace {

using Records = RecordTest;

// The parts of item `item` of a read: per part "s | c | g; g".
std::vector<std::string> parts_of(const RecordTest::ReadBack &r, int item)
{
    std::vector<std::string> out;
    const ReadKeyAllPart &t = r.table[item];
    const unsigned char *key = r.buf.data() + t.key_offset;
    // An item's key is NUL-terminated, and the local table for its s and c objects starts right
    // behind it.
    const unsigned char *ldm = key + std::strlen(reinterpret_cast<const char *>(key)) + 1;
    for (int i = 0; i < t.parts; ++i) {
        const unsigned char *part = r.buf.data() + r.offsets[t.first_slot + i];
        const unsigned char *c = part + obj_size(part);
        // A linked part has a marker between its s and c objects; the three terms skip the 0xFF
        // byte, the name and its NUL.
        if (*c == 0xFF)
            c += 1 + std::strlen(reinterpret_cast<const char *>(c + 1)) + 1;
        std::string s =
            object_text(part, ldm) + " | " + object_text(c, ldm, dic_field_ids().CNAME) + " |";
        // The part's own slot leads through gindex to the slot of its G part, the same layout that
        // write() builds.
        const unsigned char *g = r.buf.data() + r.offsets[r.gindex[t.first_slot + i]];
        int gn = static_cast<int>(get_len16(g));
        const unsigned char *p = g + 2;
        // The G part's local table follows its last object, and objects differ in size. This first
        // pass finds the table, which the second pass needs before it can print anything.
        for (int k = 0; k < gn; ++k)
            p += obj_size(p);
        const unsigned char *gldm = p;
        p = g + 2;
        for (int k = 0; k < gn; ++k, p += obj_size(p))
            s += (k ? "; " : " ") + object_text(p, gldm);
        out.push_back(s);
    }
    return out;
}

// expect is in the form parts_of() returns, with fields, values and nested fields sorted, so its
// order can differ from that of parts. sblocks is the expected number of S-blocks in the stored
// A-block.
struct RoundTrip {
    const char *key;
    std::vector<PartSpec> parts;
    std::vector<std::string> expect;
    int sblocks;
};

TEST_F(Records, WriteReadCompare)
{
    const RoundTrip cases[] = {
        {"ebook",
         {{"ECAT=N EINFL=N ESUBINFL=SP ESUBCAT=NCMN CNT=C",
           "CPRTY=1",
           {"JCAT=CMN JGINFL=MEISHI JORGSPL=本"}}},
         {"CNT=C ECAT=N EINFL=N ESUBCAT=NCMN ESUBINFL=SP | CPRTY=1 | JCAT=CMN JGINFL=MEISHI "
          "JORGSPL=本"},
         1},
        {"ewrite",
         {{"ECAT=V EINFL=V ESUBINFL=ALL ESUBCAT=V",
           "CPRTY=1",
           {"JORGSPL=書く NKTYPE=GODAN", "JORGSPL=記す"}},
          {"ECAT=V EINFL=V ESUBINFL=ALL ESUBCAT=V", "CPRTY=2", {"JORGSPL=著す"}}},
         {"ECAT=V EINFL=V ESUBCAT=V ESUBINFL=ALL | CPRTY=1 | JORGSPL=書く NKTYPE=GODAN; "
          "JORGSPL=記す",
          "ECAT=V EINFL=V ESUBCAT=V ESUBINFL=ALL | CPRTY=2 | JORGSPL=著す"},
         1},
        // s objects that differ only in field and value order share an S-block
        {"epoint",
         {{"ECAT=N CNT=C/U EINFL=N", "CPRTY=1", {"JORGSPL=点"}},
          {"EINFL=N ECAT=N CNT=U/C", "CPRTY=2", {"JORGSPL=要点"}},
          {"ECAT=V EINFL=V ESUBINFL=ALL", "CPRTY=3", {"JORGSPL=指す"}}},
         {"CNT=C/U ECAT=N EINFL=N | CPRTY=1 | JORGSPL=点",
          "CNT=C/U ECAT=N EINFL=N | CPRTY=2 | JORGSPL=要点",
          "ECAT=V EINFL=V ESUBINFL=ALL | CPRTY=3 | JORGSPL=指す"},
         2},
        // local texts, nested fields and a part without renderings
        {"eof",
         {{"ECAT=PREP SB{OCN=23=8}", "CPRTY=1 LOCAL=abc", {}}},
         {"ECAT=PREP SB{OCN=23=8} | CPRTY=1 LOCAL=abc |"},
         1},
    };
    for (const RoundTrip &c : cases) {
        ASSERT_EQ(write(c.key, c.parts), 1) << c.key << " d_errno " << d_errno;
        ReadBack r;
        read(c.key, r);
        ASSERT_EQ(r.result, 1) << c.key << " d_errno " << d_errno;
        EXPECT_EQ(r.items, 1) << c.key;
        EXPECT_EQ(r.management, 0);
        EXPECT_EQ(parts_of(r, 0), c.expect) << c.key;
        // the stored block passes the structure check and has the S-blocks
        unsigned char kd[keydata_max];
        ASSERT_GT(D_SearchKey(h, c.key, kd, sizeof kd), 0);
        // Kind 0 picks the key's own entry; an argument of -1 leaves that property open.
        int own = D_FindKeyEntry(kd, -1, 0, -1, -1);
        unsigned char *blk = alloc_datasz();
        ASSERT_GT(D_ReadBlock(h, keyentry_address(kd, own), blk, datasz), 0);
        EXPECT_EQ(D_CheckAblock(blk, 'e'), 1) << c.key;
        AblockDesc d;
        ASSERT_EQ(D_SetAblock(&d, blk), 1);
        EXPECT_EQ(d.snum, c.sblocks) << c.key;
        free_datasz(blk);
    }
    long keys = 0;
    // Runs after the whole table of cases, so the tree is checked with the derived keys of these
    // records in it as well.
    EXPECT_EQ(D_BtCheck(h, &keys, nullptr, 0), 1);
}

// A rewrite replaces the whole record. The CP that is named again keeps its key, while the one
// that no longer occurs loses it. The prefix cat_ and the part numbers give the keys ccat_1 and
// ccat_2.
TEST_F(Records, RewriteKeepsNamedCPAndDropsOthers)
{
    ASSERT_EQ(write("ecat",
                    {{"ECAT=N EINFL=N ESUBINFL=SP", "CPRTY=1", {"JORGSPL=猫"}},
                     {"ECAT=N EINFL=N ESUBINFL=SP", "CPRTY=2", {"JORGSPL=ネコ"}}},
                    0, "cat_"),
              1);
    // A CP key carries 4 bytes of data, so size 4 shows that it exists and an empty vector that it
    // is gone.
    EXPECT_EQ(key_data("ccat_1").size(), 4u);
    EXPECT_EQ(key_data("ccat_2").size(), 4u);
    ASSERT_EQ(
        write("ecat", {{"ECAT=N EINFL=N ESUBINFL=SP", "CPRTY=1", {"JORGSPL=ねこ"}}}, 0, "cat_"), 1);
    EXPECT_EQ(key_data("ccat_1").size(), 4u);
    EXPECT_TRUE(key_data("ccat_2").empty());
    ReadBack r;
    read("ecat", r);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(parts_of(r, 0),
              std::vector<std::string>{"ECAT=N EINFL=N ESUBINFL=SP | CPRTY=1 | JORGSPL=ねこ"});
    // a fresh name when no CNAME is given
    ASSERT_EQ(write("edog", {{"ECAT=N", "CPRTY=1", {"JORGSPL=犬"}}}), 1);
    // An empty part list is refused rather than taken as a deletion; D_Deletekey is the way to
    // remove a record.
    EXPECT_EQ(write("edog", {}), -1);
    EXPECT_EQ(d_errno, DERR_WRITE_AMN);
    // Too many parts are refused as a whole: the check below finds no key, so nothing of the
    // record was stored.
    std::vector<PartSpec> many(129, PartSpec{"ECAT=N", "CPRTY=1", {}});
    EXPECT_EQ(write("emany", many), -1);
    EXPECT_EQ(d_errno, DERR_TOO_MANY_PARTS);
    EXPECT_TRUE(key_data("emany").empty());
}

// A key reaches its record: own entry (kind 0) or derived entry (kind 1).
struct Reach {
    // Both names keep their leading language letter, as in ewent and ego.
    const char *form;
    const char *record;
    int kind;
};

// A form's key can hold entries for several records, so the block behind each entry is read, and a
// match needs both the record's name and the kind. A matching entry must also carry at least one
// pair.
void expect_reach(RecordTest &t, DicHandle *h, const Reach &c)
{
    std::vector<unsigned char> kd = t.key_data(c.form);
    ASSERT_FALSE(kd.empty()) << c.form;
    bool found = false;
    KeyView v;
    ASSERT_EQ(keydata_parse(kd.data(), static_cast<int>(kd.size()), &v), 1);
    unsigned char *blk = alloc_datasz();
    for (int i = 0; i < v.nentries; ++i) {
        int off = v.entry_off[i];
        ASSERT_GT(D_ReadBlock(h, keyentry_address(kd.data(), off), blk, datasz), 0);
        // The headword of an A-block starts at byte 5 and is NUL-terminated, so it can be compared
        // with the key directly.
        if (std::strcmp(reinterpret_cast<char *>(blk + 5), c.record) == 0 &&
            keyentry_kind(kd.data(), off) == c.kind) {
            found = true;
            EXPECT_GT(keyentry_npairs(kd.data(), off), 0) << c.form << " has no pairs";
        }
    }
    free_datasz(blk);
    EXPECT_TRUE(found) << c.form << " does not reach " << c.record;
}

TEST_F(Records, EveryFormReachesItsRecord)
{
    ASSERT_EQ(
        write("ego", {{"ECAT=V EINFL=V ESUBINFL=ALL ESUBCAT=V", "CPRTY=1", {"JORGSPL=行く"}}}), 1);
    ASSERT_EQ(write("ehappy", {{"ECAT=ADJ EINFL=ADJ ESUBINFL=ALL", "CPRTY=1", {"JORGSPL=幸せ"}}}),
              1);
    // The M:ED field lists the past forms dove and dived. No regular rule gives dove, so its key
    // depends on this field alone, which the rewrite at the end of the test uses.
    ASSERT_EQ(write("edive",
                    {{"ECAT=V EINFL=V ESUBINFL=ALL M:ED=dove/dived", "CPRTY=1", {"JORGSPL=潜る"}}}),
              1);
    // The second spelling is inflected like the headword: colour must bring colours with it, just
    // as color brings colors.
    ASSERT_EQ(
        write("ecolor",
              {{"ECAT=N EINFL=N ESUBINFL=SP EIHYO{EORGSPL=colour}", "CPRTY=1", {"JORGSPL=色"}}}),
        1);
    const Reach cases[] = {
        {"ego", "ego", 0},         {"egoes", "ego", 1},        {"ewent", "ego", 1},
        {"egone", "ego", 1},       {"egoing", "ego", 1},       {"ehappy", "ehappy", 0},
        {"ehappier", "ehappy", 1}, {"ehappiest", "ehappy", 1}, {"edove", "edive", 1},
        {"edived", "edive", 1},    {"edives", "edive", 1},     {"ecolours", "ecolor", 1},
        {"ecolour", "ecolor", 1},  {"ecolors", "ecolor", 1},
    };
    for (const Reach &c : cases)
        expect_reach(*this, h, c);
    // a derived key reads its record through the entry's S-blocks
    ReadBack r;
    read("ewent", r);
    ASSERT_EQ(r.result, 1);
    // Item 0 stands for ewent itself, which has no record of its own and therefore no parts. The
    // record of ego follows as item 1.
    ASSERT_EQ(r.items, 2);
    EXPECT_EQ(r.table[0].parts, 0);
    EXPECT_STREQ(reinterpret_cast<char *>(r.buf.data() + r.table[1].key_offset), "ego");
    EXPECT_EQ(r.table[1].parts, 1);
    // a rewrite that drops the form removes its key
    ASSERT_EQ(write("edive", {{"ECAT=V EINFL=V ESUBINFL=ALL", "CPRTY=1", {"JORGSPL=潜る"}}}), 1);
    EXPECT_TRUE(key_data("edove").empty());
    expect_reach(*this, h, {"edived", "edive", 1});
}

TEST_F(Records, JapaneseFormsReachTheirRecord)
{
    // Done before the first write, so that the whole record is written under the language pair JE.
    make_japanese();
    ASSERT_EQ(
        write("j書く", {{"JCAT=YOU JINFL=DOSHI JSUBINFL=GODAN", "CPRTY=1", {"EORGSPL=write"}}}), 1);
    // Apart from 書く itself these are stems, not full words: the last kana changes to か, こ, き, い
    // and け.
    const Reach cases[] = {
        {"j書く", "j書く", 0}, {"j書か", "j書く", 1}, {"j書こ", "j書く", 1},
        {"j書き", "j書く", 1}, {"j書い", "j書く", 1}, {"j書け", "j書く", 1},
    };
    for (const Reach &c : cases) {
        std::vector<unsigned char> kd = key_data(c.form);
        ASSERT_FALSE(kd.empty()) << c.form;
        // Only the kind of entry is checked here, not which record it points at; the dictionary
        // holds no other record.
        EXPECT_GE(D_FindKeyEntry(kd.data(), -1, c.kind, -1, -1), 0) << c.form;
    }
}

// Follows a shared CP through its life: created by a link record, used and listed by two others,
// kept through a rewrite, and handed over when its owner is deleted.
TEST_F(Records, DeleteHandsTheSharedCPOver)
{
    // the management-CP link record owns the shared CP; two records link to it
    const char *noun = "ECAT=N EINFL=N ESUBINFL=SP";
    // In mode 1 the single part carries both the link and the renderings. The two records after it
    // give the link but no renderings of their own.
    ASSERT_EQ(write("eshared", {{noun, "CPRTY=1", {"JORGSPL=共有"}, "cmgmt"}}, 1), 1) << d_errno;
    ASSERT_EQ(write("ea", {{noun, "CPRTY=5", {}, "cmgmt"}}), 1) << d_errno;
    ASSERT_EQ(write("eb", {{"ECAT=ADJ EINFL=ADJ ESUBINFL=ALL", "CPRTY=6", {}, "cmgmt"}}), 1)
        << d_errno;
    ReadBack r;
    read("eshared", r);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.management, 1);
    read("ea", r);
    ASSERT_EQ(r.result, 1);
    // ea was written without renderings, so 共有 must come from the shared CP, while CPRTY=5 is its
    // own.
    EXPECT_EQ(parts_of(r, 0),
              std::vector<std::string>{"ECAT=N EINFL=N ESUBINFL=SP | CPRTY=5 | JORGSPL=共有"});
    unsigned char *g = alloc_datasz();
    ASSERT_GT(D_ReadGblock(h, "cmgmt", g, datasz), 0);
    GblockDesc gd;
    ASSERT_EQ(D_SetGblock(&gd, g), 1);
    ASSERT_NE(gd.cparea, nullptr);
    // Byte 2 of the CP area counts the attached headwords: shared, a and b make 3. The names start
    // at byte 3 without the language letter, the owner first.
    EXPECT_EQ(gd.cparea[2], 3);
    EXPECT_STREQ(reinterpret_cast<const char *>(gd.cparea + 3), "shared");
    // rewriting a linking record keeps it listed
    ASSERT_EQ(write("ea", {{noun, "CPRTY=7", {}, "cmgmt"}}), 1) << d_errno;
    ASSERT_GT(D_ReadGblock(h, "cmgmt", g, datasz), 0);
    ASSERT_EQ(D_SetGblock(&gd, g), 1);
    // Still 3 and not 4: the rewrite did not list the record a second time.
    EXPECT_EQ(gd.cparea[2], 3);
    // the update mode's checks
    const struct {
        const char *key;
        std::vector<PartSpec> parts;
        int code;
    } refused[] = {
        {"eshared", {{noun, "", {}, "cmgmt"}, {noun, "", {}, "cmgmt"}}, DERR_TOO_MANY_MS_BLOCKS},
        {"eshared", {{noun, "", {}}}, DERR_WRITE_NO_FF_DATA},
    };
    ASSERT_EQ(write("eowner", {{noun, "CPRTY=1", {"JORGSPL=所有"}}}), 1);
    // eowner already exists as an ordinary record, so mode 1 may not turn it into a link record.
    EXPECT_EQ(write("eowner", {{noun, "", {}, "cmgmt"}}, 1), -1);
    EXPECT_EQ(d_errno, DERR_WRITE_ORDINARY_CP);
    for (const auto &c : refused) {
        EXPECT_EQ(write(c.key, c.parts, 1), -1) << c.code;
        EXPECT_EQ(d_errno, c.code);
    }

    // Deleting the owner removes its key and the key of the shared CP, yet ea and eb must still
    // read with the renderings and a CPRTY, so the content has to pass to them first.
    ASSERT_EQ(D_Deletekey(h, "eshared"), 1);
    EXPECT_TRUE(key_data("eshared").empty());
    EXPECT_TRUE(key_data("cmgmt").empty());
    for (const char *k : {"ea", "eb"}) {
        read(k, r);
        ASSERT_EQ(r.result, 1) << k;
        std::vector<std::string> p = parts_of(r, 0);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_NE(p[0].find("JORGSPL=共有"), std::string::npos) << k << ": " << p[0];
        EXPECT_NE(p[0].find("CPRTY="), std::string::npos) << k;
    }
    // the counter keys, digits reversed
    EXPECT_EQ(key_data("c0").size(), 4u);
    EXPECT_EQ(key_data("c1").size(), 4u);
    free_datasz(g);
}

TEST_F(Records, DeleteLeavesOtherEntriesInOrder)
{
    // "'s" is a form of be and of have and a record of its own
    ASSERT_EQ(write("ebe", {{"ECAT=AUX EINFL=AUX ESUBINFL=BE", "CPRTY=1", {"JORGSPL=だ"}}}), 1);
    ASSERT_EQ(write("ehave", {{"ECAT=AUX EINFL=AUX ESUBINFL=HAVE", "CPRTY=1", {"JORGSPL=持つ"}}}),
              1);
    ASSERT_EQ(write("e's", {{"ECAT=N SB{OCN=11=1}", "CPRTY=1", {"JORGSPL=の"}}}), 1);
    std::vector<unsigned char> kd = key_data("e's");
    KeyView v;
    ASSERT_EQ(keydata_parse(kd.data(), static_cast<int>(kd.size()), &v), 1);
    EXPECT_EQ(v.nentries, 3);
    ASSERT_EQ(D_Deletekey(h, "e's"), 1);
    kd = key_data("e's");
    ASSERT_EQ(keydata_parse(kd.data(), static_cast<int>(kd.size()), &v), 1);
    // Still 3 after the deletion: the own entry stays, now with number 0, and leads to a block
    // whose mnum is 0. That block remains to hold the priority area for the two other records.
    EXPECT_EQ(v.nentries, 3);
    int own = D_FindKeyEntry(kd.data(), -1, 0, -1, -1);
    ASSERT_GE(own, 0);
    EXPECT_EQ(keyentry_number(kd.data(), own), 0);
    unsigned char *blk = alloc_datasz();
    ASSERT_GT(D_ReadBlock(h, keyentry_address(kd.data(), own), blk, datasz), 0);
    AblockDesc d;
    ASSERT_EQ(D_SetAblock(&d, blk), 1);
    EXPECT_EQ(d.mnum, 0);
    // the priority area lists both other records in order
    ASSERT_GT(area_size(d.prty), 2);
    // Byte 2 of the area counts the listed records, and the first name starts at byte 6.
    EXPECT_EQ(d.prty[2], 2);
    EXPECT_STREQ(reinterpret_cast<const char *>(d.prty + 6), "ebe");
    free_datasz(blk);
    // deleting again: no own record
    EXPECT_EQ(D_Deletekey(h, "e's"), -1);
    EXPECT_EQ(d_errno, DERR_NO_DATA);
    // deleting be leaves only have's entry for "'s"
    ASSERT_EQ(D_Deletekey(h, "ebe"), 1);
    kd = key_data("e's");
    ASSERT_EQ(keydata_parse(kd.data(), static_cast<int>(kd.size()), &v), 1);
    // Three entries shrink to one. With a single record left there is no order to keep, so the
    // entry that only held the priority area goes together with the one for be.
    EXPECT_EQ(v.nentries, 1);
    EXPECT_TRUE(key_data("ewas").empty());
    EXPECT_EQ(D_Deletekey(h, "enothing"), -1);
    EXPECT_EQ(d_errno, DERR_KEY_ABSENT);
}

TEST_F(Records, EntryOrderChecks)
{
    ASSERT_EQ(write("ebe", {{"ECAT=AUX EINFL=AUX ESUBINFL=BE", "CPRTY=1", {}}}), 1);
    ASSERT_EQ(write("ehave", {{"ECAT=AUX EINFL=AUX ESUBINFL=HAVE", "CPRTY=1", {}}}), 1);
    PrtyItem two[2] = {{0, 0, 0, 0}, {0, 1, 0, 0}};
    // Flag 1 is refused together with two items, and flag 2 with a single item; the two refusals
    // have different codes.
    EXPECT_EQ(D_WritePrty(h, "e's", 1, 2, two, reinterpret_cast<const unsigned char *>("")), -1);
    EXPECT_EQ(d_errno, DERR_PRTY_FLAG_2);
    EXPECT_EQ(D_WritePrty(h, "e's", 2, 1, two, reinterpret_cast<const unsigned char *>("")), -1);
    EXPECT_EQ(d_errno, DERR_PRTY_FLAG);
    // swap the order of the two records that reach "'s"
    const char names[] = "\0ehave\0ebe";
    PrtyItem items[3] = {{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 2, 7, 0}};
    ASSERT_EQ(D_WritePrty(h, "e's", 0, 3, items, reinterpret_cast<const unsigned char *>(names)), 1)
        << d_errno;
    ReadBack r;
    read("e's", r);
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.items, 3);
    // Item 0 is the key 's itself, so the records start at 1. Each is recognised by its headword,
    // so the test does not depend on their order in the table.
    for (int i = 1; i <= 2; ++i) {
        const char *k = reinterpret_cast<char *>(r.buf.data() + r.table[i].key_offset);
        EXPECT_EQ(r.table[i].number, std::strcmp(k, "ehave") == 0 ? 1 : 2) << k;
    }
    // the counter key spells its digits backwards
    put_be32(120, dic_bt_header(h) + ctl_counter);
    char key[32];
    ASSERT_EQ(D_NewCounterKey(h, key), 1);
    EXPECT_STREQ(key, "c021");
    EXPECT_EQ(get_be32(dic_bt_header(h) + ctl_counter), 121u);
}

TEST_F(Records, KeyDataEdits)
{
    // The two sets overlap in 0x00010002, so merging them must give two pairs and not three.
    const uint32_t p1[] = {0x00010002}, p2[] = {0x00030004, 0x00010002};
    unsigned char a[keydata_max], b[keydata_max], c[keydata_max];
    // A null pointer for the old key data starts a new key. Number -1 asks for automatic
    // numbering, and the first entry gets 1.
    int n = D_BuildKeyData(nullptr, a, p1, 1, -1, 0, 0x100, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(keyentry_number(a, D_FindKeyEntry(a, -1, 0, -1, -1)), 1);
    n = D_BuildKeyData(a, b, p2, 2, -1, 1, 0x200, 3);
    ASSERT_GT(n, 0);
    KeyView v;
    ASSERT_EQ(keydata_parse(b, n, &v), 1);
    EXPECT_EQ(v.npairs, 2);
    EXPECT_EQ(v.nentries, 2);
    int off = D_FindKeyEntry(b, -1, 1, 0x200, -1);
    ASSERT_GE(off, 0);
    // Automatic numbering continues after the existing 1, and the last argument, 3, comes back as
    // the entry's own value.
    EXPECT_EQ(keyentry_number(b, off), 2);
    EXPECT_EQ(keyentry_entry(b, off), 3);
    // number 1 given: the old entry moves up
    int m = D_BuildKeyData(a, c, p1, 1, 1, 1, 0x300, 0);
    EXPECT_EQ(keyentry_number(c, D_FindKeyEntry(c, -1, -1, 0x100, -1)), 2);
    // dropping an entry keeps only the pairs still used
    n = D_DropKeyEntry(b, c, D_FindKeyEntry(b, -1, 0, -1, -1));
    ASSERT_EQ(keydata_parse(c, n, &v), 1);
    EXPECT_EQ(v.nentries, 1);
    EXPECT_EQ(v.npairs, 2);
    n = D_DropKeyEntry(b, c, D_FindKeyEntry(b, -1, 1, -1, -1));
    ASSERT_EQ(keydata_parse(c, n, &v), 1);
    EXPECT_EQ(v.npairs, 1);
    EXPECT_EQ(v.pairs[0], 0x00010002u);
    // Offset 1 is not the start of an entry, so the call fails instead of cutting the key data at
    // that place.
    EXPECT_EQ(D_DropKeyEntry(b, c, 1), -1);
    EXPECT_EQ(d_errno, DERR_NO_DATA);
    EXPECT_EQ(D_FindKeyEntry(b, -1, 5, -1, -1), -1);
    EXPECT_EQ(d_errno, DERR_DATA_TYPE);
    (void)m;
    // an automatic number moves no old entry: entries numbered 1 and 3 get
    // a new one numbered 3 (e + 1), and the old 3 stays
    const unsigned char gap[] = {0, 2, 0x41, 0, 0, 0, 0x01, 0, 0, 0x43, 0, 0, 0, 0x02, 0, 1};
    n = D_BuildKeyData(gap, a, p1, 1, -1, 1, 0x300, 2);
    ASSERT_GT(n, 0);
    // Two old entries give 2 + 1 = 3, a number the entry at 0x200 already has. Both keep it, so
    // code that looks for one entry cannot rely on the number alone.
    EXPECT_EQ(keyentry_number(a, D_FindKeyEntry(a, -1, -1, 0x200, -1)), 3);
    EXPECT_EQ(keyentry_number(a, D_FindKeyEntry(a, -1, -1, 0x300, -1)), 3);
    // number -2 keeps the replaced entry's number
    ASSERT_EQ(D_PutKeyEntry(h, "ex", no_address, p1, 1, 3, 1, 0x1000, 0), 1);
    ASSERT_EQ(D_PutKeyEntry(h, "ex", 0x1000, p1, 1, -2, 1, 0x2000, 0), 1);
    std::vector<unsigned char> kd = key_data("ex");
    EXPECT_EQ(keyentry_number(kd.data(), D_FindKeyEntry(kd.data(), -1, -1, 0x2000, -1)), 1);
    // Removing the last entry removes the key as well, instead of leaving empty key data in the
    // tree.
    ASSERT_EQ(D_RemoveKeyEntry(h, "ex", -1, -1, 0x2000, -1), 1);
    EXPECT_TRUE(key_data("ex").empty());
}

}  // namespace

namespace {

// A CP name is built from at most ten letters of the headword without its language letter, a part
// that depends on the clock, and a running number from 1 to 99.
TEST_F(Records, CPNamesShareTheirStemAndMoveOnAfter99)
{
    char a[64], b[64], c[64];
    ASSERT_EQ(D_MakeCPName("eabcdefghijklm", a, sizeof a), 1);
    ASSERT_EQ(D_MakeCPName("eabcdefghijzzz", b, sizeof b), 1);
    // a ends in the number 1, so dropping one character leaves the stem. The second headword
    // differs only after its tenth letter and therefore shares the stem and gets 2.
    std::string stem(a, std::strlen(a) - 1);
    EXPECT_EQ(std::string(a), stem + "1");
    EXPECT_EQ(std::string(b), stem + "2");
    EXPECT_EQ(stem.substr(0, 10), "abcdefghij");
    // 1 and 2 are taken, so the loop uses up 3 to 99. The shorter headword has exactly the ten
    // letters that count and continues the same series.
    for (int i = 3; i <= 99; ++i)
        D_MakeCPName("eabcdefghij", c, sizeof c);
    EXPECT_EQ(std::string(c), stem + "99");
    // The number after 99 would be 100; instead the stem changes and the numbering starts again at
    // 1.
    D_MakeCPName("eabcdefghij", c, sizeof c);
    std::string next(c);
    EXPECT_NE(next.substr(0, stem.size()), stem);  // one second later, though the clock stood still
    EXPECT_EQ(next.back(), '1');
    // a fresh name never names an existing CP
    char fresh[64];
    ASSERT_EQ(D_NewCPName(h, "ebook", fresh, sizeof fresh), 1);
    // Only the headword part is compared, since the rest of the name depends on the clock and the
    // number.
    EXPECT_EQ(std::strncmp(fresh, "book", 4), 0);
}

// A noun that is also a form of a verb written before it ("betrothed"):
// the priority area its record gains may move the record, and every key of
// the record, its plural included, must then point at the new place.
TEST_F(Records, KeysFollowARecordMovedByItsPriorityArea)
{
    // The padding varies the length of the headword from 8 to 19 letters and that of the rendering
    // from 10 to 109, so the added priority area meets records of many sizes.
    for (int pad = 0; pad < 12; ++pad) {
        std::string stem = "ebetroth" + std::string(static_cast<size_t>(pad), 'x');
        std::string gloss = "JORGSPL=" + std::string(static_cast<size_t>(10 + 9 * pad), 'a');
        ASSERT_EQ(write(stem.c_str(), {{"ECAT=V EINFL=V ESUBINFL=ALL", "CPRTY=1", {"JORGSPL=b"}}}),
                  1)
            << pad;
        // The verb written just before has already made this key as one of its forms, so the
        // noun's record shares its key with another record from the start.
        ASSERT_EQ(write((stem + "ed").c_str(),
                        {{"ECAT=N EINFL=N ESUBINFL=SP", "CPRTY=1", {gloss.c_str()}}}),
                  1)
            << pad;
    }
    char why[256] = "";
    long keys = 0, blocks = 0;
    EXPECT_EQ(D_CheckDictionary(h, &keys, &blocks, why, sizeof why), 1) << why;
}

// The check finds a key whose record is another key's, a CP key whose
// G-block is another CP's, and a data file with a tail its header does not
// speak of.
TEST_F(Records, CheckFindsRecordsOfOtherKeysAndForeignTails)
{
    ASSERT_EQ(write("ebook", {{"ECAT=N EINFL=N ESUBINFL=SP", "CPRTY=1", {"JORGSPL=a"}}}), 1);
    ASSERT_EQ(write("ecat", {{"ECAT=N EINFL=N ESUBINFL=SP", "CPRTY=1", {"JORGSPL=b"}}}), 1);
    char why[256] = "";
    long keys = 0, blocks = 0;
    ASSERT_EQ(D_CheckDictionary(h, &keys, &blocks, why, sizeof why), 1) << why;
    std::vector<std::string> cps;
    // Records written without a CNAME get CP names the test cannot know in advance, so they are
    // collected from the tree. Returning 0 lets the walk go on to the next key.
    D_BtForEach(
        h,
        [](const char *key, const unsigned char *, int, void *ctx) {
            if (key[0] == 'c')
                static_cast<std::vector<std::string> *>(ctx)->push_back(key);
            return 0;
        },
        &cps);
    // Two names are needed because the second case gives one CP the key data of another.
    ASSERT_GE(cps.size(), 2u);
    struct Case {
        std::string key, from;
        const char *says;
    } cases[] = {
        {"ebook", "ecat", "A-block of another headword"},
        {cps[0], cps[1], "G-block of another CP"},
    };
    for (const Case &c : cases) {
        // own keeps the right data, so that each swap can be undone and the next case starts from
        // a dictionary that passes the check.
        unsigned char own[2048], other[2048];
        int n = D_SearchKey(h, c.key.c_str(), own, sizeof own);
        int m = D_SearchKey(h, c.from.c_str(), other, sizeof other);
        ASSERT_GT(n, 0);
        ASSERT_GT(m, 0);
        ASSERT_EQ(D_BtReplace(h, c.key.c_str(), other, m), 1);
        EXPECT_EQ(D_CheckDictionary(h, &keys, &blocks, why, sizeof why), -1) << c.key;
        EXPECT_NE(std::string(why).find(c.says), std::string::npos) << why;
        ASSERT_EQ(D_BtReplace(h, c.key.c_str(), own, n), 1);
    }
    // Passing again shows that both swaps were undone, so the failure below can come only from the
    // tail.
    ASSERT_EQ(D_CheckDictionary(h, &keys, &blocks, why, sizeof why), 1) << why;
    // The bytes are appended through a separate stream, past the handle, so the length recorded in
    // the header stays as it was.
    FILE *f = std::fopen((base + ".dt").c_str(), "ab");
    std::fputs(std::string(300, 'x').c_str(), f);
    std::fclose(f);
    EXPECT_EQ(D_CheckDictionary(h, &keys, &blocks, why, sizeof why), -1);
    EXPECT_EQ(d_errno, -3024);
    EXPECT_NE(std::string(why).find("data file longer than its header says"), std::string::npos)
        << why;
    // A writer refuses it.
    ASSERT_EQ(D_Close(h), 1);
    h = D_Open(base.c_str(), "t", "");
    // The null handle also tells TearDown that there is nothing left to close.
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(d_errno, -3024);
    EXPECT_NE(std::string(dic_damage_text()).find("data file longer"), std::string::npos);
}

}  // namespace
