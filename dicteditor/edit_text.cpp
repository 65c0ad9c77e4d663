// The editor's state, text routines and default-form generators.
#include "dicteditor/edit_text.h"

#include <cstdio>
#include <cstring>

#include "lexicon/path_read.h"

// Holds the state and text buffers shared by the main dialog, the entry dialogs and the form
// generators, with the routines that free and reset them. The English generators read
// dicedit.headword and the Japanese one editbuf.analysed, so those must be filled first. Results
// go to editbuf, except the noun plural, which goes to the caller's buffer.
DicEditState dicedit;
EntryEditBuffers editbuf;

namespace {

char dic1_path[dic_path_size];
char management_path[dic_path_size];

int comparison_forms(const char *pos, const char *cls, int by_rule)
{
    if (!entry_comparison_forms(pos, cls, dicedit.headword, by_rule, editbuf.comparative,
                                editbuf.superlative))
        return 0;
    // Copied on success alone, so a failed call leaves the earlier defaults in place.
    std::memcpy(editbuf.comparative_default, editbuf.comparative, form_text_size);
    std::memcpy(editbuf.superlative_default, editbuf.superlative, form_text_size);
    return 1;
}

}  // namespace

void dicedit_set_paths(const char *dic1, const char *management)
{
    std::snprintf(dic1_path, sizeof dic1_path, "%s", dic1 ? dic1 : "");
    std::snprintf(management_path, sizeof management_path, "%s", management ? management : "");
}

const char *dicedit_dic1_path() { return dic1_path; }
const char *dicedit_management_path() { return management_path; }

void free_edit_entry()
{
    // With no ring this does nothing, so calling it twice is harmless. Otherwise own and current
    // are forgotten too, since they point into the freed ring.
    if (!dicedit.ring)
        return;
    entry_list_free(dicedit.ring);
    pathread_free_strings();
    reset_edit_entry();
}

void reset_edit_entry()
{
    dicedit.ring = nullptr;
    dicedit.own = nullptr;
    dicedit.current = nullptr;
}

void clear_edit_buffers()
{
    // The whole structure is reset in one assignment, so what must survive, kind included, is
    // saved first and put back afterwards.
    char yakugo[yakugo_size], meaning[16];
    std::memcpy(yakugo, editbuf.yakugo, sizeof yakugo);
    std::memcpy(meaning, editbuf.meaning, sizeof meaning);
    int kind = editbuf.kind;
    editbuf = EntryEditBuffers{};
    std::memcpy(editbuf.yakugo, yakugo, sizeof yakugo);
    std::memcpy(editbuf.meaning, meaning, sizeof meaning);
    editbuf.kind = kind;
}

void gen_noun_plural(char *out) { entry_noun_plural(dicedit.headword, out); }

int gen_adj_forms(const char *cls, int by_rule) { return comparison_forms("ADJ", cls, by_rule); }
int gen_adv_forms(const char *cls, int by_rule) { return comparison_forms("ADV", cls, by_rule); }

// The forms shown are the ones offered (with the doubled consonant where
// English spelling has it); the defaults are the tables' own, so that an
// offered form that differs from them is stored.
void gen_verb_forms()
{
    // The defaults must be made first, because the suggestions take them as input.
    entry_verb_forms(dicedit.headword, editbuf.verb_form_default);
    entry_suggest_verb_forms(dicedit.headword, editbuf.verb_form_default, editbuf.verb_form);
}

void gen_jverb_forms(const char *cls)
{
    entry_japanese_examples(cls, editbuf.analysed, editbuf.negative, editbuf.passive);
}
