// zembrik-formgen: compiles the word-form sources of data/wordforms (irregular
// form tables and paradigms, UTF-8 text) and the connection-code registry into
// one C++ source of constant tables (layout in lexicon/forms/form_tables.h).
//
// usage: zembrik-formgen REGISTRY ESUBINFL JSUBINFL EPARADIGM JPARADIGM OUT.cpp
//
// Source statements, one a line ("#" starts a comment line):
//   class ID POS CLASSES        POS and CLASSES "-" for any
//   form NAME DESCRIPTION PAIRS one of the class's forms; PAIRS "-" or R=L,...
//   value NAME                  the two trailing values ("-" for an empty name)
//   word WORD ID TEXT... | V1 V2   (tables) one entry; TEXT may end [R=L,...]
//   row POS CLASSES ID          (paradigms) a row using class ID's forms
//   rule COND END... | V1 V2    (paradigms) COND "*" for any; END is old>new
//                               or @N; in COND, C is a consonant, V a vowel
// A token "" stands for the empty text.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli/cli_options.h"

namespace {

struct Failure {
    std::string text;
};

[[noreturn]] void fail_at(const std::string &file, int line, const std::string &what)
{
    throw Failure{file + ":" + std::to_string(line) + ": " + what};
}

std::string convert(const std::string &text, const char *to, const std::string &file, int line)
{
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == (iconv_t)-1)
        fail_at(file, line, std::string("no conversion to ") + to);
    std::string out(text.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(text.data());
    size_t in_left = text.size();
    char *o = out.data();
    size_t out_left = out.size();
    size_t r = iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    if (r == (size_t)-1)
        fail_at(file, line, "text \"" + text + "\" has no " + to + " form");
    out.resize(out.size() - out_left);
    return out;
}

struct Registry {
    std::map<std::string, int> left, right;
};

int code_of(const std::map<std::string, int> &side, const std::string &name,
            const std::string &file, int line)
{
    if (!name.empty() &&
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int n = std::atoi(name.c_str());
        if (n < 0 || n > 255)
            fail_at(file, line, "connection code " + name + " out of range");
        return n;
    }
    auto it = side.find(name);
    if (it == side.end())
        fail_at(file, line, "unknown connection code \"" + name + "\"");
    return it->second;
}

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// "R=L,R=L" -> 32-bit values, high half the left code, low half the right.
std::vector<uint32_t> parse_pairs(const Registry &reg, const std::string &text,
                                  const std::string &file, int line)
{
    std::vector<uint32_t> out;
    if (text == "-" || text.empty())
        return out;
    for (const std::string &p : split(text, ',')) {
        size_t eq = p.find('=');
        if (eq == std::string::npos)
            fail_at(file, line, "pair \"" + p + "\" lacks \"=\"");
        int r = code_of(reg.right, p.substr(0, eq), file, line);
        int l = code_of(reg.left, p.substr(eq + 1), file, line);
        out.push_back((static_cast<uint32_t>(l) << 16) | static_cast<uint32_t>(r));
    }
    return out;
}

void read_lines(const std::string &path, std::vector<std::pair<int, std::vector<std::string>>> &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure{path + ": cannot open"};
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        ++no;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream ss(line);
        std::vector<std::string> toks;
        std::string t;
        while (ss >> t)
            toks.push_back(t == "\"\"" ? std::string() : t);
        if (toks.empty() || (!toks[0].empty() && toks[0][0] == '#'))
            continue;
        out.push_back({no, toks});
    }
}

Registry read_registry(const std::string &path)
{
    Registry reg;
    std::vector<std::pair<int, std::vector<std::string>>> lines;
    read_lines(path, lines);
    for (auto &[no, t] : lines) {
        if (t.size() < 3 || (t[0] != "L" && t[0] != "R"))
            fail_at(path, no, "expected \"L|R number NAME\"");
        int n = std::atoi(t[1].c_str());
        if (n < 1 || n > 255)
            fail_at(path, no, "code number out of range");
        auto &side = t[0] == "L" ? reg.left : reg.right;
        if (side.count(t[2]))
            fail_at(path, no, "code name \"" + t[2] + "\" given twice");
        for (auto &[name, num] : side)
            if (num == n)
                fail_at(path, no, "code number " + t[1] + " given twice (" + name + ")");
        side[t[2]] = n;
    }
    return reg;
}

struct FormDef {
    std::string name, desc;
    std::vector<uint32_t> pairs;
};

struct ClassDef {
    std::string pos, classes;
    std::vector<FormDef> forms;       // first n - 2
    std::vector<std::string> values;  // last 2 names
    int index = 0;
};

struct Compiled {
    std::vector<std::string> bytes;  // byte blobs, emitted as arrays
    std::string cpp;
};

// Sorts a comma list as the lookups do (selection sort, shorter-prefix ties
// keep their order).
std::string sort_list(const std::string &text)
{
    if (text.find(',') == std::string::npos)
        return text;
    std::vector<std::string> items = split(text, ',');
    std::vector<std::string> out;
    while (!items.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < items.size(); ++i) {
            size_t n = std::min(items[i].size(), items[best].size());
            if (std::memcmp(items[i].data(), items[best].data(), n) < 0)
                best = i;
        }
        out.push_back(items[best]);
        items.erase(items.begin() + static_cast<long>(best));
    }
    std::string r;
    for (size_t i = 0; i < out.size(); ++i)
        r += (i ? "," : "") + out[i];
    return r;
}

std::string blob_literal(const std::string &b)
{
    std::string s = "{";
    char buf[8];
    for (size_t i = 0; i < b.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%u", i ? "," : "", static_cast<unsigned char>(b[i]));
        s += buf;
        if (i % 24 == 23)
            s += "\n ";
    }
    return s + "}";
}

std::string c_string(const std::string &b)
{
    std::string s = "\"";
    char buf[8];
    for (unsigned char c : b) {
        std::snprintf(buf, sizeof buf, "\\x%02x", c);
        s += buf;
    }
    return s + "\"";
}

void put_pairs(std::string &b, const std::vector<uint32_t> &pairs)
{
    for (uint32_t v : pairs) {
        b += static_cast<char>(v >> 24);
        b += static_cast<char>(v >> 16);
        b += static_cast<char>(v >> 8);
        b += static_cast<char>(v);
    }
    b += '\xFF';
    b += '\xFF';
}

class Compiler {
  public:
    Compiler(const Registry &reg, bool japanese) : reg_(reg), japanese_(japanese) {}

    std::string sjis(const std::string &t, const std::string &file, int line)
    {
        return convert(t, "CP932", file, line);
    }

    // Handles class/form/value; returns false for other statements.
    bool class_statement(const std::string &file, int no, const std::vector<std::string> &t)
    {
        if (t[0] == "class") {
            if (t.size() != 4)
                fail_at(file, no, "expected \"class ID POS CLASSES\"");
            if (classes_.count(t[1]))
                fail_at(file, no, "class " + t[1] + " defined twice");
            ClassDef c;
            c.pos = t[2] == "-" ? "" : t[2];
            c.classes = t[3] == "-" ? "" : sort_list(t[3]);
            c.index = static_cast<int>(order_.size());
            classes_[t[1]] = c;
            order_.push_back(t[1]);
            current_ = t[1];
            return true;
        }
        if (t[0] == "form" || t[0] == "value") {
            if (current_.empty())
                fail_at(file, no, t[0] + " outside a class");
            ClassDef &c = classes_[current_];
            if (t[0] == "form") {
                if (t.size() != 4)
                    fail_at(file, no, "expected \"form NAME DESCRIPTION PAIRS\"");
                if (!c.values.empty())
                    fail_at(file, no, "form after the values");
                c.forms.push_back({t[1] == "-" ? "" : t[1], convert(t[2], "EUC-JP", file, no),
                                   parse_pairs(reg_, t[3], file, no)});
            } else {
                if (t.size() != 2 || c.values.size() == 2)
                    fail_at(file, no, "a class has exactly two values, each \"value NAME\"");
                c.values.push_back(t[1] == "-" ? "" : t[1]);
            }
            return true;
        }
        return false;
    }

    const ClassDef &class_named(const std::string &file, int no, const std::string &id)
    {
        auto it = classes_.find(id);
        if (it == classes_.end())
            fail_at(file, no, "unknown class " + id);
        if (it->second.values.size() != 2)
            fail_at(file, no, "class " + id + " lacks its two values");
        return it->second;
    }

    // Splits "TEXT... | V1 V2" into texts and values.
    void texts_and_values(const std::string &file, int no, const std::vector<std::string> &t,
                          size_t from, size_t forms, std::vector<std::string> &texts,
                          std::vector<std::string> &values)
    {
        size_t bar = from;
        while (bar < t.size() && t[bar] != "|")
            ++bar;
        if (bar == t.size() || t.size() - bar - 1 != 2)
            fail_at(file, no, "expected \"| V1 V2\" after the forms");
        texts.assign(t.begin() + static_cast<long>(from), t.begin() + static_cast<long>(bar));
        values.assign(t.begin() + static_cast<long>(bar) + 1, t.end());
        if (texts.size() != forms)
            fail_at(file, no,
                    "expected " + std::to_string(forms) + " forms, found " +
                        std::to_string(texts.size()));
    }

    std::string form_list(const ClassDef &c)
    {
        std::string b;
        b += static_cast<char>(c.forms.size() + 2);
        for (const FormDef &f : c.forms) {
            b += f.name + '\0';
            b += f.desc + '\0';
        }
        for (const std::string &v : c.values)
            b += v + '\0';
        return b;
    }

    void word_statement(const std::string &file, int no, const std::vector<std::string> &t)
    {
        if (t.size() < 3)
            fail_at(file, no, "expected \"word WORD CLASS TEXT... | V1 V2\"");
        const ClassDef &c = class_named(file, no, t[2]);
        std::vector<std::string> texts, values;
        texts_and_values(file, no, t, 3, c.forms.size(), texts, values);
        std::string b = sjis(t[1], file, no) + '\0';
        for (size_t i = 0; i < texts.size(); ++i) {
            std::string text = texts[i];
            std::vector<uint32_t> pairs = c.forms[i].pairs;
            size_t open = text.find('[');
            if (open != std::string::npos && text.back() == ']') {
                pairs = parse_pairs(reg_, text.substr(open + 1, text.size() - open - 2), file, no);
                text = text.substr(0, open);
            }
            b += sjis(text, file, no) + '\0';
            put_pairs(b, pairs);
        }
        for (const std::string &v : values)
            b += sjis(v, file, no) + '\0';
        entries_.push_back({sjis(t[1], file, no), b, t[2]});
    }

    void row_statement(const std::string &file, int no, const std::vector<std::string> &t)
    {
        if (t.size() != 4)
            fail_at(file, no, "expected \"row POS CLASSES CLASS\"");
        class_named(file, no, t[3]);
        close_row();
        rows_.push_back({t[1] == "-" ? "" : t[1], t[2] == "-" ? "" : sort_list(t[2]), t[3],
                         static_cast<int>(rules_.size()), 0});
    }

    std::string condition(const std::string &file, int no, const std::string &text)
    {
        if (text == "*")
            return "";
        std::string s;
        if (japanese_) {
            s = sjis(text, file, no);
        } else {
            for (char ch : text)
                s += ch == 'C' ? '\x0C' : ch == 'V' ? '\x0D' : ch;
        }
        std::reverse(s.begin(), s.end());
        return s;
    }

    void rule_statement(const std::string &file, int no, const std::vector<std::string> &t)
    {
        if (rows_.empty())
            fail_at(file, no, "rule before the first row");
        if (t.size() < 2)
            fail_at(file, no, "expected \"rule COND END... | V1 V2\"");
        const ClassDef &c = class_named(file, no, rows_.back().cls_id);
        std::vector<std::string> ends, values;
        texts_and_values(file, no, t, 2, c.forms.size(), ends, values);
        std::string b;
        for (size_t i = 0; i < ends.size(); ++i) {
            const std::string &e = ends[i];
            if (e == "@N") {
                b += std::string("@N") + '\0' + '\0';
            } else {
                size_t gt = e.find('>');
                if (gt == std::string::npos)
                    fail_at(file, no, "ending \"" + e + "\" is not old>new or @N");
                b += sjis(e.substr(0, gt), file, no) + '\0';
                b += sjis(e.substr(gt + 1), file, no) + '\0';
            }
            put_pairs(b, c.forms[i].pairs);
        }
        for (const std::string &v : values)
            b += sjis(v, file, no) + '\0';
        rules_.push_back({b, condition(file, no, t[1])});
    }

    void close_row()
    {
        if (!rows_.empty())
            rows_.back().end = static_cast<int>(rules_.size());
    }

    void compile_file(const std::string &path, bool paradigm)
    {
        std::vector<std::pair<int, std::vector<std::string>>> lines;
        read_lines(path, lines);
        for (auto &[no, t] : lines) {
            if (class_statement(path, no, t))
                continue;
            if (!paradigm && t[0] == "word")
                word_statement(path, no, t);
            else if (paradigm && t[0] == "row")
                row_statement(path, no, t);
            else if (paradigm && t[0] == "rule")
                rule_statement(path, no, t);
            else
                fail_at(path, no, "unknown statement \"" + t[0] + "\"");
        }
        close_row();
    }

    // The form list of every class, and with table the class table that
    // word entries point into (a paradigm's rows name the form lists
    // themselves, so it has none: an unused table is a warning under clang).
    std::string emit_classes(const std::string &prefix, bool table = true)
    {
        std::string s;
        for (const std::string &id : order_) {
            const ClassDef &c = classes_[id];
            s += "static const unsigned char " + prefix + "_forms" + std::to_string(c.index) +
                 "[] = " + blob_literal(form_list(c)) + ";\n";
        }
        if (!table)
            return s;
        s += "static const SubinflClass " + prefix + "_classes[] = {\n";
        for (const std::string &id : order_) {
            const ClassDef &c = classes_[id];
            s += "    {" + c_string(c.pos) + ", " + c_string(c.classes) + ", " + prefix + "_forms" +
                 std::to_string(c.index) + "},\n";
        }
        if (order_.empty())
            s += "    {\"\", \"\", nullptr},\n";
        return s + "};\n";
    }

    std::string emit_table(const std::string &prefix, const std::string &table)
    {
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry &a, const Entry &b) {
            return std::memcmp(a.word.c_str(), b.word.c_str(),
                               std::min(a.word.size(), b.word.size()) + 1) < 0;
        });
        std::string s = emit_classes(prefix);
        for (size_t i = 0; i < entries_.size(); ++i)
            s += "static const unsigned char " + prefix + "_w" + std::to_string(i) +
                 "[] = " + blob_literal(entries_[i].data) + ";\n";
        s += "static const unsigned char " + prefix + "_wend[] = {0xF0, 0};\n";
        s += "static const SubinflEntry " + prefix + "_entries[] = {\n";
        for (size_t i = 0; i < entries_.size(); ++i)
            s += "    {" + prefix + "_w" + std::to_string(i) + ", &" + prefix + "_classes[" +
                 std::to_string(classes_[entries_[i].cls].index) + "]},\n";
        s += "    {" + prefix + "_wend, &" + prefix + "_classes[0]},\n};\n";
        s += "const SubinflTable " + table + " = {" + std::to_string(entries_.size() + 1) + ", " +
             prefix + "_entries};\n\n";
        return s;
    }

    std::string emit_paradigm(const std::string &prefix, const std::string &table)
    {
        std::string s = emit_classes(prefix, false);
        for (size_t i = 0; i < rules_.size(); ++i)
            s += "static const unsigned char " + prefix + "_e" + std::to_string(i) +
                 "[] = " + blob_literal(rules_[i].endings) + ";\n";
        s += "static const SuffixRule " + prefix + "_rules[] = {\n";
        for (size_t i = 0; i < rules_.size(); ++i)
            s += "    {" + prefix + "_e" + std::to_string(i) +
                 ", reinterpret_cast<const unsigned char *>(" + c_string(rules_[i].condition) +
                 ")},\n";
        if (rules_.empty())
            s += "    {nullptr, nullptr},\n";
        s += "};\nstatic const ParadigmRow " + prefix + "_rows[] = {\n";
        for (const Row &r : rows_)
            s += "    {" + c_string(r.pos) + ", " + c_string(r.cls) + ", " + prefix + "_forms" +
                 std::to_string(classes_[r.cls_id].index) + ", " + std::to_string(r.first) + ", " +
                 std::to_string(r.end) + "},\n";
        if (rows_.empty())
            s += "    {\"\", \"\", nullptr, 0, 0},\n";
        s += "};\nconst ParadigmTable " + table + " = {" + std::to_string(rows_.size()) + ", " +
             prefix + "_rows, " + std::to_string(rules_.size()) + ", " + prefix + "_rules};\n\n";
        return s;
    }

  private:
    struct Entry {
        std::string word, data, cls;
    };
    struct Row {
        std::string pos, cls, cls_id;
        int first, end;
    };
    struct Rule {
        std::string endings, condition;
    };
    const Registry &reg_;
    bool japanese_;
    std::map<std::string, ClassDef> classes_;
    std::vector<std::string> order_;
    std::string current_;
    std::vector<Entry> entries_;
    std::vector<Row> rows_;
    std::vector<Rule> rules_;
};

}  // namespace

const CliUsage usage = {
    "zembrik-formgen",
    "REGISTRY ESUBINFL JSUBINFL EPARADIGM JPARADIGM OUT.cpp",
    "Compiles the word-form sources (data/wordforms) into the form tables' C++.",
    {},
    nullptr,
};

int main(int argc, char **argv)
{
    CliArgs args;
    if (int status = cli_parse_operands(usage, argc, argv, args, 6); status >= 0)
        return status;
    argv = const_cast<char **>(args.operands.data()) - 1;
    try {
        Registry reg = read_registry(argv[1]);
        std::string out = "// Generated by zembrik-formgen from data/wordforms; do not edit.\n"
                          "#include \"lexicon/forms/form_tables.h\"\n\n";
        Compiler es(reg, false), js(reg, true), ep(reg, false), jp(reg, true);
        es.compile_file(argv[2], false);
        js.compile_file(argv[3], false);
        ep.compile_file(argv[4], true);
        jp.compile_file(argv[5], true);
        out += es.emit_table("es", "esubinfl_table");
        out += js.emit_table("js", "jsubinfl_table");
        out += ep.emit_paradigm("ep", "eparadigm_table");
        out += jp.emit_paradigm("jp", "jparadigm_table");
        std::string tmp = std::string(argv[6]) + ".tmp";
        std::ofstream f(tmp, std::ios::binary);
        f << out;
        f.close();
        if (!f || std::rename(tmp.c_str(), argv[6]) != 0) {
            std::fprintf(stderr, "%s: cannot write\n", argv[6]);
            std::remove(tmp.c_str());
            return 1;
        }
    } catch (const Failure &e) {
        std::fprintf(stderr, "zembrik-formgen: %s\n", e.text.c_str());
        return 1;
    }
    return 0;
}
