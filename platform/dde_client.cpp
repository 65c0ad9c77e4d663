/*
 * Speaks the client end of the link over a blocking stream socket, one request at a time. Requests
 * are built as frames and sent by send_frame; read_frame polls for bytes, gathers them in c.in and
 * cuts whole frames from it, and exchange joins the two for requests answered by a result word.
 * Advise notices can arrive between a request and its answer, so read_frame counts them in
 * c.notices for dde_client_wait_notice to take later. A deadline has to be set before the first
 * call that waits.
 */
#include "platform/dde_client.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/dde_link.h"
#include "platform/dde_wire.h"

namespace {

long long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

int failed(DdeClient &c, const std::string &why)
{
    c.error = why;
    return client_failed;
}

int send_frame(DdeClient &c, std::string &frame)
{
    dde_frame_finish(frame);
    if (c.fd < 0 || dde_send_all(c.fd, frame.data(), frame.size()) != 1)
        return failed(c, std::string("the link to the server broke: ") + std::strerror(errno));
    return client_ok;
}

// The next frame other than a notice (notices are counted); its body
// (kind byte first) in body.  stop_at_notice: a notice ends the wait too.
int read_frame(DdeClient &c, std::string &body, bool stop_at_notice)
{
    for (;;) {
        // Frames already buffered are used before the deadline is looked at, so one read that
        // brought several frames serves several calls.
        while (c.in.size() >= 4) {
            const unsigned char *p = (const unsigned char *)c.in.data();
            // The length is big-endian and does not count its own four bytes: 00 00 01 02
            // announces a body of 258 bytes.
            std::uint32_t len = (std::uint32_t)p[0] << 24 | (std::uint32_t)p[1] << 16 |
                                (std::uint32_t)p[2] << 8 | p[3];
            // A zero length is refused because callers read the kind from body[0] without a
            // further check.
            if (len == 0 || len > dde_answer_limit)
                return failed(c, "the server sent a frame that is not of this link");
            if (c.in.size() - 4 < len)
                break;
            body.assign(c.in, 4, len);
            c.in.erase(0, 4 + len);
            if ((unsigned char)body[0] == frame_notice) {
                ++c.notices;
                if (stop_at_notice)
                    return client_ok;
                continue;
            }
            if ((unsigned char)body[0] == frame_refusal) {
                c.error = body.substr(1);
                return client_refused;
            }
            return client_ok;
        }
        // Worked out afresh on each pass, so interrupted polls and partial frames do not extend
        // the wait.
        long long left = c.deadline_ms - now_ms();
        if (left <= 0)
            return failed(c, "the server did not answer in time");
        pollfd pf{c.fd, POLLIN, 0};
        // The cap keeps the 64-bit remainder within poll's int argument; a longer wait simply goes
        // round the loop again.
        int r = poll(&pf, 1, (int)(left > 1000000 ? 1000000 : left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        char buf[65536];
        ssize_t n = read(c.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failed(c, "the server closed the link");
        c.in.append(buf, (std::size_t)n);
    }
}

// Sends a frame and reads the answer's result word.
int exchange(DdeClient &c, std::string &frame, unsigned *result)
{
    int r = send_frame(c, frame);
    if (r != client_ok)
        return r;
    std::string body;
    r = read_frame(c, body, false);
    if (r != client_ok)
        return r;
    // The body must hold the kind byte and both bytes of the result word, high byte first.
    if ((unsigned char)body[0] != frame_answer || body.size() < 3)
        return failed(c, "the server answered out of turn");
    *result = (unsigned char)body[1] << 8 | (unsigned char)body[2];
    return client_ok;
}

}  // namespace

// The deadline is an absolute monotonic time, so the calls that follow share one budget rather
// than getting a timeout each. It starts at 0, which is already past, so a wait without this call
// fails at once.
void dde_client_set_timeout(DdeClient &c, int timeout_ms) { c.deadline_ms = now_ms() + timeout_ms; }

int dde_client_connect(DdeClient &c, const char *service, const char *topic)
{
    // Sized like sun_path, so that the copy below, with its NUL, fits the address.
    char path[sizeof(sockaddr_un{}.sun_path)];
    std::string why;
    if (dde_socket_path(service, path, sizeof path, &why) != 1)
        return failed(c, why);
    c.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path, std::strlen(path) + 1);
    if (c.fd < 0 || connect(c.fd, (sockaddr *)&addr, sizeof addr) != 0) {
        // The message is built before the close, which may change errno.
        std::string e = std::string("no server runs on ") + path + ": " + std::strerror(errno);
        dde_client_close(c);
        return failed(c, e);
    }
    std::string f;
    dde_frame_begin(f, frame_connect);
    dde_frame_name(f, service);
    dde_frame_name(f, topic);
    unsigned result = 0;
    int r = exchange(c, f, &result);
    if (r == client_ok && !result) {
        c.error = std::string("the server refused the conversation on ") + service + " " + topic;
        return client_refused;
    }
    return r;
}

int dde_client_advise_start(DdeClient &c, std::string_view item)
{
    std::string f;
    dde_frame_begin(f, frame_advise_start);
    dde_frame_name(f, item);
    dde_frame_u16(f, CF_TEXT);
    unsigned result = 0;
    int r = exchange(c, f, &result);
    if (r == client_ok && !result) {
        c.error = "the server refused the advise link";
        return client_refused;
    }
    return r;
}

int dde_client_poke(DdeClient &c, std::string_view item, std::string_view text)
{
    // Checked before anything is sent, so the link stays usable after an oversized text.
    if (text.size() > dde_poke_limit) {
        c.error = "the text has " + std::to_string(text.size()) +
                  " bytes in Shift-JIS; this client sends at most " +
                  std::to_string(dde_poke_limit) +
                  " bytes (1 MiB) in one poke, the link's limit: the text was not sent";
        return 0;
    }
    std::string f;
    dde_frame_begin(f, frame_poke);
    dde_frame_name(f, item);
    dde_frame_u16(f, CF_TEXT);
    dde_frame_payload(f, text);
    unsigned result = 0;
    int r = exchange(c, f, &result);
    if (r == client_refused)
        return 0;
    // Notices before the accepted poke belong to earlier documents.
    if (r == client_ok && result == 0x8000)
        c.notices = 0;
    // A result word lies between 0 and 0xFFFF, so it cannot be mistaken for -1.
    return r == client_ok ? (int)result : -1;
}

int dde_client_wait_notice(DdeClient &c)
{
    // read_frame returns client_ok both for a notice and for another frame; the count tells them
    // apart, and a frame that left it at 0 is an error here.
    while (c.notices == 0) {
        std::string body;
        int r = read_frame(c, body, true);
        if (r != client_ok)
            return -1;
        if (c.notices == 0)
            return failed(c, "the server answered out of turn");
    }
    --c.notices;
    return 1;
}

int dde_client_request(DdeClient &c, std::string_view item, std::string &out, std::string *notes)
{
    std::string f;
    dde_frame_begin(f, frame_advise_request);
    dde_frame_name(f, item);
    dde_frame_u16(f, CF_TEXT);
    // exchange is not used because the reply is a data frame and not a result word.
    int r = send_frame(c, f);
    if (r != client_ok)
        return -1;
    std::string body;
    r = read_frame(c, body, false);
    if (r != client_ok)
        return -1;
    DdeFrameReader rd{(const unsigned char *)body.data() + 1, body.size() - 1};
    std::string name;
    std::string_view data;
    if ((unsigned char)body[0] != frame_data || !rd.name(name) || !rd.payload(data))
        return failed(c, "the server answered out of turn");
    // The text ends at its NUL.
    std::size_t nul = data.find('\0');
    // For the bytes "ab", NUL, "xy" the text is "ab" and the notes are "xy". Without a NUL the
    // search gives npos, so the whole payload becomes the text and the notes are emptied.
    out.assign(data.substr(0, nul));
    if (notes)
        notes->assign(nul < data.size() ? data.substr(nul + 1) : std::string_view());
    return 1;
}

void dde_client_close(DdeClient &c)
{
    // A second close does nothing, since fd is -1 after the first.
    if (c.fd < 0)
        return;
    std::string f;
    dde_frame_begin(f, frame_disconnect);
    dde_frame_finish(f);
    dde_send_all(c.fd, f.data(), f.size());
    close(c.fd);
    c.fd = -1;
}
