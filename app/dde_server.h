// The server link of the application: the callback that serves the
// clients' transactions on service "Zembrik/EJ", topic "Translate"
// (connect, advise links, the poke that starts a run over a new document,
// the advise request answered with the document's translation), and its
// start, registration, notice and end.  The answer is the text and its NUL,
// then one line per sentence the engine did not translate, with the reason
// (run_refusal_notes): a reader of text stops at the NUL.
#pragma once

#include <cstdint>

#include "platform/dde_link.h"

extern const char dde_service_name[];  // "Zembrik/EJ"
extern const char dde_topic_name[];    // "Translate"

HDDEDATA dde_callback(unsigned type, unsigned format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                      std::uintptr_t data1, std::uintptr_t data2);

// The instance and its string handles: 1 or -1.
int dde_server_initialize();
// Registers the service name (makes the socket); a failure is shown with
// its reason: 1 or -1.
int dde_server_register();
void dde_server_uninitialize();
// The advise notice of the topic for the item of the latest poke; all
// items: none.
void dde_server_post_advise(const char *item);
// The item of the latest accepted poke.
const char *dde_server_advise_item();
// The socket's path ("" before the service is registered).
const char *dde_server_path();
