// The translator's cache of reads through read-only handles: a change
// committed in this process is seen at once, one made by another process
// once the cache is forgotten (at the next sentence).
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "db_fixture.h"

namespace {

class ReadCache : public DicTest {
protected:
    void TearDown() override
    {
        dic_read_cache_enable(false);
        DicTest::TearDown();
    }
    std::string value(DicHandle *h, const char *key)
    {
        char buf[64];
        int n = D_SearchKey(h, key, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
};

TEST_F(ReadCache, ReadersSeeCommittedChanges)
{
    DicHandle *w = create_and_open("t");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(D_BtInsert(w, "ekey", "one", 3), 1);
    dic_read_cache_enable(true);
    DicHandle *r = D_Open(base.c_str(), "r", "");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(value(r, "ekey"), "one");
    EXPECT_EQ(value(r, "ekey"), "one");  // from the cache
    // A commit of this process is seen at once.
    ASSERT_EQ(D_BtReplace(w, "ekey", "two", 3), 1);
    EXPECT_EQ(value(r, "ekey"), "two");
    ASSERT_EQ(D_Close(w), 1);
    // Another process's change: seen once the cache is forgotten.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        DicHandle *c = D_Open(base.c_str(), "t", "");
        _exit(c && D_BtReplace(c, "ekey", "six", 3) == 1 && D_Close(c) == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    dic_read_cache_forget();
    EXPECT_EQ(value(r, "ekey"), "six");
    EXPECT_EQ(D_Close(r), 1);
}

}  // namespace
