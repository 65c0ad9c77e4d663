// One translation of an English headword as the translation-word lists
// give it: the dictionaries that hold it, its text and the English part of
// speech of its sense.  The lists fill arrays of these for their callers.
#pragma once

#include <cstdint>

constexpr int yakugo_item_max = 149;
constexpr int yakugo_text_size = 128;

// Origin bits.
constexpr uint16_t origin_management = 0x1, origin_basic = 0x2, origin_user1 = 0x4,
                   origin_user2 = 0x8, origin_user3 = 0x10;

struct YakugoItem {
    uint16_t origin;
    char text[yakugo_text_size];  // Shift-JIS, NUL-terminated
    int16_t pos;                  // English part-of-speech code
};
