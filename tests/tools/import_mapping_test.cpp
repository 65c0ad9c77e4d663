// The importer's mapping from edict lines to dictionary senses: glosses,
// parts of speech, conjugation classes and ranking, as tables of cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zembrik-import/import_lexicon.h"
#include "tools/zembrik-import/source_writer.h"
#include "tools/zembrik-import/text_codec.h"
#include "tools/zembrik-import/word_derivation.h"

namespace {

std::string s8(const char8_t *s) { return std::string(u8v(s)); }

std::vector<EdictEntry> parse_lines(const char8_t *text)
{
    std::vector<EdictEntry> out;
    std::string all = s8(text);
    size_t start = 0;
    while (start < all.size()) {
        size_t nl = all.find('\n', start);
        if (nl == std::string::npos)
            nl = all.size();
        EdictEntry e;
        if (edict_parse_line(all.substr(start, nl - start), e) == 1)
            out.push_back(e);
        start = nl + 1;
    }
    return out;
}

// Builds the entries of `lines` for one English headword known to WordNet
// in part of speech `pos`, and returns its sense of that part of speech.
// The first sense of `head` in part of speech `pos` among built entries.
const ImportSense *find_sense(const std::vector<ImportEntry> &store, const std::string &head,
                              EPos pos)
{
    for (const ImportEntry &e : store)
        if (e.headword == head)
            for (const ImportSense &s : e.senses)
                if (s.pos == pos)
                    return &s;
    return nullptr;
}

// The entries built from edict and WordNet with the given hand-written headwords.
std::vector<ImportEntry> build_with(const std::vector<EdictEntry> &edict, const WordnetData &wn,
                                    const std::set<std::string> &hand,
                                    const std::vector<Choice> *choices = nullptr,
                                    const std::set<std::string> *closed = nullptr)
{
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    src.hand_written = &hand;
    src.choices = choices;
    src.closed = closed;
    std::vector<ImportEntry> store;
    import_build(src, store);
    return store;
}

// Reads `text` as a choice list from a scratch file of its own.
int read_choices_text(const std::string &text, std::vector<Choice> &read, std::string &err)
{
    char tmpl[] = "/tmp/zk-choices-XXXXXX";
    if (!mkdtemp(tmpl))
        return 0;
    std::string path = std::string(tmpl) + "/choices.txt";
    std::ofstream(path, std::ios::binary) << text;
    int r = import_read_choices(path, read, err);
    std::remove(path.c_str());
    rmdir(tmpl);
    return r;
}

const ImportSense *sense_of(const std::vector<EdictEntry> &edict, const std::string &head, EPos pos,
                            std::vector<ImportEntry> &store, bool transitive_lean = true)
{
    static const WnPos wn_pos[EPOS_COUNT] = {WN_NOUN, WN_VERB, WN_ADJ, WN_ADV};
    WordnetData wn;
    WnWord w;
    w.senses = 1;
    (transitive_lean ? w.transitive_frames : w.intransitive_frames) = 1;
    wn.words[wn_pos[pos]][head] = w;
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    import_build(src, store);
    return find_sense(store, head, pos);
}

struct GlossCase {
    const char8_t *line;
    size_t sense;
    size_t gloss;
    const char *core;
    bool has_note;
    const char *pos;   // first tag of the sense
    const char *misc;  // first usage tag, "" for none
};

const GlossCase kGlossCases[] = {
    {u8"食べる [たべる] /(v1,vt) (1) to eat/(v1,vt) (2) to live on (e.g. a salary)/(P)/", 1, 0,
     "to live on", true, "v1", ""},
    {u8"美しい [うつくしい] /(adj-i) beautiful/pure (heart, friendship, etc.)/(P)/", 0, 1, "pure",
     true, "adj-i", ""},
    {u8"綺麗 [きれい] /(adj-na) (1) (uk) pretty/lovely/(P)/", 0, 1, "lovely", false, "adj-na",
     "uk"},
    {u8"本 [もと] /(n) (6) (plant) root/(tree) trunk/", 0, 0, "root", true, "n", ""},
    {u8"為る [する] /(oK) (vs-i) (1) (uk) to do/to carry out/", 0, 1, "to carry out", false, "vs-i",
     "uk"},
    {u8"手 [て] /(n) (1) hand/arm/(n) (2) (comp) handle/", 1, 0, "handle", false, "n", "comp"},
    {u8"鹿島立ち [かしまだち] /(n,vs) to set upon a journey/", 0, 0, "to set upon a journey", false,
     "n", ""},
};

TEST(ImportEdict, NoteAfterTheGlossWords)
{
    // object_note: the note names the object of a longer phrase
    const struct {
        const char8_t *line;
        bool tail_note, object_note;
    } cases[] = {
        {u8"洗濯機 [せんたくき] /(n) washing machine (laundry)/(P)/", true, false},
        {u8"警告灯 [けいこくとう] /(n) red (warning) light/", false, false},
        {u8"家 [いえ] /(n) (someone's) house/", false, false},
        {u8"信号 [しんごう] /(n) traffic light/", false, false},
        {u8"見切る [みきる] /(v5r) to wash one's hands (of someone or something)/", true, true},
        {u8"追いつく [おいつく] /(v5k) to catch up (with)/", true, false},
        {u8"狂う [くるう] /(v5u) to go wrong (of a plan or expectation)/", true, false},
        {u8"灰皿 [はいざら] /(n) ashtray (in a car)/", true, false},
    };
    for (const auto &c : cases) {
        EdictEntry e;
        ASSERT_EQ(edict_parse_line(s8(c.line), e), 1) << s8(c.line);
        EXPECT_EQ(e.senses.at(0).glosses.at(0).tail_note, c.tail_note) << s8(c.line);
        EXPECT_EQ(e.senses.at(0).glosses.at(0).object_note, c.object_note) << s8(c.line);
    }
}

TEST(ImportEdict, GlossLinesGiveSensesGlossesAndTags)
{
    for (const GlossCase &c : kGlossCases) {
        EdictEntry e;
        ASSERT_EQ(edict_parse_line(s8(c.line), e), 1) << s8(c.line);
        ASSERT_LT(c.sense, e.senses.size()) << s8(c.line);
        const EdictSense &s = e.senses[c.sense];
        ASSERT_LT(c.gloss, s.glosses.size()) << s8(c.line);
        EXPECT_EQ(s.glosses[c.gloss].core, c.core) << s8(c.line);
        EXPECT_EQ(s.glosses[c.gloss].has_note, c.has_note) << s8(c.line);
        ASSERT_FALSE(s.pos.empty()) << s8(c.line);
        EXPECT_EQ(s.pos[0], c.pos) << s8(c.line);
        EXPECT_EQ(s.misc.empty() ? "" : s.misc[0], std::string(c.misc)) << s8(c.line);
    }
}

TEST(ImportEdict, HeaderCommonMarkAndKanjiInfo)
{
    EdictEntry e;
    EXPECT_EQ(edict_parse_line(s8(u8"　？？？ /EDICT, EDICT_SUB(P), EDICT2 Japanese-English/"), e),
              0);
    EXPECT_EQ(edict_parse_line("no gloss part", e), -1);
    ASSERT_EQ(edict_parse_line(s8(u8"為る [する] /(oK) (vs-i) (1) (uk) to do/(P)/"), e), 1);
    EXPECT_EQ(e.headword, s8(u8"為る"));
    EXPECT_EQ(e.reading, s8(u8"する"));
    EXPECT_TRUE(e.common);
    ASSERT_EQ(e.kanji_info.size(), 1u);
    EXPECT_EQ(e.kanji_info[0], "oK");
}

struct ClassCase {
    const char8_t *lines;
    const char *head;
    EPos pos;
    const char8_t *first;  // nullptr: no sense of that part of speech
    JClass cls;
    GodanRow row;
};

const ClassCase kClassCases[] = {
    {u8"食べる [たべる] /(v1,vt) (1) to eat/(P)/", "eat", EPOS_VERB, u8"食べる", JCLASS_ICHIDAN,
     GROW_NONE},
    {u8"書く [かく] /(v5k,vt) to write/(P)/", "write", EPOS_VERB, u8"書く", JCLASS_GODAN, GROW_KA},
    {u8"泳ぐ [およぐ] /(v5g,vi) to swim/(P)/", "swim", EPOS_VERB, u8"泳ぐ", JCLASS_GODAN, GROW_GA},
    {u8"話す [はなす] /(v5s,vt) to speak/(P)/", "speak", EPOS_VERB, u8"話す", JCLASS_GODAN,
     GROW_SA},
    {u8"待つ [まつ] /(v5t,vt) to wait/(P)/", "wait", EPOS_VERB, u8"待つ", JCLASS_GODAN, GROW_TA},
    {u8"死ぬ [しぬ] /(v5n,vi) to die/(P)/", "die", EPOS_VERB, u8"死ぬ", JCLASS_GODAN, GROW_NA},
    {u8"遊ぶ [あそぶ] /(v5b,vi) to play/(P)/", "play", EPOS_VERB, u8"遊ぶ", JCLASS_GODAN, GROW_BA},
    {u8"読む [よむ] /(v5m,vt) to read/(P)/", "read", EPOS_VERB, u8"読む", JCLASS_GODAN, GROW_MA},
    {u8"走る [はしる] /(v5r,vi) to run/(P)/", "run", EPOS_VERB, u8"走る", JCLASS_GODAN, GROW_RA},
    {u8"買う [かう] /(v5u,vt) to buy/(P)/", "buy", EPOS_VERB, u8"買う", JCLASS_GODAN, GROW_WA},
    {u8"行く [いく] /(v5k-s,vi) (1) to go/(P)/", "go", EPOS_VERB, u8"行く", JCLASS_GODAN,
     GROW_KA_IKU},
    {u8"有る [ある] /(v5r-i,vi) (1) (uk) to exist/(P)/", "exist", EPOS_VERB, u8"ある", JCLASS_GODAN,
     GROW_RA_ARU},
    {u8"下さる [くださる] /(v5aru,vt) (1) (hon) to give/", "give", EPOS_VERB, u8"下さる",
     JCLASS_GODAN, GROW_RA_HON},
    {u8"勉強 [べんきょう] /(n,vs) (1) study/(P)/", "study", EPOS_VERB, u8"勉強する", JCLASS_SAHEN,
     GROW_NONE},
    {u8"勉強 [べんきょう] /(n,vs) (1) study/(P)/", "study", EPOS_NOUN, u8"勉強", JCLASS_MEISHI,
     GROW_NONE},
    {u8"為る [する] /(oK) (vs-i) (1) (uk) to do/(P)/", "do", EPOS_VERB, u8"する", JCLASS_SAHEN,
     GROW_NONE},
    {u8"愛する [あいする] /(vs-s,vt) to love/(P)/", "love", EPOS_VERB, u8"愛する", JCLASS_SAHEN1,
     GROW_NONE},
    {u8"感ずる [かんずる] /(vz,vt) to feel/", "feel", EPOS_VERB, u8"感ずる", JCLASS_ZAHEN,
     GROW_NONE},
    {u8"来る [くる] /(vk,vi) (1) to come/(P)/\n来る [きたる] /(v5r,vi) to come/", "come", EPOS_VERB,
     u8"来る", JCLASS_KAHEN, GROW_NONE},
    {u8"美しい [うつくしい] /(adj-i) beautiful/(P)/", "beautiful", EPOS_ADJ, u8"美しい",
     JCLASS_KEIYOUSHI, GROW_NONE},
    {u8"静か [しずか] /(adj-na) (1) quiet/(P)/", "quiet", EPOS_ADJ, u8"静かだ", JCLASS_KEIYOUDOSHI,
     GROW_NONE},
    {u8"早く [はやく] /(adv) (1) early/(adv) (2) quickly/(P)/", "quickly", EPOS_ADV, u8"早く",
     JCLASS_FUKUSHI, GROW_NONE},
    {u8"ペン /(n) pen/(P)/", "pen", EPOS_NOUN, u8"ペン", JCLASS_MEISHI, GROW_NONE},
    // a verb gloss does not render a noun, a noun gloss no verb without vs
    {u8"食べる [たべる] /(v1,vt) (1) to eat/(P)/", "eat", EPOS_NOUN, nullptr, JCLASS_NONE,
     GROW_NONE},
    {u8"本 [ほん] /(n) (1) book/(P)/", "book", EPOS_VERB, nullptr, JCLASS_NONE, GROW_NONE},
    // a class tag that the word's ending contradicts is refused
    {u8"走る [はしる] /(v5k,vi) to run/", "run", EPOS_VERB, nullptr, JCLASS_NONE, GROW_NONE},
    // archaic senses, classes we do not conjugate and phrases give nothing
    {u8"おじゃる /(v4r,vi) (1) (arch) to come/", "come", EPOS_VERB, nullptr, JCLASS_NONE,
     GROW_NONE},
    {u8"来たる [きたる] /(v5r,vi) (arch) to come/", "come", EPOS_VERB, nullptr, JCLASS_NONE,
     GROW_NONE},
    {u8"食い意地が張っている [くいいじがはっている] /(exp,v1) to eat like a horse/", "eat",
     EPOS_VERB, nullptr, JCLASS_NONE, GROW_NONE},
    // a noun that takes の, with no sense counts to show the adjective is its own
    {u8"木製 [もくせい] /(adj-no,n) wooden/", "wooden", EPOS_ADJ, nullptr, JCLASS_NONE, GROW_NONE},
};

TEST(ImportMapping, EdictClassesMapOntoOurClasses)
{
    for (const ClassCase &c : kClassCases) {
        std::vector<EdictEntry> edict = parse_lines(c.lines);
        std::vector<ImportEntry> store;
        const ImportSense *s = sense_of(edict, c.head, c.pos, store);
        if (!c.first) {
            EXPECT_EQ(s, nullptr) << s8(c.lines);
            continue;
        }
        ASSERT_NE(s, nullptr) << s8(c.lines);
        ASSERT_FALSE(s->renderings.empty());
        const JForm &f = s->renderings[0].form;
        EXPECT_EQ(f.text, s8(c.first)) << s8(c.lines);
        EXPECT_EQ(f.cls, c.cls) << s8(c.lines);
        EXPECT_EQ(f.row, c.row) << s8(c.lines);
    }
}

// A noun that takes の renders an adjective as Xの (a だ adjective of ours:
// 木製の, predicate 木製だ) where the adjective is the word's own part of
// speech; else it makes no adjective sense of its own.
TEST(ImportMapping, NounsThatTakeNoRenderTheirAdjectives)
{
    struct Case {
        const char *head;
        int adj_count, noun_count;
        bool verb_use, hand_written;
        const char8_t *first;  // nullptr: no adjective sense
    };
    const Case cases[] = {
        {"wooden", 16, 0, false, false, u8"木製の"},
        {"female", 14, 22, false, false, u8"女性の"},  // at least half the noun's count
        {"world", 1, 227, false, false, nullptr},      // a noun first
        {"after", 0, 0, false, false, nullptr},        // never tagged as an adjective
        {"used", 6, 0, true, false, nullptr},          // a form of the verb use
        {"local", 30, 0, false, true, nullptr},        // hand-written
    };
    for (const Case &c : cases) {
        std::vector<EdictEntry> edict = parse_lines(
            (u8"木製 [もくせい] /(adj-no,n) wooden/\n女性 [じょせい] /(adj-no,n) female/\n"
             u8"地上 [ちじょう] /(adj-no,n) world/\n事後 [じご] /(adj-no,n) after/\n"
             u8"中古 [ちゅうこ] /(adj-no,n) used/\n地元 [じもと] /(adj-no,n) local/"));
        WordnetData wn;
        WnWord adj;
        adj.tag_count = c.adj_count;
        wn.words[WN_ADJ][c.head] = adj;
        if (c.noun_count) {
            WnWord noun;
            noun.tag_count = c.noun_count;
            wn.words[WN_NOUN][c.head] = noun;
        }
        if (c.verb_use)
            wn.words[WN_VERB]["use"] = WnWord{};
        std::set<std::string> hand;
        if (c.hand_written)
            hand.insert(c.head);
        EXPECT_EQ(import_keeps_no_adjective(&wn, &hand, c.head), c.first != nullptr) << c.head;
        std::vector<ImportEntry> store = build_with(edict, wn, hand);
        const ImportSense *s = find_sense(store, c.head, EPOS_ADJ);
        if (!c.first) {
            EXPECT_EQ(s, nullptr) << c.head;
            continue;
        }
        ASSERT_NE(s, nullptr) << c.head;
        EXPECT_EQ(s->renderings[0].form.text, s8(c.first)) << c.head;
        EXPECT_EQ(s->renderings[0].form.cls, JCLASS_KEIYOUDOSHI) << c.head;
    }
}

// A hand-written headword keeps the imported senses of its other parts of
// speech only where WordNet counts them at least a 24th as often as its
// commonest part of speech.
TEST(ImportMapping, HandWrittenHeadwordsDropRareImportedSenses)
{
    std::vector<EdictEntry> edict = parse_lines(u8"囲碁 [いご] /(n) go/(P)/\n時計 [とけい] /(n) "
                                                u8"watch/(P)/\n正当 [せいとう] /(adj-na) just/");
    auto senses_of = [&](const std::set<std::string> &hand, const char *head) {
        WordnetData wn;
        auto count = [&](WnPos p, const char *w, int n) {
            WnWord x;
            x.tag_count = n;
            wn.words[p][w] = x;
        };
        count(WN_VERB, "go", 598);
        count(WN_NOUN, "go", 0);
        count(WN_VERB, "watch", 176);
        count(WN_NOUN, "watch", 17);
        count(WN_ADV, "just", 355);
        count(WN_ADJ, "just", 4);
        for (const ImportEntry &e : build_with(edict, wn, hand))
            if (e.headword == head)
                return e.senses.size();
        return size_t{0};
    };
    const std::set<std::string> hand = {"go", "watch", "just"}, none;
    EXPECT_EQ(senses_of(hand, "go"), 0u);
    EXPECT_EQ(senses_of(hand, "just"), 0u);
    EXPECT_EQ(senses_of(hand, "watch"), 1u);
    EXPECT_EQ(senses_of(none, "go"), 1u);  // an imported headword keeps them all
}

struct RankCase {
    const char8_t *lines;
    const char *head;
    EPos pos;
    std::vector<const char8_t *> order;
};

const RankCase kRankCases[] = {
    // common entries first
    {u8"書物 [しょもつ] /(n) book/\n本 [ほん] /(n) (1) book/(P)/",
     "book",
     EPOS_NOUN,
     {u8"本", u8"書物"}},
    // an exact gloss before one with a note, an early gloss before a late one
    {u8"筆 [ふで] /(n) pen (esp. a brush)/\n鵞ペン [がペン] /(n) pen/",
     "pen",
     EPOS_NOUN,
     {u8"鵞ペン", u8"筆"}},
    {u8"甲 [こう] /(n) shell/carapace/armour/\n乙 [おつ] /(n) armour/",
     "armour",
     EPOS_NOUN,
     {u8"乙", u8"甲"}},
    // an earlier sense before a later one
    {u8"甲 [こう] /(n) (1) shell/(n) (2) armour/\n乙 [おつ] /(n) (1) armour/(n) (2) second/",
     "armour",
     EPOS_NOUN,
     {u8"乙", u8"甲"}},
    // usage marks rank a rendering lower; the same text is one rendering
    {u8"食う [くう] /(v5u,vt) (1) (male) to eat/(P)/\n食べる [たべる] /(v1,vt) (1) to "
     u8"eat/(P)/\n食べる [たべる] /(v1,vt) to eat/",
     "eat",
     EPOS_VERB,
     {u8"食べる", u8"食う"}},
    // a rendering written with a kanji no common word uses gives way
    {u8"剪む [はさむ] /(v5m,vt) to clip/to snip/\n刈る [かる] /(v5r,vt) to mow/to trim/to "
     u8"clip/(P)/",
     "clip",
     EPOS_VERB,
     {u8"刈る", u8"剪む"}},
    // a katakana loanword after a native word of the same standing
    {u8"ブック /(n) book/(P)/\n本 [ほん] /(n) book/(P)/", "book", EPOS_NOUN, {u8"本", u8"ブック"}},
    // a -ly adverb also takes the adverbial forms of its adjective
    {u8"速い [はやい] /(adj-i) quick/(P)/\n静か [しずか] /(adj-na) quiet/(P)/",
     "quickly",
     EPOS_ADV,
     {u8"速く"}},
    // a verb gloss with its object's preposition renders the verb, below a gloss of the verb alone
    {u8"剥ぐ [はぐ] /(v5g,vt) to deprive of/\n奪う [うばう] /(v5u,vt) to snatch away/to deprive/",
     "deprive",
     EPOS_VERB,
     {u8"奪う", u8"剥ぐ"}},
    // a true adjective before a noun that takes の of the same standing
    {u8"迅速 [じんそく] /(adj-no,n) quick/(P)/\n速い [はやい] /(adj-i) quick/(P)/",
     "quick",
     EPOS_ADJ,
     {u8"速い", u8"迅速の"}},
    // a noun phrase a common word names only in its third sense gives way to the
    // entry that names it first
    {u8"袋 [ふくろ] /(n) (1) bag/(n) (2) pouch/(n) (3) dead end/(P)/\n行き止まり [いきどまり] "
     u8"/(n) blind alley/dead end/(P)/",
     "dead^end",
     EPOS_NOUN,
     {u8"行き止まり", u8"袋"}},
};

TEST(ImportMapping, RenderingsAreRanked)
{
    for (const RankCase &c : kRankCases) {
        std::vector<EdictEntry> edict = parse_lines(c.lines);
        std::vector<ImportEntry> store;
        // The -ly case needs the adjective as a headword too.
        WordnetData wn;
        wn.words[WN_NOUN]["book"] = wn.words[WN_NOUN]["pen"] = wn.words[WN_NOUN]["armour"] =
            WnWord{};
        wn.words[WN_VERB]["eat"] = wn.words[WN_VERB]["deprive"] = wn.words[WN_VERB]["clip"] =
            WnWord{};
        wn.words[WN_ADV]["quickly"] = wn.words[WN_ADJ]["quick"] = WnWord{};
        wn.words[WN_NOUN]["dead_end"] = WnWord{};
        ImportSources src;
        src.edict = &edict;
        src.wordnet = &wn;
        import_build(src, store);
        const ImportSense *s = find_sense(store, c.head, c.pos);
        ASSERT_NE(s, nullptr) << s8(c.lines);
        ASSERT_EQ(s->renderings.size(), c.order.size()) << s8(c.lines);
        for (size_t i = 0; i < c.order.size(); i++)
            EXPECT_EQ(s->renderings[i].form.text, s8(c.order[i])) << s8(c.lines) << " #" << i;
    }
}

TEST(ImportMapping, FrequencyMarksDecideBetweenEqualRenderings)
{
    PriorityIndex marks;
    EXPECT_EQ(jmdict_parse_headline(
                  s8(u8" [ichi1]  [news1]  [nf05]  元 /x/,  本 /x/,  (note (nested))  基 /x/,"
                     u8"  [ichi1]  [news1]  [nf05] もと /y/"),
                  marks),
              1);
    jmdict_parse_headline(s8(u8" [news2]  [nf30]  書物 /x/, しょもつ /y/"), marks);
    jmdict_parse_headline(s8(u8" [s"
                             "pec1]  ブック /x/"),
                          marks);
    EXPECT_EQ(jmdict_parse_headline("no forms here", marks), 0);
    EXPECT_EQ(jmdict_priority(marks, s8(u8"元"), s8(u8"もと")), 6 + 6 + 5);
    EXPECT_EQ(jmdict_priority(marks, s8(u8"本"), s8(u8"もと")), 0);  // a spelling without marks
    EXPECT_EQ(jmdict_priority(marks, s8(u8"基"), s8(u8"もと")), 0);
    EXPECT_EQ(jmdict_priority(marks, s8(u8"書物"), s8(u8"しょもつ")), 3 + 2);
    EXPECT_EQ(jmdict_priority(marks, s8(u8"ブック"), ""), 6);
    EXPECT_EQ(jmdict_priority(marks, s8(u8"本"), s8(u8"ほん")), 0);  // not listed
    EXPECT_EQ(jmdict_mark_score("gai2 nf48 news3 nfxx"), 2);

    // Two renderings that edict ranks alike: the marked one leads.
    std::vector<EdictEntry> edict =
        parse_lines(u8"書物 [しょもつ] /(n) tome/\n元 [もと] /(n) tome/");
    WordnetData wn;
    wn.words[WN_NOUN]["tome"] = WnWord{};
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    src.priority = &marks;
    std::vector<ImportEntry> store;
    import_build(src, store);
    ASSERT_EQ(store.size(), 1u);
    ASSERT_EQ(store[0].senses.size(), 1u);
    EXPECT_EQ(store[0].senses[0].renderings[0].form.text, s8(u8"元"));
}

TEST(ImportMapping, SuruVerbOnlyFromTheFirstGloss)
{
    std::vector<EdictEntry> edict = parse_lines(
        u8"返事 [へんじ] /(n,vs) reply/answer/(P)/\n勉強 [べんきょう] /(n,vs) study/(P)/");
    WordnetData wn;
    wn.words[WN_VERB]["answer"] = wn.words[WN_VERB]["reply"] = wn.words[WN_VERB]["study"] =
        WnWord{};
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    std::vector<ImportEntry> store;
    import_build(src, store);
    std::vector<std::string> heads;
    for (const ImportEntry &e : store)
        heads.push_back(e.headword);
    EXPECT_EQ(heads, (std::vector<std::string>{"reply", "study"}));
}

// A noun said by a common する-noun is an act (OCLASS SURU: make a decision
// 決定をする); WordNet's own class comes first, and a noun that takes no する,
// or an uncommon entry's, has none.
TEST(ImportMapping, NounsSaidByASuruNounAreActs)
{
    std::vector<EdictEntry> edict = parse_lines(u8"決定 [けってい] /(n,vs) decision/(P)/\n"
                                                u8"本 [ほん] /(n) book/(P)/\n"
                                                u8"帽子着用 [ぼうしちゃくよう] /(n,vs) hat/(P)/\n"
                                                u8"閲読 [えつどく] /(n,vs) perusal/\n"
                                                u8"料理 [りょうり] /(n) cooking/(vs) to cook/(P)/");
    std::set<std::string> suru = import_suru_nouns(edict);
    EXPECT_EQ(suru, (std::set<std::string>{s8(u8"決定"), s8(u8"帽子着用")}));
    WordnetData wn;
    for (const char *w : {"decision", "book", "hat", "perusal", "cooking"})
        wn.words[WN_NOUN][w] = WnWord{};
    wn.words[WN_NOUN]["hat"].oclass = "HEADWEAR";
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    src.suru_nouns = &suru;
    std::vector<ImportEntry> store;
    import_build(src, store);
    struct Case {
        const char *head, *oclass;
    } cases[] = {
        {"decision", "SURU"}, {"book", ""}, {"hat", "HEADWEAR"}, {"perusal", ""}, {"cooking", ""}};
    for (const Case &c : cases) {
        const ImportSense *n = find_sense(store, c.head, EPOS_NOUN);
        ASSERT_NE(n, nullptr) << c.head;
        EXPECT_EQ(n->oclass, c.oclass) << c.head;
    }
}

TEST(ImportMapping, HandCheckedChoiceLeads)
{
    std::vector<EdictEntry> edict =
        parse_lines(u8"形状 [けいじょう] /(n) form/shape/(P)/\n形 [かたち] /(n) shape/(P)/\n"
                    u8"精神 [せいしん] /(n) mind/(P)/\n所で [ところで] /(conj) (uk) by the way/");
    WordnetData wn;
    wn.words[WN_NOUN]["form"] = wn.words[WN_NOUN]["mind"] = WnWord{};
    wn.words[WN_ADV]["anyway"] = WnWord{};
    wn.words[WN_ADJ]["crowded"] = wn.words[WN_ADJ]["alive"] = wn.words[WN_ADJ]["future"] = WnWord{};
    wn.words[WN_ADJ]["useful"] = wn.words[WN_ADJ]["immune"] = wn.words[WN_ADJ]["lame"] = WnWord{};
    wn.words[WN_ADJ]["understandable"] = WnWord{};
    wn.words[WN_VERB]["crowd"] = WnWord{};
    // a rendering of the lexicons moved first, one they lack added first
    std::vector<Choice> choices = {
        {"form", EPOS_NOUN, s8(u8"形")},          {"mind", EPOS_NOUN, s8(u8"心")},
        {"anyway", EPOS_ADV, s8(u8"ところで")},   {"crowded", EPOS_ADJ, s8(u8"混んでいる")},
        {"alive", EPOS_ADJ, s8(u8"生きている")},  {"future", EPOS_ADJ, s8(u8"将来の")},
        {"useful", EPOS_ADJ, s8(u8"役に立つ")},   {"understandable", EPOS_ADJ, s8(u8"理解できる")},
        {"immune", EPOS_ADJ, s8(u8"免疫がある")}, {"lame", EPOS_ADJ, s8(u8"足が痛む")}};
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    src.choices = &choices;
    std::vector<ImportEntry> store;
    import_build(src, store);
    std::map<std::string, std::vector<std::string>> first;
    for (const ImportEntry &e : store)
        for (const Rendering &r : e.senses.at(0).renderings)
            first[e.headword].push_back(r.form.text);
    EXPECT_EQ(first["form"], (std::vector<std::string>{s8(u8"形"), s8(u8"形状")}));
    EXPECT_EQ(first["mind"], (std::vector<std::string>{s8(u8"心"), s8(u8"精神")}));
    // an adverb that edict knows as another part of speech
    EXPECT_EQ(first["anyway"], (std::vector<std::string>{s8(u8"ところで")}));
    // adjectives said by a verb in ている/でいる (a participle is read as the
    // adjective after be), by a five-row verb whose past takes た (a phrase of
    // ある too) and by a noun that takes の; the rows of だ (痛んだ) are no such class
    EXPECT_EQ(find_sense(store, "lame", EPOS_ADJ), nullptr);
    const struct {
        const char *head;
        JClass cls;
        bool participle;
    } adjectives[] = {{"crowded", JCLASS_ICHIDAN, true},         {"alive", JCLASS_ICHIDAN, false},
                      {"future", JCLASS_KEIYOUDOSHI, false},     {"useful", JCLASS_GODAN, false},
                      {"understandable", JCLASS_ICHIDAN, false}, {"immune", JCLASS_GODAN, false}};
    for (const auto &a : adjectives) {
        const ImportSense *s = find_sense(store, a.head, EPOS_ADJ);
        ASSERT_NE(s, nullptr) << a.head;
        EXPECT_EQ(s->renderings.at(0).form.cls, a.cls) << a.head;
        EXPECT_EQ(s->participle, a.participle) << a.head;
    }

    std::vector<Choice> read;
    std::string err;
    EXPECT_EQ(read_choices_text(s8(u8"# c\nform n 形\nmind x 心\n"), read, err), -1);
    EXPECT_NE(err.find("choices.txt:3: expected"), std::string::npos) << err;
    EXPECT_EQ(read.size(), 1u);
}

TEST(ImportMapping, ChoiceOfNoneLeavesThePartOfSpeechOut)
{
    std::vector<EdictEntry> edict =
        parse_lines(u8"大変 [たいへん] /(adv) very/(P)/\n真の [しんの] /(adj-no) very/true/\n"
                    u8"存在 [そんざい] /(n,vs) being/existence/(P)/");
    WordnetData wn;
    wn.words[WN_ADV]["very"] = wn.words[WN_ADJ]["very"] = wn.words[WN_NOUN]["being"] = WnWord{};
    std::vector<Choice> choices = {{"very", EPOS_ADJ, kChoiceNone},
                                   {"being", EPOS_NOUN, kChoiceNone},
                                   {"unheard", EPOS_VERB, kChoiceNone}};
    std::vector<ImportEntry> store = build_with(edict, wn, {}, &choices);
    EXPECT_NE(find_sense(store, "very", EPOS_ADV), nullptr);
    EXPECT_EQ(find_sense(store, "very", EPOS_ADJ), nullptr);
    // a headword left with no part of speech is no entry; a "-" of a word the
    // lexicons lack adds none
    for (const ImportEntry &e : store)
        EXPECT_TRUE(e.headword != "being" && e.headword != "unheard");

    std::vector<Choice> read;
    std::string err;
    EXPECT_EQ(read_choices_text("very a -\nbeing n --\n", read, err), -1);
    EXPECT_NE(err.find("choices.txt:2: expected"), std::string::npos) << err;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].japanese, kChoiceNone);
}

TEST(ImportMapping, VerbsSplitByTransitivity)
{
    std::vector<EdictEntry> edict = parse_lines(
        u8"開ける [あける] /(v1,vt) to open/(P)/\n開く [ひらく] /(v5k,vi) to open/(P)/\n"
        u8"開放 [かいほう] /(n,vs) open/");
    std::vector<ImportEntry> store;
    WordnetData wn;
    wn.words[WN_VERB]["open"] = WnWord{};
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    import_build(src, store);
    ASSERT_EQ(store.size(), 1u);
    ASSERT_EQ(store[0].senses.size(), 2u);
    for (const ImportSense &s : store[0].senses) {
        ASSERT_FALSE(s.renderings.empty());
        // 開放する has no vt/vi mark: it joins the sense the English verb leans to
        if (s.transitive)
            EXPECT_EQ(s.renderings[0].form.text, s8(u8"開ける"));
        else
            EXPECT_EQ(s.renderings[0].form.text, s8(u8"開く"));
    }
}

struct GuessCase {
    const char8_t *word;
    EPos pos;
    JClass cls;
    GodanRow row;
    const char8_t *text;
};

const GuessCase kGuessCases[] = {
    {u8"予約する", EPOS_VERB, JCLASS_SAHEN, GROW_NONE, u8"予約する"},
    {u8"信ずる", EPOS_VERB, JCLASS_ZAHEN, GROW_NONE, u8"信ずる"},
    {u8"持って来る", EPOS_VERB, JCLASS_KAHEN, GROW_NONE, u8"持って来る"},
    {u8"たべる", EPOS_VERB, JCLASS_ICHIDAN, GROW_NONE, u8"たべる"},
    {u8"飛ばす", EPOS_VERB, JCLASS_GODAN, GROW_SA, u8"飛ばす"},
    {u8"調書", EPOS_VERB, JCLASS_NONE, GROW_NONE, u8""},
    {u8"はやい", EPOS_ADJ, JCLASS_KEIYOUSHI, GROW_NONE, u8"はやい"},
    {u8"素敵な", EPOS_ADJ, JCLASS_KEIYOUDOSHI, GROW_NONE, u8"素敵だ"},
    {u8"木製の", EPOS_ADJ, JCLASS_KEIYOUDOSHI, GROW_NONE, u8"木製の"},
    {u8"準備", EPOS_ADJ, JCLASS_NONE, GROW_NONE, u8""},
    {u8"シマウマ", EPOS_NOUN, JCLASS_MEISHI, GROW_NONE, u8"シマウマ"},
};

TEST(ImportMapping, ClassOfAWordEdictLacksComesFromItsEnding)
{
    for (const GuessCase &c : kGuessCases) {
        JForm f = jclass_guess(s8(c.word), c.pos);
        EXPECT_EQ(f.cls, c.cls) << s8(c.word);
        EXPECT_EQ(f.row, c.row) << s8(c.word);
        if (c.cls != JCLASS_NONE) {
            EXPECT_EQ(f.text, s8(c.text)) << s8(c.word);
        }
    }
}

struct FormCase {
    const char *base;
    std::vector<std::string> exc;
    std::vector<std::pair<std::string, std::string>> forms;
};

const FormCase kVerbForms[] = {
    {"eat", {"ate", "eaten"}, {{"M:ED", "ate"}, {"M:EN", "eaten"}}},
    {"begin",
     {"began", "beginning", "begun"},
     {{"M:ED", "began"}, {"M:EN", "begun"}, {"M:ING", "beginning"}}},
    {"go", {"gone", "went"}, {{"M:ED", "went"}, {"M:EN", "gone"}}},
    {"teach", {"taught"}, {{"M:ED", "taught"}, {"M:EN", "taught"}}},
    {"run", {"ran", "running"}, {{"M:ED", "ran"}, {"M:EN", "run"}, {"M:ING", "running"}}},
    {"have", {"had", "has"}, {{"M:S", "has"}, {"M:ED", "had"}, {"M:EN", "had"}}},
};

TEST(ImportMapping, IrregularFormsFromWordNetExceptions)
{
    for (const FormCase &c : kVerbForms)
        EXPECT_EQ(import_verb_forms(c.base, c.exc), c.forms) << c.base;
    // One exception made from the base is a variant beside the regular form;
    // an irregular past (taught), a regular spelling that is another word
    // (seed) and a doubled consonant after one syllable (hopped, not hope's
    // hoped) stay alone; after two (travelled) the regular form stands beside.
    std::vector<EdictEntry> edict = parse_lines(
        u8"零す [こぼす] /(v5s,vt) to spill/(P)/\n教える [おしえる] /(v1,vt) to teach/(P)/\n"
        u8"見る [みる] /(v1,vt) to see/(P)/\n嘆願 [たんがん] /(n,vs) plead/\n"
        u8"夢見る [ゆめみる] /(v1,vi) to dream/(P)/\n跳ねる [はねる] /(v1,vi) to hop/\n"
        u8"望む [のぞむ] /(v5m,vt) to hope/(P)/\n止める [とめる] /(v1,vt) to stop/(P)/\n"
        u8"旅行 [りょこう] /(n,vs) travel/(P)/");
    WordnetData wn;
    for (const char *v :
         {"spill", "teach", "see", "plead", "dream", "hop", "hope", "stop", "travel"})
        wn.words[WN_VERB][v] = WnWord{};
    wn.words[WN_NOUN]["seed"] = WnWord{};
    wn.words[WN_ADJ]["dreamed"] = WnWord{};  // the participle as an adjective
    wn.exc[WN_VERB]["spill"] = {"spilt"};
    wn.exc[WN_VERB]["plead"] = {"pled"};
    wn.exc[WN_VERB]["dream"] = {"dreamt"};
    wn.exc[WN_VERB]["teach"] = {"taught"};
    wn.exc[WN_VERB]["see"] = {"seen", "saw"};
    wn.exc[WN_VERB]["hop"] = {"hopped", "hopping"};
    wn.exc[WN_VERB]["stop"] = {"stopped", "stopping"};
    wn.exc[WN_VERB]["travel"] = {"travelled", "travelling"};
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    std::vector<ImportEntry> store;
    import_build(src, store);
    std::map<std::string, std::string> past;
    for (const ImportEntry &e : store)
        for (const ImportSense &x : e.senses)
            for (const auto &[code, text] : x.forms)
                if (code == "M:ED")
                    past[e.headword] = text;
    EXPECT_EQ(past["spill"], "spilt/spilled");
    EXPECT_EQ(past["plead"], "pled/pleaded");
    EXPECT_EQ(past["dream"], "dreamt/dreamed");
    EXPECT_EQ(past["teach"], "taught");
    EXPECT_EQ(past["see"], "saw");
    EXPECT_EQ(past["hop"], "hopped");
    EXPECT_EQ(past["stop"], "stopped");
    EXPECT_EQ(past["travel"], "travelled/traveled");
    std::vector<std::pair<std::string, std::string>> good = {{"M:COM", "better"},
                                                             {"M:SUP", "best"}};
    EXPECT_EQ(import_degree_forms({"best", "better"}), good);
}

struct KeyCase {
    const char *core;
    const char *key;
    bool verb;
};

const KeyCase kKeyCases[] = {
    {"to eat", "eat", true},
    {"eat", "eat", false},
    {"to set off", "set^off", true},
    {"Japan", "", false},
    {"ice-cream", "ice-cream", false},
    {"o'clock", "o'clock", false},
    {"3D", "", false},
    {"dust jacket", "dust^jacket", false},
    {"New York", "", false},
    {"a b c d e", "a^b^c^d^e", false},
    {"a b c d e f", "", false},
    {"to  go", "", true},
};

TEST(ImportMapping, GlossKeysAreLowerCaseWords)
{
    for (const KeyCase &c : kKeyCases) {
        bool verb = false;
        EXPECT_EQ(import_gloss_key(c.core, verb), c.key) << c.core;
        EXPECT_EQ(verb, c.verb) << c.core;
    }
}

// WordNet's phrases become entries where an edict gloss is exactly the
// phrase, or the phrase with a note after it; those the grammar reads as
// constructions stay out.
TEST(ImportMapping, PhrasesWithAnExactGloss)
{
    std::vector<EdictEntry> edict =
        parse_lines(u8"信号 [しんごう] /(n) traffic light/signal/(P)/\n"
                    u8"諦める [あきらめる] /(v1,vt) to give up/to abandon/(P)/\n"
                    u8"赤信号 [あかしんごう] /(n) red light (traffic)/\n"
                    u8"警告灯 [けいこくとう] /(n) red (warning) light/\n"
                    u8"慣れた [なれた] /(adj-f) used to/\n"
                    u8"沢山 [たくさん] /(adv) a lot/(P)/");
    WordnetData wn;
    for (const char *lemma : {"traffic_light", "red_light", "used_to", "a_lot"})
        wn.words[WN_NOUN][lemma] = WnWord{};
    wn.words[WN_VERB]["give_up"] = WnWord{};
    wn.words[WN_VERB]["give_up"].transitive_frames = 1;
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    std::vector<ImportEntry> store;
    import_build(src, store);
    std::map<std::string, std::string> first;
    for (const ImportEntry &e : store)
        first[e.headword] = e.senses.at(0).renderings.at(0).form.text;
    EXPECT_EQ(first, (std::map<std::string, std::string>{{"give^up", s8(u8"諦める")},
                                                         {"red^light", s8(u8"赤信号")},
                                                         {"traffic^light", s8(u8"信号")}}));
    // a note inside the phrase's words renders no phrase
    EXPECT_EQ(find_sense(store, "red^light", EPOS_NOUN)->renderings.size(), 1u);
    EXPECT_EQ(import_phrase_of_lemma("a_lot"), "");
    EXPECT_EQ(import_phrase_of_lemma("live_in"), "");
    EXPECT_EQ(import_phrase_of_lemma("in_order"), "");
    EXPECT_EQ(import_phrase_of_lemma("pick_up"), "pick^up");
    EXPECT_EQ(import_phrase_of_lemma("as_a_matter_of_fact"), "as^a^matter^of^fact");
    EXPECT_EQ(import_phrase_of_lemma("state_of_the_art_and_more"), "");
}

}  // namespace

namespace {

std::set<std::string> headwords_of(const std::vector<ImportEntry> &store)
{
    std::set<std::string> heads;
    for (const ImportEntry &e : store)
        heads.insert(e.headword);
    return heads;
}

// The headwords of several words (joined by ^).
std::set<std::string> phrase_headwords_of(const std::vector<ImportEntry> &store)
{
    std::set<std::string> phrases;
    for (const ImportEntry &e : store)
        if (e.headword.find('^') != std::string::npos)
            phrases.insert(e.headword);
    return phrases;
}

// An exact gloss among the first of a common edict
// sense, and a freedict headword of several words, become phrase headwords
// in the part of speech they render; an adverb may open with no or any (no
// longer), a noun may not, a preposition before a time noun and a closing
// preposition stay the grammar's, and edict's noun glosses of an adjective
// and its noun (new book) and freedict's loanword compounds add nothing to
// their words; two nouns are a compound (coal mine).
TEST(ImportMapping, PhrasesOfEdictGlossesAndFreedictHeadwords)
{
    std::vector<EdictEntry> edict =
        parse_lines(u8"何時でも [いつでも] /(adv) (uk) at any time/always/(P)/\n"
                    u8"最早 [もはや] /(adv) (uk) no longer/already/(P)/\n"
                    u8"急ぎ足 [いそぎあし] /(n) in a hurry/\n"
                    u8"誰も [だれも] /(n) no one/nobody/(P)/\n"
                    u8"話し合う [はなしあう] /(v5u) to talk about/(P)/\n"
                    u8"何時も [いつも] /(adv) always/usually/habitually/all the time/(P)/\n"
                    u8"直ぐに [すぐに] /(adv) (uk) at once (immediately)/(P)/\n"
                    u8"炭鉱 [たんこう] /(n) coal mine/(P)/\n"
                    u8"新書 [しんしょ] /(n) new book/(P)/");
    struct FdCase {
        const char *head, *pos;
        const char8_t *japanese;
    };
    const FdCase fd_cases[] = {
        {"right away", "adv", u8"すぐ"}, {"as soon as", "conjunction", u8"とすぐ"},
        {"heavy snow", "n", u8"大雪"},   {"your family", "n", u8"お宅"},
        {"at night", "adv", u8"夜間"},   {"computer game", "n", u8"コンピューターゲーム"},
    };
    std::vector<FreedictEntry> fd;
    for (const FdCase &c : fd_cases) {
        fd.emplace_back();
        fd.back().headword = c.head;
        fd.back().pos = c.pos;
        fd.back().senses.push_back(FreedictSense{{s8(c.japanese)}, ""});
    }
    WordnetData wn;
    wn.words[WN_NOUN]["night"].lexfile = 28;  // noun.time
    wn.words[WN_ADJ]["new"] = WnWord{};
    std::set<std::string> closed = {"at", "your", "as", "no", "any", "in"};
    ImportSources src;
    src.edict = &edict;
    src.freedict = &fd;
    src.wordnet = &wn;
    src.closed = &closed;
    std::vector<ImportEntry> store;
    import_build(src, store);
    EXPECT_EQ(headwords_of(store), (std::set<std::string>{"at^any^time", "coal^mine", "heavy^snow",
                                                          "no^longer", "right^away"}));
    struct Case {
        const char *head;
        EPos pos;
        const char8_t *first;
    };
    const Case cases[] = {
        {"at^any^time", EPOS_ADV, u8"いつでも"}, {"no^longer", EPOS_ADV, u8"もはや"},
        {"right^away", EPOS_ADV, u8"すぐ"},      {"heavy^snow", EPOS_NOUN, u8"大雪"},
        {"coal^mine", EPOS_NOUN, u8"炭鉱"},
    };
    for (const Case &c : cases) {
        const ImportSense *s = find_sense(store, c.head, c.pos);
        ASSERT_NE(s, nullptr) << c.head;
        EXPECT_EQ(s->renderings.at(0).form.text, s8(c.first)) << c.head;
    }
    EXPECT_EQ(import_phrase_of_words("no longer", ' ', EPOS_ADV), "no^longer");
    EXPECT_EQ(import_phrase_of_words("no one", ' ', EPOS_NOUN), "");
    EXPECT_EQ(import_phrase_of_words("any^more", '^', EPOS_ADV), "any^more");
    EXPECT_EQ(import_phrase_of_words("all_day", '_', EPOS_ADV), "");
    EXPECT_EQ(import_phrase_of_words("look forward to", ' ', EPOS_VERB), "");
}

// A WordNet word that no lexicon renders takes the renderings of the first
// lemma of its first synset that has some, below them; a part of speech
// only where WordNet tags it more often than the rendered ones.
TEST(ImportMapping, UnrenderedWordsTakeTheirSynonymsRenderings)
{
    WnWord line_word;
    ASSERT_EQ(wordnet_parse_data_line(
                  "00000001 38 v 04 skid 0 slip 0 Slue 0 slide 0 000 01 + 02 00 | slide", "skid",
                  WN_VERB, line_word),
              1);
    EXPECT_EQ(line_word.synonyms, (std::vector<std::string>{"slip", "slide"}));

    std::vector<EdictEntry> edict =
        parse_lines(u8"滑る [すべる] /(v5r,vi) to slide/to glide/(P)/\n"
                    u8"郵便 [ゆうびん] /(n) mail/postal service/(P)/\n"
                    u8"投函 [とうかん] /(n,vs) posting (mail)/\n"
                    u8"送る [おくる] /(v5r,vt) to send/to dispatch/(P)/");
    WordnetData wn;
    auto word = [&](WnPos pos, const char *lemma, int tags, std::vector<std::string> synonyms) {
        WnWord w;
        w.senses = 1;
        w.tag_count = tags;
        w.intransitive_frames = 1;
        w.synonyms = std::move(synonyms);
        wn.words[pos][lemma] = w;
    };
    word(WN_VERB, "skid", 1, {"slip", "slide"});
    word(WN_VERB, "slide", 5, {});
    word(WN_NOUN, "mail", 10, {"post"});
    word(WN_VERB, "mail", 2, {"send"});
    word(WN_NOUN, "parcel", 1, {"package"});
    word(WN_VERB, "parcel", 3, {"send"});
    std::vector<ImportEntry> store = build_with(edict, wn, {});
    const ImportSense *skid = find_sense(store, "skid", EPOS_VERB);
    ASSERT_NE(skid, nullptr);
    EXPECT_EQ(skid->renderings.at(0).form.text, s8(u8"滑る"));
    const ImportSense *slide = find_sense(store, "slide", EPOS_VERB);
    ASSERT_NE(slide, nullptr);
    EXPECT_LT(skid->renderings.at(0).score, slide->renderings.at(0).score);
    EXPECT_EQ(find_sense(store, "mail", EPOS_VERB), nullptr);
    const ImportSense *parcel = find_sense(store, "parcel", EPOS_VERB);
    ASSERT_NE(parcel, nullptr);
    EXPECT_EQ(parcel->renderings.at(0).form.text, s8(u8"送る"));
}

// Words that no lexicon renders take renderings made from the word they are
// derived from, marked derived; a rendering of their own always wins.
JForm form(const char8_t *text, JClass cls, GodanRow row = GROW_NONE)
{
    JForm f;
    f.text = s8(text);
    f.cls = cls;
    f.row = row;
    return f;
}

struct DerivedFormCase {
    const char *what;
    bool (*derive)(const JForm &, JForm &);
    JForm from;
    const char8_t *to;  // nullptr: no such form
    JClass cls;
};

bool stem_as_form(const JForm &verb, JForm &out)
{
    out = JForm{};
    return derive_verb_stem(verb, out.text);
}

const DerivedFormCase kDerivedFormCases[] = {
    {"negative i", derive_negative_adjective, form(u8"高い", JCLASS_KEIYOUSHI), u8"高くない",
     JCLASS_KEIYOUSHI},
    {"negative ii", derive_negative_adjective, form(u8"かっこいい", JCLASS_KEIYOUSHI),
     u8"かっこよくない", JCLASS_KEIYOUSHI},
    {"negative na", derive_negative_adjective, form(u8"親切だ", JCLASS_KEIYOUDOSHI),
     u8"親切ではない", JCLASS_KEIYOUSHI},
    {"negative no", derive_negative_adjective, form(u8"木製の", JCLASS_KEIYOUDOSHI), nullptr,
     JCLASS_NONE},
    {"negative verb", derive_negative_adjective, form(u8"役に立つ", JCLASS_GODAN, GROW_TA),
     u8"役に立たない", JCLASS_KEIYOUSHI},
    {"negative aru", derive_negative_adjective, form(u8"人気がある", JCLASS_GODAN, GROW_RA_ARU),
     u8"人気がない", JCLASS_KEIYOUSHI},
    {"potential suru", derive_potential, form(u8"想像する", JCLASS_SAHEN), u8"想像できる",
     JCLASS_ICHIDAN},
    {"potential one kanji", derive_potential, form(u8"愛する", JCLASS_SAHEN), nullptr, JCLASS_NONE},
    {"potential ichidan", derive_potential, form(u8"食べる", JCLASS_ICHIDAN), u8"食べられる",
     JCLASS_ICHIDAN},
    {"potential godan", derive_potential, form(u8"読む", JCLASS_GODAN, GROW_MA), u8"読める",
     JCLASS_ICHIDAN},
    {"potential aru", derive_potential, form(u8"ある", JCLASS_GODAN, GROW_RA_ARU), nullptr,
     JCLASS_NONE},
    {"stem godan", stem_as_form, form(u8"飲む", JCLASS_GODAN, GROW_MA), u8"飲み", JCLASS_NONE},
    {"stem suru", stem_as_form, form(u8"勉強する", JCLASS_SAHEN), u8"勉強し", JCLASS_NONE},
    {"stem ichidan", stem_as_form, form(u8"寝る", JCLASS_ICHIDAN), u8"寝", JCLASS_NONE},
    {"stem of a noun", stem_as_form, form(u8"本", JCLASS_MEISHI), nullptr, JCLASS_NONE},
};

TEST(ImportMapping, DerivedJapaneseFormsOfTheBase)
{
    for (const DerivedFormCase &c : kDerivedFormCases) {
        JForm out;
        bool made = c.derive(c.from, out);
        ASSERT_EQ(made, c.to != nullptr) << c.what;
        if (!made)
            continue;
        EXPECT_EQ(out.text, s8(c.to)) << c.what;
        EXPECT_EQ(out.cls, c.cls) << c.what;
    }
}

struct WordCase {
    const char *head;
    EPos pos;
    const char8_t *first;  // nullptr: no sense of that part of speech
};

// The bases: edict's words, hand-written ones (kind, marry) and a name
// (Africa).
const char8_t kEdict[] = u8"速い [はやい] /(adj-i) quick/fast/(P)/\n"
                         u8"思い描く [おもいえがく] /(v5k,vt) to imagine/(P)/\n"
                         u8"北 [きた] /(n) north/(P)/\n"
                         u8"県 [けん] /(n) prefecture/(P)/\n"
                         u8"家 [いえ] /(n) home/house/(P)/\n"

                         u8"食べる [たべる] /(v1,vt) to eat/(P)/\n"
                         u8"踊る [おどる] /(v5r,vi) to dance/(P)/\n"
                         u8"不幸 [ふこう] /(adj-na,n) unhappy/unhappiness/(P)/\n";

const WordCase kWordCases[] = {
    {"quickly", EPOS_ADV, u8"速く"},
    {"unkind", EPOS_ADJ, u8"親切ではない"},    // from the hand-written kind
    {"kindness", EPOS_NOUN, u8"親切さ"},       // likewise
    {"unhappy", EPOS_ADJ, u8"不幸だ"},         // edict's own rendering wins
    {"imaginable", EPOS_ADJ, u8"思い描ける"},  // imagine + -able, the e dropped
    {"northern", EPOS_ADJ, u8"北の"},
    {"prefectural", EPOS_ADJ, u8"県の"},
    {"african", EPOS_ADJ, u8"アフリカの"},  // a name's katakana
    {"homeless", EPOS_ADJ, u8"家のない"},
    {"remarry", EPOS_VERB, u8"再結婚する"},  // from the hand-written marry
    {"overeat", EPOS_VERB, u8"食べすぎる"},
    {"dancer", EPOS_NOUN, u8"踊る人"},  // a person
    {"eater", EPOS_NOUN, nullptr},      // filed as no person
    {"intense", EPOS_ADJ, nullptr},     // in- before an adjective only: no tense
};

TEST(ImportMapping, UnrenderedWordsTakeTheirBasesRenderings)
{
    std::vector<EdictEntry> edict = parse_lines(kEdict);
    WordnetData wn;
    auto word = [&](WnPos pos, const char *lemma, int lexfile = -1) {
        WnWord w;
        w.senses = 1;
        w.tag_count = 1;
        w.lexfile = lexfile;
        w.transitive_frames = 1;
        wn.words[pos][lemma] = w;
    };
    for (const char *adj : {"quick", "unkind", "unhappy", "imaginable", "northern", "prefectural",
                            "african", "homeless", "intense"})
        word(WN_ADJ, adj);
    word(WN_ADV, "quickly");
    word(WN_NOUN, "kindness");
    word(WN_NOUN, "dancer", kWnNounPerson);
    word(WN_NOUN, "eater", 6);
    word(WN_NOUN, "africa", 15);
    wn.words[WN_NOUN]["africa"].proper = true;
    wn.words[WN_NOUN]["africa"].capital_synsets = 1;
    for (const char *verb : {"imagine", "marry", "remarry", "overeat", "eat", "dance"})
        word(WN_VERB, verb);
    CoreForms core;
    core.by_pos[EPOS_ADJ]["kind"].push_back(form(u8"親切だ", JCLASS_KEIYOUDOSHI));
    core.by_pos[EPOS_VERB]["marry"].push_back(form(u8"結婚する", JCLASS_SAHEN));
    NameList names;
    names_add_line(s8(u8"アフリカ /(p) Africa/"), names);
    std::set<std::string> hand = {"kind", "marry"};
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    src.hand_written = &hand;
    src.core_forms = &core;
    src.names = &names;
    std::vector<ImportEntry> store;
    import_build(src, store);
    for (const WordCase &c : kWordCases) {
        const ImportSense *s = find_sense(store, c.head, c.pos);
        if (!c.first) {
            EXPECT_EQ(s, nullptr) << c.head;
            continue;
        }
        ASSERT_NE(s, nullptr) << c.head;
        ASSERT_FALSE(s->renderings.empty()) << c.head;
        EXPECT_EQ(s->renderings.front().form.text, s8(c.first)) << c.head;
        bool own = std::string(c.head) == "unhappy" || std::string(c.head) == "quickly";
        EXPECT_EQ(s->derived, !own) << c.head;
    }
    // A derived sense says so on its cp line.
    std::ostringstream out;
    source_write_sense(out, "northern", *find_sense(store, "northern", EPOS_ADJ), 1, CounterList{});
    EXPECT_NE(out.str().find(" DERIVED=T"), std::string::npos) << out.str();
}

}  // namespace

// A verb's complement frames come from its first synset, and only those
// that hold for the verb itself (the second number names one word of the
// synset, 00 all of them): to-infinitive TOINF, -ing ING, on its s line.
TEST(ImportMapping, VerbFramesOfTheFirstSynset)
{
    WnWord manage;
    ASSERT_EQ(wordnet_parse_data_line(
                  "00000001 41 v 02 manage 0 pull_off 0 000 02 + 28 00 + 33 02 | succeed", "manage",
                  WN_VERB, manage),
              1);
    ASSERT_EQ(wordnet_parse_data_line("00000002 41 v 01 manage 0 000 01 + 33 00 | handle", "manage",
                                      WN_VERB, manage),
              1);
    EXPECT_EQ(import_verb_frames(manage.first_frames), "TOINF");
    WnWord pull_off;
    ASSERT_EQ(wordnet_parse_data_line(
                  "00000001 41 v 02 manage 0 pull_off 0 000 02 + 28 00 + 33 02 | succeed",
                  "pull_off", WN_VERB, pull_off),
              1);
    EXPECT_EQ(import_verb_frames(pull_off.first_frames), "TOINF/ING");
    EXPECT_EQ(import_verb_frames(std::uint64_t{1} << kWnFrameGerund), "ING");
    EXPECT_EQ(import_verb_frames(std::uint64_t{1} << 8), "");

    std::vector<EdictEntry> edict = parse_lines(u8"悔やむ [くやむ] /(v5m,vt) to regret/(P)/");
    WordnetData wn;
    WnWord regret;
    regret.senses = 1;
    regret.transitive_frames = 1;
    regret.first_frames = std::uint64_t{1} << kWnFrameGerund;
    wn.words[WN_VERB]["regret"] = regret;
    std::vector<ImportEntry> store = build_with(edict, wn, {});
    const ImportSense *s = find_sense(store, "regret", EPOS_VERB);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->vframe, "ING");
    std::ostringstream out;
    source_write_sense(out, "regret", *s, 1, CounterList{});
    EXPECT_NE(out.str().find(" VFRAME=ING"), std::string::npos) << out.str();
}

// A verb, its particle and a preposition that an edict verb gloss names
// (look forward to, run out of) is a headword where WordNet has the phrase
// or the phrase without its preposition, and where its first rendering is
// none of its verb's or its shorter phrase's own (put up with 泊める is what
// put up says); its object may be an -ing form.  A verb and one preposition
// stays the case frames' (talk about), and so does an infinitive (try to).
// A phrase WordNet has whole is one wherever a common entry's gloss names
// it, however late (get on with 付き合う), and takes the preposition's
// object (transitive) though the Japanese verb is intransitive; a rare
// entry's gloss names none (catch up with 及く).
TEST(ImportMapping, PhrasalVerbsOfAParticleAndAPreposition)
{
    std::vector<EdictEntry> edict = parse_lines(
        u8"待ち望む [まちのぞむ] /(v5m,vt) to wait eagerly for/to look forward to/(P)/\n"
        u8"切らす [きらす] /(v5s,vt) to run out of/to be short of/(P)/\n"
        u8"泊める [とめる] /(v1,vt) to put up/to put up with/(P)/\n"
        u8"語る [かたる] /(v5r,vt) to talk about/(P)/\n"
        u8"試みる [こころみる] /(v1,vt) to try to/(P)/\n"
        u8"逃げ出す [にげだす] /(v5s,vi) to get away from/(P)/\n"
        u8"付き合う [つきあう] /(v5u,vi) to associate with/to keep company with/to go along "
        u8"with/to get on with/(P)/\n"
        u8"及く [しく] /(v5k,vi) to match/to equal/to overtake/to catch up with/");
    WordnetData wn;
    for (const char *lemma : {"look", "run", "put", "talk", "try", "get", "catch", "look_forward",
                              "run_out", "put_up", "talk_about", "get_on_with", "catch_up_with"})
        wn.words[WN_VERB][lemma].transitive_frames = 1;
    std::vector<ImportEntry> store = build_with(edict, wn, {});
    std::set<std::string> phrases = phrase_headwords_of(store);
    EXPECT_EQ(phrases,
              (std::set<std::string>{"get^on^with", "look^forward^to", "put^up", "run^out^of"}));
    const ImportSense *s = find_sense(store, "look^forward^to", EPOS_VERB);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->renderings.at(0).form.text, s8(u8"待ち望む"));
    EXPECT_EQ(s->vframe, "ING");
    const ImportSense *with = find_sense(store, "get^on^with", EPOS_VERB);
    ASSERT_NE(with, nullptr);
    EXPECT_EQ(with->renderings.at(0).form.text, s8(u8"付き合う"));
    EXPECT_TRUE(with->transitive);

    struct Case {
        const char *phrase;
        bool particle_verb, takes_ing;
    };
    const Case cases[] = {
        {"look^forward^to", true, true}, {"put^up^with", true, true}, {"give^up", true, false},
        {"talk^about", true, false},     {"be^up^to", false, false},  {"look^at^it", false, false},
        {"run", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(import_is_particle_verb(c.phrase), c.particle_verb) << c.phrase;
        EXPECT_EQ(import_particle_verb_takes_ing(c.phrase), c.takes_ing) << c.phrase;
    }
}

// A verb, its noun and the preposition of its object that a first edict
// sense names (lose sight of 見失う, keep an eye on) is a headword where
// WordNet has the phrase or the phrase without its preposition, unless its
// first rendering is the verb's own (take care of 取る says take).
TEST(ImportMapping, VerbPhrasesOfANounAndAPreposition)
{
    std::vector<EdictEntry> edict =
        parse_lines(u8"見失う [みうしなう] /(v5u,vt) to lose sight of/(P)/\n"
                    u8"見張る [みはる] /(v5r,vt) to keep an eye on/to watch/(P)/\n"
                    u8"取る [とる] /(v5r,vt) to take/to take care of/(P)/\n"
                    u8"誇る [ほこる] /(v5r,vt) to take pride in/(P)/");
    WordnetData wn;
    for (const char *lemma : {"lose", "keep", "take", "lose_sight", "keep_an_eye_on", "take_care"})
        wn.words[WN_VERB][lemma].transitive_frames = 1;
    const std::set<std::string> closed = {"of", "on", "in", "an"};
    std::vector<ImportEntry> store = build_with(edict, wn, {}, nullptr, &closed);
    std::set<std::string> phrases = phrase_headwords_of(store);
    // take pride in: WordNet has neither take_pride_in nor take_pride
    EXPECT_EQ(phrases, (std::set<std::string>{"keep^an^eye^on", "lose^sight^of"}));
    const ImportSense *s = find_sense(store, "lose^sight^of", EPOS_VERB);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->renderings.at(0).form.text, s8(u8"見失う"));

    struct Case {
        const char *phrase;
        bool shape;
    };
    const Case cases[] = {
        {"lose^sight^of", true},    {"keep^an^eye^on", true},  {"take^pride^in", true},
        {"look^forward^to", false}, {"keep^eye^on^it", false}, {"be^fond^of", false},
        {"lose^sight", false},      {"take^a^look", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(import_is_verb_noun_prep(c.phrase), c.shape) << c.phrase;
}

// A phrase of one's, someone's or oneself stands in the text with a
// pronoun: its verb senses are written once per pronoun (and with the noun
// in the plural after our, your, their), in place of the placeholder's,
// which no text spells; a hand-written variant keeps its own entry, and a
// noun or adverb phrase of a possessive stays out.  Kept from edict's
// glosses too where WordNet lacks the phrase; a gloss whose note names the
// object of a longer phrase (wash one's hands (of)) renders none.
TEST(ImportMapping, PhrasesOfAPronounPlaceholder)
{
    struct Case {
        const char *phrase;
        std::vector<std::string> heads;
    };
    const Case cases[] = {
        {"make^up^one's^mind",
         {"make^up^my^mind", "make^up^your^mind", "make^up^his^mind", "make^up^her^mind",
          "make^up^our^mind", "make^up^their^mind"}},
        {"by^oneself",
         {"by^myself", "by^yourself", "by^himself", "by^herself", "by^ourselves", "by^yourselves",
          "by^themselves"}},
        {"break^someone's^heart",
         {"break^my^heart", "break^your^heart", "break^his^heart", "break^her^heart",
          "break^our^heart", "break^their^heart"}},
        {"give^up", {}},
        {"one's", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(import_pronoun_phrases(c.phrase), c.heads) << c.phrase;

    std::vector<EdictEntry> edict = parse_lines(
        u8"気が変わる [きがかわる] /(exp,v5r) to change one's mind/(P)/\n"
        u8"磨く [みがく] /(v5k,vt) to brush one's teeth/to polish/(P)/\n"
        u8"見切りをつける [みきりをつける] /(exp,v1) to wash one's hands (of someone)/(P)/\n"
        u8"手を洗う [てをあらう] /(exp,v5u) to wash one's hands/\n"
        u8"親父 [おやじ] /(n) one's father/(P)/\n"
        u8"最善を尽くす [さいぜんをつくす] /(exp,v5s) to try one's best/(P)/");
    WordnetData wn;
    wn.words[WN_NOUN]["mind"] = WnWord{};
    wn.words[WN_NOUN]["tooth"] = WnWord{};
    wn.words[WN_NOUN]["teeth"] = WnWord{};
    wn.exc[WN_NOUN]["tooth"] = {"teeth"};
    wn.words[WN_VERB]["wash_one's_hands"] = WnWord{};
    std::vector<ImportEntry> store = build_with(edict, wn, {"try^my^best"});
    std::set<std::string> phrases = phrase_headwords_of(store);
    const std::set<std::string> expected = {
        "brush^her^teeth",    "brush^his^teeth",  "brush^my^teeth",    "brush^our^teeth",
        "brush^their^teeth",  "brush^your^teeth", "change^her^mind",   "change^his^mind",
        "change^my^mind",     "change^our^mind",  "change^our^minds",  "change^their^mind",
        "change^their^minds", "change^your^mind", "change^your^minds", "try^her^best",
        "try^his^best",       "try^our^best",     "try^their^best",    "try^your^best",
        "wash^her^hands",     "wash^his^hands",   "wash^my^hands",     "wash^our^hands",
        "wash^their^hands",   "wash^your^hands"};
    EXPECT_EQ(phrases, expected);
    const ImportSense *s = find_sense(store, "change^their^minds", EPOS_VERB);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->renderings.at(0).form.text, s8(u8"気が変わる"));
    s = find_sense(store, "wash^my^hands", EPOS_VERB);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->renderings.size(), 1u);
    EXPECT_EQ(s->renderings.at(0).form.text, s8(u8"手を洗う"));
}

// An edict verb phrase gloss of a verb and its object or complement is a
// headword where its first rendering comes from a first sense or an
// expression and is none of the verb's own; the grammar's constructions
// stay out (a closed-class word last, an -ing form, home, a linking verb
// before an adjective, a light verb before an article).
TEST(ImportMapping, VerbIdiomsOfEdictGlosses)
{
    std::vector<EdictEntry> edict =
        parse_lines(u8"泣き崩れる [なきくずれる] /(v1,vi) to break down crying/(P)/\n"
                    u8"青ざめる [あおざめる] /(v1,vi) to turn pale/(P)/\n"
                    u8"太る [ふとる] /(v5r,vi) to put on weight/to gain weight/(P)/\n"
                    u8"決まる [きまる] /(v5r,vi) (1) to be decided/(v5r,vi) (2) to go well/(P)/\n"
                    u8"読み終える [よみおえる] /(v1,vt) to finish reading/(P)/\n"
                    u8"暮れる [くれる] /(v1,vi) to get dark/(P)/\n"
                    u8"とする /(exp) to think that/(P)/\n"
                    u8"呼び戻す [よびもどす] /(v5s,vt) to call home/(P)/\n"
                    u8"落ち込む [おちこむ] /(v5m,vi) to feel sad/(P)/\n"
                    u8"下す [くだす] /(v5s,vt) to make a decision/(P)/\n"
                    u8"食べる [たべる] /(v1,vt) to eat/to eat breakfast/(P)/");
    WordnetData wn;
    for (const char *verb : {"break", "turn", "put", "gain", "go", "finish", "get", "think", "call",
                             "eat", "read", "feel", "make"})
        wn.words[WN_VERB][verb].transitive_frames = 1;
    wn.words[WN_ADJ]["dark"] = WnWord{};
    wn.words[WN_ADJ]["sad"] = WnWord{};
    std::set<std::string> closed = {"that", "on"};
    std::vector<ImportEntry> store = build_with(edict, wn, {}, nullptr, &closed);
    std::set<std::string> phrases = phrase_headwords_of(store);
    EXPECT_EQ(phrases, (std::set<std::string>{"break^down^crying", "gain^weight", "put^on^weight",
                                              "turn^pale"}));
    const ImportSense *s = find_sense(store, "turn^pale", EPOS_VERB);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->renderings.at(0).form.text, s8(u8"青ざめる"));
}

namespace {

// The first rendering of every sense marked with a particle, by headword
// and particle ("hold back").
std::map<std::string, std::string> particle_senses(const std::vector<ImportEntry> &store)
{
    std::map<std::string, std::string> particles;
    for (const ImportEntry &e : store)
        for (const ImportSense &s : e.senses)
            if (!s.particle.empty())
                particles[e.headword + " " + s.particle] = s.renderings.at(0).form.text;
    return particles;
}

}  // namespace

// A verb takes the transitive sense of each imported phrasal verb of a
// particle that may follow its object (hold the boy back) as a sense of
// its own marked with the particle, unless a hand-written one has that
// particle; a word without imported verb senses (the noun water) takes
// none.
TEST(ImportMapping, PhrasalSensesForAParticleAfterTheObject)
{
    std::vector<EdictEntry> edict = parse_lines(u8"持つ [もつ] /(v5t,vt) to hold/(P)/\n"
                                                u8"抑える [おさえる] /(v1,vt) to hold back/(P)/\n"
                                                u8"諦める [あきらめる] /(v1,vt) to give up/(P)/\n"
                                                u8"与える [あたえる] /(v1,vt) to give/(P)/\n"
                                                u8"水 [みず] /(n) water/(P)/\n"
                                                u8"薄める [うすめる] /(v1,vt) to water down/(P)/");
    WordnetData wn;
    for (const char *verb : {"hold", "hold_back", "give", "give_up", "water_down"})
        wn.words[WN_VERB][verb].transitive_frames = 1;
    wn.words[WN_NOUN]["water"] = WnWord{};
    wn.exc[WN_VERB]["hold"] = {"held"};
    std::set<std::string> core = {"give^up"};
    ImportSources src;
    src.edict = &edict;
    src.wordnet = &wn;
    src.core_particle_verbs = &core;
    std::vector<ImportEntry> store;
    import_build(src, store);
    std::map<std::string, std::string> particles = particle_senses(store);
    EXPECT_EQ(particles, (std::map<std::string, std::string>{{"hold back", s8(u8"抑える")}}));
    const ImportEntry *hold = nullptr;
    for (const ImportEntry &e : store)
        if (e.headword == "hold")
            hold = &e;
    ASSERT_NE(hold, nullptr);
    std::ostringstream out;
    source_write_sense(out, "hold", hold->senses.back(), 2, CounterList{});
    EXPECT_NE(out.str().find(" PRT=back M:ED=held M:EN=held"), std::string::npos) << out.str();
}

// An idiom of a verb, a preposition and a noun or adjective (take into
// account, take for granted) gives the verb a sense marked with those words,
// which may follow its object (take his age into account); to before a word
// tagged more often as a verb is an infinitive (fail to notice): none.
TEST(ImportMapping, IdiomSensesForWordsAfterTheObject)
{
    std::vector<EdictEntry> edict =
        parse_lines(u8"取る [とる] /(v5r,vt) to take/(P)/\n"
                    u8"失敗 [しっぱい] /(vs,vi) to fail/(P)/\n"
                    u8"考慮 [こうりょ] /(vs,vt) to take into account/(P)/\n"
                    u8"見落とす [みおとす] /(v5s,vt) to fail to notice/(P)/\n"
                    u8"当然と思う [とうぜんとおもう] /(v5u,vt) to take for granted/(P)/");
    WordnetData wn;
    for (const char *verb :
         {"take", "fail", "take_into_account", "fail_to_notice", "take_for_granted"})
        wn.words[WN_VERB][verb].transitive_frames = 1;
    wn.words[WN_NOUN]["account"].tag_count = 20;
    wn.words[WN_VERB]["account"].tag_count = 5;
    wn.words[WN_ADJ]["granted"] = WnWord{};
    wn.words[WN_NOUN]["notice"].tag_count = 2;
    wn.words[WN_VERB]["notice"].tag_count = 10;
    std::map<std::string, std::string> particles = particle_senses(build_with(edict, wn, {}));
    EXPECT_EQ(particles,
              (std::map<std::string, std::string>{{"take into^account", s8(u8"考慮する")},
                                                  {"take for^granted", s8(u8"当然と思う")}}));
}

// A transitive verb takes its object with を (VT50), unless its first
// rendering holds an object of its own (アイロンをかける: シャツにアイロンを
// かける), whose English object then takes に (VT51), on every rendering of
// the sense; an intransitive verb is VT90.
TEST(ImportMapping, VerbRenderingWithItsOwnObjectTakesNi)
{
    struct Case {
        const char8_t *text;
        bool transitive;
        const char *frame;
    } cases[] = {
        {u8"アイロンをかける", true, " 0JMAPS=VT51 "},
        {u8"洗う", true, " 0JMAPS=VT50 "},
        {u8"を見る", true, " 0JMAPS=VT50 "},
        {u8"音を立てる", false, " 0JMAPS=VT90 "},
    };
    // a later rendering with its own object leaves the first one's frame
    {
        ImportSense s;
        s.pos = EPOS_VERB;
        s.transitive = true;
        for (const char8_t *t : {u8"名付ける", u8"名前を付ける"}) {
            Rendering r;
            r.form.text = std::string(u8v(t));
            r.form.cls = JCLASS_ICHIDAN;
            s.renderings.push_back(r);
        }
        std::ostringstream out;
        source_write_sense(out, "name", s, 1, CounterList{});
        EXPECT_EQ(out.str().find(" 0JMAPS=VT51 "), std::string::npos) << out.str();
    }
    for (const Case &c : cases) {
        ImportSense s;
        s.pos = EPOS_VERB;
        s.transitive = c.transitive;
        Rendering r;
        r.form.text = std::string(u8v(c.text));
        r.form.cls = JCLASS_ICHIDAN;
        s.renderings.push_back(r);
        std::ostringstream out;
        source_write_sense(out, "iron", s, 1, CounterList{});
        EXPECT_NE(out.str().find(c.frame), std::string::npos) << out.str();
    }
}

// A transitive sense whose first rendering the object-case list names takes
// that verb's frame (問題に直面する VT51, 友達と喧嘩する VT52); a later
// rendering, an intransitive sense and a bad line do not.
TEST(ImportMapping, ObjectCaseListGivesTheVerbsFrame)
{
    char tmpl[] = "/tmp/zk-cases-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string path = std::string(tmpl) + "/object-cases.txt";
    auto read = [&](const std::string &text, ObjectCases &cases, std::string &err) {
        std::ofstream(path, std::ios::binary) << text;
        return source_read_object_cases(path, cases, err);
    };
    ObjectCases cases;
    std::string err;
    ASSERT_EQ(
        read(reinterpret_cast<const char *>(u8"# comment\n直面する に\n喧嘩する と\n"), cases, err),
        1)
        << err;
    ObjectCases bad;
    EXPECT_EQ(read(reinterpret_cast<const char *>(u8"直面する を\n"), bad, err), -1);
    EXPECT_NE(err.find("object-cases.txt:1:"), std::string::npos) << err;
    std::remove(path.c_str());
    rmdir(tmpl);

    struct Case {
        std::vector<const char8_t *> texts;
        bool transitive;
        const char *frame;
    } table[] = {
        {{u8"直面する"}, true, " 0JMAPS=VT51 "},
        {{u8"喧嘩する"}, true, " 0JMAPS=VT52 "},
        {{u8"向き合う", u8"直面する"}, true, " 0JMAPS=VT50 "},
        {{u8"直面する"}, false, " 0JMAPS=VT90 "},
    };
    for (const Case &c : table) {
        ImportEntry e;
        e.headword = "confront";
        ImportSense s;
        s.pos = EPOS_VERB;
        s.transitive = c.transitive;
        for (const char8_t *t : c.texts) {
            Rendering r;
            r.form.text = std::string(u8v(t));
            r.form.cls = JCLASS_SAHEN;
            s.renderings.push_back(r);
        }
        e.senses.push_back(s);
        std::vector<ImportEntry> entries{e};
        source_apply_object_cases(entries, cases);
        std::ostringstream out;
        source_write_sense(out, "confront", entries[0].senses[0], 1, CounterList{});
        EXPECT_NE(out.str().find(c.frame), std::string::npos) << out.str();
    }
}
