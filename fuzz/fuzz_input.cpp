/*
 * Keeps one scratch folder per process, made on first use, and writes fuzz inputs into it as
 * files. A file of the same name is replaced. Failing to make the folder, or to open or write a
 * file, aborts the run.
 */
#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

const std::string &fuzz_scratch_dir()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/zk-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir = std::string(tmpl) + "/";
    }
    return dir;
}

std::string fuzz_write_file(const char *name, const std::uint8_t *data, std::size_t size)
{
    std::string path = fuzz_scratch_dir() + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(path.c_str());
        std::abort();
    }
    // write may take fewer bytes than asked, so it continues from done.
    for (std::size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            std::perror(path.c_str());
            std::abort();
        }
        done += (std::size_t)n;
    }
    close(fd);
    return path;
}
