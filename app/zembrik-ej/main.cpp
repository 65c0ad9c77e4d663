// zembrik-ej: the translation server.  Arguments: --headless to run
// without windows, --verbose for the status lines, then "/MODE=SERVER" or a
// file to open after start-up.  The program joins the application and the
// dictionary editor.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/menu_toolbar.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/shell_services.h"
#include "dicteditor/dicedit_dialog.h"
#include "dicteditor/edit_text.h"
#include "dicteditor/entry_frame.h"
#include "dicteditor/yakugo_list.h"
#include "engine/lifecycle.h"
#include "tools/cli/cli_options.h"

namespace {

enum OptionIndex { OPT_HEADLESS, OPT_VERBOSE };

const CliUsage usage = {
    "zembrik-ej",
    "[--headless] [--verbose] [/MODE=SERVER | FILE]",
    "The translation server: translates the English texts its clients\n"
    "(zembrik-client) send, and, with a window, edits bilingual documents.  FILE\n"
    "(a bilingual, English or Japanese text file) is opened after the start.",
    {
        {"headless", 0, nullptr, "run without windows (also when no display is found)"},
        {"verbose", 0, nullptr, "show the status lines on standard error"},
    },
    "The settings file is DORUVURO.INI in $XDG_CONFIG_HOME/zembrik (else\n"
    "~/.config/zembrik); the first start writes it, its KEJ naming the engine\n"
    "directory of the data folder (PREFIX/share/zembrik/engine).\n"
    "SIGTERM and SIGINT end the server the normal way.\n"
    "\n"
    "Exit status: 0 ended normally; 1 the start failed (the reason on standard\n"
    "error); 2 bad usage.\n",
};

// 1 when the command line is good; otherwise the exit status.
int check_command_line(int argc, char **argv, int *status)
{
    CliArgs args;
    int r = cli_parse(usage, argc, argv, args);
    if (r != 1) {
        *status = r == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
        return 0;
    }
    std::string operand;
    for (std::size_t i = 0; i < args.operands.size(); ++i)
        operand += (i ? " " : "") + std::string(args.operands[i]);
    if (operand.empty() || operand == "/MODE=SERVER")
        return 1;
    if (std::FILE *f = std::fopen(operand.c_str(), "rb")) {
        std::fclose(f);
        return 1;
    }
    cli_error(usage, operand + ": " + std::strerror(errno));
    *status = CLI_EXIT_USAGE;
    return 0;
}

// The translation-word support starts on the engine directory of the
// settings file, which the engine has read by then.
int init_yakugo() { return InitYakugo(engine_state.engine_dir); }
void term_yakugo() { TermYakugo(); }

void open_dictionary_editor(int owner, const char *headword)
{
    dicedit_set_paths(settings.dic1, yakugo_management_path());
    show_dicedit_dialog(owner, headword);
}

}  // namespace

int main(int argc, char **argv)
{
    int status = 0;
    if (!check_command_line(argc, argv, &status))
        return status;
    shell_services.init_yakugo = init_yakugo;
    shell_services.term_yakugo = term_yakugo;
    shell_services.open_dictionary_editor = open_dictionary_editor;
    dictionary_editor_calls = {AddNonTranslationWord, GetYakugoList, ClearYakugoList, GetCpname,
                               GetYakugoConjugation,  LearnYakugo,   SelectYakugoAdd};
    dicedit_help_hook = show_help_context;
    return shell_main(argc, argv);
}
