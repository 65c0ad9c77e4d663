// The names under which the rule list and the rule-group file name the
// compiled rule modules.  Plain data: the rule compiler links it too.
#include "interpreter/rule_module.h"

// ruleload compares the part of a path after its last backslash with these entries in order, by
// exact case, so "C1B02.X" matches entry 1 and links rule_modules.images[1]. The position of a
// name is therefore its image number, and the array given to rule_modules_set_builtin must follow
// the same order. An entry left out at the end would be a null pointer that ruleload hands to
// strcmp.
const char *const rule_module_names[RULE_MODULE_NAMES] = {
    "C1B01.X",       "C1B02.X",       "C1B03.X",   "C1F01.X",   "C1F02.X",   "C1F03.X",
    "C1F04.X",       "C1F05.X",       "C1F06.X",   "C1F07.X",   "C1F08.X",   "C1F09.X",
    "C1F10.X",       "ELEG01.X",      "ELEG08.X",  "ELEG10.X",  "ELEG12.X",  "ELEG16.X",
    "ELEG20.X",      "ELEG22.X",      "ELEG24.X",  "ELEG26.X",  "ELEG30.X",  "ELEG31.X",
    "ELEG50.X",      "ELEG60.X",      "ELEG61.X",  "ELEG62.X",  "ELEG66.X",  "ELEG70.X",
    "ELEG72.X",      "ELEG74.X",      "ELEG76.X",  "ELEG80.X",  "ELEG90.X",  "ELEG99.X",
    "HyperCutter.X", "HyperTransF.X", "JC22_1F.X", "JC24_1F.X", "JC30_1B.X", "JC30_1F.X",
    "JC30_2F.X",     "JC36.X",        "JC38_1F.X", "JC40_1B.X", "JC40_1F.X", "JC46_1F.X",
    "JC50_1B.X",     "JC50_1F.X",     "JC50_2B.X", "JL60_1B.X", "JL60_1F.X", "JL60_2F.X",
    "JL60_3F.X",     "JO80.X",        "JO81.X",    "JS90_1F.X", "JS91_1F.X", "JS92_1F.X",
    "JT85.X",        "L20.X",         "L21B01.X",  "L21B02.X",  "L21B03.X",  "L21B04.X",
    "L21F01.X",      "L21F02.X",      "L21F03.X",  "L21F04.X",  "L21F05.X",  "L21F06.X",
    "L22B01.X",      "L22F01.X",      "L22F02.X",  "SetNpos.X"};
