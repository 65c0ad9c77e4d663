// zembrik-dictbuild: builds a dictionary (BASE.bt, BASE.dt) from entry
// sources in the format of docs/dictsource.md, through the record writer.
//
// usage: zembrik-dictbuild --out=BASE [--kind=K] [--revision=R]
//            [--language=EJ|JE] [--date=SECONDS] [--codes=REGISTRY] SOURCE...
//
// The same sources always give the same bytes: every time stamp is --date
// (default $SOURCE_DATE_EPOCH, else 0) and CP names come from the sources.
// The dictionary is built under a temporary name beside the target and
// renamed at the end; a failure leaves nothing behind.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/symbols.h"
#include "dict_source.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dict_check.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"
#include "lexicon/record_write.h"
#include "tools/cli/cli_options.h"

namespace {

struct Options {
    std::string out;
    std::string kind, revision, language, codes;
    uint32_t date = 0;
    std::vector<std::string> sources;
};

uint32_t build_date;
uint32_t fixed_clock() { return build_date; }

enum OptionIndex { OPT_OUT, OPT_KIND, OPT_REVISION, OPT_LANGUAGE, OPT_DATE, OPT_CODES };

const CliUsage usage = {
    "zembrik-dictbuild",
    "--out=BASE [OPTION]... SOURCE...",
    "Builds a dictionary (BASE.bt, BASE.dt) from entry sources (docs/dictsource.md);\n"
    "a SOURCE of \"-\" is standard input.",
    {
        {"out", 0, "BASE", "the dictionary to write"},
        {"kind", 0, "K", "kind letter: 1 basic, 2 management, P user, S technical terms"},
        {"revision", 0, "R", "revision, 0 to 255"},
        {"language", 0, "EJ|JE", "language of the headwords"},
        {"date", 0, "SECONDS", "time stamp of every block (default $SOURCE_DATE_EPOCH, else 0)"},
        {"codes", 0, "REGISTRY", "the connection-code registry, for code names in OCN pairs"},
    },
    nullptr,
};

// 1: go on; otherwise the exit status.
int parse_args(int argc, char **argv, Options &o, int &status)
{
    const char *env = std::getenv("SOURCE_DATE_EPOCH");
    if (env)
        o.date = static_cast<uint32_t>(std::strtoul(env, nullptr, 10));
    CliArgs args;
    int r = cli_parse(usage, argc, argv, args);
    status = r == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    if (r != 1)
        return r;
    for (const CliGiven &g : args.given) {
        switch (g.option) {
        case OPT_OUT:
            o.out = g.value;
            break;
        case OPT_KIND:
            o.kind = g.value;
            break;
        case OPT_REVISION:
            o.revision = g.value;
            break;
        case OPT_LANGUAGE:
            o.language = g.value;
            break;
        case OPT_CODES:
            o.codes = g.value;
            break;
        case OPT_DATE: {
            char *end = nullptr;
            unsigned long d = std::strtoul(g.value, &end, 10);
            if (*g.value == 0 || *end != 0) {
                cli_usage_error(usage, std::string("--date: '") + g.value +
                                           "' is not a number of seconds");
                return -1;
            }
            o.date = static_cast<uint32_t>(d);
            break;
        }
        }
    }
    o.sources.assign(args.operands.begin(), args.operands.end());
    if (o.out.empty() || o.sources.empty()) {
        cli_usage_error(usage, o.out.empty() ? "--out is needed" : "a SOURCE is needed");
        return -1;
    }
    return 1;
}

void remove_base(const std::string &base)
{
    std::remove((base + ".bt").c_str());
    std::remove((base + ".dt").c_str());
    std::remove((base + ".lk").c_str());
    std::remove((base + ".jn").c_str());
}

DicHandle *create(const std::string &base, const SourceSettings &s)
{
    if (create_dictionary(base.c_str(), s.language.c_str(), s.kind, s.revision) != 1)
        return nullptr;
    // A new dictionary that a failed build leaves behind is built again:
    // its writes are synced once, at close.
    dic_set_sync(1);
    return D_Open(base.c_str(), "e", s.language.c_str());
}

// The dictionary just written passes the whole check, or is not kept.
bool check_built(const std::string &base, const std::string &out)
{
    DicHandle *h = D_Open(base.c_str(), "r", "");
    if (!h) {
        std::fprintf(stderr,
                     "zembrik-dictbuild: %s: the new dictionary does not open (d_errno %d)\n",
                     out.c_str(), d_errno);
        return false;
    }
    char why[512] = "";
    long keys = 0, blocks = 0;
    bool ok = D_CheckDictionary(h, &keys, &blocks, why, sizeof why) > 0;
    if (!ok)
        std::fprintf(stderr,
                     "zembrik-dictbuild: %s: the new dictionary is damaged: %s (d_errno %d)\n",
                     out.c_str(), why, d_errno);
    D_Close(h);
    return ok;
}

int build(const Options &o)
{
    SourceSettings settings;
    if (!o.kind.empty() && !source_set_kind(settings, o.kind, "command line"))
        return 1;
    if (!o.revision.empty() && !source_set_revision(settings, o.revision, "command line"))
        return 1;
    if (!o.language.empty() && !source_set_language(settings, o.language, "command line"))
        return 1;
    if (sym_init_preset() < 0) {
        std::fprintf(stderr, "zembrik-dictbuild: the preset symbol table cannot be set up\n");
        return 1;
    }
    D_InitFields();
    esubinfl_init();
    jsubinfl_init();
    eparadigm_init();
    jparadigm_init();
    build_date = o.date;
    record_set_clock(fixed_clock);
    dic_set_clock(fixed_clock);

    SourceReader reader;
    if (!o.codes.empty() && !reader.load_codes(o.codes))
        return 1;
    for (const std::string &src : o.sources)
        if (!reader.read_file(src, settings))
            return 1;
    reader.finish_settings(settings);

    // Build beside the target, under a short relative name: the database
    // limits base paths of new dictionaries.
    std::string dir = ".", name = o.out;
    size_t slash = o.out.rfind('/');
    if (slash != std::string::npos) {
        dir = slash == 0 ? "/" : o.out.substr(0, slash);
        name = o.out.substr(slash + 1);
    }
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "zembrik-dictbuild: %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    std::string tmp = name + ".tmp" + std::to_string(getpid());
    remove_base(tmp);
    DicHandle *h = create(tmp, settings);
    if (!h) {
        std::fprintf(stderr,
                     "zembrik-dictbuild: %s/%s: cannot create the dictionary (d_errno %d)\n",
                     dir.c_str(), tmp.c_str(), d_errno);
        remove_base(tmp);
        return 1;
    }
    bool ok = reader.write_all(h);
    ok = D_Close(h) > 0 && ok;
    ok = ok && check_built(tmp, o.out);
    ok = ok && std::rename((tmp + ".bt").c_str(), (name + ".bt").c_str()) == 0;
    if (ok && std::rename((tmp + ".dt").c_str(), (name + ".dt").c_str()) != 0) {
        std::remove((name + ".bt").c_str());  // never a new index beside an old data file
        ok = false;
    }
    if (ok)
        remove_base(tmp);  // the build's journal and lock files
    if (!ok) {
        std::fprintf(stderr, "zembrik-dictbuild: %s: the dictionary was not written\n",
                     o.out.c_str());
        remove_base(tmp);
        if (chdir(cwd) != 0)
            return 1;
        return 1;
    }
    return chdir(cwd) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    int status = 0;
    if (parse_args(argc, argv, o, status) != 1)
        return status;
    return build(o);
}
