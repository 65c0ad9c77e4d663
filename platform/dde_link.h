// The server side of the local link, in the shape of a DDE management
// library: one instance per process, a callback that receives the
// transactions, string handles, data handles and the advise notice.  The
// frames and the socket are described in platform/dde_wire.h.
//
// The listening socket and each conversation are descriptors that the
// caller's main loop serves (dde_set_loop_hooks); the callback runs inside
// that service, on the program's one thread.  A conversation's frames are
// handled one at a time: while its callback runs, the loop may serve other
// conversations, never the same one again.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

struct DdeString;
struct DdeData;
struct DdeConversation;
using HSZ = DdeString *;
using HDDEDATA = DdeData *;
using HCONV = DdeConversation *;

enum DdeTransaction : unsigned {
    XTYP_ADVSTART = 0x1030,
    XTYP_ADVSTOP = 0x8040,
    XTYP_CONNECT = 0x1062,
    XTYP_DISCONNECT = 0x80C2,
    XTYP_POKE = 0x4090,
    XTYP_ADVREQ = 0x2022,
    XTYP_REQUEST = 0x20B0,
    XTYP_EXECUTE = 0x4050,
};

constexpr unsigned CF_TEXT = 1;
constexpr std::uintptr_t DDE_FACK = 0x8000;
constexpr std::uintptr_t DDE_FBUSY = 0x4000;

enum DdeInitFlags : unsigned {
    APPCLASS_STANDARD = 0,
    CBF_FAIL_SELFCONNECTIONS = 0x1000,
    CBF_FAIL_EXECUTES = 0x8000,
    CBF_SKIP_REGISTRATIONS = 0x80000,
    CBF_SKIP_UNREGISTRATIONS = 0x100000,
};
enum DdeNameCommand { DNS_REGISTER = 1, DNS_UNREGISTER = 2 };

// The callback: transaction, format, conversation, string handles 1 and 2,
// data handle, data 1 and 2.  Connect and advise start answer through the
// result's value (non-zero: accepted); a poke through DDE_FACK, DDE_FBUSY
// or 0; an advise request by a data handle or none.
using DdeCallback = HDDEDATA (*)(unsigned type, unsigned format, HCONV conv, HSZ hsz1, HSZ hsz2,
                                 HDDEDATA data, std::uintptr_t data1, std::uintptr_t data2);

// The main loop's descriptor service, given before the service registers.
using DdeWatch = int (*)(int fd, void (*handler)(int fd, void *data), void *data);
using DdeUnwatch = void (*)(int fd);
void dde_set_loop_hooks(DdeWatch watch, DdeUnwatch unwatch);

// 0 on success (the instance id in *inst), else an error number.
unsigned dde_initialize(unsigned long *inst, DdeCallback callback, unsigned flags);
// Ends every conversation, closes and removes the socket.
int dde_uninitialize(unsigned long inst);

HSZ dde_create_string_handle(unsigned long inst, const char *text);
void dde_free_string_handle(unsigned long inst, HSZ hsz);
// Copies the handle's text with its NUL (at most cap bytes); its length.
int dde_query_string(unsigned long inst, HSZ hsz, char *out, int cap);

// Registers the service: makes the socket and starts listening.  A stale
// socket (no server answers on it) is replaced; a live one is refused.  A
// handle, or none with the reason in dde_last_error.
HDDEDATA dde_name_service(unsigned long inst, HSZ service, unsigned command);
const char *dde_last_error(unsigned long inst);
// The socket's path once registered ("" before).
const char *dde_service_path(unsigned long inst);

// Sends the advise notice of topic and item to every conversation with an
// advise link on that item (item none: on any item): 1, or 0.
int dde_post_advise(unsigned long inst, HSZ topic, HSZ item);

HDDEDATA dde_create_data_handle(unsigned long inst, const void *bytes, unsigned long size,
                                unsigned long offset, HSZ item, unsigned format, unsigned flags);
// Copies up to cap bytes from offset into out; out none: the data's size.
unsigned long dde_get_data(HDDEDATA data, void *out, unsigned long cap, unsigned long offset);
int dde_free_data_handle(HDDEDATA data);

// The peer check of every new connection: only the server's own user.
int dde_peer_allowed(uid_t peer, uid_t self);
// Conversations open now (the listener not counted).
int dde_conversation_count(unsigned long inst);

// A conversation that sends nothing for the idle timeout is closed (one
// waiting for the notice of its taken poke is not idle); when the table of
// conversations is full, the one quiet longest is closed to make room for
// a new one.  ms 0 or below restores the default.
constexpr int dde_default_idle_ms = 10 * 60 * 1000;
void dde_set_idle_timeout(unsigned long inst, int ms);
// From the poke callback: the poke is refused (the callback answers 0)
// with this reason, which the client receives as the refusal's text.
void dde_refuse_poke(HCONV conv, const char *reason);
