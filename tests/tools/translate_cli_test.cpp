// zembrik-translate as a command-line tool: every input line answered by one
// output line, exit statuses as its usage tells, standard error silent on
// success.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

std::string read_all(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Scratch files of one test in a folder of their own.
struct Scratch {
    std::string dir;
    Scratch()
    {
        char tmpl[] = "/tmp/zk-translate-cli-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "";
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
};

const std::string tool = std::string(ZK_BINARY_DIR) + "/tools/zembrik-translate/zembrik-translate";

CliRun run(const Scratch &s, const std::string &args, const std::string &input)
{
    std::string in = s.dir + "/in", out = s.dir + "/out", err = s.dir + "/err";
    std::ofstream(in, std::ios::binary) << input;
    std::string cmd = tool + " " + args + " <" + in + " >" + out + " 2>" + err;
    int st = std::system(cmd.c_str());
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, read_all(out), read_all(err)};
}

long lines(const std::string &s) { return std::count(s.begin(), s.end(), '\n'); }

// u8 literals stay UTF-8 whatever the execution character set.
std::string u8s(const char8_t *s) { return reinterpret_cast<const char *>(s); }

TEST(TranslateCli, UsageHelpAndFailedStarts)
{
    Scratch s;
    struct Case {
        const char *args;
        int status;
        const char *out_has;  // in standard output ("" none expected)
        const char *err_has;  // in standard error ("" none expected)
    } cases[] = {
        {"--help", 0, "Usage: zembrik-translate", ""},
        {"-h", 0, "Exit status:", ""},
        {"--version", 0, "zembrik-translate (Zembrik/EJ", ""},
        {"--style=bogus x", 2, "", "--style: unknown value 'bogus' (dearu or desumasu)"},
        {"--imperative", 2, "", "--imperative needs a value"},
        {"--you maybe x", 2, "", "--you: unknown value 'maybe'"},
        {"--colour x", 2, "", "unknown option --colour"},
        {"--items=yes x", 2, "", "--items takes no value"},
        {"--engine-dir /nonexistent/engine x", 2, "",
         "engine directory /nonexistent/engine (--engine-dir)"},
        {"--dic1 /nonexistent/zz x", 2, "",
         "user dictionary /nonexistent/zz (--dic1): cannot open: "},
    };
    for (const Case &c : cases) {
        CliRun r = run(s, c.args, "");
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        if (*c.out_has) {
            EXPECT_NE(r.out.find(c.out_has), std::string::npos) << c.args << "\n" << r.out;
        }
        if (*c.err_has) {
            EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.args << "\n" << r.err;
        } else {
            EXPECT_EQ(r.err, "") << c.args;
        }
    }
    CliRun r = run(s, "--dic1=" + std::string(300, 'z') + " x", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the path is longer than"), std::string::npos) << r.err;
    // A damaged dictionary is named with the reason.
    std::ofstream(s.dir + "/bad.bt", std::ios::binary) << std::string(4096, '\x5A');
    std::ofstream(s.dir + "/bad.dt", std::ios::binary) << std::string(4096, '\x5A');
    r = run(s, "--dic3 " + s.dir + "/bad x", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(s.dir + "/bad (--dic3): cannot open: "), std::string::npos) << r.err;
}

TEST(TranslateCli, EveryLineIsAnsweredByOneLine)
{
    Scratch s;
    const std::string long_line = [] {
        std::string l;
        while (l.size() <= 1500)  // past what one sentence may be
            l += "I like cats. ";
        return l;
    }();
    struct Case {
        const char *what;
        std::string input;
        int status;       // 0: nothing may appear on standard error
        std::string has;  // in the answer ("" none)
    } cases[] = {
        {"plain", "This is a pen.\n", 0, ""},
        {"blank lines", "\n   \n\t\n", 0, ""},
        {"accents", u8s(u8"The café is naïve.\n"), 0, ""},
        {"quotes and dashes", u8s(u8"“Don’t go,” he said – twice.\n"), 0, ""},
        {"symbols", u8s(u8"I like 😀 and ½ of it.\n"), 0, u8s(u8"😀")},
        {"currency", u8s(u8"I paid ¥1000 and €5.\n"), 0, u8s(u8"1000円と5ユーロ")},
        {"byte-order mark and CRLF", "\xEF\xBB\xBFThis is a pen.\r\nIt is big.\r\n", 0, ""},
        {"NUL byte", std::string("This is\0 a pen.\n", 16), 0, ""},
        {"URL", "Visit https://example.com/a?b=c now.\n", 0, "https://example.com/a?b=c"},
        {"e-mail and file", "Send report.txt to bob@example.com.\n", 0, "bob@example.com"},
        {"invalid UTF-8", "This is \xC3\x28 a pen.\n", 1, ""},
        {"over-long line", long_line + "\n", 0, ""},
        {"no line end at the end", "This is a pen.", 0, ""},
        {"over-long sentence", std::string(3000, 'a') + "\n", 1, ""},
    };
    for (const Case &c : cases) {
        CliRun r = run(s, "", c.input);
        long want = lines(c.input) + (c.input.empty() || c.input.back() == '\n' ? 0 : 1);
        EXPECT_EQ(lines(r.out), want) << c.what << "\n" << r.out << r.err;
        if (c.status == 0) {
            EXPECT_LE(r.status, 1) << c.what;
            // Only sentences the grammar cannot take may be told on standard error.
            std::istringstream err(r.err);
            for (std::string l; std::getline(err, l);)
                EXPECT_NE(l.find("not translated"), std::string::npos) << c.what << ": " << l;
        } else {
            EXPECT_EQ(r.status, c.status) << c.what;
        }
        if (!c.has.empty()) {
            EXPECT_NE(r.out.find(c.has), std::string::npos) << c.what << "\n" << r.out;
        }
    }
}

// A line of several sentences (quoted ones too) is cut as the server cuts
// a text: its answer is the answers of its sentences, one after the other.
TEST(TranslateCli, ALineOfSentencesIsCutIntoThem)
{
    Scratch s;
    struct Case {
        std::string line;
        std::vector<std::string> sentences;
    } cases[] = {
        {"I read a book. She is happy.", {"I read a book.", "She is happy."}},
        {"Is it big? Yes, it is!", {"Is it big?", "Yes, it is!"}},
        {"\"Is he tall?\" \"He is.\"", {"\"Is he tall?\"", "\"He is.\""}},
        {"Mr. Smith is here.", {"Mr. Smith is here."}},
    };
    for (const Case &c : cases) {
        std::string one_by_one;
        for (const std::string &sentence : c.sentences) {
            CliRun r = run(s, "", sentence + "\n");
            ASSERT_EQ(lines(r.out), 1) << sentence;
            one_by_one += r.out.substr(0, r.out.size() - 1);
        }
        CliRun r = run(s, "", c.line + "\n");
        EXPECT_EQ(r.out, one_by_one + "\n") << c.line;
    }
}

// A held token goes back where the translation put its placeholder, with
// a particle after it, not after the sentence.
TEST(TranslateCli, HeldTokensStandInsideTheAnswer)
{
    Scratch s;
    CliRun r =
        run(s, "", "Visit https://example.com/a now.\nSend report.txt to bob@example.com.\n");
    std::istringstream out(r.out);
    std::string line;
    for (const char *token : {"https://example.com/a", "report.txt"}) {
        ASSERT_TRUE(std::getline(out, line));
        size_t at = line.find(token);
        ASSERT_NE(at, std::string::npos) << line;
        size_t end = at + std::strlen(token);
        EXPECT_TRUE(end < line.size() && line[end] != ' ') << line;
    }
}

TEST(TranslateCli, SuccessIsSilentAndBlankLinesAreBlank)
{
    Scratch s;
    CliRun r = run(s, "", "This is a pen.\n\nIt is big.\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::istringstream out(r.out);
    std::vector<std::string> got;
    for (std::string l; std::getline(out, l);)
        got.push_back(l);
    ASSERT_EQ(got.size(), 3u) << r.out;
    EXPECT_NE(got[0], "");
    EXPECT_EQ(got[1], "");
    EXPECT_NE(got[2], "");

    // --verbose shows the start-up reports in UTF-8.
    r = run(s, "--verbose", "This is a pen.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(u8s(u8"基本辞書")), std::string::npos) << r.err;

    // Arguments after -- are sentences.
    r = run(s, "-- -h", "");
    EXPECT_EQ(lines(r.out), 1);

    // A failed sentence: its English, or an empty line, and the reason.
    r = run(s, "", "Cats cats cats cats of of of.\n");
    if (r.status == 1) {
        EXPECT_EQ(r.out, "Cats cats cats cats of of of.\n");
        EXPECT_NE(r.err.find("line 1: not translated"), std::string::npos) << r.err;
        r = run(s, "--empty-failures", "Cats cats cats cats of of of.\n");
        EXPECT_EQ(r.out, "\n");
    }
}

TEST(TranslateCli, ItemsShowWhichWordBecameWhich)
{
    Scratch s;
    CliRun r = run(s, "--items", "This is a pen.\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("pen -> "), std::string::npos) << r.out;
    // Each word once, as it was translated; a held piece as itself, once.
    r = run(s, "--items", "Send report.txt to bob@example.com today.\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream out(r.out);
    for (std::string l; std::getline(out, l);) {
        if (l.rfind("  ", 0) != 0 || l.find(" -> ") == std::string::npos)
            continue;
        for (const std::string held : {"report.txt", "bob@example.com"}) {
            if (l.find(held) != std::string::npos) {
                EXPECT_EQ(l, "  " + held + " -> " + held) << r.out;
            }
        }
    }
}

// A filter behind a pipe: the answer to a line comes before the input ends.
TEST(TranslateCli, EachAnswerIsFlushedAtOnce)
{
    int to[2], from[2];
    ASSERT_EQ(pipe(to), 0);
    ASSERT_EQ(pipe(from), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(to[0], 0);
        dup2(from[1], 1);
        close(to[1]);
        close(from[0]);
        execl(tool.c_str(), tool.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(to[0]);
    close(from[1]);
    const char line[] = "This is a pen.\n";
    ASSERT_EQ(write(to[1], line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
    std::string answer;
    pollfd p{from[0], POLLIN, 0};
    while (answer.find('\n') == std::string::npos && poll(&p, 1, 20000) == 1) {
        char buf[256];
        ssize_t n = read(from[0], buf, sizeof buf);
        if (n <= 0)
            break;
        answer.append(buf, static_cast<size_t>(n));
    }
    EXPECT_NE(answer.find('\n'), std::string::npos) << "no answer while the input is open";
    close(to[1]);
    close(from[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

// Lines of the development sets, when they are on this machine, and edge
// lines made here: as many answers as lines.
TEST(TranslateCli, RealLinesComeBackAsManyLines)
{
    Scratch s;
    std::string input;
    for (const char *set :
         {"/work/shared/eval/dev-simple.tsv", "/work/shared/eval/dev-general.tsv"}) {
        std::ifstream f(set);
        int n = 0;
        for (std::string l; std::getline(f, l); ++n)
            if (n % 40 == 0)
                input += l.substr(0, l.find('\t')) + "\n";
    }
    for (const char *edge :
         {"", " ", "?", "...", "\"", "'", "- -", "1/2", "$", "@", "http://", "a\tb"})
        input += std::string(edge) + "\n";
    CliRun r = run(s, "", input);
    EXPECT_EQ(lines(r.out), lines(input));
    EXPECT_LE(r.status, 1);
}

// A whole text is cut into sentences; the answer keeps its line breaks and
// leading blanks, and a sentence that runs over two lines becomes one line.
TEST(TranslateCli, TextKeepsItsLayout)
{
    Scratch s;
    std::string text =
        "The Title\n\n  I read a book. She is happy.\nHe went to school.\n\n\n    The dog runs.\n";
    CliRun r = run(s, "--text", text);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> got;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
        got.push_back(l);
    ASSERT_EQ(got.size(), 7u) << r.out;
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2].rfind("  ", 0), 0u);
    EXPECT_NE(got[2][2], ' ');
    EXPECT_EQ(got[4] + got[5], "");
    EXPECT_EQ(got[6].rfind("    ", 0), 0u);
    EXPECT_EQ(got[6].find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << got[6];

    std::ofstream(s.dir + "/file.txt") << "The dog runs.\n";
    r = run(s, "--text " + s.dir + "/file.txt " + s.dir + "/missing.txt", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines(r.out), 1);
    EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;

    std::string joined = "The committee discussed the proposal for a long time\nand finally agreed "
                         "to send it back.\n";
    r = run(s, "--text", joined);
    EXPECT_EQ(lines(r.out), 1) << r.out;
}

// "-" among the files of --text is standard input, read in its turn.
TEST(TranslateCli, DashAmongTheFilesIsStandardInput)
{
    Scratch s;
    std::ofstream(s.dir + "/file.txt") << "The dog runs.\n";
    CliRun file = run(s, "--text " + s.dir + "/file.txt", "");
    CliRun input = run(s, "--text", "I like cats.\n");
    CliRun both = run(s, "--text " + s.dir + "/file.txt -", "I like cats.\n");
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(lines(file.out), 1);
    EXPECT_EQ(both.out, file.out + input.out);
    EXPECT_EQ(run(s, "--text -", "I like cats.\n").out, input.out);
}

}  // namespace
