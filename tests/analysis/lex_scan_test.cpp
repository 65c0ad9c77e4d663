// The scan of whole sentences into lattice words, over a small dictionary
// and connection matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "analysis/am_init.h"
#include "analysis/lattice.h"
#include "analysis/lex_scan.h"
#include "analysis/mwe.h"
#include "engine/request.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_file.h"

namespace {

struct FixtureWord {
    const char *key;
    std::vector<std::pair<int, int>> pairs;  // (left, right)
    int entries;
};

// Codes of the fixture: N 1/11, plural 1/12, PRON 2/21, ADV 4/174, V 5/53,
// AUX 6/41, PREP 8/23, PUNC 17/31, n't 19/46, 's 25/11.
const FixtureWord fixture_words[] = {
    {"he", {{2, 21}}, 1},
    {"came", {{5, 53}}, 1},
    {"saw", {{5, 53}}, 1},
    {"in", {{8, 23}, {4, 174}}, 1},
    {"in.", {{1, 11}}, 1},
    {".", {{17, 31}}, 1},
    {",", {{17, 31}}, 1},
    {"do", {{6, 41}}, 1},
    {"n't", {{19, 46}}, 1},
    {"john", {{1, 11}}, 1},
    {"'s", {{25, 11}}, 1},
    {"dog", {{1, 11}}, 1},
    {"men", {{1, 12}}, 1},
    {"apple", {{1, 11}}, 1},
    {"Apple", {{1, 11}}, 1},
    {"many", {{1, 11}}, 16},
    {"three", {{1, 11}}, 1},
    {"three-d", {{1, 11}}, 1},  // a key ending in one letter after a hyphen
    {"day", {{1, 11}}, 1},
    {"ay", {{1, 11}}, 1},        // the letters after it: three-d ay
    {"dog^days", {{1, 11}}, 1},  // a multi-word key
    {"went", {{5, 53}}, 1},
    {"went^in", {{5, 53}}, 1},
    {"in^a^rush", {{4, 174}}, 1},
    {"in^the^nick^of^time", {{4, 174}}, 1},  // the longest key: five words
};

// Right code -> the left codes that may follow it.
const std::map<int, std::vector<int>> fixture_matrix = {
    {127, {1, 2, 4, 5, 6, 8, 17}},
    {21, {5, 6, 17, 121}},
    {53, {1, 4, 8, 17, 121}},
    {23, {1, 2, 121}},
    {174, {17, 121, 8}},
    {41, {19, 121, 17}},
    {46, {5, 121}},
    {11, {1, 5, 17, 25, 121}},
    {12, {5, 17, 121}},
    {31, {1, 2, 121}},
    {125, {1, 2, 4, 5, 6, 8, 17, 121}},
};

std::string key_data(const FixtureWord &w)
{
    std::vector<uint32_t> pairs;
    for (auto &p : w.pairs)
        pairs.push_back(static_cast<uint32_t>(p.first) << 16 | static_cast<uint32_t>(p.second));
    std::sort(pairs.begin(), pairs.end());
    std::string d;
    d.push_back(static_cast<char>(pairs.size()));
    for (uint32_t p : pairs)
        for (int s = 24; s >= 0; s -= 8)
            d.push_back(static_cast<char>(p >> s));
    d.push_back(static_cast<char>(w.entries));
    for (int e = 0; e < w.entries; ++e) {
        d.push_back(static_cast<char>(e + 1));  // kind 0, number e+1
        d.push_back(static_cast<char>(pairs.size()));
        for (size_t i = 0; i < pairs.size(); ++i)
            d.push_back(static_cast<char>(i));
        uint32_t addr = 1000 + e;
        for (int s = 24; s >= 0; s -= 8)
            d.push_back(static_cast<char>(addr >> s));
        d.push_back(0);
    }
    return d;
}

std::string matrix_text()
{
    std::string text;
    for (int row = 1; row <= 256; ++row) {
        unsigned char bytes[32] = {};
        auto it = fixture_matrix.find(row);
        if (it != fixture_matrix.end())
            for (int l : it->second)
                bytes[(l - 1) / 8] =
                    static_cast<unsigned char>(bytes[(l - 1) / 8] | (0x80 >> ((l - 1) % 8)));
        char hex[3];
        for (unsigned char b : bytes) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            text += hex;
        }
        text += "\n";
    }
    return text;
}

class LexScan : public ::testing::Test {
  protected:
    static std::string dir;
    static DicHandle *dic;

    static void SetUpTestSuite()
    {
        dir = (std::filesystem::temp_directory_path() / ("zk_lexscan_" + std::to_string(getpid())))
                  .string();
        std::filesystem::create_directories(dir);
        std::string base = dir + "/words";
        ASSERT_EQ(create_user_dict(base.c_str()), 1);
        DicHandle *w = D_Open(base.c_str(), "e", "EJ");
        ASSERT_NE(w, nullptr);
        for (const FixtureWord &fw : fixture_words) {
            std::string key = std::string("e") + fw.key;
            std::string data = key_data(fw);
            ASSERT_EQ(D_BtInsert(w, key.c_str(), data.data(), static_cast<int>(data.size())), 1)
                << fw.key;
        }
        ASSERT_EQ(D_Close(w), 1);
        dic = D_Open(base.c_str(), "r", "EJ");
        ASSERT_NE(dic, nullptr);
    }

    static void TearDownTestSuite()
    {
        D_Close(dic);
        std::filesystem::remove_all(dir);
    }

    void SetUp() override
    {
        am_reset_module();
        lex_reset_module();
        lat_reset_module();
        mwe_reset_module();
        am.dic[AM_DIC_BASIC] = dic;
        std::string m = matrix_text();
        std::FILE *f = std::tmpfile();
        std::fwrite(m.data(), 1, m.size(), f);
        std::rewind(f);
        ASSERT_EQ(emat_load(f), 1);
        std::fclose(f);
        am.revdata_file = std::tmpfile();
        std::fputs("[index]\n_verbed\nde\n", am.revdata_file);
        std::rewind(am.revdata_file);
        ASSERT_EQ(revdata_load(), 1);
        log_path = dir + "/zuvurid";
        lex_log_path = log_path.c_str();
    }

    std::string log_path;
};

std::string LexScan::dir;
DicHandle *LexScan::dic;

// The words as "text/kind" joined by blanks.
std::string lattice_of(const char *text)
{
    std::string out;
    for (int i = 0; i < lat.count; ++i) {
        const LatticeWord &w = lat.words[i];
        if (!out.empty())
            out += " ";
        out += std::string(text + w.start, w.end - w.start + 1) + "/" + std::to_string(w.kind);
    }
    return out;
}

struct SentenceCase {
    const char *text;
    const char *words;
};

const SentenceCase sentence_cases[] = {
    {"He came in.", "He/0 came/0 in/0 ./2"},
    {"1,000 men.", "1,000/1 men/0 ./2"},
    {"1,00 men", "1/1 ,/2 00/1 men/0"},
    {"don't", "do/0 n't/3"},
    {"John's dog.", "John/0 's/3 dog/0 ./2"},
    {"He blorfed.", "He/0 blorfed/5 ./2"},
    {"He saw xyzzy.", "He/0 saw/0 xyzzy/1 ./2"},
    {"He saw Apple.", "He/0 saw/0 Apple/0 ./2"},
    {"HE SAW APPLE", "HE/0 SAW/0 APPLE/0"},
    {"He, John.", "He/0 ,/2 John/0 ./2"},
    {"3.5 men", "3.5/1 men/0"},
    {"(he)", "(/6 he/0 )/6"},
    // a multi-word key joins the words it spans, in any case
    {"He saw dog days.", "He/0 saw/0 dog days/0 ./2"},
    {"He saw Dog Days.", "He/0 saw/0 Dog Days/0 ./2"},
    // not when its last word goes on, or two blanks stand between
    {"He saw dog dayss.", "He/0 saw/0 dog/0 dayss/1 ./2"},
    {"He saw dog  days.", "He/0 saw/0 dog/0 days/1 ./2"},
    {"Dog days xyzzy", "Dog days/0 xyzzy/1"},
    // nor from a word joined by a hyphen to the word before it
    {"He saw hot-dog days.", "He/0 saw/0 hot/1 -/6 dog/0 days/1 ./2"},
    // a key's one letter after a hyphen is no word's beginning
    {"He saw three-d.", "He/0 saw/0 three-d/0 ./2"},
    {"He saw three-day dogs.", "He/0 saw/0 three/0 -/6 day/0 dogs/1 ./2"},
    // nor when its last word begins a longer key of its own
    {"He went in.", "He/0 went in/0 ./2"},
    {"He went in a rush.", "He/0 went/0 in a rush/0 ./2"},
    {"He came in the nick of time.", "He/0 came/0 in the nick of time/0 ./2"},
};

TEST_F(LexScan, SentencesGiveTheirWords)
{
    for (const SentenceCase &c : sentence_cases) {
        lex_reset_module();
        lat_reset_module();
        SetUp();
        ASSERT_EQ(lex_scan_sentence(c.text), 1) << c.text;
        EXPECT_EQ(lattice_of(c.text), c.words) << c.text;
    }
}

TEST_F(LexScan, ConnectionsPruneThePairs)
{
    ASSERT_EQ(lex_scan_sentence("He came in."), 1);
    // "in" before the period keeps only its adverb pair.
    const LatticeWord &in = lat.words[2];
    EXPECT_EQ(in.pairs[0][0], 4);
    EXPECT_EQ(in.pairs[0][1], 174);
    EXPECT_EQ(in.pairs[1][0], 0);
    EXPECT_EQ(in.pair_dic[0], AM_DIC_BASIC);
}

TEST_F(LexScan, UnknownWordByItsEnding)
{
    ASSERT_EQ(lex_scan_sentence("He blorfed."), 1);
    const LatticeWord &w = lat.words[1];
    EXPECT_EQ(w.pairs[0][0], 5);
    EXPECT_EQ(w.pairs[0][1], 53);
    EXPECT_EQ(w.revdata, 0);
}

TEST_F(LexScan, CapitalisedWordTakesBothSpellings)
{
    ASSERT_EQ(lex_scan_sentence("He saw Apple."), 1);
    // "Apple" as written and lower-cased: two entries in the basic slot,
    // filled from its first place on (the entry-key collection stops at the
    // first empty place).
    EXPECT_GE(lat.words[2].entry_addr[AM_DIC_BASIC][0], 0);
    EXPECT_GE(lat.words[2].entry_addr[AM_DIC_BASIC][1], 0);
    for (int e = 2; e < LEX_MAX_ENTRIES; ++e)
        EXPECT_EQ(lat.words[2].entry_addr[AM_DIC_BASIC][e], -1) << e;
}

TEST_F(LexScan, RunsOfSymbols)
{
    std::string run59(59, '-'), run60(60, '-');
    ASSERT_EQ(lex_scan_sentence(run59.c_str()), 1);
    EXPECT_EQ(lat.count, 59);
    EXPECT_EQ(lat.words[0].kind, LAT_SYMBOL);
    SetUp();
    ASSERT_EQ(lex_scan_sentence(run60.c_str()), 1);
    ASSERT_EQ(lat.count, 1);
    EXPECT_EQ(lat.words[0].kind, LAT_UNKNOWN_NOUN);
    EXPECT_EQ(lat.words[0].end, 59);
}

TEST_F(LexScan, TablesThatWouldOverflowRefuseTheSentence)
{
    std::string many;
    for (int i = 0; i < LAT_MAX_WORDS + 1; ++i)
        many += "he ";
    EXPECT_EQ(lex_scan_sentence(many.c_str()), -100);
    SetUp();
    std::string words150;
    for (int i = 0; i < LAT_MAX_WORDS - 2; ++i)
        words150 += "he ";
    EXPECT_EQ(lex_scan_sentence(words150.c_str()), 1);
    SetUp();
    std::string too_long(LEX_MAX_TEXT, 'a');
    EXPECT_EQ(lex_scan_sentence(too_long.c_str()), -100);
}

TEST_F(LexScan, NextSentenceFindsTheWordsOfALongOneCleared)
{
    std::string long_one;
    for (int i = 0; i < 70; ++i)
        long_one += "he saw ";
    ASSERT_EQ(lex_scan_sentence(long_one.c_str()), 1);
    ASSERT_EQ(lex_scan_sentence("He came in."), 1);
    EXPECT_EQ(lattice_of("He came in."), "He/0 came/0 in/0 ./2");
    LatticeWord clear;
    lat_clear_word(&clear);
    for (int i = lat.count; i < LAT_MAX_WORDS; ++i)
        EXPECT_EQ(std::memcmp(&lat.words[i], &clear, sizeof clear), 0) << "word " << i;
}

TEST_F(LexScan, TooManyEntriesAreLogged)
{
    std::remove(log_path.c_str());
    ASSERT_EQ(lex_scan_sentence("many"), 1);
    EXPECT_EQ(lex.overflow_logs, 1);
    EXPECT_GE(lat.words[0].entry_addr[AM_DIC_BASIC][LEX_MAX_ENTRIES - 1], 0);
    std::FILE *f = std::fopen(log_path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[256] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "[many]\n");
    std::fclose(f);
}

// A new log is private, and a symbolic link in the log's place is not
// followed: the log goes to the standard error instead.
TEST_F(LexScan, OverflowLogIsPrivateAndFollowsNoLink)
{
    std::remove(log_path.c_str());
    umask(022);
    ASSERT_EQ(lex_scan_sentence("many"), 1);
    struct stat st;
    ASSERT_EQ(stat(log_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::remove(log_path.c_str());
    std::string victim = dir + "/victim";
    std::FILE *v = std::fopen(victim.c_str(), "wb");
    ASSERT_NE(v, nullptr);
    std::fclose(v);
    ASSERT_EQ(symlink(victim.c_str(), log_path.c_str()), 0);
    ASSERT_EQ(lex_scan_sentence("many"), 1);
    EXPECT_EQ(std::filesystem::file_size(victim), 0u);
    std::remove(log_path.c_str());
    std::remove(victim.c_str());
}

TEST_F(LexScan, BoundaryHintCutsAToken)
{
    const int16_t cut[] = {2, -1};
    lex_set_boundaries(cut);
    ASSERT_EQ(lex_scan_sentence("dogmen"), 1);
    EXPECT_EQ(lattice_of("dogmen"), "do/0 gmen/1");
}

TEST_F(LexScan, FixedRangesAndPerWordRecords)
{
    struct Case {
        LatFixedRange range;
        const char *kinds;  // kind of each word of "He, John." after the ranges
    };
    const Case cases[] = {
        {{2, 2}, "0 6 0 2"},  // a range starting at the comma: a symbol word
        {{0, 7}, "1 6 1 2"},  // the words become plain nouns, the comma a symbol
        {{-1, -1}, ""},       // an offset the position map did not know
    };
    for (const Case &c : cases) {
        SetUp();
        ASSERT_EQ(lex_scan_sentence("He, John."), 1);
        int r = lat_init_words_ranges(&c.range, 1);
        if (!*c.kinds) {
            EXPECT_EQ(r, -100);
            continue;
        }
        ASSERT_EQ(r, 1);
        std::string kinds;
        for (int i = 0; i < lat.count; ++i)
            kinds += (i ? " " : "") + std::to_string(lat.words[i].kind);
        EXPECT_EQ(kinds, c.kinds);
        for (int i = 0; i < lat.count; ++i) {
            EXPECT_EQ(lat.info[i].fixed[0], i);
            EXPECT_EQ(lat.info[i].fixed[1], -1);
            if (lat.words[i].kind == LAT_UNKNOWN_NOUN) {
                EXPECT_EQ(lat.words[i].pairs[0][0], CONN_NOUN_LEFT);
                EXPECT_EQ(lat.words[i].pairs[0][1], CONN_NOUN_RIGHT);
            }
            if (lat.words[i].kind == LAT_SYMBOL) {
                EXPECT_EQ(lat.words[i].pairs[0][0], CONN_START_LEFT);
                EXPECT_EQ(lat.words[i].pairs[0][1], CONN_SYMBOL_RIGHT);
            }
        }
    }
}

// A request whose text maps position i to offsets 2i..2i+1 (each sentence
// byte stood for two request bytes), with one hint item.
void request_with_hint(const char *sentence, int tag, const std::vector<int> &entries)
{
    request_reset();
    static unsigned char item[64];
    int n = static_cast<int>(std::strlen(sentence));
    request_context.sentence_length = n;
    for (int i = 0; i < n; ++i)
        request_context.position_map[i] = {static_cast<int16_t>(2 * i),
                                           static_cast<int16_t>(2 * i + 1)};
    int len = 3 + 2 * static_cast<int>(entries.size());
    item[0] = static_cast<unsigned char>(len >> 8);
    item[1] = static_cast<unsigned char>(len);
    item[2] = static_cast<unsigned char>(tag);
    for (size_t i = 0; i < entries.size(); ++i) {
        item[3 + 2 * i] = static_cast<unsigned char>(entries[i] >> 8);
        item[4 + 2 * i] = static_cast<unsigned char>(entries[i]);
    }
    request_context.hints[hint_slot(tag)] = item;
}

TEST_F(LexScan, RequestHintsMapToPositions)
{
    // A boundary at request offset 5 lies inside position 2: the next
    // position whose first offset is greater, 3, is the cut.
    request_with_hint("dogmen", 'd', {0, 5});
    ASSERT_EQ(lex_scan_sentence("dogmen"), 1);
    EXPECT_EQ(lattice_of("dogmen"), "dog/0 men/0");
    EXPECT_EQ(lat.info[0].blank, 1);
    // A fixed range over offsets 0 to 4 (positions 0 to 2) of "He, John.".
    request_with_hint("He, John.", 'j', {0, 0, 4});
    SetUp();
    ASSERT_EQ(lex_scan_sentence("He, John."), 1);
    ASSERT_EQ(lat_init_words(), 1);
    EXPECT_EQ(lat.words[0].kind, LAT_UNKNOWN_NOUN);
    EXPECT_EQ(lat.words[1].kind, LAT_SYMBOL);
    EXPECT_EQ(source_word_table.count, 4);
    EXPECT_EQ(source_word_table.words[2].offset, 8);  // "John" at position 4
    EXPECT_EQ(source_word_table.words[2].length, 8);
    request_with_hint("He, John.", 'j', {0, 0, 400});  // an offset beyond the text
    SetUp();
    ASSERT_EQ(lex_scan_sentence("He, John."), 1);
    EXPECT_EQ(lat_init_words(), -100);
    request_reset();
}

}  // namespace
