// ZK_DIC_ERRORS names every code d_errno takes with its fixed number, and
// d_errtext gives each code its fixed line: the numbers and lines that
// callers, tools and logs read are written out here, so that a change of
// the table fails this test.
#include <gtest/gtest.h>

#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"

namespace {

// The line of code -3001 - i; the codes after the last have none.
const char *const fixed_lines[] = {
    "/* b-tree file open error */ \n",
    "/* b-tree file permission error */ \n",
    "/* b-tree file lseek error */ \n",
    "/* b-tree file reed error */ \n",
    "/* b-tree file write error */ \n",
    "/* data file open error */ \n",
    "/* data file permission error */ \n",
    "/* data file lseek error */ \n",
    "/* data file read error */ \n",
    "/* data file write error */ \n",
    "/* bad file name */ \n",
    "/* too many dictionary files */ \n",
    "/* bad dictionary file descriptor */ \n",
    "/* bad open mode */ \n",
    "/* not enough buffer size */ \n",
    "/* not enough page size */ \n",
    "/* key already exists */ \n",
    "/* key dose not exist */ \n",
    "/* bad key number */ \n",
    "/* bad key count */ \n",
    "/* bad CP leaf block */ \n",
    "/* bad b-tree level */ \n",
    "/* bad b-tree file size */ \n",
    "/* bad data file size */ \n",
    "/* bad b-tree control information */ \n",
    "/* bad data control information */ \n",
    "/* data size mismatch */ \n",
    "/* data type mismatch */ \n",
    "/* file has been locked already */ \n",
    "/* file is not locked */ \n",
    "/* block has been locked already */ \n",
    "/* block is not locked */ \n",
    "/* bad b-tree file lock flag */ \n",
    "/* bad data file lock flag */ \n",
    "/* bad page offset */ \n",
    "/* cannot create lock file */ \n",
    "/* bad lock flag */ \n",
    "/* data does not exist */ \n",
    "/* bad CP name */ \n",
    "/* field does not exist */ \n",
    "/* bad language type */ \n",
    "/* bad asm entry number */ \n",
    "/* too many locked key count */ \n",
    "/* entry does not exist */ \n",
    "/* bad CP number */ \n",
    "/* bad data */ \n",
    "/* too many MS blocks */ \n",
    "/* bad flag (D_WriteKey) */ \n",
    "/* bad amn (D_WriteKey) */ \n",
    "/* bad s-block length (D_WriteKey) */ \n",
    "/* 0xff data does not exis (D_WriteKey) */ \n",
    "/* connection to ordinary CP (D_WriteKey) */ \n",
    "/* no CP area (D_UpdateCCPa) */ \n",
    "/* invalid CP area size (D_UpdateCCPa) */ \n",
    "/* invalid CP area number (D_UpdateCCPa) */ \n",
    "/* no CP area (D_GetCCPdata) */ \n",
    "/* invalid CP area size (D_GetCCPdata) */ \n",
    "/* invalid CP area number (D_GetCCPdata) */ \n",
    "/* no key type data (D_KeyType) */ \n",
    "/* bad flag (D_WritePrty) */ \n",
    "/* bad flag (D__WritePrty) */ \n",
    "/* bad prty data (D_WritePrty) */ \n",
    "/* bad prty data 2 (D_WritePrty) */ \n",
    "/* bad prty data 3 (D_WritePrty) */ \n",
    "/* bad prty data 4 (D_WritePrty) */ \n",
    "/* bad prty data 5 (D_WritePrty) */ \n",
    "/* bad prty data 6 (D_WritePrty) */ \n",
    "/* bad prty data 7 (D_WritePrty) */ \n",
};

// Expands the table into an array and walks it by position: row i must hold code -3001 - i, and
// d_errtext must give entry i of fixed_lines. The order of the table therefore matters as much as
// its contents: an entry inserted in the middle shifts the later rows and fails here.
TEST(DicErrors, EveryCodeKeepsItsNameAndLine)
{
    struct Row {
        const char *name;
        int code;
    };
// ZK_DIC_ERRORS applies the macro it is given to its entries. This one keeps the code and the
// name, turned into a string for the failure messages. It drops the text, because the loop fetches
// the lines through d_errtext, as callers do.
#define ZK_DIC_ERROR_ROW(name, code, text) {#name, code},
    const Row rows[] = {ZK_DIC_ERRORS(ZK_DIC_ERROR_ROW)};
#undef ZK_DIC_ERROR_ROW
    // Codes -3001 to -3073 make 73 rows. A mismatch has to stop the test, since the loop indexes
    // rows up to 72 and would read past the end of a shorter table.
    ASSERT_EQ(sizeof rows / sizeof rows[0], 73u);
    // This comes to 68, so i = 67 (-3068) is the last code with a line, and -3069 to -3073 must
    // give a null pointer.
    const int with_line = static_cast<int>(sizeof fixed_lines / sizeof fixed_lines[0]);
    for (int i = 0; i < 73; ++i) {
        EXPECT_EQ(rows[i].code, -3001 - i) << rows[i].name;
        const char *line = d_errtext(-3001 - i);
        if (i < with_line) {
            ASSERT_NE(line, nullptr) << rows[i].name;
            // The comparison is exact, so spelling, the space before the newline and the newline
            // itself are fixed too. For example, i = 16 is -3017 with the line for a key that
            // already exists.
            EXPECT_STREQ(line, fixed_lines[i]) << rows[i].name;
        } else {
            EXPECT_EQ(line, nullptr) << rows[i].name;
        }
    }
    // The codes run downwards, so the first is the largest number and the last the smallest.
    EXPECT_EQ(DERR_FIRST, -3001);
    EXPECT_EQ(DERR_LAST, -3073);
    // One step outside the range on either side gives no line.
    EXPECT_EQ(d_errtext(-3000), nullptr);
    EXPECT_EQ(d_errtext(-3074), nullptr);
}

}  // namespace
