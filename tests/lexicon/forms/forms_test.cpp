/*
 * Checks how English and Japanese words are inflected, from the low-level ending rules up to the
 * finished form lists. A word goes in with its part of speech and class and comes out as a form
 * text, a run of groups such as #M:S.{goes}; table entries and generated paradigms both use this
 * format. Further steps split phrases, extend or merge the groups, and expand them into records
 * that hold offsets into a caller's buffer. The fixture reloads the tables before each test, since
 * every lookup depends on them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lexicon/forms/conj.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"

namespace {

class Forms : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The resets come before the loads, so each test starts from freshly loaded tables,
        // whatever an earlier test left behind.
        subinfl_reset();
        paradigm_reset();
        esubinfl_init();
        jsubinfl_init();
        eparadigm_init();
        jparadigm_init();
    }
};

// The value of one group of a form text, or "<none>".
std::string group(const std::string &text, const std::string &name)
{
    // The ".{" after the name keeps M:S from matching the start of M:SUP. For M:S the marker
    // "#M:S.{" is 6 bytes, the name's 3 plus 3, and the value runs from there to the next closing
    // brace, so a group nested in another would be cut short.
    size_t p = text.find("#" + name + ".{");
    if (p == std::string::npos)
        return "<none>";
    p += name.size() + 3;
    return text.substr(p, text.find('}', p) - p);
}

std::string expe(const char *pos, const char *cls, const char *word)
{
    char out[conj_work_size];
    int n = conj_expe(pos, cls, word, out, sizeof out);
    return n < 0 ? "<fail>" : std::string(out);
}

std::string expj(const char *pos, const char *cls, const char *word)
{
    char out[conj_work_size];
    int n = conj_expj(pos, cls, word, out, sizeof out);
    return n < 0 ? "<fail>" : std::string(out);
}

TEST_F(Forms, WholeTexts)
{
    // The complete text fixes the order of the groups as well: the forms first, then ERI and EAB,
    // with EAB present even when its value is empty.
    EXPECT_EQ(expe("V", "ALL", "go"),
              "#M:ROOT.{go}#M:S.{goes}#M:ED.{went}#M:EN.{gone}#M:ING.{going}#ERI.{R}#EAB.{}");
    EXPECT_EQ(expe("ADJ", "ALL", "good"),
              "#M:POS.{good}#M:COM.{better}#M:SUP.{best}#ERI.{R}#EAB.{}");
}

// One expected group value. The japanese flag chooses between expj and expe, and name is the group
// looked up in the text that comes back.
struct GroupCase {
    bool japanese;
    const char *pos, *cls, *word, *name, *value;
};

const GroupCase group_cases[] = {
    {false, "V", "ALL", "go", "M:ED", "went"},
    {false, "V", "ALL", "go", "M:ING", "going"},
    {false, "V", "ALL", "take", "M:EN", "taken"},
    {false, "V", "ALL", "study", "M:ED", "studied"},
    {false, "V", "ALL", "play", "M:S", "plays"},
    {false, "V", "ALL", "die", "M:ING", "dying"},
    {false, "V", "ALL", "keep", "M:ED", "kept"},
    {false, "V", "ALL", "stop", "M:ING", "stopping"},
    {false, "V", "ALL", "pick^up", "M:ED", "picked^up"},
    {false, "V", "ALL", "go^and^come", "M:ED", "went^and^came"},
    {false, "V", "ALL", "go/come", "M:S", "goes/comes"},
    {false, "V", "ALL", "go^or^come", "M:ERI", "<none>"},
    {false, "V", "ALL", "sandbox", "M:S", "sandboxes"},
    {false, "ADJ", "ALL", "happy", "M:COM", "happier"},
    {false, "ADJ", "ALL", "happy", "M:SUP", "happiest"},
    {false, "ADJ", "ALL", "grey", "M:COM", "greyer"},
    {false, "ADJ", "ALL", "big", "M:COM", "bigger"},
    {false, "ADJ", "ALL", "large", "M:SUP", "largest"},
    {false, "N", "SP", "child", "M:PL", "children"},
    {false, "N", "SP", "box", "M:PL", "boxes"},
    {false, "N", "SP", "city", "M:PL", "cities"},
    {false, "N", "SP", "mouse", "M:PL", "mice"},
    {false, "N", "SP", "go", "M:PL", "goes"},
    {false, "N", "SP", "point^of^view", "M:PL", "points^of^view"},
    {false, "N", "SP", "ice^cream", "M:PL", "ice^creams"},
    {false, "N", "S", "water", "M:PL", "<none>"},
    {false, "AUX", "BE", "be", "M:WERE", "were"},
    {true, "DOSHI", "GODAN", "書く", "M:MIZEN1", "書か"},
    {true, "DOSHI", "GODAN", "書く", "M:KATEI", "書け"},
    {true, "DOSHI", "GODAN", "書く", "M:RENYOU2", "書い"},
    {true, "DOSHI", "GODAN", "待つ", "M:RENYOU2", "待っ"},
    {true, "DOSHI", "GODAN", "行く", "M:RENYOU2", "行っ"},
    {true, "DOSHI", "ICHIDAN", "食べる", "M:MEIREI", "食べろ"},
    {true, "DOSHI", "SAHEN", "勉強する", "M:KATEI", "勉強すれ"},
    {true, "DOSHI", "KAHEN", "来る", "M:MEIREI", "来い"},
    {true, "DOSHI", "ZAHEN", "信ずる", "M:MIZEN2", "信ぜ"},
    {true, "KEIYOUSHI", "KEI", "高い", "M:RENYOU2", "高かっ"},
    {true, "KEIYOUSHI", "KEI", "いい", "M:RENYOU1", "よく"},
    {true, "KEIYOUSHI", "KEI", "いい", "M:GOKAN", "よさ"},
    // phrases whose last word is irregular: ある, 行く, いい
    {true, "DOSHI", "GODAN", "人気がある", "M:MIZEN1", "人気が"},
    {true, "DOSHI", "GODAN", "人気がある", "M:RENYOU2", "人気があっ"},
    {true, "DOSHI", "GODAN", "書いてある", "M:MIZEN1", "書いて"},
    {true, "DOSHI", "GODAN", "連れて行く", "M:RENYOU2", "連れて行っ"},
    {true, "DOSHI", "GODAN", "ついていく", "M:RENYOU2", "ついていっ"},
    {true, "DOSHI", "GODAN", "歩く", "M:RENYOU2", "歩い"},
    {true, "DOSHI", "GODAN", "座る", "M:MIZEN1", "座ら"},
    {true, "KEIYOUSHI", "KEI", "頭がいい", "M:RENYOU1", "頭がよく"},
    {true, "KEIYOUSHI", "KEI", "頭がいい", "M:RENYOU2", "頭がよかっ"},
    {true, "KEIYOUSHI", "KEI", "かっこいい", "M:RENYOU1", "かっこよく"},
    {true, "KEIYOUSHI", "KEI", "かわいい", "M:RENYOU1", "かわいく"},
    {true, "KEIYOUSHI", "KEI", "一番いい", "M:RENYOU2", "一番よかっ"},
    {true, "KEIYOUSHI", "KEI", "かわいい", "M:RENYOU2", "かわいかっ"},
    {true, "KEIYOUDOSHI", "KEIDO1", "静か", "M:RENTAI", "静かな"},
    {true, "KEIYOUDOSHI", "KEIDO1", "静かだ", "M:RENYOU1", "静かに"},
};

TEST_F(Forms, GroupValues)
{
    for (const GroupCase &c : group_cases) {
        std::string text = c.japanese ? expj(c.pos, c.cls, c.word) : expe(c.pos, c.cls, c.word);
        EXPECT_EQ(group(text, c.name), c.value) << c.word << " " << c.name << " in " << text;
    }
}

TEST_F(Forms, TableLookups)
{
    char out[conj_work_size];
    EXPECT_GT(esubinfl_lookup("N", "SP", "go", out, sizeof out), 0);
    // A miss gives 0 and empties the output. The verb go has no entry in this table, although
    // conj_expe still finds went for it, so a miss here does not mean that the word has no forms.
    EXPECT_EQ(esubinfl_lookup("V", "ALL", "go", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    // a class list in another order still matches
    EXPECT_GT(esubinfl_lookup("N", "SP", "mouse", out, sizeof out), 0);
    // two entries of one word: the second becomes a numbered group
    ASSERT_GT(esubinfl_lookup("V", "ALL", "lie", out, sizeof out), 0);
    EXPECT_NE(std::strstr(out, "#IHYOU.{1.{ESUBINFL.{ALL}M:ROOT.{lie}M:S.{lies}M:ED.{lied}"),
              nullptr)
        << out;
    // a missing form keeps "@N"
    ASSERT_GT(esubinfl_lookup("AUX", "BENOT", "be", out, sizeof out), 0);
    EXPECT_EQ(group(out, "M:AMNOT"), "@N");
    // too small an area
    EXPECT_EQ(esubinfl_lookup("V", "ALL", "take", out, 12), -1);
    // The generator reports a short output area with -1 just as the table lookup does.
    EXPECT_EQ(eparadigm_generate("V", "ALL", "walk", out, 12), -1);
}

// The Japanese entry points that start from a given form of the word.
TEST_F(Forms, JapaneseFromAGivenForm)
{
    char out[1024];
    // Works backwards from the form: 書け taken as M:KATEI leads to the stem 書, and the other forms
    // are built from that. The M:MIZEN1 case below makes the same trip from 書か and arrives at 書け
    // again.
    ASSERT_GT(jparadigm_generate_from_form("DOSHI", "GODAN", "M:KATEI", "書け", out, sizeof out),
              0);
    std::string text = out;
    EXPECT_NE(text.find("#M:MIZEN1.{書か}"), std::string::npos) << text;
    EXPECT_NE(text.find("#M:RENYOU2.{書い}"), std::string::npos) << text;
    ASSERT_GT(jparadigm_generate_from_form("DOSHI", "GODAN", "M:MIZEN1", "書か", out, sizeof out),
              0);
    EXPECT_NE(std::string(out).find("#M:KATEI.{書け}"), std::string::npos) << out;
    EXPECT_EQ(jparadigm_generate_from_form("DOSHI", "GODAN", "M:KATEI", "書く", out, sizeof out), 0)
        << "no rule makes it as that form";
    EXPECT_STREQ(out, "");
    // An unknown form name is treated like a word that does not fit the form: 0, not a negative
    // error.
    EXPECT_EQ(jparadigm_generate_from_form("DOSHI", "GODAN", "M:NONE", "書け", out, sizeof out), 0);

    FormRecord records[64];
    FormPair pairs[4];
    char buf[2048];
    int count = 0;
    ASSERT_GT(jparadigm_forms_from_form("DOSHI", "GODAN", "M:KATEI", "書け", records, buf,
                                        sizeof buf, &count, pairs),
              0);
    EXPECT_GT(count, 3);
    // The count still holds the number from the successful call above, so reading 0 afterwards
    // shows that a failed call clears it.
    EXPECT_EQ(jparadigm_forms_from_form("DOSHI", "GODAN", "M:KATEI", "書く", records, buf,
                                        sizeof buf, &count, pairs),
              0);
    EXPECT_EQ(count, 0);
}

TEST_F(Forms, SortList)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"SP", "SP"},       {"SP,ALL", "ALL,SP"}, {"POL,KEIDO1", "KEIDO1,POL"},
        {"C,B,A", "A,B,C"}, {"AB,A", "AB,A"},
    };
    for (const auto &c : cases) {
        char buf[64];
        std::strcpy(buf, c.in);
        // Sorts the comma-separated names in place, so the buffer must be writable. The last case
        // keeps "AB,A" as it is, where plain string order would give "A,AB": a name is not moved
        // ahead of a longer one that begins with it.
        esubinfl_sort_list(buf, static_cast<int>(std::strlen(buf)));
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST_F(Forms, BuildFormAndEndings)
{
    char out[64];
    // Takes the old ending off the word and puts the new one on: go minus go plus went gives went.
    // A word that lacks the old ending, such as o, gives -1 and an empty result, but an empty word
    // skips the removal and yields the new ending alone.
    EXPECT_EQ(eparadigm_build_form("go", "go", "went", out), 1);
    EXPECT_STREQ(out, "went");
    EXPECT_EQ(eparadigm_build_form("o", "go", "went", out), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(eparadigm_build_form("", "y", "ies", out), 1);
    EXPECT_STREQ(out, "ies");
    // The pattern is read from the end of the word backwards: first y, then a code that accepts
    // the p of happy but not the e of grey. The word y alone fails because no letter is left for
    // the code.
    const unsigned char cy[] = {'y', 0x0C, 0};
    EXPECT_EQ(eparadigm_ending_matches("happy", cy), 1);
    EXPECT_EQ(eparadigm_ending_matches("grey", cy), 0);
    EXPECT_EQ(eparadigm_ending_matches("y", cy), 0);
    const unsigned char empty[] = {0};
    EXPECT_EQ(eparadigm_ending_matches("", empty), 1);
    char rev[300];
    // Characters are reversed whole, not byte by byte: two single bytes and two double-byte
    // characters make 6 bytes, and each pair keeps its inner order.
    EXPECT_EQ(sjis_reverse("ab書く", rev), 6);
    EXPECT_STREQ(rev, "く書ba");
    // The 256 bytes would fit into rev, so this -1 comes from a limit on the input length and not
    // from the output area.
    EXPECT_EQ(sjis_reverse(std::string(256, 'a').c_str(), rev), -1);
}

TEST_F(Forms, SplitPhrase)
{
    // The three parts joined together give the text back, separators included. With a preposition
    // the head is the word before the first one, as in state^of^the^art; otherwise it is the last
    // word, after a ^ or a blank.
    const struct {
        const char *text, *prefix, *head, *rest;
    } cases[] = {
        {"point^of^view", "", "point", "^of^view"},
        {"ice^cream", "ice^", "cream", ""},
        {"book", "", "book", ""},
        {"state^of^the^art", "", "state", "^of^the^art"},
        {"cup^of^tea", "", "cup", "^of^tea"},
        {"man^in^the^middle", "", "man", "^in^the^middle"},
        {"fish cake", "fish ", "cake", ""},
    };
    for (const auto &c : cases) {
        char p[64], h[64], r[64];
        split_phrase_head(c.text, p, h, r);
        EXPECT_STREQ(p, c.prefix) << c.text;
        EXPECT_STREQ(h, c.head) << c.text;
        EXPECT_STREQ(r, c.rest) << c.text;
    }
}

TEST_F(Forms, FormListsCarryPairs)
{
    FormRecord rec[form_records_max];
    FormPair pairs[form_groups_max];
    char buf[5000];
    int count = 0;
    int used = expand_eword_forms("V", "ALL", "go", rec, buf, sizeof buf, &count, pairs);
    ASSERT_GT(used, 0);
    ASSERT_EQ(count, 5);
    const char *texts[] = {"go", "goes", "went", "gone", "going"};
    const uint32_t right[] = {58, 57, 53, 54, 52};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(buf + rec[i].text, texts[i]);
        // The record holds an offset, not a pointer. At that place lies a big-endian number with 5
        // in its upper half and the form's own number in the lower: for go that is 5 * 65536 + 58
        // = 327738, or the bytes 00 05 00 3A. Two FF bytes end the list.
        const unsigned char *p = reinterpret_cast<const unsigned char *>(buf + rec[i].pairs);
        uint32_t v = (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        EXPECT_EQ(v, (5u << 16) | right[i]) << texts[i];
        EXPECT_EQ(p[4], 0xFF);
        EXPECT_EQ(p[5], 0xFF);
    }
    EXPECT_STREQ(buf + pairs[0].eri, "R");
    // a phrase: the rest goes around every record, offsets move with it
    used = expand_eword_forms("N", "SP", "point^of^view", rec, buf, sizeof buf, &count, pairs);
    ASSERT_GT(used, 0);
    ASSERT_EQ(count, 2);
    // Adding ^of^view lengthens the texts inside the buffer, so name, text and eri are all read
    // back here: an offset left at its old place would point into the wrong string.
    EXPECT_STREQ(buf + rec[1].name, "M:PL");
    EXPECT_STREQ(buf + rec[1].text, "points^of^view");
    EXPECT_STREQ(buf + pairs[0].eri, "R");
    used = expand_eword_forms("V", "ALL", "pick^up", rec, buf, sizeof buf, &count, pairs);
    ASSERT_GT(used, 0);
    EXPECT_STREQ(buf + rec[2].text, "picked^up");
    used = expand_jword_forms("DOSHI", "GODAN", "書く", rec, buf, sizeof buf, &count, pairs);
    ASSERT_GT(used, 0);
    ASSERT_EQ(count, 10);
    EXPECT_STREQ(buf + rec[0].text, "書か");
    // too small a buffer
    EXPECT_EQ(expand_eword_forms("V", "ALL", "go", rec, buf, 20, &count, pairs), -1);
}

// A word listed on two lines keeps the forms of its second line: each group's
// records take their own texts, not those of the first line.
TEST_F(Forms, AlternativeLinesKeepTheirForms)
{
    // Group 0 is the word's first line and group 1 its second: lie gives lay in group 0 and lied
    // in group 1. The phrase lie^in checks that adding the rest of a phrase keeps the two apart.
    struct Case {
        const char *word, *name;
        int group;
        const char *text;
    } cases[] = {
        {"lie", "M:ED", 0, "lay"},        {"lie", "M:EN", 0, "lain"},   {"lie", "M:ED", 1, "lied"},
        {"lie", "M:EN", 1, "lied"},       {"get", "M:EN", 0, "gotten"}, {"get", "M:EN", 1, "got"},
        {"lie^in", "M:ED", 1, "lied^in"},
    };
    FormRecord rec[form_records_max];
    FormPair pairs[form_groups_max];
    char buf[5000];
    for (const Case &c : cases) {
        int count = 0;
        ASSERT_GT(expand_eword_forms("V", "ALL", c.word, rec, buf, sizeof buf, &count, pairs), 0);
        std::string found = "<none>";
        // Group and name must both match, since the same form name occurs once per line of the
        // word.
        for (int k = 0; k < count; ++k)
            if (rec[k].group == c.group && std::strcmp(buf + rec[k].name, c.name) == 0)
                found = buf + rec[k].text;
        EXPECT_EQ(found, c.text) << c.word << " " << c.name << " group " << c.group;
    }
}

TEST_F(Forms, MergeAndAdd)
{
    char out[256] = "#M:S.{a,b}#ERI.{R}";
    // Appends the text to each alternative of the M: group and leaves ERI alone. The result is the
    // new length: 18 bytes plus 2 for each of the two alternatives makes 22.
    EXPECT_EQ(add_conjdata(out, "^x", sizeof out),
              static_cast<int>(std::strlen("#M:S.{a^x,b^x}#ERI.{R}")));
    EXPECT_STREQ(out, "#M:S.{a^x,b^x}#ERI.{R}");
    int n = merge_conjdata(out, "#M:S.{c}#ERI.{I}", sizeof out);
    EXPECT_STREQ(out, "#M:S.{a^xc,b^xc}#ERI.{R}");
    EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
    char empty[8] = "";
    // A text without any group has nothing to extend, which is an error and not an empty success.
    EXPECT_EQ(add_conjdata(empty, "x", sizeof empty), -1);
    char small[16] = "#M:S.{a}";
    // The result would take 8 + 10 = 18 bytes and a terminator, more than the 16 available.
    EXPECT_EQ(add_conjdata(small, "0123456789", sizeof small), -1);
    char value[4];
    // The size includes the terminator: abc fills all 4 bytes, abcd is refused with -1, and an
    // absent group gives 0.
    EXPECT_EQ(get_conjdata_value("M:S", "#M:S.{abc}", value, 4), 3);
    EXPECT_EQ(get_conjdata_value("M:S", "#M:S.{abcd}", value, 4), -1);
    EXPECT_EQ(get_conjdata_value("M:X", "#M:S.{abcd}", value, 4), 0);
}

}  // namespace
