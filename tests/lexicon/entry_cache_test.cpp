#include "lexicon/entry_cache.h"

#include <cstring>

#include "record_fixture.h"

namespace {

class EntryCache : public RecordTest {
  protected:
    // What the block itself holds for entry `entry` of the A-block at
    // address, item by item: "sidx pairs | s object | unpacked | cp: c object ...".
    std::vector<std::string> from_block(DicHandle *d, int32_t address, int entry)
    {
        unsigned char *blk = alloc_datasz();
        EXPECT_GT(D_ReadBlock(d, static_cast<uint32_t>(address), blk, datasz), 0);
        AblockDesc a;
        EXPECT_EQ(D_SetAblock(&a, blk), 1);
        std::vector<std::string> out;
        const unsigned char *e = a.entry[entry];
        const unsigned char *p = e + 2;
        for (unsigned i = 0; i < get_len16(e); ++i) {
            int sidx = static_cast<int>(get_len16(p));
            std::string s = std::to_string(sidx);
            for (int k = 0; k < p[2]; ++k) {
                uint32_t pair = a.pairs[p[3 + k]];
                s += " " + std::to_string((pair >> 16) & 0xFF) + "/" + std::to_string(pair & 0xFF);
            }
            const unsigned char *sobj = sblock_object(a.sblock[sidx]);
            unsigned char unpacked[8192];
            EXPECT_GE(D_UnpackSBase(sobj, unpacked, sizeof unpacked), 0);
            s += " | " + object_text(sobj, a.ldm) + " | " + object_text(unpacked, a.ldm);
            const unsigned char *c;
            int n = sblock_cblocks(a.sblock[sidx], &c);
            for (int k = 0; k < n; ++k, c = cblock_next(c))
                s += std::string(" | ") + cblock_name(c) + ": " +
                     object_text(cblock_object(c), a.ldm);
            out.push_back(s);
            p += 3 + p[2];
        }
        free_datasz(blk);
        return out;
    }

    // The same read through entry_decode, with the headword first.
    std::vector<std::string> decoded(DicHandle *d, int32_t address, int entry)
    {
        DecodedEntry e;
        std::vector<std::string> out;
        if (entry_decode(d, address, entry, &e) != 1)
            return {"<failed>"};
        out.push_back(std::string(e.key, static_cast<size_t>(e.key_len > 0 ? e.key_len : 0)));
        for (int i = 0; i < e.items; ++i) {
            DecodedItem item;
            entry_next_item(&e, &item);
            std::string s = std::to_string(item.sidx);
            for (int k = 0; k < item.pairs; ++k) {
                unsigned code = get_len16(item.pair_codes + 2 * k);
                s += " " + std::to_string(code >> 8) + "/" + std::to_string(code & 0xFF);
            }
            s += " | " + object_text(item.sobj, e.ldm) + " | " +
                 (item.unpacked ? object_text(item.unpacked, e.ldm) : "<none>");
            for (int k = 0; k < item.cblocks; ++k) {
                DecodedCblock c;
                entry_next_cblock(&item, &c);
                EXPECT_EQ(c.name_len, static_cast<int>(std::strlen(c.name)));
                s += std::string(" | ") + c.name + ": " + object_text(c.object, e.ldm);
            }
            out.push_back(s);
        }
        return out;
    }

    int32_t address_of(DicHandle *d, const char *key)
    {
        unsigned char kd[keydata_max];
        EXPECT_GT(D_SearchKey(d, key, kd, sizeof kd), 0);
        return keyentry_address(kd, D_FindKeyEntry(kd, -1, 0, -1, -1));
    }
};

const std::vector<PartSpec> write_parts = {
    {"ECAT=V EINFL=V ESUBINFL=ALL ESUBCAT=V", "CPRTY=1", {"JORGSPL=書く"}},
    {"ECAT=V EINFL=V ESUBINFL=ALL ESUBCAT=V", "CPRTY=2 LOCAL=abc", {"JORGSPL=記す"}},
    {"ECAT=N EINFL=N ESUBINFL=SP ESUBCAT=NCMN CNT=C", "CPRTY=3", {"JORGSPL=書き物"}},
};

// An entry decodes to what its block holds: headword, items with their pair
// codes, s objects as stored and unpacked, and c blocks in order.
TEST_F(EntryCache, DecodesWhatTheBlockHolds)
{
    ASSERT_EQ(write("ewrite", write_parts), 1);
    int32_t address = address_of(h, "ewrite");
    std::vector<std::string> want = from_block(h, address, 0);
    ASSERT_EQ(want.size(), 2u);  // the two verb parts share an S-block
    want.insert(want.begin(), "write");
    EXPECT_EQ(decoded(h, address, 0), want);
    DecodedEntry e;
    EXPECT_EQ(entry_decode(h, address, 9, &e), -100);  // no such entry
}

// A fixed dictionary's reader gives the same entry again, and the entry as
// rewritten once the dictionary was written and opened again.
TEST_F(EntryCache, FixedDictionaryEntriesAreKeptUntilAWrite)
{
    D_Close(h);
    h = nullptr;
    std::string fixed = dir + "/fixed";
    ASSERT_EQ(create_dictionary(fixed.c_str(), "EJ", 'S', dic_fixed_revision), 1);
    auto write_fixed = [&](const std::vector<PartSpec> &parts) {
        h = D_Open(fixed.c_str(), "e", "EJ");
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(write("ewrite", parts), 1);
        ASSERT_EQ(D_Close(h), 1);
        h = nullptr;
    };
    std::vector<int32_t> addresses;
    auto expect_twice = [&](size_t items) {
        DicHandle *r = D_Open(fixed.c_str(), "r", "EJ");
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(dic_fixed_reader(r));
        int32_t address = address_of(r, "ewrite");
        addresses.push_back(address);
        std::vector<std::string> want = from_block(r, address, 0);
        want.insert(want.begin(), "write");
        EXPECT_EQ(want.size(), items + 1);
        EXPECT_EQ(decoded(r, address, 0), want);
        EXPECT_EQ(decoded(r, address, 0), want);
        ASSERT_EQ(D_Close(r), 1);
    };
    write_fixed({write_parts[0]});
    expect_twice(1);
    write_fixed(write_parts);
    expect_twice(2);
    EXPECT_EQ(addresses[0], addresses[1]);  // the rewritten block took the old one's place
}

}  // namespace
