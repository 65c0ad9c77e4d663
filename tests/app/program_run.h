// Runs a program of the build in a process of its own: its standard input
// given, its output and error read until it ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

struct Proc {
    int status = -1;
    std::string out, err;
};

// In the child: adds the environment and runs the program; never returns.
[[noreturn]] inline void exec_child(const std::vector<std::string> &args,
                                    const std::vector<std::string> &env)
{
    for (const std::string &e : env)
        putenv(strdup(e.c_str()));
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(strdup(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Runs a program with extra environment and standard input; waits.
inline Proc run(const std::vector<std::string> &args, const std::vector<std::string> &env,
                const std::string &input = "")
{
    int in[2], out[2], err[2];
    Proc r;
    if (pipe(in) || pipe(out) || pipe(err))
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        exec_child(args, env);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    std::thread feed([&] {
        if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
        }
        close(in[1]);
    });
    pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(p, 2, 30000) <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (p[i].fd < 0 || !p[i].revents)
                continue;
            char buf[4096];
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(p[i].fd);
                p[i].fd = -1;
                --open_count;
                continue;
            }
            (i == 0 ? r.out : r.err).append(buf, (std::size_t)n);
        }
    }
    feed.join();
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Starts a program with extra environment, its standard error on a pipe
// (non-blocking; its read end in *err_fd), QT_QPA_PLATFORM set to platform
// or, for "", removed (the program then runs as without a display).  The
// process id, or -1.
inline pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env,
                   const std::string &platform, int *err_fd)
{
    int err[2];
    if (pipe(err) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], 2);
        close(err[0]);
        close(err[1]);
        if (platform.empty())
            unsetenv("QT_QPA_PLATFORM");
        else
            setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        exec_child(args, env);
    }
    close(err[1]);
    *err_fd = err[0];
    fcntl(*err_fd, F_SETFL, O_NONBLOCK);
    return pid;
}

// A scratch home for one test: configuration, runtime and temporary folders
// (mode 0700) in a fresh folder of /tmp, and the environment that points a
// program at them.
struct ScratchHome {
    std::string root, config, runtime, tmp;
    std::vector<std::string> env;

    // prefix starts the folder's name ("/tmp/zk-link-"); false when a folder
    // cannot be made.
    bool make_home(const std::string &prefix)
    {
        std::string tmpl = prefix + "XXXXXX";
        if (!mkdtemp(tmpl.data()))
            return false;
        root = tmpl;
        config = root + "/config";
        runtime = root + "/runtime";
        tmp = root + "/tmp";
        for (const std::string &d : {config, runtime, tmp})
            if (mkdir(d.c_str(), 0700) != 0)
                return false;
        env = {"XDG_CONFIG_HOME=" + config, "XDG_RUNTIME_DIR=" + runtime, "TMPDIR=" + tmp};
        return true;
    }
    // Writes the settings file DORUVURO.INI of the configuration folder.
    bool put_settings(const std::string &text)
    {
        std::string folder = config + "/zembrik";
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        std::FILE *f = std::fopen((folder + "/DORUVURO.INI").c_str(), "w");
        if (!f)
            return false;
        bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        return std::fclose(f) == 0 && ok;
    }
    // Removes the folder and all in it; false when that fails.
    bool remove_home()
    {
        if (root.empty())
            return true;
        std::string cmd = "rm -rf '" + root + "'";
        return std::system(cmd.c_str()) == 0;
    }
};
