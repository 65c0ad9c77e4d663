// zembrik-translate: starts the engine on an engine directory, sends the
// translation settings as a settings packet, and translates each English
// line (from the arguments, else standard input; UTF-8) as one sentence
// through translate_request, printing the Japanese in UTF-8.
//
// Exit status: 0 every sentence translated, 1 some sentence failed, 2 bad
// usage or a failed start (the start-up error words are printed).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/lifecycle.h"
#include "engine/request.h"
#include "platform/text_convert.h"

namespace {

constexpr int REQUEST_SIZE = 8192;

// Translations go here; the engine's own messages (standard output in the
// engine) are sent to standard error so that the output stays clean.
std::FILE *out = stdout;

void separate_engine_output()
{
    std::fflush(stdout);
    int fd = dup(1);
    std::FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (f == nullptr || dup2(2, 1) < 0)
        return;
    out = f;
}

struct Options {
    const char *engine_dir = ZK_ENGINE_DIR_DEFAULT;
    int style = 0;        // 0 plain (dearu), 1 polite (desumasu)
    int imperative = 0;   // 0 nasai, 1 koto, 2 suru
    int you_off = 0;      // 1: do not render "you"
    const char *dics[3] = {nullptr, nullptr, nullptr};
    bool items = false;
    std::vector<std::string> sentences;
};

void usage()
{
    std::fputs("usage: zembrik-translate [--engine-dir DIR] [--style dearu|desumasu]\n"
               "         [--imperative nasai|koto|suru] [--you on|off]\n"
               "         [--dic1 BASE] [--dic2 BASE] [--dic3 BASE] [--items] [SENTENCE...]\n",
               stderr);
}

// Picks the index of `value` among `names`; -1 when it is none of them.
int choice(const char *value, std::initializer_list<const char *> names)
{
    int i = 0;
    for (const char *n : names) {
        if (std::strcmp(value, n) == 0)
            return i;
        ++i;
    }
    return -1;
}

int parse_options(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            o.sentences.push_back(a);
            continue;
        }
        if (a == "--items") {
            o.items = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "zembrik-translate: %s needs a value\n", a.c_str());
            return -1;
        }
        const char *v = argv[++i];
        int c = 0;
        if (a == "--engine-dir")
            o.engine_dir = v;
        else if (a == "--style" && (c = choice(v, {"dearu", "desumasu"})) >= 0)
            o.style = c;
        else if (a == "--imperative" && (c = choice(v, {"nasai", "koto", "suru"})) >= 0)
            o.imperative = c;
        else if (a == "--you" && (c = choice(v, {"on", "off"})) >= 0)
            o.you_off = c;
        else if (a == "--dic1" || a == "--dic2" || a == "--dic3")
            o.dics[a[5] - '1'] = v;
        else {
            std::fprintf(stderr, "zembrik-translate: bad option %s %s\n", a.c_str(), v);
            return -1;
        }
    }
    return 1;
}

// The settings packet: trans_ctl (keep hints, style, "you", imperative),
// dic_info with the non-empty user dictionaries, and an empty ptn_info.
int send_settings(const Options &o)
{
    unsigned char rec[SETTINGS_BUFFER_SIZE];
    tagrecord_init(rec);
    unsigned char ctl[9] = {0, 0, 0, TRCTL_KEEP_HINTS, 0,
                            static_cast<unsigned char>(o.style), 0,
                            static_cast<unsigned char>(o.you_off),
                            static_cast<unsigned char>(o.imperative)};
    std::string dic(2, '\0');
    for (const char *d : o.dics) {
        if (d && *d) {
            if (std::strlen(d) >= DIC_PATH_SIZE) {
                std::fprintf(stderr, "zembrik-translate: dictionary path too long: %s\n", d);
                return -1;
            }
            dic += d;
            dic += '\0';
            ++dic[1];
        }
    }
    const unsigned char ptn[3] = {1, 0, 0};
    if (tagrecord_append(rec, sizeof rec, TAG_TRANS_CTL, ctl, sizeof ctl) != 1 ||
        tagrecord_append(rec, sizeof rec, TAG_DIC_INFO,
                         reinterpret_cast<const unsigned char *>(dic.data()),
                         static_cast<int>(dic.size())) != 1 ||
        tagrecord_append(rec, sizeof rec, TAG_PTN_INFO, ptn, sizeof ptn) != 1)
        return -1;
    return parse_request_only(rec);
}

std::string utf8(const char *sjis)
{
    return sjis_to_utf8_lossy(sjis);
}

int u16(const unsigned char *p)
{
    return (p[0] << 8) | p[1];
}

std::uint32_t u32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Prints the result items of a translated record readably.
void print_items(const unsigned char *rec)
{
    int total = u16(rec);
    for (int pos = 2; pos < total - 2;) {
        int len = u16(rec + pos);
        const unsigned char *p = rec + pos + 3;
        int tag = rec[pos + 2];
        if (tag == TAG_TRFLAG && len >= 11)
            std::fprintf(out, "  trflag  flags 0x%02x time %u\n", u32(p), u32(p + 4));
        else if (tag == TAG_YAKUBUN)
            std::fprintf(out, "  yakubun %s\n", utf8(reinterpret_cast<const char *>(p)).c_str());
        else if (tag == TAG_GKEITAI || tag == TAG_YKEITAI)
            std::fprintf(out, "  %s %d bytes\n", tag == TAG_GKEITAI ? "gkeitai" : "ykeitai", len - 3);
        pos += len;
    }
}

// Translates one line; 1 when it translated, 0 when it failed, -1 when the
// line cannot be taken at all (then the line itself is the answer, so that
// every input line has one output line).
int translate_line(const std::string &line, const Options &o)
{
    std::string sjis;
    if (utf8_to_sjis(line, sjis) != 1 || sjis.size() >= SOURCE_TEXT_SIZE) {
        std::fprintf(stderr, "zembrik-translate: cannot take the line: %s\n", line.c_str());
        std::fprintf(out, "%s\n", line.c_str());
        return -1;
    }
    std::vector<unsigned char> rec(REQUEST_SIZE);
    tagrecord_init(rec.data());
    const unsigned char status[6] = {0, 0, 0, 0, 0, 0};
    tagrecord_append(rec.data(), REQUEST_SIZE, TAG_STATUS, status, sizeof status);
    tagrecord_append(rec.data(), REQUEST_SIZE, TAG_GENBUN,
                     reinterpret_cast<const unsigned char *>(sjis.c_str()),
                     static_cast<int>(sjis.size()) + 1);
    translate_request(rec.data(), REQUEST_SIZE);
    int len = 0;
    const unsigned char *flag = tagrecord_find(rec.data(), TAG_TRFLAG, &len);
    const unsigned char *yak = tagrecord_find(rec.data(), TAG_YAKUBUN, &len);
    bool ok = flag != nullptr && (u32(flag + 3) & 0x01) == 0;
    if (yak)
        std::fprintf(out, "%s\n", utf8(reinterpret_cast<const char *>(yak + 3)).c_str());
    else
        std::fprintf(out, "\n");
    if (o.items)
        print_items(rec.data());
    if (!ok)
        std::fprintf(stderr, "zembrik-translate: not translated (flags 0x%02x); the English text is answered: %s\n",
                     flag ? static_cast<unsigned>(u32(flag + 3)) : 0u, line.c_str());
    return ok ? 1 : 0;
}

void print_startup()
{
    static const struct {
        int bit;
        const char *what;
    } steps[] = {
        {STEP_ENGINE_DIR, "engine directory and dictionary paths"},
        {STEP_ANALYSIS, "analysis module (dictionaries and analysis tables)"},
        {STEP_RULE_LIST, "rule list"},
        {STEP_VALENCY_COLUMNS, "valency query columns"},
        {STEP_GENERATION, "generation files"},
        {STEP_BUILTINS, "built-in table"},
    };
    std::fprintf(stderr, "engine directory: %s\n", engine_state.engine_dir);
    for (const auto &s : steps)
        std::fprintf(stderr, "  %-52s %s\n", s.what,
                     engine_state.steps_done & s.bit ? "loaded" : "not loaded");
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (parse_options(argc, argv, o) != 1) {
        usage();
        return 2;
    }
    separate_engine_output();
    if (engine_start_in(o.engine_dir) != 1) {
        print_startup();
        EngineErrorWords e = engine_error_words();
        std::fprintf(stderr, "zembrik-translate: engine start failed: error words %d, %d\n",
                     e.first, e.second);
        return 2;
    }
    if (send_settings(o) != 1) {
        std::fputs("zembrik-translate: the settings were refused\n", stderr);
        engine_stop();
        return 2;
    }
    reopen_user_dics();
    int failed = 0;
    if (!o.sentences.empty()) {
        for (const std::string &s : o.sentences)
            failed |= translate_line(s, o) != 1;
    } else {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            failed |= translate_line(line, o) != 1;
        }
    }
    engine_stop();
    std::fflush(out);
    return failed ? 1 : 0;
}
