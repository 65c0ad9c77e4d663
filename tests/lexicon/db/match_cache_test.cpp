// The kept answers of longest-match searches: what comes back is what was
// kept, answers too long for a slot are not kept, and two texts of one set
// are kept side by side, a third putting out the one used longer ago.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lexicon/db/dic_cache.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/match_cache.h"

namespace {

DicHandle fixed_reader(uint32_t serial)
{
    DicHandle h{};
    h.bt_fd = h.dt_fd = h.lock_fd = -1;
    h.slot = 3;
    h.serial = serial;
    h.fixed_files = true;
    return h;
}

bool found(const DicHandle &h, const std::string &text)
{
    int matched = 0, result = 0;
    unsigned char buf[256];
    return match_cache_find(&h, text.c_str(), &matched, buf, sizeof buf, &result) == 1;
}

TEST(MatchCache, GivesBackWhatWasKept)
{
    DicHandle h = fixed_reader(0x5150001);
    const std::string data(40, 'd');
    struct Case {
        std::string text;
        int result;  // data bytes kept, -1 no key
        int matched;
        int size;    // the caller's buffer
        int answer;  // match_cache_find
        int got;     // its result
        int error;   // d_errno when got is -1
    } cases[] = {
        {"eplain", 12, 5, 256, 1, 12, 0},
        {"enokey", -1, 0, 256, 1, -1, DERR_KEY_ABSENT},
        {"esmall", 30, 4, 8, 1, -1, DERR_BUFFER},
        {std::string("e") + std::string(22, 'w'), 40, 9, 256, 1, 40, 0},  // 63 bytes in all
        {std::string("e") + std::string(23, 'w'), 40, 9, 256, 0, 0, 0},   // 64: not kept
        {std::string("e") + std::string(70, 'l'), -1, 0, 256, 0, 0, 0},   // a text too long
    };
    for (const Case &c : cases)
        match_cache_keep(&h, c.text.c_str(), c.result, c.matched, data.data());
    for (const Case &c : cases) {
        int matched = -7, result = -7;
        unsigned char buf[256] = {};
        d_errno = 0;
        EXPECT_EQ(match_cache_find(&h, c.text.c_str(), &matched, buf, c.size, &result), c.answer)
            << c.text;
        if (c.answer != 1)
            continue;
        EXPECT_EQ(result, c.got) << c.text;
        if (c.got >= 0) {
            EXPECT_EQ(matched, c.matched) << c.text;
            EXPECT_EQ(std::memcmp(buf, data.data(), static_cast<size_t>(c.got)), 0) << c.text;
        } else {
            EXPECT_EQ(d_errno, c.error) << c.text;
        }
    }
    // Another open of the dictionary, and a handle that may write, find nothing.
    DicHandle again = fixed_reader(0x5150002), writer = fixed_reader(0x5150001);
    writer.lock_fd = 9;
    EXPECT_FALSE(found(again, "eplain"));
    EXPECT_FALSE(found(writer, "eplain"));
}

TEST(MatchCache, TwoWaysPerSetTheOlderGivesWay)
{
    DicHandle h = fixed_reader(0x5150003);
    const char data[4] = {1, 2, 3, 4};
    auto keep = [&](const std::string &t) { match_cache_keep(&h, t.c_str(), 4, 3, data); };
    auto text = [](int i) { return "eb" + std::to_string(i); };
    // Whether "ea" is still found after the texts before `until` are kept
    // behind it, in a cache emptied first.
    auto outlives = [&](int until) {
        dic_cache_clear();
        keep("ea");
        for (int i = 0; i < until; ++i)
            keep(text(i));
        return found(h, "ea");
    };
    // The first text that puts "ea" out is its set's third; one kept before
    // it shares the set.
    int lo = 1, hi = 1 << 16;
    ASSERT_FALSE(outlives(hi));
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (outlives(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    const std::string third = text(lo - 1);
    std::string second;
    for (int i = 0; i < lo - 1 && second.empty(); ++i) {
        dic_cache_clear();
        keep("ea");
        keep(text(i));
        keep(third);
        if (!found(h, "ea"))
            second = text(i);
    }
    ASSERT_FALSE(second.empty());
    // Two of the set are kept; the third puts out the one used longer ago.
    dic_cache_clear();
    keep("ea");
    keep(second);
    EXPECT_TRUE(found(h, "ea"));
    EXPECT_TRUE(found(h, second));
    ASSERT_TRUE(found(h, "ea"));
    keep(third);
    EXPECT_TRUE(found(h, "ea"));
    EXPECT_TRUE(found(h, third));
    EXPECT_FALSE(found(h, second));
}

}  // namespace
