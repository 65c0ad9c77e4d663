/*
 * Builds and parses the length-prefixed frames of the local link, works out the path of a
 * service's socket and writes bytes to a stream socket. A frame grows in one caller-owned string:
 * begin reserves the length and adds the kind, the field calls append in wire order, and finish
 * fills in the length, after which nothing may be appended. DdeFrameReader walks a received body
 * the other way, moving p forward and left down together. The path is given out only after its
 * folder has passed the privacy check.
 */
#include "platform/dde_wire.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"

namespace {

void put32(std::string &out, std::size_t at, std::uint32_t v)
{
    out[at] = (char)(v >> 24);
    out[at + 1] = (char)(v >> 16);
    out[at + 2] = (char)(v >> 8);
    out[at + 3] = (char)v;
}

void append32(std::string &out, std::uint32_t v)
{
    out.append(4, '\0');
    put32(out, out.size() - 4, v);
}

// A folder of our own that only we can enter.
int check_private_dir(const char *dir, std::string *why)
{
    // lstat does not follow a symbolic link, so a link to a private folder fails the S_ISDIR test
    // below.
    struct stat st;
    if (lstat(dir, &st) != 0) {
        if (why)
            *why = std::string(dir) + ": " + std::strerror(errno);
        return -1;
    }
    // Any group or other permission bit fails: 0700 passes, 0750 does not.
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        if (why)
            *why = std::string(dir) + " is not a private folder of this user";
        return -1;
    }
    return 1;
}

// Waits until fd can take more bytes, up to two seconds.
bool wait_writable(int fd)
{
    // A signal restarts the full two seconds; a timeout or an error on the socket answers false.
    pollfd p{fd, POLLOUT, 0};
    int r;
    do
        r = poll(&p, 1, 2000);
    while (r < 0 && errno == EINTR);
    return r > 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

}  // namespace

void dde_frame_begin(std::string &out, DdeFrameKind kind)
{
    out.assign(4, '\0');
    out.push_back((char)kind);
}

void dde_frame_name(std::string &out, std::string_view name)
{
    // A longer name is cut to its first 64 bytes without notice, possibly inside a multi-byte
    // character.
    std::size_t n = name.size() > (std::size_t)dde_name_limit ? dde_name_limit : name.size();
    dde_frame_u16(out, (unsigned)n);
    out.append(name.data(), n);
}

void dde_frame_u16(std::string &out, unsigned value)
{
    out.push_back((char)(value >> 8));
    out.push_back((char)value);
}

void dde_frame_payload(std::string &out, std::string_view bytes)
{
    append32(out, (std::uint32_t)bytes.size());
    out.append(bytes.data(), bytes.size());
}

// The length leaves out its own four bytes: a frame of only the kind 'D' is 5 bytes long and
// begins 00 00 00 01.
void dde_frame_finish(std::string &out) { put32(out, 0, (std::uint32_t)(out.size() - 4)); }

bool DdeFrameReader::u16(unsigned &out)
{
    if (left < 2)
        return false;
    out = (unsigned)p[0] << 8 | p[1];
    p += 2;
    left -= 2;
    return true;
}

bool DdeFrameReader::name(std::string &out)
{
    unsigned n;
    // On a false answer the length may already be consumed, so the reader can't retry the field.
    if (!u16(n) || n > (unsigned)dde_name_limit || n > left)
        return false;
    out.assign((const char *)p, n);
    p += n;
    left -= n;
    return true;
}

bool DdeFrameReader::payload(std::string_view &out)
{
    if (left < 4)
        return false;
    std::uint32_t n =
        (std::uint32_t)p[0] << 24 | (std::uint32_t)p[1] << 16 | (std::uint32_t)p[2] << 8 | p[3];
    p += 4;
    left -= 4;
    if (n > left)
        return false;
    // The view points into the received body and is valid only as long as that buffer is.
    out = std::string_view((const char *)p, n);
    p += n;
    left -= n;
    return true;
}

int dde_socket_path(const char *service, char *out, std::size_t cap, std::string *why)
{
    char dir[folder_path_capacity];
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        // The cast turns a negative snprintf result into a huge value, so an error counts as too
        // long too.
        if ((std::size_t)std::snprintf(dir, sizeof dir, "%s", runtime) >= sizeof dir) {
            if (why)
                *why = "the runtime folder's name is too long";
            return -1;
        }
    } else {
        char tmp[folder_path_capacity];
        if (temp_dir(tmp, sizeof tmp) != 1 ||
            (std::size_t)std::snprintf(dir, sizeof dir, "%szembrik-%u", tmp, (unsigned)getuid()) >=
                sizeof dir) {
            if (why)
                *why = "the temporary folder's name is too long";
            return -1;
        }
        // A folder left from an earlier run is fine here; its owner and mode are checked below.
        if (mkdir(dir, 0700) != 0 && errno != EEXIST) {
            if (why)
                *why = std::string(dir) + ": " + std::strerror(errno);
            return -1;
        }
        // Someone else made the folder first (anyone may, in a shared
        // temporary folder): say so and how to go around it.
        struct stat st;
        if (lstat(dir, &st) == 0 && st.st_uid != getuid()) {
            if (why)
                *why =
                    std::string(dir) + " belongs to another user (uid " +
                    std::to_string(st.st_uid) +
                    "), and XDG_RUNTIME_DIR is unset: set XDG_RUNTIME_DIR to a folder of your own "
                    "of mode 0700 (usually /run/user/" +
                    std::to_string(getuid()) + ") for the server and its clients";
            return -1;
        }
    }
    if (check_private_dir(dir, why) != 1)
        return -1;
    std::string name = service ? service : "";
    // With '/' replaced, and a leading '.' refused below, the name stays a single visible entry of
    // dir.
    for (char &c : name)
        if (c == '/')
            c = '-';
    if (name.empty() || name[0] == '.' ||
        (std::size_t)std::snprintf(out, cap, "%s/%s.sock", dir, name.c_str()) >= cap) {
        if (why)
            *why = "the socket's name does not fit";
        return -1;
    }
    return 1;
}

// Partial writes continue where they stopped, and a full non-blocking socket is waited for, up to
// two seconds each time. After -1 some bytes may already be sent, leaving the peer in the middle
// of a frame.
int dde_send_all(int fd, const char *bytes, std::size_t n)
{
    while (n > 0) {
        ssize_t w = send(fd, bytes, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_writable(fd))
                continue;
            return -1;
        }
        bytes += w;
        n -= (std::size_t)w;
    }
    return 1;
}
