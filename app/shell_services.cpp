#include "app/shell_services.h"

ShellServices shell_services;

void svc_set_tfname(const char *name)
{
    if (shell_services.set_tfname)
        shell_services.set_tfname(name);
}
void svc_clear_file_names()
{
    if (shell_services.clear_file_names)
        shell_services.clear_file_names();
}
int svc_open_file_by_name(const char *path)
{
    return shell_services.open_file_by_name ? shell_services.open_file_by_name(path) : 1;
}
int svc_query_save() { return shell_services.query_save ? shell_services.query_save() : 1; }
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
