// The program as a server runs it: headless, started against the built
// engine directory, stopped by SIGTERM.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// mkdtemp writes over the six X's in place, so the template is first copied into a writable
// string. An empty string means failure, which the test asserts against.
std::string make_dir(const char *tmpl_text)
{
    std::string t = tmpl_text;
    return mkdtemp(t.data()) ? t : std::string();
}

// Skips "." and "..", so 0 means an empty folder. A folder that cannot be opened gives -1, which
// also fails the test's comparison with 0.
int count_entries(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return -1;
    int n = 0;
    while (dirent *e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            ++n;
    closedir(d);
    return n;
}

TEST(Boot, HeadlessServerStartsUpAndShutsDownOnSigterm)
{
    std::string root = make_dir("/tmp/zk-boot-XXXXXX");
    ASSERT_FALSE(root.empty());
    std::string config = root + "/config", tmp = root + "/tmp";
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((config + "/zembrik").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    std::string runtime = root + "/runtime";  // Qt's, kept out of the temporary folder
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    std::string ini = config + "/zembrik/DORUVURO.INI";
    FILE *f = std::fopen(ini.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "[ZEMBRIK/EJ]\nKEJ=%s\n", ZK_ENGINE_DIR_DEFAULT);
    // Closing flushes the text to disk before the fork. Otherwise the child could start without
    // its settings and would inherit a copy of the unwritten buffer.
    std::fclose(f);

    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    std::string stdout_path = root + "/stdout";
    if (pid == 0) {
        dup2(err[1], 2);
        close(err[0]);
        int out_fd = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out_fd, 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("TMPDIR", tmp.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // A platform set in the environment of the test run would otherwise reach the child, which
        // is to be tested with --headless alone.
        unsetenv("QT_QPA_PLATFORM");
        std::string prog = std::string(ZK_BINARY_DIR) + "/app/zembrik-ej/zembrik-ej";
        execl(prog.c_str(), prog.c_str(), "--headless", "--verbose", "/MODE=SERVER",
              (char *)nullptr);
        // Reached only when execl fails. _exit leaves without running the test program's own exit
        // handlers in the child. The pipe then closes with no start-up line in it.
        _exit(127);
    }
    // The parent must drop its copy of the write end, or read would never report the end of the
    // pipe and the draining loop after waitpid would hang.
    close(err[1]);
    // The status pane's dictionary name is the last line of the start-up.
    std::string out;
    bool started = false;
    // Each round counts as 100 ms even when poll returns sooner, so the loop makes at most 600
    // rounds and waits no more than about a minute.
    for (int waited = 0; waited < 60000 && !started;) {
        pollfd p{err[0], POLLIN, 0};
        int r = poll(&p, 1, 100);
        waited += 100;
        if (r <= 0)
            continue;
        char buf[512];
        ssize_t n = read(err[0], buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
        // The whole text so far is searched, not just the new part, because the mark can be split
        // between two reads.
        started = out.find("[status 2]") != std::string::npos;
    }
    ASSERT_TRUE(started) << out;
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    char buf[512];
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0)
        out.append(buf, n);
    close(err[0]);
    EXPECT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out.find("[durazoz]"), std::string::npos) << out;  // no failure box
    EXPECT_EQ(count_entries(tmp), 0) << "the store file is left behind";
    // The engine's start-up reports are not shown when it starts.
    struct stat st {};
    ASSERT_EQ(stat(stdout_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    std::string cmd = "rm -rf '" + root + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
