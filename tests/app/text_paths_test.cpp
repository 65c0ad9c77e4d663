// One table of texts through the four ways a user's text enters: line mode
// and --text of zembrik-translate, zembrik-client through a running server,
// and a text file opened in the editor.  Each held piece must stand whole
// in every answer and the answers must agree (line mode keeps no leading
// blanks; that is its only layout difference here).
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/file_commands.h"
#include "app/pattern_file.h"
#include "app/translation_run.h"
#include "editor_fixture.h"
#include "engine/lifecycle.h"
#include "platform/text_convert.h"
#include "tests/app/program_run.h"

namespace {

const std::string bin = ZK_BINARY_DIR;

std::string u8s(const char8_t *s) { return reinterpret_cast<const char *>(s); }

class TextPathsTest : public EditorTest {
  protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_EQ(engine_start_in(ZK_ENGINE_DIR_DEFAULT), 1);
        engine_up = true;
        ScratchHome home;  // inside the editor's folder, removed with it
        ASSERT_TRUE(home.make_home(dir + "/server-"));
        std::string kej = ZK_ENGINE_DIR_DEFAULT;
        ASSERT_TRUE(home.put_settings("[ZEMBRIK/EJ]\nKEJ=" + kej + "\n"));
        config = home.config;
        env = home.env;
        server = spawn({bin + "/app/zembrik-ej/zembrik-ej", "--headless", "/MODE=SERVER"}, env, "",
                       &server_err);
        ASSERT_GE(server, 0);
        // The server is up once a client is answered.
        for (int waited = 0; waited < 600; ++waited) {
            if (client("Hi.").status == 0)
                return;
            usleep(100000);
        }
        FAIL() << "the server did not start";
    }
    void TearDown() override
    {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
            close(server_err);
        }
        ptn_free_all();
        if (engine_up)
            engine_stop();
        EditorTest::TearDown();
    }
    Proc translate(const std::vector<std::string> &args, const std::string &input)
    {
        std::vector<std::string> a = {bin + "/tools/zembrik-translate/zembrik-translate",
                                      "--engine-dir", ZK_ENGINE_DIR_DEFAULT};
        a.insert(a.end(), args.begin(), args.end());
        return run(a, env, input);
    }
    Proc client(const std::string &input)
    {
        return run({bin + "/app/zembrik-client/zembrik-client", "--timeout", "60"}, env, input);
    }
    // The text opened as a file in the editor and translated whole; the
    // answer as the target text, in UTF-8 with Unix line ends.
    Proc editor(const std::string &input)
    {
        std::string path = dir + "/in.txt";
        std::ofstream(path, std::ios::binary) << input;
        Proc r;
        box_reset();
        for (int i = 0; i < 4; ++i)
            box_push_answer(1);  // the warnings of the opening are answered OK
        doc_modified = 0;        // the document of the text before is not to be saved
        if (open_file_by_name(path.c_str()) != 1) {
            r.status = 1;
            r.err = box_last() ? sjis_to_utf8_lossy(box_last()->text) : "";
            return r;
        }
        shell.run_mode = 2;
        shell.run_active = 1;
        int step;
        while ((step = translate_step()) == 2) {
        }
        shell.run_active = 0;
        char *mem = nullptr;
        std::size_t size = 0;
        FILE *f = open_memstream(&mem, &size);
        write_ttext_file(f, 1, sentence_count);
        std::fclose(f);
        std::string sjis(mem, size);
        std::free(mem);
        for (std::size_t i = 0; i < sjis.size(); ++i)
            if (!(sjis[i] == '\r' && i + 1 < sjis.size() && sjis[i + 1] == '\n'))
                r.out += sjis[i];
        r.out = sjis_to_utf8_lossy(r.out);
        r.status = step == 1 ? 0 : 1;
        r.err = box_last() ? sjis_to_utf8_lossy(box_last()->text) : "";
        return r;
    }
    std::string config;
    std::vector<std::string> env;
    pid_t server = 0;
    int server_err = -1;  // the server's standard error, not read
    bool engine_up = false;
};

// The text as Shift-JIS keeps it: code page 932 has one byte for the yen
// sign and the backslash.
std::string as_stored(std::string s)
{
    const std::string yen = u8s(u8"¥");
    for (std::size_t at; (at = s.find(yen)) != std::string::npos;)
        s.replace(at, yen.size(), "\\");
    return s;
}

// Each line without its leading blanks.
std::string without_indent(const std::string &s)
{
    std::string out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        out += l.substr(std::min(l.find_first_not_of(' '), l.size())) + "\n";
    return out;
}

enum Told { TOLD_NONE, TOLD_LINE_1, TOLD_EDITOR_ONLY };

struct PathCase {
    const char *what;
    std::string text;
    std::vector<std::string> held;  // each stands whole in every answer
    Told told;                      // what is told on standard error
};

TEST_F(TextPathsTest, EveryWayInGivesTheSameJapanese)
{
    const PathCase cases[] = {
        {"URL with a query",
         "Visit https://example.com/a?b=1&c=2 now.\n",
         {"https://example.com/a?b=1&c=2"},
         TOLD_NONE},
        {"e-mail address",
         "Send an e-mail to john.doe@example.com today.\n",
         {"john.doe@example.com"},
         TOLD_NONE},
        {"paths",
         "Open /etc/hosts and C:\\dir\\file.txt now.\n",
         {"/etc/hosts", "C:\\dir\\file.txt"},
         TOLD_NONE},
        {"dollars", "It costs $30.\n", {u8s(u8"30ドル")}, TOLD_NONE},
        {"yen", u8s(u8"I paid ¥1000.\n"), {u8s(u8"1000円")}, TOLD_NONE},
        {"percent", "Prices fell 50% today.\n", {"50%"}, TOLD_NONE},
        {"emoji", u8s(u8"I like 😀 a lot.\n"), {u8s(u8"😀")}, TOLD_EDITOR_ONLY},
        {"accent", u8s(u8"The café is open.\n"), {}, TOLD_NONE},
        {"macron", u8s(u8"Visit Tōkyō today.\n"), {}, TOLD_NONE},
        {"acute accent as apostrophe", u8s(u8"Don´t ask me.\n"), {}, TOLD_NONE},
        {"curly quotes",
         u8s(u8"She said, “The water is cold.” It rained yesterday.\n"),
         {},
         TOLD_NONE},
        {"a quote ending a line", u8s(u8"He said, “Stop.”\nIt rained yesterday.\n"), {}, TOLD_NONE},
        {"bad byte", "This is \xFF a pen.\n", {}, TOLD_LINE_1},
        {"two held pieces",
         "Mail report.txt to bob@example.com for $30.\n",
         {"report.txt", "bob@example.com", u8s(u8"30ドル")},
         TOLD_NONE},
        {"paragraph",
         "The dog runs.\nSee https://example.com/x now.\n\n  The cat sleeps. I like apples.\n",
         {"https://example.com/x"},
         TOLD_NONE},
        {"NUL and lone CR", std::string("This is\0 a pen.\rIt is red.\n", 27), {}, TOLD_NONE},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.what);
        Proc line = translate({}, c.text);
        Proc text = translate({"--text"}, c.text);
        Proc through = client(c.text);
        Proc opened = editor(c.text);
        for (const Proc *p : {&line, &text, &through})
            if (c.told == TOLD_LINE_1) {
                EXPECT_EQ(p->status, 1) << p->err;
                EXPECT_NE(p->err.find("line 1"), std::string::npos) << p->err;
                EXPECT_NE(p->err.find("0xFF"), std::string::npos) << p->err;
            } else {
                EXPECT_EQ(p->status, 0) << p->err;
            }
        EXPECT_EQ(text.out, through.out);
        EXPECT_EQ(without_indent(text.out), line.out);
        if (c.told == TOLD_NONE)
            EXPECT_EQ(opened.out, as_stored(text.out)) << opened.err;
        else
            EXPECT_NE(opened.err, "") << "the editor tells what it cannot keep";
        for (const std::string &h : c.held)
            for (const Proc *p : {&line, &text, &through})
                EXPECT_NE(p->out.find(h), std::string::npos) << h << " in " << p->out;
        // Text that one answer line stands for is one line in every answer.
        long lines = std::count(c.text.begin(), c.text.end(), '\n');
        EXPECT_EQ(std::count(through.out.begin(), through.out.end(), '\n'), lines) << through.out;
    }
}

// A line too long for one sentence record is cut behind a comma or before
// a coordinator; every way back to one text rejoins the pieces as the line
// stood: the translations with a comma and no blank (the client, --text and
// the editor's target text agree), the source text with the blank it was
// cut at, and the editor's target pane shows the first piece as they do.
TEST_F(TextPathsTest, ALongLineIsRejoinedOnEveryWayOut)
{
    for (const char *clause : {"the dog runs in the park, ", "the dog runs in the park and "}) {
        SCOPED_TRACE(clause);
        std::string line;
        while (line.size() < 600)
            line += clause;
        line += "the cat sleeps.\n";
        Proc text = translate({"--text"}, line);
        Proc through = client(line);
        Proc opened = editor(line);
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(through.status, 0) << through.err;
        EXPECT_EQ(through.out, text.out);
        EXPECT_EQ(opened.out, text.out) << opened.err;
        EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 1) << text.out;
        ASSERT_EQ(sentence_count, 2);
        char *mem = nullptr;
        std::size_t size = 0;
        FILE *f = open_memstream(&mem, &size);
        EXPECT_EQ(write_stext_file(f, 1, sentence_count), 2);
        std::fclose(f);
        std::string source(mem, size);
        std::free(mem);
        std::string want = line.substr(0, line.size() - 1) + "\r\n";
        EXPECT_EQ(source, want);
        // The pane shows the first piece's translation as the joined text
        // has it: a full stop there is a comma.
        std::string pane = EditorTest::text(shell.target_pane);
        std::string first = sjis_to_utf8_lossy(pane.substr(0, pane.find("\r\n")));
        EXPECT_EQ(text.out.rfind(first, 0), 0u) << first << "\n" << text.out;
    }
}

// A sentence the engine refuses is told with its reason, the capacity it
// filled, by zembrik-translate and through the server by zembrik-client;
// the sentences around it are translated.
TEST_F(TextPathsTest, ARefusedSentenceIsToldWithItsReason)
{
    std::string many = "Big";
    for (int i = 0; i < 110; ++i)
        many += " big";
    std::string input = "The dog runs. " + many + " dogs run. The cat sleeps.\n";
    const std::string reason =
        "sentence 2 not translated (flags 0x21: the sentence filled the chart's 100 cells)";
    Proc text = translate({"--text"}, input);
    Proc through = client(input);
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(through.status, 1);
    EXPECT_NE(text.err.find(reason), std::string::npos) << text.err;
    EXPECT_NE(through.err.find("zembrik-client: " + reason + "\n"), std::string::npos)
        << through.err;
    EXPECT_EQ(std::count(through.err.begin(), through.err.end(), '\n'), 1) << through.err;
    std::string first = translate({}, "The dog runs.\n").out;
    std::string last = translate({}, "The cat sleeps.\n").out;
    for (const Proc *p : {&text, &through}) {
        EXPECT_EQ(p->out.rfind(first.substr(0, first.size() - 1), 0), 0u) << p->out;
        EXPECT_NE(p->out.find(last), std::string::npos) << p->out;
    }
    // A text translated whole is told nothing.
    Proc fine = client("The dog runs.\n");
    EXPECT_EQ(fine.status, 0);
    EXPECT_EQ(fine.err, "");
}

// A UTF-16 text with its byte-order mark is read as UTF-16 on every way
// in, or refused with the reason when it is not well-formed.
TEST_F(TextPathsTest, Utf16TextIsReadOrRefused)
{
    std::string utf16("\xFF\xFE", 2);
    for (char c : std::string("The dog runs.\n"))
        utf16 += std::string(1, c) + '\0';
    std::string want = translate({}, "The dog runs.\n").out;
    EXPECT_EQ(translate({}, utf16).out, want);
    EXPECT_EQ(translate({"--text"}, utf16).out, want);
    EXPECT_EQ(client(utf16).out, want);
    EXPECT_EQ(editor(utf16).out, want);
    std::string cut = utf16.substr(0, utf16.size() - 1);
    for (Proc p : {translate({}, cut), translate({"--text"}, cut), client(cut)}) {
        EXPECT_NE(p.status, 0);
        EXPECT_NE(p.err.find("UTF-16LE"), std::string::npos) << p.err;
        EXPECT_EQ(p.out, "");
    }
    EXPECT_NE(editor(cut).err.find("UTF-16LE"), std::string::npos);
}

// An initial and a title with their periods stay inside their sentence on
// every way in: the server writes its cutter's settings file pointing at the
// engine directory (the client and the editor cut with it), and
// zembrik-translate, while that file sets no KEJ, looks in its engine
// directory.  A KEJ that names another folder still decides.
TEST_F(TextPathsTest, InitialsAndTitlesKeepTheirSentenceWhole)
{
    std::ifstream written(config + "/zembrik/zembrej.ini");
    std::stringstream kej;
    kej << written.rdbuf();
    EXPECT_NE(kej.str().find(std::string("\nKEJ=") + ZK_ENGINE_DIR_DEFAULT + "/\n"),
              std::string::npos)
        << kej.str();
    // zembrik-translate on an empty configuration folder of its own.
    std::string own = dir + "/translate-config";
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    std::vector<std::string> own_env = {"XDG_CONFIG_HOME=" + own};
    auto alone = [&](const std::vector<std::string> &args, const std::string &text) {
        std::vector<std::string> a = {bin + "/tools/zembrik-translate/zembrik-translate",
                                      "--engine-dir", ZK_ENGINE_DIR_DEFAULT};
        a.insert(a.end(), args.begin(), args.end());
        return run(a, own_env, text);
    };
    // Line mode's --items shows each sentence's flags.
    auto sentences = [&](const std::string &text) {
        std::istringstream items(alone({"--items"}, text).out);
        int n = 0;
        for (std::string l; std::getline(items, l);)
            n += l.rfind("  flags ", 0) == 0;
        return n;
    };
    const char *old_config = getenv("XDG_CONFIG_HOME");
    std::string kept_config = old_config ? old_config : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);  // the editor reads the server's settings
    for (const char *text : {"John F. Kennedy spoke.\n", "Mr. Smith came.\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(sentences(text), 1);
        std::string one = alone({}, text).out;
        EXPECT_EQ(alone({"--text"}, text).out, one);
        EXPECT_EQ(client(text).out, one);
        EXPECT_EQ(editor(text).out, as_stored(one));
    }
    if (old_config)
        setenv("XDG_CONFIG_HOME", kept_config.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(mkdir((own + "/zembrik").c_str(), 0700), 0);
    std::ofstream(own + "/zembrik/zembrej.ini") << "[ZEMBRIK/EJ]\nKEJ=" << own << "/\n";
    EXPECT_EQ(sentences("John F. Kennedy spoke.\n"), 2);
}

}  // namespace
