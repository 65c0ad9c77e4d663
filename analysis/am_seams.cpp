// Stand-ins for start-up steps of modules not yet in the tree.
#include "analysis/am_seams.h"

int am_fixed_symbol_ids()
{
    return 1;
}

int vtbl_load(const char *, const char *, const char *, const char *, const char *, const char *)
{
    return 1;
}
