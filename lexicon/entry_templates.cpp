// Entry templates, the sense builders, stored word forms and the text
// routines of headwords and translations.
#include "lexicon/entry_templates.h"

#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "core/cnv_lib.h"
#include "lexicon/forms/conj.h"
#include "lexicon/forms/subinfl.h"

// The s and c rows shared by the three adjective templates. It holds no g rows, so each template
// can follow it with its own. The last row has no comma after it, so the user of the macro writes
// one, as with the other row macros. ESUBINFL MORE and AF UN are the values that build_comparison
// replaces for other kinds of comparison.
#define ADJ_SC_ROWS                                                                                \
    {2, "ECAT", "ADJ"}, {2, "ESUBCAT", "JLRP"}, {2, "EINFL", "ADJ"}, {2, "ESUBINFL", "MORE"},      \
        {2, "AF", "UN"}, {2, "VP", "26*"}, {2, "EMAPS", "SUB=OBJ"}, {3, "AKO", "2361"},            \
        {3, "0VKO", "3"},                                                                          \
    {                                                                                              \
        3, "2VKO", "2"                                                                             \
    }

// The g rows of a regular verb rendering. Only 0JMAPS differs between the two verb templates: VT90
// for intransitive, VT50 for transitive. The three JCAT rows must stay next to each other, because
// fill_rows compares a name only with that of the row just before.
#define VERB_G_ROWS(maps)                                                                          \
    {4, "JGINFL", "DOSHI"}, {4, "NKTYPE", "GODAN"}, {4, "JCAT", "YOU"}, {4, "JCAT", "YD"},         \
        {4, "JCAT", "TD"}, {4, "JGSUBCAT", "TD"}, {4, "0JMAPS", maps},                             \
    {                                                                                              \
        4, "0JASP", "PRG"                                                                          \
    }

// FIX occurs here and among the s rows of the unit templates without clashing: the s row goes into
// the path's field list, this one into the rendering's.
#define UNIT_G_ROWS                                                                                \
    {4, "JGINFL", "UNIT"}, {4, "JCAT", "SJI"}, {4, "FIX", "NUM"}, { 4, "JSJI", "TLSB" }

// In every template the first row creates the field list and the first g row creates the
// rendering's list, and the closing row of block type 0 is what stops fill_rows. A template
// without that row would be read past its end.
const EntryTemplate tmpl_noun_countable[] = {
    {2, "ECAT", "N"},        {2, "ESUBCAT", "NCMN"}, {2, "EINFL", "N"},
    {2, "ESUBINFL", "SP"},   {2, "CNT", "C"},        {3, "AKO", "132"},
    {4, "JGINFL", "MEISHI"}, {4, "JCAT", "CMN"},     {0, "", ""}};

const EntryTemplate tmpl_noun_uncountable[] = {
    {2, "ECAT", "N"},        {2, "ESUBCAT", "NCMN"}, {2, "EINFL", "N"},
    {2, "ESUBINFL", "S"},    {2, "CNT", "U"},        {3, "AKO", "132"},
    {4, "JGINFL", "MEISHI"}, {4, "JCAT", "CMN"},     {0, "", ""}};

const EntryTemplate tmpl_verb_intransitive[] = {
    {2, "ECAT", "V"},   {2, "ESUBCAT", "V"},     {2, "EINFL", "V"}, {2, "ESUBINFL", "ALL"},
    {2, "VP", "02A"},   {2, "EMAPS", "SUB=OBJ"}, {2, "EINT", "N"},  {2, "EASP", "ACT"},
    {3, "AKO", "2111"}, {3, "0VKO", "2"},        {3, "1VKO", "5"},  VERB_G_ROWS("VT90"),
    {0, "", ""}};

// The two EMAPS rows stand together so that they become one field with the values SUB=AIR and
// DOB=OBJ.
const EntryTemplate tmpl_verb_transitive[] = {
    {2, "ECAT", "V"},        {2, "ESUBCAT", "V"}, {2, "EINFL", "V"},
    {2, "ESUBINFL", "ALL"},  {2, "VP", "06A"},    {2, "EMAPS", "SUB=AIR"},
    {2, "EMAPS", "DOB=OBJ"}, {2, "EINT", "I"},    {2, "EASP", "ACT"},
    {3, "AKO", "2111"},      {3, "0VKO", "2"},    {3, "1VKO", "5"},
    VERB_G_ROWS("VT50"),     {0, "", ""}};

const EntryTemplate tmpl_adj_keiyoushi[] = {
    ADJ_SC_ROWS,       {4, "JGINFL", "KEIYOUSHI"}, {4, "NKTYPE", "KEI"},  {4, "JCAT", "YOU"},
    {4, "JCAT", "YK"}, {4, "JGSUBCAT", "NULL"},    {4, "0JMAPS", "AT90"}, {0, "", ""}};

const EntryTemplate tmpl_adj_keiyoudoshi[] = {
    ADJ_SC_ROWS,       {4, "JGINFL", "KEIYOUDOSHI"}, {4, "NKTYPE", "KEIDO1"}, {4, "JCAT", "YOU"},
    {4, "JCAT", "YK"}, {4, "JGSUBCAT", "SK"},        {4, "0JMAPS", "AT90"},   {0, "", ""}};

// Written out instead of using VERB_G_ROWS, since it adds the two TMPDOSHI values and has 0JASP
// SST where the macro has PRG. NKTYPE GODAN is still the default that set_class relies on.
const EntryTemplate tmpl_adj_doshi[] = {ADJ_SC_ROWS,
                                        {4, "JGINFL", "DOSHI"},
                                        {4, "TMPDOSHI", "TA"},
                                        {4, "TMPDOSHI", "TEIRU"},
                                        {4, "NKTYPE", "GODAN"},
                                        {4, "JCAT", "YOU"},
                                        {4, "JCAT", "YD"},
                                        {4, "JCAT", "TD"},
                                        {4, "JGSUBCAT", "TD"},
                                        {4, "0JMAPS", "VT90"},
                                        {4, "0JASP", "SST"},
                                        {0, "", ""}};

const EntryTemplate tmpl_adverb[] = {{2, "ECAT", "ADV"},  {2, "ESUBCAT", "ADV"},
                                     {2, "EINFL", "ADV"}, {2, "ESUBINFL", "MORE"},
                                     {2, "AF", "UN"},     {2, "ADVTYPE", "AADJ"},
                                     {3, "ADV", "MANN"},  {4, "JGINFL", "FUKUSHI"},
                                     {4, "JCAT", "FUK"},  {0, "", ""}};

const EntryTemplate tmpl_unit_after[] = {{2, "ECAT", "N"},     {2, "ESUBCAT", "NLBL"},
                                         {2, "EINFL", "UNIT"}, {2, "ESUBINFL", "UNITAN"},
                                         {2, "CNT", "U"},      {2, "FIX", "NUM"},
                                         {3, "AKO", "2355"},   {3, "QID", "2"},
                                         UNIT_G_ROWS,          {0, "", ""}};

// Differs from tmpl_unit_after only in ESUBINFL, UNITBN instead of UNITAN, and in the added PRENUM
// row.
const EntryTemplate tmpl_unit_before[] = {{2, "ECAT", "N"},     {2, "ESUBCAT", "NLBL"},
                                          {2, "EINFL", "UNIT"}, {2, "ESUBINFL", "UNITBN"},
                                          {2, "CNT", "U"},      {2, "FIX", "NUM"},
                                          {2, "PRENUM", "T"},   {3, "AKO", "2355"},
                                          {3, "QID", "2"},      UNIT_G_ROWS,
                                          {0, "", ""}};

const EntryTemplate tmpl_unit_spelled[] = {{2, "ECAT", "N"},     {2, "ESUBCAT", "NCMN"},
                                           {2, "EINFL", "UNIT"}, {2, "ESUBINFL", "SP"},
                                           {2, "CNT", "C"},      {2, "FIX", "NUM"},
                                           {3, "AKO", "2355"},   {3, "QID", "2"},
                                           UNIT_G_ROWS,          {0, "", ""}};

namespace {

// Rows from `from` up to (not including) the first row for which stop holds,
// into the list whose first field `first` already holds row from - 1.
const EntryTemplate *fill_rows(DicData *first, const EntryTemplate *from, bool g_side, int *ok)
{
    // The caller has already used the row before from to create the list, so r[-1] can be read
    // even on the first pass and a repeated name is noticed there too.
    const EntryTemplate *r = from;
    // With g_side 0 the walk ends at the first g row, which the caller needs to start the
    // rendering. With g_side 1 only block type 0 ends it, so an s or c row placed after the g rows
    // would land in the rendering's list.
    for (; r->bl_type != 0 && (g_side || r->bl_type != bl_g); ++r) {
        int rc = std::strcmp(r->name, r[-1].name) == 0
                     ? add_dd_value(first, r->name, r->bl_type, r->value)
                     : set_dd_value(first, r->name, r->bl_type, r->value);
        // A failed row clears the flag but does not end the walk: the returned row must still be
        // the true end of this side, as the caller goes on from there.
        if (rc < 0)
            *ok = 0;
    }
    return r;
}

}  // namespace

// Works in two passes over one table: the s and c rows into path->fields, then the g rows into a
// new rendering. path->fields is overwritten, so the path should be a new one. A -1 can come after
// part of the work is done, and nothing is undone here, so the caller has to deal with a partly
// filled path.
int apply_entry_template(Path *path, const EntryTemplate *rows, const char *translation)
{
    int ok = 1;
    DicData *s = new_dd_field(rows[0].name, rows[0].bl_type, rows[0].value);
    if (!s)
        return -1;
    path->fields = s;
    const EntryTemplate *g_rows = fill_rows(s, rows + 1, false, &ok);
    // A template may end without g rows; then no rendering is made and the translation is not
    // used.
    if (g_rows->bl_type != bl_g)
        return ok ? 1 : -1;
    Gpath *g = gpath_add(path->gpaths);
    if (!g)
        return -1;
    g->fields = new_dd_field(g_rows->name, g_rows->bl_type, g_rows->value);
    if (!g->fields)
        return -1;
    fill_rows(g->fields, g_rows + 1, true, &ok);
    // A translation longer than the text field is cut by bytes, and a null one gives an empty
    // text.
    std::snprintf(g->text, sizeof g->text, "%s", translation ? translation : "");
    return ok ? 1 : -1;
}

// The typed text is normalised in a local copy, so the caller's string stays as it was. The
// generated form is compared as it stands and should therefore be in normalised form already. With
// generated "boxes", a typed " boxes" loses its leading blank, compares equal and gives 0; a typed
// "boxen" is stored and gives 1.
int store_changed_form(DicData *list, const char *typed, const char *generated, const char *field)
{
    char form[entry_form_size];
    std::snprintf(form, sizeof form, "%s", typed ? typed : "");
    if (!form[0])
        return 0;
    normalize_yakugo(form);
    if (std::strcmp(form, generated ? generated : "") == 0)
        return 0;
    return set_dd_value(list, field, bl_s, form) < 0 ? -1 : 1;
}

const char *skip_blanks(const char *text)
{
    // The bytes must be unsigned: where char is signed, 0x81 would be negative and the full-width
    // blank, 0x81 0x40 in Shift-JIS, would never match. p[1] is read only when p[0] is 0x81, so
    // the scan does not pass the end of the text.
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

// The text is rewritten in place and no buffer size is passed, so the buffer must have room for
// the converted form, up to 133 bytes and the NUL.
void normalize_headword(char *text)
{
    int n = (int)std::strlen(text);
    n = cut_trailing_blank(n, text);
    text[n] = 0;
    char out[entry_form_size];
    HalfwidthMapEntry map[entry_form_size];
    // Only a result of 1 replaces the text. Otherwise it keeps its own characters, with just the
    // final blank cut.
    if (normalize_halfwidth(text, out, map, entry_form_limit, nullptr) == 1) {
        out[entry_form_limit] = 0;
        std::memcpy(text, out, std::strlen(out) + 1);
    }
}

void normalize_yakugo(char *text)
{
    const char *start = skip_blanks(text);
    // Source and target overlap, hence memmove; the extra byte moves the NUL along.
    if (start != text)
        std::memmove(text, start, std::strlen(start) + 1);
    normalize_headword(text);
}

// Position 0 is a valid match, so callers must test for a negative result, not for zero.
int find_marker(const char *text, const char *marker)
{
    if (!text || !text[0])
        return -1;
    const char *p = std::strstr(text, marker);
    return p ? (int)(p - text) : -1;
}

// For the marker "#M:PL.{" and forms holding "#M:PL.{boxes}", out becomes "boxes". The marker
// includes the opening brace, so copying starts right at the form. out is emptied first, which
// lets callers pass an empty forms string after a failed lookup and get an empty form.
void take_form(const char *forms, const char *marker, char *out)
{
    out[0] = 0;
    int at = find_marker(forms, marker);
    if (at < 0)
        return;
    const char *p = forms + at + std::strlen(marker);
    int n = 0;
    // Double-byte characters are copied whole.
    while (*p && *p != '}' && n < entry_form_size - 2) {
        // The second byte of a Shift-JIS character can be 0x7D, the code of "}", and would end the
        // form early if it were tested by itself. A lead byte right before the NUL is copied
        // alone, so the NUL is not skipped. The loop is entered with n at most 133; a double-byte
        // character then makes it 135, the last index of out, where the NUL goes.
        if (is_sjis_lead((unsigned char)*p) && p[1]) {
            out[n++] = *p++;
            out[n++] = *p++;
        } else {
            out[n++] = *p++;
        }
    }
    out[n] = 0;
}

// The index is shared: the markers of entry_verb_forms, the endings of entry_suggest_verb_forms
// and the form arrays of build_verb_sense follow this order, so a change here must be made in all
// of them.
const char *const verb_form_fields[verb_form_count] = {"M:S", "M:ING", "M:ED", "M:EN"};

void entry_noun_plural(const char *headword, char *out)
{
    char forms[300];
    if (conj_expe("N", "SP", headword, forms, sizeof forms) <= 0)
        forms[0] = 0;
    take_form(forms, "#M:PL.{", out);
}

// With by_rule set the result is 1 even if the engine gives nothing, and the two forms are then
// empty. With by_rule 0 and a word that is not listed, it returns 0 before touching comparative
// and superlative, so the caller must not read them.
int entry_comparison_forms(const char *pos, const char *cls, const char *headword, int by_rule,
                           char *comparative, char *superlative)
{
    char forms[500];
    forms[0] = 0;
    if (by_rule) {
        if (conj_expe(pos, cls, headword, forms, sizeof forms) <= 0)
            forms[0] = 0;
    } else if (esubinfl_lookup(pos, cls, headword, forms, sizeof forms) <= 0) {
        return 0;
    }
    take_form(forms, "#M:COM.{", comparative);
    take_form(forms, "#M:SUP.{", superlative);
    return 1;
}

// One engine call yields all four forms. If it fails, every row of out becomes an empty string.
void entry_verb_forms(const char *headword, char (*out)[entry_form_size])
{
    static const char *const markers[verb_form_count] = {"#M:S.{", "#M:ING.{", "#M:ED.{",
                                                         "#M:EN.{"};
    char forms[700];
    if (conj_expe("V", "ALL", headword, forms, sizeof forms) <= 0)
        forms[0] = 0;
    for (int i = 0; i < verb_form_count; ++i)
        take_form(forms, markers[i], out[i]);
}

namespace {

// strchr also finds the terminating NUL of its string, so without the test for 0 the end of a word
// would count as a vowel.
bool is_vowel_letter(char c) { return std::strchr("aeiouAEIOU", c) != nullptr && c != 0; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The final consonant is doubled before -ed and -ing: one vowel letter in
// the word, right before a final consonant other than w, x, y (snib, plan,
// stop; not rain, fix, play, help).  "qu" counts as a consonant.
bool vowel_at(const char *w, int i)
{
    bool qu = i > 0 && (w[i - 1] == 'q' || w[i - 1] == 'Q') && (w[i] == 'u' || w[i] == 'U');
    return is_vowel_letter(w[i]) && !qu;
}

// In "quit" the u after q is no vowel, which leaves the single vowel i before t, so the t doubles.
// "visit" passes the tests on its last three letters but has two vowels and is left alone. A
// blank, hyphen or other non-letter anywhere gives false, so phrases are not respelt.
bool doubles_final(const char *w)
{
    // Three letters are needed because w[n - 3] is read below.
    int n = (int)std::strlen(w);
    if (n < 3)
        return false;
    for (int i = 0; i < n; ++i)
        if (!is_letter(w[i]))
            return false;
    char last = w[n - 1];
    if (vowel_at(w, n - 1) || std::strchr("wxyWXY", last))
        return false;
    if (!vowel_at(w, n - 2) || vowel_at(w, n - 3))
        return false;
    int vowels = 0;
    for (int i = 0; i < n; ++i)
        vowels += vowel_at(w, i) ? 1 : 0;
    return vowels == 1;
}

}  // namespace

void entry_suggest_verb_forms(const char *headword, const char (*generated)[entry_form_size],
                              char (*out)[entry_form_size])
{
    // All forms are copied first, so out is complete when the function returns early. Each row is
    // copied at its full size, so generated must have rows of entry_form_size bytes.
    for (int i = 0; i < verb_form_count; ++i)
        std::memcpy(out[i], generated[i], entry_form_size);
    if (!doubles_final(headword))
        return;
    size_t n = std::strlen(headword);
    char last = headword[n - 1];
    // The null entry is M:S, whose ending does not double the consonant. M:ED and M:EN share "ed".
    static const char *const endings[verb_form_count] = {nullptr, "ing", "ed", "ed"};
    for (int i = 0; i < verb_form_count; ++i) {
        if (!endings[i])
            continue;
        // Only the plain forms (headword + ending) are respelt: a form the
        // table lists (stopped, ran) stays as it is.
        char plain[entry_form_size];
        std::snprintf(plain, sizeof plain, "%s%s", headword, endings[i]);
        // For "snib", a generated "snibed" equals the plain form and becomes "snibbed". For
        // "stop", a generated "stopped" differs from "stoped" and is kept.
        if (std::strcmp(generated[i], plain) == 0)
            std::snprintf(out[i], entry_form_size, "%s%c%s", headword, last, endings[i]);
    }
}

void entry_japanese_examples(const char *cls, const char *word, char *negative, char *passive)
{
    char forms[700];
    if (conj_expj("DOSHI", cls, word, forms, sizeof forms) <= 0)
        forms[0] = 0;
    take_form(forms, "#M:MIZEN1.{", negative);
    take_form(forms, "#M:MIZEN3.{", passive);
}

// MONO has the same AKO as the noun templates, so choosing it leaves the value unchanged.
const NounMeaning noun_meanings[noun_meaning_count] = {
    {"HITO", "111"},  {"MONO", "132"},  {"KOUI", "2111"},
    {"BASYO", "123"}, {"JIKAN", "232"}, {"RYOU", "2365"},
};

// A null meaning, or one not in noun_meanings, keeps the template's AKO 132. For KOUI the order
// matters: the set puts 2111 in place of 132, then the add appends 2121 as a second value. The
// plural arguments are ignored for an uncountable noun.
int build_noun_sense(Path *path, int countable, const char *yakugo, const char *meaning,
                     const char *plural, const char *plural_default)
{
    if (apply_entry_template(path, countable ? tmpl_noun_countable : tmpl_noun_uncountable,
                             yakugo) < 0)
        return -1;
    for (const NounMeaning &m : noun_meanings)
        if (meaning && std::strcmp(meaning, m.word) == 0) {
            if (set_dd_value(path->fields, "AKO", bl_c, m.ako) < 0)
                return -1;
            if (std::strcmp(m.word, "KOUI") == 0 &&
                add_dd_value(path->fields, "AKO", bl_c, "2121") < 0)
                return -1;
        }
    if (countable && store_changed_form(path->fields, plural, plural_default, "M:PL") < 0)
        return -1;
    return 1;
}

namespace {

// gpaths points at the head of the ring, so the first real rendering is the next one. It may be
// asked for only after apply_entry_template has added one.
Gpath *first_rendering(Path *path) { return path->gpaths->next; }

int set_class(Path *path, const char *cls)
{
    // Both templates that reach this already hold NKTYPE GODAN, so there is nothing to write for
    // it.
    if (!cls || !cls[0] || std::strcmp(cls, "GODAN") == 0)
        return 1;
    return set_dd_value(first_rendering(path)->fields, "NKTYPE", bl_g, cls) < 0 ? -1 : 1;
}

// Changes fields that the template has set, so it must run after apply_entry_template, which would
// replace the list. Any kind other than 0 and 2 is treated as 1.
int build_comparison(Path *path, const ComparisonChoice *c)
{
    if (!c || c->kind == 0)
        return 1;
    if (c->kind == 2)
        return set_dd_value(path->fields, "ESUBINFL", bl_s, "SURF") < 0 ||
                       set_dd_value(path->fields, "AF", bl_s, "NO") < 0
                   ? -1
                   : 1;
    if (set_dd_value(path->fields, "ESUBINFL", bl_s, "ALL") < 0 ||
        set_dd_value(path->fields, "AF", bl_s, "ALL") < 0)
        return -1;
    if (store_changed_form(path->fields, c->comparative, c->comparative_default, "M:COM") < 0)
        return -1;
    return store_changed_form(path->fields, c->superlative, c->superlative_default, "M:SUP") < 0
               ? -1
               : 1;
}

}  // namespace

// The template goes first, since the class and the forms are written into the lists it creates. If
// a form is "snibbed" and its default "snibed", it is stored under M:ED; forms equal to their
// defaults leave no field.
int build_verb_sense(Path *path, int transitive, const char *yakugo, const char *cls,
                     const char (*forms)[entry_form_size], const char (*defaults)[entry_form_size])
{
    if (apply_entry_template(path, transitive ? tmpl_verb_transitive : tmpl_verb_intransitive,
                             yakugo) < 0)
        return -1;
    if (set_class(path, cls) < 0)
        return -1;
    for (int i = 0; i < verb_form_count; ++i)
        if (store_changed_form(path->fields, forms[i], defaults[i], verb_form_fields[i]) < 0)
            return -1;
    return 1;
}

int build_adj_sense(Path *path, const char *jpos, const char *yakugo, const char *cls,
                    const ComparisonChoice *comparison)
{
    // jpos must not be null. Any name other than the first two selects the verb template, so a
    // misspelt one is not refused here.
    const EntryTemplate *t = std::strcmp(jpos, "KEIYOUSHI") == 0     ? tmpl_adj_keiyoushi
                             : std::strcmp(jpos, "KEIYOUDOSHI") == 0 ? tmpl_adj_keiyoudoshi
                                                                     : tmpl_adj_doshi;
    if (apply_entry_template(path, t, yakugo) < 0 || build_comparison(path, comparison) < 0)
        return -1;
    // The template already holds KEIDO1, so only KEIDO2 is written and any other cls is ignored.
    // The result is -1 only when cls is KEIDO2 and writing it fails.
    if (t == tmpl_adj_keiyoudoshi)
        return cls && std::strcmp(cls, "KEIDO2") == 0 &&
                       set_dd_value(first_rendering(path)->fields, "NKTYPE", bl_g, "KEIDO2") < 0
                   ? -1
                   : 1;
    if (t == tmpl_adj_doshi)
        return set_class(path, cls);
    return 1;
}

// Shares build_comparison with the adjectives, because tmpl_adverb starts from the same ESUBINFL
// MORE and AF UN.
int build_adverb_sense(Path *path, const char *yakugo, const ComparisonChoice *comparison)
{
    if (apply_entry_template(path, tmpl_adverb, yakugo) < 0)
        return -1;
    return build_comparison(path, comparison);
}

// Looks for the first own entry in the ring and creates one only if there is none. On a null
// result *own tells the cases apart: null when no entry could be made, set when the entry exists
// but its path could not be added. An entry made here is not removed again in the second case.
Path *ring_add_sense(Entry **ring, int found, Entry **own)
{
    *own = nullptr;
    // The walk starts after the sentinel and ends on reaching it again, so the sentinel's own kind
    // is not looked at. With found below 1 the ring is not searched at all.
    if (found >= 1 && *ring)
        for (Entry *e = (*ring)->next; e != *ring; e = e->next)
            if (e->kind == entry_kind_own) {
                *own = e;
                break;
            }
    if (*own)
        return path_add((*own)->paths->next);
    Entry *e = entry_new(ring, entry_kind_own);
    if (!e)
        return nullptr;
    *own = e;
    *ring = e->prev;
    return path_add(e->paths);
}
