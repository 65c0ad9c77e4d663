// The built-in preset symbol table.
#include "core/symbols.h"

int sym_init_preset() { return sym_adopt(&sym_preset_image); }
