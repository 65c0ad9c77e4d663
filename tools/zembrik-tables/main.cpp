// zembrik-tables <kind> <source> <output> [--conncodes <registry>]
//                [--symbols <symbol map>]
// Compiles one readable table source into its table file.  "--list" names
// the kinds.  Errors name the source file and line; on any error no output
// is left behind and the exit status is 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "table_source.h"

const TableKind table_kinds[] = {
    {"emat", "connection matrix AEMAT.F (needs --conncodes)", compile_emat},
    {"cmat", "category matrix ACMAT.F", compile_cmat},
    {"revdata", "reverse endings AREVDATA.F", compile_revdata},
    {"arm", "symbol list ARM.F", compile_arm},
    {"dtable", "decision table (AECC1.F, AECC2.F, ANPS1.F, ANPS2.F, AQID.F, AFOD.F)", compile_dtable},
    {"vtbl", "valency table (XJVTBL.F, XEVTBL.F, XVMTBL.F)", compile_vtbl},
    {"pset", "pattern set (XPSET1.F, XVMSFT.F, XJMSFT.F)", compile_pset},
    {nullptr, nullptr, nullptr},
};

static int usage()
{
    std::fprintf(stderr,
                 "usage: zembrik-tables <kind> <source> <output> [--conncodes <file>] "
                 "[--symbols <file>]\n       zembrik-tables --list\n");
    return 2;
}

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const TableKind *k = table_kinds; k->name; ++k)
            std::printf("%-10s %s\n", k->name, k->what);
        return 0;
    }
    if (argc < 4)
        return usage();
    TableJob job;
    job.source = argv[2];
    job.output = argv[3];
    for (int i = 4; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--conncodes") == 0)
            job.conncodes = argv[++i];
        else if (i + 1 < argc && std::strcmp(argv[i], "--symbols") == 0)
            job.symbols = argv[++i];
        else
            return usage();
    }
    for (const TableKind *k = table_kinds; k->name; ++k)
        if (std::strcmp(k->name, argv[1]) == 0) {
            if (k->compile(job) == 1)
                return 0;
            std::remove(job.output.c_str());
            return 1;
        }
    std::fprintf(stderr, "zembrik-tables: unknown kind \"%s\"\n", argv[1]);
    return usage();
}
