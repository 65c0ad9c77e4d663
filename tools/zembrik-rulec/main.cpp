// zembrik-rulec: the rule compiler.  Compiles one rule-module source into
// generated C++ holding its module image, or writes the table of the
// compiled-in images.
//
//   zembrik-rulec [--grammar] --output=OUT.cpp SOURCE.zr   (-o OUT.cpp)
//   zembrik-rulec --table --output=OUT.cpp STEM...
//   zembrik-rulec --check SOURCE.zr...
//
// --grammar requires the module name to be one of the engine's module names
// and the source's file name to be that name without ".X" (C1B01.zr for
// "C1B01.X").
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rule_source.h"
#include "tools/cli/cli_options.h"

bool is_module_name(const std::string& name);

enum OptionIndex { OPT_GRAMMAR, OPT_TABLE, OPT_CHECK, OPT_OUTPUT };

static const CliUsage usage = {
    "zembrik-rulec",
    "[--grammar] --output=OUT.cpp SOURCE.zr\n--table --output=OUT.cpp STEM...\n--check [--grammar] SOURCE.zr...",
    "The rule compiler: compiles one rule-module source into C++ holding its module\n"
    "image, writes the table of the compiled-in images, or only checks sources.",
    {
        {"grammar", 0, nullptr, "the module must be one of the engine's, in a file named after it"},
        {"table", 0, nullptr, "write the table of the images of the STEMs"},
        {"check", 0, nullptr, "only check the sources"},
        {"output", 'o', "OUT.cpp", "the C++ file to write"},
    },
    nullptr,
};

static bool read_file(const std::string& path, std::string* text)
{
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

static bool write_file(const std::string& path, const std::string& text)
{
    // Write beside the target and rename, so a failed run leaves no half file.
    std::string tmp = path + ".tmp";
    {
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

static std::string file_stem(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.rfind(".zr");
    return dot != std::string::npos && dot + 3 == base.size() ? base.substr(0, dot) : base;
}

static bool compile(const std::string& path, bool grammar, SrcModule* m)
{
    std::string text;
    if (!read_file(path, &text)) return false;
    if (!parse_rule_source(path, text, m)) return false;
    if (grammar) {
        if (!is_module_name(m->name)) {
            std::fprintf(stderr, "%s:%d: '%s' is not one of the engine's module names\n",
                         path.c_str(), m->name_line, m->name.c_str());
            return false;
        }
        if (m->name != file_stem(path) + ".X") {
            std::fprintf(stderr, "%s:%d: module '%s' must be in a file named %s.zr\n", path.c_str(),
                         m->name_line, m->name.c_str(),
                         m->name.substr(0, m->name.size() - 2).c_str());
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv)
{
    CliArgs args;
    int r = cli_parse(usage, argc, argv, args);
    if (r != 1)
        return r == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    bool grammar = false, table = false, check = false;
    std::string out;
    for (const CliGiven& g : args.given) {
        if (g.option == OPT_GRAMMAR) grammar = true;
        else if (g.option == OPT_TABLE) table = true;
        else if (g.option == OPT_CHECK) check = true;
        else out = g.value;
    }
    std::vector<std::string> inputs(args.operands.begin(), args.operands.end());
    if (table) {
        if (out.empty()) return cli_usage_error(usage, "--table needs --output");
        return write_file(out, write_image_table(inputs)) ? 0 : 1;
    }
    if (check) {
        bool ok = !inputs.empty();
        for (const std::string& in : inputs) {
            SrcModule m;
            ok = compile(in, grammar, &m) && ok;
        }
        return ok ? 0 : 1;
    }
    if (out.empty() || inputs.size() != 1)
        return cli_usage_error(usage, "one SOURCE.zr and --output are needed");
    SrcModule m;
    if (!compile(inputs[0], grammar, &m)) return 1;
    return write_file(out, write_rule_image(m, image_symbol(file_stem(inputs[0])))) ? 0 : 1;
}
