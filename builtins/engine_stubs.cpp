/*
 * Defines the engine's stub built-ins through one macro, so each routine ignores its arguments and
 * reports success to the caller.
 */
#include "builtins/engine_stubs.h"

#include "interpreter/builtin_dispatch.h"

// The generated stubs all hand their text to this sink, so output added here would show for each
// of them.
void dummy_message_sink(const char *) {}

// The message is joined from adjacent literals at compile time, so text must itself be a string
// literal.
#define ZK_DUMMY(name, text)                                                                       \
    std::int32_t name(BuiltinArgs *)                                                               \
    {                                                                                              \
        dummy_message_sink("DUMMY[" text "]\n");                                                   \
        return BI_TRUE;                                                                            \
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
