// ZK_DIC_ERRORS names every code d_errno takes, and its texts are the lines
// d_perror prints.
#include <gtest/gtest.h>

#include <string>

#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"

namespace {

TEST(DicErrors, TheTableHoldsEveryCodeWithItsLine)
{
    struct Row {
        const char *name;
        int code;
        const char *text;
    };
#define ZK_DIC_ERROR_ROW(name, code, text) {#name, code, text},
    const Row rows[] = {ZK_DIC_ERRORS(ZK_DIC_ERROR_ROW)};
#undef ZK_DIC_ERROR_ROW
    ASSERT_EQ(sizeof rows / sizeof rows[0], static_cast<size_t>(DERR_FIRST - DERR_LAST + 1));
    for (const Row &r : rows) {
        const char *line = d_errtext(r.code);
        if (r.text == nullptr) {
            EXPECT_EQ(line, nullptr) << r.name;
        } else {
            ASSERT_NE(line, nullptr) << r.name;
            EXPECT_EQ(line, "/* " + std::string(r.text) + " */ \n") << r.name;
        }
    }
    EXPECT_EQ(d_errtext(DERR_FIRST + 1), nullptr);
    EXPECT_EQ(d_errtext(DERR_LAST - 1), nullptr);
}

}  // namespace
