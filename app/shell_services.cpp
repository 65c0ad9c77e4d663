#include "app/shell_services.h"

ShellServices shell_services;

int svc_send_environment(int kind)
{
    return shell_services.send_environment ? shell_services.send_environment(kind) : 1;
}
int svc_translate_step()
{
    return shell_services.translate_step ? shell_services.translate_step() : 0;
}
int svc_init_yakugo() { return shell_services.init_yakugo ? shell_services.init_yakugo() : 0; }
void svc_term_yakugo()
{
    if (shell_services.term_yakugo)
        shell_services.term_yakugo();
}
int svc_dde_initialize()
{
    return shell_services.dde_initialize ? shell_services.dde_initialize() : 1;
}
void svc_dde_register()
{
    if (shell_services.dde_register)
        shell_services.dde_register();
}
void svc_dde_uninitialize()
{
    if (shell_services.dde_uninitialize)
        shell_services.dde_uninitialize();
}

int svc_cut_sentences(std::FILE *text)
{
    return shell_services.cut_sentences ? shell_services.cut_sentences(text) : -1;
}

int svc_write_stext_file(std::FILE *out, int first, int last)
{
    return shell_services.write_stext_file ? shell_services.write_stext_file(out, first, last) : -1;
}

int svc_write_ttext_file(std::FILE *out, int first, int last)
{
    return shell_services.write_ttext_file ? shell_services.write_ttext_file(out, first, last) : -1;
}
void svc_open_dictionary_editor(int owner, const char *headword)
{
    if (shell_services.open_dictionary_editor)
        shell_services.open_dictionary_editor(owner, headword);
}
