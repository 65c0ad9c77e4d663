#include "platform/output_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string u8s(const char8_t *s) { return std::string(reinterpret_cast<const char *>(s)); }

// Both streams are caught in the order written; Shift-JIS lines come back
// in UTF-8 and UTF-8 lines as they were.
TEST(OutputCapture, CatchesBothStreamsInUtf8)
{
    ASSERT_EQ(output_capture_begin(), 1);
    EXPECT_EQ(output_capture_begin(), -1);  // one capture at a time
    std::printf("基本辞書 -> x\n");         // the execution character set: Shift-JIS
    std::fflush(stdout);
    std::fputs(reinterpret_cast<const char *>(u8"[status 1] 翻訳中\n"), stderr);
    std::string text = output_capture_end();
    EXPECT_EQ(text, u8s(u8"基本辞書 -> x\n[status 1] 翻訳中\n"));
    EXPECT_EQ(output_capture_end(), "");
}

}  // namespace
