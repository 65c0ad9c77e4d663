// zembrik-translate: the command-line translator.  Starts the engine on an
// engine directory, sends the translation settings, and answers every English
// line (the arguments, else standard input; UTF-8) with exactly one line of
// Japanese (UTF-8), flushed at once so that the tool can serve as a filter.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cutter/sentcut.h"
#include "platform/edge_text.h"
#include "platform/folders.h"
#include "tools/cli/cli_options.h"
#include "tools/zembrik-translate/engine_session.h"
#include "tools/zembrik-translate/text_mode.h"

namespace {

const char program[] = "zembrik-translate";

enum OptionIndex {
    OPT_ENGINE_DIR,
    OPT_STYLE,
    OPT_IMPERATIVE,
    OPT_YOU,
    OPT_DIC1,
    OPT_DIC2,
    OPT_DIC3,
    OPT_ITEMS,
    OPT_EMPTY_FAILURES,
    OPT_VERBOSE,
    OPT_TEXT,
};

const CliUsage usage = {
    program,
    "[OPTION]... [--] [SENTENCE]...\n--text [OPTION]... [--] [FILE]...",
    "Translates English into Japanese: each SENTENCE, or else each line of standard\n"
    "input, cut into its sentences as the server cuts a text, answering every line\n"
    "with exactly one line.  Input and output are UTF-8.",
    {
        {"engine-dir", 0, "DIR", "the engine directory (default: the data folder's, see below)"},
        {"style", 0, "dearu|desumasu", "plain (dearu, the default) or polite (desumasu) style"},
        {"imperative", 0, "nasai|koto|suru", "how commands end (default nasai)"},
        {"you", 0, "on|off", "whether \"you\" is rendered (default on)"},
        {"dic1", 0, "BASE", "user dictionary 1 (BASE.bt and BASE.dt)"},
        {"dic2", 0, "BASE", "user dictionary 2"},
        {"dic3", 0, "BASE", "user dictionary 3"},
        {"items", 0, nullptr, "after each answer, its flags and words (English -> Japanese)"},
        {"empty-failures", 0, nullptr, "answer a sentence that fails with an empty line"},
        {"verbose", 0, nullptr, "show the engine's reports on standard error"},
        {"text", 0, nullptr,
         "translate whole texts (each FILE, \"-\" or none for standard input): cut into "
         "sentences as the server cuts them, answered with the text's line breaks and "
         "leading blanks"},
    },
    "A line that cannot be translated is answered with its English text (or an empty\n"
    "line), the reason on standard error.  A blank line is answered with a blank line.\n"
    "URLs, e-mail addresses, file names and other tokens that are not words, and\n"
    "characters without a Shift-JIS form, are kept as they are.\n"
    "\n"
    "The engine directory defaults to the one in the data folder, the nearest\n"
    "share/zembrik/engine above the program's folder (PREFIX/share/zembrik/engine\n"
    "for PREFIX/bin/zembrik-translate; the build tree's own in a build).\n"
    "\n"
    "Exit status: 0 every line translated, nothing on standard error; 1 some line\n"
    "not translated or not read as it stood (each told on standard error); 2 bad\n"
    "usage, or the engine or a user dictionary could not be started or opened.\n",
};

struct Options {
    SessionSettings session{nullptr, 0, 0, 0, {nullptr, nullptr, nullptr}, false};
    bool items = false;
    bool empty_failures = false;
    bool text = false;
    std::vector<const char *> sentences;  // the files with --text
};

// 1: go on; otherwise the exit status.
int parse_options(int argc, char **argv, Options &o, int &status)
{
    CliArgs args;
    int r = cli_parse(usage, argc, argv, args);
    status = r == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    if (r != 1)
        return r;
    for (const CliGiven &g : args.given) {
        int c = 0;
        switch (g.option) {
        case OPT_ENGINE_DIR:
            o.session.engine_dir = g.value;
            break;
        case OPT_STYLE:
            c = o.session.style = cli_choice(usage, g, {"dearu", "desumasu"});
            break;
        case OPT_IMPERATIVE:
            c = o.session.imperative = cli_choice(usage, g, {"nasai", "koto", "suru"});
            break;
        case OPT_YOU:
            c = o.session.you_off = cli_choice(usage, g, {"on", "off"});
            break;
        case OPT_DIC1:
        case OPT_DIC2:
        case OPT_DIC3:
            o.session.dics[g.option - OPT_DIC1] = g.value;
            break;
        case OPT_ITEMS:
            o.items = true;
            break;
        case OPT_EMPTY_FAILURES:
            o.empty_failures = true;
            break;
        case OPT_VERBOSE:
            o.session.verbose = true;
            break;
        case OPT_TEXT:
            o.text = true;
            break;
        }
        if (c < 0)
            return -1;
    }
    o.sentences = args.operands;
    if (o.session.engine_dir == nullptr) {
        // The engine directory of the data folder the program sits under.
        static char found[folder_path_capacity];
        if (data_dir(found, sizeof found - 8) != 1) {
            cli_usage_error(usage,
                            "no engine directory beside the program (PREFIX/share/zembrik/engine "
                            "for PREFIX/bin/" +
                                std::string(program) + "); give --engine-dir DIR");
            return -1;
        }
        std::strcat(found, "/engine");
        o.session.engine_dir = found;
    }
    return 1;
}

// The translator's state across the lines of one run.
struct Translator {
    const Options &o;
    std::FILE *out;
    const char *unit;  // "line" or "sentence", for the messages
    long number = 0;
    bool trouble = false;
    // The work areas of one line, kept from line to line with their room.
    EdgeLine line{};
    std::vector<std::string> pieces{};
    std::vector<bool> continues{};
    std::string answer{};
};

void report(Translator &t, const std::string &text)
{
    t.trouble = true;
    std::fflush(t.out);
    std::fprintf(stderr, "%s: %s %ld: %s\n", program, t.unit, t.number, text.c_str());
}

std::string line_utf8(const std::string &sjis, const void *line)
{
    return edge_text_out_part(sjis, *static_cast<const EdgeLine *>(line));
}

// Cuts a line after each sentence end (". ", "? ", "! "): the fallback
// where the sentence cutter fails.  Shift-JIS trail bytes never take these
// values, so the cut is safe.
std::vector<std::string> cut_sentences(const std::string &s)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if ((s[i] == '.' || s[i] == '?' || s[i] == '!') && s[i + 1] == ' ') {
            pieces.push_back(s.substr(start, i + 1 - start));
            start = i + 2;
        }
    pieces.push_back(s.substr(start));
    return pieces;
}

std::string trimmed(const std::string &s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(' ') + 1 - b);
}

// Answers one line of input with exactly one line of output.
void translate_line(Translator &t, const std::string &input)
{
    ++t.number;
    EdgeLine &line = t.line;
    edge_text_in(input, line);
    for (const EdgeProblem &p : line.problems)
        report(t, p.what);
    std::string text = trimmed(line.sjis);
    if (text.empty()) {
        std::fputs("\n", t.out);
        std::fflush(t.out);
        return;
    }
    // A line of several sentences is cut as the server cuts a text, each
    // sentence translated on its own; the answers make one line.
    int limit = session_sentence_limit();
    std::vector<std::string> &pieces = t.pieces;
    std::vector<bool> &continues = t.continues;
    if (!cut_line_sentences(text, t.o.session.dics, pieces, &continues) || pieces.empty()) {
        pieces = cut_sentences(text);
        continues.assign(pieces.size(), false);
    }
    std::string &answer = t.answer;
    answer.clear();
    std::vector<SentenceAnswer> answers(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string piece = trimmed(pieces[i]);
        if (piece.empty())
            continue;
        const char *fallback =
            t.o.empty_failures ? "an empty answer is given" : "the English text is answered";
        auto english = [&] {
            return pieces.size() == 1 ? line.utf8 : edge_text_out_part(piece, line);
        };
        if (static_cast<int>(piece.size()) > limit) {
            report(t, "a sentence of " + std::to_string(piece.size()) +
                          " bytes is longer than the " + std::to_string(limit) +
                          " the engine takes; " + fallback + ": " + english());
            if (!t.o.empty_failures)
                answer += piece;
            continue;
        }
        SentenceAnswer &a = answers[i];
        session_translate(piece, a);
        if (a.translated) {
            join_piece_answer(answer, a.japanese, continues[i]);
            continue;
        }
        report(t, "not translated (" + session_refusal(a) + "); " + fallback + ": " + english());
        if (!t.o.empty_failures)
            answer += pieces.size() == 1 ? std::string() : piece + " ";
    }
    std::string shown = edge_text_out(answer, line);
    bool whole_failed = pieces.size() == 1 && !answers[0].translated;
    if (whole_failed)
        shown = t.o.empty_failures ? "" : line.utf8;
    std::fprintf(t.out, "%s\n", shown.c_str());
    if (t.o.items)
        for (size_t i = 0; i < pieces.size(); ++i)
            if (!answers[i].record.empty())
                session_print_items(t.out, trimmed(pieces[i]), answers[i], line_utf8, &line);
    std::fflush(t.out);
}

// Mode: the sentences given as arguments.
void run_arguments(Translator &t)
{
    t.unit = "sentence";
    for (const char *s : t.o.sentences)
        translate_line(t, s);
}

// The lines of a UTF-16 input (it begins with its byte-order mark), read
// whole: 1, or -1 when it does not decode.
int run_utf16_lines(Translator &t, std::FILE *in, std::string bytes)
{
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        bytes.append(buf, n);
    std::string utf8, why;
    if (edge_decode(bytes, utf8, why) != 1) {
        t.trouble = true;
        std::fprintf(stderr, "%s: standard input: %s; nothing is translated\n", program,
                     why.c_str());
        return -1;
    }
    for (size_t at = 0; at < utf8.size();) {
        size_t end = utf8.find('\n', at);
        std::string line = utf8.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        translate_line(t, line);
        at = end == std::string::npos ? utf8.size() : end + 1;
    }
    return 1;
}

// Mode: the lines of standard input.  A byte-order mark is skipped (one of
// UTF-16 makes the input UTF-16), CRLF line ends are taken, NUL bytes are
// kept in the line (they read as spaces), and a last line without its line
// end is still a line.
void run_lines(Translator &t, std::FILE *in)
{
    t.unit = "line";
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(&buf, &cap, in)) >= 0) {
        std::string line(buf, static_cast<size_t>(n));
        if (t.number == 0 &&
            (line.compare(0, 2, "\xFF\xFE") == 0 || line.compare(0, 2, "\xFE\xFF") == 0)) {
            run_utf16_lines(t, in, line);
            break;
        }
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (t.number == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        translate_line(t, line);
    }
    std::free(buf);
    if (std::ferror(in)) {
        t.trouble = true;
        std::fprintf(stderr, "%s: standard input: read error after line %ld\n", program, t.number);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    int status = 0;
    if (parse_options(argc, argv, o, status) != 1)
        return status;
    // The engine's own reports are written on standard output; the answers
    // go to a stream of their own on the same file.
    std::fflush(stdout);
    int fd = dup(1);
    std::FILE *out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (out == nullptr) {
        cli_error(usage, "cannot write on standard output");
        return CLI_EXIT_USAGE;
    }
    if (session_start(o.session, program) != 1)
        return CLI_EXIT_USAGE;
    // The cutter's own dictionaries lie in the engine directory; the
    // cutter's settings file, when it sets KEJ, still decides.
    sentcut_set_default_dir(o.session.engine_dir);
    Translator t{o, out, "line"};
    if (o.text) {
        TextRun run{program,
                    out,
                    o.empty_failures,
                    {o.session.dics[0], o.session.dics[1], o.session.dics[2]}};
        if (translate_texts(o.sentences, run) < 0 || run.trouble)
            t.trouble = true;
    } else if (!o.sentences.empty())
        run_arguments(t);
    else
        run_lines(t, stdin);
    session_stop();
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: standard output: write error\n", program);
        return 1;
    }
    return t.trouble ? 1 : 0;
}
