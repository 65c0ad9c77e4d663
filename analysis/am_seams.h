// Start-up steps that other modules provide: the engine's fixed symbol
// ids and the valency tables.  Until those modules exist these answer 1.
#pragma once

int am_fixed_symbol_ids();
int vtbl_load(const char *xjvtbl, const char *xevtbl, const char *xvmtbl,
              const char *xpset1, const char *xvmsft, const char *xjmsft);
