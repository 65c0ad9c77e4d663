// zembrik-dict add and the editor write the same entries: a word the tool
// added opens in the editor's dialog of its part of speech without a
// warning, showing what the tool chose, and a word registered in the editor
// is listed by the tool as it lists its own.
#include "editor_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "platform/text_convert.h"

namespace {

const std::string dict_tool = std::string(ZK_BINARY_DIR) + "/tools/zembrik-dict/zembrik-dict";

// Runs the tool with UTF-8 arguments; its standard output and error.
std::string run_tool(const std::string &args, int *status)
{
    std::string cmd = dict_tool + " " + args + " 2>&1";
    std::FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    int st = pclose(p);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// A Shift-JIS text of the test as UTF-8, for the command line.
std::string u8(const char *sjis) { return sjis_to_utf8_lossy(sjis); }

class DictTool : public EditorTest {};

struct Added {
    const char *args;  // options before the dictionary
    const char *english, *japanese;
    int dialog, yakugo_edit;
    int checked[3];  // radios the dialog must show checked
    int form_edit;   // a form edit and what it must show (0 none)
    const char *form;
};

const Added added[] = {
    {"", "zorblet", "ゾル", 910, 216, {231, 252, 0}, 241, "zorblets"},
    {"--pos=verb", "snib", "閉める", 920, 321, {352, 362, 0}, 346, "snibbed"},
    {"--pos=verb --class=godan",
     "frobnicate",
     "いじる",
     920,
     321,
     {352, 361, 0},
     342,
     "frobnicates"},
    {"--pos=adj", "glarpy", "眩しい", 930, 421, {441, 451, 0}, 0, nullptr},
    {"--pos=adj --class=no", "snazzic", "静かだ", 930, 421, {452, 482, 0}, 0, nullptr},
    {"--pos=adv", "blorply", "ゆっくり", 940, 521, {0, 0, 0}, 0, nullptr},
};

TEST_F(DictTool, AWordAddWroteOpensInTheEditorWithoutAWarning)
{
    for (const Added &a : added) {
        SCOPED_TRACE(a.english);
        int status = -1;
        std::string out = run_tool(std::string("add ") + a.args + " '" + dic1 + "' " + a.english +
                                       " " + u8(a.japanese),
                                   &status);
        ASSERT_EQ(status, 0) << out;
        box_reset();
        box_set_echo(0);
        // A warning would wait for its answer: these take it, and the count
        // of boxes below tells.
        for (int i = 0; i < 3; ++i)
            box_push_answer(box_answer_ok);
        static std::string yakugo, form;
        static int checked[3];
        static const Added *now;
        now = &a;
        ui_script({
            wait_for(900),
            type_into(900, 111, a.english),
            press(900, 151),
            wait_for(a.dialog),
            read_back([] {
                yakugo = text_of(now->dialog, now->yakugo_edit);
                form = now->form_edit ? text_of(now->dialog, now->form_edit) : "";
                for (int i = 0; i < 3; ++i)
                    checked[i] = now->checked[i]
                                     ? is_dlg_button_checked(find_dialog_window(now->dialog),
                                                             now->checked[i])
                                     : 1;
            }),
            press(a.dialog, id_cancel),
            wait_closed(a.dialog),
            press(900, id_cancel),
        });
        show_dicedit_dialog(0, nullptr);
        ASSERT_EQ(ui_script_position(), ui_script_length());
        EXPECT_EQ(box_record_count(), 0) << (box_last() ? u8(box_last()->text) : "");
        EXPECT_EQ(yakugo, a.japanese);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(checked[i], 1) << "radio " << a.checked[i];
        if (a.form) {
            EXPECT_EQ(form, a.form);
        }
    }
}

// A field list as text: each node's element texts, its children in braces.
std::string dump(const DicData *list)
{
    std::string out;
    for (const DicData *d = list; d; d = d->next) {
        if (d->flags & dd_deleted)
            continue;
        for (const DicDataElt *e = d->elt; e; e = e->next)
            out += e->type == dde_string && e->value.text ? e->value.text : "#";
        if (d->bl_type)
            out += ":" + std::to_string(d->bl_type);
        if (d->child)
            out += "{" + dump(d->child) + "}";
        out += " ";
    }
    return out;
}

// The fields of every sense of a key, one line each, in ring order.
std::string sense_fields(const std::string &dic, const char *key)
{
    DicHandle *h = D_Open(dic.c_str(), "r", nullptr);
    EXPECT_NE(h, nullptr);
    Entry *ring = nullptr;
    int found = 0;
    EXPECT_GE(path_read(h, key, &ring, &found), 0);
    D_Close(h);
    std::string out;
    for (Entry *e = ring ? ring->next : nullptr; e && e != ring; e = e->next)
        for (Path *p = e->paths->next; p != e->paths; p = p->next) {
            out += dump(p->fields);
            for (Gpath *g = p->gpaths->next; g != p->gpaths; g = g->next)
                out += std::string("| ") + g->text + " " + dump(g->fields);
            out += "\n";
        }
    if (ring)
        entry_list_free(ring);
    pathread_free_strings();
    return out;
}

TEST_F(DictTool, AWordTheEditorRegisteredIsListedAsTheSameEntry)
{
    ui_script({
        wait_for(900),
        type_into(900, 111, "plome"),
        press(900, 122),
        press(900, 150),
        wait_for(920),
        type_into(920, 321, "勉強する"),
        press(920, 390),
        press(920, 390),
        wait_closed(920),
        press(900, id_cancel),
    });
    show_dicedit_dialog(0, nullptr);
    ASSERT_EQ(ui_script_position(), ui_script_length());
    int status = -1;
    EXPECT_EQ(run_tool("lookup '" + dic1 + "' plome", &status), u8("plome (verb): 勉強する\n"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run_tool("lookup '" + dic1 + "' plomed", &status), u8("plome (verb): 勉強する\n"));

    // The same word added by the tool to a dictionary of its own is the
    // same entry, field for field.
    std::string other = dir + "/USER2";
    std::string out = run_tool("add --pos=verb '" + other + "' plome " + u8("勉強する"), &status);
    ASSERT_EQ(status, 0) << out;
    std::string editor = sense_fields(dic1, "eplome");
    EXPECT_FALSE(editor.empty());
    EXPECT_EQ(sense_fields(other, "eplome"), editor);
}

}  // namespace
