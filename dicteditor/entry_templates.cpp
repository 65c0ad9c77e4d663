// Entry templates and stored word forms.
#include "dicteditor/entry_templates.h"

#include <cstdio>
#include <cstring>

#include "dicteditor/edit_text.h"

// Holds the constant rows from which a new sense is built and turns one row list into a path's
// field list plus one rendering. apply_entry_template seeds a list with row 0, has fill_rows add
// the s and c rows up to the first g row, then seeds a second list in a new Gpath and has
// fill_rows run on to the end row. Row order therefore carries meaning: g rows come last, and rows
// that share a name must stand next to each other. store_form_text works apart from the templates
// and adds a typed word form to a field list that already exists.
#define ADJ_SC_ROWS                                                                                                   \
    {2, "ECAT", "ADJ"}, {2, "ESUBCAT", "JLRP"}, {2, "EINFL", "ADJ"}, {2, "ESUBINFL", "MORE"}, {2, "AF", "UN"},        \
        {2, "VP", "26*"}, {2, "EMAPS", "SUB=OBJ"}, {3, "AKO", "2361"}, {3, "0VKO", "3"}, {3, "2VKO", "2"}

// The three JCAT rows are adjacent, so they become one field with three values. Only the 0JMAPS
// value varies between the templates that use this macro.
#define VERB_G_ROWS(maps)                                                                                             \
    {4, "JGINFL", "DOSHI"}, {4, "NKTYPE", "GODAN"}, {4, "JCAT", "YOU"}, {4, "JCAT", "YD"}, {4, "JCAT", "TD"},         \
        {4, "JGSUBCAT", "TD"}, {4, "0JMAPS", maps}, {4, "0JASP", "PRG"}

// Starts with the first g row of the unit templates, the one that seeds the rendering's own list.
// FIX also occurs among their s rows, but the two go to separate lists and do not collide.
#define UNIT_G_ROWS {4, "JGINFL", "UNIT"}, {4, "JCAT", "SJI"}, {4, "FIX", "NUM"}, {4, "JSJI", "TLSB"}

const EntryTemplate tmpl_noun_countable[] = {
    {2, "ECAT", "N"},  {2, "ESUBCAT", "NCMN"}, {2, "EINFL", "N"},      {2, "ESUBINFL", "SP"},
    {2, "CNT", "C"},   {3, "AKO", "132"},      {4, "JGINFL", "MEISHI"}, {4, "JCAT", "CMN"},
    {0, "", ""}};

const EntryTemplate tmpl_noun_uncountable[] = {
    {2, "ECAT", "N"},  {2, "ESUBCAT", "NCMN"}, {2, "EINFL", "N"},      {2, "ESUBINFL", "S"},
    {2, "CNT", "U"},   {3, "AKO", "132"},      {4, "JGINFL", "MEISHI"}, {4, "JCAT", "CMN"},
    {0, "", ""}};

// VP "02A" is the value by which verb_show_fields selects radio 351 when the stored sense is shown
// again.
const EntryTemplate tmpl_verb_intransitive[] = {
    {2, "ECAT", "V"},    {2, "ESUBCAT", "V"}, {2, "EINFL", "V"},  {2, "ESUBINFL", "ALL"},
    {2, "VP", "02A"},    {2, "EMAPS", "SUB=OBJ"}, {2, "EINT", "N"}, {2, "EASP", "ACT"},
    {3, "AKO", "2111"},  {3, "0VKO", "2"},    {3, "1VKO", "5"},   VERB_G_ROWS("VT90"),
    {0, "", ""}};

// The two EMAPS rows make one field with the values SUB=AIR and DOB=OBJ.
const EntryTemplate tmpl_verb_transitive[] = {
    {2, "ECAT", "V"},        {2, "ESUBCAT", "V"},     {2, "EINFL", "V"},  {2, "ESUBINFL", "ALL"},
    {2, "VP", "06A"},        {2, "EMAPS", "SUB=AIR"}, {2, "EMAPS", "DOB=OBJ"}, {2, "EINT", "I"},
    {2, "EASP", "ACT"},      {3, "AKO", "2111"},      {3, "0VKO", "2"},   {3, "1VKO", "5"},
    VERB_G_ROWS("VT50"),     {0, "", ""}};

const EntryTemplate tmpl_adj_keiyoushi[] = {
    ADJ_SC_ROWS,         {4, "JGINFL", "KEIYOUSHI"}, {4, "NKTYPE", "KEI"}, {4, "JCAT", "YOU"},
    {4, "JCAT", "YK"},   {4, "JGSUBCAT", "NULL"},    {4, "0JMAPS", "AT90"}, {0, "", ""}};

const EntryTemplate tmpl_adj_keiyoudoshi[] = {
    ADJ_SC_ROWS,         {4, "JGINFL", "KEIYOUDOSHI"}, {4, "NKTYPE", "KEIDO1"}, {4, "JCAT", "YOU"},
    {4, "JCAT", "YK"},   {4, "JGSUBCAT", "SK"},        {4, "0JMAPS", "AT90"},   {0, "", ""}};

const EntryTemplate tmpl_adj_doshi[] = {
    ADJ_SC_ROWS,           {4, "JGINFL", "DOSHI"}, {4, "TMPDOSHI", "TA"}, {4, "TMPDOSHI", "TEIRU"},
    {4, "NKTYPE", "GODAN"}, {4, "JCAT", "YOU"},    {4, "JCAT", "YD"},     {4, "JCAT", "TD"},
    {4, "JGSUBCAT", "TD"},  {4, "0JMAPS", "VT90"}, {4, "0JASP", "SST"},   {0, "", ""}};

const EntryTemplate tmpl_adverb[] = {
    {2, "ECAT", "ADV"}, {2, "ESUBCAT", "ADV"}, {2, "EINFL", "ADV"},    {2, "ESUBINFL", "MORE"},
    {2, "AF", "UN"},    {2, "ADVTYPE", "AADJ"}, {3, "ADV", "MANN"},    {4, "JGINFL", "FUKUSHI"},
    {4, "JCAT", "FUK"}, {0, "", ""}};

// ESUBCAT "NLBL" and ESUBINFL "UNITAN" are read back by measure_show_fields to select the symbol
// kind and radio 651.
const EntryTemplate tmpl_unit_after[] = {
    {2, "ECAT", "N"}, {2, "ESUBCAT", "NLBL"}, {2, "EINFL", "UNIT"}, {2, "ESUBINFL", "UNITAN"},
    {2, "CNT", "U"},  {2, "FIX", "NUM"},      {3, "AKO", "2355"},   {3, "QID", "2"},
    UNIT_G_ROWS,      {0, "", ""}};

const EntryTemplate tmpl_unit_before[] = {
    {2, "ECAT", "N"}, {2, "ESUBCAT", "NLBL"}, {2, "EINFL", "UNIT"}, {2, "ESUBINFL", "UNITBN"},
    {2, "CNT", "U"},  {2, "FIX", "NUM"},      {2, "PRENUM", "T"},   {3, "AKO", "2355"},
    {3, "QID", "2"},  UNIT_G_ROWS,            {0, "", ""}};

// ESUBCAT differs from the two symbol templates, which is how measure_show_fields tells the kinds
// apart. QID "2" is a default that measure_build_spelled may replace.
const EntryTemplate tmpl_unit_spelled[] = {
    {2, "ECAT", "N"}, {2, "ESUBCAT", "NCMN"}, {2, "EINFL", "UNIT"}, {2, "ESUBINFL", "SP"},
    {2, "CNT", "C"},  {2, "FIX", "NUM"},      {3, "AKO", "2355"},   {3, "QID", "2"},
    UNIT_G_ROWS,      {0, "", ""}};

namespace {

// Rows from `from` up to (not including) the first row for which stop holds,
// into the list whose first field `first` already holds row from - 1.
const EntryTemplate *fill_rows(DicData *first, const EntryTemplate *from, bool g_side, int *ok)
{
    // The loop reads r[-1], so `from` must never be the first row of a template; both callers pass
    // the row after the one they used as seed.
    const EntryTemplate *r = from;
    for (; r->bl_type != 0 && (g_side || r->bl_type != bl_g); ++r) {
        // A name equal to the one in the row before adds a value to that field; any other name
        // sets a field. For JCAT YOU, JCAT YD, JCAT TD the first row sets and the next two add.
        int rc = std::strcmp(r->name, r[-1].name) == 0 ? add_dd_value(first, r->name, r->bl_type, r->value)
                                                       : set_dd_value(first, r->name, r->bl_type, r->value);
        // A failure is only remembered and the remaining rows are still tried; the caller turns it
        // into -1 at its end.
        if (rc < 0)
            *ok = 0;
    }
    return r;
}

} // namespace

int apply_entry_template(Path *path, const EntryTemplate *rows, const char *translation)
{
    int ok = 1;
    DicData *s = new_dd_field(rows[0].name, rows[0].bl_type, rows[0].value);
    if (!s)
        return -1;
    // Hung on the path before it is filled, so the list stays reachable from the path when a later
    // step returns -1.
    path->fields = s;
    const EntryTemplate *g_rows = fill_rows(s, rows + 1, false, &ok);
    // A template that ends without g rows is complete here and gets no rendering.
    if (g_rows->bl_type != bl_g)
        return ok ? 1 : -1;
    Gpath *g = gpath_add(path->gpaths);
    if (!g)
        return -1;
    g->fields = new_dd_field(g_rows->name, g_rows->bl_type, g_rows->value);
    if (!g->fields)
        return -1;
    fill_rows(g->fields, g_rows + 1, true, &ok);
    // A null translation becomes an empty text, and one longer than the buffer is cut to fit.
    std::snprintf(g->text, sizeof g->text, "%s", translation ? translation : "");
    return ok ? 1 : -1;
}

int store_form_text(DicData *list, const char *typed, const char *generated, const char *field)
{
    // A local copy, because normalize_yakugo changes its argument in place and the typed text is
    // const.
    char form[form_text_size];
    std::snprintf(form, sizeof form, "%s", typed ? typed : "");
    if (!form[0])
        return 0;
    normalize_yakugo(form);
    // Compared after normalising, so a difference that normalising removes does not count. With
    // the default "boxes", typing "boxes" returns 0 and typing "boxen" is stored. A field already
    // in the list is not removed on this path.
    if (std::strcmp(form, generated ? generated : "") == 0)
        return 0;
    return set_dd_value(list, field, bl_s, form) < 0 ? -1 : 1;
}
