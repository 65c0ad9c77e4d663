/*
 * Tests how documents are named, saved, opened and replaced, mostly by running the menu commands
 * against scripted file dialogs and message boxes. A test loads sentences, queues the dialog steps
 * and box answers, and only then issues the command, because the command needs both while it runs.
 * Afterwards it compares the window title, the shared document and file-name state, and the files
 * on disk. Those files go into the fixture's own folder, and the file-name state is reset before
 * each fixture test so that nothing carries over from the one before.
 */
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
    } cases[] = {
        {"", 1, 1},        {"ABCDEFGH", 1, 1}, {"ABCDEFGHI", 1, -1},  {"dir/A.DIC", 1, -2},
        {"A.ABCD", 0, -3}, {"A.ABC", 0, 1},    {"my.dir/USER", 1, 1}, {"c:\\my.dir\\USER", 1, 1}};
    // Only the last part of a path is judged, after either kind of slash, so the dot in "my.dir"
    // is not taken for an extension. The name may have eight characters (-1 beyond that) and the
    // extension three (-3). With no_ext set, an extension of the allowed length is refused too
    // (-2).
    for (const Case &c : cases)
        EXPECT_EQ(check_dic_name(c.name, c.no_ext), c.result) << c.name;
    box_reset();
    box_set_echo(0);
    // 99 bytes is the longest title name accepted. One more is refused with a box and -1.
    EXPECT_EQ(set_tfname(std::string(99, 'n').c_str()), 1);
    EXPECT_EQ(set_tfname(std::string(100, 'n').c_str()), -1);
    EXPECT_EQ(std::string(box_last()->text), "set_tfname error");
    // A writable array, since strip_dir shortens the name in place. The folders here use both
    // kinds of slash.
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
    // Only a landing place for the window text. title() returns a copy, so a later call does not
    // change an earlier result.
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
    // The steps are queued before the command because the dialog is open only while the command
    // runs. The first step returns false until the dialog is there.
    ui_script({[] { return ui_file_dialog_open() == 1; },
               [out] { return ui_file_dialog_choose(out.c_str()) == 1; }});
    box_push_answer(box_answer_yes);  // create the new file
    handle_command(21, 0);
    // The name was chosen without an extension, so the save added ".ej" and the title shows the
    // full name.
    EXPECT_EQ(title(), "Zembrik/EJ - story.ej");
    EXPECT_EQ(file_names.ej_named, 1);
    EXPECT_EQ(doc_modified, 0);
    // Edit, then replace the document: the prompt's Cancel stops, No goes on.
    ASSERT_EQ(goto_sentence(2), 1);
    // Offset 2 is just after "A ", so the stored sentence becomes "A red book.", which is what the
    // reopened file has to show.
    caret(shell.source_pane, view.rows[1].soff + 2);
    ui_type(shell.source_pane, "red ");
    ASSERT_EQ(doc_modified, 1);
    box_push_answer(box_answer_cancel);
    // 0 tells the caller to stop. The document stays modified, which gives the save that follows
    // something to write.
    EXPECT_EQ(query_save(shell.main), 0);
    save_cmd();  // to the bilingual path, without a dialog
    EXPECT_EQ(doc_modified, 0);
    ASSERT_EQ(new_document(), 1);
    // An empty document still has one sentence, so the 2 expected after opening must come from the
    // file.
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
    // Opening a file drops the undo snapshot, which belonged to the document before it.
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
        int mode;  // of a file there before, -1 none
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
        // A chosen name without an extension gets ".ej", so "new" is looked for as "new.ej".
        std::string file = chosen + (std::strchr(c.name, '.') ? "" : ".ej");
        // Two cases may use the same name, and the file one of them wrote must not be there for
        // the next.
        std::remove(file.c_str());
        if (c.mode >= 0) {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the mode can turn the file read-only.
            std::ofstream(file) << "before";
            chmod(file.c_str(), (mode_t)c.mode);
        }
        box_reset();
        box_set_echo(0);
        box_push_answer(c.answer);
        // The last step ignores its result, since only a refused file leaves a dialog to cancel.
        ui_script({[] { return ui_file_dialog_open() == 1; },
                   [chosen] { return ui_file_dialog_choose(chosen.c_str()) == 1; },
                   [] {
                       ui_file_dialog_cancel();
                       return true;
                   }});
        handle_command(21, 0);
        // Exactly one box: a file that passes its question is saved without a second one.
        ASSERT_EQ(box_record_count(), 1);
        EXPECT_NE(std::string(box_record(0)->text).find(c.asked), std::string::npos)
            << box_record(0)->text;
        EXPECT_EQ(file_names.save_done, c.saved);
        struct stat st;
        // The file exists if it was there before or has been saved. A refused new name must not
        // leave even an empty file.
        EXPECT_EQ(stat(file.c_str(), &st) == 0, c.mode >= 0 || c.saved);
        std::ifstream in(file);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The old content survives exactly when there was a file and it was not saved over, as
        // with "old.ej" answered No and with "ro.ej".
        EXPECT_EQ(content == "before", c.mode >= 0 && !c.saved);
    }
}

TEST_F(FileCommandsTest, AFileThatCannotBeReadLeavesAnEmptyUntitledDocument)
{
    load({{"Kept?", ""}});
    // A folder opens but reads nothing, neither as a bilingual file nor as text.
    std::string bad = dir + "/bad.EJ";
    ASSERT_EQ(mkdir(bad.c_str(), 0700), 0);
    // One answer for each box that the failed attempts are expected to show.
    box_push_answer(box_answer_ok);
    box_push_answer(box_answer_ok);
    EXPECT_EQ(open_file_by_name(bad.c_str()), -1);
    EXPECT_EQ(title(), "Zembrik/EJ - 無題");
    // The sentence loaded before is gone as well: a failed open does not bring the former document
    // back.
    EXPECT_EQ(sentence_count, 1);
    EXPECT_EQ(stored_source(1), "");
    EXPECT_EQ(open_file_by_name((dir + "/missing.EJ").c_str()), -1);
}

// Binary mode keeps the line breaks as they are stored, so the callers can compare "\r\n" exactly.
// A file that cannot be opened gives an empty string.
std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Save as through the dialog, as each of its three file types: the source
// text, the translation text, and a bilingual file that opens again.  The
// dialog starts with the type chosen last.
TEST_F(FileCommandsTest, SaveAsWritesTheChosenFileType)
{
    load({{"A pen.", "ペン。"}, {"A book.", "本。"}});
    struct Case {
        int type;
        const char *file, *content;  // content "" for the bilingual file
        const char *title;           // the window's title afterwards
    } cases[] = {
        {1, "story.e", "A pen.\r\nA book.\r\n", "Zembrik/EJ - 無題"},
        {2, "story.j", "ペン。\r\n本。\r\n", "Zembrik/EJ - 無題"},
        {0, "story.ej", "", "Zembrik/EJ - story.ej"},
    };
    // Sets a known title, because the first two cases have to show that saving plain text leaves
    // it alone.
    set_window_text(shell.main, "Zembrik/EJ - 無題");
    // The type the next dialog should start with: 0 at first, then the type of the case before.
    int before = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Static, so the dialog step can use them without a capture. The -1 makes the check fail
        // if the dialog never opened.
        static int started_with, chosen_type;
        started_with = -1;
        chosen_type = c.type;
        // The same bare name each time, so the chosen type alone decides between ".e", ".j" and
        // ".ej".
        std::string out = dir + "/story";
        ui_script({[] { return ui_file_dialog_open() == 1; },
                   [] {
                       started_with = ui_file_dialog_type();
                       return ui_file_dialog_choose_type(chosen_type) == 1;
                   },
                   [out] { return ui_file_dialog_choose(out.c_str()) == 1; }},
                  "save as");
        box_push_answer(box_answer_yes);  // create the new file
        // Set by hand, as nothing was edited, so that the check for 0 below proves the save
        // cleared it.
        doc_modified = 1;
        EXPECT_EQ(handle_command(21, 0), 0);
        EXPECT_STREQ(ui_script_failure(), "");
        EXPECT_EQ(started_with, before);
        before = c.type;
        EXPECT_EQ(file_names.save_done, 1);
        EXPECT_EQ(doc_modified, 0);
        EXPECT_EQ(title(), c.title);
        std::string written = file_text(dir + "/" + c.file);
        // The text types are compared whole. The bilingual file is known only by the 17-character
        // mark at offset 5, and its sentences are checked by opening it again below.
        if (c.content[0])
            EXPECT_EQ(written, c.content);
        else
            EXPECT_EQ(written.substr(5, 17), "QUELM2-FILE-PC-EJ");
    }
    EXPECT_EQ(file_names.ej_named, 1);
    // Empties the document first, so the two sentences found afterwards can only have come from
    // the file.
    ASSERT_EQ(new_document(), 1);
    ASSERT_EQ(open_file_by_name((dir + "/story.ej").c_str()), 1);
    EXPECT_EQ(sentence_count, 2);
    EXPECT_EQ(stored_source(2), "A book.");
    EXPECT_EQ(stored_target(2), "本。");
}

// The open dialog starts with the file type chosen last.
TEST_F(FileCommandsTest, OpenRemembersTheChosenFileType)
{
    std::string text = dir + "/note.txt";
    std::ofstream(text) << "One line.\n";
    static int started[2];
    // The first round finds type 0 and picks 2, and the second must then start with 2.
    for (int round = 0; round < 2; ++round) {
        ui_script({[round] {
                       if (ui_file_dialog_open() != 1)
                           return false;
                       started[round] = ui_file_dialog_type();
                       return ui_file_dialog_choose_type(2) == 1;
                   },
                   [text] { return ui_file_dialog_choose(text.c_str()) == 1; }},
                  "open");
        handle_command(19, 0);
        EXPECT_STREQ(ui_script_failure(), "");
    }
    EXPECT_EQ(started[0], 0);
    EXPECT_EQ(started[1], 2);
    // The remembered filter counts from 1, so type 2 is kept as 3.
    EXPECT_EQ(file_names.open_filter, 3);
    EXPECT_EQ(stored_source(1), "One line.");
}

// The save prompt's question, as the editor's boxes break their lines.
TEST_F(FileCommandsTest, TheSavePromptAsksInItsOwnWords)
{
    load({{"A pen.", ""}});
    doc_modified = 1;
    box_push_answer(box_answer_no);
    // No returns 1, so the caller goes on without saving, where Cancel returns 0.
    EXPECT_EQ(query_save(shell.main), 1);
    ASSERT_NE(box_last(), nullptr);
    EXPECT_STREQ(box_last()->caption, "Zembrik/EJ");
    EXPECT_STREQ(box_last()->text, "データが修正されています。\r\r\n保存しますか？");
    EXPECT_EQ(box_last()->kind, box_yes_no_cancel);
}

}  // namespace
