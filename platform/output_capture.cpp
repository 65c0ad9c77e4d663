/*
 * Points descriptors 1 and 2 at a scratch file and later puts them back, so output that bypasses
 * stdio is caught as well. The two calls come in pairs: a second begin is refused while a capture
 * runs, and an end without one returns an empty string.
 */
#include "platform/output_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/text_convert.h"

namespace {

struct Capture {
    int saved[2] = {-1, -1};  // the streams' own targets, kept
    int file = -1;            // the scratch file
};
Capture capture;

}  // namespace

int output_capture_begin()
{
    if (capture.file >= 0)
        return -1;
    const char *dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/zembrik-out-XXXXXX";
    int file = mkstemp(path.data());
    if (file < 0)
        return -1;
    // Without a name the file lives only through its descriptors, so it vanishes even if the
    // process dies.
    unlink(path.c_str());
    // Text still buffered from before would otherwise land in the scratch file.
    std::fflush(stdout);
    std::fflush(stderr);
    Capture c;
    c.file = file;
    for (int fd = 1; fd <= 2; ++fd) {
        c.saved[fd - 1] = dup(fd);
        if (c.saved[fd - 1] < 0 || dup2(file, fd) < 0) {
            // Undoes the streams switched so far; one whose dup failed has no saved target and is
            // skipped.
            for (int k = 1; k <= fd; ++k)
                if (c.saved[k - 1] >= 0) {
                    dup2(c.saved[k - 1], k);
                    close(c.saved[k - 1]);
                }
            close(file);
            return -1;
        }
    }
    capture = c;
    return 1;
}

std::string output_capture_end()
{
    std::string text;
    if (capture.file < 0)
        return text;
    // Buffered output has to reach the scratch file before the descriptors point elsewhere.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 1; fd <= 2; ++fd) {
        dup2(capture.saved[fd - 1], fd);
        close(capture.saved[fd - 1]);
    }
    char buf[4096];
    off_t at = 0;
    // Writing left the shared file offset at the end, so the read keeps its own position from 0.
    for (ssize_t n; (n = pread(capture.file, buf, sizeof buf, at)) > 0; at += n)
        text.append(buf, (size_t)n);
    close(capture.file);
    capture = Capture{};
    // Lines the window layer echoed are UTF-8 already; the rest is read as
    // Shift-JIS.
    std::string utf8, sjis;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        nl = nl == std::string::npos ? text.size() : nl + 1;
        std::string_view line(text.data() + at, nl - at);
        utf8 += utf8_to_sjis(line, sjis) == 1 ? std::string(line) : sjis_to_utf8_lossy(line);
        at = nl;
    }
    return utf8;
}
