#include "platform/message_queue.h"

#include <time.h>

namespace {

struct QueueState {
    QueuedMessage ring[message_queue_capacity];
    int head;  // next to take (the count is pump_gate.waiting)
    int quit_pending;
    int quit_code;
    MessageHandler handler;
};

QueueState queue_state;
long long last_native_ms = -1000;
unsigned native_calls;  // pump_pending calls, for reading the clock seldom

}  // namespace

PumpGate pump_gate;

// Sets the flag pump_pending tests from what it stands for.
static void update_busy()
{
    pump_gate.busy =
        pump_gate.hook != nullptr || pump_gate.native != nullptr || pump_gate.waiting != 0;
}

bool interval_due(long long *last_ms, int interval_ms)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long ms = (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
    if (ms - *last_ms < interval_ms)
        return false;
    *last_ms = ms;
    return true;
}

// One pass of the native event loop costs system calls: it runs at most once
// in 10 ms during long work, often enough for the windows to answer.
bool native_pump_due() { return interval_due(&last_native_ms, 10); }

int post_message(int code, std::int64_t a, std::int64_t b)
{
    QueueState &s = queue_state;
    if (pump_gate.waiting >= message_queue_capacity)
        return -1;
    s.ring[(s.head + pump_gate.waiting++) % message_queue_capacity] = QueuedMessage{code, a, b};
    pump_gate.busy = 1;
    return 1;
}

void post_quit_message(int exit_code)
{
    queue_state.quit_pending = 1;
    queue_state.quit_code = exit_code;
}

int take_message(QueuedMessage *out)
{
    QueueState &s = queue_state;
    if (pump_gate.waiting > 0) {
        *out = s.ring[s.head];
        s.head = (s.head + 1) % message_queue_capacity;
        --pump_gate.waiting;
        update_busy();
        if (out->code == message_quit) {
            s.quit_pending = 1;
            s.quit_code = (int)out->a;
        }
        return 1;
    }
    if (s.quit_pending) {
        *out = QueuedMessage{message_quit, s.quit_code, 0};
        return 1;
    }
    return 0;
}

void dispatch_message(const QueuedMessage *msg)
{
    if (queue_state.handler && msg)
        queue_state.handler(msg);
}

void set_message_handler(MessageHandler handler) { queue_state.handler = handler; }

void pump_messages(int n)
{
    QueueState &s = queue_state;
    if (pump_gate.hook)
        pump_gate.hook(n);
    for (int i = 0; i < n; ++i) {
        // The engine pumps at every rule action, hundreds of times a
        // sentence: the clock is read at every 32nd.
        if (pump_gate.native && (++native_calls & 31) == 0 && native_pump_due())
            pump_gate.native();
        // A pending quit is left for the main loop.
        if (pump_gate.waiting == 0 || s.quit_pending)
            return;
        QueuedMessage msg;
        take_message(&msg);
        if (msg.code == message_quit)
            return;
        dispatch_message(&msg);
    }
}

void set_pump_hook(PumpHook hook)
{
    pump_gate.hook = hook;
    update_busy();
}

void set_native_pump(NativePump pump)
{
    pump_gate.native = pump;
    update_busy();
}

long pump_call_count() { return pump_gate.calls; }

void message_queue_reset()
{
    queue_state = QueueState{};
    pump_gate = PumpGate{0, 0, 0, nullptr, pump_gate.native};
    update_busy();
}
