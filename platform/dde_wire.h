// The frames of the local server link, shared by the server side
// (dde_link) and the client library (dde_client).
//
// The link is a Unix-domain stream socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a folder "zembrik-<uid>" of mode 0700 in the
// temporary folder), mode 0600, named after the service with every '/'
// written '-' and ".sock" added.  The server refuses every peer whose uid
// (SO_PEERCRED) is not its own.
//
// A frame: u32 big-endian length of what follows, a kind byte, its fields.
// A name field is a u16 big-endian length and that many bytes (at most 64,
// no NUL); a payload field is a u32 big-endian length and its bytes.
//
//   client to server
//     'C' connect            service name, topic name
//     'S' advise start       item name, u16 format
//     'T' advise stop        item name, u16 format
//     'P' poke               item name, u16 format, payload
//     'R' advise request     item name, u16 format
//     'D' disconnect         (no fields)
//   server to client
//     'A' answer to C S T P  u16 result: connect and advise 1 accepted,
//                            0 refused; poke 0x8000 taken, 0x4000 busy,
//                            0 refused
//     'N' advise notice      item name
//     'V' advise data        item name, payload (empty: no data)
//     'E' refusal            UTF-8 text; after a refused peer or an
//                            idle conversation the connection closes; in
//                            place of the answer to a poke it is a
//                            refusal with its reason
//
// Texts in format 1 (text) are Shift-JIS.  A frame to the server longer
// than dde_frame_limit is answered 'E' and skipped whole; frames from the
// server (advise data) may be up to dde_answer_limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::uint32_t dde_poke_limit = 1u << 20;  // bytes of a poke's text
constexpr std::uint32_t dde_frame_limit =
    dde_poke_limit + 256;  // bytes of a frame after its length
// The advise data of a text: at most 99999 sentences of at most 511 bytes
// each with the text's own line breaks and blanks, well within this bound,
// which a client accepts for the server's frames.
constexpr std::uint32_t dde_answer_limit = 64u << 20;
constexpr int dde_name_limit = 64;

enum DdeFrameKind : unsigned char {
    frame_connect = 'C',
    frame_advise_start = 'S',
    frame_advise_stop = 'T',
    frame_poke = 'P',
    frame_advise_request = 'R',
    frame_disconnect = 'D',
    frame_answer = 'A',
    frame_notice = 'N',
    frame_data = 'V',
    frame_refusal = 'E',
};

// Builds a frame: begin, add fields, finish (writes the length).
void dde_frame_begin(std::string &out, DdeFrameKind kind);
void dde_frame_name(std::string &out, std::string_view name);
void dde_frame_u16(std::string &out, unsigned value);
void dde_frame_payload(std::string &out, std::string_view bytes);
void dde_frame_finish(std::string &out);

// Reads the fields of a received frame body (kind byte first) in order;
// every read answers false once the body is short.
struct DdeFrameReader {
    const unsigned char *p;
    std::size_t left;
    bool name(std::string &out);
    bool u16(unsigned &out);
    bool payload(std::string_view &out);
};

// The socket's path for a service: 1, or -1 with the reason in why when
// the folder cannot be had or is not the user's own private folder.
int dde_socket_path(const char *service, char *out, std::size_t cap, std::string *why);
// Writes all bytes to a stream socket (no SIGPIPE): 1, or -1.
int dde_send_all(int fd, const char *bytes, std::size_t n);
