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

// One record per sink call. The pieces are kept until sentcut_text has returned, so translation
// starts after the whole text is cut, not inside the cutter's callback.
struct CutPiece {
    int breaks;
    int blanks;
    std::string text;  // Shift-JIS
    bool continues;    // a later piece of a sentence too long for one
};
// Shared by translate_text and cut_line_sentences, which each clear it before cutting.
// translate_text holds a reference into it while it translates, so nothing called from that loop
// may cut another text through it.
std::vector<CutPiece> cut_pieces;

int keep_piece(int, int breaks, int blanks, const char *text)
{
    // The continues flag is asked for here, while the cutter is delivering this piece, because the
    // call takes no argument to name a piece.
    cut_pieces.push_back({breaks, blanks, text ? text : "", sentcut_piece_continues() == 1});
    return 0;
}

bool read_all(std::FILE *f, std::string &out)
{
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    // fread returns 0 both at the end and on an error, so ferror has to tell them apart; after an
    // error, out may hold part of the input.
    return !std::ferror(f);
}

void report(TextRun &run, const char *name, const std::string &text)
{
    run.trouble = true;
    // Pushes out the answers already written, so that the message comes after them when both
    // streams go to one terminal.
    std::fflush(run.out);
    std::fprintf(stderr, "%s: %s: %s\n", run.program, name, text.c_str());
}

// The answer of one piece in the engine's text (its English when it fails
// and failures are answered so); messages show the piece in UTF-8.
std::string translate_piece(TextRun &run, const char *name, int number, const std::string &sjis,
                            const EdgeLine &text)
{
    const char *fallback =
        run.empty_failures ? "an empty answer is given" : "the English text is answered";
    int limit = session_sentence_limit();
    // The limit is in bytes, so a two-byte Shift-JIS character counts as two; a piece of exactly
    // the limit still goes to the engine.
    if (static_cast<int>(sjis.size()) > limit) {
        report(run, name,
               "sentence " + std::to_string(number) + " of " + std::to_string(sjis.size()) +
                   " bytes is longer than the " + std::to_string(limit) + " the engine takes; " +
                   fallback + ": " + edge_text_out_part(sjis, text));
        return run.empty_failures ? "" : sjis;
    }
    SentenceAnswer a;
    session_translate(sjis, a);
    if (a.translated)
        return a.japanese;
    report(run, name,
           "sentence " + std::to_string(number) + " not translated (" + session_refusal(a) + "); " +
               fallback + ": " + edge_text_out_part(sjis, text));
    return run.empty_failures ? "" : sjis;
}

int translate_text(std::FILE *in, const char *name, TextRun &run)
{
    std::string bytes, utf8, why;
    if (!read_all(in, bytes)) {
        report(run, name, "read error");
        return -1;
    }
    if (edge_decode(bytes, utf8, why) != 1) {
        report(run, name, why + "; nothing is translated");
        return -1;
    }
    EdgeLine text;
    edge_text_in_lines(utf8, text);
    for (const EdgeProblem &p : text.problems)
        report(run, name, "line " + std::to_string(p.line) + ": " + p.what);
    // As a poked text, with a line break added.
    std::string sjis = text.sjis + "\n";
    cut_pieces.clear();
    sentcut_set_sink(keep_piece);
    sentcut_set_user_dics(run.dics);
    int r = sentcut_text(sjis.data(), sjis.size(), 0, 40);
    if (r < 0) {
        report(run, name, "the text cannot be cut into sentences");
        return -1;
    }
    // The line breaks before each sentence (one fewer before the first),
    // its leading blanks, its translation; a line break at the end.
    std::string answer, previous;
    for (size_t i = 0; i < cut_pieces.size(); ++i) {
        const CutPiece &p = cut_pieces[i];
        // With breaks of 1, the first piece gets no line break and a later one gets one. The test
        // for more than 0 keeps the count from reaching -1, which would become a huge size_t
        // below.
        int breaks = i == 0 && p.breaks > 0 ? p.breaks - 1 : p.breaks;
        // Takes the unreduced break count and the answer of the piece before, so it must run
        // before previous is overwritten.
        int blanks = sentcut_join_blanks(i == 0 ? nullptr : previous.c_str(), p.breaks, p.blanks);
        previous = translate_piece(run, name, static_cast<int>(i + 1), p.text, text);
        // A continuing piece joins the answer directly, and its own breaks and blanks are dropped.
        // The first piece has nothing to join and takes the normal path.
        if (p.continues && i > 0) {
            join_piece_answer(answer, previous, true);
            continue;
        }
        answer += std::string(static_cast<size_t>(breaks), '\n') +
                  std::string(static_cast<size_t>(blanks), ' ') + previous;
    }
    std::string shown = edge_text_out(answer, text) + "\n";
    std::fputs(shown.c_str(), run.out);
    std::fflush(run.out);
    return 1;
}

}  // namespace

void join_piece_answer(std::string &answer, const std::string &piece_answer, bool continues)
{
    // The join edits the answer in place and returns its new length. The answer can be empty here
    // when earlier pieces failed and failures are answered with nothing.
    if (continues && !answer.empty())
        answer.resize(static_cast<size_t>(
            sentcut_join_continued(answer.data(), static_cast<int>(answer.size()))));
    answer += piece_answer;
}

bool cut_line_sentences(const std::string &sjis, const char *const dics[3],
                        std::vector<std::string> &pieces, std::vector<bool> *continues)
{
    std::string text = sjis + "\n";
    cut_pieces.clear();
    sentcut_set_sink(keep_piece);
    sentcut_set_user_dics(dics);
    int r = sentcut_text(text.data(), text.size(), 0, 40);
    // Cleared before the result is checked, so a failed cut leaves both lists empty, not holding
    // old pieces.
    pieces.clear();
    if (continues)
        continues->clear();
    if (r < 0)
        return false;
    // Empty pieces are skipped in both lists, so the same index means the same piece in each.
    for (const CutPiece &p : cut_pieces)
        if (!p.text.empty()) {
            pieces.push_back(p.text);
            if (continues)
                continues->push_back(p.continues);
        }
    return true;
}

int translate_texts(const std::vector<const char *> &files, TextRun &run)
{
    if (files.empty())
        return translate_text(stdin, "standard input", run);
    // Once -1, it stays so, but the remaining files are still translated. A failed sentence only
    // sets run.trouble; the result can still be 1.
    int result = 1;
    for (const char *path : files) {
        if (std::strcmp(path, "-") == 0) {
            if (translate_text(stdin, "standard input", run) < 0)
                result = -1;
            continue;
        }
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
