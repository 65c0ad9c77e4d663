#include "app/file_commands.h"

#include "app/commands.h"
#include "editor_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>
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
    box_push_answer(box_answer_yes); // create the new file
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

// The save dialog's checks on the chosen file: a new file only after Yes,
// an existing one replaced only after Yes, a read-only one refused; a
// refusal goes back to the dialog, which is then cancelled.
TEST_F(FileCommandsTest, SaveAsAsksBeforeCreatingOrReplacingAndRefusesReadOnlyFiles)
{
    load({{"A pen.", "ペン。"}});
    struct Case {
        const char *name;
        int mode; // of a file there before, -1 none
        int answer;
        const char *asked;
        int saved;
    } cases[] = {
        {"new", -1, box_answer_no, "このファイルは存在しません。\n作成しますか？", 0},
        {"new", -1, box_answer_yes, "このファイルは存在しません。\n作成しますか？", 1},
        {"old.ej", 0644, box_answer_no, "このファイルは既に存在します。\n上書きしますか？", 0},
        {"old.ej", 0644, box_answer_yes, "このファイルは既に存在します。\n上書きしますか？", 1},
        {"ro.ej", 0444, box_answer_ok, "このファイルは読み取り専用です。", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.answer));
        std::string chosen = dir + "/" + c.name;
        std::string file = chosen + (std::strchr(c.name, '.') ? "" : ".ej");
        std::remove(file.c_str());
        if (c.mode >= 0) {
            std::ofstream(file) << "before";
            chmod(file.c_str(), (mode_t)c.mode);
        }
        box_reset();
        box_set_echo(0);
        box_push_answer(c.answer);
        ui_script({[] { return ui_file_dialog_open() == 1; },
                   [chosen] { return ui_file_dialog_choose(chosen.c_str()) == 1; },
                   [] {
                       ui_file_dialog_cancel();
                       return true;
                   }});
        handle_command(21, 0);
        ASSERT_EQ(box_record_count(), 1);
        EXPECT_NE(std::string(box_record(0)->text).find(c.asked), std::string::npos)
            << box_record(0)->text;
        EXPECT_EQ(file_names.save_done, c.saved);
        struct stat st;
        EXPECT_EQ(stat(file.c_str(), &st) == 0, c.mode >= 0 || c.saved);
        std::ifstream in(file);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content == "before", c.mode >= 0 && !c.saved);
    }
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
