// The analysis tables that are text files in the engine directory: the
// connection matrix "AEMAT.F", the category matrix "ACMAT.F", the reverse
// endings "AREVDATA.F" and the symbol list "ARM.F".
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/limits.h"
#include "table_source.h"

// Source lines "<right code> : <left code> ..." ("*" = every registered
// left code): the left codes that may follow the right code.
int compile_emat(const TableJob &job)
{
    ConnCodes codes;
    // The registry must be loaded before the source is read, because each line is resolved against
    // it at once.
    if (job.conncodes.empty() || conncodes_load(job.conncodes, &codes) < 0) {
        std::fprintf(stderr, "%s: the connection-code registry (--conncodes) is needed\n",
                     job.source.c_str());
        return -1;
    }
    TableSource src;
    if (source_open(&src, job.source) < 0)
        return -1;
    // Rows 1 to 256 of 256 bits; bit b-1 of row a allows left code b after right code a.
    std::vector<std::vector<uint8_t>> rows(EMAT_ROWS, std::vector<uint8_t>(EMAT_ROW_BYTES, 0));
    std::vector<std::string> w;
    while (source_next(&src, &w, nullptr)) {
        // A line with nothing after ":" is accepted and allows no left code by itself.
        if (w.size() < 2 || w[1] != ":") {
            source_error(&src, "expected \"<right code> : <left codes>\"");
            continue;
        }
        int r = conncode_find(codes, 'R', w[0]);
        if (r < 0) {
            source_error(&src, "unknown right code \"%s\"", w[0].c_str());
            continue;
        }
        std::vector<int> lefts;
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i] == "*") {
                // Only registered codes are added, so a left code that is used by number alone is
                // not covered by "*".
                for (auto &e : codes.left)
                    lefts.push_back(e.second);
                continue;
            }
            int l = conncode_find(codes, 'L', w[i]);
            if (l < 0)
                source_error(&src, "unknown left code \"%s\"", w[i].c_str());
            else
                lefts.push_back(l);
        }
        // Bits run from the highest down: left code 10 gives byte 9 / 8 = 1 and mask 0x80 >> 1 =
        // 0x40. OR keeps the bits set earlier, so several lines for one right code add up.
        for (int l : lefts)
            rows[r][(l - 1) / 8] =
                static_cast<uint8_t>(rows[r][(l - 1) / 8] | (0x80 >> ((l - 1) % 8)));
    }
    source_close(&src);
    // Tested only after the whole source was read, so that one run reports the bad lines together.
    if (src.errors)
        return -1;
    std::string out;
    static const char hex[] = "0123456789ABCDEF";
    // Row 0 is left out because codes start at 1; line r of the output therefore belongs to right
    // code r.
    for (int r = 1; r < EMAT_ROWS; ++r) {
        // Two digits a byte, high half first, so the byte 0x40 becomes "40".
        for (uint8_t b : rows[r]) {
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
        }
        out.push_back('\n');
    }
    return write_output_text(job, out);
}

// A category list: a number, a range "a-b" or "*".
static bool parse_categories(const std::string &w, int *lo, int *hi)
{
    if (w == "*") {
        *lo = 0;
        *hi = CAT_COUNT - 1;
        return true;
    }
    char *end = nullptr;
    long a = std::strtol(w.c_str(), &end, 10);
    long b = a;
    // strtol leaves end at the start when it found no digits, which refuses words such as "abc".
    if (end == w.c_str())
        return false;
    // For "3-7" the first number stops at "-" and b becomes 7; without "-" b stays equal to a and
    // the range holds one category.
    if (*end == '-') {
        const char *rest = end + 1;
        b = std::strtol(rest, &end, 10);
        if (end == rest)
            return false;
    }
    // Refuses trailing text, a leading minus ("-5" reads as a = -5), a reversed range such as
    // "7-3" and categories past the last one. The bounds are tested before the narrowing to int,
    // and callers use them as indexes unchecked.
    if (*end != 0 || a < 0 || b < a || b >= CAT_COUNT)
        return false;
    *lo = static_cast<int>(a);
    *hi = static_cast<int>(b);
    return true;
}

// Source lines "default <digit>" and "<left categories> <right categories>
// <digit>"; a later line overrides an earlier one.
int compile_cmat(const TableJob &job)
{
    TableSource src;
    if (source_open(&src, job.source) < 0)
        return -1;
    // Pairs that no source line covers keep the digit 0.
    std::vector<std::string> m(CAT_COUNT, std::string(CAT_COUNT, '0'));
    std::vector<std::string> w;
    auto digit_ok = [](const std::string &d) {
        return d.size() == 1 && d[0] >= '0' && d[0] <= '9';
    };
    while (source_next(&src, &w, nullptr)) {
        // Refills the whole matrix, so a default line wipes out the pair lines before it and
        // belongs at the top of the source.
        if (w.size() == 2 && w[0] == "default" && digit_ok(w[1])) {
            for (auto &row : m)
                std::fill(row.begin(), row.end(), w[1][0]);
            continue;
        }
        int l0, l1, r0, r1;
        if (w.size() != 3 || !parse_categories(w[0], &l0, &l1) ||
            !parse_categories(w[1], &r0, &r1) || !digit_ok(w[2])) {
            source_error(&src, "expected \"<left 0-127|a-b|*> <right 0-127|a-b|*> <digit>\"");
            continue;
        }
        // Both ends are included: "3 10-12 5" sets columns 10, 11 and 12 of row 3 to 5.
        for (int l = l0; l <= l1; ++l)
            for (int r = r0; r <= r1; ++r)
                m[l][r] = w[2][0];
    }
    source_close(&src);
    if (src.errors)
        return -1;
    // One line for each left category, with one digit for each right category in ascending order.
    std::string out;
    for (auto &row : m)
        out += row + "\n";
    return write_output_text(job, out);
}

// The section names a source may use, compared without their brackets; a name not listed here is
// refused.
static const char *const rev_tags[] = {
    "_verb", "_verbs", "_verbed", "_verbing", "_adj", "_adv", "_nouns",
};

// Source: sections "[<tag>]" followed by endings written forwards, one a
// line.  The file holds them reversed under "[index]" headers.
int compile_revdata(const TableJob &job)
{
    TableSource src;
    if (source_open(&src, job.source) < 0)
        return -1;
    std::string out = ";; reverse endings of unknown words\n";
    std::string tag;
    int count = 0;
    std::vector<std::string> w;
    while (source_next(&src, &w, nullptr)) {
        if (w[0].front() == '[') {
            // Drops the first and last characters, so "[_adj]" gives "_adj". The size test keeps
            // the length from wrapping below zero for a lone "["; the closing bracket is checked
            // separately below.
            std::string t = w[0].substr(1, w[0].size() >= 2 ? w[0].size() - 2 : 0);
            bool known = w.size() == 1 && w[0].back() == ']' &&
                         std::any_of(std::begin(rev_tags), std::end(rev_tags),
                                     [&](const char *k) { return t == k; });
            if (!known) {
                // The previous tag stays in force, so the endings that follow are still checked,
                // but the counted error prevents any output.
                source_error(&src, "unknown section \"%s\"", w[0].c_str());
                continue;
            }
            tag = t;
            // The header is written each time a section starts, so a section opened twice appears
            // twice in the output.
            out += "[index]\n" + tag + "\n";
            continue;
        }
        const std::string &e = w[0];
        // Also refuses an ending that contains ";", with the same message.
        if (w.size() != 1 || e.size() > REVDATA_TEXT - 1 || e.find(';') != std::string::npos) {
            source_error(&src, "an ending is one word of at most %d characters", REVDATA_TEXT - 1);
            continue;
        }
        if (tag.empty()) {
            source_error(&src, "ending \"%s\" before the first section", e.c_str());
            continue;
        }
        // The limit holds for the endings of all sections together, as count is not reset at a new
        // section.
        if (++count > REVDATA_MAX) {
            source_error(&src, "more than %d endings", REVDATA_MAX);
            continue;
        }
        // The ending "ing" is written as "gni".
        out += std::string(e.rbegin(), e.rend()) + "\n";
    }
    source_close(&src);
    if (src.errors)
        return -1;
    return write_output_text(job, out);
}

// Source: symbol names separated by blanks and line breaks.
int compile_arm(const TableJob &job)
{
    TableSource src;
    if (source_open(&src, job.source) < 0)
        return -1;
    std::string out;
    std::vector<std::string> w;
    int count = 0;
    while (source_next(&src, &w, nullptr))
        for (auto &name : w) {
            // A name that is too long is refused before the count goes up, so it does not use a
            // place in the limit. Accepted names are written one a line in source order, and
            // repeated names are kept.
            if (name.size() >= ARM_NAME_MAX)
                source_error(&src, "name longer than %d characters", ARM_NAME_MAX - 1);
            else if (++count > ARM_MAX_IDS)
                source_error(&src, "more than %d names", ARM_MAX_IDS);
            else
                out += name + "\n";
        }
    source_close(&src);
    if (src.errors)
        return -1;
    return write_output_text(job, out);
}
