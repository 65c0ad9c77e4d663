/*
 * Runs the translation engine as one session for the whole process: a start, any number of
 * sentences, and a stop. Starting checks the directory and dictionaries, diverts the engine's
 * output to a scratch file, then sends the settings as a tagged record. Each sentence goes out in
 * such a record too, and the answer is read back from the same buffer, which the caller keeps so
 * that its word items can be listed later. The capture state and the engine are global, so the
 * calls must come in that order and sessions cannot overlap.
 */
#include "tools/zembrik-translate/engine_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "analysis/am_init.h"
#include "engine/lifecycle.h"
#include "engine/request.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_file.h"
#include "platform/message_box.h"
#include "platform/text_convert.h"
#include "tools/cli/cli_dic.h"

namespace {

// Bytes in the one buffer that carries both a sentence's request and its answer.
constexpr int REQUEST_SIZE = 8192;

// The engine writes its reports on the standard output and error; they are
// caught in a scratch file and shown (converted) only when asked for.
struct Capture {
    // Null until a session starts, and also when no scratch file could be made; the engine's
    // output is then not caught at all.
    std::FILE *file = nullptr;
    // A copy of the real standard error while it is diverted, and -1 at other times, which is how
    // catch_errors knows its state.
    int saved_err = -1;
    bool verbose = false;
    const char *program = "";
};
Capture capture;

// Sends what the engine wrote since the last call to standard error when
// verbose (or when forced) and forgets it.
void drain_reports(bool force)
{
    if (capture.file == nullptr)
        return;
    // Text still in the stdio buffers must reach the file first, or the offset test below would
    // miss it.
    std::fflush(stdout);
    std::fflush(stderr);
    // The file shares its offset with the caught outputs: at 0 nothing was
    // written since the last drain, and the file is left as it is.
    if (lseek(fileno(capture.file), 0, SEEK_CUR) == 0 && box_record_count() == 0) {
        box_reset();
        box_set_echo(0);
        return;
    }
    std::string text;
    std::rewind(capture.file);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, capture.file)) > 0)
        text.append(buf, n);
    // The offset is shared with the diverted outputs, so it has to go back to 0 along with the
    // truncation. Otherwise the engine's next write would land at the old position and leave a gap
    // of zero bytes before it.
    std::rewind(capture.file);
    if (ftruncate(fileno(capture.file), 0) != 0)
        return;
    // Message box texts are kept apart from the file and are added after it, so the result is not
    // in strict order of time.
    for (int i = 0; i < box_record_count(); ++i)
        text += std::string(box_record(i)->text) + "\n";
    box_reset();
    box_set_echo(0);
    // By now the reports have been removed from the file and the box, so text that is not to be
    // shown is dropped for good.
    if (!(capture.verbose || force) || text.empty())
        return;
    std::string utf8 = sjis_to_utf8_lossy(text);
    if (force) {
        // Set off under the failure message that introduces them.
        std::string indented;
        // Indents line by line, keeping each line end: "a\nb" becomes "  a\n  b".
        for (size_t at = 0; at < utf8.size();) {
            size_t nl = utf8.find('\n', at);
            nl = nl == std::string::npos ? utf8.size() : nl + 1;
            indented += "  " + utf8.substr(at, nl - at);
            at = nl;
        }
        utf8 = indented;
    }
    // While standard error is diverted, descriptor 2 is the scratch file itself, so the saved copy
    // is used to reach the user.
    int fd = capture.saved_err >= 0 ? capture.saved_err : 2;
    if (write(fd, utf8.data(), utf8.size()) < 0)
        return;
}

// Standard error goes to the scratch file too while the engine starts and
// stops; during translation only its standard output is caught.
void catch_errors(bool on)
{
    // Flushed before the switch so that pending text goes where it was meant to go.
    std::fflush(stderr);
    // Turning it on twice, or off when it is not on, does nothing, so the saved descriptor is
    // never overwritten by the diverted one.
    if (on && capture.file != nullptr && capture.saved_err < 0) {
        capture.saved_err = dup(2);
        dup2(fileno(capture.file), 2);
    } else if (!on && capture.saved_err >= 0) {
        dup2(capture.saved_err, 2);
        close(capture.saved_err);
        capture.saved_err = -1;
    }
}

void fail(const std::string &text)
{
    // Standard error is put back first, or the message would end up in the scratch file. It stays
    // put back afterwards.
    catch_errors(false);
    std::fprintf(stderr, "%s: %s\n", capture.program, text.c_str());
}

// Reads four bytes, highest first, whatever the byte order of the machine: 00 00 01 02 gives 258.
std::uint32_t u32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The user dictionaries are opened here first, so that a missing or damaged
// one is reported with its reason before the engine starts.
int check_user_dics(const SessionSettings &s)
{
    for (int n = 0; n < 3; ++n) {
        const char *d = s.dics[n];
        if (d == nullptr || *d == 0)
            continue;
        std::string what =
            "user dictionary " + std::string(d) + " (--dic" + std::to_string(n + 1) + ")";
        // The size includes the closing NUL, so a path of exactly DIC_PATH_SIZE bytes is already
        // too long.
        if (std::strlen(d) >= DIC_PATH_SIZE) {
            fail(what + ": the path is longer than " + std::to_string(DIC_PATH_SIZE - 1) +
                 " bytes");
            return -1;
        }
        DicHandle *h = D_Open(d, "r", "EJ");
        if (h == nullptr) {
            fail(what + ": cannot open: " + cli_dic_reason(d_errno));
            return -1;
        }
        // The handle served only as a test; the engine opens the dictionary for itself later.
        D_Close(h);
    }
    return 1;
}

// The settings packet: trans_ctl (keep hints, style, "you", imperative),
// dic_info with the non-empty user dictionaries, and an empty ptn_info.
int send_settings(const SessionSettings &s)
{
    unsigned char rec[SETTINGS_BUFFER_SIZE];
    tagrecord_init(rec);
    unsigned char ctl[9] = {0,
                            0,
                            0,
                            TRCTL_KEEP_HINTS,
                            0,
                            static_cast<unsigned char>(s.style),
                            0,
                            static_cast<unsigned char>(s.you_off),
                            static_cast<unsigned char>(s.imperative)};
    // Two leading bytes, the second of which counts the names, then each name with its NUL. With
    // "a" and "bc" given, the data is 0, 2, a, NUL, b, c, NUL: 7 bytes.
    std::string dic(2, '\0');
    for (const char *d : s.dics) {
        if (d && *d) {
            dic += d;
            dic += '\0';
            ++dic[1];
        }
    }
    const unsigned char ptn[3] = {1, 0, 0};
    // Any append that does not return 1 abandons the packet, so the engine is never sent partial
    // settings.
    if (tagrecord_append(rec, sizeof rec, TAG_TRANS_CTL, ctl, sizeof ctl) != 1 ||
        tagrecord_append(rec, sizeof rec, TAG_DIC_INFO,
                         reinterpret_cast<const unsigned char *>(dic.data()),
                         static_cast<int>(dic.size())) != 1 ||
        tagrecord_append(rec, sizeof rec, TAG_PTN_INFO, ptn, sizeof ptn) != 1)
        return -1;
    return parse_request_only(rec);
}

// A cursor over the entries of one result item.
struct ItemReader {
    // at is the next byte to read and end is one past the last. ok turns false at the first read
    // beyond the end and never turns back, so callers can read a run of fields and test it once
    // afterwards.
    const unsigned char *p;
    int at, end;
    bool ok = true;

    int byte()
    {
        if (at >= end) {
            ok = false;
            return 0;
        }
        return p[at++];
    }
    unsigned word()
    {
        // The high byte is read in a statement of its own, since the order of two byte() calls
        // within one expression would not be fixed.
        int hi = byte();
        return (hi << 8) | byte();
    }
    void skip(int n)
    {
        if (at + n > end)
            ok = false;
        // Moves on even past the end, so that later reads also fail and loops testing at against
        // end stop.
        at += n;
    }
    std::string text()
    {
        std::string s;
        while (at < end && p[at] != 0)
            s.push_back(static_cast<char>(p[at++]));
        // Steps over the closing NUL. A text that runs to the end without one makes this skip
        // fail, which marks the entry as cut short.
        skip(1);
        return s;
    }
};

struct SourceSpan {
    int offset, length;
};

// The source words of a gkeitai item: where each stands in the sentence.
std::vector<SourceSpan> read_source_words(const unsigned char *item, int len)
{
    std::vector<SourceSpan> words;
    // Reading starts at 3 because an item's data follows a 3-byte head, which the length counts as
    // well.
    ItemReader r{item, 3, len};
    while (r.ok && r.at < r.end) {
        r.skip(3);  // flags, index
        SourceSpan w;
        w.offset = static_cast<int>(r.word());
        w.length = r.byte();
        r.skip(1);
        r.skip(r.byte());  // parts of speech
        r.skip(2);         // verb form, use
        r.text();          // base form
        r.text();          // second text
        int lists = static_cast<int>(r.word());
        // Only a non-empty text is followed by a count byte and that many 4-byte entries; an empty
        // one has nothing after it.
        for (int i = 0; i < lists && r.ok; ++i)
            if (!r.text().empty())
                r.skip(4 * r.byte());
        r.skip(8);  // dictionary information
        // An entry cut short is dropped and ends the loop. Words read before it stay, at the same
        // indices the Japanese items refer to.
        if (r.ok)
            words.push_back(w);
    }
    return words;
}

// Offsets and lengths are in bytes. A start outside the text gives an empty string and an excess
// length is clipped: offset 3, length 9 of "hello" gives "lo".
std::string slice(const std::string &s, int offset, int length)
{
    if (offset < 0 || length <= 0 || static_cast<size_t>(offset) >= s.size())
        return "";
    return s.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
}

}  // namespace

int session_sentence_limit() { return SOURCE_TEXT_SIZE / 2; }

int session_start(const SessionSettings &s, const char *program)
{
    capture.program = program;
    capture.verbose = s.verbose;
    struct stat st;
    if (stat(s.engine_dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        fail("engine directory " + std::string(s.engine_dir) + " (--engine-dir): " +
             (errno != 0 && stat(s.engine_dir, &st) != 0 ? std::strerror(errno)
                                                         : "not a directory"));
        return -1;
    }
    if (std::strlen(s.engine_dir) >= ENGINE_DIR_SIZE) {
        fail("engine directory " + std::string(s.engine_dir) +
             " (--engine-dir): the path is longer than " + std::to_string(ENGINE_DIR_SIZE - 1) +
             " bytes");
        return -1;
    }
    if (check_user_dics(s) != 1)
        return -1;
    // Empties the buffer while descriptor 1 is still the real output. Nothing here points it back
    // later, so a caller that needs that output must duplicate it before starting the session, as
    // main does.
    std::fflush(stdout);
    capture.file = std::tmpfile();
    if (capture.file != nullptr)
        dup2(fileno(capture.file), 1);
    box_set_echo(0);
    catch_errors(true);
    if (engine_start_in(s.engine_dir) != 1) {
        EngineErrorWords e = engine_error_words();
        fail("cannot start the engine in " + std::string(s.engine_dir) +
             " (--engine-dir): " + engine_failed_step() + " did not load (error words " +
             std::to_string(e.first) + ", " + std::to_string(e.second) + "); the engine reported:");
        // Called after fail so that the forced reports appear beneath the message that announces
        // them.
        drain_reports(true);
        return -1;
    }
    int sent = send_settings(s);
    if (sent == 1)
        reopen_user_dics();
    for (int n = 0; sent == 1 && n < 3; ++n)
        if (s.dics[n] && *s.dics[n] && am.dic[AM_DIC_USER1 + n] == nullptr) {
            fail("user dictionary " + std::string(s.dics[n]) + " (--dic" + std::to_string(n + 1) +
                 "): the engine cannot open it: " + cli_dic_reason(d_errno));
            drain_reports(true);
            engine_stop();
            return -1;
        }
    if (sent != 1) {
        fail("the engine refused the settings (--style, --imperative, --you, --dic1 to --dic3)");
        drain_reports(true);
        // The engine is already running at this point, so unlike the earlier failures this one has
        // to stop it before returning.
        engine_stop();
        return -1;
    }
    catch_errors(false);
    drain_reports(false);
    return 1;
}

void session_translate(const std::string &sjis, SentenceAnswer &a)
{
    // Clears the whole buffer, so no item of an earlier sentence can be taken for this one's
    // answer.
    a.record.assign(REQUEST_SIZE, 0);
    unsigned char *rec = a.record.data();
    tagrecord_init(rec);
    const unsigned char status[6] = {0, 0, 0, 0, 0, 0};
    tagrecord_append(rec, REQUEST_SIZE, TAG_STATUS, status, sizeof status);
    // The length includes the closing NUL.
    tagrecord_append(rec, REQUEST_SIZE, TAG_GENBUN,
                     reinterpret_cast<const unsigned char *>(sjis.c_str()),
                     static_cast<int>(sjis.size()) + 1);
    translate_request(rec, REQUEST_SIZE);
    int len = 0;
    const unsigned char *flag = tagrecord_find(rec, TAG_TRFLAG, &len);
    const unsigned char *yak = tagrecord_find(rec, TAG_YAKUBUN, &len);
    // A missing flag item counts as failure by standing in as 0x01. Bit 0 means not translated, so
    // 0x21 is a failure as well, while flags with bit 0 clear still need the Japanese text to be
    // present.
    a.flags = flag ? u32(flag + 3) : 0x01;
    a.translated = flag != nullptr && (a.flags & 0x01) == 0 && yak != nullptr;
    a.japanese = a.translated ? reinterpret_cast<const char *>(yak + 3) : "";
    const char *full = a.translated ? nullptr : engine_capacity_reached();
    a.capacity = full ? full : "";
    // Drained after each sentence, so verbose reports come out next to the sentence they concern.
    drain_reports(false);
}

std::string session_refusal(const SentenceAnswer &a)
{
    char text[160];
    engine_refusal_text(a.flags, a.capacity.empty() ? nullptr : a.capacity.c_str(), text,
                        sizeof text);
    return text;
}

// Needs an answer filled by session_translate and the very sentence given to it, because the word
// items hold byte offsets into that text.
void session_print_items(std::FILE *out, const std::string &source, const SentenceAnswer &a,
                         std::string (*utf8)(const std::string &sjis, const void *ctx),
                         const void *ctx)
{
    const unsigned char *rec = a.record.data();
    std::fprintf(out, "  flags 0x%02x\n", a.flags);
    int glen = 0, ylen = 0, tlen = 0;
    const unsigned char *g = tagrecord_find(rec, TAG_GKEITAI, &glen);
    const unsigned char *y = tagrecord_find(rec, TAG_YKEITAI, &ylen);
    const unsigned char *t = tagrecord_find(rec, TAG_YAKUBUN, &tlen);
    std::fprintf(out, "  source words: %d bytes, Japanese words: %d bytes\n", g ? glen - 3 : 0,
                 y ? ylen - 3 : 0);
    // With any of the three items missing there is nothing to pair, so only the flags and sizes
    // are shown.
    if (g == nullptr || y == nullptr || t == nullptr)
        return;
    std::vector<SourceSpan> words = read_source_words(g, glen);
    std::string japanese = reinterpret_cast<const char *>(t + 3);
    ItemReader r{y, 3, ylen};
    while (r.ok && r.at < r.end) {
        r.skip(3);  // flags, index
        int position = static_cast<int>(r.word());
        int length = r.byte();
        r.skip(3);  // inflection, kana offset and length
        int links = r.byte();
        std::string english;
        for (int i = 0; i < links; ++i) {
            int w = r.byte();
            if (w < static_cast<int>(words.size())) {
                if (!english.empty())
                    english += " ";
                english += slice(source, words[w].offset, words[w].length);
            }
        }
        r.skip(1);  // part of speech
        r.text();   // base form
        if (!r.ok)
            break;
        std::string word = slice(japanese, position, length);
        std::fprintf(out, "  %s -> %s\n", english.empty() ? "(none)" : utf8(english, ctx).c_str(),
                     utf8(word, ctx).c_str());
    }
}

void session_stop()
{
    // Reports made while stopping are caught as at the start, then drained once standard error is
    // back in place.
    catch_errors(true);
    engine_stop();
    catch_errors(false);
    drain_reports(false);
}
