// The start-up step that the valency-table module provides; until that
// module exists it answers 1.
#pragma once

int vtbl_load(const char *xjvtbl, const char *xevtbl, const char *xvmtbl,
              const char *xpset1, const char *xvmsft, const char *xjmsft);
