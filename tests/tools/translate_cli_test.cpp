// zembrik-translate: usage errors and a failed start end with status 2;
// every input line has one output line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct CliRun {
    int status;
    std::string output;
};

CliRun run(const std::string &args, const char *redirect = " 2>&1")
{
    std::string cmd = std::string(ZK_BINARY_DIR) + "/tools/zembrik-translate/zembrik-translate " +
                      args + redirect;
    CliRun r{-1, ""};
    std::FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        r.output += buf;
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(TranslateCli, UsageAndStartFailures)
{
    struct Case {
        const char *args;
        int status;
        const char *says;
    } cases[] = {
        {"--style bogus x", 2, "usage:"},
        {"--imperative", 2, "needs a value"},
        {"--you maybe x", 2, "bad option"},
        {"--engine-dir /nonexistent/engine x", 2, "error words 999, 996"},
    };
    for (const Case &c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST(TranslateCli, LineWithoutShiftJisFormIsAnsweredAsItStands)
{
    // é has no Shift-JIS form: the line is answered unchanged, in its place.
    CliRun r = run("--engine-dir " + std::string(ZK_BINARY_DIR) + "/enginedir",
                   " 2>/dev/null <<'EOF'\nGood.\nA caf\xc3\xa9.\nGood.\nEOF");
    int lines = 0;
    for (char c : r.output)
        lines += c == '\n';
    EXPECT_EQ(lines, 3) << r.output;
    EXPECT_NE(r.output.find("\nA caf\xc3\xa9.\n"), std::string::npos) << r.output;
}

} // namespace
