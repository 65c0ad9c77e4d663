// zembrik-translate: usage errors and a failed start end with status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct CliRun {
    int status;
    std::string output;
};

CliRun run(const std::string &args)
{
    std::string cmd = std::string(ZK_BINARY_DIR) + "/tools/zembrik-translate/zembrik-translate " +
                      args + " 2>&1";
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

} // namespace
