// The program's own message queue, standing in for the window system's.
// Messages are posted by the program itself (start-up, commands, requests
// of clients) and dispatched to one handler, the main window's procedure.
// pump_pending lets waiting messages through during long work.
#pragma once

#include <cstdint>

constexpr int message_queue_capacity = 256;

// Message codes the platform itself knows; the program numbers its own
// from message_user up.
enum MessageCode { message_quit = 0x12, message_close = 0x10, message_user = 0x400 };

struct QueuedMessage {
    int code;
    std::int64_t a;  // first parameter
    std::int64_t b;  // second parameter
};

using MessageHandler = void (*)(const QueuedMessage *msg);
using PumpHook = void (*)(int n);

// Appends a message; 1, or -1 when the queue is full.
int post_message(int code, std::int64_t a, std::int64_t b);
// Asks the loop to end with the given exit code.
void post_quit_message(int exit_code);
// Takes the next message: 1 and the message, or 0 when none waits.  A quit
// message comes out only after every message posted before it.
int take_message(QueuedMessage *out);
// Hands a message to the handler (nothing when none is set).
void dispatch_message(const QueuedMessage *msg);
void set_message_handler(MessageHandler handler);

// The window layer's pump: lets the window system deliver its events before
// each message pump_pending takes (at most once in 10 ms), so that long work
// keeps windows alive.
using NativePump = void (*)();
void set_native_pump(NativePump pump);

// What pump_pending reads on every call, so that its usual case during a
// translation (no hook, no native pump, nothing waiting) is answered inline
// by one flag.
struct PumpGate {
    long calls;   // pump_pending calls since the last reset
    int busy;     // hook, native or waiting set: pump_pending goes past its test
    int waiting;  // messages in the queue
    PumpHook hook;
    NativePump native;  // kept by message_queue_reset
};
extern PumpGate pump_gate;
// pump_pending past its inline test.
void pump_messages(int n);

// n times: takes the next waiting message, if any, and dispatches it.  Once
// a quit is pending (posted, or taken here) nothing more is dispatched: the
// quit stays pending so that the main loop still ends.  The hook, when set, is called first with n
// on every call.
inline void pump_pending(int n)
{
    ++pump_gate.calls;
    if (!pump_gate.busy)
        return;
    pump_messages(n);
}
void set_pump_hook(PumpHook hook);
// Whether 10 ms have passed since the native loop last ran through this
// gate (which then counts it as run).
bool native_pump_due();
// Whether interval_ms have passed since *last_ms (then set to now).
bool interval_due(long long *last_ms, int interval_ms);
// Calls of pump_pending since the last reset (tests read it).
long pump_call_count();

// Empties the queue and clears the handler, the hook and the count.
void message_queue_reset();
