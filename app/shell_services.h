// Operations of the editor view, file handling, translation runs, the
// server link and word choice that the shell and the settings call.
// Each module that provides one sets its entry; an entry left empty stands
// for a module that is not part of the program yet and succeeds without
// doing anything.
#pragma once

struct ShellServices {
    void (*set_tfname)(const char *name);      // the target file name
    void (*clear_file_names)();
    int (*open_file_by_name)(const char *path);
    int (*query_save)();                       // 1 when the window may close
    int (*send_environment)(int kind);         // settings packet to the engine
    int (*translate_step)();                   // 2 more sentences remain
    int (*init_yakugo)();                      // 0 on success
    void (*term_yakugo)();
    int (*dde_initialize)();                   // 1 or -1
    void (*dde_register)();
    void (*dde_uninitialize)();
};

extern ShellServices shell_services;

// The calls, each with its stand-in when the entry is empty.
void svc_set_tfname(const char *name);
void svc_clear_file_names();
int svc_open_file_by_name(const char *path);
int svc_query_save();
int svc_send_environment(int kind);
int svc_translate_step();
int svc_init_yakugo();
void svc_term_yakugo();
int svc_dde_initialize();
void svc_dde_register();
void svc_dde_uninitialize();
