/*
 * Runs the file watch against a real folder tree: a watch is started, given absolute paths, asked
 * whether all has been quiet, and closed. The first test makes one change per round on a new tree
 * and expects the quiet to end, after checking that reads and unrelated entries leave it alone.
 * The second adds paths the watch refuses and expects the refusal to last until the next start.
 * Both get their tree from fresh_dir, which wipes what an earlier call left under the same name.
 */
#include "platform/file_watch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fresh folder under the test's temporary folder, its real path (the
// temporary folder itself may be reached through a link).
std::string fresh_dir(const char *name)
{
    // The pid in the name keeps test processes that run at the same time apart. A link left in the
    // path would make the watch refuse every file below it.
    fs::path base =
        fs::canonical(fs::temp_directory_path()) / ("zk-file-watch-" + std::to_string(getpid()));
    fs::path d = base / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d.string();
}

void write_file(const std::string &path, const char *text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct Change {
    const char *what;
    std::function<void(const std::string &dir)> make;
};

// Each change to a watched file, or on the way to it, ends the quiet; a
// look at the file, or other entries of its folders, do not.
TEST(FileWatch, EveryChangeOnTheWayToAWatchedFileIsReported)
{
    const Change changes[] = {
        {"written", [](const std::string &d) { write_file(d + "/sub/a.bt", "new"); }},
        {"appended",
         [](const std::string &d) { std::ofstream(d + "/sub/a.bt", std::ios::app) << "x"; }},
        {"truncated",
         [](const std::string &d) { ASSERT_EQ(truncate((d + "/sub/a.bt").c_str(), 1), 0); }},
        {"touched",
         [](const std::string &d) {
             // Null times set both stamps to the present, so the content stays the same and only
             // the metadata changes.
             ASSERT_EQ(utimensat(AT_FDCWD, (d + "/sub/a.bt").c_str(), nullptr, 0), 0);
         }},
        {"replaced by a rename",
         [](const std::string &d) {
             write_file(d + "/sub/new", "other");
             ASSERT_EQ(std::rename((d + "/sub/new").c_str(), (d + "/sub/a.bt").c_str()), 0);
         }},
        {"removed",
         [](const std::string &d) { ASSERT_EQ(std::remove((d + "/sub/a.bt").c_str()), 0); }},
        {"the missing one made", [](const std::string &d) { write_file(d + "/sub/none.ini", ""); }},
        {"its missing folder made",
         [](const std::string &d) { fs::create_directory(d + "/gone"); }},
        {"its folder renamed",
         [](const std::string &d) {
             ASSERT_EQ(std::rename((d + "/sub").c_str(), (d + "/old").c_str()), 0);
         }},
        {"a folder above renamed",
         [](const std::string &d) {
             ASSERT_EQ(std::rename(d.c_str(), (d + "-moved").c_str()), 0);
             // fresh_dir clears only the original name, so the moved tree has to be removed here.
             fs::remove_all(d + "-moved");
         }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        std::string d = fresh_dir("change");
        fs::create_directories(d + "/sub");
        write_file(d + "/sub/a.bt", "old");
        FileWatch w;
        EXPECT_FALSE(file_watch_quiet(w)) << "never started";
        file_watch_start(w);
        EXPECT_FALSE(file_watch_quiet(w)) << "nothing added";
        ASSERT_EQ(file_watch_add(w, (d + "/sub/a.bt").c_str()), 1);
        ASSERT_EQ(file_watch_add(w, (d + "/sub/none.ini").c_str()), 1);
        // Neither gone nor deeper exists, yet the add succeeds. Making gone alone must later end
        // the quiet, though the file itself is still missing then.
        ASSERT_EQ(file_watch_add(w, (d + "/gone/deeper/none.ini").c_str()), 1);
        struct stat st;
        ASSERT_EQ(stat((d + "/sub/a.bt").c_str(), &st), 0);
        std::ifstream(d + "/sub/a.bt").get();
        EXPECT_TRUE(file_watch_quiet(w));
        EXPECT_TRUE(file_watch_quiet(w)) << "asked twice";
        // The folders sub and d both lie on the way to a watched file, so the watch has to tell
        // entries apart by name and not just notice that a folder changed.
        write_file(d + "/sub/other.bt", "x");
        ASSERT_EQ(std::remove((d + "/sub/other.bt").c_str()), 0);
        fs::create_directory(d + "/elsewhere");
        EXPECT_TRUE(file_watch_quiet(w)) << "other entries of the folders on the way";
        c.make(d);
        EXPECT_FALSE(file_watch_quiet(w));
        file_watch_close(w);
    }
}

// Paths the notification cannot vouch for leave the watch unquiet: the
// caller then looks every time.
TEST(FileWatch, PathsItCannotVouchForKeepItUnquiet)
{
    std::string d = fresh_dir("vouch");
    fs::create_directories(d + "/real");
    write_file(d + "/real/a.bt", "x");
    fs::create_directory_symlink(d + "/real", d + "/link");
    fs::create_symlink(d + "/real/a.bt", d + "/real/b.bt");
    const std::string cases[] = {
        "real/a.bt",               // not absolute
        d + "/real/../real/a.bt",  // a ".." on the way
        d + "/./real/a.bt",        // a "."
        d + "//real/a.bt",         // an empty part
        d + "/real/",              // a folder
        d + "/link/a.bt",          // a linked folder on the way
        d + "/real/b.bt",          // a linked file
    };
    for (const std::string &path : cases) {
        SCOPED_TRACE(path);
        FileWatch w;
        file_watch_start(w);
        // A good path goes in first and gives quiet, so the loss of quiet below comes from the
        // refused path alone.
        ASSERT_EQ(file_watch_add(w, (d + "/real/a.bt").c_str()), 1);
        EXPECT_TRUE(file_watch_quiet(w));
        EXPECT_EQ(file_watch_add(w, path.c_str()), 0);
        EXPECT_FALSE(file_watch_quiet(w));
        // Even the path accepted a moment ago is refused now: one refusal spoils the whole watch,
        // since a partial one could report quiet for a file it does not cover.
        EXPECT_EQ(file_watch_add(w, (d + "/real/a.bt").c_str()), 0) << "until started again";
        file_watch_close(w);
    }
}

}  // namespace
