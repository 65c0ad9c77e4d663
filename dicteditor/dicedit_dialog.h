// The dictionary editor's main dialog: a headword and a part of speech, and
// the ways into the entry dialogs (new sense, browsing the senses), deleting
// the headword and the list of its translations.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

// Runs dialog 900 over owner with an initial headword (or none).
void show_dicedit_dialog(WindowHandle owner, const char *headword);
std::intptr_t dicedit_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
// Part-of-speech codes: 1 名詞, 2 動詞, 3 形容詞, 4 副詞, 5 単位, 0 none.
int browse_entry(WindowHandle w, int pos);
void seek_path_of_pos(int pos);
void show_dic1_path(WindowHandle w);
int delete_headword(WindowHandle w);
int show_yakugo_list(WindowHandle w);
std::intptr_t yakugo_list_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);

// The five entry dialogs' procedures.
std::intptr_t noun_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
std::intptr_t verb_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
std::intptr_t adj_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
std::intptr_t adv_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
std::intptr_t measure_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
