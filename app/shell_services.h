// Operations of word choice and the dictionary editor that the shell
// calls.  The module or program that provides one sets its entry; an entry
// left empty stands for a module that is not part of the program yet and
// succeeds without doing anything.
#pragma once

struct ShellServices {
    int (*init_yakugo)();  // 0 on success
    void (*term_yakugo)();
    // The dictionary editor (command 37) over a window, with a headword or
    // none; the program fills it, as the editor is a module beside the
    // application.
    void (*open_dictionary_editor)(int owner, const char *headword);
};

extern ShellServices shell_services;

// The calls, each with its stand-in when the entry is empty.
int svc_init_yakugo();
void svc_term_yakugo();
void svc_open_dictionary_editor(int owner, const char *headword);
