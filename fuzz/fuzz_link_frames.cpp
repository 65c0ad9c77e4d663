// The link's frames: a conversation that sends the input as its bytes to
// a registered service, served by a small loop until it ends.
#include "fuzz/fuzz_input.h"
#include "platform/dde_link.h"

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct Watched {
    int fd;
    void (*handler)(int, void *);
    void *data;
};
// The live entries are the first watched_count ones, in no fixed order.
Watched watched[8];
int watched_count = 0;
unsigned long inst = 0;

int watch(int fd, void (*handler)(int, void *), void *data)
{
    if (watched_count >= 8)
        return 0;
    watched[watched_count++] = {fd, handler, data};
    return 1;
}

void unwatch(int fd)
{
    for (int i = 0; i < watched_count; ++i)
        if (watched[i].fd == fd) {
            // The last entry fills the gap, which keeps the table packed.
            watched[i] = watched[--watched_count];
            return;
        }
}

// One round of the loop: waits up to ms for input and calls the handlers of the descriptors that
// have events.
void serve(int ms)
{
    pollfd p[8];
    int n = watched_count;
    for (int i = 0; i < n; ++i)
        p[i] = {watched[i].fd, POLLIN, 0};
    if (poll(p, (nfds_t)n, ms) <= 0)
        return;
    // A handler may add or remove watches, so p holds a copy and the descriptor is looked up again
    // before its call; one removed meanwhile is passed over.
    for (int i = 0; i < n; ++i)
        if (p[i].revents)
            for (int k = 0; k < watched_count; ++k)
                if (watched[k].fd == p[i].fd) {
                    watched[k].handler(p[i].fd, watched[k].data);
                    break;
                }
}

// Accepts the service and topic the server serves, takes every poke and
// answers every advise request with a short text.
HDDEDATA callback(unsigned type, unsigned, HCONV conv, HSZ, HSZ hsz2, HDDEDATA data, std::uintptr_t,
                  std::uintptr_t)
{
    switch (type) {
    case XTYP_CONNECT:
    case XTYP_ADVSTART:
        return (HDDEDATA)1;
    case XTYP_POKE: {
        // The length picks the reply, so both outcomes occur: 7 bytes are acknowledged, 6 are
        // refused with a text, and 0 are refused without one.
        unsigned long n = dde_get_data(data, nullptr, 0, 0);
        if (n > 0 && n % 3 == 0)
            dde_refuse_poke(conv, "refused");
        return n % 3 == 0 ? nullptr : (HDDEDATA)DDE_FACK;
    }
    case XTYP_ADVREQ:
        // 7 is the length of "answer" with its NUL.
        return dde_create_data_handle(inst, "answer", 7, 0, hsz2, CF_TEXT, 0);
    }
    return nullptr;
}

// Registers the service once; later inputs find inst set and use the same server.
void start()
{
    setenv("XDG_RUNTIME_DIR", fuzz_scratch_dir().c_str(), 1);
    dde_set_loop_hooks(watch, unwatch);
    if (dde_initialize(&inst, callback, APPCLASS_STANDARD) != 0)
        std::abort();
    HSZ service = dde_create_string_handle(inst, "Zembrik/EJ");
    if (!dde_name_service(inst, service, DNS_REGISTER))
        std::abort();
    dde_free_string_handle(inst, service);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!inst)
        start();
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, dde_service_path(inst), sizeof a.sun_path - 1);
    if (fd < 0 || connect(fd, (sockaddr *)&a, sizeof a) != 0)
        std::abort();
    // The bytes go in pieces, the server serving in between, so frames
    // also arrive split.
    std::size_t sent = 0;
    // Client and server share this thread, so a blocking send could wait forever for a reader. A
    // full socket just leaves the bytes for a later round, and the round limit ends a stalled
    // exchange.
    for (int round = 0; round < 200 && sent < size; ++round) {
        std::size_t n = size - sent < 4096 ? size - sent : 4096;
        ssize_t w = send(fd, data + sent, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0)
            sent += (std::size_t)w;
        serve(0);
        char buf[4096];
        // Drops the replies, so that they do not fill the socket and hold up the server.
        while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
    }
    // Ends the input for the server but leaves the other direction open, so late replies can still
    // be read.
    shutdown(fd, SHUT_WR);
    for (int round = 0; round < 200 && dde_conversation_count(inst) > 0; ++round) {
        serve(1);
        char buf[4096];
        while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
    }
    close(fd);
    // Gives the server up to 50 more rounds to notice the close, so a conversation is less likely
    // to run on into the next input.
    for (int round = 0; round < 50 && dde_conversation_count(inst) > 0; ++round)
        serve(1);
    return 0;
}
