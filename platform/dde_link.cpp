/*
 * Serves conversations on a Unix stream socket and presents them to one callback as DDE
 * transactions. The main loop's hooks watch the descriptors: on_listener admits clients,
 * on_conversation reads bytes, handle_input cuts them into frames and handle_frame turns these
 * into callback calls and answers. The state is shared in ins without a lock, so calls have to
 * come from the loop's thread. Loop hooks and dde_initialize must come before dde_name_service.
 * The callback may re-enter this code, even to end the service, so a conversation being handled is
 * marked for closing and freed once its handler returns.
 */
#include "platform/dde_link.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/dde_wire.h"

struct DdeString {
    std::string text;
};

// Behind a data handle. Those from dde_create_data_handle are on the heap and must be freed; the
// one passed with a poke is a local of handle_frame and lasts only for that callback.
struct DdeData {
    std::string bytes;
    std::string item;
    unsigned format;
};

namespace {

constexpr int conversation_capacity = 64;
constexpr int link_capacity = 16;
constexpr std::size_t read_chunk = 65536;
constexpr unsigned long the_instance = 1;

long long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

// State of one client. It normally belongs to its slot in ins.convs; if the service ends while it
// is being handled, on_conversation becomes its owner and frees it.
struct DdeConversation {
    int fd = -1;
    int connected = 0;
    std::string service, topic;
    std::string in;          // bytes received, not yet handled
    std::uint32_t skip = 0;  // bytes still to drop of a refused frame
    int handling = 0;        // a frame of this conversation is being handled
    int closing = 0;         // close once the handling returns
    int awaiting = 0;        // its poke was taken and its notice not yet sent
    long long last_ms = 0;   // when it last sent a frame or was sent a notice
    std::string refusal;     // the callback's reason for refusing the poke being handled
    std::string links[link_capacity];
    int link_count = 0;
};

namespace {

// The single server state. Hooks and idle time outlive dde_uninitialize, so a later dde_initialize
// goes on with them.
struct Instance {
    int active = 0;
    DdeCallback callback = nullptr;
    unsigned flags = 0;
    int listen_fd = -1;
    char path[sizeof(sockaddr_un{}.sun_path)] = "";
    // Device and inode of the socket file, recorded after the bind, so that stopping can tell this
    // server's file from one that has since taken the same path.
    dev_t dev = 0;
    ino_t ino = 0;
    std::string error;
    DdeConversation *convs[conversation_capacity] = {};
    int timer_fd = -1;  // ticks the idle check while listening
    int idle_ms = dde_default_idle_ms;
    DdeWatch watch = nullptr;
    DdeUnwatch unwatch = nullptr;
};
Instance ins;

bool valid(unsigned long inst) { return inst == the_instance && ins.active; }

void send_frame(DdeConversation *c, std::string &frame)
{
    dde_frame_finish(frame);
    // A failed send only marks the conversation, because callers up the stack still use c.
    if (dde_send_all(c->fd, frame.data(), frame.size()) != 1)
        c->closing = 1;
}

void send_answer(DdeConversation *c, unsigned result)
{
    std::string f;
    dde_frame_begin(f, frame_answer);
    dde_frame_u16(f, result);
    send_frame(c, f);
}

void send_refusal_fd(int fd, const char *text)
{
    std::string f;
    dde_frame_begin(f, frame_refusal);
    f += text;
    dde_frame_finish(f);
    dde_send_all(fd, f.data(), f.size());
}

void free_conversation(int slot)
{
    DdeConversation *c = ins.convs[slot];
    ins.convs[slot] = nullptr;
    // Unwatched before the close: once closed, the descriptor number can be reused by another
    // connection.
    if (ins.unwatch)
        ins.unwatch(c->fd);
    close(c->fd);
    delete c;
}

HDDEDATA call(unsigned type, unsigned format, DdeConversation *c, const std::string &s1,
              const std::string &s2, HDDEDATA data, std::uintptr_t d1)
{
    // Both string handles live on this stack frame, so the callback must neither free them nor
    // keep them after it returns.
    DdeString h1{s1}, h2{s2};
    return ins.callback(type, format, c, &h1, &h2, data, d1, 0);
}

int add_link(DdeConversation *c, const std::string &item)
{
    // An item linked twice is stored once and so gets one notice per post, yet the repeated
    // request still succeeds.
    for (int i = 0; i < c->link_count; ++i)
        if (c->links[i] == item)
            return 1;
    if (c->link_count >= link_capacity)
        return 0;
    c->links[c->link_count++] = item;
    return 1;
}

void drop_link(DdeConversation *c, const std::string &item)
{
    for (int i = 0; i < c->link_count; ++i)
        if (c->links[i] == item) {
            // The last link fills the gap, so order is not kept: dropping A from A, B, C leaves C,
            // B.
            c->links[i] = c->links[--c->link_count];
            return;
        }
}

// One frame body (kind byte first).
void handle_frame(DdeConversation *c, const unsigned char *body, std::size_t n)
{
    // handle_input turns away empty frames, so n is at least 1 and the kind byte can be skipped.
    DdeFrameReader r{body + 1, n - 1};
    std::string a, b;
    unsigned format = 0;
    std::string_view payload;
    unsigned char kind = body[0];
    if (kind == frame_connect) {
        // A truncated connect or a second one on the same link is answered 0 without asking the
        // callback; an existing conversation stays connected.
        if (!r.name(a) || !r.name(b) || c->connected) {
            send_answer(c, 0);
            return;
        }
        // The topic is string handle 1, the service string handle 2.
        HDDEDATA ok = call(XTYP_CONNECT, 0, c, b, a, nullptr, 0);
        if (ok) {
            c->connected = 1;
            c->service = a;
            c->topic = b;
        }
        send_answer(c, ok ? 1 : 0);
        return;
    }
    if (kind == frame_disconnect) {
        if (c->connected)
            call(XTYP_DISCONNECT, 0, c, c->topic, c->service, nullptr, 0);
        c->connected = 0;
        c->closing = 1;
        return;
    }
    if (!c->connected) {
        std::string f;
        dde_frame_begin(f, frame_refusal);
        f += "not connected: connect to the service and topic first";
        send_frame(c, f);
        c->closing = 1;
        return;
    }
    // The kinds handled below share this start of item name and format. A frame too short for it
    // leaves ok false, which those cases answer without calling the callback.
    bool ok = r.name(a) && r.u16(format);
    switch (kind) {
    case frame_advise_start: {
        HDDEDATA res = ok ? call(XTYP_ADVSTART, format, c, c->topic, a, nullptr, 0) : nullptr;
        // Needs both the callback's consent and room in the table: a seventeenth distinct item is
        // answered 0.
        send_answer(c, res && add_link(c, a) ? 1 : 0);
        return;
    }
    case frame_advise_stop:
        if (ok) {
            call(XTYP_ADVSTOP, format, c, c->topic, a, nullptr, 0);
            drop_link(c, a);
        }
        send_answer(c, ok ? 1 : 0);
        return;
    case frame_poke: {
        if (!ok || !r.payload(payload)) {
            send_answer(c, 0);
            return;
        }
        DdeData data{std::string(payload), a, format};
        c->refusal.clear();
        HDDEDATA res = call(XTYP_POKE, format, c, c->topic, a, &data, 0);
        // Here the callback's result is a status number carried in a pointer, not a data handle,
        // so its low 16 bits are read and nothing is freed.
        unsigned answer = (unsigned)((std::uintptr_t)res & 0xFFFF);
        if (answer == 0 && !c->refusal.empty()) {
            // A refusal with its reason, in place of the bare answer.
            std::string f;
            dde_frame_begin(f, frame_refusal);
            f += c->refusal;
            send_frame(c, f);
            return;
        }
        // Set only when the poke was taken; it keeps close_idle and free_slot from closing a
        // client whose answer is still being worked out.
        c->awaiting = answer == DDE_FACK;
        send_answer(c, answer);
        return;
    }
    case frame_advise_request: {
        // A client that asks for the data is no longer waiting for a notice, so idle time counts
        // against it again.
        c->awaiting = 0;
        // Unlike a poke, this returns a real data handle or null. Ownership passes to this
        // function, which frees it once the bytes are in the frame.
        HDDEDATA res = ok ? call(XTYP_ADVREQ, format, c, c->topic, a, nullptr, 1) : nullptr;
        std::string f;
        dde_frame_begin(f, frame_data);
        dde_frame_name(f, a);
        // With no result an empty payload is still sent, because the client is waiting for a data
        // frame.
        dde_frame_payload(f, res ? std::string_view(res->bytes) : std::string_view());
        if (res)
            dde_free_data_handle(res);
        send_frame(c, f);
        return;
    }
    default: {
        std::string f;
        dde_frame_begin(f, frame_refusal);
        f += "unknown frame kind";
        send_frame(c, f);
        c->closing = 1;
    }
    }
}

// Handles the complete frames received so far.
void handle_input(DdeConversation *c)
{
    std::size_t pos = 0;
    // Both conditions are tested again after each frame, since a callback may have closed this
    // conversation or ended the service.
    while (!c->closing && ins.active) {
        if (c->skip > 0) {
            // Drops the body of a refused frame as it arrives: with skip 100 and 40 bytes at hand,
            // pos moves by 40, skip falls to 60 and the loop waits for more.
            std::size_t n = c->in.size() - pos < c->skip ? c->in.size() - pos : c->skip;
            pos += n;
            c->skip -= (std::uint32_t)n;
            if (c->skip > 0)
                break;
        }
        if (c->in.size() - pos < 4)
            break;
        const unsigned char *p = (const unsigned char *)c->in.data() + pos;
        std::uint32_t len =
            (std::uint32_t)p[0] << 24 | (std::uint32_t)p[1] << 16 | (std::uint32_t)p[2] << 8 | p[3];
        if (len == 0) {
            c->closing = 1;
            break;
        }
        // Refused on its length alone, so an oversized body is never gathered in memory. The
        // client gets the reason at once, and the conversation goes on with the frame after the
        // skipped bytes.
        if (len > dde_frame_limit) {
            std::string f;
            dde_frame_begin(f, frame_refusal);
            f += "frame of " + std::to_string(len) + " bytes refused: a poke takes at most " +
                 std::to_string(dde_poke_limit) + " bytes of text";
            send_frame(c, f);
            pos += 4;
            c->skip = len;
            continue;
        }
        // An incomplete frame stays in c->in, its length bytes included, and is parsed again from
        // the start when more has arrived.
        if (c->in.size() - pos - 4 < len)
            break;
        // The frame is copied out: the callback may let the loop run.
        std::string body(c->in, pos + 4, len);
        pos += 4 + len;
        handle_frame(c, (const unsigned char *)body.data(), body.size());
    }
    // The handled bytes are removed once at the end instead of after each frame, which would move
    // the remainder every time.
    c->in.erase(0, pos);
}

void on_conversation(int fd, void *)
{
    int slot = -1;
    // The hook is registered without a context pointer, so the conversation is found by its
    // descriptor; one that has left the table is ignored.
    for (int i = 0; i < conversation_capacity; ++i)
        if (ins.convs[i] && ins.convs[i]->fd == fd)
            slot = i;
    if (slot < 0)
        return;
    DdeConversation *c = ins.convs[slot];
    // Reached when the callback lets the loop run in the middle of a frame. The new bytes stay in
    // the socket until the outer handler has returned, which keeps frames in order.
    if (c->handling)
        return;
    char buf[read_chunk];
    ssize_t n = read(fd, buf, sizeof buf);
    // Nothing to read yet is not a hang-up. This is usual for the direct call from on_listener,
    // made before the client may have sent anything.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    c->handling = 1;
    c->last_ms = now_ms();
    // End of stream or a read error counts as a disconnect, and the callback hears of it if the
    // conversation had been connected.
    if (n <= 0) {
        if (c->connected)
            call(XTYP_DISCONNECT, 0, c, c->topic, c->service, nullptr, 0);
        c->closing = 1;
    } else {
        c->in.append(buf, (std::size_t)n);
        handle_input(c);
    }
    c->handling = 0;
    // The table is searched again by pointer because the callback may have ended the service and
    // emptied the slot.
    for (int i = 0; i < conversation_capacity; ++i)
        if (ins.convs[i] == c) {
            if (c->closing)
                free_conversation(i);
            return;
        }
    // Dropped from the table while it was handled (the service ended).
    close(c->fd);
    delete c;
}

// Closes a conversation the handler is not in, telling the peer why.
void close_conversation(int slot, const char *why)
{
    DdeConversation *c = ins.convs[slot];
    // Sent before the callback runs, while the descriptor is certain to be open.
    send_refusal_fd(c->fd, why);
    if (c->connected)
        call(XTYP_DISCONNECT, 0, c, c->topic, c->service, nullptr, 0);
    // The callback may have ended the service meanwhile.
    if (ins.convs[slot] == c)
        free_conversation(slot);
}

// A conversation that may be closed for idleness: not being handled and
// not waiting for the notice of its own taken poke.
bool closable(const DdeConversation *c) { return c && !c->handling && !c->awaiting; }

// Closes the conversations idle for the timeout or longer.
void close_idle()
{
    long long now = now_ms();
    // The wording follows the value: 60000 gives "60 seconds", 1500 gives "1500 ms".
    std::string span = ins.idle_ms % 1000 == 0 ? std::to_string(ins.idle_ms / 1000) + " seconds"
                                               : std::to_string(ins.idle_ms) + " ms";
    std::string why = "closed: no request for " + span + "; connect again to continue";
    // The slot is read anew on each pass, since closing one conversation runs the callback, which
    // may change the table.
    for (int i = 0; i < conversation_capacity; ++i)
        if (closable(ins.convs[i]) && now - ins.convs[i]->last_ms >= ins.idle_ms)
            close_conversation(i, why.c_str());
}

void on_timer(int fd, void *)
{
    std::uint64_t ticks;
    // The read also clears the expiry count; without it the timer descriptor would stay readable
    // and keep waking the loop.
    if (read(fd, &ticks, sizeof ticks) != (ssize_t)sizeof ticks)
        return;
    close_idle();
}

// Ticks four times per timeout (at least every 30 seconds, at most every
// 50 ms), so an idle conversation is closed soon after its time.
void arm_timer()
{
    if (ins.timer_fd < 0)
        return;
    // A timeout of 60000 ms ticks every 15000; one of 100 would give 25 and is raised to 50, and
    // one of 200000 would give 50000 and is lowered to 30000.
    long long tick = ins.idle_ms / 4;
    tick = tick < 50 ? 50 : tick > 30000 ? 30000 : tick;
    itimerspec t{};
    t.it_interval.tv_sec = tick / 1000;
    t.it_interval.tv_nsec = (tick % 1000) * 1000000;
    // The first expiry must not be zero, because that would disarm the timer.
    t.it_value = t.it_interval;
    timerfd_settime(ins.timer_fd, 0, &t, nullptr);
}

// A free slot for a new conversation: the idle are closed first, and when
// the table is still full the one quiet longest makes room, so that idle
// conversations can never lock a new client out.  -1 when every
// conversation is busy.
int free_slot()
{
    close_idle();
    int oldest = -1;
    for (int i = 0; i < conversation_capacity; ++i) {
        if (!ins.convs[i])
            return i;
        if (closable(ins.convs[i]) &&
            (oldest < 0 || ins.convs[i]->last_ms < ins.convs[oldest]->last_ms))
            oldest = i;
    }
    if (oldest < 0)
        return -1;
    close_conversation(
        oldest, "closed: the server needed room for a new conversation; connect again to continue");
    // Looked at again because the disconnect callback ran in between and the slot may be occupied.
    return ins.convs[oldest] ? -1 : oldest;
}

void on_listener(int fd, void *)
{
    int cfd = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (cfd < 0)
        return;
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies the peer's user id for the socket, so nothing the client sends can alter
    // it. The check comes before a slot is sought, so a refused peer cannot push out an idle
    // conversation.
    if (getsockopt(cfd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        !dde_peer_allowed(cred.uid, getuid())) {
        send_refusal_fd(cfd, "refused: this server serves only the user who started it");
        close(cfd);
        return;
    }
    int i = free_slot();
    if (i >= 0) {
        auto *c = new DdeConversation;
        c->fd = cfd;
        c->last_ms = now_ms();
        // Entered in the table before it is watched, because on_conversation looks the descriptor
        // up there.
        ins.convs[i] = c;
        if (ins.watch && ins.watch(cfd, on_conversation, nullptr) == 1) {
            // A client that asks at once has sent its first frames with
            // the connection: they are answered now, not a pass later.
            on_conversation(cfd, nullptr);
            return;
        }
        // Without a watch the conversation would never be read, so it is taken back and the client
        // gets the same refusal as when no slot is free.
        ins.convs[i] = nullptr;
        delete c;
    }
    send_refusal_fd(cfd, "refused: the server has too many conversations busy");
    close(cfd);
}

void stop_listening()
{
    for (int i = 0; i < conversation_capacity; ++i)
        if (ins.convs[i]) {
            if (ins.convs[i]->handling) {
                // Its handler closes it when it returns.
                ins.convs[i]->closing = 1;
                // free_conversation will not run for this one, so its descriptor is unwatched
                // here.
                if (ins.unwatch)
                    ins.unwatch(ins.convs[i]->fd);
                // The empty slot tells on_conversation that it now owns the conversation and has
                // to free it.
                ins.convs[i] = nullptr;
                continue;
            }
            free_conversation(i);
        }
    if (ins.timer_fd >= 0) {
        if (ins.unwatch)
            ins.unwatch(ins.timer_fd);
        close(ins.timer_fd);
        ins.timer_fd = -1;
    }
    if (ins.listen_fd >= 0) {
        if (ins.unwatch)
            ins.unwatch(ins.listen_fd);
        close(ins.listen_fd);
        ins.listen_fd = -1;
        // Only the socket this server made is removed.
        struct stat st;
        if (lstat(ins.path, &st) == 0 && st.st_dev == ins.dev && st.st_ino == ins.ino)
            unlink(ins.path);
    }
    ins.path[0] = '\0';
}

int fail(const std::string &why)
{
    ins.error = why;
    return 0;
}

int listen_on(const char *service)
{
    std::string why;
    if (dde_socket_path(service, ins.path, sizeof ins.path, &why) != 1) {
        ins.path[0] = '\0';
        return fail(why);
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, ins.path, std::strlen(ins.path) + 1);
    struct stat st;
    if (lstat(ins.path, &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return fail(std::string(ins.path) + " exists and is not a socket");
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A trial connect tells a running server from a leftover file: a refused connection means
        // the socket file exists but nobody listens on it.
        int live = probe >= 0 && connect(probe, (sockaddr *)&addr, sizeof addr) == 0;
        int refused = !live && errno == ECONNREFUSED;
        if (probe >= 0)
            close(probe);
        if (live)
            return fail("another server is already running on " + std::string(ins.path));
        // Other errors, such as missing permission, do not prove the file stale, so it is left in
        // place.
        if (!refused)
            return fail(std::string(ins.path) + ": " + std::strerror(errno));
        unlink(ins.path);  // stale: its server is gone
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(std::string("socket: ") + std::strerror(errno));
    // With this mask the socket file is created with mode 0600 at most. The mask applies to the
    // whole process, so it is put back straight after the bind.
    mode_t old = umask(0177);
    int bound = bind(fd, (sockaddr *)&addr, sizeof addr);
    umask(old);
    if (bound != 0 || listen(fd, 16) != 0 || lstat(ins.path, &st) != 0) {
        std::string e = std::string(ins.path) + ": " + std::strerror(errno);
        close(fd);
        return fail(e);
    }
    ins.dev = st.st_dev;
    ins.ino = st.st_ino;
    if (!ins.watch || ins.watch(fd, on_listener, nullptr) != 1) {
        close(fd);
        unlink(ins.path);
        return fail("the main loop takes no more descriptors");
    }
    // Set only once the listener is bound and watched: elsewhere a descriptor of 0 or more means
    // the service is running.
    ins.listen_fd = fd;
    // Without the timer idle conversations are still closed whenever a new
    // one needs their room.
    ins.timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (ins.timer_fd >= 0 && ins.watch(ins.timer_fd, on_timer, nullptr) != 1) {
        close(ins.timer_fd);
        ins.timer_fd = -1;
    }
    arm_timer();
    return 1;
}

}  // namespace

void dde_set_loop_hooks(DdeWatch watch, DdeUnwatch unwatch)
{
    // To be set before a service is registered, since listen_on fails without a watch hook.
    ins.watch = watch;
    ins.unwatch = unwatch;
}

unsigned dde_initialize(unsigned long *inst, DdeCallback callback, unsigned flags)
{
    if (!inst || !callback)
        return 0x4006;  // invalid parameter
    // There is one instance, so initialising again first ends the running service and its
    // conversations.
    if (ins.active)
        dde_uninitialize(the_instance);
    ins.active = 1;
    ins.callback = callback;
    ins.flags = flags;
    ins.error.clear();
    *inst = the_instance;
    return 0;
}

int dde_uninitialize(unsigned long inst)
{
    if (!valid(inst))
        return 0;
    // Runs while the instance is still active; a handler further up the stack then sees active at
    // 0 and stops taking frames.
    stop_listening();
    ins.active = 0;
    ins.callback = nullptr;
    return 1;
}

HSZ dde_create_string_handle(unsigned long inst, const char *text)
{
    if (!valid(inst) || !text)
        return nullptr;
    // The caller owns the handle and releases it with dde_free_string_handle.
    return new DdeString{text};
}

void dde_free_string_handle(unsigned long, HSZ hsz) { delete hsz; }

int dde_query_string(unsigned long, HSZ hsz, char *out, int cap)
{
    if (!hsz)
        return 0;
    int n = (int)hsz->text.size();
    if (out && cap > 0) {
        // For "ABCDE" and cap 4, "ABC" and a NUL are written and 3 is returned; without a buffer
        // the full length 5 is returned.
        int k = n < cap - 1 ? n : cap - 1;
        std::memcpy(out, hsz->text.data(), (std::size_t)k);
        out[k] = '\0';
        return k;
    }
    return n;
}

HDDEDATA dde_name_service(unsigned long inst, HSZ service, unsigned command)
{
    if (!valid(inst))
        return nullptr;
    if (command == DNS_UNREGISTER) {
        // Unregistering ignores the service name, as at most one service is open.
        stop_listening();
        // The 1 is a bare success flag and must not be passed to the data handle functions, which
        // would use it as an address.
        return (HDDEDATA)1;
    }
    if (!service || ins.listen_fd >= 0)
        return nullptr;
    return listen_on(service->text.c_str()) == 1 ? (HDDEDATA)1 : nullptr;
}

const char *dde_last_error(unsigned long) { return ins.error.c_str(); }

const char *dde_service_path(unsigned long) { return ins.listen_fd >= 0 ? ins.path : ""; }

int dde_post_advise(unsigned long inst, HSZ topic, HSZ item)
{
    if (!valid(inst) || !topic)
        return 0;
    for (DdeConversation *c : ins.convs) {
        if (!c || !c->connected || c->closing || c->topic != topic->text)
            continue;
        for (int i = 0; i < c->link_count; ++i) {
            // A null item matches all links of the conversations on this topic.
            if (item && c->links[i] != item->text)
                continue;
            std::string f;
            dde_frame_begin(f, frame_notice);
            dde_frame_name(f, c->links[i]);
            send_frame(c, f);
            // Its time to ask for the answer starts now.
            c->awaiting = 0;
            c->last_ms = now_ms();
        }
    }
    // Says that the call was valid, not that anyone was notified: it is 1 even when no link
    // matched.
    return 1;
}

HDDEDATA dde_create_data_handle(unsigned long inst, const void *bytes, unsigned long size,
                                unsigned long offset, HSZ item, unsigned format, unsigned)
{
    if (!valid(inst))
        return nullptr;
    auto *d = new DdeData{std::string(), item ? item->text : std::string(), format};
    // The offset applies to the source, which must therefore hold offset + size bytes. Null bytes
    // give an empty handle whatever the size.
    if (bytes)
        d->bytes.assign((const char *)bytes + offset, size);
    return d;
}

unsigned long dde_get_data(HDDEDATA data, void *out, unsigned long cap, unsigned long offset)
{
    if (!data || offset > data->bytes.size())
        return 0;
    // With 10 bytes stored and offset 4, a null out returns 6, while a cap of 3 copies and returns
    // 3.
    unsigned long n = data->bytes.size() - offset;
    if (!out)
        return n;
    if (n > cap)
        n = cap;
    std::memcpy(out, data->bytes.data() + offset, n);
    return n;
}

int dde_free_data_handle(HDDEDATA data)
{
    delete data;
    return 1;
}

// The ids must be equal, with no exception for root: peer 0 is refused by a server running as
// 1000.
int dde_peer_allowed(uid_t peer, uid_t self) { return peer == self ? 1 : 0; }

int dde_conversation_count(unsigned long)
{
    int n = 0;
    // Clients that have been accepted but have not yet sent their connect frame count too.
    for (DdeConversation *c : ins.convs)
        n += c ? 1 : 0;
    return n;
}

void dde_set_idle_timeout(unsigned long, int ms)
{
    ins.idle_ms = ms > 0 ? ms : dde_default_idle_ms;
    // Takes effect at once for a running service; before one is registered there is no timer, and
    // listen_on arms it later with this value.
    arm_timer();
}

void dde_refuse_poke(HCONV conv, const char *reason)
{
    // Meant to be called inside the poke callback: handle_frame clears the reason just before that
    // call and reads it just after, and only if the callback returned 0.
    if (conv && reason)
        conv->refusal = reason;
}
