/*
 * Exercises the .bt and .dt pair as files: creating them, opening them in the modes r, w and t,
 * locking, and what is on disk afterwards. The tests start in the empty directory that DicTest
 * makes, drive the dictionary through its D_ calls, and compare return values, d_errno and raw
 * bytes read back from the files. d_errno is shared by all handles, so it is checked right after
 * the call that failed. The .lk file stands for the writer's lock, and its presence or absence is
 * part of what is tested.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstring>

#include "core/bytes.h"
#include "db_fixture.h"

using Files = DicTest;

TEST_F(Files, NewDictionaryHasItsSizesAndCrossCopies)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    auto bt = read_file(".bt"), dt = read_file(".dt");
    ASSERT_EQ(bt.size(), 6144u);
    ASSERT_EQ(dt.size(), 32896u);
    // Each file carries a copy of the first 44 bytes of the other: .bt from offset 53, .dt from
    // offset 57. A field at offset 8 of .dt is thus also at 61 of .bt, and both places have to
    // change together.
    EXPECT_EQ(0, std::memcmp(bt.data() + 53, dt.data(), 44));
    EXPECT_EQ(0, std::memcmp(dt.data() + 57, bt.data(), 44));
    // Numbers in the headers are big-endian, so 6144 is stored as 00 00 18 00.
    EXPECT_EQ(get_u32be(bt.data() + 0), 6144u);
    EXPECT_EQ(get_u32be(bt.data() + 4), 2048u);
    EXPECT_EQ(get_u32be(dt.data() + 4), 32896u);
    EXPECT_EQ(dt[128], 'C');

    DicHandle *h = D_Open(base.c_str(), "r", "EJ");
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->lang, "EJ");
    EXPECT_STREQ(h->kind, "P");
    EXPECT_EQ(h->revision, 101);
    char buf[64];
    EXPECT_EQ(D_SearchKey(h, "eabc", buf, sizeof buf), 0);
    // Starts at -1 so that the 0 expected below must have been written by the check.
    long keys = -1;
    EXPECT_EQ(D_BtCheck(h, &keys, nullptr, 0), 1);
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(D_Close(h), 1);
}

TEST_F(Files, CreateNeverOverwrites)
{
    // One file of the pair is enough to refuse the creation, and the refusal must not leave the
    // other one behind.
    write_file(".dt", {'x'});
    EXPECT_EQ(create_user_dict(base.c_str()), 12);
    EXPECT_FALSE(std::filesystem::exists(path(".bt")));
    EXPECT_EQ(read_file(".dt").size(), 1u);
    std::string long_base(61, 'a');
    EXPECT_EQ(create_user_dict(long_base.c_str()), 13);
}

TEST_F(Files, CreateRemovesOnlyAStaleLock)
{
    int32_t dead = dead_token();
    // The two pointers form a range, so the file gets the four bytes of the token in host order.
    write_file(".lk", {reinterpret_cast<unsigned char *>(&dead),
                       reinterpret_cast<unsigned char *>(&dead) + 4});
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(path(".lk")));
    // The pair has to go first, because creation refuses to overwrite it.
    std::filesystem::remove(path(".bt"));
    std::filesystem::remove(path(".dt"));
    // A lock file that a live process holds stays, whatever its token.
    write_file(".lk", {reinterpret_cast<unsigned char *>(&dead),
                       reinterpret_cast<unsigned char *>(&dead) + 4});
    // flock belongs to the open file description, so this descriptor conflicts with another open
    // of the same file even within one process. It plays the live holder until it is closed.
    int held = open(path(".lk").c_str(), O_RDWR);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(path(".lk")));
    close(held);
}

TEST_F(Files, OpenFailuresGiveTheirCodes)
{
    EXPECT_EQ(D_Open(base.c_str(), "r", ""), nullptr);
    EXPECT_EQ(d_errno, DERR_NO_FILES);
    write_file(".dt", std::vector<unsigned char>(200));
    EXPECT_EQ(D_Open(base.c_str(), "r", ""), nullptr);
    EXPECT_EQ(d_errno, DERR_BT_OPEN);
    // Without this the lone .dt would make the creation below fail.
    std::filesystem::remove(path(".dt"));
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    static const struct {
        const char *mode, *lang;
        int code;
    } rows[] = {
        {"rw", "", DERR_OPEN_MODE},
        {"", "", DERR_OPEN_MODE},
        {"r", "JE", DERR_LANGUAGE},
        {"t", "JE", DERR_LANGUAGE},
    };
    for (const auto &r : rows) {
        // Neighbouring rows expect the same code, so a value left by the row before could hide an
        // open that set none.
        d_errno = 0;
        EXPECT_EQ(D_Open(base.c_str(), r.mode, r.lang), nullptr) << r.mode;
        EXPECT_EQ(d_errno, r.code) << r.mode << " " << r.lang;
    }
    // The failed "t" open released its lock.
    EXPECT_FALSE(std::filesystem::exists(path(".lk")));
}

TEST_F(Files, TenHandlesAtMost)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    // The handles are not kept, so they stay open and use up the limit for the eleventh call.
    for (int i = 0; i < 10; i++)
        ASSERT_NE(D_Open(base.c_str(), "r", ""), nullptr) << i;
    EXPECT_EQ(D_Open(base.c_str(), "r", ""), nullptr);
    EXPECT_EQ(d_errno, DERR_TOO_MANY_FILES);
}

TEST_F(Files, SecondWriterFailsReadersStillOpen)
{
    DicHandle *t = create_and_open("t");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(std::filesystem::exists(path(".lk")));
    EXPECT_EQ(D_GetLockFlag(t), dic_flags_locked);
    // The second writer waits only for the short pause set in SetUp before it is refused.
    EXPECT_EQ(D_Open(base.c_str(), "t", ""), nullptr);
    EXPECT_EQ(d_errno, DERR_FILE_LOCKED);
    DicHandle *r = D_Open(base.c_str(), "r", "");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(D_Close(t), 1);
    EXPECT_FALSE(std::filesystem::exists(path(".lk")));
    // This reader was opened while the lock was held, yet it must see the flags as they are after
    // the writer closed.
    EXPECT_EQ(D_GetLockFlag(r), dic_flags_free);
    EXPECT_EQ(D_Close(r), 1);
}

TEST_F(Files, WritesNeedALockedWriteHandle)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    DicHandle *r = D_Open(base.c_str(), "r", "");
    DicHandle *w = D_Open(base.c_str(), "w", "");
    ASSERT_NE(r, nullptr);
    ASSERT_NE(w, nullptr);
    // The two refusals differ: mode r may not write at all, while w may write but takes no lock on
    // opening, unlike t.
    EXPECT_EQ(D_BtInsert(r, "eabc", "x", 1), -1);
    EXPECT_EQ(d_errno, DERR_OPEN_MODE);
    EXPECT_EQ(D_BtInsert(w, "eabc", "x", 1), -1);
    EXPECT_EQ(d_errno, DERR_FILE_NOT_LOCKED);
    ASSERT_EQ(D_Lock(w, 3), 1);
    EXPECT_EQ(D_BtInsert(w, "eabc", "0123456789", 10), 1);
    ASSERT_EQ(D_Unlock(w), 1);
    char buf[32];
    // The reader was opened before the insert and still finds the key; the result is the length of
    // the data, 10.
    EXPECT_EQ(D_SearchKey(r, "eabc", buf, sizeof buf), 10);
    EXPECT_EQ(D_Unlock(w), -1);
    EXPECT_EQ(d_errno, DERR_FILE_NOT_LOCKED);
}

TEST_F(Files, ErrorTexts)
{
    testing::internal::CaptureStdout();
    d_errno = DERR_KEY_EXISTS;
    d_perror();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "/* key already exists */ \n");
    testing::internal::CaptureStderr();
    // This code has no line, so d_perror reports the number on stderr instead of printing to
    // stdout.
    d_errno = DERR_NO_FILES;
    d_perror();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown d_errno = -3071\n");
    EXPECT_STREQ(d_errtext(DERR_BT_READ), "/* b-tree file reed error */ \n");
    EXPECT_STREQ(d_errtext(DERR_PRTY_DATA_7), "/* bad prty data 7 (D_WritePrty) */ \n");
    EXPECT_EQ(d_errtext(DERR_NOT_PERMITTED), nullptr);
}

static uint32_t fixed_clock() { return 0x12345678u; }

TEST_F(Files, BuildersChooseKindRevisionAndClock)
{
    // The clock stays replaced until the null pointer below restores it, so the insert and the
    // close are stamped with the same fixed time.
    dic_set_clock(fixed_clock);
    ASSERT_EQ(create_dictionary(base.c_str(), "JE", '1', 3), 1);
    auto bt = read_file(".bt"), dt = read_file(".dt");
    EXPECT_EQ(get_u32be(bt.data() + ctl_created), 0x12345678u);
    EXPECT_EQ(get_u32be(dt.data() + 128 + 5), 0x12345678u);
    DicHandle *h = D_Open(base.c_str(), "t", "JE");
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->kind, "1");
    EXPECT_EQ(h->revision, 3);
    ASSERT_EQ(D_BtInsert(h, "jabc", "x", 1), 1);
    ASSERT_EQ(D_Close(h), 1);
    // The bytes read earlier predate the insert, so the file is read again.
    bt = read_file(".bt");
    EXPECT_EQ(get_u32be(bt.data() + ctl_changed), 0x12345678u);
    dic_set_clock(nullptr);
    EXPECT_EQ(create_dictionary(base.c_str(), "EJX", 'P', 101), 13);
}

// Headers changed under a lock reach the disk when the lock goes and when
// the handle closes, whichever mode took the lock.
TEST_F(Files, ChangedHeadersReachTheDisk)
{
    ASSERT_EQ(create_user_dict(base.c_str()), 1);
    static const char *const modes[] = {"w", "t"};
    // Runs on across both modes, as they fill the same dictionary: 3000 keys after w, 6000 after
    // t.
    long expect = 0;
    for (const char *mode : modes) {
        DicHandle *h = D_Open(base.c_str(), mode, "");
        ASSERT_NE(h, nullptr) << mode;
        if (mode[0] == 'w') {
            ASSERT_EQ(D_Lock(h, 3), 1);
        }
        char key[16];
        for (int i = 0; i < 3000; i++, expect++) {
            // The mode letter keeps the two sets of keys apart, as in ew00000 and et00000; a
            // repeated key would fail the insert.
            std::snprintf(key, sizeof key, "e%s%05d", mode, i);
            ASSERT_EQ(D_BtInsert(h, key, "v", 1), 1);
        }
        if (mode[0] == 'w') {
            ASSERT_EQ(D_Unlock(h), 1);
        }
        ASSERT_EQ(D_Close(h), 1);
        DicHandle *r = D_Open(base.c_str(), "r", "");
        ASSERT_NE(r, nullptr) << mode << " " << d_errno;
        long keys = -1;
        EXPECT_EQ(D_BtCheck(r, &keys, nullptr, 0), 1) << mode;
        EXPECT_EQ(keys, expect) << mode;
        auto bt = read_file(".bt");
        // The end recorded in the header must match the real file size; a header not written after
        // the file grew would still hold the old end.
        EXPECT_EQ(get_u32be(bt.data() + ctl_end), bt.size()) << mode;
        EXPECT_EQ(D_Close(r), 1);
    }
}
