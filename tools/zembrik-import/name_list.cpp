#include "tools/zembrik-import/name_list.h"

#include <algorithm>
#include <cctype>

#include "tools/zembrik-import/text_codec.h"

namespace {

bool is_capitalised_word(std::string_view w)
{
    if (w.size() < 2 || !std::isupper(static_cast<unsigned char>(w[0])))
        return false;
    for (size_t i = 1; i < w.size(); i++)
        if (!std::islower(static_cast<unsigned char>(w[i])))
            return false;
    return true;
}

int prefix_count(const std::vector<std::string> &heads, const std::string &p)
{
    auto lo = std::lower_bound(heads.begin(), heads.end(), p);
    auto hi = lo;
    while (hi != heads.end() && hi->compare(0, p.size(), p) == 0)
        ++hi;
    return static_cast<int>(hi - lo);
}

}  // namespace

void names_add_line(std::string_view line, NameList &list)
{
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos || line.substr(blank, 2) != " /")
        return;
    std::string_view head = line.substr(0, blank);
    if (head.empty() || !utf8_all_katakana(head))
        return;
    list.heads.emplace_back(head);
    std::string_view rest = line.substr(blank + 2);
    bool classified = false;
    if (!rest.empty() && rest[0] == '(') {  // the name's kind: (p), (s,m), (u) unclassified
        size_t close = rest.find(')');
        if (close == std::string_view::npos)
            return;
        classified = rest.substr(0, close + 1) != "(u)";
        rest = trim_blanks(rest.substr(close + 1));
    }
    int gloss = 0;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view g = trim_blanks(rest.substr(0, slash));
        size_t note = g.find(" (");
        if (note != std::string_view::npos && g.back() == ')')
            g = trim_blanks(g.substr(0, note));
        if (is_capitalised_word(g))
            list.names[std::string(g)].push_back({std::string(head), gloss, classified});
        gloss++;
        if (slash == std::string_view::npos)
            break;
        rest = rest.substr(slash + 1);
    }
}

int names_read(const std::string &path, NameList &list, std::string &err)
{
    std::string raw;
    if (read_whole_file(path, raw, err) != 1)
        return -1;
    size_t start = 0;
    std::string utf8;
    while (start < raw.size()) {
        size_t end = raw.find('\n', start);
        if (end == std::string::npos)
            end = raw.size();
        // A line that does not convert (a stray byte) is skipped, as edict's are.
        if (codec_eucjp_to_utf8(std::string_view(raw).substr(start, end - start), utf8) == 1)
            names_add_line(utf8, list);
        start = end + 1;
    }
    std::sort(list.heads.begin(), list.heads.end());
    if (list.names.empty()) {
        err = path + ": no names in katakana";
        return -1;
    }
    return 1;
}

std::string names_katakana(const NameList &list, const std::string &name)
{
    auto it = list.names.find(name);
    if (it == list.names.end())
        return "";
    const NameCandidate *best = nullptr;
    int best_count = 0;
    for (const NameCandidate &c : it->second) {
        int count = prefix_count(list.heads, c.katakana);
        bool better =
            !best || c.gloss < best->gloss ||
            (c.gloss == best->gloss && c.classified > best->classified) ||
            (c.gloss == best->gloss && c.classified == best->classified && count > best_count);
        if (better) {
            best = &c;
            best_count = count;
        }
    }
    return best->katakana;
}
