// Stand-in for the valency tables' loader until its module is in the tree.
#include "analysis/am_seams.h"

int vtbl_load(const char *, const char *, const char *, const char *, const char *, const char *)
{
    return 1;
}
