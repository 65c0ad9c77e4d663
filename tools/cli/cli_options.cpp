#include "tools/cli/cli_options.h"

#include <cstdio>
#include <cstring>

#include "platform/folders.h"

namespace {

const CliOption *option_at(const CliUsage &usage, int i)
{
    return usage.options.begin() + i;
}

int find_long(const CliUsage &usage, const char *name, size_t len)
{
    int i = 0;
    for (const CliOption &o : usage.options) {
        if (std::strlen(o.name) == len && std::strncmp(o.name, name, len) == 0)
            return i;
        ++i;
    }
    return -1;
}

int find_letter(const CliUsage &usage, char letter)
{
    int i = 0;
    for (const CliOption &o : usage.options) {
        if (o.letter != 0 && o.letter == letter)
            return i;
        ++i;
    }
    return -1;
}

} // namespace

std::string cli_option_name(const CliUsage &usage, int option)
{
    return std::string("--") + option_at(usage, option)->name;
}

void cli_print_usage(const CliUsage &usage)
{
    std::string synopsis = usage.synopsis;
    const char *lead = "Usage: ";
    for (size_t at = 0; at <= synopsis.size();) {
        size_t nl = synopsis.find('\n', at);
        if (nl == std::string::npos)
            nl = synopsis.size();
        std::printf("%s%s %s\n", lead, usage.program, synopsis.substr(at, nl - at).c_str());
        lead = "   or: ";
        at = nl + 1;
    }
    std::printf("%s\n\nOptions:\n", usage.summary);
    auto print_row = [](const std::string &left, const char *help) {
        if (left.size() < 28)
            std::printf("  %-28s%s\n", left.c_str(), help);
        else
            std::printf("  %s\n  %-28s%s\n", left.c_str(), "", help);
    };
    for (const CliOption &o : usage.options) {
        std::string left = o.letter ? std::string("-") + o.letter + ", " : std::string();
        left += std::string("--") + o.name;
        if (o.value)
            left += std::string("=") + o.value;
        print_row(left, o.help);
    }
    print_row("--help", "show this help and exit");
    print_row("--version", "show the version and exit");
    if (usage.notes)
        std::printf("\n%s", usage.notes);
}

void cli_error(const CliUsage &usage, const std::string &text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", usage.program, text.c_str());
}

int cli_usage_error(const CliUsage &usage, const std::string &text)
{
    cli_error(usage, text);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", usage.program);
    return CLI_EXIT_USAGE;
}

int cli_parse(const CliUsage &usage, int argc, char **argv, CliArgs &args)
{
    args.given.clear();
    args.operands.clear();
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (options_ended || a[0] != '-' || a[1] == '\0') {
            args.operands.push_back(a);
            continue;
        }
        if (std::strcmp(a, "--") == 0) {
            options_ended = true;
            continue;
        }
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            cli_print_usage(usage);
            return 0;
        }
        if (std::strcmp(a, "--version") == 0) {
            cli_print_version(usage);
            return 0;
        }
        int option;
        const char *value = nullptr;
        std::string shown;
        if (a[1] == '-') {
            const char *name = a + 2;
            const char *eq = std::strchr(name, '=');
            size_t len = eq ? static_cast<size_t>(eq - name) : std::strlen(name);
            shown.assign(a, static_cast<size_t>(name - a) + len);
            option = find_long(usage, name, len);
            if (eq)
                value = eq + 1;
        } else {
            shown.assign(a, 2);
            option = a[2] == '\0' ? find_letter(usage, a[1]) : -1;
        }
        if (option < 0) {
            cli_usage_error(usage, "unknown option " + shown);
            return -1;
        }
        const CliOption *o = option_at(usage, option);
        if (!o->value && value) {
            cli_usage_error(usage, shown + " takes no value");
            return -1;
        }
        if (o->value && !value) {
            if (i + 1 >= argc) {
                cli_usage_error(usage, shown + " needs a value (" + o->value + ")");
                return -1;
            }
            value = argv[++i];
        }
        args.given.push_back({option, value});
    }
    return 1;
}

int cli_parse_operands(const CliUsage &usage, int argc, char **argv, CliArgs &args, size_t count)
{
    int r = cli_parse(usage, argc, argv, args);
    if (r != 1)
        return r == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    if (args.operands.size() != count)
        return cli_usage_error(usage, std::string("the operands are ") + usage.synopsis);
    return -1;
}

int cli_choice(const CliUsage &usage, const CliGiven &given, std::initializer_list<const char *> names)
{
    int i = 0;
    std::string list;
    for (const char *n : names) {
        if (std::strcmp(given.value, n) == 0)
            return i;
        list += (i == 0 ? "" : i + 1 == static_cast<int>(names.size()) ? " or " : ", ");
        list += n;
        ++i;
    }
    cli_usage_error(usage, cli_option_name(usage, given.option) + ": unknown value '" + given.value +
                              "' (" + list + ")");
    return -1;
}

void cli_print_version(const CliUsage &usage)
{
    std::printf("%s (Zembrik/EJ) %s\n", usage.program, system_version);
}
