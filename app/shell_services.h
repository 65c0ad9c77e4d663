// Operations of the editor view, file handling, translation runs, the
// server link and word choice that the shell and the settings call.
// Each module that provides one sets its entry; an entry left empty stands
// for a module that is not part of the program yet and succeeds without
// doing anything.
#pragma once

#include <cstdio>

struct ShellServices {
    int (*send_environment)(int kind);         // settings packet to the engine
    int (*cut_sentences)(std::FILE *text);     // a text file into the document
    int (*write_stext_file)(std::FILE *out, int first, int last);
    int (*write_ttext_file)(std::FILE *out, int first, int last);
    int (*translate_step)();                   // 2 more sentences remain
    int (*init_yakugo)();                      // 0 on success
    void (*term_yakugo)();
    int (*dde_initialize)();                   // 1 or -1
    void (*dde_register)();
    void (*dde_uninitialize)();
    // The dictionary editor (command 37) over a window, with a headword or
    // none; the program fills it, as the editor is a module beside the
    // application.
    void (*open_dictionary_editor)(int owner, const char *headword);
};

extern ShellServices shell_services;

// The calls, each with its stand-in when the entry is empty.
int svc_send_environment(int kind);
// Without the translation runs a text cannot be cut (-1) nor exported (-1).
int svc_cut_sentences(std::FILE *text);
int svc_write_stext_file(std::FILE *out, int first, int last);
int svc_write_ttext_file(std::FILE *out, int first, int last);
int svc_translate_step();
int svc_init_yakugo();
void svc_term_yakugo();
int svc_dde_initialize();
void svc_dde_register();
void svc_dde_uninitialize();
void svc_open_dictionary_editor(int owner, const char *headword);
