// The dictionary checks, against dictionaries built from small sources by
// our own builder: a name dictionary (JEIDIC, found through the settings
// file's KEJ) and user dictionaries with a phrase and an abbreviation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/fstruct.h"
#include "core/symbols.h"
#include "cut_support.h"
#include "lexicon/db/dic_file.h"
#include "platform/folders.h"
#include "platform/profile.h"

namespace {

// Both paths come from macros set by the build, and the builder program must exist before these
// tests run.
const std::string tool = std::string(ZK_BINARY_DIR) + "/tools/zembrik-dictbuild/zembrik-dictbuild";
const std::string fixtures = std::string(ZK_FIXTURES_DIR) + "/cutter/";

// Runs the builder through the shell and returns the path of the dictionary without an extension,
// the form in which user dictionaries are named to the cutter. The paths are not quoted, so dir
// must hold no blanks or shell signs.
std::string build(const std::string &dir, const char *source, const char *base)
{
    std::string out = dir + "/" + base;
    std::string cmd =
        tool + " --date 1700000000 --out " + out + " " + fixtures + source + " 2> " + out + ".log";
    if (std::system(cmd.c_str()) != 0) {
        std::ifstream log(out + ".log");
        std::string why((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        // Records the failure with the builder's own messages but does not stop, so the path is
        // still returned and the cuts that need the dictionary fail after it.
        ADD_FAILURE() << source << ": " << why;
    }
    return out;
}

// dir holds the dictionaries and config is the settings folder. phrase and abbrev are full paths,
// while JEIDIC needs none, as it is found by its name in the folder given by KEJ.
struct Dictionaries {
    std::string dir, config, phrase, abbrev;
};

// Builds everything at the first call and keeps it for the whole run; a non-empty dir shows that
// this is done. Symbols and pools are also set up here, so a test has to come through this
// function before it cuts.
const Dictionaries &dictionaries()
{
    static Dictionaries d;
    if (d.dir.empty()) {
        d.dir = own_dir("dics");
        d.config = own_dir("config");
        build(d.dir, "names.src", "JEIDIC");
        d.phrase = build(d.dir, "user_phrase.src", "uphrase");
        d.abbrev = build(d.dir, "user_abbrev.src", "uabbrev");
        // The engine's symbols and pools as the engine's start leaves them.
        sym_init_preset();
        fs_pools_clear();
        // Must follow the clearing, because the marks hold the fill levels to which the pools are
        // later reset.
        pool_marks_save(&pool_marks);
    }
    return d;
}

enum Jei { NO_JEI, JEI };

// Unlike cut_text, this leaves the settings folder and the user dictionaries as they are, so the
// caller chooses them first. Layout is not compared, only the texts.
std::vector<std::string> dic_texts(const std::string &text)
{
    std::vector<std::string> out;
    for (const Piece &p : cut_stream_text(text, 40, 0).pieces)
        out.push_back(p.text);
    return out;
}

// Opens JEIDIC through the settings (or not) and the given user dictionary.
void use_dictionaries(Jei jei, const std::string &user1)
{
    const Dictionaries &d = dictionaries();
    setenv("XDG_CONFIG_HOME", d.config.c_str(), 1);
    // "DEFAULT" stands for the folder set with sentcut_set_default_dir. While none is set, no
    // JEIDIC is found.
    std::string kej = jei == JEI ? d.dir + "/" : "DEFAULT";
    // A failed ASSERT leaves only this helper and the calling test runs on, so a wrong cut may
    // follow this message.
    ASSERT_EQ(profile_write_string("ZEMBRIK/EJ", "KEJ", kej.c_str(), "zembrej.ini"), 1);
    // There are three places for user dictionaries. An empty path in the first, as in the rows
    // with user 0, leaves the cutter without one.
    const char *paths[3] = {user1.c_str(), nullptr, nullptr};
    sentcut_set_user_dics(paths);
}

struct DicCase {
    const char *name;
    Jei jei;
    int user;  // 0 none, 1 the phrase dictionary, 2 the abbreviation dictionary
    const char *input;
    std::vector<std::string> texts;
};

// The second line can open with a list marker or with an initial. The break is joined when JEIDIC
// knows the name, and it ends a piece when no dictionary is open.
const char *const lincoln = "The speech was given by the sixteenth president,\nA. Lincoln gave it "
                            "in the year of the war here.\n\n";

// Several inputs appear twice with different dictionaries, so that only the dictionary can explain
// the result: "John F. Kennedy spoke." is one piece with JEIDIC and two without. In the hyphen
// rows a known whole word loses the hyphen, as in "inter-" and "national", while "Washing-ton"
// keeps it.
const DicCase dic_cases[] = {
    {"phrase in a user dictionary",
     NO_JEI,
     1,
     "He works at Univ. Tokyo now.",
     {"He works at Univ. Tokyo now."}},
    {"abbreviation alone is too short",
     NO_JEI,
     2,
     "He works at Univ. Tokyo now.",
     {"He works at Univ.", "Tokyo now."}},
    {"phrase only in JEIDIC",
     JEI,
     0,
     "He works at Univ. Tokyo now.",
     {"He works at Univ.", "Tokyo now."}},
    {"initial after a name", JEI, 0, "John F. Kennedy spoke.", {"John F. Kennedy spoke."}},
    {"initial without dictionaries",
     NO_JEI,
     0,
     "John F. Kennedy spoke.",
     {"John F.", "Kennedy spoke."}},
    {"initial after a user name", NO_JEI, 1, "Mary J. Blige sang.", {"Mary J. Blige sang."}},
    {"two initials before a name", NO_JEI, 0, "J. R. Smith wrote it.", {"J. R. Smith wrote it."}},
    {"three initials before a name",
     NO_JEI,
     0,
     "We met A. J. K. Brown there.",
     {"We met A. J. K. Brown there."}},
    {"a letter after a word ends the sentence",
     NO_JEI,
     0,
     "He got an A. Brown got a B.",
     {"He got an A.", "Brown got a B."}},
    {"a person in a user dictionary", NO_JEI, 1, "Doc H. Brown spoke.", {"Doc H. Brown spoke."}},
    {"an initial after a verb",
     NO_JEI,
     0,
     "I met J. Brown yesterday.",
     {"I met J. Brown yesterday."}},
    {"an initial after a preposition",
     NO_JEI,
     0,
     "We spoke with K. Tanaka today.",
     {"We spoke with K. Tanaka today."}},
    {"a letter a word after a determiner ends the sentence",
     NO_JEI,
     0,
     "She got a straight A. Brown got a C.",
     {"She got a straight A.", "Brown got a C."}},
    {"a user name is capitalised",
     NO_JEI,
     1,
     "The boss J. Smith came.",
     {"The boss J.", "Smith came."}},
    {"a JEIDIC name is a proper noun",
     JEI,
     0,
     "Chef R. Smith cooked.",
     {"Chef R.", "Smith cooked."}},
    {"a JEIDIC name is a person", JEI, 0, "Tokyo K. Smith spoke.", {"Tokyo K.", "Smith spoke."}},
    {"name initial is no list marker",
     JEI,
     0,
     lincoln,
     {"The speech was given by the sixteenth president, A. Lincoln gave it in the year of the war "
      "here."}},
    {"letter marker without the name",
     NO_JEI,
     0,
     lincoln,
     {"The speech was given by the sixteenth president,",
      "A. Lincoln gave it in the year of the war here."}},
    {"hyphen joins a known word",
     JEI,
     0,
     "The committee discussed the proposal for a long inter-\nnational meeting of all the members "
     "today.\n\n",
     {"The committee discussed the proposal for a long international meeting of all the members "
      "today."}},
    {"lower-case form is known",
     JEI,
     0,
     "The committee discussed the proposal to visit Pa-\nris with all the members of the board "
     "today.\n\n",
     {"The committee discussed the proposal to visit Paris with all the members of the board "
      "today."}},
    {"capitalised form is known",
     JEI,
     0,
     "The committee discussed the proposal to visit PA-\nRIS with all the members of the board "
     "today.\n\n",
     {"The committee discussed the proposal to visit PARIS with all the members of the board "
      "today."}},
    {"a shorter headword is no match",
     JEI,
     0,
     "The committee discussed the proposal to visit Washing-\nton with all the members of the "
     "board today.\n\n",
     {"The committee discussed the proposal to visit Washing-ton with all the members of the board "
      "today."}},
};

class DictionaryChecks : public ::testing::TestWithParam<DicCase> {};

TEST_P(DictionaryChecks, Cuts)
{
    const DicCase &c = GetParam();
    const Dictionaries &d = dictionaries();
    // The dictionaries are chosen anew for each row, so the rows can run alone or in any order.
    use_dictionaries(c.jei, c.user == 1 ? d.phrase : c.user == 2 ? d.abbrev : "");
    EXPECT_EQ(dic_texts(c.input), c.texts);
}

INSTANTIATE_TEST_SUITE_P(Table, DictionaryChecks, ::testing::ValuesIn(dic_cases), CaseName());

// The dictionaries the build makes in the engine directory (JEKDIC and
// JEIDIC from the free lexicons), found through KEJ.
void use_built_dictionaries(bool on)
{
    const Dictionaries &d = dictionaries();
    setenv("XDG_CONFIG_HOME", d.config.c_str(), 1);
    std::string kej = on ? std::string(ZK_ENGINE_DIR_DEFAULT) + "/" : "DEFAULT";
    ASSERT_EQ(profile_write_string("ZEMBRIK/EJ", "KEJ", kej.c_str(), "zembrej.ini"), 1);
    // Three empty places, so that no user dictionary of an earlier test takes part.
    const char *none[3] = {nullptr, nullptr, nullptr};
    sentcut_set_user_dics(none);
}

TEST(DictionaryChecks, TheBuiltDictionariesKnowGivenNames)
{
    struct Case {
        const char *input;
        // The texts expected with the built dictionaries and without them. Rows where both are
        // equal show that these dictionaries must not change the cut.
        std::vector<std::string> with, without;
    } cases[] = {
        {"John F. Kennedy spoke.", {"John F. Kennedy spoke."}, {"John F.", "Kennedy spoke."}},
        {"Mary J. Blige sang.", {"Mary J. Blige sang."}, {"Mary J.", "Blige sang."}},
        {"Mr. Smith came.", {"Mr. Smith came."}, {"Mr. Smith came."}},
        // Only the user dictionaries are asked for a phrase with a period.
        {"He works at Univ. Tokyo now.",
         {"He works at Univ.", "Tokyo now."},
         {"He works at Univ.", "Tokyo now."}},
        // A word that is no given name keeps the cut.
        {"Kettle F. Kennedy spoke.",
         {"Kettle F.", "Kennedy spoke."},
         {"Kettle F.", "Kennedy spoke."}},
    };
    for (const Case &c : cases) {
        // Switching on and off within a row also checks that a new KEJ takes effect at the next
        // cut.
        use_built_dictionaries(true);
        EXPECT_EQ(dic_texts(c.input), c.with) << c.input;
        use_built_dictionaries(false);
        EXPECT_EQ(dic_texts(c.input), c.without) << c.input;
    }
}

TEST(DictionaryChecks, PoolsAreResetOnlyForACandidate)
{
    // Comes first because it leads to dictionaries(), which saves the marks read in the next line.
    use_dictionaries(JEI, "");
    int32_t marked = pool_marks.value_fill;
    // Moves the fill away from its mark, so that a reset becomes visible as a drop of 5.
    value_pool.fill = marked + 5;  // left by someone else
    EXPECT_EQ(dic_texts("Xavier Q. Smith spoke."),
              (std::vector<std::string>{"Xavier Q.", "Smith spoke."}));
    // The sentence was cut after "Q.", and the pool was not touched on the way.
    EXPECT_EQ(value_pool.fill, marked + 5);
    // Only the effect on the pool matters here. The reset also takes back the 5 added above, which
    // leaves the pool as other tests expect it.
    dic_texts("John F. Kennedy spoke.");
    EXPECT_EQ(value_pool.fill, marked);
}

// The texts of a text cut from memory only.
std::vector<std::string> memory_texts(const std::string &text)
{
    // collect_piece only appends, so the pieces of the last cut must go first.
    collected() = {};
    sentcut_set_sink(collect_piece);
    EXPECT_GE(sentcut_text(text.data(), text.size(), 0, 40), 0);
    std::vector<std::string> out;
    for (const Piece &p : collected().pieces)
        out.push_back(p.text);
    return out;
}

// The cutter keeps the settings file's KEJ between cuts: a replaced file, a
// file changed in place and a removed file are each seen by the next cut,
// of a stream or of a text in memory.
TEST(DictionaryChecks, EachCutSeesTheSettingsFileAsItIsNow)
{
    const char *const kennedy = "John F. Kennedy spoke.";
    const std::vector<std::string> one{kennedy}, two{"John F.", "Kennedy spoke."};
    // dic_texts cuts from the stream first, so its cut from memory would meet a change already
    // noticed. memory_texts makes the cut from memory the first one after each change.
    for (auto cut_texts : {dic_texts, memory_texts}) {
        use_dictionaries(JEI, "");
        EXPECT_EQ(cut_texts(kennedy), one);
        char path[folder_path_capacity];
        ASSERT_EQ(config_file_path("zembrej.ini", path, sizeof path), 1);
        {
            std::ofstream f(path);  // the same file, cut to nothing and written again
            f << "[ZEMBRIK/EJ]\nKEJ=DEFAULT\n";
            // The flush brings a write error to light before the check, and the end of the block
            // closes the file before anything reads it.
            f.flush();
            ASSERT_TRUE(f.good());
        }
        // 7 is the length of "DEFAULT"; with no buffer given the call just returns it. This shows
        // that the new file can be read, so a wrong cut in the next line is due to the cutter.
        ASSERT_EQ(profile_get_string("ZEMBRIK/EJ", "KEJ", "", nullptr, 0, "zembrej.ini"), 7);
        EXPECT_EQ(cut_texts(kennedy), two) << "changed in place";
        use_dictionaries(JEI, "");
        EXPECT_EQ(cut_texts(kennedy), one) << "replaced";
        ASSERT_EQ(std::remove(path), 0);
        EXPECT_EQ(cut_texts(kennedy), two) << "removed";
        // Writes the settings file again after its removal, so the next cut must find the names
        // once more.
        use_dictionaries(JEI, "");
        EXPECT_EQ(cut_texts(kennedy), one) << "written again";
    }
}

// The cutter keeps JEKDIC and JEIDIC open between cuts: a dictionary
// rebuilt, removed or closed behind its back is seen as it is now by the
// next cut, and one folder after another leaves no handle behind.
TEST(DictionaryChecks, EachCutSeesTheNameDictionaryAsItIsNow)
{
    const char *const kennedy = "John F. Kennedy spoke.";
    const std::vector<std::string> one{kennedy}, two{"John F.", "Kennedy spoke."};
    const Dictionaries &d = dictionaries();
    // A folder of its own, because the dictionary in it is rebuilt and removed, which must not
    // touch the shared one.
    std::string dir = own_dir("kept");
    setenv("XDG_CONFIG_HOME", d.config.c_str(), 1);
    ASSERT_EQ(profile_write_string("ZEMBRIK/EJ", "KEJ", (dir + "/").c_str(), "zembrej.ini"), 1);
    sentcut_set_user_dics(nullptr);
    build(dir, "names.src", "JEIDIC");
    EXPECT_EQ(dic_texts(kennedy), one);
    // Builds a source without the names under the same path, so the cutter cannot tell the change
    // from the name of the file.
    build(dir, "user_abbrev.src", "JEIDIC");
    EXPECT_EQ(dic_texts(kennedy), two) << "rebuilt without the names";
    build(dir, "names.src", "JEIDIC");
    EXPECT_EQ(dic_texts(kennedy), one) << "rebuilt with them";
    // Closes the handles the cutter still holds, and the next cut has to open the dictionary
    // again.
    dic_reset();
    EXPECT_EQ(dic_texts(kennedy), one) << "every handle closed";
    // A dictionary consists of two files, and both are removed.
    ASSERT_EQ(std::remove((dir + "/JEIDIC.bt").c_str()), 0);
    ASSERT_EQ(std::remove((dir + "/JEIDIC.dt").c_str()), 0);
    EXPECT_EQ(dic_texts(kennedy), two) << "removed";
    build(dir, "names.src", "JEIDIC");
    // Each round cuts with two settings of KEJ. With twice as many rounds as there are handles, a
    // handle left open at each change would use them up before the loop ends.
    for (int i = 0; i < 2 * dic_max_handles; ++i) {
        // Odd rounds use the shared folder, which knows the name, and even rounds use "DEFAULT",
        // which finds no dictionary.
        use_dictionaries(i % 2 ? JEI : NO_JEI, "");
        EXPECT_EQ(dic_texts(kennedy), i % 2 ? one : two) << "cut " << i;
        ASSERT_EQ(profile_write_string("ZEMBRIK/EJ", "KEJ", (dir + "/").c_str(), "zembrej.ini"), 1);
        EXPECT_EQ(dic_texts(kennedy), one) << "cut " << i << " in the other folder";
    }
}

// The engine directory a program names relative to where it stands is the
// same folder for every later cut, wherever the program goes meanwhile.
TEST(DictionaryChecks, ARelativeDefaultFolderIsTheOneNamedAtTheCall)
{
    const char *const kennedy = "John F. Kennedy spoke.";
    const std::vector<std::string> one{kennedy}, two{"John F.", "Kennedy spoke."};
    std::string dir = own_dir("relative");
    build(dir, "names.src", "JEIDIC");
    char start[4096];
    // The working folder belongs to the whole process, so it is kept here and put back at the end.
    ASSERT_NE(getcwd(start, sizeof start), nullptr);
    ASSERT_EQ(chdir("/tmp"), 0);
    // Writes "DEFAULT" as KEJ, without which the default folder would not be asked.
    use_dictionaries(NO_JEI, "");
    // own_dir makes its folders in /tmp, so the path without "/tmp/" is a relative name that is
    // right from there.
    sentcut_set_default_dir(dir.c_str() + std::strlen("/tmp/"));
    EXPECT_EQ(dic_texts(kennedy), one);
    // From the root the relative name would lead nowhere, so the next cut succeeds only if the
    // folder was settled at the call.
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(dic_texts(kennedy), one) << "after a change of folder";
    // Takes the default folder away again, since the tests that write "DEFAULT" count on there
    // being none.
    sentcut_set_default_dir(nullptr);
    EXPECT_EQ(dic_texts(kennedy), two) << "no default folder";
    ASSERT_EQ(chdir(start), 0);
}

}  // namespace
