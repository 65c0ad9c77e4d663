/*
 * Forwards each call to the function set in shell_services and does nothing when the entry is
 * null, with svc_init_yakugo then reporting success.
 */
#include "app/shell_services.h"

ShellServices shell_services;

int svc_init_yakugo() { return shell_services.init_yakugo ? shell_services.init_yakugo() : 0; }
void svc_term_yakugo()
{
    if (shell_services.term_yakugo)
        shell_services.term_yakugo();
}
void svc_open_dictionary_editor(int owner, const char *headword)
{
    if (shell_services.open_dictionary_editor)
        shell_services.open_dictionary_editor(owner, headword);
}
