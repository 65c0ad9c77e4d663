// The editor's state, text routines and default-form generators.
#include "dicteditor/edit_text.h"

#include <cstdio>
#include <cstring>

#include "core/cnv_lib.h"
#include "lexicon/forms/conj.h"
#include "lexicon/path_read.h"

DicEditState dicedit;
EntryEditBuffers editbuf;

namespace {

char dic1_path[dic_path_size];
char management_path[dic_path_size];

bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The form after marker in forms, up to "}", into out (form_text_size bytes);
// double-byte characters are copied whole.
void take_form(const char *forms, const char *marker, char *out)
{
    out[0] = 0;
    int at = find_marker(forms, marker);
    if (at < 0)
        return;
    const char *p = forms + at + std::strlen(marker);
    int n = 0;
    while (*p && *p != '}' && n < form_text_size - 2) {
        if (is_lead((unsigned char)*p) && p[1]) {
            out[n++] = *p++;
            out[n++] = *p++;
        } else {
            out[n++] = *p++;
        }
    }
    out[n] = 0;
}

int comparison_forms(const char *pos, const char *cls, int by_rule)
{
    char forms[500];
    forms[0] = 0;
    if (by_rule) {
        if (conj_expe(pos, cls, dicedit.headword, forms, sizeof forms) <= 0)
            forms[0] = 0;
    } else if (esubinfl_lookup(pos, cls, dicedit.headword, forms, sizeof forms) <= 0) {
        return 0;
    }
    take_form(forms, "#M:COM.{", editbuf.comparative);
    take_form(forms, "#M:SUP.{", editbuf.superlative);
    std::memcpy(editbuf.comparative_default, editbuf.comparative, form_text_size);
    std::memcpy(editbuf.superlative_default, editbuf.superlative, form_text_size);
    return 1;
}

} // namespace

void dicedit_set_paths(const char *dic1, const char *management)
{
    std::snprintf(dic1_path, sizeof dic1_path, "%s", dic1 ? dic1 : "");
    std::snprintf(management_path, sizeof management_path, "%s", management ? management : "");
}

const char *dicedit_dic1_path() { return dic1_path; }
const char *dicedit_management_path() { return management_path; }

void free_edit_entry()
{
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
    char yakugo[yakugo_size], meaning[16];
    std::memcpy(yakugo, editbuf.yakugo, sizeof yakugo);
    std::memcpy(meaning, editbuf.meaning, sizeof meaning);
    int kind = editbuf.kind;
    editbuf = EntryEditBuffers{};
    std::memcpy(editbuf.yakugo, yakugo, sizeof yakugo);
    std::memcpy(editbuf.meaning, meaning, sizeof meaning);
    editbuf.kind = kind;
}

const char *skip_blanks(const char *text)
{
    const unsigned char *p = (const unsigned char *)text;
    for (;;) {
        if (*p == ' ')
            ++p;
        else if (p[0] == 0x81 && p[1] == 0x40)
            p += 2;
        else
            return (const char *)p;
    }
}

void normalize_headword(char *text)
{
    int n = (int)std::strlen(text);
    n = cut_trailing_blank(n, text);
    text[n] = 0;
    char out[form_text_size];
    HalfwidthMapEntry map[form_text_size];
    if (normalize_halfwidth(text, out, map, form_limit, nullptr) == 1) {
        out[form_limit] = 0;
        std::memcpy(text, out, std::strlen(out) + 1);
    }
}

void normalize_yakugo(char *text)
{
    const char *start = skip_blanks(text);
    if (start != text)
        std::memmove(text, start, std::strlen(start) + 1);
    normalize_headword(text);
}

int find_marker(const char *text, const char *marker)
{
    if (!text || !text[0])
        return -1;
    const char *p = std::strstr(text, marker);
    return p ? (int)(p - text) : -1;
}

void gen_noun_plural(char *out)
{
    char forms[300];
    if (conj_expe("N", "SP", dicedit.headword, forms, sizeof forms) <= 0)
        forms[0] = 0;
    take_form(forms, "#M:PL.{", out);
}

int gen_adj_forms(const char *cls, int by_rule) { return comparison_forms("ADJ", cls, by_rule); }
int gen_adv_forms(const char *cls, int by_rule) { return comparison_forms("ADV", cls, by_rule); }

void gen_verb_forms()
{
    static const char *const markers[4] = {"#M:S.{", "#M:ING.{", "#M:ED.{", "#M:EN.{"};
    char forms[700];
    if (conj_expe("V", "ALL", dicedit.headword, forms, sizeof forms) <= 0)
        forms[0] = 0;
    for (int i = 0; i < 4; ++i) {
        take_form(forms, markers[i], editbuf.verb_form[i]);
        std::memcpy(editbuf.verb_form_default[i], editbuf.verb_form[i], form_text_size);
    }
}

void gen_jverb_forms(const char *cls)
{
    char forms[700];
    if (conj_expj("DOSHI", cls, editbuf.analysed, forms, sizeof forms) <= 0)
        forms[0] = 0;
    take_form(forms, "#M:MIZEN1.{", editbuf.negative);
    take_form(forms, "#M:MIZEN3.{", editbuf.passive);
}
