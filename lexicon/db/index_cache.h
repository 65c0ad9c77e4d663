// Pages of the index files of the fixed dictionaries (management and basic),
// read into a cache of fixed size rather than mapped.  A mapping's pages
// stay resident once read, and the kernel maps the neighbours of each page
// read as well, so the basic dictionary's index (about 17 MiB) would be
// counted almost whole in the process's memory within a hundred sentences;
// the cache holds what recent searches read.  Only the dictionary builders write
// those files; every write this process makes to any dictionary empties it
// (the generation of dic_cache.h).
#pragma once

#include <cstdint>

struct DicHandle;

constexpr int dic_index_cache_pages = 4096;  // of bt_page_size bytes: 8 MiB

// Starts one search of an index: the pages it views stay in place until the
// next start, so a search may hold the pages of its whole path.
void dic_index_search_begin();
// The len bytes of h's index file at off in place in the cache, read on a
// miss; none when they lie across a page end or past the file's end, or when
// every page of their set is held by the current search (the caller then
// reads them into a buffer of its own).  For a fixed reader only.
const unsigned char *dic_index_cached(const DicHandle *h, uint32_t off, int len);
