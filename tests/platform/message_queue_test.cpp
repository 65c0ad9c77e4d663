/*
 * Tests the message queue from both ends: pump_pending hands waiting messages to the handler,
 * while take_message gives them one at a time to a loop. A quit is treated apart, as it stops the
 * pump and reaches the loop only after the messages that still wait. Queue and handler outlive a
 * single test, so the fixture resets the queue, then sets the handler.
 */
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> seen;
std::vector<int> hook_calls;

// Packs the code and the first argument into one number, so message_user with 2 becomes
// message_user * 100 + 2.
void record(const QueuedMessage *m) { seen.push_back(m->code * 100 + (int)m->a); }

class MessageQueueTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        message_queue_reset();
        seen.clear();
        hook_calls.clear();
        set_message_handler(record);
    }
    void TearDown() override { message_queue_reset(); }
};

TEST_F(MessageQueueTest, PumpDispatchesAtMostNInOrder)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(post_message(message_user, i, 0), 1);
    pump_pending(2);
    EXPECT_EQ(seen, (std::vector<int>{message_user * 100 + 1, message_user * 100 + 2}));
    pump_pending(5);
    EXPECT_EQ(seen.size(), 3u);
    pump_pending(1);  // nothing waits
    // The idle call counts too: 2, 5 and 1 make three calls.
    EXPECT_EQ(pump_call_count(), 3);
    QueuedMessage m;
    EXPECT_EQ(take_message(&m), 0);
}

TEST_F(MessageQueueTest, QuitTakenByThePumpStillEndsTheLoop)
{
    post_message(message_user, 1, 0);
    post_message(message_quit, 7, 0);
    post_message(message_user, 2, 0);
    pump_pending(5);
    EXPECT_EQ(seen, (std::vector<int>{message_user * 100 + 1}));  // stops at the quit
    QueuedMessage m;
    // The message posted after the quit comes out ahead of it, because the quit is held back until
    // nothing else waits.
    ASSERT_EQ(take_message(&m), 1);
    EXPECT_EQ(m.code, message_user);  // posted before the loop saw the quit
    ASSERT_EQ(take_message(&m), 1);
    EXPECT_EQ(m.code, message_quit);
    EXPECT_EQ(m.a, 7);
    ASSERT_EQ(take_message(&m), 1);  // stays pending
    EXPECT_EQ(m.code, message_quit);
}

TEST_F(MessageQueueTest, PumpStopsOnceAQuitIsPosted)
{
    post_message(message_close, 0, 0);
    post_quit_message(3);
    pump_pending(1);
    // The close was posted first and is still not dispatched. In the test above, a quit posted as
    // a message let the one before it through.
    EXPECT_TRUE(seen.empty());
    QueuedMessage m;
    ASSERT_EQ(take_message(&m), 1);  // the loop still gets what waited
    EXPECT_EQ(m.code, message_close);
    ASSERT_EQ(take_message(&m), 1);
    EXPECT_EQ(m.code, message_quit);
    EXPECT_EQ(m.a, 3);
}

TEST_F(MessageQueueTest, HookSeesEveryCallAndMayPost)
{
    set_pump_hook([](int n) {
        hook_calls.push_back(n);
        post_message(message_user, 9, 0);
    });
    pump_pending(1);
    pump_pending(0);
    // The hook runs ahead of the dispatch: the 9 it posts in the first call is dispatched by that
    // same call. The one it posts in the second call stays in the queue, as the limit there is 0.
    EXPECT_EQ(hook_calls, (std::vector<int>{1, 0}));
    EXPECT_EQ(seen, (std::vector<int>{message_user * 100 + 9}));
}

// The pump's inline test reads the count of waiting messages: a reset
// empties it, and a message posted after an idle pump is still dispatched.
TEST_F(MessageQueueTest, ThePumpSeesTheQueueAsItIsNow)
{
    post_message(message_user, 1, 0);
    post_message(message_user, 2, 0);
    message_queue_reset();
    // Set again so that an empty seen below shows an empty queue and not a lost handler.
    set_message_handler(record);
    pump_pending(2);
    EXPECT_TRUE(seen.empty());
    post_message(message_user, 3, 0);
    pump_pending(1);
    EXPECT_EQ(seen, (std::vector<int>{message_user * 100 + 3}));
    EXPECT_EQ(pump_call_count(), 2);
}

TEST_F(MessageQueueTest, FullQueueRefuses)
{
    for (int i = 0; i < message_queue_capacity; ++i)
        ASSERT_EQ(post_message(message_user, i, 0), 1);
    EXPECT_EQ(post_message(message_user, 0, 0), -1);
    pump_pending(message_queue_capacity);
    EXPECT_EQ(seen.size(), (size_t)message_queue_capacity);
    // The last one dispatched carries capacity - 1, so the refused message displaced nothing.
    EXPECT_EQ(seen.back(), message_user * 100 + message_queue_capacity - 1);
}

}  // namespace
