// Reads of the data files of the fixed dictionaries (management and basic)
// through a small cache of file lines, so that the blocks of common words are
// read without a system call.  Only the dictionary builders write those
// files; every write this process makes to any dictionary empties the cache.
// A line belongs to the handle that read it (its serial), so opening or
// closing another dictionary keeps it, and a dictionary opened again is
// read afresh.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lexicon/db/dic_file.h"

constexpr int dic_cache_line = 1024;   // bytes of one line
constexpr int dic_cache_lines = 2048;  // lines: 2 MiB

// Copies len bytes of the data file at off into buf when the handle's reads
// may be cached (a read handle of a fixed dictionary without a journal view)
// and the file holds them: 1.  0 otherwise: the caller reads the file.
int dic_cache_read(const DicHandle *h, int fd, void *buf, size_t len, uint32_t off);
// Forgets every cached line.
void dic_cache_clear();
// Raised by every clear: what other caches keep of the fixed dictionaries is
// valid while it stays.  Never 0.
uint32_t dic_cache_generation();
