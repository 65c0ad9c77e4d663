// The command line of every tool, in one style: long options "--name VALUE"
// or "--name=VALUE" (a few also have a one-letter form "-x VALUE"), options
// and operands in any order, "--" ending the options, and "--help" (usage on
// standard output, exit 0) and "--version" answered by the parser itself.
// Every message is UTF-8 text on standard error naming the option at fault.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// One option of a tool.  value is the value's name in the usage ("DIR",
// "dearu|desumasu"), or none for a flag.
struct CliOption {
    const char *name;  // without the leading "--"
    char letter;       // one-letter form, 0 for none
    const char *value;
    const char *help;
};

// A tool's usage: "Usage: PROGRAM SYNOPSIS", the summary, the options and the
// closing notes (operands, commands, exit statuses), each as given.
struct CliUsage {
    const char *program;
    const char *synopsis;  // one line, or several separated by '\n'
    const char *summary;
    std::initializer_list<CliOption> options;
    const char *notes;  // or none
};

// One option as given: its index in the usage and its value (none for a flag).
struct CliGiven {
    int option;
    const char *value;
};

struct CliArgs {
    std::vector<CliGiven> given;         // in command-line order
    std::vector<const char *> operands;  // in command-line order
};

// Exit statuses shared by the tools.
constexpr int CLI_EXIT_OK = 0;
constexpr int CLI_EXIT_USAGE = 2;

// Parses argv.  1: go on with args; 0: --help or --version was answered (exit
// CLI_EXIT_OK); -1: a usage error was reported (exit CLI_EXIT_USAGE).
int cli_parse(const CliUsage &usage, int argc, char **argv, CliArgs &args);

// For a tool of no options and exactly count operands (named in the
// synopsis): -1 to go on with args, else the exit status.
int cli_parse_operands(const CliUsage &usage, int argc, char **argv, CliArgs &args, size_t count);

// Reports a usage error ("PROGRAM: TEXT" and where to find the usage) and
// returns CLI_EXIT_USAGE.
int cli_usage_error(const CliUsage &usage, const std::string &text);

// Reports a failure as "PROGRAM: TEXT" on standard error.
void cli_error(const CliUsage &usage, const std::string &text);

// The option's name as written on the command line ("--style").
std::string cli_option_name(const CliUsage &usage, int option);

// The index of value among names; otherwise a usage error naming the option
// and the values it takes has been reported and the result is -1.
int cli_choice(const CliUsage &usage, const CliGiven &given,
               std::initializer_list<const char *> names);

// Prints the usage on standard output (what --help shows).
void cli_print_usage(const CliUsage &usage);
// Prints "PROGRAM (Zembrik/EJ) VERSION" on standard output (what --version
// shows), the version of the whole system (system_version).
void cli_print_version(const CliUsage &usage);
