/*
 * Checks the list of translations offered for a headword and what can be done with one of its
 * items: learning it, reading its CP names, adding a translation of the user's own and inflecting
 * it. Each test writes senses into scratch dictionaries, has the list made, then passes an index
 * into it or looks an item up. The list is kept behind these calls as well as copied to the test's
 * array, so an index is good only for the list made last. InitYakugo must name the folder of the
 * basic and management dictionaries before any list is made.
 */
#include "dicteditor/yakugo_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/gen_state.h"
#include "core/symbols.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/dic_fields.h"
#include "lexicon/entry_templates.h"
#include "lexicon/forms/conj.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"
#include "lexicon/path_read.h"
#include "lexicon/path_rings.h"
#include "lexicon/path_write.h"
#include "platform/message_box.h"

namespace {

// Has its own scratch folder with two user dictionaries, a basic one (EJIDIC) and a management one
// (EJKDIC), all empty at the start of each test.
class YakugoList : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_GE(sym_init_preset(), 0);
        D_InitFields();
        esubinfl_init();
        jsubinfl_init();
        eparadigm_init();
        jparadigm_init();
        box_reset();
        box_set_echo(0);
        dic_set_sync(0);
        // mkdtemp writes the folder's name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/zk-yakugo-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        user1 = dir + "/U1";
        user2 = dir + "/U2";
        ASSERT_EQ(create_user_dict(user1.c_str()), 1);
        ASSERT_EQ(create_user_dict(user2.c_str()), 1);
        ASSERT_EQ(create_dictionary((dir + "/EJIDIC").c_str(), "EJ", '1', dic_fixed_revision), 1);
        ASSERT_EQ(create_dictionary((dir + "/EJKDIC").c_str(), "EJ", '2', dic_fixed_revision), 1);
        // Comes after both dictionaries exist in the folder it is given.
        ASSERT_EQ(InitYakugo(dir.c_str()), 0);
    }
    void TearDown() override
    {
        ClearYakugoList();
        // The sync setting is global, so the 0 from SetUp must not stay for later tests.
        dic_set_sync(2);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Adds a sense made from a template to a key of a dictionary.
    static void add_sense(const std::string &base, const char *key, const EntryTemplate *t,
                          const char *yakugo, const char *cpname = nullptr)
    {
        DicHandle *h = D_Open(base.c_str(), "t", nullptr);
        ASSERT_NE(h, nullptr) << base;
        Entry *ring = nullptr;
        int found = 0;
        ASSERT_GE(path_read(h, key, &ring, &found), 0);
        Entry *own = nullptr;
        // The ring is circular with a head that holds no entry: a key already stored has its entry
        // right after the head. For a new key the entry is made here, and the head is then reached
        // as its prev.
        if (found > 0)
            own = ring->next;
        else
            own = entry_new(&ring, entry_kind_own), ring = own->prev;
        // The new sense goes in ahead of the ones already there, so senses added one after another
        // are stored in reverse: RUNV2 then RUNV3 gives RUNV3, RUNV2.
        Path *p = path_add(own->paths->next);
        ASSERT_EQ(apply_entry_template(p, t, yakugo), 1);
        // A CP name is stored with a leading c, which the list's calls leave out: cRUNV2 in the
        // dictionary is RUNV2 to GetCpname.
        if (cpname)
            std::snprintf(p->cpname, sizeof p->cpname, "c%s", cpname);
        ASSERT_GE(path_write(h, key, ring), 0);
        D_Close(h);
        entry_list_free(ring);
        // Released last, once the ring has been written and freed.
        pathread_free_strings();
    }
    // The translations of the senses of a key, in order, with "(T)" after a
    // copy of the basic dictionary and "(N)" after a sense not translated.
    static std::string senses(const std::string &base, const char *key)
    {
        DicHandle *h = D_Open(base.c_str(), "r", nullptr);
        Entry *ring = nullptr;
        int found = 0;
        path_read(h, key, &ring, &found);
        // The ring stays usable after the handle is closed; it is walked below and freed
        // separately.
        D_Close(h);
        std::string out;
        if (found > 0)
            for (Path *p = ring->next->paths->next; p != ring->next->paths; p = p->next) {
                // An empty ring of translations points back to its head, and such a sense is shown
                // as "?".
                Gpath *g = p->gpaths->next;
                out += g != p->gpaths ? g->text : "?";
                if (path_test_flag(p, path_copy_t))
                    out += "(T)";
                int absent = 1;
                // A sense with no TRANS field and one with another value than N both go unmarked.
                const char *trans = get_dd_value(p->fields, "TRANS", bl_s, &absent);
                if (!absent && trans && !std::strcmp(trans, "N"))
                    out += "(N)";
                out += ";";
            }
        if (ring)
            entry_list_free(ring);
        // The result holds its own copies of the texts, so the strings behind the ring can go now.
        pathread_free_strings();
        return out;
    }
    // Lists a bare headword without the e of the dictionary keys. A position of 255 prefers no
    // part of speech; a code from get_hicode puts that part of speech first without dropping the
    // others.
    int list(const char *word, int pos)
    {
        count = 0;
        return GetYakugoList(word, pos, items, &count, user1.c_str(), user2.c_str(), "");
    }
    std::string dir, user1, user2;
    YakugoItem items[yakugo_item_max];
    int count = 0;
};

TEST_F(YakugoList, ListsMergeTheDictionariesAndOrderByPartOfSpeech)
{
    std::string basic = dir + "/EJIDIC";
    // Five senses make four items, because 走る is in both user dictionary 1 and the basic
    // dictionary and is listed once with both origins.
    add_sense(user1, "erun", tmpl_noun_countable, "走り");
    add_sense(user1, "erun", tmpl_verb_intransitive, "走る");
    add_sense(basic, "erun", tmpl_verb_intransitive, "走る");
    add_sense(basic, "erun", tmpl_noun_countable, "連続");
    add_sense(user2, "erun", tmpl_verb_transitive, "経営する");
    ASSERT_EQ(list("run", 255), 0);
    ASSERT_EQ(count, 4);
    int noun = get_hicode("N"), verb = get_hicode("V");
    // Nouns are expected first only because their code is the lower one, so that is checked before
    // the order is.
    ASSERT_LT(noun, verb);
    EXPECT_EQ(items[0].pos, noun);
    EXPECT_EQ(items[1].pos, noun);
    // Items of one part of speech keep the order the exchanges leave.
    EXPECT_STREQ(items[2].text, "経営する");
    EXPECT_EQ(items[2].origin, origin_user2);
    EXPECT_STREQ(items[3].text, "走る");
    EXPECT_EQ(items[3].origin, origin_user1 | origin_basic);
    // Asking for verbs moves them to the front; the nouns are still listed, now at the end.
    ASSERT_EQ(list("run", verb), 0);
    EXPECT_EQ(items[0].pos, verb);
    EXPECT_EQ(items[1].pos, verb);
    EXPECT_EQ(items[3].pos, noun);
    // A headword that none of the dictionaries holds gives 11, with no message.
    EXPECT_EQ(list("nothing", 255), 11);
    EXPECT_EQ(box_record_count(), 0);
}

TEST_F(YakugoList, LearningCopiesTheSensesIntoUserDictionaryOneFirst)
{
    std::string basic = dir + "/EJIDIC";
    add_sense(user1, "eplay", tmpl_verb_transitive, "遊ぶ");
    add_sense(user2, "eplay", tmpl_verb_transitive, "演奏する");
    add_sense(basic, "eplay", tmpl_verb_transitive, "演奏する");
    ASSERT_EQ(list("play", 255), 0);
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (!std::strcmp(items[i].text, "演奏する"))
            at = i;
    ASSERT_GE(at, 0);
    EXPECT_EQ(items[at].origin, origin_user2 | origin_basic);
    ASSERT_EQ(LearnYakugo(at), 0);
    // Both sources of the item are copied, the one from user dictionary 2 first and the basic one
    // marked (T); the user's earlier 遊ぶ is kept behind them.
    EXPECT_EQ(senses(user1, "eplay"), "演奏する;演奏する(T);遊ぶ;");
    // Learnt again from user dictionary 1 itself: moved to the front, once.
    ASSERT_EQ(list("play", 255), 0);
    for (int i = 0; i < count; ++i)
        if (!std::strcmp(items[i].text, "遊ぶ"))
            at = i;
    // The index is from the list just made again, since learning changed the dictionary the first
    // list was made from.
    ASSERT_EQ(LearnYakugo(at), 0);
    EXPECT_EQ(senses(user1, "eplay"), "遊ぶ;演奏する;演奏する(T);");
}

TEST_F(YakugoList, ManagementOnlyTranslationsAreNotLearnt)
{
    add_sense(dir + "/EJKDIC", "ethe", tmpl_noun_countable, "その");
    ASSERT_EQ(list("the", 255), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(items[0].origin, origin_management);
    // The refusal must also leave user dictionary 1 without the key, which the empty string below
    // shows.
    EXPECT_EQ(LearnYakugo(0), -1);
    EXPECT_EQ(senses(user1, "ethe"), "");
}

TEST_F(YakugoList, NonTranslationWordsAreMarkedOnce)
{
    add_sense(user1, "eZorg", tmpl_noun_countable, "ゾルグ");
    ASSERT_EQ(AddNonTranslationWord("Zorg", user1.c_str()), 0);
    // The added sense has the word itself as its translation and goes before the user's own.
    EXPECT_EQ(senses(user1, "eZorg"), "Zorg(N);ゾルグ;");
    ASSERT_EQ(AddNonTranslationWord("Zorg", user1.c_str()), 0);
    EXPECT_EQ(senses(user1, "eZorg"), "Zorg(N);ゾルグ;");
    EXPECT_EQ(AddNonTranslationWord("", user1.c_str()), -1);
    // Queued first because the call below fails to open the dictionary and reports it in a message
    // box.
    box_push_answer(box_answer_ok);
    EXPECT_EQ(AddNonTranslationWord("Zorg", (dir + "/NONE").c_str()), 1);
    ASSERT_NE(box_last(), nullptr);
    EXPECT_EQ(std::string(box_last()->text), dir + "/NONEを書き込みモードでオープンできません。");
}

// The CP names of a translation come from the first dictionary of its
// origin that holds it, last sense first; FindYakugoCp finds the item by one.
TEST_F(YakugoList, CpNamesComeFromTheFirstDictionaryThatHoldsTheTranslation)
{
    add_sense(user1, "erun", tmpl_verb_intransitive, "走る", "RUNV2");
    add_sense(user1, "erun", tmpl_verb_intransitive, "走る", "RUNV3");
    add_sense(user1, "erun", tmpl_noun_countable, "走り", "RUNN1");
    add_sense(dir + "/EJIDIC", "erun", tmpl_verb_intransitive, "走る", "RUNV1");
    ASSERT_EQ(list("run", 255), 0);
    ASSERT_EQ(count, 2);
    // With one verb item and one noun item, the noun is at 1 - verb.
    int verb = items[0].pos == get_hicode("V") ? 0 : 1;
    ASSERT_EQ(items[verb].origin, origin_user1 | origin_basic);
    char names[64];
    int total = -1;
    // Each sense added goes first: user dictionary 1 holds RUNV3, then RUNV2.
    ASSERT_EQ(GetCpname(verb, names, sizeof names, &total), 0);
    // Each name ends with a zero that total counts: two names of 5 letters make 12. The length is
    // given to the string because it would otherwise stop at the first zero. One more zero, not
    // counted, closes the list.
    EXPECT_EQ(std::string(names, total), std::string("RUNV2\0RUNV3\0", 12));
    EXPECT_EQ(names[total], 0);
    // Only whole names that fit are written.
    ASSERT_EQ(GetCpname(verb, names, 8, &total), 0);
    EXPECT_EQ(std::string(names, total), std::string("RUNV2\0", 6));
    // The list has two items, so 5 is past its end.
    EXPECT_EQ(GetCpname(5, names, sizeof names, &total), -1);

    // Text and name must belong to the same item: 走る with RUNN1 fails because that name is on 走り,
    // and 駆ける is not listed at all.
    const struct {
        const char *yakugo, *cpname;
        int index;  // -1 not found
    } cases[] = {
        {"走る", "RUNV2", verb}, {"走る", "RUNV3", verb}, {"走り", "RUNN1", 1 - verb},
        {"走る", "RUNV1", -1},  // the basic dictionary's sense is not the one used
        {"走る", "RUNN1", -1},   {"駆ける", "RUNV2", -1},
    };
    for (const auto &c : cases) {
        int index = -1;
        EXPECT_EQ(FindYakugoCp(&index, c.yakugo, c.cpname), c.index < 0 ? -1 : 0) << c.cpname;
        if (c.index >= 0) {
            EXPECT_EQ(index, c.index) << c.cpname;
        }
    }
}

// The built management dictionary's closed-class senses carry ECAT only:
// they are listed under it, beside the basic dictionary's senses of the
// same headword, and their CP names are found.
TEST_F(YakugoList, TheBuiltManagementDictionarysSensesAreListed)
{
    // Replaces the scratch folder given in SetUp. The user dictionaries stay empty, so the origins
    // below come from the built dictionaries alone.
    ASSERT_EQ(InitYakugo(ZK_ENGINE_DIR_DEFAULT), 0);
    const struct {
        const char *word, *pos, *text, *cpname;
        uint16_t origin;
    } cases[] = {
        {"every", "DET", "すべての", "k_every_1", origin_management},
        {"in", "PREP", "で", "k_in_1", origin_management},
        {"in", "N", "中", nullptr, origin_basic},
        {"this", "PRON", "これ", "k_this_2", origin_management},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_EQ(list(c.word, 255), 0);
        int at = -1;
        for (int i = 0; i < count && at < 0; ++i)
            if (items[i].pos == get_hicode(c.pos) && !std::strcmp(items[i].text, c.text))
                at = i;
        ASSERT_GE(at, 0) << c.text;
        EXPECT_EQ(items[at].origin, c.origin);
        if (c.cpname) {
            char names[64];
            int total = 0;
            ASSERT_EQ(GetCpname(at, names, sizeof names, &total), 0);
            // Stops at the first zero, so this compares the first name only.
            EXPECT_STREQ(names, c.cpname);
        }
    }
    EXPECT_EQ(box_record_count(), 0);
}

// A translation of the user's own is a copy of the sense used when the
// sentence was translated, with the new text, first in user dictionary 1.
TEST_F(YakugoList, AnAddedTranslationCopiesTheSenseUsed)
{
    std::string basic = dir + "/EJIDIC";
    add_sense(basic, "eledger", tmpl_noun_countable, "台帳", "LEDGER1");
    add_sense(basic, "eledger", tmpl_noun_countable, "元帳", "LEDGER2");
    add_sense(user1, "eledger", tmpl_noun_countable, "帳簿");
    ASSERT_EQ(list("ledger", 255), 0);
    int noun = get_hicode("N"), meishi = get_jhicode("MEISHI");
    ASSERT_GE(meishi, 0);
    // The sense is picked by CP name and source, and its text must match the one used. Source 1
    // reaches the basic dictionary's 元帳 here, and the copy keeps the (T) mark of a sense taken
    // from there.
    ASSERT_EQ(SelectYakugoAdd(noun, "LEDGER2", 1, meishi, "元帳", "帳面"), 0);
    EXPECT_EQ(senses(user1, "eledger"), "帳面(T);帳簿;");
    EXPECT_EQ(box_record_count(), 0);
    // The list made again offers it first, from user dictionary 1.
    ASSERT_EQ(list("ledger", noun), 0);
    EXPECT_STREQ(items[0].text, "帳面");
    // No basic origin, although the sense was copied from there: the basic dictionary does not
    // hold the text 帳面.
    EXPECT_EQ(items[0].origin, origin_user1);

    // Source 5 is refused by number and source 4 with advice to translate again. The last two are
    // refused silently: no sense is named LEDGER9, and LEDGER1 exists but its text is 台帳, not 元帳.
    const struct {
        int source;
        const char *cpname, *used, *message;
    } refused[] = {
        {5, "LEDGER2", "元帳", "SelectYakugoAdd dicshubetu 5\n"},
        {4, "LEDGER2", "元帳",
         "翻訳時の辞書情報が引けません。\r\r\n最初に再翻訳を行ってみてください。"},
        {1, "LEDGER9", "元帳", nullptr},
        {1, "LEDGER1", "元帳", nullptr},
    };
    for (const auto &c : refused) {
        // Clears the record, so a message left from the case before cannot be taken for this
        // one's.
        box_reset();
        box_set_echo(0);
        EXPECT_EQ(SelectYakugoAdd(noun, c.cpname, c.source, meishi, c.used, "帳面"), -1)
            << c.source;
        if (c.message) {
            ASSERT_NE(box_last(), nullptr);
            EXPECT_STREQ(box_last()->text, c.message);
        } else {
            EXPECT_EQ(box_last(), nullptr);
        }
    }
    // None of the refusals may have changed the dictionary.
    EXPECT_EQ(senses(user1, "eledger"), "帳面(T);帳簿;");
}

// The inflected form of a translation is the form a rewrite row names,
// found in the forms generated for its class; a form no row covers leaves
// the translation unchanged.
TEST_F(YakugoList, ConjugationTakesTheFormARewriteRowNames)
{
    add_sense(user1, "erun", tmpl_verb_intransitive, "走る");
    ASSERT_EQ(list("run", 255), 0);
    char forms[2048];
    ASSERT_GT(conj_expj("DOSHI", "GODAN", "走る", forms, sizeof forms), 0);
    // The first stored form of the generated text, by name and value.
    const char *at = std::strstr(forms, "#M:");
    ASSERT_NE(at, nullptr) << forms;
    // Skips the # only. From "#M:X.{Y,Z}" the name becomes "M:X" and the value "Y".
    std::string rest(at + 1);
    std::string name = rest.substr(0, rest.find(".{"));
    std::string value = rest.substr(rest.find(".{") + 2);
    value = value.substr(0, value.find_first_of(",}"));
    SymbolId form = -1, kind = -1, other = -1;
    ASSERT_GE(sym_intern(name.c_str(), &form), 0);
    int infl = -1;
    // Takes the first inflection code that has a name. The loop ends right there, so kind is left
    // holding the symbol of that same name.
    for (int code = 0; code < 256 && infl < 0; ++code)
        if (get_katuyoname(code) && sym_intern(get_katuyoname(code), &kind) >= 0)
            infl = code;
    ASSERT_GE(infl, 0);
    ASSERT_GE(sym_intern("KKOTHER", &other), 0);
    // The global table keeps a pointer to this list, so it is static; -1 ends it.
    static SymbolId names[2];
    names[0] = form;
    names[1] = -1;
    int doshi = get_jhicode("DOSHI");
    // A row keyed 0 and one keyed by the inflection itself both give the generated form. The row
    // keyed KKOTHER does not cover it, so 走る comes back as it was.
    const struct {
        SymbolId row_key;
        const char *expected;
    } cases[] = {{0, value.c_str()}, {kind, value.c_str()}, {other, "走る"}};
    for (const auto &c : cases) {
        gen_setup.kktable[0] = KkRow{c.row_key, nullptr, nullptr, nullptr, nullptr, names};
        // The row after the last one in use is closed with a key of -1.
        gen_setup.kktable[1] = KkRow{-1, nullptr, nullptr, nullptr, nullptr, nullptr};
        gen_setup.kk_rows = 1;
        char out[yakugo_text_size] = "";
        EXPECT_EQ(GetYakugoConjugation(0, infl, out, doshi), 0);
        EXPECT_STREQ(out, c.expected) << name;
    }
    // The table is global to the program, so it is emptied again for whatever runs next.
    gen_setup.kktable[0].name = -1;
    gen_setup.kk_rows = 0;
    char out[yakugo_text_size];
    // Only one item was listed, so index 3 is refused.
    EXPECT_EQ(GetYakugoConjugation(3, infl, out, doshi), -1);
}

}  // namespace
