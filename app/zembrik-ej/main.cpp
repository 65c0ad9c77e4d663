// zembrik-ej: the translation server.  Arguments: --headless to run
// without windows, then "/MODE=SERVER" or a file to open after start-up.
// The program joins the application and the dictionary editor.
#include "app/menu_toolbar.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/shell_services.h"
#include "dicteditor/dicedit_dialog.h"
#include "dicteditor/edit_text.h"
#include "dicteditor/entry_frame.h"
#include "dicteditor/yakugo_list.h"
#include "engine/lifecycle.h"

namespace {

// The translation-word support starts on the engine directory of the
// settings file, which the engine has read by then.
int init_yakugo() { return InitYakugo(engine_state.engine_dir); }
void term_yakugo() { TermYakugo(); }

void open_dictionary_editor(int owner, const char *headword)
{
    dicedit_set_paths(settings.dic1, yakugo_management_path());
    show_dicedit_dialog(owner, headword);
}

} // namespace

int main(int argc, char **argv)
{
    shell_services.init_yakugo = init_yakugo;
    shell_services.term_yakugo = term_yakugo;
    shell_services.open_dictionary_editor = open_dictionary_editor;
    dictionary_editor_calls = {AddNonTranslationWord, GetYakugoList, ClearYakugoList, GetCpname,
                               GetYakugoConjugation,  LearnYakugo,   SelectYakugoAdd};
    dicedit_help_hook = show_help_context;
    return shell_main(argc, argv);
}
