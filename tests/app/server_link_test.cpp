// The server link end to end: the program started headless on a scratch
// runtime folder, the real zembrik-client and clients of the link library,
// all in processes or threads of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/dde_client.h"
#include "platform/text_convert.h"
#include "tests/app/program_run.h"

namespace {

const std::string bin = ZK_BINARY_DIR;

// u8 literals stay UTF-8; narrow literals are Shift-JIS at run time.
std::string u8s(const char8_t *s) { return reinterpret_cast<const char *>(s); }

long rss_kib(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

class ServerLinkTest : public ::testing::Test, protected ScratchHome {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(make_home("/tmp/zk-link-"));
        ASSERT_TRUE(put_settings(std::string("[ZEMBRIK/EJ]\nKEJ=") + ZK_ENGINE_DIR_DEFAULT + "\n"));
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // for the clients of this process
        // Under AddressSanitizer freed memory is held back; the server's
        // memory is then measured without that quarantine.
        const char *asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") +
                      (asan && *asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=0");
        start_server();
    }
    void TearDown() override
    {
        stop_server();
        ASSERT_TRUE(remove_home());
    }
    void start_server()
    {
        server =
            spawn({bin + "/app/zembrik-ej/zembrik-ej", "--headless", "--verbose", "/MODE=SERVER"},
                  env, "", &server_err);
        ASSERT_GE(server, 0);
        std::string sock = runtime + "/Zembrik-EJ.sock";
        for (int waited = 0; waited < 60000; waited += 20) {
            drain();
            if (log.find("[status 2]") != std::string::npos && access(sock.c_str(), F_OK) == 0)
                return;
            usleep(20000);
        }
        FAIL() << "the server did not start: " << log;
    }
    void drain()
    {
        char buf[4096];
        ssize_t n;
        while ((n = read(server_err, buf, sizeof buf)) > 0)
            log.append(buf, (std::size_t)n);
    }
    void stop_server()
    {
        if (server <= 0)
            return;
        kill(server, SIGTERM);
        int status = 0;
        waitpid(server, &status, 0);
        drain();
        close(server_err);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
        server = 0;
    }
    Proc client(const std::vector<std::string> &args, const std::string &input = "")
    {
        std::vector<std::string> a = {bin + "/app/zembrik-client/zembrik-client"};
        a.insert(a.end(), args.begin(), args.end());
        return run(a, env, input);
    }
    // The in-process translation of each line (one answer line each).
    std::vector<std::string> reference(const std::vector<std::string> &lines)
    {
        std::vector<std::string> a = {bin + "/tools/zembrik-translate/zembrik-translate",
                                      "--engine-dir", ZK_ENGINE_DIR_DEFAULT, "--"};
        a.insert(a.end(), lines.begin(), lines.end());
        Proc r = run(a, env);
        std::vector<std::string> out;
        std::istringstream s(r.out);
        std::string line;
        while (std::getline(s, line))
            out.push_back(line);
        return out;
    }
    // The temporary files of the folder the server writes to.
    std::vector<std::string> temp_files()
    {
        std::vector<std::string> out;
        DIR *d = opendir(tmp.c_str());
        while (dirent *e = d ? readdir(d) : nullptr)
            if (std::strncmp(e->d_name, "ZEMBR", 5) == 0)
                out.push_back(e->d_name);
        if (d)
            closedir(d);
        return out;
    }
    // Pokes a text on an advise link of item "a" and leaves the run going.
    void start_run(DdeClient &c, const std::string &text)
    {
        dde_client_set_timeout(c, 60000);
        ASSERT_EQ(dde_client_connect(c, "Zembrik/EJ", "Translate"), 1) << c.error;
        ASSERT_EQ(dde_client_advise_start(c, "a"), 1);
        ASSERT_EQ(dde_client_poke(c, "a", text), 0x8000) << c.error;
    }
    // Waits until the server's log holds what.
    bool log_shows(const std::string &what, int ms)
    {
        for (int waited = 0; waited < ms; waited += 20) {
            drain();
            if (log.find(what) != std::string::npos)
                return true;
            usleep(20000);
        }
        return false;
    }
    std::string log;
    pid_t server = 0;
    int server_err = -1;
};

TEST_F(ServerLinkTest, ThreeSentencesComeBackAsOneTextWithTheirLayout)
{
    std::vector<std::string> s = {"The dog runs.", "The cat sleeps.", "I like apples."};
    std::vector<std::string> want = reference(s);
    ASSERT_EQ(want.size(), 3u);
    Proc r = client({}, s[0] + "\n\n" + s[1] + "  " + s[2] + "\n");
    ASSERT_EQ(r.status, 0) << r.err << log;
    // Sentences of one line are joined as line mode joins them: no blank
    // after the Japanese full stop.
    EXPECT_EQ(r.out, want[0] + "\n\n" + want[1] + want[2] + "\n") << log;
    // Arguments are one text, the answer one line.
    Proc a = client({"--timeout", "20", "The", "dog", "runs."});
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, want[0] + "\n");
    // --file - is standard input.
    Proc f = client({"--timeout", "20", "--file", "-"}, s[0] + "\n");
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.out, want[0] + "\n");
}

TEST_F(ServerLinkTest, APokeDuringARunIsBusyAndTheClientsRetrySucceeds)
{
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "The dog runs in the park every morning. ";
    DdeClient a;
    dde_client_set_timeout(a, 20000);
    ASSERT_EQ(dde_client_connect(a, "Zembrik/EJ", "Translate"), 1) << a.error;
    ASSERT_EQ(dde_client_advise_start(a, "a"), 1);
    ASSERT_EQ(dde_client_poke(a, "a", many), 0x8000) << a.error;
    DdeClient b;
    dde_client_set_timeout(b, 20000);
    ASSERT_EQ(dde_client_connect(b, "Zembrik/EJ", "Translate"), 1) << b.error;
    EXPECT_EQ(dde_client_poke(b, "b", "The cat sleeps."), 0x4000);
    dde_client_close(b);
    // The real client retries until the first run is over and answered.
    std::string first;
    std::thread t([&] {
        if (dde_client_wait_notice(a) == 1)
            dde_client_request(a, "a", first);
        dde_client_close(a);
    });
    Proc r = client({"--timeout", "30"}, "The cat sleeps.");
    t.join();
    EXPECT_EQ(r.status, 0) << r.err << log;
    EXPECT_EQ(r.out, reference({"The cat sleeps."}).at(0) + "\n");
    EXPECT_GT(first.size(), 40u);
}

TEST_F(ServerLinkTest, ErrorsAndExitStatuses)
{
    EXPECT_EQ(client({"--timeout"}).status, 2);
    EXPECT_EQ(client({"--bogus"}).status, 2);
    Proc big = client({}, std::string((1 << 20) + 10, 'a'));
    EXPECT_EQ(big.status, 2);
    EXPECT_NE(big.err.find(
                  "zembrik-client sends at most 1048576 bytes (1 MiB) in one text, its own limit"),
              std::string::npos)
        << big.err;
    EXPECT_EQ(big.err.find("server"), std::string::npos) << "the client's limit, not the server's";
    // A second server is refused with its reason and stops.
    std::vector<std::string> a = {bin + "/app/zembrik-ej/zembrik-ej", "--headless", "/MODE=SERVER"};
    std::vector<std::string> e = env;
    e.push_back("QT_QPA_PLATFORM=offscreen");
    Proc second = run(a, e);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    EXPECT_EQ(client({"Hello."}).status, 0) << "the first server still serves";
    stop_server();
    Proc none = client({"Hello."});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no server"), std::string::npos) << none.err;
}

// Any client of the link, not only ours, has its Shift-JIS text read as
// line mode reads a line: held pieces stand whole where the translation
// puts them, typographic quotes read as ASCII ones, a NUL inside is a
// blank, and a quote that ends a line keeps the next line its own.
TEST_F(ServerLinkTest, AnyClientsTextIsReadAsLineModeReadsIt)
{
    struct Case {
        std::string text;                // UTF-8; Shift-JIS on the link
        std::vector<std::string> lines;  // the lines as line mode reads them
    } cases[] = {
        {"Send an e-mail to john.doe@example.com today.",
         {"Send an e-mail to john.doe@example.com today."}},
        {"Open /etc/hosts and visit https://example.com/a?b=1&c=2 now.",
         {"Open /etc/hosts and visit https://example.com/a?b=1&c=2 now."}},
        {u8s(u8"She said, “The water is cold.” It rained yesterday."),
         {u8s(u8"She said, “The water is cold.” It rained yesterday.")}},
        {u8s(u8"He said, “Stop.”\r\nIt rained yesterday."),
         {u8s(u8"He said, “Stop.”"), "It rained yesterday."}},
        {std::string("This is\0 a pen.", 15), {"This is  a pen."}},
    };
    for (const Case &c : cases) {
        std::string sjis, answer, utf8, want;
        ASSERT_EQ(utf8_to_sjis(c.text, sjis), 1) << c.text;
        for (const std::string &l : reference(c.lines))
            want += l + "\r\n";
        DdeClient k;
        dde_client_set_timeout(k, 30000);
        ASSERT_EQ(dde_client_connect(k, "Zembrik/EJ", "Translate"), 1) << k.error;
        ASSERT_EQ(dde_client_advise_start(k, "k"), 1);
        ASSERT_EQ(dde_client_poke(k, "k", sjis), 0x8000) << k.error;
        ASSERT_EQ(dde_client_wait_notice(k), 1);
        ASSERT_EQ(dde_client_request(k, "k", answer), 1);
        dde_client_close(k);
        ASSERT_EQ(sjis_to_utf8(answer, utf8), 1);
        EXPECT_EQ(utf8, want) << c.text;
    }
}

// Eight clients with fifty texts each against one server: every answer as
// the in-process translation, the server's memory flat.
TEST_F(ServerLinkTest, BoundedLoad)
{
    std::vector<std::string> texts = {"The dog runs.",     "The cat sleeps.", "I like apples.",
                                      "She reads a book.", "We eat rice.",    "He opens the door.",
                                      "They play tennis.", "The sun is hot."};
    std::vector<std::string> want = reference(texts);
    ASSERT_EQ(want.size(), texts.size());
    std::atomic<int> wrong{0}, lost{0};
    long rss_start = 0;
    auto worker = [&](int k, int count) {
        for (int i = 0; i < count; ++i) {
            const std::string &t = texts[(std::size_t)(k + i) % texts.size()];
            std::string sjis, answer;
            utf8_to_sjis(t, sjis);
            DdeClient c;
            dde_client_set_timeout(c, 30000);
            std::string item = "w" + std::to_string(k);
            bool ok = dde_client_connect(c, "Zembrik/EJ", "Translate") == 1 &&
                      dde_client_advise_start(c, item) == 1;
            int r = 0x4000;
            for (int pause = 1; ok && r == 0x4000; pause = pause < 64 ? pause * 2 : 64) {
                r = dde_client_poke(c, item, sjis);
                if (r == 0x4000)
                    usleep((useconds_t)pause * 1000);
            }
            ok = ok && r == 0x8000 && dde_client_wait_notice(c) == 1 &&
                 dde_client_request(c, item, answer) == 1;
            dde_client_close(c);
            if (!ok) {
                ++lost;
                continue;
            }
            std::string u;
            sjis_to_utf8(answer, u);
            if (u != want[(std::size_t)(k + i) % texts.size()] + "\r\n")
                ++wrong;
        }
    };
    {
        std::vector<std::thread> warm;
        for (int k = 0; k < 8; ++k)
            warm.emplace_back([&, k] { worker(k, 5); });
        for (auto &t : warm)
            t.join();
    }
    rss_start = rss_kib(server);
    std::vector<std::thread> ts;
    for (int k = 0; k < 8; ++k)
        ts.emplace_back([&, k] { worker(k, 50); });
    for (auto &t : ts)
        t.join();
    long rss_end = rss_kib(server);
    EXPECT_EQ(lost.load(), 0) << log;
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LT(rss_end - rss_start, 4096) << rss_start << " KiB then " << rss_end << " KiB";
}

TEST_F(ServerLinkTest, AKilledServersFilesAreRemovedAtTheNextStart)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "The dog runs in the park every morning. ";
    DdeClient c;
    ASSERT_NO_FATAL_FAILURE(start_run(c, text));
    std::vector<std::string> left = temp_files();
    ASSERT_FALSE(left.empty()) << "the store holds the text in a temporary file";
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    close(server_err);
    server = 0;
    dde_client_close(c);
    ASSERT_EQ(temp_files(), left) << "a killed server cannot clean up";
    log.clear();
    start_server();
    for (const std::string &name : temp_files())
        EXPECT_EQ(std::find(left.begin(), left.end(), name), left.end()) << name << " left behind";
    EXPECT_EQ(client({"Hello."}).status, 0) << log;
}

TEST_F(ServerLinkTest, AClientThatGivesUpFreesTheServerAtOnce)
{
    // A run of seventy thousand sentences (minutes of work), whose client
    // goes away as soon as its text is taken.
    std::string text;
    for (int i = 0; i < 70000; ++i)
        text += "The dog runs. ";
    DdeClient c;
    ASSERT_NO_FATAL_FAILURE(start_run(c, text));
    dde_client_close(c);
    // The run stops at its next sentence, and the next client is served.
    Proc r = client({"--timeout", "20", "The cat sleeps."});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, reference({"The cat sleeps."}).at(0) + "\n");
    EXPECT_TRUE(log_shows(u8s(u8"翻訳を中止しました。"), 5000));
}

TEST_F(ServerLinkTest, ATextOverTheSentenceLimitIsRefusedNamingIt)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "Go. ";
    Proc r = client({"--timeout", "60"}, text);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the server refused the text: the text has more than 99999 sentences"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(
        log_shows(u8s(u8"文切りに失敗しました。 (the text has more than 99999 sentences"), 5000))
        << log;
    EXPECT_EQ(client({"Hello."}).status, 0) << "the server still serves";
}

// A text just under the poke limit whose Japanese answer is larger than
// the text comes back whole.  A pattern answers each sentence, so no
// sentence costs an engine translation.
TEST_F(ServerLinkTest, AnAnswerLargerThanTheLinksPokeLimitComesBackWhole)
{
    stop_server();
    std::string ptn = root + "/big.PTN";
    std::ofstream(ptn) << "Yes indeed. => はい、まことにその通りでございます%\n";  // Shift-JIS
    std::ofstream(config + "/zembrik/DORUVURO.INI")
        << "[ZEMBRIK/EJ]\nKEJ=" << ZK_ENGINE_DIR_DEFAULT << "\nPTN=" << ptn << "\n";
    log.clear();
    start_server();
    Proc one = client({"Yes indeed."});
    ASSERT_EQ(one.status, 0) << one.err << log;
    ASSERT_EQ(one.out.find(u8s(u8"はい、まことにその通りでございます")), 0u) << one.out;
    // One sentence a line (the answer keeps the layout).
    std::string text, want;
    while (text.size() + 12 < (1u << 20)) {
        text += "Yes indeed.\n";
        want += one.out;
    }
    // The server writes a status line per sentence: its log is drained
    // meanwhile, so that the pipe never fills.
    Proc r;
    std::atomic<int> done{0};
    std::thread t([&] {
        r = client({"--timeout", "600"}, text);
        done = 1;
    });
    while (!done) {
        drain();
        usleep(20000);
    }
    t.join();
    ASSERT_EQ(r.status, 0) << r.err;
    std::string sjis;
    utf8_to_sjis(want, sjis);
    EXPECT_GT(sjis.size(), 1u << 20) << "the answer is larger than the poke limit";
    EXPECT_EQ(r.out.size(), want.size());
    EXPECT_TRUE(r.out == want) << "the answer differs";
}

}  // namespace
