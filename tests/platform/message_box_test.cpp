/*
 * Tests the recorder behind the message boxes: each box shown by warn_box or message_box is noted
 * with its caption, text, kind and answer. The answer comes from a queue filled beforehand or,
 * when that is empty, from the kind of the box. Recorder and queue outlive a single test, so the
 * fixture resets them before and after each one.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MessageBoxTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        box_reset();
        box_set_echo(0);
    }
    void TearDown() override { box_reset(); }
};

TEST_F(MessageBoxTest, WarnBoxIsRecordedWithItsCaption)
{
    EXPECT_EQ(box_last(), nullptr);
    EXPECT_EQ(warn_box("INIファイル検索エラー"), box_answer_ok);
    ASSERT_EQ(box_record_count(), 1);
    EXPECT_STREQ(box_last()->caption, "durazoz");
    EXPECT_STREQ(box_last()->text, "INIファイル検索エラー");
    EXPECT_EQ(box_last()->kind, box_ok);
}

TEST_F(MessageBoxTest, AnswersComeFromTheQueueThenTheDefault)
{
    // Without a queued answer the box gives the declining one it has: no, cancel, or plain ok. A
    // queued answer is handed out unchecked, as the last case shows with a cancel for an ok box.
    struct Case {
        int queued;  // 0: none queued
        int kind;
        int answer;
    } cases[] = {
        {0, box_ok, box_answer_ok},
        {0, box_yes_no, box_answer_no},
        {0, box_ok_cancel, box_answer_cancel},
        {box_answer_yes, box_yes_no, box_answer_yes},
        {box_answer_cancel, box_ok, box_answer_cancel},
    };
    for (const Case &c : cases) {
        if (c.queued) {
            ASSERT_EQ(box_push_answer(c.queued), 1);
        }
        EXPECT_EQ(message_box("環境設定", "新規作成しますか？", c.kind), c.answer);
        EXPECT_EQ(box_last()->answer, c.answer);
    }
    // Each answer queued above was used up by its box, so the queue is empty and takes exactly its
    // capacity.
    for (int i = 0; i < box_answer_capacity; ++i)
        ASSERT_EQ(box_push_answer(box_answer_yes), 1);
    EXPECT_EQ(box_push_answer(box_answer_yes), -1);
}

TEST_F(MessageBoxTest, RecorderKeepsTheLatestAndCutsLongTexts)
{
    for (int i = 0; i < box_record_capacity + 3; ++i)
        warn_box(std::to_string(i).c_str());
    EXPECT_EQ(box_record_count(), box_record_capacity);
    // The three boxes too many pushed out "0", "1" and "2"; index 0 is the oldest box still kept.
    EXPECT_STREQ(box_record(0)->text, "3");
    EXPECT_EQ(box_record(box_record_capacity), nullptr);
    EXPECT_EQ(box_record(-1), nullptr);

    // The one-byte letter puts the character ends at lengths 1, 3, 5 and so on, so a text that
    // fills the record still ends on a whole character.
    std::string longtext = "a";
    while (longtext.size() < box_text_capacity + 10)
        longtext += "訳";
    warn_box(longtext.c_str());
    std::string kept = box_last()->text;
    EXPECT_EQ(kept.size(), (size_t)box_text_capacity - 1);  // 1 + 2k bytes
    EXPECT_EQ(longtext.compare(0, kept.size(), kept), 0);
}

// After a wrapped recorder and queued answers, a reset leaves no box and no
// answer: the next box is the first record and gets the default answer.
TEST_F(MessageBoxTest, ResetForgetsBoxesAndQueuedAnswers)
{
    for (int i = 0; i < box_record_capacity + 3; ++i)
        warn_box(std::to_string(i).c_str());
    ASSERT_EQ(box_push_answer(box_answer_yes), 1);
    box_reset();
    EXPECT_EQ(box_record_count(), 0);
    EXPECT_EQ(box_last(), nullptr);
    box_set_echo(0);
    EXPECT_EQ(message_box("環境設定", "新規作成しますか？", box_yes_no), box_answer_no);
    ASSERT_EQ(box_record_count(), 1);
    EXPECT_STREQ(box_record(0)->text, "新規作成しますか？");
}

TEST_F(MessageBoxTest, NoTextIsAnEmptyBox)
{
    warn_box(nullptr);
    EXPECT_STREQ(box_last()->text, "");
}

}  // namespace
