// The golden sentences (tests/fixtures/golden/sentences.tsv) and their
// translation through translate_request under given settings; shared by the
// golden test and the golden benchmark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/request.h"
#include "platform/text_convert.h"

struct GoldenCase {
    int line = 0;
    bool pending = false;
    int imperative = 0;       // 0 nasai, 1 koto, 2 suru
    int you_off = 0;          // 1: "you" is not rendered
    std::string english;      // UTF-8
    std::string expected[2];  // plain (である), polite (ですます)
};

inline std::vector<std::string> golden_split(const std::string &line)
{
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    return f;
}

// One setting of the settings column; -1 for a word it does not know.
inline int golden_setting(const std::string &word, GoldenCase &c)
{
    static const char *const imps[] = {"imp=nasai", "imp=koto", "imp=suru"};
    for (int i = 0; i < 3; ++i)
        if (word == imps[i]) {
            c.imperative = i;
            return 1;
        }
    if (word == "you=on" || word == "you=off") {
        c.you_off = word == "you=off";
        return 1;
    }
    return word == "-" ? 1 : -1;
}

// Reads the golden file; on a malformed line, *error names it and the result
// is empty.
inline std::vector<GoldenCase> read_golden(const std::string &path, std::string *error)
{
    std::vector<GoldenCase> cases;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return {};
    }
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f = golden_split(line);
        GoldenCase c;
        c.line = n;
        bool ok = f.size() == 5 && (f[0] == "ok" || f[0] == "pending") && !f[2].empty() &&
                  !f[3].empty() && !f[4].empty();
        if (ok) {
            c.pending = f[0] == "pending";
            size_t start = 0;
            for (size_t comma; ok; start = comma + 1) {
                comma = f[1].find(',', start);
                ok = golden_setting(f[1].substr(start, comma - start), c) == 1;
                if (comma == std::string::npos)
                    break;
            }
        }
        if (!ok) {
            *error = path + ":" + std::to_string(n) +
                     ": expected state, settings, English, plain, polite (tab-separated)";
            return {};
        }
        c.english = f[2];
        c.expected[0] = f[3];
        c.expected[1] = f[4] == "=" ? f[3] : f[4];
        cases.push_back(c);
    }
    return cases;
}

// Sends the settings packet of a style (0 plain, 1 polite) and a case's
// imperative and "you" settings; 1 when the engine took it.
inline int golden_settings(int style, const GoldenCase &c)
{
    unsigned char rec[SETTINGS_BUFFER_SIZE];
    tagrecord_init(rec);
    const unsigned char ctl[9] = {0,
                                  0,
                                  0,
                                  TRCTL_KEEP_HINTS,
                                  0,
                                  static_cast<unsigned char>(style),
                                  0,
                                  static_cast<unsigned char>(c.you_off),
                                  static_cast<unsigned char>(c.imperative)};
    const unsigned char dic[2] = {0, 0};
    const unsigned char ptn[3] = {1, 0, 0};
    if (tagrecord_append(rec, sizeof rec, TAG_TRANS_CTL, ctl, sizeof ctl) != 1 ||
        tagrecord_append(rec, sizeof rec, TAG_DIC_INFO, dic, sizeof dic) != 1 ||
        tagrecord_append(rec, sizeof rec, TAG_PTN_INFO, ptn, sizeof ptn) != 1)
        return -1;
    return parse_request_only(rec);
}

struct GoldenResult {
    bool translated = false;  // trflag without the failure bit
    std::uint32_t flags = 0;
    std::string japanese;  // UTF-8 yakubun
};

// Translates one English sentence (UTF-8) as a request of 8192 bytes.
inline GoldenResult golden_translate(const std::string &english)
{
    GoldenResult r;
    std::string sjis;
    if (utf8_to_sjis(english, sjis) != 1)
        return r;
    std::vector<unsigned char> rec(8192);
    tagrecord_init(rec.data());
    const unsigned char status[6] = {};
    tagrecord_append(rec.data(), 8192, TAG_STATUS, status, sizeof status);
    tagrecord_append(rec.data(), 8192, TAG_GENBUN,
                     reinterpret_cast<const unsigned char *>(sjis.c_str()),
                     static_cast<int>(sjis.size()) + 1);
    translate_request(rec.data(), 8192);
    int len = 0;
    const unsigned char *flag = tagrecord_find(rec.data(), TAG_TRFLAG, &len);
    if (flag != nullptr && len >= TRFLAG_ITEM_LEN)
        r.flags = (std::uint32_t(flag[3]) << 24) | (flag[4] << 16) | (flag[5] << 8) | flag[6];
    r.translated = flag != nullptr && (r.flags & 0x01) == 0;
    const unsigned char *yak = tagrecord_find(rec.data(), TAG_YAKUBUN, &len);
    if (yak != nullptr && len > 3)
        r.japanese = sjis_to_utf8_lossy(std::string(
            reinterpret_cast<const char *>(yak + 3),
            strnlen(reinterpret_cast<const char *>(yak + 3), static_cast<size_t>(len - 3))));
    return r;
}
