// Codes of fixed names looked up again and again while translating (the
// attribute names a routine reads): a small table keyed by the name's
// address remembers the code of a permanent name, and a hit counts only
// while that code is still a permanent name of the same text.  The answer is
// always the one sym_lookup gives; temporary and missing names are looked up
// every time.
#pragma once

#include "core/symbols.h"

// The code of the name, or -1 (missing, or a compound that does not exist).
SymbolId sym_fixed(const char *name);
