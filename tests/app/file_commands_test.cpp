#include "app/file_commands.h"

#include "app/commands.h"
#include "editor_fixture.h"

#include <sys/stat.h>

namespace {

TEST(FileNamesTest, DictionaryNamesAndTitleNames)
{
    struct Case {
        const char *name;
        int no_ext, result;
    } cases[] = {{"", 1, 1},          {"ABCDEFGH", 1, 1},      {"ABCDEFGHI", 1, -1},
                 {"dir/A.DIC", 1, -2}, {"A.ABCD", 0, -3},      {"A.ABC", 0, 1},
                 {"my.dir/USER", 1, 1}, {"c:\\my.dir\\USER", 1, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(check_dic_name(c.name, c.no_ext), c.result) << c.name;
    box_reset();
    box_set_echo(0);
    EXPECT_EQ(set_tfname(std::string(99, 'n').c_str()), 1);
    EXPECT_EQ(set_tfname(std::string(100, 'n').c_str()), -1);
    EXPECT_EQ(std::string(box_last()->text), "set_tfname error");
    char path[] = "a/b\\c.EJ";
    strip_dir(path);
    EXPECT_STREQ(path, "c.EJ");
    file_names_reset();
    EXPECT_STREQ(get_tfname(), "無題");
}

class FileCommandsTest : public EditorTest {
  protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        file_names_reset();
    }
    static char title_buf[300];
    static std::string title()
    {
        get_window_text(shell.main, title_buf, sizeof title_buf);
        return title_buf;
    }
};
char FileCommandsTest::title_buf[300];

TEST_F(FileCommandsTest, SaveAsThenOpenThroughTheDialogs)
{
    load({{"A pen.", "ペン。"}, {"A book.", "本。"}});
    std::string out = dir + "/story";
    ui_script({[] { return ui_file_dialog_open() == 1; },
               [out] { return ui_file_dialog_choose(out.c_str()) == 1; }});
    handle_command(21, 0);
    EXPECT_EQ(title(), "Zembrik/EJ - story.ej");
    EXPECT_EQ(file_names.ej_named, 1);
    EXPECT_EQ(doc_modified, 0);
    // Edit, then replace the document: the prompt's Cancel stops, No goes on.
    ASSERT_EQ(goto_sentence(2), 1);
    caret(shell.source_pane, view.rows[1].soff + 2);
    ui_type(shell.source_pane, "red ");
    ASSERT_EQ(doc_modified, 1);
    box_push_answer(box_answer_cancel);
    EXPECT_EQ(query_save(shell.main), 0);
    save_cmd(); // to the bilingual path, without a dialog
    EXPECT_EQ(doc_modified, 0);
    ASSERT_EQ(new_document(), 1);
    EXPECT_EQ(sentence_count, 1);
    std::string file = out + ".ej";
    ui_script({[] { return ui_file_dialog_open() == 1; },
               [file] { return ui_file_dialog_choose(file.c_str()) == 1; }});
    handle_command(19, 0);
    EXPECT_EQ(sentence_count, 2);
    EXPECT_EQ(stored_source(2), "A red book.");
    EXPECT_EQ(stored_target(1), "ペン。");
    EXPECT_EQ(std::string(get_tfname()), "story.ej");
    EXPECT_EQ(view.view_rows, 2);
    EXPECT_EQ(doc_modified, 0);
    EXPECT_EQ(undo_valid, 0);
}

TEST_F(FileCommandsTest, AFileThatCannotBeReadLeavesAnEmptyUntitledDocument)
{
    load({{"Kept?", ""}});
    // A folder opens but reads nothing, neither as a bilingual file nor as text.
    std::string bad = dir + "/bad.EJ";
    ASSERT_EQ(mkdir(bad.c_str(), 0700), 0);
    box_push_answer(box_answer_ok);
    box_push_answer(box_answer_ok);
    EXPECT_EQ(open_file_by_name(bad.c_str()), -1);
    EXPECT_EQ(title(), "Zembrik/EJ - 無題");
    EXPECT_EQ(sentence_count, 1);
    EXPECT_EQ(stored_source(1), "");
    EXPECT_EQ(open_file_by_name((dir + "/missing.EJ").c_str()), -1);
}

} // namespace
