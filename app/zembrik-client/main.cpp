// zembrik-client: sends English text to the running translation server and
// prints its Japanese answer.
//
//   zembrik-client [--timeout SECONDS] [--item NAME] [--file PATH | TEXT...]
//
// (--help and --version as every tool has them).  The text is the arguments
// joined by blanks, else the file, else standard input (UTF-8, or UTF-16
// with its byte-order mark).  It is read as every program reads a user's
// text and sent in Shift-JIS through the server's advise link; the answer
// keeps the text's line layout and is printed in UTF-8 with Unix line ends.
// What the text holds that cannot be carried is told on standard error by
// line, and the status is then 1; so is each sentence the server did not
// translate, told with the reason the server gives.  While the server
// answers busy the poke is retried with a growing pause until the timeout
// (default 60 seconds).  Exit status: 0 translated, 1 the translation failed
// or did not come in time, 2 usage, no server or refused.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "platform/dde_client.h"
#include "platform/dde_wire.h"
#include "platform/edge_text.h"
#include "platform/text_convert.h"
#include "tools/cli/cli_options.h"

namespace {

enum OptionIndex { OPT_TIMEOUT, OPT_ITEM, OPT_FILE };

const CliUsage usage = {
    "zembrik-client",
    "[--timeout SECONDS] [--item NAME] [--file PATH | TEXT...]",
    "Sends English text to the running translation server (zembrik-ej) and prints\n"
    "its Japanese answer: the TEXT arguments joined by blanks, else the file, else\n"
    "standard input (\"-\" as the only TEXT reads it too).  Input is UTF-8 (or\n"
    "UTF-16 with its byte-order mark), output UTF-8; the answer keeps the text's\n"
    "line layout.",
    {
        {"timeout", 0, "SECONDS", "how long to wait for the answer (default 60)"},
        {"item", 0, "NAME", "the item name of the link (default zembrik-client-PID)"},
        {"file", 0, "PATH", "translate the text of a file (\"-\": standard input)"},
    },
    "While the server answers busy, the text is sent again with a growing pause until\n"
    "the timeout.\n"
    "\n"
    "Exit status: 0 translated; 1 the translation failed or did not come in time,\n"
    "a sentence was not translated (each told on standard error with the reason),\n"
    "or the text held characters that cannot be carried; 2 bad usage, no server,\n"
    "or the text was refused.\n",
};

int fail(int status, const std::string &why)
{
    std::fprintf(stderr, "zembrik-client: %s\n", why.c_str());
    return status;
}

bool read_all(std::FILE *f, std::string &out)
{
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    return !std::ferror(f);
}

long long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char **argv)
{
    double timeout_s = 60;
    const char *file = nullptr;
    std::string item = "zembrik-client-" + std::to_string(getpid());
    std::string text;
    CliArgs args;
    int parsed = cli_parse(usage, argc, argv, args);
    if (parsed != 1)
        return parsed == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    for (const CliGiven &g : args.given) {
        if (g.option == OPT_TIMEOUT) {
            char *end = nullptr;
            timeout_s = std::strtod(g.value, &end);
            if (!end || *end || end == g.value || timeout_s <= 0)
                return cli_usage_error(
                    usage,
                    std::string("--timeout takes a number of seconds above 0, not ") + g.value);
        } else if (g.option == OPT_FILE) {
            file = g.value;
        } else if (g.option == OPT_ITEM) {
            item = g.value;
            if (item.empty() || item.size() > 64)
                return cli_usage_error(usage, "--item takes a name of 1 to 64 bytes");
        }
    }
    bool have_text = !args.operands.empty();
    for (std::size_t i = 0; i < args.operands.size(); ++i)
        text += (i ? " " : "") + std::string(args.operands[i]);
    if (have_text && file)
        return cli_usage_error(usage, "give the text or --file, not both");
    if (file && std::strcmp(file, "-") == 0)
        file = nullptr;  // --file - reads standard input
    if (!have_text || text == "-") {
        std::FILE *f = file ? std::fopen(file, "rb") : stdin;
        if (!f)
            return fail(2, std::string(file) + ": " + std::strerror(errno));
        text.clear();
        bool ok = read_all(f, text);
        if (file)
            std::fclose(f);
        if (!ok)
            return fail(2, std::string(file ? file : "standard input") + ": read error");
    }
    std::string utf8_text, why;
    if (edge_decode(text, utf8_text, why) != 1)
        return fail(2, std::string(file        ? file
                                   : have_text ? "the text"
                                               : "standard input") +
                           ": " + why);
    EdgeLine edge;
    edge_text_in_lines(utf8_text, edge);
    for (const EdgeProblem &p : edge.problems)
        std::fprintf(stderr, "zembrik-client: line %d: %s\n", p.line, p.what.c_str());
    const std::string &sjis = edge.sjis;
    if (sjis.size() > dde_poke_limit)
        return fail(2, "the text has " + std::to_string(sjis.size()) +
                           " bytes in Shift-JIS; zembrik-client sends at most " +
                           std::to_string(dde_poke_limit) +
                           " bytes (1 MiB) in one text, its own limit: send the text in parts");

    DdeClient c;
    int timeout_ms = (int)(timeout_s * 1000 > 2e9 ? 2e9 : timeout_s * 1000);
    long long deadline = now_ms() + timeout_ms;
    dde_client_set_timeout(c, timeout_ms);
    int r = dde_client_connect(c, "Zembrik/EJ", "Translate");
    if (r != 1)
        return fail(2, c.error);
    if (dde_client_advise_start(c, item) != 1) {
        dde_client_close(c);
        return fail(2, c.error);
    }
    int pause_ms = 20;
    for (;;) {
        int answer = dde_client_poke(c, item, sjis);
        if (answer == 0x8000)
            break;
        if (answer != 0x4000) {
            std::string why = answer < 0 ? c.error
                                         : "the server refused the text" +
                                               (c.error.empty() ? "" : ": " + c.error);
            dde_client_close(c);
            return fail(2, why);
        }
        if (now_ms() + pause_ms >= deadline) {
            dde_client_close(c);
            return fail(2, "the server stayed busy until the timeout");
        }
        usleep((useconds_t)pause_ms * 1000);
        pause_ms = pause_ms * 2 > 500 ? 500 : pause_ms * 2;
    }
    std::string answer, notes;
    if (dde_client_wait_notice(c) != 1 || dde_client_request(c, item, answer, &notes) != 1) {
        std::string why = c.error;
        dde_client_close(c);
        return fail(1, "no translation: " + why);
    }
    dde_client_close(c);
    if (answer.empty())
        return fail(1, "the server's answer is empty");
    std::string out;
    for (std::size_t i = 0; i < answer.size(); ++i)
        if (!(answer[i] == '\r' && i + 1 < answer.size() && answer[i + 1] == '\n'))
            out += answer[i];
    std::string utf8 = edge_text_out(out, edge);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    // The server's notes name each sentence it did not translate and why.
    for (std::size_t at = 0; at < notes.size();) {
        std::size_t end = notes.find('\n', at);
        if (end == std::string::npos)
            end = notes.size();
        if (end > at)
            std::fprintf(stderr, "zembrik-client: %s\n", notes.substr(at, end - at).c_str());
        at = end + 1;
    }
    return std::fflush(stdout) == 0 && edge.problems.empty() && notes.empty() ? 0 : 1;
}
