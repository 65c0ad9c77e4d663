// zembrik-rulec: the rule compiler.  Compiles one rule module, a source file
// or a folder of source files, into generated C++ holding its module image,
// or writes the table of the compiled-in images.
//
//   zembrik-rulec [--grammar] --output=OUT.cpp SOURCE   (-o OUT.cpp)
//   zembrik-rulec --table --output=OUT.cpp STEM...
//   zembrik-rulec --check SOURCE...
//   zembrik-rulec --slots [--output=PAGE.md]
//
// A SOURCE is a file NAME.zr or a folder NAME whose *.zr files, in the order
// of their names, make one module.  --grammar requires the module name to be
// one of the engine's module names and NAME to be that name without ".X"
// (C1B01.zr or C1B01/ for "C1B01.X").  --slots writes the reference page of
// the built-in routines a rule calls (docs/builtin-slots.md), to standard
// output without --output.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/builtin_slots.h"
#include "rule_source.h"
#include "tools/cli/cli_options.h"

// Turns the command line into one of four jobs, tried in a fixed order: the slots page, the image
// table, a check of sources, and otherwise the compiling of a single module. Checking and
// compiling both go through compile, which gathers the source files, has parse_rule_source fill a
// SrcModule, and under --grammar holds its name against the engine's list and the file's name.
// Output text is built whole in memory before write_file puts it in place. A failure is reported
// where it is found and travels back as false, which main turns into exit status 1.
bool is_module_name(const std::string &name);

// These stand in the same order as the option rows of usage, and main compares them with g.option.
// A new option needs its row, its enumerator and its own branch in main, whose last else takes
// whatever is left as the output path.
enum OptionIndex { OPT_GRAMMAR, OPT_TABLE, OPT_CHECK, OPT_SLOTS, OPT_OUTPUT };

static const CliUsage usage = {
    "zembrik-rulec",
    "[--grammar] --output=OUT.cpp SOURCE\n--table --output=OUT.cpp STEM...\n--check [--grammar] "
    "SOURCE...\n"
    "--slots [--output=PAGE.md]",
    "The rule compiler: compiles one rule module (a NAME.zr file or a folder NAME of\n"
    "*.zr files) into C++ holding its module image, writes the table of the\n"
    "compiled-in images, only checks sources, or writes the reference page of the\n"
    "built-in routines.",
    {
        {"grammar", 0, nullptr, "the module must be one of the engine's, in a file named after it"},
        {"table", 0, nullptr, "write the table of the images of the STEMs"},
        {"check", 0, nullptr, "only check the sources"},
        {"slots", 0, nullptr, "write the reference page of the built-in routines"},
        {"output", 'o', "OUT.cpp", "the file to write"},
    },
    nullptr,
};

static bool read_file(const std::string &path, std::string *text)
{
    // Binary mode keeps the bytes as they are; a carriage return reaches the tokenizer, which
    // skips it as a blank.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    *text = ss.str();
    return true;
}

static bool write_file(const std::string &path, const std::string &text)
{
    // Write beside the target and rename, so a failed run leaves no half file.
    std::string tmp = path + ".tmp";
    {
        // The inner block ends the stream's life, so the file is closed before the rename. The
        // flush is tested here because an error in the destructor's own close would go unnoticed.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text) || !out.flush()) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// "rules/C1B01//" becomes "rules/C1B01", while "/" stays, since the last character is kept.
static std::string without_slash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// "rules/C1B01.zr" and "rules/C1B01/" both give "C1B01". The ending is cut only at the very end:
// "a.zr.bak" stays whole, as 1 + 3 is not its length of 8.
static std::string file_stem(const std::string &source)
{
    std::string path = without_slash(source);
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.rfind(".zr");
    return dot != std::string::npos && dot + 3 == base.size() ? base.substr(0, dot) : base;
}

// A path that cannot be examined counts as no folder, so read_sources goes on to open it as a file
// and read_file reports the reason.
static bool is_folder(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The sources of a module: the file itself, or a folder's *.zr files by name.
static bool read_sources(const std::string &source, std::vector<SrcFile> *files)
{
    if (!is_folder(source)) {
        SrcFile f;
        f.path = source;
        if (!read_file(source, &f.text))
            return false;
        files->push_back(f);
        return true;
    }
    std::string folder = without_slash(source);
    DIR *d = opendir(folder.c_str());
    if (d == nullptr) {
        std::fprintf(stderr, "%s: cannot open: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        // The size test leaves out a file named just ".zr", which has no stem.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, ".zr") == 0)
            names.push_back(n);
    }
    closedir(d);
    // readdir gives names in no fixed order. Sorting makes the result the same on each machine,
    // and it matters to the rules: files are read in this order, and so are their top rules when
    // there is no order list.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        std::fprintf(stderr, "%s: the folder holds no .zr file\n", folder.c_str());
        return false;
    }
    for (const std::string &n : names) {
        SrcFile f;
        f.path = folder + "/" + n;
        f.folder = folder;
        if (!read_file(f.path, &f.text))
            return false;
        files->push_back(f);
    }
    return true;
}

// After false, m may be partly filled and must not be written out.
static bool compile(const std::string &source, bool grammar, SrcModule *m)
{
    std::vector<SrcFile> files;
    if (!read_sources(source, &files))
        return false;
    if (!parse_rule_source(files, m))
        return false;
    if (grammar) {
        if (!is_module_name(m->name)) {
            std::fprintf(stderr, "%s:%d: '%s' is not one of the engine's module names\n",
                         m->name_file.c_str(), m->name_line, m->name.c_str());
            return false;
        }
        if (m->name != file_stem(source) + ".X") {
            // Cuts the two characters of ".X": "C1B01.X" has 7, so the first 5 remain. This relies
            // on the check above having accepted the name as one of the engine's.
            std::string stem = m->name.substr(0, m->name.size() - 2);
            std::fprintf(
                stderr, "%s:%d: module '%s' must be in a file named %s.zr or a folder %s\n",
                m->name_file.c_str(), m->name_line, m->name.c_str(), stem.c_str(), stem.c_str());
            return false;
        }
    }
    return true;
}

// The reference page of the built-in table, made from ZK_BUILTIN_SLOTS.
static std::string slots_page()
{
    std::string page =
        "# Built-in routines\n\n"
        "Made by `zembrik-rulec --slots` from the table `ZK_BUILTIN_SLOTS` in\n"
        "interpreter/builtin_slots.h; a test keeps this page equal to it.  A rule\n"
        "calls a routine by its name or by `@slot`.  Promises: *reads*, called with\n"
        "every argument an input it changes nothing; *keeps links*, it changes no\n"
        "constituent's links or visit mark, the walk stack, the walk start or the\n"
        "unit list.  An exact screen is the test's whole result (see define_screen).\n\n"
        "| Slot | Routine | Promises | Exact screen |\n"
        "|---:|---|---|---|\n";
    // Indexed by the row's screen value, so the order matters and the bound of 6 below must follow
    // the number of entries; a larger value prints as "?".
    static const char *const screens[] = {"", "all", "any", "set", "unset", "bound"};
    for (const BuiltinSlotRow &r : builtin_slot_row::rows) {
        std::string promises;
        if (r.promise & builtin_slot_row::READS)
            promises = "reads";
        if (r.promise & builtin_slot_row::LINKS)
            promises += promises.empty() ? "keeps links" : ", keeps links";
        page += "| " + std::to_string(r.slot) + " | `" + r.routine + "` | " + promises + " | " +
                (r.screen < 6 ? screens[r.screen] : "?") + " |\n";
    }
    return page;
}

int main(int argc, char **argv)
{
    CliArgs args;
    int r = cli_parse(usage, argc, argv, args);
    // Only 1 means there is work to do; 0 ends the run as a success and any other value as a usage
    // error.
    if (r != 1)
        return r == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    bool grammar = false, table = false, check = false, slots = false;
    std::string out;
    for (const CliGiven &g : args.given) {
        if (g.option == OPT_GRAMMAR)
            grammar = true;
        else if (g.option == OPT_TABLE)
            table = true;
        else if (g.option == OPT_CHECK)
            check = true;
        else if (g.option == OPT_SLOTS)
            slots = true;
        else
            out = g.value;
    }
    std::vector<std::string> inputs(args.operands.begin(), args.operands.end());
    // Slots comes before table and table before check, so with two of them given the earlier test
    // decides and the other is ignored.
    if (slots) {
        if (!inputs.empty())
            return cli_usage_error(usage, "--slots takes no SOURCE");
        if (out.empty())
            return std::fputs(slots_page().c_str(), stdout) >= 0 ? 0 : 1;
        return write_file(out, slots_page()) ? 0 : 1;
    }
    if (table) {
        if (out.empty())
            return cli_usage_error(usage, "--table needs --output");
        return write_file(out, write_image_table(inputs)) ? 0 : 1;
    }
    if (check) {
        // An empty list of sources counts as a failure.
        bool ok = !inputs.empty();
        for (const std::string &in : inputs) {
            SrcModule m;
            // compile stands before ok so that && cannot skip it: the sources after a failed one
            // are still checked and reported.
            ok = compile(in, grammar, &m) && ok;
        }
        return ok ? 0 : 1;
    }
    if (out.empty() || inputs.size() != 1)
        return cli_usage_error(usage, "one SOURCE and --output are needed");
    SrcModule m;
    if (!compile(inputs[0], grammar, &m))
        return 1;
    // The symbol comes from the file's stem, not from the module's name. write_image_table builds
    // its symbols from the STEMs with the same function, and the two must agree for the generated
    // files to link: C1B01.zr gives zr_image_C1B01.
    return write_file(out, write_rule_image(m, image_symbol(file_stem(inputs[0])))) ? 0 : 1;
}
