#include "builtins/engine_stubs.h"

#include "builtins/slot_table.h"

void dummy_message_sink(const char*) {}

#define ZK_DUMMY(name, text)                  \
    std::int32_t name(BuiltinArgs*)           \
    {                                         \
        dummy_message_sink("DUMMY[" text "]\n"); \
        return 1;                             \
    }

ZK_DUMMY(vngtf, "vngtf      ")
ZK_DUMMY(vngef, "vngef      ")
ZK_DUMMY(acon, "acon       ")
ZK_DUMMY(avunion, "avunion    ")
ZK_DUMMY(neval, "neval      ")
ZK_DUMMY(ldgc, "ldgc       ")
ZK_DUMMY(ldgcb, "ldgcb      ")
ZK_DUMMY(ldgab, "ldgab      ")
ZK_DUMMY(ldgabn, "ldgabn     ")
ZK_DUMMY(ls1lik, "ls1lik     ")
ZK_DUMMY(latyp1, "latyp1     ")
ZK_DUMMY(latyp2, "latyp2     ")
ZK_DUMMY(a_chart_print, "a_chart_print ")
ZK_DUMMY(amorph_insert, "amorph_insert ")
ZK_DUMMY(pfn_set, "pfn_set       ")

#undef ZK_DUMMY

void register_stub_builtins()
{
    builtin_register(0, builtin_nop);
    builtin_register(244, builtin_nop);
    builtin_register(11, vngtf);
    builtin_register(12, vngef);
    builtin_register(25, acon);
    builtin_register(26, avunion);
    builtin_register(53, neval);
    builtin_register(112, ldgc);
    builtin_register(113, ldgcb);
    builtin_register(114, ldgab);
    builtin_register(115, ldgabn);
    builtin_register(139, ls1lik);
    builtin_register(164, latyp1);
    builtin_register(165, latyp2);
}
