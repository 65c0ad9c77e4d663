/*
 * Turns argv into option and operand lists by looking each option up in the tool's own usage
 * table, and prints help, version and error texts from that same table. Options are passed on as
 * indexes into the table, so a parsed result has meaning only together with the usage it was
 * parsed with. The parser answers help and version itself and reports its own errors, so a caller
 * need only turn the result into an exit status. Help goes to standard output, wrapped by display
 * columns, and errors go to standard error.
 */
#include "tools/cli/cli_options.h"

#include <cstdio>
#include <cstring>

#include "platform/folders.h"

namespace {

// No range check: i must be an index that a lookup returned, not its -1.
const CliOption *option_at(const CliUsage &usage, int i) { return usage.options.begin() + i; }

// The name is given with a length because in "--name=VALUE" it ends at the '=', not at a null
// byte. The lengths must be equal, so a shortened name does not match.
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

// The usage is laid out for a terminal of this many columns.
constexpr size_t usage_width = 80;
// Option rows: the option in the first 30 columns, its help after them.
constexpr size_t help_column = 30;

// Columns the UTF-8 text takes on a terminal: two for a wide (CJK) character,
// one for any other character or a byte that is not UTF-8.
size_t columns(const std::string &t)
{
    size_t n = 0;
    for (size_t i = 0; i < t.size();) {
        unsigned char b = static_cast<unsigned char>(t[i]);
        // The lead byte gives the length of the sequence. A stray continuation byte (below 0xC0)
        // counts as one character of its own.
        size_t len = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // A sequence cut off by the end of the text is taken byte by byte, which keeps the loop
        // below inside the string.
        if (i + len > t.size())
            len = 1;
        unsigned cp = b;
        if (len > 1) {
            // Keeps the lead byte's payload bits: five, four or three for lengths 2, 3 and 4. For
            // E3 81 82 this gives 3, and the loop then makes 0x3042, which is in a wide range and
            // takes two columns.
            cp = b & (0x3F >> (len - 1));
            for (size_t k = 1; k < len; ++k)
                cp = cp << 6 | (static_cast<unsigned char>(t[i + k]) & 0x3F);
        }
        bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                    (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                    (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                    (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
        n += wide ? 2 : 1;
        i += len;
    }
    return n;
}

// Prints one line of text, which starts at column start, wrapped at blanks
// to usage_width; the lines after the first start with indent blanks.  A
// word longer than a whole line stands alone on its line.
void print_wrapped(const std::string &line, size_t start, size_t indent)
{
    size_t col = start;
    bool first_word = true;
    for (size_t at = 0; at < line.size();) {
        size_t blanks = line.find_first_not_of(' ', at);
        if (blanks == std::string::npos)
            break;
        size_t end = line.find(' ', blanks);
        if (end == std::string::npos)
            end = line.size();
        std::string gap = line.substr(at, blanks - at);
        std::string word = line.substr(blanks, end - blanks);
        // The first word never breaks, however long it is. At column 75 with one blank before it,
        // a word of four columns ends at 80 and stays, while one of five would reach 81 and moves
        // down.
        if (!first_word && col + columns(gap) + columns(word) > usage_width) {
            std::printf("\n%*s", static_cast<int>(indent), "");
            col = indent;
            // The blanks before a word that moves down are dropped, since the indent replaces
            // them.
            gap.clear();
        }
        std::printf("%s%s", gap.c_str(), word.c_str());
        col += columns(gap) + columns(word);
        first_word = false;
        at = end;
    }
    std::printf("\n");
}

// Prints each line of a text block wrapped; a wrapped line's later lines
// keep its indent.
void print_block(const char *text)
{
    std::string t = text;
    for (size_t at = 0; at < t.size();) {
        size_t nl = t.find('\n', at);
        if (nl == std::string::npos)
            nl = t.size();
        std::string line = t.substr(at, nl - at);
        size_t indent = line.find_first_not_of(' ');
        // Starts at column 0 because the line still holds its leading blanks, which are printed as
        // the first word's gap. A blank line has no indent to find and prints as an empty line.
        print_wrapped(line, 0, indent == std::string::npos ? 0 : indent);
        at = nl + 1;
    }
}

}  // namespace

std::string cli_option_name(const CliUsage &usage, int option)
{
    return std::string("--") + option_at(usage, option)->name;
}

void cli_print_usage(const CliUsage &usage)
{
    std::string synopsis = usage.synopsis;
    const char *lead = "Usage: ";
    // With <= an empty synopsis still prints one usage line. After the last line, at is one past
    // the size, which ends the loop.
    for (size_t at = 0; at <= synopsis.size();) {
        size_t nl = synopsis.find('\n', at);
        if (nl == std::string::npos)
            nl = synopsis.size();
        std::string head = std::string(lead) + usage.program + " ";
        std::printf("%s", head.c_str());
        print_wrapped(synopsis.substr(at, nl - at), head.size(), head.size());
        // As wide as "Usage: ", so the program names line up.
        lead = "   or: ";
        at = nl + 1;
    }
    print_block(usage.summary);
    std::printf("\nOptions:\n");
    auto print_row = [](const std::string &left, const char *help) {
        // An option text of up to 27 bytes shares its row with the help, leaving at least one
        // blank between them. From 28 on, the help starts on the next line at the same column.
        if (left.size() + 2 < help_column)
            std::printf("  %-*s", static_cast<int>(help_column - 2), left.c_str());
        else
            std::printf("  %s\n%*s", left.c_str(), static_cast<int>(help_column), "");
        std::string text = help;
        for (char &c : text)
            if (c == '\n')
                c = ' ';  // the help of an option is one paragraph, wrapped here
        print_wrapped(text, help_column, help_column);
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
    if (usage.notes) {
        std::printf("\n");
        print_block(usage.notes);
    }
}

void cli_error(const CliUsage &usage, const std::string &text)
{
    // Output already buffered goes out first, so the error follows it when both streams go to the
    // same place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", usage.program, text.c_str());
}

int cli_usage_error(const CliUsage &usage, const std::string &text)
{
    cli_error(usage, text);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", usage.program);
    return CLI_EXIT_USAGE;
}

// Works from left to right and stops at the first help, version or error, so later arguments are
// not looked at and args may be partly filled. The values and operands stored are pointers into
// argv, not copies.
int cli_parse(const CliUsage &usage, int argc, char **argv, CliArgs &args)
{
    args.given.clear();
    args.operands.clear();
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        // A lone "-" is an operand, as is everything after "--".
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
            // Keeps the dashes but drops the value, so messages show "--dir" for "--dir=x".
            shown.assign(a, static_cast<size_t>(name - a) + len);
            option = find_long(usage, name, len);
            // "--name=" gives an empty value, which is not the same as none: it satisfies an
            // option that needs a value and is refused by a flag.
            if (eq)
                value = eq + 1;
        } else {
            shown.assign(a, 2);
            // A letter must stand alone: "-xVALUE" is reported as unknown option -x.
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
            // The next argument is taken as it is, even if it starts with '-', and the loop skips
            // it.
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
    // The count is checked only after a full parse, so help and option errors come first.
    if (args.operands.size() != count)
        return cli_usage_error(usage, std::string("the operands are ") + usage.synopsis);
    return -1;
}

// given must belong to an option that takes a value, since its value is compared without a null
// check.
int cli_choice(const CliUsage &usage, const CliGiven &given,
               std::initializer_list<const char *> names)
{
    int i = 0;
    std::string list;
    for (const char *n : names) {
        if (std::strcmp(given.value, n) == 0)
            return i;
        // For three names the list reads "a, b or c". It is complete whenever it is shown, because
        // a match returns early.
        list += (i == 0 ? "" : i + 1 == static_cast<int>(names.size()) ? " or " : ", ");
        list += n;
        ++i;
    }
    cli_usage_error(usage, cli_option_name(usage, given.option) + ": unknown value '" +
                               given.value + "' (" + list + ")");
    return -1;
}

void cli_print_version(const CliUsage &usage)
{
    std::printf("%s (Zembrik/EJ) %s\n", usage.program, system_version);
}
