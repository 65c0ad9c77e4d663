/*
 * Tests reading and writing of settings files in INI form. Each test gets its own scratch folder;
 * put fills the file there, get reads one value through the code under test, and contents returns
 * the raw bytes. The tests of writing compare the whole file, since the lines that must stay
 * matter as much as the one that changes. Japanese text in the literals is Shift-JIS, so a
 * character such as 翻 counts as two bytes in the sizes.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        dir_ = std::string(ZK_BINARY_DIR) + "/test-scratch-XXXXXX";
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
        file_ = dir_ + "/s.ini";
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir_ + "'";
        std::system(cmd.c_str());
    }
    void put(const std::string &text) { std::ofstream(file_, std::ios::binary) << text; }
    std::string contents()
    {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The fallback "DEFAULT" lets a test tell a missing key from one with an empty value.
    std::string get(const char *section, const char *key)
    {
        char buf[260];
        profile_get_string(section, key, "DEFAULT", buf, sizeof buf, file_.c_str());
        return buf;
    }
    // Counts the names that do not begin with a dot, which leaves out the folder's own "." and
    // "..". A work file left by a write would raise the count.
    int entries()
    {
        int n = 0;
        DIR *d = opendir(dir_.c_str());
        while (dirent *e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
        return n;
    }
    std::string dir_, file_;
};

const char sample[] = "orphan=before any section\r\n"
                      "[ZEMBRIK/EJ]\r\n"
                      "; a comment=not a key\r\n"
                      "KEJ = C:/zembrik/ej  \r\n"
                      "dic1=first\r\n"
                      "DIC1=second\r\n"
                      "EMPTY=\r\n"
                      "no equals sign\r\n"
                      "  [ PosSize ]  \r\n"
                      "Server=1,1,640,90\r\n"
                      "[辞書]\r\n"
                      "名前=値\r\n"
                      "[zembrik/ej]\r\n"
                      "LATE=in a second block of the same name\r\n"
                      "[Last]\r\n"
                      "tail=no line break";

TEST_F(ProfileTest, ReadsValuesByCaseInsensitiveNames)
{
    put(sample);
    // Blanks around section names, keys and values are dropped, while those inside a value stay.
    // Only the first block of a section name is read, so LATE, which stands in the second one, is
    // not found.
    struct Case {
        const char *section, *key, *want;
    } cases[] = {
        {"ZEMBRIK/EJ", "KEJ", "C:/zembrik/ej"},
        {"zembrik/ej", "kej", "C:/zembrik/ej"},
        {"ZEMBRIK/EJ", "DIC1", "first"},  // the first of two wins
        {"ZEMBRIK/EJ", "EMPTY", ""},
        {"ZEMBRIK/EJ", "; a comment", "DEFAULT"},
        {"ZEMBRIK/EJ", "no equals sign", "DEFAULT"},
        {"ZEMBRIK/EJ", "orphan", "DEFAULT"},
        {"ZEMBRIK/EJ", "LATE", "DEFAULT"},
        {"POSSIZE", "server", "1,1,640,90"},
        {"辞書", "名前", "値"},
        {"Last", "tail", "no line break"},
        {"Missing", "KEJ", "DEFAULT"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(get(c.section, c.key), c.want) << c.section << " / " << c.key;
}

TEST_F(ProfileTest, DoubleByteNamesCompareExactly)
{
    // The trail bytes of ア (0x83 0x41) and ㊤ (... 0x61) differ only in the
    // case of an ASCII letter; they are different names.
    put("[S]\n\x83\x41=upper\n");
    // Compared byte by byte without regard to case, 0x41 and 0x61 would match as A and a; the
    // reader has to go by whole characters to know them as trail bytes.
    EXPECT_EQ(get("S", "\x83\x41"), "upper");
    EXPECT_EQ(get("S", "\x83\x61"), "DEFAULT");
}

TEST_F(ProfileTest, MissingFileAndCutValues)
{
    // SetUp makes only the folder, so there is no file yet and the fallback comes back.
    EXPECT_EQ(get("ZEMBRIK/EJ", "KEJ"), "DEFAULT");
    put("[S]\nk=abcdef\nj=a翻訳\n");
    char buf[4];
    // The return value is the full length, 6, though only three bytes and the NUL fit. A caller
    // can compare it with the buffer size to notice a cut.
    EXPECT_EQ(profile_get_string("S", "k", "", buf, sizeof buf, file_.c_str()), 6);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(profile_get_string("S", "j", "", buf, sizeof buf, file_.c_str()), 5);
    EXPECT_STREQ(buf, "a翻");  // 1 + 2 bytes fit
    EXPECT_EQ(profile_get_string("S", "j", "", buf, 3, file_.c_str()), 5);
    EXPECT_STREQ(buf, "a");  // half a character is never kept
}

TEST_F(ProfileTest, ReadsNumbers)
{
    put("[N]\na=42\nb=-17px\nc=+5\nd=x1\ne=\nf=99999999999\ng=-99999999999\n");
    // An optional sign and the digits after it are read up to the first other character, so
    // "-17px" gives -17. A value that does not start with a number gives the fallback 8, and one
    // out of range stops at the nearest limit of int.
    struct Case {
        const char *key;
        int want;
    } cases[] = {{"a", 42},
                 {"b", -17},
                 {"c", 5},
                 {"d", 8},
                 {"e", 8},
                 {"f", 2147483647},
                 {"g", -2147483647 - 1},
                 {"missing", 8}};
    for (const Case &c : cases)
        EXPECT_EQ(profile_get_int("N", c.key, 8, file_.c_str()), c.want) << c.key;
}

TEST_F(ProfileTest, WritesKeepOtherLinesAndTheLineBreakStyle)
{
    // A key that exists is rewritten in place with the caller's spelling, and a new one goes after
    // the last line of its section, ahead of the blank line. A missing section is added at the
    // end, once an unfinished last line has got its line break. Deleting what is not there
    // succeeds and changes nothing, and an empty value is written as "x=" and not taken as a
    // deletion.
    struct Case {
        const char *before, *section, *key, *value, *after;  // value none: delete
    } cases[] = {
        {"", "ZEMBRIK/EJ", "DIC1", "u1", "[ZEMBRIK/EJ]\nDIC1=u1\n"},
        {"[A]\r\nx=1\r\n", "a", "X", "2", "[A]\r\nX=2\r\n"},
        {"[A]\nx=1\n\n[B]\ny=1\n", "A", "z", "3", "[A]\nx=1\nz=3\n\n[B]\ny=1\n"},
        {"[A]\nx=1", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
        {"; keep me\n[A]\nx=1\ny=2\n", "A", "x", nullptr, "; keep me\n[A]\ny=2\n"},
        {"[A]\nx=1\n", "A", "nothing", nullptr, "[A]\nx=1\n"},
        {"[A]\nx=1\n", "B", "nothing", nullptr, "[A]\nx=1\n"},
        {"[A]\nx=1\n", "A", "x", "", "[A]\nx=\n"},
        {"[A]\nx=1\n", "A", "p", "C:\\dic\\ユーザ", "[A]\nx=1\np=C:\\dic\\ユーザ\n"},
    };
    for (const Case &c : cases) {
        put(c.before);
        ASSERT_EQ(profile_write_string(c.section, c.key, c.value, file_.c_str()), 1) << c.before;
        EXPECT_EQ(contents(), c.after) << c.before;
        EXPECT_EQ(entries(), 1) << "no work file is left behind";
    }
    put("[A]\n");
    ASSERT_EQ(profile_write_int("A", "n", -12, file_.c_str()), 1);
    EXPECT_EQ(profile_get_int("A", "n", 0, file_.c_str()), -12);
}

TEST_F(ProfileTest, RefusesNamesAndValuesThatWouldBreakTheFile)
{
    put("[A]\nx=1\n");
    // Each of these would read back as something else: a line break starts a new line, "=" ends
    // the key early, a leading "[" looks like a section and "]" closes one. Empty and missing
    // names are refused too. A missing value is not in the list because it means delete.
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"A", "x", "two\nlines"}, {"A", "x", "cr\r"},  {"A", "k=v", "1"},  {"A", "[k", "1"},
        {"A", "", "1"},           {"A]", "x", "1"},    {"A\nB", "x", "1"}, {"", "x", "1"},
        {nullptr, "x", "1"},      {"A", nullptr, "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(profile_write_string(c.section, c.key, c.value, file_.c_str()), -1)
            << (c.key ? c.key : "(none)");
    // A refusal must come before the file is touched, so the content is still the same after all
    // the cases.
    EXPECT_EQ(contents(), "[A]\nx=1\n");
    // The folders of an explicit path are not made, unlike the settings folder for a bare name.
    EXPECT_EQ(profile_write_string("A", "x", "1", (dir_ + "/no/such/dir.ini").c_str()), -1);
}

TEST_F(ProfileTest, ReplacingKeepsTheFileMode)
{
    put("[A]\nx=1\n");
    // 0640 differs from the 0600 of a new file, so the check below shows that the mode was carried
    // over from the old one.
    chmod(file_.c_str(), 0640);
    ASSERT_EQ(profile_write_string("A", "x", "2", file_.c_str()), 1);
    struct stat st;
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // With the file gone there is no mode to carry over, and the next write has to choose one.
    std::remove(file_.c_str());
    ASSERT_EQ(profile_write_string("A", "x", "3", file_.c_str()), 1);
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // a new settings file is private
}

// A settings file reached through symbolic links (one relative, one
// absolute) is written in its target; the links stay links.
TEST_F(ProfileTest, WritesThroughSymbolicLinks)
{
    std::string target = dir_ + "/real.ini", middle = dir_ + "/middle.ini";
    std::ofstream(target, std::ios::binary) << "[A]\nx=1\n";
    // A relative link counts from the folder that holds it and not from the working directory. The
    // chain runs from file_ to middle.ini to real.ini.
    ASSERT_EQ(symlink("real.ini", middle.c_str()), 0);
    ASSERT_EQ(symlink(middle.c_str(), file_.c_str()), 0);
    ASSERT_EQ(profile_write_string("A", "x", "2", file_.c_str()), 1);
    struct stat st;
    // A new file renamed over file_ would have replaced the link with a plain file; lstat shows
    // the entry itself and would reveal that.
    ASSERT_EQ(lstat(file_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(middle.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(get("A", "x"), "2");
    std::ifstream in(target, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "[A]\nx=2\n");
    // The target and the two links make three, so no work file was left.
    EXPECT_EQ(entries(), 3);
}

TEST_F(ProfileTest, BareNamesLiveInTheConfigFolder)
{
    const char *old = std::getenv("XDG_CONFIG_HOME");
    // setenv may invalidate what old points to, so the text is copied first; after that old is
    // only tested for null.
    std::string keep = old ? old : "";
    setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    // Neither cfg nor the zembrik folder below it exists yet, so the write has to make both before
    // it can place the file.
    ASSERT_EQ(profile_write_string("ZEMBRIK/EJ", "KEJ", "/opt/ej", "DORUVURO.INI"), 1);
    char buf[200];
    profile_get_string("ZEMBRIK/EJ", "KEJ", "DEFAULT", buf, sizeof buf, "DORUVURO.INI");
    struct stat st;
    EXPECT_EQ(stat((dir_ + "/cfg/zembrik/DORUVURO.INI").c_str(), &st), 0);
    if (old)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_STREQ(buf, "/opt/ej");
}

}  // namespace
