#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/bytes.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/record_block.h"

namespace {

// Runs the tool; its standard output and exit status.
std::string run_dict_tool(const std::string &args, int *status)
{
    std::string cmd =
        std::string(ZK_BINARY_DIR) + "/tools/zembrik-dict/zembrik-dict " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    int st = pclose(p);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

}  // namespace

TEST(ZembrikDict, CreateListLookupCheck)
{
    char tmpl[] = "/tmp/zk-dicttool-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string base = std::string(tmpl) + "/user";
    int status;
    run_dict_tool("create " + base, &status);
    ASSERT_EQ(status, 0);
    run_dict_tool("create " + base, &status);
    EXPECT_EQ(status, 1);

    // A headword (Shift-JIS; UTF-8 on the command line) whose one entry points at an A-block, and a
    // CP.
    DicHandle *h = D_Open(base.c_str(), "t", "");
    ASSERT_NE(h, nullptr);
    // A priority-only A-block of the key, padded to 40 bytes by its area.
    AblockDesc d;
    std::memset(&d, 0, sizeof d);
    d.key = "e\x88\x9F";
    d.key_len = 3;
    unsigned char prty[40 - 18] = {};
    put_u16be(sizeof prty, prty);
    d.prty = prty;
    std::string a(64, '\0');
    a.resize(static_cast<size_t>(D_MakeAdata(&d, reinterpret_cast<unsigned char *>(a.data()), 64)));
    ASSERT_EQ(a.size(), 40u);
    // A G-block of the CP, without objects.
    GblockDesc gd;
    std::memset(&gd, 0, sizeof gd);
    gd.name = "cCP1";
    gd.name_len = 4;
    std::string g(64, '\0');
    g.resize(
        static_cast<size_t>(D_MakeGdata(&gd, reinterpret_cast<unsigned char *>(g.data()), 64)));
    long at = D_AppendBlock(h, a.data(), static_cast<int>(a.size()));
    ASSERT_GT(at, 0);
    unsigned char kd[] = {0, 1, 0x01, 0, 0, 0, 0, 0, 0};  // no pairs, one own entry numbered 1
    put_u32be(static_cast<uint32_t>(at), kd + 4);
    ASSERT_EQ(D_BtInsert(h, "e\x88\x9F", kd, sizeof kd), 1);
    ASSERT_EQ(D_WriteG(h, "cCP1", g.data(), static_cast<int>(g.size())), 1);
    ASSERT_EQ(D_Close(h), 1);

    EXPECT_EQ(run_dict_tool("keys " + base, &status), "cCP1\ne\xE4\xBA\x9C\n");
    EXPECT_EQ(status, 0);
    std::string out = run_dict_tool("lookup --raw " + base + " e\xE4\xBA\x9C", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("entry: kind 0, number 1, A-block at 32896"), std::string::npos) << out;
    out = run_dict_tool("lookup --raw " + base + " cCP1", &status);
    EXPECT_NE(out.find("G-block at 33024"), std::string::npos) << out;
    run_dict_tool("lookup --raw " + base + " eabsent", &status);
    EXPECT_EQ(status, 1);
    out = run_dict_tool("check " + base, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind("2 keys, 2 blocks", 0), 0u) << out;

    // The A-block's trailer damaged: check finds it.
    FILE *f = std::fopen((base + ".dt").c_str(), "r+b");
    std::fseek(f, at + 38, SEEK_SET);
    std::fputc(0x7F, f);
    std::fclose(f);
    out = run_dict_tool("check " + base, &status);
    EXPECT_EQ(status, 1) << out;
    // Damage that no journal explains: repair says so, naming the dictionary,
    // and leaves the files alone.
    out = run_dict_tool("check --repair " + base, &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(base + ": "), std::string::npos) << out;
    EXPECT_NE(out.find("the journal does not repair it"), std::string::npos) << out;
    run_dict_tool("check --repair " + base + "-none", &status);
    EXPECT_EQ(status, 1);
    std::filesystem::remove_all(tmpl);
}

// UTF-8 text of the test (narrow literals are Shift-JIS here).
std::string U(const char8_t *s) { return reinterpret_cast<const char *>(s); }

// A dictionary folder of the test's own, removed at the end.
struct Scratch {
    std::string dir;
    Scratch()
    {
        char tmpl[] = "/tmp/zk-dictadd-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::string base() const { return dir + "/user"; }
};

TEST(ZembrikDict, AddAndLookUpWords)
{
    Scratch s;
    std::string base = s.base();
    int status;
    // Added words, the dictionary made by the first; lookup reaches a word by
    // its forms too.
    struct Case {
        std::string args;
        std::string lookup;
        std::string shows;
    } cases[] = {
        {"zorblet " + U(u8"ゾル"), "zorblets", "zorblet (noun): " + U(u8"ゾル")},
        {"--pos=verb frobnicate " + U(u8"混ぜる"), "frobnicated",
         "frobnicate (verb): " + U(u8"混ぜる")},
        {"--pos=verb snib " + U(u8"閉める"), "snibbed", "snib (verb): " + U(u8"閉める")},
        {"\"snow globe\" " + U(u8"球") + " --pos noun", "\"snow globe\"",
         "snow globe (noun): " + U(u8"球")},
    };
    for (const Case &c : cases) {
        std::string out = run_dict_tool("add " + base + " " + c.args, &status);
        EXPECT_EQ(status, 0) << c.args << "\n" << out;
        out = run_dict_tool("lookup " + base + " " + c.lookup, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find(c.shows), std::string::npos) << out;
    }
    // The tables' plain forms of a doubling word reach nothing.
    std::string out = run_dict_tool("lookup " + base + " snibed", &status);
    EXPECT_EQ(status, 1) << out;
    out = run_dict_tool("check " + base, &status);
    EXPECT_EQ(status, 0) << out;
    out = run_dict_tool("lookup " + base + " absent", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "absent: not found\n");

    // A second sense of a headword joins the first.
    out = run_dict_tool("add --pos=verb " + base + " zorblet " + U(u8"測る"), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\"zorblet\" now has 2 senses"), std::string::npos) << out;
    out = run_dict_tool("lookup " + base + " zorblet", &status);
    EXPECT_NE(out.find("zorblet (noun): " + U(u8"ゾル")), std::string::npos) << out;
    EXPECT_NE(out.find("zorblet (verb): " + U(u8"測る")), std::string::npos) << out;

    struct Bad {
        std::string args;
        int status;
        std::string says;
    } bad[] = {
        {"add " + base + " one", 2, "usage: add BASE ENGLISH JAPANESE"},
        {"add --pos=pronoun " + base + " x y", 2, "--pos: unknown value 'pronoun'"},
        {"lookup --class=godan " + base + " x", 2, "--class goes with add"},
        {"lookup /nonexistent/zz word", 1, "/nonexistent/zz: cannot open: the dictionary's files"},
        {"frob x", 2, "unknown command 'frob'"},
        {"--help", 0, "Usage: zembrik-dict create BASE"},
        {"--version", 0, "zembrik-dict (Zembrik/EJ"},
        // The editor's refusals and why.
        {"add --pos=verb " + base + " read " + U(u8"読め"), 1,
         "\"read\" was not added: " +
             U(u8"「読め」は動詞の終止形（語の最後がウ段、かつ文語体でない）ではありません。")},
        {"add --pos=adj --class=i " + base + " calm " + U(u8"静かだ"), 1,
         U(u8"「静かだ」は形容詞の終止形（語の最後が「い」）ではありません。")},
        {"add --pos=verb " + base + " walk " + U(u8"歩"), 1, U(u8"訳語のつづりが変です。")},
        {"add --pos=verb " + base + " walk walk", 1, U(u8"訳語は２バイト文字で入力してください。")},
        {"add --pos=verb --class=yodan " + base + " walk " + U(u8"歩く"), 1,
         "--class=yodan is no verb class"},
        {"add --pos=verb --forms=a,b " + base + " walk " + U(u8"歩く"), 1,
         "--forms takes the four forms"},
        {"add --class=godan " + base + " walk " + U(u8"歩く"), 1,
         "--class goes with a verb or an adjective"},
        // Errors name the path and the system's reason.
        {"add " + s.dir + "/none/user walk " + U(u8"歩く"), 1,
         s.dir + "/none/user: cannot create the dictionary: No such file or directory"},
    };
    for (const Bad &b : bad) {
        out = run_dict_tool(b.args, &status);
        EXPECT_EQ(status, b.status) << b.args << "\n" << out;
        EXPECT_NE(out.find(b.says), std::string::npos) << b.args << "\n" << out;
    }
}

// The engine's dictionaries are refused by their kind, and stay as they are.
TEST(ZembrikDict, AddWritesIntoUserDictionariesOnly)
{
    const std::string engine = ZK_ENGINE_DIR_DEFAULT;
    struct Kind {
        const char *base;
        const char *says;
    } kinds[] = {
        {"/EJIDIC", "is the basic dictionary (kind 1), not a user dictionary"},
        {"/EJKDIC", "is the management dictionary (kind 2), not a user dictionary"},
        {"/JEIDIC", "is the basic dictionary (kind 1), not a user dictionary"},
    };
    for (const Kind &k : kinds) {
        std::string base = engine + k.base;
        auto before = std::filesystem::last_write_time(base + ".dt");
        auto size = std::filesystem::file_size(base + ".dt");
        int status;
        std::string out = run_dict_tool("add " + base + " zorblet " + U(u8"ゾル"), &status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(base + ": " + k.says), std::string::npos) << out;
        EXPECT_EQ(std::filesystem::last_write_time(base + ".dt"), before);
        EXPECT_EQ(std::filesystem::file_size(base + ".dt"), size);
    }
}

// The translator's answer to one sentence with user dictionary 1, in the
// plain style or in the one given.
std::string translate(const std::string &dic1, const std::string &sentence,
                      const std::string &style = "dearu")
{
    std::string cmd = std::string(ZK_BINARY_DIR) +
                      "/tools/zembrik-translate/zembrik-translate --style " + style + " --dic1 '" +
                      dic1 + "' '" + sentence + "' 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Verbs and adjectives added by the tool inflect in the translation: the
// conjugation classes (guessed or given), the English forms of the tables,
// the doubled consonant, -e and -y stems, and forms given by hand.
TEST(ZembrikDict, AddedWordsInflectInTranslations)
{
    Scratch s;
    struct Word {
        std::string args;
        std::vector<std::pair<std::string, std::string>> sentences;
    } words[] = {
        {"--pos=verb --class=godan frobnicate " + U(u8"いじる"),
         {{"He frobnicated it.", U(u8"彼はそれをいじった。")},
          {"He does not frobnicate it.", U(u8"彼はそれをいじらない。")},
          {"He is frobnicating it.", U(u8"彼はそれをいじっている。")}}},
        {"--pos=verb blick " + U(u8"食べる"),  // ichidan, guessed
         {{"He blicked it.", U(u8"彼はそれを食べた。")},
          {"He does not blick it.", U(u8"彼はそれを食べない。")},
          {"He is blicking it.", U(u8"彼はそれを食べている。")}}},
        {"--pos=verb wrob " + U(u8"着る"),  // ichidan by its one-kanji stem; doubling
         {{"He wrobbed it.", U(u8"彼はそれを着た。")},
          {"He is wrobbing it.", U(u8"彼はそれを着ている。")}}},
        {"--pos=verb plome " + U(u8"勉強する"),  // suru; -e
         {{"He plomed.", U(u8"彼は勉強した。")},
          {"He does not plome.", U(u8"彼は勉強しない。")},
          {"He is ploming.", U(u8"彼は勉強している。")}}},
        {"--pos=verb trundify " + U(u8"来る"),  // kuru; -y
         {{"He trundified.", U(u8"彼は来た。")},
          {"He did not trundify.", U(u8"彼は来なかった。")},
          {"He is trundifying.", U(u8"彼は来ている。")}}},
        {"--pos=verb --class=godan glimp " + U(u8"はいる"),
         {{"She glimped.", U(u8"彼女ははいった。")},
          {"She is glimping.", U(u8"彼女ははいっている。")}}},
        {"--pos=verb --forms=gribs,gribbing,grab,grabben grib " + U(u8"書く"),  // an irregular past
         {{"He grab it.", U(u8"彼はそれを書いた。")},
          {"He does not grib it.", U(u8"彼はそれを書かない。")},
          {"He is gribbing it.", U(u8"彼はそれを書いている。")}}},
        {"--pos=adj glarpy " + U(u8"眩しい"),
         {{"It is glarpy.", U(u8"それは眩しい。")},
          {"It was glarpy.", U(u8"それは眩しかった。")},
          {"It is not glarpy.", U(u8"それは眩しくない。")}}},
        {"--pos=adj snazzic " + U(u8"静かだ"),
         {{"It was snazzic.", U(u8"それは静かであった。")},
          {"It is not snazzic.", U(u8"それは静かではない。")}}},
    };
    for (const Word &w : words) {
        int status;
        std::string out = run_dict_tool("add " + s.base() + " " + w.args, &status);
        ASSERT_EQ(status, 0) << w.args << "\n" << out;
    }
    for (const Word &w : words)
        for (const auto &[english, japanese] : w.sentences)
            EXPECT_EQ(translate(s.base(), english), japanese) << w.args;
}

// A one-kanji する verb added by the tool conjugates by its class: the
// 愛する type (guessed) as a five-row verb on す, the 熱する type (given) as
// a する verb whose potential is ことができる; in both styles, through
// tense, negation, voice, the potential and the volitional (try to).
TEST(ZembrikDict, AddedOneKanjiSuruVerbsConjugate)
{
    Scratch s;
    struct Case {
        const char *style;
        std::string english, japanese;
    };
    struct Word {
        std::string args;
        std::vector<Case> sentences;
    } words[] = {
        {"--pos=verb glorp " + U(u8"察する"),
         {{"dearu", "He glorped it.", U(u8"彼はそれを察した。")},
          {"dearu", "He does not glorp it.", U(u8"彼はそれを察さない。")},
          {"dearu", "It was glorped.", U(u8"それは察された。")},
          {"dearu", "He can glorp it.", U(u8"彼はそれを察せる。")},
          {"dearu", "He tried to glorp it.", U(u8"彼はそれを察そうとした。")},
          {"desumasu", "He glorps it.", U(u8"彼はそれを察します。")},
          {"desumasu", "He did not glorp it.", U(u8"彼はそれを察しませんでした。")}}},
        {"--pos=verb --class=sahen2 plenk " + U(u8"罰する"),
         {{"dearu", "He plenked them.", U(u8"彼は彼らを罰した。")},
          {"dearu", "He does not plenk them.", U(u8"彼は彼らを罰しない。")},
          {"dearu", "They were plenked.", U(u8"彼らは罰された。")},
          {"dearu", "He can plenk them.", U(u8"彼は彼らを罰することができる。")},
          {"desumasu", "He plenks them.", U(u8"彼は彼らを罰します。")},
          {"desumasu", "They were plenked.", U(u8"彼らは罰されました。")}}},
    };
    for (const Word &w : words) {
        int status;
        std::string out = run_dict_tool("add " + s.base() + " " + w.args, &status);
        ASSERT_EQ(status, 0) << w.args << "\n" << out;
    }
    for (const Word &w : words)
        for (const Case &c : w.sentences)
            EXPECT_EQ(translate(s.base(), c.english, c.style), c.japanese) << w.args;
}

// The README's user-dictionary example, run as it stands there: its add and
// lookup commands, then its sentence, which must come out as it says.
TEST(ZembrikDict, TheReadmeExampleTranslatesAsItSays)
{
    std::ifstream readme(std::string(ZK_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme.good());
    Scratch s;
    const std::string tool = "    build/tools/zembrik-dict/zembrik-dict ";
    std::string sentence, expected;
    int commands = 0;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind(tool, 0) == 0) {
            std::string args = line.substr(tool.size());
            size_t at = args.find("$HOME/words");
            ASSERT_NE(at, std::string::npos) << line;
            args.replace(at, 11, s.base());
            int status;
            std::string out = run_dict_tool(args, &status);
            EXPECT_EQ(status, 0) << line << "\n" << out;
            ++commands;
        } else if (commands && sentence.empty() && line.find("    echo \"") == 0) {
            sentence = line.substr(10, line.find('"', 10) - 10);
        } else if (!sentence.empty() && expected.empty() && line.rfind("prints `", 0) == 0) {
            expected = line.substr(8, line.find('`', 8) - 8);
        }
    }
    ASSERT_EQ(commands, 3);
    ASSERT_FALSE(sentence.empty());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(translate(s.base(), sentence), expected);
}

// A lock left by a writer that is gone never blocks writing, whatever its
// token says: the next writer takes it over, and check --repair clears it.
TEST(ZembrikDict, AStaleLockIsClearedAndWritingGoesOn)
{
    Scratch s;
    std::string base = s.base();
    int status;
    std::string out = run_dict_tool("add " + base + " zorblet " + U(u8"ゾル"), &status);
    ASSERT_EQ(status, 0) << out;
    auto plant = [&] {
        // The lock file and flags of a dead writer whose token is a live
        // process's (this one's).
        int32_t live = static_cast<int32_t>(getpid() % 64000);
        std::ofstream(base + ".lk", std::ios::binary)
            .write(reinterpret_cast<const char *>(&live), 4);
        for (const char *ext : {".bt", ".dt"}) {
            std::fstream f(base + ext, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(44);
            f.put('*');
        }
    };
    plant();
    out = run_dict_tool("check --repair " + base, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_FALSE(std::filesystem::exists(base + ".lk"));
    plant();
    out = run_dict_tool("add " + base + " frob " + U(u8"球"), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_FALSE(std::filesystem::exists(base + ".lk"));
    out = run_dict_tool("check " + base, &status);
    EXPECT_EQ(status, 0) << out;
}
