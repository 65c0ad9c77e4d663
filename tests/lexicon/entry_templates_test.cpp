/*
 * Applies entry templates to fresh paths and compares the resulting field lists, then checks the
 * text helpers and the verb forms offered for a new word. A template puts s and c fields on the
 * path itself and g fields on a rendering added to the path's own ring. Fields are compared as
 * sorted text, so no test depends on list order. The verb test needs the English tables loaded
 * first and feeds the generated forms into the step that suggests the offered ones.
 */
#include "lexicon/entry_templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lexicon/dic_data.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"

namespace {

// "NAME=v1,v2;" per field of the given block type, fields in name order
// (the list keeps no order of its own), values in row order.
std::string fields_of(DicData *list, int bl_type)
{
    std::vector<std::string> fields;
    for (DicData *f = list; f; f = f->next) {
        // A path keeps its s and c fields in one list, so the block type picks them apart; a field
        // without an elt has no name to print.
        if (f->bl_type != bl_type || !f->elt)
            continue;
        std::string one = std::string(f->elt->value.text) + "=";
        const char *values[10];
        int n = get_dd_values(f, f->elt->value.text, bl_type, values, 10);
        for (int i = 0; i < n; ++i)
            one += std::string(i ? "," : "") + values[i];
        fields.push_back(one + ";");
    }
    std::sort(fields.begin(), fields.end());
    std::string out;
    for (const std::string &f : fields)
        out += f;
    return out;
}

class EntryTemplates : public ::testing::Test {
  protected:
    void SetUp() override
    {
        path_rings_reset();
        dic_data_reset();
        sentinel = path_alloc();
        // An empty ring is a flagged head linked to itself in both directions; path_add needs this
        // head.
        sentinel->flags = ring_head;
        sentinel->next = sentinel->prev = sentinel;
    }
    void TearDown() override
    {
        path_list_free(sentinel);
        path_rings_reset();
        dic_data_reset();
    }
    Path *sentinel = nullptr;
};

TEST_F(EntryTemplates, RepeatedNamesMakeOneFieldAndTheRenderingTakesTheTranslation)
{
    Path *p = path_add(sentinel);
    ASSERT_EQ(apply_entry_template(p, tmpl_verb_transitive, "動かす"), 1);
    EXPECT_EQ(
        fields_of(p->fields, bl_s),
        "EASP=ACT;ECAT=V;EINFL=V;EINT=I;EMAPS=SUB=AIR,DOB=OBJ;ESUBCAT=V;ESUBINFL=ALL;VP=06A;");
    EXPECT_EQ(fields_of(p->fields, bl_c), "0VKO=2;1VKO=5;AKO=2111;");
    Gpath *g = p->gpaths->next;
    // The ring head is not a rendering: next equal to it would mean none was added, and g->next
    // equal to it below shows that exactly one was.
    ASSERT_NE(g, p->gpaths);
    EXPECT_STREQ(g->text, "動かす");
    EXPECT_EQ(fields_of(g->fields, bl_g),
              "0JASP=PRG;0JMAPS=VT50;JCAT=YOU,YD,TD;JGINFL=DOSHI;JGSUBCAT=TD;NKTYPE=GODAN;");
    EXPECT_EQ(g->next, p->gpaths);

    Path *q = path_add(sentinel);
    ASSERT_EQ(apply_entry_template(q, tmpl_adj_doshi, "光る"), 1);
    EXPECT_EQ(fields_of(q->gpaths->next->fields, bl_g),
              "0JASP=SST;0JMAPS=VT90;JCAT=YOU,YD,TD;JGINFL=DOSHI;JGSUBCAT=TD;NKTYPE=GODAN;TMPDOSHI="
              "TA,TEIRU;");
}

TEST_F(EntryTemplates, EveryTemplateStartsWithItsCategoryRow)
{
    const EntryTemplate *all[] = {
        tmpl_noun_countable, tmpl_noun_uncountable, tmpl_verb_intransitive, tmpl_verb_transitive,
        tmpl_adj_keiyoushi,  tmpl_adj_keiyoudoshi,  tmpl_adj_doshi,         tmpl_adverb,
        tmpl_unit_after,     tmpl_unit_before,      tmpl_unit_spelled};
    for (const EntryTemplate *t : all) {
        EXPECT_STREQ(t[0].name, "ECAT");
        int last = 0;
        for (const EntryTemplate *r = t; r->bl_type; ++r) {
            // Type 4 rows count as 4 and all others as 3, so lower types may come in any order but
            // none may follow a type 4 row: a type 3 row there gives 3 >= 4 and fails.
            EXPECT_GE(r->bl_type == 4 ? 4 : 3, last) << r->name;
            last = r->bl_type;
        }
        EXPECT_EQ(last, 4);
    }
    Path *p = path_add(sentinel);
    ASSERT_EQ(apply_entry_template(p, tmpl_unit_before, "ドル"), 1);
    EXPECT_EQ(fields_of(p->fields, bl_s),
              "CNT=U;ECAT=N;EINFL=UNIT;ESUBCAT=NLBL;ESUBINFL=UNITBN;FIX=NUM;PRENUM=T;");
}

TEST_F(EntryTemplates, AFormIsStoredOnlyWhenItDiffersFromTheGeneratedOne)
{
    Path *p = path_add(sentinel);
    ASSERT_EQ(apply_entry_template(p, tmpl_noun_countable, "本"), 1);
    EXPECT_EQ(store_changed_form(p->fields, "books", "books", "M:PL"), 0);
    EXPECT_EQ(store_changed_form(p->fields, "　ｂｏｏｋｓ", "books", "M:PL"), 0);
    // An emptied form counts as unchanged: nothing is stored, which the absent flag confirms.
    EXPECT_EQ(store_changed_form(p->fields, "", "books", "M:PL"), 0);
    int absent = 0;
    get_dd_value(p->fields, "M:PL", bl_s, &absent);
    EXPECT_TRUE(absent);
    EXPECT_EQ(store_changed_form(p->fields, " ｂｏｏｋｚ", "books", "M:PL"), 1);
    EXPECT_STREQ(get_dd_value(p->fields, "M:PL", bl_s, &absent), "bookz");
    // With no generated form to compare against, the typed one is stored and replaces bookz under
    // the same name.
    EXPECT_EQ(store_changed_form(p->fields, "oxen", "", "M:PL"), 1);
    EXPECT_STREQ(get_dd_value(p->fields, "M:PL", bl_s, &absent), "oxen");
}

TEST(EditText, HeadwordsAndFormsAreNormalised)
{
    char a[entry_form_size] = "ｂｏｏｋ ";
    normalize_headword(a);
    EXPECT_STREQ(a, "book");
    char b[entry_form_size] = "　 run　";
    normalize_yakugo(b);
    EXPECT_STREQ(b, "run");
    EXPECT_STREQ(skip_blanks("　 　x"), "x");
    EXPECT_EQ(find_marker("", "#M"), -1);
    EXPECT_EQ(find_marker("#M:PL.{books}", "#M:PL.{"), 0);
    EXPECT_EQ(find_marker("#M:S.{x}", "#M:PL.{"), -1);
}

// The verb forms offered: a final consonant doubled where English spelling
// doubles it and the tables do not, every other form as the tables give it.
TEST(EntryForms, OfferedVerbFormsDoubleAFinalConsonantAfterOneVowel)
{
    ASSERT_EQ(esubinfl_init(), 1);
    ASSERT_EQ(eparadigm_init(), 1);
    // The words vary the ending: snib has one vowel before one consonant and doubles it, rain has
    // two vowels, blick two consonants, and snow and fix end in letters that stay single. visit
    // ends like snib but keeps one t.
    struct Case {
        const char *word;
        const char *ing, *ed;
    } cases[] = {
        {"snib", "snibbing", "snibbed"},
        {"wrob", "wrobbing", "wrobbed"},
        {"quip", "quipping", "quipped"},
        {"stop", "stopping", "stopped"},  // listed in the table
        {"plome", "ploming", "plomed"},
        {"blick", "blicking", "blicked"},
        {"snow", "snowing", "snowed"},
        {"fix", "fixing", "fixed"},
        {"visit", "visiting", "visited"},
        {"rain", "raining", "rained"},
        {"trundify", "trundifying", "trundified"},
    };
    for (const Case &c : cases) {
        char generated[verb_form_count][entry_form_size], offered[verb_form_count][entry_form_size];
        entry_verb_forms(c.word, generated);
        // Reads the generated forms and fills offered: index 1 is the -ing form, 2 and 3 are both
        // the -ed form, and 0 must come through unchanged.
        entry_suggest_verb_forms(c.word, generated, offered);
        EXPECT_STREQ(offered[1], c.ing) << c.word;
        EXPECT_STREQ(offered[2], c.ed) << c.word;
        EXPECT_STREQ(offered[3], c.ed) << c.word;
        EXPECT_STREQ(offered[0], generated[0]) << c.word;
    }
}

}  // namespace
