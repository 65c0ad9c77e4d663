// zembrik-tables [--conncodes=REGISTRY] [--symbols=MAP] KIND SOURCE OUTPUT
// Compiles one readable table source into its table file.  "--list" names
// the kinds.  Errors name the source file and line; on any error no output
// is left behind and the exit status is 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "table_source.h"
#include "tools/cli/cli_options.h"

// Maps each KIND word to its compile routine and runs the one chosen. main turns the options and
// operands into a TableJob, answers --list from this table, and otherwise looks up the first
// operand here and calls its routine with the job. A routine returns 1 on success; on another
// result main deletes the output path and exits with 1. The null name in the last entry ends both
// loops over the table, so new entries go before it.
const TableKind table_kinds[] = {
    {"emat", "connection matrix AEMAT.F (needs --conncodes)", compile_emat},
    {"cmat", "category matrix ACMAT.F", compile_cmat},
    {"revdata", "reverse endings AREVDATA.F", compile_revdata},
    {"arm", "symbol list ARM.F", compile_arm},
    {"dtable", "decision table (AECC1.F, AECC2.F, ANPS1.F, ANPS2.F, AQID.F, AFOD.F)",
     compile_dtable},
    {"vtbl", "valency table (XJVTBL.F, XEVTBL.F, XVMTBL.F)", compile_vtbl},
    {"pset", "pattern set (XPSET1.F, XVMSFT.F, XJMSFT.F)", compile_pset},
    {nullptr, nullptr, nullptr},
};

// These values are compared with CliGiven::option, so their order has to match the option list in
// usage.
enum OptionIndex { OPT_LIST, OPT_CONNCODES, OPT_SYMBOLS };

static const CliUsage usage = {
    "zembrik-tables",
    "[--conncodes=FILE] [--symbols=FILE] KIND SOURCE OUTPUT\n--list",
    "Compiles one readable table source into its table file.  Errors name the\n"
    "source file and line; on any error no output is left behind (exit status 1).",
    {
        {"list", 0, nullptr, "name the kinds of table"},
        {"conncodes", 0, "FILE", "the connection-code registry"},
        {"symbols", 0, "FILE", "the symbol map"},
    },
    nullptr,
};

int main(int argc, char **argv)
{
    CliArgs args;
    int r = cli_parse(usage, argc, argv, args);
    // Only 1 goes on to compile; 0 ends the program with success and other results with the usage
    // status.
    if (r != 1)
        return r == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    TableJob job;
    bool list = false;
    for (const CliGiven &g : args.given) {
        if (g.option == OPT_LIST)
            list = true;
        else if (g.option == OPT_CONNCODES)
            job.conncodes = g.value;
        else
            job.symbols = g.value;
    }
    // Handled before the operand count is checked, so --list works without operands.
    if (list) {
        for (const TableKind *k = table_kinds; k->name; ++k)
            std::printf("%-10s %s\n", k->name, k->what);
        return 0;
    }
    if (args.operands.size() != 3)
        return cli_usage_error(usage, "KIND, SOURCE and OUTPUT are needed");
    const char *kind = args.operands[0];
    job.source = args.operands[1];
    job.output = args.operands[2];
    for (const TableKind *k = table_kinds; k->name; ++k)
        if (std::strcmp(k->name, kind) == 0) {
            if (k->compile(job) == 1)
                return 0;
            // Runs whatever stage failed, so a file already at the output path is removed even
            // when the source could not be opened.
            std::remove(job.output.c_str());
            return 1;
        }
    return cli_usage_error(usage, std::string("unknown kind \"") + kind + "\" (--list names them)");
}
