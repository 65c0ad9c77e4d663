// Reader of the rule language: a module of named condition sections, named
// action groups and rule trees (see docs/rules.md).
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "interpreter/slot_names.h"
#include "rule_source.h"

namespace {

enum TokKind { T_END, T_WORD, T_STRING, T_PUNCT };

struct Token {
    TokKind kind = T_END;
    std::string text;
    int line = 0;
};

// Names and values become Shift-JIS text at run time; one that Shift-JIS
// cannot hold is refused here rather than by the C++ compiler.
bool fits_shift_jis(const std::string& text)
{
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii) return true;
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return true;
    std::string in = text;
    char out[1024];
    char* ip = in.data();
    char* op = out;
    size_t il = in.size(), ol = sizeof out;
    bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
    iconv_close(cd);
    return ok;
}

constexpr int MAX_ARGS = 49;  // an instruction has fewer than 50 arguments
constexpr int MAX_CALL_SLOT = 99;

bool word_char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '*' || c == '@' || c == '=' || c == '+' || c == '-' || c == '\'' ||
           c == '&' || c == '%' || c == '?' || c == '~' || c == '/' || c >= 0x80;
}

class Parser {
public:
    Parser(const std::string& file, const std::string& text, SrcModule* m)
        : file_(file), text_(text), m_(m)
    {
        m_->file = file;
    }

    bool run()
    {
        tokenize();
        while (peek().kind != T_END && errors_ < 50) top_level();
        if (errors_ == 0) resolve();
        return errors_ == 0;
    }

private:
    const std::string& file_;
    const std::string& text_;
    SrcModule* m_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    int errors_ = 0;
    std::map<std::string, int> section_index_;
    std::map<std::string, int> action_index_;
    std::map<std::string, int> labels_;

    void error(int line, const std::string& msg)
    {
        std::fprintf(stderr, "%s:%d: %s\n", file_.c_str(), line, msg.c_str());
        ++errors_;
    }

    void tokenize()
    {
        int line = 1;
        size_t i = 0, n = text_.size();
        while (i < n) {
            unsigned char c = text_[i];
            if (c == '\n') {
                ++line;
                ++i;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '/' && i + 1 < n && text_[i + 1] == '/') {
                while (i < n && text_[i] != '\n') ++i;
            } else if (c == '"') {
                Token t{T_STRING, "", line};
                ++i;
                while (i < n && text_[i] != '"' && text_[i] != '\n') {
                    if (text_[i] == '\\' && i + 1 < n && text_[i + 1] != '\n') ++i;
                    t.text += text_[i++];
                }
                if (i >= n || text_[i] != '"') error(line, "unterminated string");
                else ++i;
                toks_.push_back(t);
            } else if (c == '-' && i + 1 < n && text_[i + 1] == '>') {
                toks_.push_back({T_PUNCT, "->", line});
                i += 2;
            } else if (word_char(c)) {
                Token t{T_WORD, "", line};
                while (i < n && word_char(text_[i]) &&
                       !(text_[i] == '-' && i + 1 < n && text_[i + 1] == '>') &&
                       !(text_[i] == '/' && i + 1 < n && text_[i + 1] == '/'))
                    t.text += text_[i++];
                toks_.push_back(t);
            } else if (std::string("{}(),;:|$#.").find(static_cast<char>(c)) != std::string::npos) {
                toks_.push_back({T_PUNCT, std::string(1, static_cast<char>(c)), line});
                ++i;
            } else {
                char buf[64];
                std::snprintf(buf, sizeof buf, "unexpected character '%c'", c);
                error(line, buf);
                ++i;
            }
        }
        toks_.push_back({T_END, "", line});
    }

    const Token& peek(int k = 0) const
    {
        size_t i = pos_ + k;
        return i < toks_.size() ? toks_[i] : toks_.back();
    }
    const Token& next()
    {
        const Token& t = peek();
        if (pos_ < toks_.size() - 1) ++pos_;
        return t;
    }
    bool is(const char* punct) const { return peek().kind == T_PUNCT && peek().text == punct; }
    bool is_word(const char* w) const { return peek().kind == T_WORD && peek().text == w; }

    bool expect(const char* punct, const char* what)
    {
        if (is(punct)) {
            next();
            return true;
        }
        error(peek().line, std::string("expected '") + punct + "' " + what + found());
        return false;
    }

    std::string found() const
    {
        const Token& t = peek();
        if (t.kind == T_END) return ", found the end of the file";
        return ", found '" + t.text + "'";
    }

    // A word or a quoted string.
    bool name(std::string* out, const char* what)
    {
        if (peek().kind == T_WORD || peek().kind == T_STRING) {
            int line = peek().line;
            *out = next().text;
            if (!fits_shift_jis(*out)) {
                error(line, "'" + *out + "' has characters that Shift-JIS cannot hold");
                return false;
            }
            return true;
        }
        error(peek().line, std::string("expected ") + what + found());
        return false;
    }

    // Skips to the next top-level keyword after an error.
    void recover()
    {
        int depth = 0;
        while (peek().kind != T_END) {
            if (is("{")) ++depth;
            if (is("}")) {
                if (--depth <= 0) {
                    next();
                    return;
                }
            }
            if (depth == 0 && (is_word("section") || is_word("action") || is_word("rule") ||
                               is_word("module")))
                return;
            next();
        }
    }

    void top_level()
    {
        int before = errors_;
        if (is_word("module")) {
            int line = next().line;
            if (!m_->name.empty()) error(line, "a second module line");
            std::string n;
            if (name(&n, "the module name")) {
                m_->name = n;
                m_->name_line = line;
            }
        } else if (is_word("section")) {
            next();
            group(&m_->sections, &section_index_, "section");
        } else if (is_word("action")) {
            next();
            group(&m_->actions, &action_index_, "action group");
        } else if (is_word("rule")) {
            int n = rule(-1);
            if (n >= 0) m_->top_nodes.push_back(n);
        } else {
            error(peek().line, "expected 'module', 'section', 'action' or 'rule'" + found());
            next();
        }
        if (errors_ != before) recover();
    }

    int group_ref(std::vector<SrcGroup>* list, std::map<std::string, int>* index,
                  const std::string& n, int line)
    {
        auto it = index->find(n);
        if (it != index->end()) return it->second;
        SrcGroup g;
        g.name = n;
        g.line = line;
        list->push_back(g);
        (*index)[n] = static_cast<int>(list->size()) - 1;
        return static_cast<int>(list->size()) - 1;
    }

    void group(std::vector<SrcGroup>* list, std::map<std::string, int>* index, const char* what)
    {
        int line = peek().line;
        std::string n;
        if (!name(&n, (std::string("the ") + what + " name").c_str())) return;
        int gi = group_ref(list, index, n, line);
        SrcGroup& g = (*list)[gi];
        if (g.defined) {
            error(line, std::string(what) + " '" + n + "' is defined twice (first on line " +
                            std::to_string(g.line) + ")");
            return;
        }
        g.defined = true;
        g.line = line;
        if (!expect("{", "to open the body")) return;
        std::vector<SrcInstr> instrs;
        while (!is("}") && peek().kind != T_END) {
            SrcInstr in;
            if (!instr(&in)) return;
            instrs.push_back(in);
        }
        if (!expect("}", "to close the body")) return;
        (*list)[gi].instrs = instrs;
    }

    bool instr(SrcInstr* in)
    {
        in->line = peek().line;
        if (is_word("not")) {
            next();
            in->negated = true;
        }
        if (is("@") || (peek().kind == T_WORD && peek().text[0] == '@')) {
            std::string t = next().text;
            std::string digits = t == "@" ? (peek().kind == T_WORD ? next().text : "") : t.substr(1);
            char* end = nullptr;
            long s = std::strtol(digits.c_str(), &end, 10);
            if (digits.empty() || *end != '\0') {
                error(in->line, "expected a slot number after '@'");
                return false;
            }
            if (s < 0 || s >= BUILTIN_SLOTS) {
                error(in->line, "slot " + digits + " is beyond the built-in table (0.." +
                                    std::to_string(BUILTIN_SLOTS - 1) + ")");
                return false;
            }
            in->slot = static_cast<int>(s);
        } else if (peek().kind == T_WORD) {
            std::string r = next().text;
            int s = builtin_slot_by_name(r.c_str());
            if (s < 0) {
                error(in->line, "unknown built-in routine '" + r + "'");
                return false;
            }
            in->slot = s;
        } else {
            error(in->line, "expected a built-in routine name or '@slot'" + found());
            return false;
        }
        if (!expect("(", "after the routine")) return false;
        bool outputs = false;
        while (!is(")")) {
            if (!in->args.empty() || outputs) {
                if (is(";") && !outputs) {
                    next();
                    outputs = true;
                    in->inputs = static_cast<int>(in->args.size());
                    if (is(")")) break;
                } else if (!expect(",", "between arguments")) {
                    return false;
                }
            } else if (is(";")) {
                next();
                outputs = true;
                in->inputs = 0;
                if (is(")")) break;
            }
            SrcArg a;
            if (!arg(&a)) return false;
            in->args.push_back(a);
        }
        next();
        if (!outputs) in->inputs = static_cast<int>(in->args.size());
        if (in->args.size() > MAX_ARGS) {
            error(in->line, "too many arguments (" + std::to_string(in->args.size()) +
                                "; at most " + std::to_string(MAX_ARGS) + ")");
            return false;
        }
        return true;
    }

    bool arg(SrcArg* a)
    {
        int line = peek().line;
        if (is("$")) {
            next();
            if (peek().kind != T_WORD) {
                error(line, "expected a register number after '$'" + found());
                return false;
            }
            std::string t = next().text;
            char* end = nullptr;
            long r = std::strtol(t.c_str(), &end, 10);
            if (t.empty() || *end != '\0' || r < 0 || r > 199 || r == 100) {
                error(line, "bad register '$" + t + "' (0..199, not 100)");
                return false;
            }
            a->reg = static_cast<int>(r);
            while (is(".")) {
                next();
                std::string p;
                if (!name(&p, "an attribute after '.'")) return false;
                a->path.push_back(p);
            }
            if (a->path.size() > 255) {
                error(line, "attribute path longer than 255");
                return false;
            }
            return true;
        }
        a->constant = true;
        if (is("#")) {
            next();
            if (!name(&a->attr, "the constant's attribute")) return false;
            if (!expect(".", "after the constant's attribute")) return false;
        } else if (is("{")) {
            a->bare = true;
        } else {
            error(line, "expected an argument: '$register', '#ATTR.{...}' or '{...}'" + found());
            return false;
        }
        if (!expect("{", "to open the constant's values")) return false;
        while (!is("}")) {
            if (!a->values.empty() && !expect(",", "between values")) return false;
            if (is("#")) {
                error(peek().line, "nested groups are not allowed in a rule constant");
                return false;
            }
            std::string v;
            if (!name(&v, "a value")) return false;
            a->values.push_back(v);
        }
        next();
        return true;
    }

    bool target(SrcTarget* t, const char* what)
    {
        if (is_word("module")) {
            next();
            t->module = true;
            return true;
        }
        return name(&t->label, what);
    }

    bool jump_targets(SrcTarget* entry, SrcTarget* start)
    {
        if (!target(entry, "a rule label or 'module'")) return false;
        if (is_word("from")) {
            next();
            return target(start, "a rule label or 'module' after 'from'");
        }
        *start = *entry;
        return true;
    }

    bool return_clause(SrcControl* c)
    {
        if (!is_word("return")) {
            error(peek().line, "a push or call needs a 'return resume' or 'return at ...'" + found());
            return false;
        }
        next();
        c->has_return = true;
        if (is_word("resume")) {
            next();
            c->return_mode = 3;
            return true;
        }
        if (is_word("at")) {
            next();
            c->return_mode = 4;
            return jump_targets(&c->return_entry, &c->return_start);
        }
        error(peek().line, "expected 'resume' or 'at' after 'return'" + found());
        return false;
    }

    bool control(SrcControl* c)
    {
        int line = peek().line;
        c->present = true;
        std::string w = peek().kind == T_WORD ? next().text : "";
        if (w == "restart") {
            c->mode = 0;
        } else if (w == "resume") {
            c->mode = 1;
        } else if (w == "jump") {
            c->mode = 2;
            return jump_targets(&c->entry, &c->start);
        } else if (w == "pop") {
            c->mode = 10;
        } else if (w == "push") {
            if (is_word("resume")) {
                next();
                c->mode = 3;
                return return_clause(c);
            }
            c->mode = 4;
            if (peek().kind == T_WORD && peek().text != "jump") {
                std::string t = next().text;
                char* end = nullptr;
                long v = std::strtol(t.c_str(), &end, 10);
                if (*end != '\0' || v < 4 || v > 9) {
                    error(line, "push mode '" + t + "' is not 4..9");
                    return false;
                }
                c->mode = static_cast<int>(v);
            }
            if (!is_word("jump")) {
                error(peek().line, "expected 'resume' or 'jump' after 'push'" + found());
                return false;
            }
            next();
            return jump_targets(&c->entry, &c->start) && return_clause(c);
        } else if (w == "call") {
            std::string t;
            if (peek().kind != T_WORD) {
                error(line, "expected a rule-set slot number after 'call'" + found());
                return false;
            }
            t = next().text;
            char* end = nullptr;
            long v = std::strtol(t.c_str(), &end, 10);
            if (t.empty() || *end != '\0' || v < 0 || v > MAX_CALL_SLOT) {
                error(line, "rule-set slot '" + t + "' is not 0.." + std::to_string(MAX_CALL_SLOT));
                return false;
            }
            c->mode = 11 + static_cast<int>(v);
            return return_clause(c);
        } else {
            error(line, "expected restart, resume, jump, push, pop or call after 'then'");
            return false;
        }
        return true;
    }

    int rule(int parent)
    {
        SrcNode node;
        node.line = next().line;  // 'rule'
        node.parent = parent;
        if (peek().kind == T_WORD && !is_word("else") && !is_word("then")) {
            node.label = next().text;
            auto it = labels_.find(node.label);
            if (it != labels_.end()) {
                error(node.line, "rule label '" + node.label + "' is used twice (first on line " +
                                     std::to_string(m_->nodes[it->second].line) + ")");
                return -1;
            }
        }
        if (is(":")) {
            next();
            do {
                SrcAlt alt;
                if (is_word("not")) {
                    next();
                    alt.negated = true;
                }
                if (!name(&alt.section, "a section name")) return -1;
                alt.index = group_ref(&m_->sections, &section_index_, alt.section, node.line);
                node.sections.push_back(alt);
            } while (is("|") && (next(), true));
        }
        if (is("->")) {
            next();
            do {
                std::string a;
                if (!name(&a, "an action group name")) return -1;
                node.action_index.push_back(group_ref(&m_->actions, &action_index_, a, node.line));
                node.actions.push_back(a);
            } while (is(",") && (next(), true));
        }
        if (is_word("else")) {
            next();
            if (!target(&node.else_target, "the else-jump target")) return -1;
        }
        if (is_word("then")) {
            next();
            if (!control(&node.control)) return -1;
        }
        int index = static_cast<int>(m_->nodes.size());
        if (!node.label.empty()) labels_[node.label] = index;
        m_->nodes.push_back(node);
        if (is(";")) {
            next();
            return index;
        }
        if (!expect("{", "or ';' after the rule")) return -1;
        while (is_word("rule")) {
            int child = rule(index);
            if (child < 0) return -1;
            m_->nodes[index].children.push_back(child);
        }
        if (!expect("}", "to close the rule's children")) return -1;
        if (m_->nodes[index].children.empty())
            error(m_->nodes[index].line, "a rule with braces needs at least one child rule");
        return index;
    }

    bool resolve_target(SrcTarget* t, int line)
    {
        if (!t->set() || t->module) return true;
        auto it = labels_.find(t->label);
        if (it == labels_.end()) {
            error(line, "no rule is labelled '" + t->label + "'");
            return false;
        }
        t->node = it->second;
        return true;
    }

    bool is_ancestor(int anc, int n) const
    {
        for (; n >= 0; n = m_->nodes[n].parent)
            if (n == anc) return true;
        return false;
    }

    void check_start(const SrcTarget& entry, const SrcTarget& start, int line)
    {
        if (start.module || entry.module) {
            if (entry.module && !start.module)
                error(line, "a jump to 'module' must start from 'module'");
            return;
        }
        if (entry.node >= 0 && start.node >= 0 && !is_ancestor(start.node, entry.node))
            error(line, "'" + start.label + "' is not '" + entry.label + "' or one of its ancestors");
    }

    void resolve()
    {
        if (m_->name.empty()) error(1, "the module line 'module \"NAME.X\"' is missing");
        for (const SrcGroup& g : m_->sections)
            if (!g.defined) error(g.line, "section '" + g.name + "' is not defined");
        for (const SrcGroup& g : m_->actions)
            if (!g.defined) error(g.line, "action group '" + g.name + "' is not defined");
        if (m_->top_nodes.empty()) error(1, "the module has no rule");
        for (SrcNode& n : m_->nodes) {
            resolve_target(&n.else_target, n.line);
            SrcControl& c = n.control;
            if (resolve_target(&c.entry, n.line) && resolve_target(&c.start, n.line))
                check_start(c.entry, c.start, n.line);
            if (resolve_target(&c.return_entry, n.line) && resolve_target(&c.return_start, n.line))
                check_start(c.return_entry, c.return_start, n.line);
        }
    }
};

}  // namespace

bool parse_rule_source(const std::string& file, const std::string& text, SrcModule* out)
{
    Parser p(file, text, out);
    return p.run();
}
