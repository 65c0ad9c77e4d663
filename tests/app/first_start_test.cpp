// The program's first start and its command line, run as a user runs them:
// an empty configuration folder, a missing or wrong KEJ, a missing user
// dictionary, --help and --version, and a signal while a box is open.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/folders.h"
#include "platform/sjis_closest.h"
#include "tests/app/program_run.h"

namespace {

const std::string bin = ZK_BINARY_DIR;
const std::string ej = bin + "/app/zembrik-ej/zembrik-ej";
const std::string client = bin + "/app/zembrik-client/zembrik-client";

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The program's messages are UTF-8 (this file's narrow literals are not).
std::string utf8(const char8_t *text) { return reinterpret_cast<const char *>(text); }

bool valid_utf8(const std::string &s)
{
    for (size_t i = 0; i < s.size();) {
        Utf8Char c = utf8_decode(s, i);
        if (c.length <= 0)
            return false;
        i += (size_t)c.length;
    }
    return true;
}

// Each test runs the program on a scratch home of its own.
class FirstStart : public ::testing::Test, protected ScratchHome {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(make_home("/tmp/zk-first-"));
        ini = config + "/zembrik/DORUVURO.INI";
    }
    void TearDown() override
    {
        if (server > 0) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
        if (server_err >= 0)
            close(server_err);
        EXPECT_TRUE(remove_home());
    }
    void write_settings(const std::string &text) { ASSERT_TRUE(put_settings(text)); }
    // Starts the program on the scratch folders; standard error is read by
    // drain().  platform "" runs it headless.
    void start(const std::string &platform, std::vector<std::string> args)
    {
        args.insert(args.begin(), ej);
        server = spawn(args, env, platform, &server_err);
        ASSERT_GE(server, 0);
    }
    void drain()
    {
        char buf[4096];
        ssize_t n;
        while ((n = read(server_err, buf, sizeof buf)) > 0)
            log.append(buf, (size_t)n);
    }
    // Waits up to 60 s for the text on standard error, or for the socket.
    bool wait_for(const std::string &text)
    {
        std::string sock = runtime + "/Zembrik-EJ.sock";
        for (int waited = 0; waited < 60000; waited += 20) {
            drain();
            if (text.empty() ? exists(sock) : log.find(text) != std::string::npos)
                return true;
            if (waitpid(server, nullptr, WNOHANG) == server) {
                server = 0;
                return false;
            }
            usleep(20000);
        }
        return false;
    }
    // Ends the program with SIGTERM; its exit status, or -1 when it did not
    // end within 20 s (it is then killed).
    int stop()
    {
        kill(server, SIGTERM);
        int status = 0;
        for (int waited = 0; waited < 20000; waited += 20) {
            drain();
            if (waitpid(server, &status, WNOHANG) == server) {
                server = 0;
                drain();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(20000);
        }
        return -1;
    }
    std::string ini, log;
    pid_t server = 0;
    int server_err = -1;
};

TEST_F(FirstStart, HelpAndVersionStartNothing)
{
    const std::string version = std::string(" (Zembrik/EJ) ") + system_version + "\n";
    struct Case {
        std::string program, option, out;
    } cases[] = {
        {ej, "--help", "Usage: zembrik-ej [--headless]"},
        {ej, "--version", "zembrik-ej" + version},
        {client, "--help", "Usage: zembrik-client [--timeout SECONDS]"},
        {client, "--version", "zembrik-client" + version},
    };
    for (const Case &c : cases) {
        Proc r = run({c.program, c.option}, env);
        EXPECT_EQ(r.status, 0) << c.program << ' ' << c.option << r.err;
        EXPECT_EQ(r.out.compare(0, c.out.size(), c.out), 0) << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(exists(config + "/zembrik")) << "a settings file was written";
    EXPECT_FALSE(exists(runtime + "/Zembrik-EJ.sock"));
}

TEST_F(FirstStart, AFileThatDoesNotExistIsAnError)
{
    Proc r = run({ej, "--headless", root + "/no-such.bil"}, env);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(root + "/no-such.bil: No such file or directory"), std::string::npos)
        << r.err;
    EXPECT_FALSE(exists(config + "/zembrik"));
    r = run({ej, "--no-such-option"}, env);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option --no-such-option"), std::string::npos) << r.err;
}

TEST_F(FirstStart, TheAboutBoxShowsTheSystemVersion)
{
    std::ifstream f(std::string(ZK_SOURCE_DIR) + "/resources/dialogs.txt");
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_NE(text.str().find(std::string("static 202 \"Version ") + system_version + "\""),
              std::string::npos);
}

TEST_F(FirstStart, AnEmptyConfigFolderServesAClientAndEndsOnSigterm)
{
    start("", {"--headless", "/MODE=SERVER"});
    ASSERT_TRUE(wait_for("")) << log;
    Proc r = run({client, "--timeout", "60", "This is a pen."}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << r.out;
    EXPECT_EQ(stop(), 0) << log;
    // One line tells of the settings files; nothing else is said.
    std::string cutter = config + "/zembrik/zembrej.ini";
    EXPECT_EQ(log, "zembrik-ej: wrote the settings file " + ini + " (engine directory " + bin +
                       "/share/zembrik/engine) and the sentence cutter's " + cutter + "\n");
    EXPECT_TRUE(valid_utf8(log));
    std::ifstream f(ini);
    std::stringstream settings;
    settings << f.rdbuf();
    for (const char *line :
         {"\n[ZEMBRIK/EJ]\n", "\nDIC1=DEFAULT\n", "\nTSTYLE=DEARU\n", "\nIMP=NASAI\n"})
        EXPECT_NE(settings.str().find(line), std::string::npos) << line;
    EXPECT_NE(settings.str().find("\nKEJ=" + bin + "/share/zembrik/engine\n"), std::string::npos)
        << settings.str();
    // The cutter's own file points it at the same directory.
    std::ifstream c(cutter);
    std::stringstream kej;
    kej << c.rdbuf();
    EXPECT_NE(kej.str().find("\n[ZEMBRIK/EJ]\nKEJ=" + bin + "/share/zembrik/engine/\n"),
              std::string::npos)
        << kej.str();
}

TEST_F(FirstStart, AMissingUserDictionaryIsToldAndTheServerServes)
{
    write_settings("[ZEMBRIK/EJ]\nKEJ=" + bin + "/share/zembrik/engine\nDIC1=" + root + "/mine\n");
    start("", {"--headless", "/MODE=SERVER"});
    ASSERT_TRUE(wait_for("")) << log;
    Proc r = run({client, "--timeout", "60", "This is a pen."}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(stop(), 0) << log;
    EXPECT_NE(log.find("zembrik-ej: " + ini + ": DIC1=" + root +
                       "/mine: the user dictionary does not exist"),
              std::string::npos)
        << log;
}

TEST_F(FirstStart, AMissingOrWrongKejIsToldInEnglish)
{
    ASSERT_EQ(mkdir((root + "/empty").c_str(), 0700), 0);
    struct Case {
        std::string settings, english, own;
    } cases[] = {
        {"[ZEMBRIK/EJ]\nDIC1=DEFAULT\n", ": the key KEJ of section [ZEMBRIK/EJ] is not set",
         utf8(u8"INIファイル検索エラー")},
        {"[ZEMBRIK/EJ]\nKEJ=" + root + "/none\n",
         ": KEJ=" + root + "/none: No such file or directory",
         utf8(u8"翻訳初期化に失敗しました。")},
        {"[ZEMBRIK/EJ]\nKEJ=" + root + "/empty\n",
         ": KEJ=" + root + "/empty: the engine cannot start in this directory: ",
         utf8(u8"翻訳初期化に失敗しました。")},
    };
    ASSERT_EQ(mkdir((config + "/zembrik").c_str(), 0700), 0);
    for (const Case &c : cases) {
        std::ofstream(ini) << c.settings;
        Proc r = run({ej, "--headless", "/MODE=SERVER"}, env);
        EXPECT_EQ(r.status, 1) << r.err;
        size_t english = r.err.find("zembrik-ej: " + ini + c.english);
        size_t own = r.err.find(c.own);
        EXPECT_NE(english, std::string::npos) << r.err;
        EXPECT_NE(own, std::string::npos) << r.err;
        EXPECT_LT(english, own) << r.err;
        EXPECT_TRUE(valid_utf8(r.err));
    }
}

// With windows (the offscreen platform) a failed start shows its box and
// waits for a person; SIGTERM still ends the program.
TEST_F(FirstStart, ASignalEndsTheProgramWhileABoxIsOpen)
{
    write_settings("[ZEMBRIK/EJ]\nDIC1=DEFAULT\n");
    start("offscreen", {"/MODE=SERVER"});
    // The English message comes before the engine starts and shows the box.
    ASSERT_TRUE(wait_for("KEJ of section [ZEMBRIK/EJ] is not set")) << log;
    usleep(1000000);
    EXPECT_EQ(stop(), 1) << log;
}

}  // namespace
