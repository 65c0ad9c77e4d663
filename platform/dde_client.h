// The client side of the local server link (frames and socket in
// platform/dde_wire.h): connect to a service and topic, start an advise
// link, poke a text, wait for the advise notice, request the answer.
// Every call waits at most until the client's deadline.
#pragma once

#include <string>
#include <string_view>

struct DdeClient {
    int fd = -1;
    std::string in;     // bytes received, not yet read as frames
    int notices = 0;    // advise notices received and not yet taken
    std::string error;  // the reason of the last failure
    long long deadline_ms = 0;
};

enum DdeClientResult {
    client_ok = 1,
    client_refused = 0,  // the server answered no (error says why)
    client_failed = -1,  // no server, a broken link or the deadline passed
};

// Sets the deadline of the calls that follow: now + timeout (ms).
void dde_client_set_timeout(DdeClient &c, int timeout_ms);
int dde_client_connect(DdeClient &c, const char *service, const char *topic);
int dde_client_advise_start(DdeClient &c, std::string_view item);
// The server's answer (0x8000 taken, 0x4000 busy, 0 refused), or -1.
int dde_client_poke(DdeClient &c, std::string_view item, std::string_view text);
// 1 when a notice arrived (one is taken), -1 at the deadline or a failure.
int dde_client_wait_notice(DdeClient &c);
// The advise data of item into out, up to its NUL; what follows the NUL
// (the server's notes on the text) into notes when given: 1, or -1.
int dde_client_request(DdeClient &c, std::string_view item, std::string &out,
                       std::string *notes = nullptr);
// Says goodbye and closes.
void dde_client_close(DdeClient &c);
