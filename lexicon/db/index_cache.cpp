#include "lexicon/db/index_cache.h"

#include <unistd.h>

#include "lexicon/db/dic_cache.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/limits.h"

namespace {

// Pages form sets of index_ways, chosen by page number and handle; a miss
// replaces the way used longest ago among those the current search does
// not hold.
constexpr int index_ways = 8;
constexpr int index_sets = dic_index_cache_pages / index_ways;
static_assert((index_sets & (index_sets - 1)) == 0, "a power of two");
static_assert(dic_index_cache_pages < 65536, "a way's index fits the front table");

struct PageTag {
    uint32_t page;    // page number in its file
    uint32_t gen;     // the line cache's generation when read; 0: never filled
    uint32_t serial;  // the handle's serial
    uint32_t used;    // the use count when last viewed
    uint32_t search;  // the search that last viewed it
};

struct IndexCache {
    PageTag tags[dic_index_cache_pages];
    alignas(64) unsigned char data[dic_index_cache_pages][bt_page_size];
};

IndexCache cache;
// The way that last held each page number (low bits), one plus its index: a
// hit is found without walking its set.
constexpr uint32_t front_size = 8192;
uint16_t front[front_size];
uint32_t use_count;
uint32_t search_serial = 1;

// Way i answers this view: it is held by the current search from now on.
const unsigned char *take(int i, uint32_t from)
{
    cache.tags[i].used = use_count;
    cache.tags[i].search = search_serial;
    return cache.data[i] + from;
}

bool holds(const PageTag &t, const DicHandle *h, uint32_t page, uint32_t gen)
{
    return t.page == page && t.serial == h->serial && t.gen == gen;
}

}  // namespace

void dic_index_search_begin() { ++search_serial; }

const unsigned char *dic_index_cached(const DicHandle *h, uint32_t off, int len)
{
    uint32_t page = off / bt_page_size, from = off % bt_page_size;
    if (len <= 0 || from + static_cast<uint32_t>(len) > bt_page_size ||
        static_cast<size_t>(off) + static_cast<size_t>(len) > h->bt_file_len)
        return nullptr;
    uint32_t gen = dic_cache_generation();
    ++use_count;
    uint16_t &way = front[page & (front_size - 1)];
    if (way && holds(cache.tags[way - 1], h, page, gen))
        return take(way - 1, from);
    uint32_t set = (page ^ (static_cast<uint32_t>(h->slot) * 0x9E3779B1u)) & (index_sets - 1);
    int first = static_cast<int>(set) * index_ways, victim = -1;
    for (int i = first; i < first + index_ways; ++i)
        if (holds(cache.tags[i], h, page, gen)) {
            way = static_cast<uint16_t>(i + 1);
            return take(i, from);
        }
    for (int i = first; i < first + index_ways; ++i) {
        const PageTag &t = cache.tags[i];
        if (t.gen == gen && t.search == search_serial)
            continue;  // held by this search
        // Ages as differences, so that the count may wrap round; an empty way first.
        if (victim < 0 || t.gen != gen ||
            (cache.tags[victim].gen == gen &&
             use_count - t.used > use_count - cache.tags[victim].used))
            victim = i;
    }
    if (victim < 0)
        return nullptr;
    PageTag &t = cache.tags[victim];
    t.gen = 0;
    size_t want = h->bt_file_len - static_cast<size_t>(page) * bt_page_size;
    if (want > bt_page_size)
        want = bt_page_size;
    ssize_t r = pread(h->bt_fd, cache.data[victim], want, static_cast<off_t>(page) * bt_page_size);
    if (r != static_cast<ssize_t>(want))
        return nullptr;
    t = {page, gen, h->serial, use_count, search_serial};
    way = static_cast<uint16_t>(victim + 1);
    return cache.data[victim] + from;
}
