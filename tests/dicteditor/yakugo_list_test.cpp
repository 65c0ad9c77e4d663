#include "dicteditor/yakugo_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/symbols.h"
#include "dicteditor/entry_templates.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/dic_fields.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"
#include "lexicon/path_read.h"
#include "lexicon/path_write.h"
#include "platform/message_box.h"

namespace {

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
        char tmpl[] = "/tmp/zk-yakugo-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        user1 = dir + "/U1";
        user2 = dir + "/U2";
        ASSERT_EQ(create_user_dict(user1.c_str()), 1);
        ASSERT_EQ(create_user_dict(user2.c_str()), 1);
        ASSERT_EQ(create_dictionary((dir + "/EJIDIC").c_str(), "EJ", '1', dic_fixed_revision), 1);
        ASSERT_EQ(create_dictionary((dir + "/EJKDIC").c_str(), "EJ", '2', dic_fixed_revision), 1);
        ASSERT_EQ(InitYakugo(dir.c_str()), 0);
    }
    void TearDown() override
    {
        ClearYakugoList();
        dic_set_sync(2);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Adds a sense made from a template to a key of a dictionary.
    static void add_sense(const std::string &base, const char *key, const EntryTemplate *t, const char *yakugo)
    {
        DicHandle *h = D_Open(base.c_str(), "t", nullptr);
        ASSERT_NE(h, nullptr) << base;
        Entry *ring = nullptr;
        int found = 0;
        ASSERT_GE(path_read(h, key, &ring, &found), 0);
        Entry *own = nullptr;
        if (found > 0)
            own = ring->next;
        else
            own = entry_new(&ring, entry_kind_own), ring = own->prev;
        Path *p = path_add(own->paths->next);
        ASSERT_EQ(apply_entry_template(p, t, yakugo), 1);
        ASSERT_GE(path_write(h, key, ring), 0);
        D_Close(h);
        entry_list_free(ring);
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
        D_Close(h);
        std::string out;
        if (found > 0)
            for (Path *p = ring->next->paths->next; p != ring->next->paths; p = p->next) {
                Gpath *g = p->gpaths->next;
                out += g != p->gpaths ? g->text : "?";
                if (path_test_flag(p, path_copy_t))
                    out += "(T)";
                int absent = 1;
                const char *trans = get_dd_value(p->fields, "TRANS", bl_s, &absent);
                if (!absent && trans && !std::strcmp(trans, "N"))
                    out += "(N)";
                out += ";";
            }
        if (ring)
            entry_list_free(ring);
        pathread_free_strings();
        return out;
    }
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
    add_sense(user1, "erun", tmpl_noun_countable, "走り");
    add_sense(user1, "erun", tmpl_verb_intransitive, "走る");
    add_sense(basic, "erun", tmpl_verb_intransitive, "走る");
    add_sense(basic, "erun", tmpl_noun_countable, "連続");
    add_sense(user2, "erun", tmpl_verb_transitive, "経営する");
    ASSERT_EQ(list("run", 255), 0);
    ASSERT_EQ(count, 4);
    int noun = get_hicode("N"), verb = get_hicode("V");
    ASSERT_LT(noun, verb);
    EXPECT_EQ(items[0].pos, noun);
    EXPECT_EQ(items[1].pos, noun);
    // Items of one part of speech keep the order the exchanges leave.
    EXPECT_STREQ(items[2].text, "経営する");
    EXPECT_EQ(items[2].origin, origin_user2);
    EXPECT_STREQ(items[3].text, "走る");
    EXPECT_EQ(items[3].origin, origin_user1 | origin_basic);
    ASSERT_EQ(list("run", verb), 0);
    EXPECT_EQ(items[0].pos, verb);
    EXPECT_EQ(items[1].pos, verb);
    EXPECT_EQ(items[3].pos, noun);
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
    EXPECT_EQ(senses(user1, "eplay"), "演奏する;演奏する(T);遊ぶ;");
    // Learnt again from user dictionary 1 itself: moved to the front, once.
    ASSERT_EQ(list("play", 255), 0);
    for (int i = 0; i < count; ++i)
        if (!std::strcmp(items[i].text, "遊ぶ"))
            at = i;
    ASSERT_EQ(LearnYakugo(at), 0);
    EXPECT_EQ(senses(user1, "eplay"), "遊ぶ;演奏する;演奏する(T);");
}

TEST_F(YakugoList, ManagementOnlyTranslationsAreNotLearnt)
{
    add_sense(dir + "/EJKDIC", "ethe", tmpl_noun_countable, "その");
    ASSERT_EQ(list("the", 255), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(items[0].origin, origin_management);
    EXPECT_EQ(LearnYakugo(0), -1);
    EXPECT_EQ(senses(user1, "ethe"), "");
}

TEST_F(YakugoList, NonTranslationWordsAreMarkedOnce)
{
    add_sense(user1, "eZorg", tmpl_noun_countable, "ゾルグ");
    ASSERT_EQ(AddNonTranslationWord("Zorg", user1.c_str()), 0);
    EXPECT_EQ(senses(user1, "eZorg"), "Zorg(N);ゾルグ;");
    ASSERT_EQ(AddNonTranslationWord("Zorg", user1.c_str()), 0);
    EXPECT_EQ(senses(user1, "eZorg"), "Zorg(N);ゾルグ;");
    EXPECT_EQ(AddNonTranslationWord("", user1.c_str()), -1);
    box_push_answer(box_answer_ok);
    EXPECT_EQ(AddNonTranslationWord("Zorg", (dir + "/NONE").c_str()), 1);
    ASSERT_NE(box_last(), nullptr);
    EXPECT_EQ(std::string(box_last()->text), dir + "/NONEを書き込みモードでオープンできません。");
}

} // namespace
