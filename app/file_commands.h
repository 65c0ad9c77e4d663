// Opening, saving and exporting the editor's document: a bilingual file as
// saved, any other file as English text cut into sentences; saving as a
// bilingual file or exporting the source or target texts; the save prompt
// before the document is replaced or the window closed; the document's
// title name and bilingual path; the 8.3 check of dictionary file names.
#pragma once

#include "platform/window/window.h"

constexpr int title_name_capacity = 100;
constexpr int ej_path_capacity = 260;

struct FileNames {
    char title[title_name_capacity];  // "無題" before anything is named
    char ej_path[ej_path_capacity];
    int ej_named;
    char open_title[ej_path_capacity];
    int open_filter;  // 1-based, kept from one open to the next
    int open_used;
    char save_title[ej_path_capacity];
    int save_filter;
    char save_ext[4];
    int save_done;
};
extern FileNames file_names;

int open_file_cmd();
int open_file_by_name(const char *path);
int save_cmd();
int save_as_cmd();
// 1 to go on, 0 to stop.
int query_save(WindowHandle owner);
int set_tfname(const char *name);
const char *get_tfname();
void clear_file_names();
void strip_dir(char *path);
// 1; -1 base name over 8 bytes, -2 an extension while forbidden, -3 one
// over 3 bytes.
int check_dic_name(const char *name, int no_extension);
std::intptr_t open_dlg_hook(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
std::intptr_t save_dlg_hook(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);
void file_names_reset();
