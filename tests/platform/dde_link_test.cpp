// The local link: a server instance served by a small poll loop on the test
// thread, clients on a thread of their own or on raw sockets.
#include "platform/dde_client.h"
#include "platform/dde_link.h"
#include "platform/dde_wire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One descriptor the link has asked the loop to follow. The link adds and drops entries through
// the hooks watch and unwatch, and serve calls handler(fd, data) when poll reports the descriptor.
struct Watched {
    int fd;
    void (*handler)(int, void *);
    void *data;
};
// Room for the 64 conversations the link keeps at once, and some over. A higher limit there needs
// a larger table both here and in serve. Entries 0 to watched_count - 1 are in use.
Watched watched[80];
int watched_count = 0;

int watch(int fd, void (*handler)(int, void *), void *data)
{
    watched[watched_count++] = {fd, handler, data};
    return 1;
}

void unwatch(int fd)
{
    for (int i = 0; i < watched_count; ++i)
        if (watched[i].fd == fd) {
            // The last entry moves into the gap, so removal changes the order: dropping the first
            // of a, b, c leaves c, b. No one may keep an index into the table across a handler
            // call.
            watched[i] = watched[--watched_count];
            return;
        }
}

// One pass of the loop: waits up to ms for a first event, then runs the handler of each descriptor
// that was ready at that moment.
void serve(int ms)
{
    pollfd p[80];
    // The count is taken once, because handlers may add or drop entries while the pass runs. A
    // descriptor added by a handler is polled in the next pass at the earliest.
    int n = watched_count;
    for (int i = 0; i < n; ++i)
        p[i] = {watched[i].fd, POLLIN, 0};
    // A timeout and a failed poll both end the pass with nothing done.
    if (poll(p, n, ms) <= 0)
        return;
    // The handler is looked up again by descriptor, since an earlier handler in this pass may have
    // moved or removed the entry. One that has been removed is passed over.
    for (int i = 0; i < n; ++i)
        if (p[i].revents)
            for (int k = 0; k < watched_count; ++k)
                if (watched[k].fd == p[i].fd) {
                    watched[k].handler(p[i].fd, watched[k].data);
                    break;
                }
}

unsigned long inst = 0;
std::string last_poke;
// Atomic because the client thread sets it while the callback reads it on the test thread.
std::atomic<int> pokes_busy{0};
std::string advise_pending;  // posted by the loop once the poke is answered
// A plain int will do, as only the test thread reads or writes it.
int hold_notice = 0;         // the loop keeps the notice back meanwhile

std::string text_of(HSZ h)
{
    char buf[80];
    dde_query_string(inst, h, buf, sizeof buf);
    return buf;
}

// The server's side of each transaction. The return type carries two kinds of value: small numbers
// cast to a handle, such as 1 for yes or a DDE_F flag, and a real data handle for XTYP_ADVREQ.
// Null means refusal or no answer.
HDDEDATA callback(unsigned type, unsigned format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                  std::uintptr_t, std::uintptr_t)
{
    switch (type) {
    case XTYP_CONNECT:
        return text_of(hsz1) == "Translate" && text_of(hsz2) == "Zembrik/EJ" ? (HDDEDATA)1
                                                                             : nullptr;
    case XTYP_ADVSTART:
        return (HDDEDATA)1;
    case XTYP_POKE: {
        if (format != CF_TEXT)
            return nullptr;
        // Tested before the data is read, so a busy poke leaves last_poke and advise_pending as
        // they were. The client sees 0x4000.
        if (pokes_busy)
            return (HDDEDATA)DDE_FBUSY;
        // The call with a null buffer gives the length, the next one copies that many bytes. The
        // length must not count a closing NUL, or the comparison with "refuse me" would fail.
        std::string s(dde_get_data(data, nullptr, 0, 0), '\0');
        dde_get_data(data, s.data(), s.size(), 0);
        if (s == "refuse me") {
            // The reason is attached to the conversation before the null return. The client then
            // gets 0 from its poke and finds this text in its error.
            dde_refuse_poke(conv, "the reason for it");
            return nullptr;
        }
        last_poke = s;
        // The item is kept as text and not as a handle, because with_client uses it after this
        // call has returned and makes a handle of its own.
        advise_pending = text_of(hsz2);
        return (HDDEDATA)DDE_FACK;
    }
    case XTYP_ADVREQ: {
        std::string answer = "answer to " + last_poke;
        // The size counts the closing NUL, as CF_TEXT data ends with one. The client is expected
        // to hand back the text without it.
        return dde_create_data_handle(inst, answer.c_str(), answer.size() + 1, 0, hsz2, CF_TEXT, 0);
    }
    }
    return nullptr;
}

class DdeLinkTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zk-dde-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Must come before the service is registered, since the socket's path is built from this
        // folder. Each test thus has a socket of its own.
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        watched_count = 0;
        pokes_busy = 0;
        hold_notice = 0;
        last_poke.clear();
        advise_pending.clear();
        // Set before registration so that the listening socket lands in the watched table, which
        // was emptied above.
        dde_set_loop_hooks(watch, unwatch);
        ASSERT_EQ(dde_initialize(&inst, callback, APPCLASS_STANDARD), 0u);
        HSZ service = dde_create_string_handle(inst, "Zembrik/EJ");
        ASSERT_NE(dde_name_service(inst, service, DNS_REGISTER), nullptr) << dde_last_error(inst);
        dde_free_string_handle(inst, service);
    }
    void TearDown() override
    {
        // One test sets a timeout. It is cleared while inst is still valid, so before
        // dde_uninitialize.
        dde_set_idle_timeout(inst, 0);
        dde_uninitialize(inst);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Runs f on a thread while the server serves; f's result.
    template <class F>
    int with_client(F f)
    {
        // The result is a plain int: f's thread writes it, and it is read only after the join.
        std::atomic<int> done{0};
        int result = 0;
        std::thread t([&] {
            result = f();
            done = 1;
        });
        // At most 5000 passes of up to 2 ms, about ten seconds. After that the join depends on the
        // client's own timeout to end f.
        for (int i = 0; i < 5000 && !done; ++i) {
            serve(2);
            // Runs after serve has returned, so the callback is finished. Clearing the text
            // afterwards gives one notice for a poke, not one in each pass.
            if (!advise_pending.empty() && !hold_notice) {
                HSZ topic = dde_create_string_handle(inst, "Translate");
                HSZ item = dde_create_string_handle(inst, advise_pending.c_str());
                dde_post_advise(inst, topic, item);
                dde_free_string_handle(inst, topic);
                dde_free_string_handle(inst, item);
                advise_pending.clear();
            }
        }
        t.join();
        return result;
    }
    // A bare connection for sending frames DdeClient would not send. The connect succeeds before
    // the server accepts, because the kernel queues it on the listening socket. The caller closes
    // the descriptor; -1 means the connect failed.
    int raw_socket()
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, dde_service_path(inst));
        return connect(fd, (sockaddr *)&a, sizeof a) == 0 ? fd : -1;
    }
    std::string dir;
};

TEST_F(DdeLinkTest, RoundTripThroughTheAdviseLink)
{
    std::string answer, error;
    int r = with_client([&] {
        DdeClient c;
        dde_client_set_timeout(c, 5000);
        // The chain stops at the first step that fails, and c.error tells why. The advise link has
        // to start before the poke, whose notice travels over it. 0x8000 is the acknowledged poke.
        if (dde_client_connect(c, "Zembrik/EJ", "Translate") != 1 ||
            dde_client_advise_start(c, "x") != 1 || dde_client_poke(c, "x", "Hello.") != 0x8000 ||
            dde_client_wait_notice(c) != 1 || dde_client_request(c, "x", answer) != 1) {
            error = c.error;
            return 0;
        }
        dde_client_close(c);
        return 1;
    });
    EXPECT_EQ(r, 1) << error;
    EXPECT_EQ(answer, "answer to Hello.");
    // The server learns of the client's close only in a pass of the loop, so it gets a few more.
    for (int i = 0; i < 50 && dde_conversation_count(inst); ++i)
        serve(2);
    EXPECT_EQ(dde_conversation_count(inst), 0);
    struct stat st;
    ASSERT_EQ(stat(dde_service_path(inst), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::string(dde_service_path(inst)), dir + "/Zembrik-EJ.sock");
}

// Frames that came with the connection are answered in the pass that
// accepts it: a client that connects and asks at once waits for no second
// pass of the loop.
TEST_F(DdeLinkTest, FramesThatCameWithTheConnectionAreAnsweredAtItsAccept)
{
    int fd = raw_socket();
    ASSERT_GE(fd, 0);
    std::string f;
    dde_frame_begin(f, frame_connect);
    dde_frame_name(f, "Zembrik/EJ");
    dde_frame_name(f, "Translate");
    dde_frame_finish(f);
    // Written before any pass, so the frame is already waiting when the server accepts the
    // connection.
    ASSERT_EQ(write(fd, f.data(), f.size()), (ssize_t)f.size());
    serve(1000);
    // A zero timeout asks only whether the answer is there now.
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 0), 1) << "not answered in the pass that accepted it";
    char answer[16];
    // Four bytes of length and three of body: the kind is at index 4 and the result at index 6.
    EXPECT_EQ(read(fd, answer, sizeof answer), 7);  // 'A' with result 1
    EXPECT_EQ(answer[4], 'A');
    EXPECT_EQ(answer[6], 1);
    EXPECT_EQ(dde_conversation_count(inst), 1);
    close(fd);
}

TEST_F(DdeLinkTest, RefusalsBusyAndTheSizeCap)
{
    std::string error;
    int r = with_client([&] {
        DdeClient c;
        dde_client_set_timeout(c, 5000);
        int other = dde_client_connect(c, "Zembrik/EJ", "Other");
        dde_client_close(c);
        DdeClient d;
        dde_client_set_timeout(d, 5000);
        if (other != 0 || dde_client_connect(d, "Zembrik/EJ", "Translate") != 1)
            return 1;
        // The poke returns only with its answer, so the flag covers this one poke and no other.
        pokes_busy = 1;
        int busy = dde_client_poke(d, "x", "a");
        pokes_busy = 0;
        // One byte past the limit. The error is copied before the next poke can change it, and
        // that poke shows the conversation still works.
        int too_big = dde_client_poke(d, "x", std::string(dde_poke_limit + 1, 'a'));
        error = d.error;
        int fine = dde_client_poke(d, "x", "b");
        dde_client_close(d);
        // The number tells where it failed: 1 for the connects, 2 for the pokes.
        return busy == 0x4000 && too_big == 0 && fine == 0x8000 ? 0 : 2;
    });
    EXPECT_EQ(r, 0);
    EXPECT_NE(error.find("at most 1048576"), std::string::npos) << error;
}

TEST_F(DdeLinkTest, ARefusedPokeCarriesItsReason)
{
    std::string error;
    int r = with_client([&] {
        DdeClient c;
        dde_client_set_timeout(c, 5000);
        if (dde_client_connect(c, "Zembrik/EJ", "Translate") != 1)
            return 1;
        int refused = dde_client_poke(c, "x", "refuse me");
        error = c.error;
        // The conversation goes on.
        int fine = dde_client_poke(c, "x", "b");
        dde_client_close(c);
        return refused == 0 && fine == 0x8000 ? 0 : 2;
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(error, "the reason for it");
}

// What a raw socket has received so far.
std::string received(int fd)
{
    std::string got;
    char buf[512];
    ssize_t n;
    // Ends when nothing more is waiting (-1) or the other side has closed (0), so it never blocks.
    while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0)
        got.append(buf, (std::size_t)n);
    return got;
}

TEST_F(DdeLinkTest, IdleConversationsAreClosedAndNeverLockOthersOut)
{
    // Seventy quiet conversations: the table holds 64, each newcomer
    // closes the one quiet longest, so a real client is still served.
    std::vector<int> quiet;
    for (int i = 0; i < 70; ++i) {
        quiet.push_back(raw_socket());
        ASSERT_GE(quiet.back(), 0);
        // The passes let the server accept this connection before the next one comes, which fixes
        // the order of age: of the 70, the first six make room.
        for (int k = 0; k < 3; ++k)
            serve(1);
    }
    EXPECT_EQ(dde_conversation_count(inst), 64);
    EXPECT_NE(received(quiet[0]).find("needed room"), std::string::npos);
    int r = with_client([&] {
        DdeClient c;
        dde_client_set_timeout(c, 5000);
        std::string answer;
        bool ok = dde_client_connect(c, "Zembrik/EJ", "Translate") == 1 &&
                  dde_client_advise_start(c, "x") == 1 && dde_client_poke(c, "x", "hi") == 0x8000 &&
                  dde_client_wait_notice(c) == 1 && dde_client_request(c, "x", answer) == 1;
        dde_client_close(c);
        return ok && answer.find("answer to hi") == 0 ? 0 : 1;
    });
    EXPECT_EQ(r, 0);

    // After the timeout the quiet ones are closed, with the reason.
    dde_set_idle_timeout(inst, 200);
    // Up to about a second of passes, well past the timeout just set.
    for (int i = 0; i < 100 && dde_conversation_count(inst) > 0; ++i)
        serve(10);
    EXPECT_EQ(dde_conversation_count(inst), 0);
    std::string last = received(quiet.back());
    EXPECT_NE(last.find("no request for"), std::string::npos) << last;
    for (int fd : quiet)
        close(fd);

    // One that waits for the notice of its taken poke is not idle, however
    // long the run takes; once the notice is out its time runs again.
    hold_notice = 1;
    // Set by the client thread once its poke is acknowledged, so the wait below starts with the
    // notice really owed.
    std::atomic<int> taken{0};
    std::string answer;
    std::thread t([&] {
        DdeClient c;
        dde_client_set_timeout(c, 10000);
        if (dde_client_connect(c, "Zembrik/EJ", "Translate") == 1 &&
            dde_client_advise_start(c, "y") == 1 && dde_client_poke(c, "y", "long run") == 0x8000) {
            taken = 1;
            if (dde_client_wait_notice(c) == 1)
                dde_client_request(c, "y", answer);
        }
        dde_client_close(c);
    });
    for (int i = 0; i < 300 && !taken; ++i)
        serve(10);
    ASSERT_EQ(taken.load(), 1);
    // Up to 600 ms in all, meant to outlast the idle timeout of 200 set above.
    for (int i = 0; i < 60; ++i)
        serve(10);
    EXPECT_EQ(dde_conversation_count(inst), 1) << "closed while its run went on";
    hold_notice = 0;
    // The join runs on a helper thread so that this one goes on serving and posts the notice.
    // Joining here directly would leave the client waiting with no one to answer it.
    with_client([&] {
        t.join();
        return 0;
    });
    EXPECT_EQ(answer.find("answer to long run"), 0u) << answer;
}

TEST_F(DdeLinkTest, OversizedFrameIsSkippedAndHalfFramesDoNotHurt)
{
    int fd = raw_socket();
    ASSERT_GE(fd, 0);
    std::string big(dde_frame_limit + 10, 'z');
    // The length goes highest byte first: 0x00100106 is 1048838, six more than dde_frame_limit.
    // These bytes are written out by hand, so a change of the limit needs a change here.
    big[0] = 0;
    big[1] = 0x10;
    big[2] = 0x01;
    big[3] = 0x06;  // length dde_frame_limit + 6
    std::atomic<int> sent{0};
    // Sent from a thread because a frame of about a megabyte can fill the socket's buffer, and the
    // send then blocks until this thread serves.
    std::thread t([&] {
        dde_send_all(fd, big.data(), big.size());
        sent = 1;
    });
    std::string got;
    // Waits for both: five bytes, so that the kind at index 4 is there, and the end of the send,
    // so that the join does not hang on unread data.
    for (int i = 0; i < 5000 && (got.size() < 5 || !sent); ++i) {
        serve(2);
        char buf[256];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0)
            got.append(buf, n);
    }
    t.join();
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[4], 'E');
    // The rest of the frame was skipped: a connect on the same link works.
    std::string f;
    dde_frame_begin(f, frame_connect);
    dde_frame_name(f, "Zembrik/EJ");
    dde_frame_name(f, "Translate");
    dde_frame_finish(f);
    ASSERT_EQ(dde_send_all(fd, f.data(), f.size()), 1);
    got.clear();
    for (int i = 0; i < 500 && got.find('A') == std::string::npos; ++i) {
        serve(2);
        char buf[256];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0)
            got.append(buf, n);
    }
    EXPECT_NE(got.find('A'), std::string::npos);
    close(fd);

    // Half a poke, then gone.
    int g = raw_socket();
    ASSERT_GE(g, 0);
    // The length says 256 bytes, but only two follow, so the server is left holding an unfinished
    // frame when the socket closes.
    ASSERT_EQ(write(g, "\0\0\1\0P\0", 6), 6);
    for (int i = 0; i < 20; ++i)
        serve(2);
    close(g);
    for (int i = 0; i < 100 && dde_conversation_count(inst); ++i)
        serve(2);
    EXPECT_EQ(dde_conversation_count(inst), 0);
}

TEST_F(DdeLinkTest, SecondServerRefusedStaleSocketReplaced)
{
    // A copy, as the path is still needed after the service is unregistered.
    std::string path = dde_service_path(inst);
    dde_name_service(inst, nullptr, DNS_UNREGISTER);
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "socket left behind";
    // A live listener of another process stands in as a second server.
    int other = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(bind(other, (sockaddr *)&a, sizeof a), 0);
    // A bound socket refuses connections until it listens, so without this it would look no
    // different from the stale file left further down.
    ASSERT_EQ(listen(other, 1), 0);
    HSZ service = dde_create_string_handle(inst, "Zembrik/EJ");
    EXPECT_EQ(dde_name_service(inst, service, DNS_REGISTER), nullptr);
    EXPECT_NE(std::string(dde_last_error(inst)).find("already running"), std::string::npos);
    close(other);  // its socket file stays: stale
    EXPECT_NE(dde_name_service(inst, service, DNS_REGISTER), nullptr) << dde_last_error(inst);
    dde_free_string_handle(inst, service);
}

TEST(DdeLink, PeerCheckAndPrivateFallbackFolder)
{
    // Only the same user id passes; even root is turned away.
    EXPECT_EQ(dde_peer_allowed(1000, 1000), 1);
    EXPECT_EQ(dde_peer_allowed(1001, 1000), 0);
    EXPECT_EQ(dde_peer_allowed(0, 1000), 0);

    char tmpl[] = "/tmp/zk-ddetmp-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string tmp = tmpl;
    // The fixture's tests leave this variable set in the process. Without it the path falls back
    // to a folder under TMPDIR named for the user id.
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp.c_str(), 1);
    char path[108];
    std::string why;
    ASSERT_EQ(dde_socket_path("Zembrik/EJ", path, sizeof path, &why), 1) << why;
    std::string folder = tmp + "/zembrik-" + std::to_string(getuid());
    EXPECT_EQ(std::string(path), folder + "/Zembrik-EJ.sock");
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The folder did not exist before, so dde_socket_path itself made it, open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder others may enter is not used.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(dde_socket_path("Zembrik/EJ", path, sizeof path, &why), -1);
    EXPECT_NE(why.find("not a private folder"), std::string::npos) << why;
    // A folder another user made first is named, with the way around it.
    if (getuid() == 0) {
        // Puts the private mode back so that the owner is the only thing wrong with the folder.
        // Giving a folder away takes root, hence the condition.
        chmod(folder.c_str(), 0700);
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        EXPECT_EQ(dde_socket_path("Zembrik/EJ", path, sizeof path, &why), -1);
        EXPECT_NE(why.find(folder + " belongs to another user (uid 65534)"), std::string::npos)
            << why;
        EXPECT_NE(why.find("set XDG_RUNTIME_DIR to a folder of your own"), std::string::npos)
            << why;
    }
    // Later tests in this process must not find TMPDIR pointing at a folder that is gone.
    unsetenv("TMPDIR");
    std::string cmd = "rm -rf '" + tmp + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
