// The check of a whole dictionary: its index, its data file's blocks, and
// every key's data pointing at blocks of the key's kind.
#pragma once

#include "lexicon/db/dic_file.h"

// 1 with the counts of keys and blocks, or -1 with d_errno set and a
// description (naming the key and the address) in why.
int D_CheckDictionary(DicHandle *h, long *keys, long *blocks, char *why, int why_size);
