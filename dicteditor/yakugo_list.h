// Translation-word lists: every Japanese translation that the five
// dictionaries hold for an English headword, merged and ordered; the CP
// names and inflected form of a listed translation; learning a choice into
// user dictionary 1, adding a translation and marking a word not to be
// translated.
#pragma once

#include "lexicon/yakugo_item.h"

// engine_dir: the KEJ setting; 0, or -1 when it is missing or "DEFAULT".
int InitYakugo(const char *engine_dir);
int TermYakugo();
// The management and basic dictionaries' paths made at start.
const char *yakugo_management_path();
const char *yakugo_basic_path();

int GetYakugoList(const char *headword, int pos, YakugoItem *items, int *count, const char *dic1,
                  const char *dic2, const char *dic3);
int GetYakugoList1(const char *headword, int pos, const char *dic1, const char *dic2,
                   const char *dic3);
int ClearYakugoList();
// The current list (after GetYakugoList1).
int yakugo_count();
const YakugoItem *yakugo_item(int index);

int GetCpname(int index, char *out, int size, int *total);
int GetYakugoConjugation(int index, int infl, char *out, int jpos);
// The text of form (an "M:" name) in a word-form engine's output, into out
// (yakugo_text_size bytes); 0, or -1 when absent or too long.
int MatchConjForm(const char *form, const char *text, char *out);
int LearnYakugo(int index);
int SelectYakugoAdd(int pos, const char *cpname, int source, int jpos, const char *used,
                    const char *added);
int AddNonTranslationWord(const char *headword, const char *path);
int FindYakugoCp(int *index, const char *yakugo, const char *cpname);
