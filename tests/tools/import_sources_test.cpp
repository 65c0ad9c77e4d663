// The importer's package readers on hand-made files in each package's
// layout (tests/fixtures/import_sources), and the source text it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zembrik-import/import_lexicon.h"
#include "tools/zembrik-import/source_writer.h"
#include "tools/zembrik-import/text_codec.h"

namespace {

// Runs the readers of the import (EDICT, FreeDict, WordNet, hand-written core source, counter
// list) on small files and checks what they return and how they fail. A reader returns 1 on
// success and -1 on failure, and on failure leaves a message in err that names the file or the
// fault. Later tests pass data through the whole chain: the readers fill vectors and maps,
// import_build turns them into entries, and source_write prints these together with the core
// source as text. Inputs come from the fixture folder or are written by the test itself, mostly
// under the build folder.
const std::string kDir = std::string(ZK_FIXTURES_DIR) + "/import_sources";

// Under C++20 a u8 literal is made of char8_t and does not convert to std::string, so expected
// Japanese text goes through this helper before it is compared.
std::string s8(const char8_t *s) { return std::string(u8v(s)); }

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a missing
// expected.src shows up as a difference in the comparison, not as an error here.
std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ImportSources, EdictFileIsReadFromEucJp)
{
    std::vector<EdictEntry> edict;
    int skipped = 0;
    std::string err;
    // A line that cannot be decoded is counted in skipped and the read still succeeds. Only a file
    // that cannot be read gives -1, as the second call below shows.
    ASSERT_EQ(edict_read_file(kDir + "/edict-mini", edict, skipped, err), 1) << err;
    EXPECT_EQ(skipped, 1);  // the line with bytes that are no EUC-JP
    ASSERT_FALSE(edict.empty());
    EXPECT_EQ(edict[0].headword, s8(u8"本"));
    EXPECT_EQ(edict[0].reading, s8(u8"ほん"));
    EXPECT_TRUE(edict[0].common);
    EXPECT_EQ(edict_read_file(kDir + "/no-such-file", edict, skipped, err), -1);
    EXPECT_NE(err.find("no-such-file"), std::string::npos);
}

// One dictionary entry as raw text and what parsing must give. The outer vector of senses has one
// element per sense, the inner one that sense's translations in their order.
struct FreedictCase {
    const char8_t *text;
    const char *head;
    const char *pos;
    std::vector<std::vector<const char8_t *>> senses;
};

// The first entry shows the usual layout: the pronunciation between slashes is dropped, each
// numbered line opens a sense and is split at commas, and the English line after it gives no
// translation. So book has two senses, with two translations and one. The second entry has no
// numbers and gives a single sense.
const FreedictCase kFreedictCases[] = {
    {u8"book //bʊk// <n>\n1. 本, 書籍\nbound pages\n2. 帳簿\nrecords\n",
     "book",
     "n",
     {{u8"本", u8"書籍"}, {u8"帳簿"}}},
    {u8"go //ɡoʊ// <v>\n行く, 参る\nto move\n", "go", "v", {{u8"行く", u8"参る"}}},
    // a sense number that slipped onto an item, items that are not Japanese
    {u8"eat <v>\n1. 食べる\neat\n2. 召し上がる 3.\nto ingest\n",
     "eat",
     "v",
     {{u8"食べる"}, {u8"召し上がる"}}},
    {u8"the <adv>\nadj.1 + れば, その\nthe + comparative\n", "the", "adv", {{u8"その"}}},
};

TEST(ImportSources, FreedictEntriesGiveTranslationsBySense)
{
    for (const FreedictCase &c : kFreedictCases) {
        FreedictEntry e;
        ASSERT_EQ(freedict_parse_entry(s8(c.text), e), 1) << s8(c.text);
        EXPECT_EQ(e.headword, c.head);
        EXPECT_EQ(e.pos, c.pos);
        // This has to be an ASSERT: the loop below indexes e.senses by the expected count and
        // would run past the end if the parser returned fewer senses.
        ASSERT_EQ(e.senses.size(), c.senses.size()) << s8(c.text);
        for (size_t i = 0; i < c.senses.size(); i++) {
            std::vector<std::string> want;
            for (const char8_t *t : c.senses[i])
                want.push_back(s8(t));
            EXPECT_EQ(e.senses[i].translations, want) << s8(c.text);
        }
    }
    // Index numbers are written in base 64 with the digits A-Z, a-z, 0-9, + and /, the highest
    // digit first. A is 0, and BW is 1 * 64 + 22 = 86. A character outside the alphabet gives -1,
    // which no valid number can be.
    EXPECT_EQ(freedict_b64("A"), 0);
    EXPECT_EQ(freedict_b64("BW"), 86);
    EXPECT_EQ(freedict_b64("B*"), -1);
}

TEST(ImportSources, FreedictFilesAreReadThroughTheIndex)
{
    std::vector<FreedictEntry> fd;
    std::string err;
    ASSERT_EQ(freedict_read(kDir + "/freedict-mini.index", kDir + "/freedict-mini.dict", fd, err),
              1)
        << err;
    // The indexed checks below rely on this count. Set keeps its capital, so headwords are not
    // folded to lower case on reading.
    ASSERT_EQ(fd.size(), 7u);  // the "00database" entry is skipped
    EXPECT_EQ(fd[0].headword, "book");
    EXPECT_EQ(fd[1].pos, "v");
    EXPECT_EQ(fd[6].headword, "Set");
    // The compressed data file is refused with its name.
    std::string dz = std::string(ZK_BINARY_DIR) + "/import-test.dict.dz";
    // These three bytes open a gzip file, the format of .dict.dz. The file has both the extension
    // and the bytes, so the test does not tell which of them the reader goes by. The index passed
    // with it is the good one, which leaves the data file as the only cause of the failure.
    std::ofstream(dz, std::ios::binary) << "\x1f\x8b\x08";
    EXPECT_EQ(freedict_read(kDir + "/freedict-mini.index", dz, fd, err), -1);
    EXPECT_NE(err.find("compressed"), std::string::npos);
}

TEST(ImportSources, WordnetGivesWordsFramesCountsAndExceptions)
{
    WordnetData wn;
    std::string err;
    ASSERT_EQ(wordnet_read(kDir + "/wordnet", wn, err), 1) << err;
    // The count is asked first because the lookups with [] below add a default word when the key
    // is missing, and would then report on an empty WnWord.
    ASSERT_EQ(wn.words[WN_NOUN].count("water"), 1u);
    EXPECT_EQ(wn.words[WN_NOUN]["water"].lexfile, 27);
    EXPECT_TRUE(wn.words[WN_NOUN]["paris"].proper);
    EXPECT_FALSE(wn.words[WN_NOUN]["book"].proper);
    // A name in its first synset only is a common noun where most synsets and
    // the sense counts say so (the Devil, a devil); Tom's rare nouns keep it a name.
    EXPECT_TRUE(wordnet_is_name(wn.words[WN_NOUN]["paris"]));
    EXPECT_FALSE(wordnet_is_name(wn.words[WN_NOUN]["devil"]));
    EXPECT_EQ(wn.words[WN_NOUN]["devil"].lexfile, 18);
    EXPECT_TRUE(wordnet_is_name(wn.words[WN_NOUN]["tom"]));
    EXPECT_FALSE(wordnet_is_name(wn.words[WN_NOUN]["book"]));
    EXPECT_EQ(wn.words[WN_NOUN]["book"].tag_count, 40);
    // Frames with and without an object are counted apart, so a verb such as eat can have both.
    EXPECT_EQ(wn.words[WN_VERB]["eat"].transitive_frames, 1);
    EXPECT_EQ(wn.words[WN_VERB]["eat"].intransitive_frames, 1);
    EXPECT_EQ(wn.words[WN_VERB]["run"].transitive_frames, 0);
    // An adjective's place: its pertainyms' first noun decides, a people
    // letting the next decide (Parisian), another noun naming none (Olympic).
    EXPECT_EQ(wn.words[WN_ADJ]["parisian"].place, "Paris");
    EXPECT_EQ(wn.words[WN_ADJ]["parisian"].pertainyms.size(), 2u);
    EXPECT_EQ(wn.words[WN_ADJ]["olympic"].place, "");
    EXPECT_EQ(wn.words[WN_ADJ]["quick"].place, "");
    // The map goes from the base form to its irregular forms. WordNet's exception files are laid
    // out the other way round, with the inflected form first (went go), so several lines collect
    // under one key here.
    EXPECT_EQ(wn.exc[WN_VERB]["go"], (std::vector<std::string>{"gone", "went"}));
    EXPECT_EQ(wn.exc[WN_NOUN]["child"], (std::vector<std::string>{"children"}));
    EXPECT_EQ(wordnet_read(kDir + "/no-such-dir", wn, err), -1);
    EXPECT_NE(err.find("no-such-dir"), std::string::npos);
}

// A noun takes the first object class of the list that its first synset or
// a synset above it (hypernyms) holds by a word, or its own synset by its
// lexicographer file (tea: noun.food, FOOD, under beverage, DRINK, listed
// first); nouns below no class keep none.
TEST(ImportSources, NounClassesFollowHypernyms)
{
    const std::string dir = std::string(ZK_BINARY_DIR) + "/test-noun-classes";
    std::system(("mkdir -p " + dir).c_str());
    // The synsets form two chains, cap under hat under headdress and tea under beverage, while
    // pizza and box stand alone. A hypernym must come before the synsets that point to it, because
    // its offset is needed when their lines are written.
    struct Synset {
        const char *word;
        int lexfile;
        int hypernym;  // index into the list, or -1
    } synsets[] = {{"headdress", 6, -1}, {"hat", 6, 0},        {"cap", 6, 1}, {"pizza", 13, -1},
                   {"box", 6, -1},       {"beverage", 13, -1}, {"tea", 13, 5}};
    constexpr int kSynsets = static_cast<int>(std::size(synsets));
    // Formats one line of data.noun. A synset is identified by the byte offset of its line, so the
    // number printed first must equal the position in the file, and the @ pointer repeats the
    // offset of the hypernym.
    auto line = [&](int i, const std::vector<long> &at) {
        char buf[160];
        const Synset &s = synsets[i];
        if (s.hypernym < 0)
            std::snprintf(buf, sizeof buf, "%08ld %02d n 01 %s 0 000 | x\n", at[i], s.lexfile,
                          s.word);
        else
            std::snprintf(buf, sizeof buf, "%08ld %02d n 01 %s 0 001 @ %08ld n 0000 | x\n", at[i],
                          s.lexfile, s.word, at[s.hypernym]);
        return std::string(buf);
    };
    // Each offset is the one before plus the length of that line. The offsets are padded to eight
    // digits, so a line's length does not depend on their values. The headdress line has 37 bytes,
    // so hat begins at 37; the hat line with its pointer has 49, so cap begins at 86.
    std::vector<long> at(kSynsets, 0);
    for (int i = 1; i < kSynsets; i++)
        at[i] = at[i - 1] + static_cast<long>(line(i - 1, at).size());
    std::ofstream data(dir + "/data.noun"), index(dir + "/index.noun");
    for (int i = 0; i < kSynsets; i++)
        data << line(i, at);
    // WordNet's index files are in alphabetical order and are searched on that basis, so the words
    // are listed sorted here and of[k] gives the place of sorted[k] in synsets: beverage is 5, box
    // is 4. A word added to synsets needs its place in both arrays.
    const char *sorted[] = {"beverage", "box", "cap", "hat", "headdress", "pizza", "tea"};
    const int of[] = {5, 4, 2, 1, 0, 3, 6};
    for (int k = 0; k < kSynsets; k++) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "%s n 1 0 1 0 %08ld  \n", sorted[k], at[of[k]]);
        index << buf;
    }
    // Closing flushes both streams. The classifier opens the files by name and could otherwise
    // find them short or empty.
    data.close();
    index.close();
    std::ofstream(dir + "/classes.txt")
        << "# test\nHEADWEAR: headdress\nDRINK: beverage\nFOOD: noun.food\n";
    std::vector<NounClass> classes;
    std::string err;
    ASSERT_EQ(wordnet_read_noun_classes(dir + "/classes.txt", classes, err), 1) << err;
    WordnetData wn;
    // The folder has no more of WordNet than the noun data and index, so the words are entered by
    // hand instead of through wordnet_read.
    for (const char *w : sorted)
        wn.words[WN_NOUN][w] = WnWord{};
    ASSERT_EQ(wordnet_classify_nouns(dir, classes, wn, err), 1) << err;
    // cap reaches headdress in two steps, through hat, so the climb must go beyond the direct
    // hypernym.
    EXPECT_EQ(wn.words[WN_NOUN]["cap"].oclass, "HEADWEAR");
    EXPECT_EQ(wn.words[WN_NOUN]["hat"].oclass, "HEADWEAR");
    EXPECT_EQ(wn.words[WN_NOUN]["headdress"].oclass, "HEADWEAR");
    EXPECT_EQ(wn.words[WN_NOUN]["pizza"].oclass, "FOOD");
    EXPECT_EQ(wn.words[WN_NOUN]["box"].oclass, "");
    EXPECT_EQ(wn.words[WN_NOUN]["tea"].oclass, "DRINK");
    EXPECT_EQ(wn.words[WN_NOUN]["beverage"].oclass, "DRINK");
    // The first line is well formed and the second lacks its colon, which shows that the message
    // counts lines from 1 and names the one at fault. The file written after it has the colon but
    // a file name that WordNet does not have.
    std::ofstream(dir + "/bad.txt") << "HEADWEAR: headdress\nFOOD noun.food\n";
    EXPECT_EQ(wordnet_read_noun_classes(dir + "/bad.txt", classes, err), -1);
    EXPECT_NE(err.find("bad.txt:2: expected"), std::string::npos) << err;
    std::ofstream(dir + "/bad.txt") << "FOOD: noun.meal\n";
    EXPECT_EQ(wordnet_read_noun_classes(dir + "/bad.txt", classes, err), -1);
    EXPECT_NE(err.find("bad.txt:1: no lexicographer file \"noun.meal\""), std::string::npos) << err;
}

// The three fixtures together give the source text of expected.src: a diff
// of the whole import (senses, classes, ranking, forms, field lines).
TEST(ImportSources, FixturesGiveTheExpectedSource)
{
    std::vector<EdictEntry> edict;
    std::vector<FreedictEntry> fd;
    WordnetData wn;
    int skipped = 0;
    std::string err;
    ASSERT_EQ(edict_read_file(kDir + "/edict-mini", edict, skipped, err), 1);
    ASSERT_EQ(freedict_read(kDir + "/freedict-mini.index", kDir + "/freedict-mini.dict", fd, err),
              1);
    ASSERT_EQ(wordnet_read(kDir + "/wordnet", wn, err), 1);
    // The sources are held by pointer, so the vectors and the WordNet data must outlive the call
    // of import_build.
    ImportSources src;
    src.edict = &edict;
    src.freedict = &fd;
    src.wordnet = &wn;
    std::vector<ImportEntry> entries;
    import_build(src, entries);
    CoreSource core;
    ASSERT_EQ(source_read_core(kDir + "/core.src", core, err), 1) << err;
    ASSERT_EQ(counters_read(kDir + "/counters.txt", core.counters, err), 1) << err;
    std::ostringstream out;
    source_write(out, entries, core);
    std::string expected = read_text(kDir + "/expected.src");
    // The texts are compared whole, so the order of entries and every blank count. On a difference
    // the result is left in the build folder, where it can be diffed against expected.src.
    if (out.str() != expected) {
        std::ofstream(std::string(ZK_BINARY_DIR) + "/import-actual.src", std::ios::binary)
            << out.str();
        FAIL() << "import differs from " << kDir << "/expected.src; written to " << ZK_BINARY_DIR
               << "/import-actual.src";
    }
}

// A hand-written noun without OCLASS takes WordNet's class of its headword,
// else SURU when its Japanese word takes する; its own OCLASS and the parts
// of other classes stay as written.
TEST(ImportSources, HandWrittenNounsTakeTheirObjectClass)
{
    // Each entry stands for one case: cap has a class from WordNet, match has its own, walk has
    // only a する noun and a verb sense, and box has nothing to go by.
    std::string path = std::string(ZK_BINARY_DIR) + "/import-core-classes.src";
    std::ofstream(path, std::ios::binary)
        << s8(u8"%kind 1\nentry cap\n  s +NC\n  cp core_cap_1 JORGSPL=帽子\n"
              u8"entry match\n  s +NC\n  cp core_match_1 JORGSPL=試合 OCLASS=CONTEST\n"
              u8"entry walk\n  s +NC\n  cp core_walk_1 JORGSPL=散歩 JGINFL=MEISHI\n"
              u8"  s +V\n  cp core_walk_2 JORGSPL=歩く\n"
              u8"entry box\n  s +NC\n  cp core_box_1 JORGSPL=箱\n");
    CoreSource core;
    std::string err;
    ASSERT_EQ(source_read_core(path, core, err), 1) << err;
    // core keeps a pointer to this set, which must live until source_write has run. 試合 is in it
    // and match also has a WordNet class below, so its CONTEST is tested against both.
    std::set<std::string> suru{s8(u8"散歩"), s8(u8"試合")};
    core.suru_nouns = &suru;
    core.wordnet_classes["cap"] = "HEADWEAR";
    core.wordnet_classes["match"] = "FOOD";
    std::ostringstream out;
    source_write(out, {}, core);
    std::string text = out.str();
    // The expected lines include their line break. An OCLASS wrongly added at the end of the
    // verb's line or of box's line would therefore make the search fail.
    for (const char8_t *line :
         {u8"  cp core_cap_1 JORGSPL=帽子 OCLASS=HEADWEAR\n",
          u8"  cp core_match_1 JORGSPL=試合 OCLASS=CONTEST\n",
          u8"  cp core_walk_1 JORGSPL=散歩 JGINFL=MEISHI OCLASS=SURU\n",
          u8"  cp core_walk_2 JORGSPL=歩く\n", u8"  cp core_box_1 JORGSPL=箱\n"})
        EXPECT_NE(text.find(s8(line)), std::string::npos) << s8(line) << "in\n" << text;
    std::remove(path.c_str());
}

// A hand-written verb's s lines take its WordNet complement frames, except
// its particle senses and a line that names its own.
TEST(ImportSources, HandWrittenVerbsTakeTheirFrames)
{
    std::string path = std::string(ZK_BINARY_DIR) + "/import-core-frames.src";
    std::ofstream(path, std::ios::binary)
        << s8(u8"%kind 1\nentry begin\n  s +V EINT=I\n  cp core_begin_1 JORGSPL=始める\n"
              u8"  s +V PRT=with\n  cp core_begin_with JORGSPL=始める\n"
              u8"entry try\n  s +V VFRAME=TOINF\n  cp core_try_1 JORGSPL=試す\n");
    CoreSource core;
    std::string err;
    ASSERT_EQ(source_read_core(path, core, err), 1) << err;
    // Both verbs are offered the same frames, so the differences in the output come from the s
    // lines themselves: begin takes them, begin with does not, and try keeps its narrower TOINF.
    core.wordnet_frames["begin"] = "TOINF/ING";
    core.wordnet_frames["try"] = "TOINF/ING";
    std::ostringstream out;
    source_write(out, {}, core);
    std::string text = out.str();
    for (const char *line :
         {"  s +V EINT=I VFRAME=TOINF/ING\n", "  s +V PRT=with\n", "  s +V VFRAME=TOINF\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    std::remove(path.c_str());
}

TEST(ImportSources, CounterListErrorsNameFileAndLine)
{
    struct Case {
        const char8_t *text;
        const char *says;
    } cases[] = {
        {u8"冊 book\n", ":1: expected"},
        {u8"# c\n冊 big : book\n", ":2: unknown mark \"big\""},
        {u8"book : pen\n", ":1: the counter must be a Japanese word"},
        {u8"冊 : book\n台 : car book\n", ":2: noun \"book\" given twice"},
    };
    // mkdtemp overwrites the X characters with the name it chose, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/zk-counters-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string path = std::string(tmpl) + "/counters.txt";
    for (const Case &c : cases) {
        std::ofstream(path, std::ios::binary) << s8(c.text);
        CounterList list;
        std::string err;
        EXPECT_EQ(counters_read(path, list, err), -1) << s8(c.text);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    // rmdir removes only an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(tmpl);
}

TEST(ImportSources, CoreHeadwordGivenTwiceIsRefused)
{
    std::string path = std::string(ZK_BINARY_DIR) + "/import-core-twice.src";
    std::ofstream(path, std::ios::binary) << "%kind 1\nentry go\n  s +V\nentry go\n";
    CoreSource core;
    std::string err;
    EXPECT_EQ(source_read_core(path, core, err), -1);
    EXPECT_NE(err.find(":4: headword \"go\" given twice (first at line 2)"), std::string::npos)
        << err;
}

TEST(ImportSources, CpNamesAreUniqueAndPlain)
{
    // The number tells the translations of one headword apart. Characters that cannot stand in a
    // plain name are replaced: a hyphen by _h, an apostrophe by _q and the ^ between words by two
    // underscores.
    EXPECT_EQ(source_cp_name("book", 1), "x_book_1");
    EXPECT_EQ(source_cp_name("ice-cream", 2), "x_ice_hcream_2");
    EXPECT_EQ(source_cp_name("o'clock", 1), "x_o_qclock_1");
    EXPECT_EQ(source_cp_name("give^up", 1), "x_give__up_1");
    // The flag changes the prefix to xp_ for give^up but leaves book as it is.
    EXPECT_EQ(source_cp_name("give^up", 1, true), "xp_give__up_1");
    EXPECT_EQ(source_cp_name("book", 1, true), "x_book_1");
    // If both marks became a bare underscore, these two headwords would share one name; they give
    // x_a_hb_1 and x_a_qb_1.
    EXPECT_NE(source_cp_name("a-b", 1), source_cp_name("a'b", 1));
}

}  // namespace
