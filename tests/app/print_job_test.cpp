// Printing: the line fitting rules on a real print device, and whole jobs
// driven through the print dialog into a PDF file, read back as text.
#include "app/commands.h"
#include "app/file_commands.h"
#include "app/print_job.h"
#include "editor_fixture.h"
#include "platform/text_convert.h"
#include "platform/window/print_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

std::string run(const std::string &cmd)
{
    std::string out;
    FILE *f = popen(cmd.c_str(), "r");
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    pclose(f);
    return out;
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        lines.push_back(l);
    return lines;
}

// The first line holding s at or after from, -1 when none.
int find_line(const std::vector<std::string> &lines, const std::string &s, int from = 0)
{
    for (int i = from; i < (int)lines.size(); ++i)
        if (lines[i].find(s) != std::string::npos)
            return i;
    return -1;
}

int count_of(const std::string &text, const std::string &s)
{
    int n = 0;
    for (size_t p = text.find(s); p != std::string::npos; p = text.find(s, p + 1))
        ++n;
    return n;
}

// The ideographs of the Kangxi radicals U+2F00 to U+2FD5: a PDF's text map
// may name the radical for an ideograph drawn with the same glyph.
const char8_t radical_ideographs[] =
    u8"一丨丶丿乙亅二亠人儿入八冂冖冫几凵刀力勹匕匚匸十卜卩厂厶又口囗土士夂夊夕大女子宀"
    u8"寸小尢尸屮山巛工己巾干幺广廴廾弋弓彐彡彳心戈戶手支攴文斗斤方无日曰月木欠止歹殳毋"
    u8"比毛氏气水火爪父爻爿片牙牛犬玄玉瓜瓦甘生用田疋疒癶白皮皿目矛矢石示禸禾穴立竹米糸"
    u8"缶网羊羽老而耒耳聿肉臣自至臼舌舛舟艮色艸虍虫血行衣襾見角言谷豆豕豸貝赤走足身車辛"
    u8"辰辵邑酉釆里金長門阜隶隹雨靑非面革韋韭音頁風飛食首香馬骨高髟鬥鬯鬲鬼魚鳥鹵鹿麥麻"
    u8"黃黍黑黹黽鼎鼓鼠鼻齊齒龍龜龠";

std::string fold_radicals(const std::string &utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (len == 3 && i + 2 < utf8.size()) {
            unsigned cp = (c & 0x0Fu) << 12 | ((unsigned char)utf8[i + 1] & 0x3Fu) << 6 |
                          ((unsigned char)utf8[i + 2] & 0x3Fu);
            if (cp >= 0x2F00 && cp <= 0x2FD5) {
                out.append((const char *)radical_ideographs + 3 * (cp - 0x2F00), 3);
                i += 3;
                continue;
            }
        }
        out.append(utf8, i, len);
        i += len;
    }
    return out;
}

// The date line's "page  n", however the spaces come out.
bool has_page(const std::string &text, int n)
{
    for (size_t p = text.find("page"); p != std::string::npos; p = text.find("page", p + 1)) {
        size_t q = text.find_first_not_of(' ', p + 4);
        if (q != std::string::npos && std::atoi(text.c_str() + q) == n)
            return true;
    }
    return false;
}

bool file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

class PrintTest : public EditorTest {
  protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        print_reset();
        pdf = dir + "/out.pdf";
        setenv("ZK_PRINT_TO_PDF", pdf.c_str(), 1);
    }
    void TearDown() override
    {
        print_reset();
        unsetenv("ZK_PRINT_TO_PDF");
        EditorTest::TearDown();
    }
    // Command 22 with the dialog answered: layout radio, an optional range,
    // OK.  The PDF's text, laid out.
    std::string print(int layout, int from = 0, int to = 0, const char *shot = nullptr)
    {
        std::remove(pdf.c_str());
        ui_script({[=]() {
            WindowHandle d = find_dialog_window(print_dialog_id);
            if (!d)
                return false;
            if (shot)
                screenshot(d, shot);
            ui_click(get_dlg_item(d, id_layout_first + layout));
            if (from) {
                ui_click(get_dlg_item(d, pdc_range_pages));
                ui_clear(get_dlg_item(d, pdc_from));
                ui_type(get_dlg_item(d, pdc_from), std::to_string(from).c_str());
                ui_clear(get_dlg_item(d, pdc_to));
                ui_type(get_dlg_item(d, pdc_to), std::to_string(to).c_str());
            }
            ui_click(get_dlg_item(d, id_ok));
            return true;
        }});
        activate();
        handle_command(22, 0);
        EXPECT_EQ(ui_script_position(), ui_script_length());
        EXPECT_EQ(box_record_count(), 0) << (box_last() ? box_last()->text : "");
        EXPECT_TRUE(file_exists(pdf));
        std::string page =
            std::string(ZK_BINARY_DIR) + "/screenshots/print-layout" + std::to_string(layout);
        run("pdftoppm -png -r 60 -singlefile -f 1 -l 1 '" + pdf + "' '" + page + "'");
        std::string sjis;
        EXPECT_EQ(utf8_to_sjis(fold_radicals(run("pdftotext -layout '" + pdf + "' -")), sjis), 1);
        return sjis;
    }
    // The main window active, as when a person goes back to it.
    static void activate()
    {
        ui_type(shell.source_pane, "");
        ui_wait(10);
    }
    std::string pdf;
};

// Each case: the text, the part of it that just fits the line, the line
// fit_print_line must take.
TEST_F(PrintTest, FitPrintLineBreaksByTheLineRules)
{
    PrintDeviceMode mode{};
    PrintDeviceNames names{};
    mode.copies = 1;
    std::strcpy(names.driver, "pdf");
    std::strcpy(names.port, pdf.c_str());
    print_state.dc = create_print_dc(&mode, &names);
    ASSERT_NE(print_state.dc, 0);
    int x;
    ASSERT_EQ(get_print_text_extent(print_state.dc, "x", 1, &x), 1);
    struct Case {
        const char *text, *fits, *line;
    } cases[] = {
        {"short", "short", "short"},
        {"alpha beta gamma", "alpha beta ga", "alpha beta "},
        {"alpha,beta gamma", "alpha,bet", "alpha,"},
        {"well-known word", "well-kno", "well-"},
        {"snake_case word", "snake_ca", "snake_"},
        {"end.Next word", "end.Ne", "end."},
        {"call(arg) more", "call(ar", "call"},
        {"f(x)yzmore", "f(x)yzm", "f(x)"},
        // A blank at the end may stand out beyond the width.
        {"abcdefgh ijk", "abcdefgh", "abcdefgh "},
        // A word longer than the line is cut at the last byte that fits.
        {"abcdefghijklmnop", "abcdefg", "abcdefg"},
        // Japanese: no line begins with "。" or a small "ッ", none ends with "（".
        {"ああああ。いい", "ああああ", "あああ"},
        {"あいうエッオ", "あいうエ", "あいう"},
        {"ああ（いい）", "ああ（", "ああ"},
        {"かな漢字", "かな漢", "かな漢"},
        // No break point at all: whole characters only.
        {"。。。。。。", "。。。", "。。。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int w;
        ASSERT_EQ(get_print_text_extent(print_state.dc, c.fits, (int)std::strlen(c.fits), &w), 1);
        print_state.text_width = w;
        print_state.char_width = x;
        print_state.chars_per_line = (int)std::strlen(c.text);
        int n = fit_print_line(c.text, (int)std::strlen(c.text));
        ASSERT_GE(n, 0);
        EXPECT_EQ(std::string(c.text, n), c.line);
    }
    // With K bytes per line the search starts at the K-th byte.
    print_state.chars_per_line = 6;
    EXPECT_EQ(fit_print_line("alpha beta gamma", 16), 6);
}

TEST_F(PrintTest, SideBySideAndOverUnderWithHeaders)
{
    load({{"The first sentence.", "最初の文です。"},
          {"The second one.", "二番目の文です。"},
          {"The third.", "三番目。"}});
    std::string text = print(0, 0, 0, "dialog-130");
    std::vector<std::string> lines = split_lines(text);
    EXPECT_NE(find_line(lines, "英日対訳リスト"), -1) << text;
    int label = find_line(lines, "対訳ファイル");
    ASSERT_NE(label, -1) << text;
    EXPECT_NE(lines[label].find("無題"), std::string::npos) << text;
    EXPECT_TRUE(has_page(text, 1)) << text;
    // The number, the source and its translation on one line, left to right.
    for (auto [number, source, target] : {std::tuple{"1", "The first sentence.", "最初の文です。"},
                                          std::tuple{"2", "The second one.", "二番目の文です。"},
                                          std::tuple{"3", "The third.", "三番目。"}}) {
        int l = find_line(lines, source);
        ASSERT_NE(l, -1) << text;
        size_t n = lines[l].find(number), s = lines[l].find(source), t = lines[l].find(target);
        EXPECT_LT(n, s) << lines[l];
        ASSERT_NE(t, std::string::npos) << lines[l];
        EXPECT_LT(s, t) << lines[l];
    }

    // Over and under: the translation below its source; sentences 2 to 3.
    // The job is named by the document, the layout and the range.
    text = print(1, 2, 3);
    EXPECT_NE(run("pdfinfo '" + pdf + "'").find(":mode1:from2:to3"), std::string::npos);
    lines = split_lines(text);
    EXPECT_EQ(find_line(lines, "The first sentence."), -1) << text;
    int s = find_line(lines, "The second one."), t = find_line(lines, "二番目の文です。");
    ASSERT_NE(s, -1) << text;
    EXPECT_GT(t, s) << text;
    EXPECT_EQ(lines[s].find("二番目"), std::string::npos) << text;
    EXPECT_GT(find_line(lines, "The third."), t) << text;
}

TEST_F(PrintTest, SingleSideLayoutsFlowParagraphs)
{
    load_pieces({{1, 0, "Alpha one.", "一つ目。"},
                 {0, 1, "Beta two.", "二つ目。"},
                 {0, 1, "Gamma three.", "三つ目。"},
                 {1, 0, "Delta four.", "四つ目。"},
                 {2, 0, "Epsilon five.", "五つ目。"}});
    std::string text = print(2);
    std::vector<std::string> lines = split_lines(text);
    EXPECT_NE(find_line(lines, "原文リスト"), -1) << text;
    EXPECT_NE(find_line(lines, "Alpha one. Beta two. Gamma three."), -1) << text;
    int d = find_line(lines, "Delta four."), e = find_line(lines, "Epsilon five.");
    ASSERT_NE(d, -1) << text;
    EXPECT_EQ(d, find_line(lines, "Gamma three.") + 1) << text;
    EXPECT_EQ(e, d + 2) << text;
    EXPECT_EQ(count_of(text, "一つ目"), 0) << text;

    text = print(3);
    lines = split_lines(text);
    EXPECT_NE(find_line(lines, "訳文リスト"), -1) << text;
    EXPECT_NE(find_line(lines, "一つ目。 二つ目。 三つ目。"), -1) << text;
    EXPECT_EQ(count_of(text, "Alpha"), 0) << text;
}

// A long line the cutter cut behind a comma: the later piece carries the
// blank it was cut at, and its translation follows the one before at once.
TEST_F(PrintTest, ContinuedPiecesPrintAsTheLineStood)
{
    load_pieces({{1, 0, "Alpha one, beta two,", "一つ目、二つ目、"},
                 {0, 1, "gamma three.", "三つ目。", flag_continues},
                 {0, 1, "Delta four.", "四つ目。"}});
    std::string text = print(2);
    EXPECT_NE(text.find("Alpha one, beta two, gamma three. Delta four."), std::string::npos)
        << text;
    text = print(3);
    EXPECT_NE(text.find("一つ目、二つ目、三つ目。 四つ目。"), std::string::npos) << text;
}

TEST_F(PrintTest, LongTextsWrapAndBreakPages)
{
    Rows rows;
    std::string longer = "This sentence is long enough to need more than one printed line, "
                         "so that its words wrap onto the next line of the column.";
    for (int i = 0; i < 40; ++i)
        rows.push_back({longer, "訳文の行です。"});
    load(rows);
    std::string text = print(1);
    // A page break with its header: every page starts with the title and
    // the page number.
    EXPECT_GE(count_of(text, "\f"), 1) << text;
    EXPECT_EQ(count_of(text, "英日対訳リスト"), count_of(text, "\f"));
    EXPECT_TRUE(has_page(text, 2)) << text;
    size_t second = text.find('\f');
    std::string page2 = text.substr(second + 1);
    EXPECT_NE(page2.find("英日対訳リスト"), std::string::npos);
    // Every sentence is there, each wrapped at a blank: no line holds the
    // whole sentence and no word is split.
    EXPECT_EQ(count_of(text, "This sentence is long"), 40);
    EXPECT_EQ(count_of(text, "column."), 40);
    EXPECT_EQ(count_of(text, longer), 0);
}

TEST_F(PrintTest, CancelDialogStopsTheJob)
{
    Rows rows(1500, {"A sentence to print, one of many.", "印刷する文。"});
    load(rows);
    WindowHandle cancel = 0;
    ui_script({[]() {
                   WindowHandle d = find_dialog_window(print_dialog_id);
                   if (!d)
                       return false;
                   ui_click(get_dlg_item(d, id_ok));
                   return true;
               },
               [&]() {
                   cancel = find_dialog_window(print_cancel_dialog_id);
                   if (!cancel)
                       return false;
                   char title[64];
                   get_window_text(cancel, title, sizeof title);
                   EXPECT_STREQ(title, "英日対訳プリント");
                   EXPECT_FALSE(is_window_enabled(shell.main));
                   screenshot(cancel, "dialog-131");
                   ui_click(get_dlg_item(cancel, id_cancel));
                   return true;
               }});
    activate();
    handle_command(22, 0);
    EXPECT_EQ(ui_script_position(), ui_script_length());
    EXPECT_TRUE(print_state.cancelled);
    EXPECT_FALSE(is_window(cancel));
    EXPECT_TRUE(is_window_enabled(shell.main));
    EXPECT_EQ(box_record_count(), 0) << (box_last() ? box_last()->text : "");
    EXPECT_FALSE(file_exists(pdf));  // a cancelled job leaves no output
    EXPECT_EQ(print_state.dc, 0);
}

TEST_F(PrintTest, DialogChecksTheRangeAndOpensThePrinterSetup)
{
    load({{"One.", ""}, {"Two.", ""}});
    char box[256] = "";
    int setup_seen = 0;
    ui_script({[]() {
                   WindowHandle d = find_dialog_window(print_dialog_id);
                   if (!d)
                       return false;
                   char text[32];
                   get_window_text(get_dlg_item(d, pdc_range_all), text, sizeof text);
                   EXPECT_STREQ(text, "全文(&A)");
                   EXPECT_FALSE(is_window_enabled(get_dlg_item(d, pdc_quality)));
                   EXPECT_FALSE(is_window_enabled(get_dlg_item(d, pdc_range_selection)));
                   EXPECT_TRUE(is_dlg_button_checked(d, id_layout_first));
                   // Typing a range chooses it.
                   ui_clear(get_dlg_item(d, pdc_to));
                   ui_type(get_dlg_item(d, pdc_to), "3");  // beyond the last sentence
                   EXPECT_TRUE(is_dlg_button_checked(d, pdc_range_pages));
                   EXPECT_FALSE(is_dlg_button_checked(d, pdc_range_all));
                   ui_click(get_dlg_item(d, id_ok));
                   return true;
               },
               [&]() {
                   if (!ui_box_open(box, sizeof box))
                       return false;
                   ui_answer_box(box_answer_ok);
                   return true;
               },
               [&]() {
                   WindowHandle d = find_dialog_window(print_dialog_id);
                   if (!d)
                       return false;
                   ui_click(get_dlg_item(d, pdc_setup));
                   return true;
               },
               [&]() {
                   if (!ui_print_setup_open())
                       return false;
                   setup_seen = 1;
                   ui_print_setup_answer(0);
                   return true;
               },
               []() {
                   WindowHandle d = find_dialog_window(print_dialog_id);
                   if (!d || ui_print_setup_open())
                       return false;
                   ui_click(get_dlg_item(d, id_cancel));
                   return true;
               }});
    activate();
    handle_command(22, 0);
    EXPECT_EQ(ui_script_position(), ui_script_length());
    EXPECT_STREQ(box, "1 から 2 までの数値を入力してください。");
    EXPECT_EQ(setup_seen, 1);
    EXPECT_FALSE(file_exists(pdf));
    EXPECT_TRUE(is_window_enabled(shell.main));

    // Command 23: the set-up alone; what it returns is kept.
    ui_script({[]() {
        if (!ui_print_setup_open())
            return false;
        ui_print_setup_answer(1);
        return true;
    }});
    handle_command(23, 0);
    EXPECT_EQ(ui_script_position(), ui_script_length());
    EXPECT_TRUE(print_state.have_saved);
    EXPECT_STREQ(print_state.saved_names.driver, "pdf");
    EXPECT_EQ(print_state.dc, 0);
}

TEST_F(PrintTest, TheJobIsNamedByItsFileOrTheWindowTitle)
{
    struct Case {
        const char *name, *full, *short_name;
    } cases[] = {
        {"story.ej", "story.ej", "story.ej"},
        {"/home/ann/story.ej", "/home/ann/story.ej", "story.ej"},
        {"C:\\docs\\story.ej", "C:\\docs\\story.ej", "story.ej"},
        // A backslash that is the second byte of a character ("表") separates nothing.
        {"表.ej", "表.ej", "表.ej"},
    };
    for (const Case &c : cases) {
        set_print_path(c.name);
        EXPECT_STREQ(print_state.full_path, c.full);
        EXPECT_STREQ(print_state.short_name, c.short_name);
    }
    // Without a name: the part of the owner's title after its last blank,
    // made absolute within 80 characters.
    char cwd[300];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    print_state.owner = shell.main;
    set_window_text(shell.main, "Zembrik/EJ - notes.ej");
    set_print_path(nullptr);
    EXPECT_STREQ(print_state.short_name, "notes.ej");
    EXPECT_EQ(std::string(print_state.full_path), dir + "/notes.ej");
    EXPECT_EQ(box_record_count(), 0);
    set_window_text(shell.main, ("Zembrik/EJ - " + std::string(70, 'n') + ".ej").c_str());
    box_push_answer(box_answer_ok);
    set_print_path(nullptr);
    ASSERT_EQ(box_record_count(), 1);
    EXPECT_STREQ(box_last()->caption, "印刷失敗");
    EXPECT_NE(std::string(box_last()->text).find("ファイルの絶対パス名を短縮してください。"),
              std::string::npos);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(PrintTest, WithNoPrinterTheDefaultIsAPdfFileAtHome)
{
    unsetenv("ZK_PRINT_TO_PDF");
    const char *old = std::getenv("HOME");
    std::string home = old ? old : "";
    setenv("HOME", dir.c_str(), 1);
    print_state.owner = shell.main;
    ASSERT_EQ(get_default_printer(), 1);
    if (std::strcmp(print_state.names.driver, "pdf") == 0)
        EXPECT_EQ(std::string(print_state.names.port), dir + "/print.pdf");
    else
        EXPECT_STRNE(print_state.names.device, "");  // a printer of the system
    // The first answer is kept for the program's life.
    EXPECT_TRUE(print_state.have_saved);
    EXPECT_STREQ(print_state.saved_names.port, print_state.names.port);
    setenv("HOME", home.c_str(), 1);
}
