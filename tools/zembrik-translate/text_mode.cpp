// Whole texts: UTF-8 in, cut into sentence pieces, each piece translated,
// the answer written as the server writes its answer text.
#include "tools/zembrik-translate/text_mode.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "cutter/sentcut.h"
#include "platform/edge_text.h"
#include "platform/text_convert.h"
#include "tools/zembrik-translate/engine_session.h"

namespace {

struct CutPiece {
    int breaks;
    int blanks;
    std::string text;  // Shift-JIS
};
std::vector<CutPiece> cut_pieces;

int keep_piece(int, int breaks, int blanks, const char *text)
{
    cut_pieces.push_back({breaks, blanks, text ? text : ""});
    return 0;
}

bool read_all(std::FILE *f, std::string &out)
{
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    return !std::ferror(f);
}

// One line in Shift-JIS: every character in its closest form; the texts the
// line reader holds out (URLs, names of files, characters without a form)
// are put back as they stand, "?" for a character Shift-JIS lacks.
std::string line_to_sjis(const std::string &utf8, long *bad_bytes)
{
    EdgeLine line;
    edge_text_in(utf8, line);
    *bad_bytes += line.bad_bytes;
    std::string s = line.sjis;
    for (size_t i = line.held.size(); i-- > 0;) {
        std::string mark = line.stem;
        mark.push_back(static_cast<char>('a' + i / 26));
        mark.push_back(static_cast<char>('a' + i % 26));
        size_t at = s.find(mark);
        if (at == std::string::npos)
            continue;
        std::string held;
        if (utf8_to_sjis(line.held[i], held) != 1)
            held = "?";
        s.replace(at, mark.size(), held);
    }
    return s;
}

// The text in Shift-JIS with its line ends as they were.
std::string text_to_sjis(const std::string &utf8, long *bad_bytes)
{
    std::string out;
    size_t start = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < utf8.size()) {
        size_t end = utf8.find_first_of("\r\n", start);
        std::string line = utf8.substr(start, end == std::string::npos ? std::string::npos : end - start);
        out += line_to_sjis(line, bad_bytes);
        if (end == std::string::npos)
            break;
        size_t after = utf8[end] == '\r' && end + 1 < utf8.size() && utf8[end + 1] == '\n' ? end + 2 : end + 1;
        out += utf8.substr(end, after - end);
        start = after;
    }
    return out;
}

void report(TextRun &run, const char *name, const std::string &text)
{
    run.trouble = true;
    std::fflush(run.out);
    std::fprintf(stderr, "%s: %s: %s\n", run.program, name, text.c_str());
}

// The answer of one piece in UTF-8.
std::string translate_piece(TextRun &run, const char *name, int number, const std::string &sjis)
{
    std::string english = sjis_to_utf8_lossy(sjis);
    const char *fallback = run.empty_failures ? "an empty answer is given" : "the English text is answered";
    int limit = session_sentence_limit();
    if (static_cast<int>(sjis.size()) > limit) {
        report(run, name,
               "sentence " + std::to_string(number) + " of " + std::to_string(sjis.size()) +
                   " bytes is longer than the " + std::to_string(limit) + " the engine takes; " + fallback + ": " +
                   english);
        return run.empty_failures ? "" : english;
    }
    SentenceAnswer a;
    session_translate(sjis, a);
    if (a.translated)
        return sjis_to_utf8_lossy(a.japanese);
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%02x", a.flags);
    report(run, name,
           "sentence " + std::to_string(number) + " not translated (flags " + flags + "); " + fallback + ": " + english);
    return run.empty_failures ? "" : english;
}

int translate_text(std::FILE *in, const char *name, TextRun &run)
{
    std::string utf8;
    if (!read_all(in, utf8)) {
        report(run, name, "read error");
        return -1;
    }
    long bad = 0;
    // As a poked text, with a line break added.
    std::string sjis = text_to_sjis(utf8, &bad) + "\n";
    if (bad > 0)
        report(run, name, std::to_string(bad) + " byte(s) that are not UTF-8, read as U+FFFD");
    cut_pieces.clear();
    sentcut_set_sink(keep_piece);
    sentcut_set_user_dics(run.dics);
    std::FILE *f = fmemopen(sjis.data(), sjis.size(), "rb");
    int r = f ? sentcut_file(f, 0, 40) : -2;
    if (f)
        std::fclose(f);
    if (r < 0) {
        report(run, name, "the text cannot be cut into sentences");
        return -1;
    }
    // The line breaks before each sentence (one fewer before the first),
    // its leading blanks, its translation; a line break at the end.
    for (size_t i = 0; i < cut_pieces.size(); ++i) {
        const CutPiece &p = cut_pieces[i];
        int breaks = i == 0 && p.breaks > 0 ? p.breaks - 1 : p.breaks;
        std::string answer = translate_piece(run, name, static_cast<int>(i + 1), p.text);
        std::fprintf(run.out, "%s%s%s", std::string(static_cast<size_t>(breaks), '\n').c_str(),
                     std::string(static_cast<size_t>(p.blanks), ' ').c_str(), answer.c_str());
    }
    std::fputs("\n", run.out);
    std::fflush(run.out);
    return 1;
}

}  // namespace

bool cut_line_sentences(const std::string &sjis, const char *const dics[3], std::vector<std::string> &pieces)
{
    std::string text = sjis + "\n";
    cut_pieces.clear();
    sentcut_set_sink(keep_piece);
    sentcut_set_user_dics(dics);
    std::FILE *f = fmemopen(text.data(), text.size(), "rb");
    int r = f ? sentcut_file(f, 0, 40) : -2;
    if (f)
        std::fclose(f);
    pieces.clear();
    if (r < 0)
        return false;
    for (const CutPiece &p : cut_pieces)
        if (!p.text.empty())
            pieces.push_back(p.text);
    return true;
}

int translate_texts(const std::vector<const char *> &files, TextRun &run)
{
    if (files.empty())
        return translate_text(stdin, "standard input", run);
    int result = 1;
    for (const char *path : files) {
        std::FILE *f = std::fopen(path, "rb");
        if (!f) {
            report(run, path, std::string("cannot be opened: ") + std::strerror(errno));
            result = -1;
            continue;
        }
        if (translate_text(f, path, run) < 0)
            result = -1;
        std::fclose(f);
    }
    return result;
}
