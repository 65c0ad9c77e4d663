// zembrik-cutdict: the entry sources of the sentence cutter's own two
// dictionaries, from the free lexicons Debian installs.
//   JEKDIC  words written with a final period: titles, Latin abbreviations,
//           months, units, initialisms (WordNet's lemmas that end in a period
//           or shorten another lemma of their synset, edict's glosses of that
//           form)
//   JEIDIC  given names as name readings (enamdict's katakana names of men,
//           women and given names: ECAT N, ESUBCAT NPRP, a sense of AKO 111)
// The cutter asks them whether a capital with a period follows a name and
// whether a word split at a line end is one word.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli/cli_options.h"
#include "tools/zembrik-import/text_codec.h"

namespace {

enum OptionIndex { OPT_WORDNET, OPT_EDICT, OPT_NAMES, OPT_ABBREVS_OUT, OPT_NAMES_OUT };

const CliUsage usage = {
    "zembrik-cutdict",
    "--wordnet DIR --edict FILE --names FILE --abbrevs-out FILE --names-out FILE",
    "Writes the entry sources of the cutter's dictionaries JEKDIC (abbreviations) and\n"
    "JEIDIC (given names) from WordNet, edict and enamdict.",
    {
        {"wordnet", 0, "DIR", "the WordNet 3.0 database folder (data.noun ...)"},
        {"edict", 0, "FILE", "the edict file (EUC-JP)"},
        {"names", 0, "FILE", "the enamdict proper-name file (EUC-JP)"},
        {"abbrevs-out", 0, "FILE", "where the abbreviations' source is written"},
        {"names-out", 0, "FILE", "where the names' source is written"},
    },
    "Exit status: 0 written; 1 an input could not be read or an output written; 2 bad usage.\n",
};

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_letter(char c) { return is_upper(c) || is_lower(c); }
char lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// A written abbreviation: letters and periods only, a letter first, a period
// last, at most eight bytes (the longest the cutter's tables know).
bool abbreviation_form(const std::string &w)
{
    if (w.size() < 2 || w.size() > 8 || !is_letter(w[0]) || w.back() != '.')
        return false;
    for (size_t i = 0; i < w.size(); ++i)
        if (!is_letter(w[i]) && !(w[i] == '.' && i > 0 && w[i - 1] != '.'))
            return false;
    return true;
}

// short is a shortening of full: at most four letters, the same first
// letter, its letters in order inside full, and full at least twice as long
// (Jan of January, kg of kilogram, Sgt of sergeant; not aunt of auntie).
bool shortens(const std::string &shortw, const std::string &full)
{
    if (shortw.size() < 2 || shortw.size() > 4 || full.size() < 2 * shortw.size() ||
        lower(shortw[0]) != lower(full[0]))
        return false;
    for (char c : shortw)
        if (!is_letter(c))
            return false;
    for (char c : full)
        if (!is_letter(c))
            return false;
    size_t at = 0;
    for (char c : full)
        if (at < shortw.size() && lower(c) == lower(shortw[at]))
            ++at;
    return at == shortw.size();
}

// The lemmas of one synset line of data.<pos>, as written.
std::vector<std::string> synset_words(const std::string &line)
{
    std::istringstream in(line);
    std::string offset, lexfile, type, count_hex;
    std::vector<std::string> words;
    if (!(in >> offset >> lexfile >> type >> count_hex) || offset.empty() || offset[0] < '0' ||
        offset[0] > '9')
        return words;
    long n = std::strtol(count_hex.c_str(), nullptr, 16);
    for (long i = 0; i < n; ++i) {
        std::string word, lex_id;
        if (!(in >> word >> lex_id))
            break;
        // An adjective's syntactic marker: "galore(ip)".
        size_t paren = word.find('(');
        if (paren != std::string::npos)
            word.erase(paren);
        words.push_back(word);
    }
    return words;
}

bool read_lines(const std::string &path, std::vector<std::string> &lines, std::string &err)
{
    std::string data;
    if (read_whole_file(path, data, err) < 0)
        return false;
    std::istringstream in(data);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return true;
}

// A lemma that ends in a period is taken as written (Mr., Calif., Ph.D.).  A
// lemma that shortens another lemma of its synset (Jan, kg, Sgt) is taken
// with a period when it is written with at most its first letter capital
// and every synset that has it has it as such a shortening (not Mar, which
// is also a verb, nor Chad).
bool wordnet_abbreviations(const std::string &dir, std::set<std::string> &out, std::string &err)
{
    std::map<std::string, int> synsets, shortening;
    std::set<std::string> candidates;
    for (const char *pos : {"noun", "verb", "adj", "adv"}) {
        std::vector<std::string> lines;
        if (!read_lines(dir + "/data." + pos, lines, err))
            return false;
        for (const std::string &line : lines) {
            std::vector<std::string> words = synset_words(line);
            for (const std::string &w : words) {
                if (w.find('_') != std::string::npos)
                    continue;
                if (abbreviation_form(w)) {
                    out.insert(w);
                    continue;
                }
                std::string key;
                for (char c : w)
                    key.push_back(lower(c));
                ++synsets[key];
                bool tail_lower = true;
                for (size_t i = 1; i < w.size(); ++i)
                    tail_lower = tail_lower && is_lower(w[i]);
                for (const std::string &full : words)
                    if (full.find('_') == std::string::npos && shortens(w, full)) {
                        ++shortening[key];
                        if (tail_lower)
                            candidates.insert(w);
                        break;
                    }
            }
        }
    }
    for (const std::string &w : candidates) {
        std::string key;
        for (char c : w)
            key.push_back(lower(c));
        if (shortening[key] == synsets[key] && abbreviation_form(w + "."))
            out.insert(w + ".");
    }
    return true;
}

// A whole EUC-JP file as UTF-8.
bool read_eucjp(const std::string &path, std::string &text, std::string &err)
{
    std::string raw;
    if (read_whole_file(path, raw, err) < 0)
        return false;
    if (codec_eucjp_to_utf8(raw, text) < 0) {
        err = path + ": not EUC-JP text";
        return false;
    }
    return true;
}

// edict's glosses that are one abbreviation ("/etc./", "/(abbr) vs./").
bool edict_abbreviations(const std::string &path, std::set<std::string> &out, std::string &err)
{
    std::string text;
    if (!read_eucjp(path, text, err))
        return false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t slash = line.find('/');
        while (slash != std::string::npos) {
            size_t next = line.find('/', slash + 1);
            if (next == std::string::npos)
                break;
            std::string gloss = line.substr(slash + 1, next - slash - 1);
            while (!gloss.empty() && gloss[0] == '(') {
                size_t close = gloss.find(')');
                if (close == std::string::npos)
                    break;
                gloss = std::string(trim_blanks(gloss.substr(close + 1)));
            }
            if (abbreviation_form(gloss))
                out.insert(gloss);
            slash = next;
        }
    }
    return true;
}

// enamdict's given names: a katakana headword without a reading, the kind
// (m), (f) or (g), and glosses that are one capitalised word each.  The
// katakana of a name is that of the first line on which it is the first
// gloss, else of the first line that has it.
bool given_names(const std::string &path, std::map<std::string, std::string> &out, std::string &err)
{
    std::string text;
    if (!read_eucjp(path, text, err))
        return false;
    std::map<std::string, std::string> later;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t blank = line.find(" /(");
        if (blank == std::string::npos)
            continue;
        std::string head = line.substr(0, blank);
        std::string rest = line.substr(blank + 2);
        if (head.empty() || !utf8_all_katakana(head) || !codec_fits_sjis(head))
            continue;
        if (rest.compare(0, 4, "(m) ") != 0 && rest.compare(0, 4, "(f) ") != 0 &&
            rest.compare(0, 4, "(g) ") != 0)
            continue;
        std::istringstream glosses(rest.substr(4));
        bool first = true;
        for (std::string g; std::getline(glosses, g, '/'); first = false) {
            if (g.size() < 2 || !is_upper(g[0]))
                continue;
            bool word = true;
            for (size_t i = 1; i < g.size(); ++i)
                word = word && is_lower(g[i]);
            if (!word)
                continue;
            if (first)
                out.emplace(g, head);
            else
                later.emplace(g, head);
        }
    }
    for (const auto &[name, kana] : later)
        out.emplace(name, kana);
    return true;
}

bool write_file(const std::string &path, const std::string &text, std::string &err)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
    f.close();
    if (!f) {
        err = path + ": cannot write";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    CliArgs args;
    int r = cli_parse(usage, argc, argv, args);
    if (r != 1)
        return r == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    std::string paths[5];
    for (const CliGiven &g : args.given)
        paths[g.option] = g.value;
    for (const std::string &p : paths)
        if (p.empty())
            return cli_usage_error(usage, "every option is needed");
    if (!args.operands.empty())
        return cli_usage_error(usage, "no operands are taken");

    std::set<std::string> abbrevs;
    std::map<std::string, std::string> names;
    std::string err;
    if (!wordnet_abbreviations(paths[OPT_WORDNET], abbrevs, err) ||
        !edict_abbreviations(paths[OPT_EDICT], abbrevs, err) ||
        !given_names(paths[OPT_NAMES], names, err)) {
        cli_error(usage, err);
        return 1;
    }
    std::string jek =
        "# The cutter's abbreviations, written by zembrik-cutdict.\n%kind 1\n%revision 3\n\n";
    int n = 0;
    for (const std::string &a : abbrevs)
        jek += "entry " + a + "\n  s +NU\n  cp cutk_" + std::to_string(++n) + "\n\n";
    std::string jei =
        "# The cutter's given names, written by zembrik-cutdict.\n%kind 1\n%revision 3\n\n";
    n = 0;
    for (const auto &[name, kana] : names)
        jei += "entry " + name + "\n  s +NP\n  cp cuti_" + std::to_string(++n) +
               " AKO=111\n  g +CMN JORGSPL=" + kana + "\n\n";
    if (!write_file(paths[OPT_ABBREVS_OUT], jek, err) ||
        !write_file(paths[OPT_NAMES_OUT], jei, err)) {
        cli_error(usage, err);
        return 1;
    }
    std::fprintf(stderr, "zembrik-cutdict: %zu abbreviations, %zu given names\n", abbrevs.size(),
                 names.size());
    return 0;
}
