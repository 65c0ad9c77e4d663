#include "lexicon/db/dic_cache.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// The lines form sets of dic_cache_ways; a line may sit in any way of the
// set its number and file choose, and a miss replaces the way used longest
// ago.  Most reads are a block of a hundred bytes or so, and the blocks of a
// text's words meet in the same sets far more often than a set's ways fill.
constexpr int dic_cache_ways = 8;
constexpr int dic_cache_sets = dic_cache_lines / dic_cache_ways;
static_assert((dic_cache_sets & (dic_cache_sets - 1)) == 0, "a power of two");

// A line is valid while its generation is the cache's.
struct LineTag {
    uint32_t line;    // line number in its file
    uint32_t gen;     // 0: never filled
    uint32_t serial;  // the handle's serial
    int32_t valid;    // bytes the file holds in the line
    uint32_t used;    // the use count when the line was last read
};

struct LineCache {
    LineTag tags[dic_cache_lines];
    unsigned char data[dic_cache_lines][dic_cache_line];
};

LineCache cache;
uint32_t cache_gen = 1;
uint32_t use_count;

bool cacheable(const DicHandle *h, int fd) { return h && fd == h->dt_fd && dic_fixed_reader(h); }

// The line's bytes, read from the file on a miss; none when it cannot be read.
const LineTag *line_of(const DicHandle *h, int fd, uint32_t line, const unsigned char **bytes)
{
    uint32_t set = (line ^ (static_cast<uint32_t>(h->slot) * 0x9E3779B1u)) & (dic_cache_sets - 1);
    int first = static_cast<int>(set) * dic_cache_ways, victim = first;
    ++use_count;
    for (int i = first; i < first + dic_cache_ways; ++i) {
        LineTag &t = cache.tags[i];
        if (t.gen != cache_gen) {
            if (cache.tags[victim].gen == cache_gen)
                victim = i;
            continue;
        }
        if (t.line == line && t.serial == h->serial) {
            t.used = use_count;
            *bytes = cache.data[i];
            return &t;
        }
        // Ages as differences, so that the count may wrap round.
        if (cache.tags[victim].gen == cache_gen &&
            use_count - t.used > use_count - cache.tags[victim].used)
            victim = i;
    }
    LineTag &t = cache.tags[victim];
    *bytes = cache.data[victim];
    t.gen = 0;
    ssize_t r =
        pread(fd, cache.data[victim], dic_cache_line, static_cast<off_t>(line) * dic_cache_line);
    if (r <= 0)
        return nullptr;
    t = {line, cache_gen, h->serial, static_cast<int32_t>(r), use_count};
    return &t;
}

}  // namespace

int dic_cache_read(const DicHandle *h, int fd, void *buf, size_t len, uint32_t off)
{
    if (!cacheable(h, fd) || len == 0)
        return 0;
    unsigned char *out = static_cast<unsigned char *>(buf);
    uint64_t at = off, end = static_cast<uint64_t>(off) + len;
    while (at < end) {
        uint32_t line = static_cast<uint32_t>(at / dic_cache_line);
        uint32_t from = static_cast<uint32_t>(at % dic_cache_line);
        const unsigned char *bytes;
        const LineTag *t = line_of(h, fd, line, &bytes);
        uint64_t n = std::min<uint64_t>(end - at, dic_cache_line - from);
        if (!t || from + n > static_cast<uint64_t>(t->valid))
            return 0;
        std::memcpy(out, bytes + from, static_cast<size_t>(n));
        out += n;
        at += n;
    }
    return 1;
}

void dic_cache_clear()
{
    if (++cache_gen == 0) {
        std::memset(cache.tags, 0, sizeof cache.tags);
        cache_gen = 1;
    }
}

uint32_t dic_cache_generation() { return cache_gen; }
