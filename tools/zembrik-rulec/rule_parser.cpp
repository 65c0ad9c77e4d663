// Reader of the rule language: a module of named condition sections, named
// action groups and rule trees (see docs/rules.md), from one source file or
// from the files of a module folder read as one text.
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "interpreter/slot_names.h"
#include "rule_source.h"

namespace {

// Turns the text of the sources into a SrcModule in passes that depend on their order: all files
// become one token list, a recursive descent parser reads the top-level items, resolve ties names
// to indexes, and renumber applies an order list. Names may be used before they are defined: a
// reference to a section or action group makes an empty entry that its definition fills, while
// labels and variables stay text until resolve. Errors are printed and counted, and resolve and
// renumber run only while the count is zero. The module's tables refer to each other by index, so
// a pass that reorders one also rewrites the indexes into it.
enum TokKind { T_END, T_WORD, T_STRING, T_PUNCT };

// A place in the sources: the file's index times LOC_FILE plus the line.
constexpr int LOC_FILE = 1 << 20;

struct Token {
    TokKind kind = T_END;
    // For a string this is the content without quotes and escapes. Only the kind then tells it
    // from a bare word, which is why a quoted "rule" is not taken for the keyword.
    std::string text;
    int line = 0;  // a place (LOC_FILE)
};

// Names and values become Shift-JIS text at run time; one that Shift-JIS
// cannot hold is refused here rather than by the C++ compiler.
bool fits_shift_jis(const std::string &text)
{
    bool ascii = true;
    for (unsigned char c : text)
        ascii = ascii && c < 0x80;
    if (ascii)
        return true;
    iconv_t cd = iconv_open("CP932", "UTF-8");
    // Without a converter nothing can be judged, so the name is let through.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return true;
    std::string in = text;
    char out[1024];
    char *ip = in.data();
    char *op = out;
    size_t il = in.size(), ol = sizeof out;
    // iconv returns -1 for a character it cannot convert or for broken UTF-8; any other return is
    // a success once the whole input is used up.
    bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
    iconv_close(cd);
    return ok;
}

constexpr int MAX_ARGS = 49;  // an instruction has fewer than 50 arguments
constexpr int MAX_CALL_SLOT = 99;

// Bytes from 0x80 up let UTF-8 names stand without quotes. '-' and '/' belong to words too, so
// tokenize has to look for "->" and "//" inside a word itself.
bool word_char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '*' || c == '@' || c == '=' || c == '+' || c == '-' || c == '\'' || c == '&' ||
           c == '%' || c == '?' || c == '~' || c == '/' || c >= 0x80;
}

// Keeps a reference to the files and a pointer to the module, so both must outlive it. Its tables
// only grow, so one object serves one run.
class Parser {
  public:
    Parser(const std::vector<SrcFile> &files, SrcModule *m) : files_(files), m_(m) {}

    bool run()
    {
        for (size_t f = 0; f < files_.size(); ++f)
            tokenize(static_cast<int>(f));
        // The end token takes the place of the last real one, so an error at the end still names a
        // file and line. peek and next rely on this token being there.
        toks_.push_back({T_END, "", toks_.empty() ? 1 : toks_.back().line});
        // Tokenizer errors do not stop the parsing, so one run reports both kinds; at 50 errors
        // the loop gives up.
        while (peek().kind != T_END && errors_ < 50)
            top_level();
        if (errors_ == 0)
            resolve();
        // Comes after resolve because it rewrites the node numbers that resolve has put into the
        // jump targets.
        if (errors_ == 0)
            renumber();
        return errors_ == 0;
    }

  private:
    const std::vector<SrcFile> &files_;
    SrcModule *m_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    int errors_ = 0;
    // Indexes in order of first mention. order_groups moves the groups without updating these two
    // maps, so they hold only until then.
    std::map<std::string, int> section_index_;
    std::map<std::string, int> action_index_;
    // Node indexes as the rules were read; renumber looks labels up here but leaves the map with
    // the old numbers.
    std::map<std::string, int> labels_;
    std::map<std::string, int> var_regs_;  // declared variable names
    std::map<std::string, int> var_lines_;
    std::vector<std::pair<std::string, int>> order_;  // the order list's labels
    // 0 means no order list, which no real place can equal, as lines count from 1.
    int order_line_ = 0;
    int defined_ = 0;  // sections and groups defined so far

    std::string where(int loc) const
    {
        return files_[loc / LOC_FILE].path + ":" + std::to_string(loc % LOC_FILE);
    }

    // "on line N" within the file of `here`, else "at FILE:N".
    std::string other_place(int loc, int here) const
    {
        if (loc / LOC_FILE == here / LOC_FILE)
            return "on line " + std::to_string(loc % LOC_FILE);
        return "at " + where(loc);
    }

    // Only prints and counts. The caller must still return, and top_level sees the new count and
    // skips ahead.
    void error(int loc, const std::string &msg)
    {
        std::fprintf(stderr, "%s: %s\n", where(loc).c_str(), msg.c_str());
        ++errors_;
    }

    void tokenize(int file)
    {
        const std::string &text_ = files_[file].text;
        int line = file * LOC_FILE + 1;
        size_t i = 0, n = text_.size();
        while (i < n) {
            unsigned char c = text_[i];
            if (c == '\n') {
                ++line;
                ++i;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '/' && i + 1 < n && text_[i + 1] == '/') {
                // Stops at the newline without taking it, so that the branch above counts the
                // line.
                while (i < n && text_[i] != '\n')
                    ++i;
            } else if (c == '"') {
                Token t{T_STRING, "", line};
                ++i;
                while (i < n && text_[i] != '"' && text_[i] != '\n') {
                    // Drops the backslash and takes the next character as it is: \" gives a quote,
                    // and \n gives the letter n. A string cannot run over the end of its line,
                    // even after a backslash.
                    if (text_[i] == '\\' && i + 1 < n && text_[i + 1] != '\n')
                        ++i;
                    t.text += text_[i++];
                }
                if (i >= n || text_[i] != '"')
                    error(line, "unterminated string");
                else
                    ++i;
                // An unterminated string is still passed on as a token, so the parser does not
                // report a missing name on top of it.
                toks_.push_back(t);
            } else if (c == '-' && i + 1 < n && text_[i + 1] == '>') {
                // Tested before word_char, which would accept the '-' and start a word with it.
                toks_.push_back({T_PUNCT, "->", line});
                i += 2;
            } else if (word_char(c)) {
                Token t{T_WORD, "", line};
                // A word ends before an arrow or a comment: "a->b" gives "a", "->" and "b", while
                // "a-b" and "a/b" stay whole.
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
    }

    const Token &peek(int k = 0) const
    {
        size_t i = pos_ + k;
        return i < toks_.size() ? toks_[i] : toks_.back();
    }
    const Token &next()
    {
        const Token &t = peek();
        // The position stops at the end token, so reading on at the end gives T_END again and
        // loops that test for it finish. The returned reference stays valid because the token list
        // no longer changes during parsing.
        if (pos_ < toks_.size() - 1)
            ++pos_;
        return t;
    }
    bool is(const char *punct) const { return peek().kind == T_PUNCT && peek().text == punct; }
    bool is_word(const char *w) const { return peek().kind == T_WORD && peek().text == w; }

    // Takes the token only when it matches; otherwise it stays, for the message and for recover to
    // look at.
    bool expect(const char *punct, const char *what)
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
        const Token &t = peek();
        if (t.kind == T_END)
            return ", found the end of the file";
        return ", found '" + t.text + "'";
    }

    // A word or a quoted string.
    bool name(std::string *out, const char *what)
    {
        // Keywords pass as names here, so a caller to whom a word such as 'not' or 'module' means
        // something else must test for it first.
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
            if (is("{"))
                ++depth;
            if (is("}")) {
                // After an error inside a body the opening brace is already behind, so the first
                // unmatched '}' takes depth to -1 and ends the skip. After an error before the
                // body, its own '{' raises depth to 1 and the matching '}' brings it back to 0.
                if (--depth <= 0) {
                    next();
                    return;
                }
            }
            if (depth == 0 &&
                (is_word("section") || is_word("action") || is_word("rule") || is_word("module")))
                return;
            next();
        }
    }

    void top_level()
    {
        int before = errors_;
        if (is_word("module")) {
            int line = next().line;
            if (!m_->name.empty())
                error(line, "a second module line");
            std::string n;
            if (name(&n, "the module name")) {
                m_->name = n;
                m_->name_file = files_[line / LOC_FILE].path;
                m_->name_line = line % LOC_FILE;
            }
        } else if (is_word("section")) {
            next();
            group(&m_->sections, &section_index_, "section");
        } else if (is_word("action")) {
            next();
            group(&m_->actions, &action_index_, "action group");
        } else if (is_word("rule")) {
            int n = rule(-1);
            // A negative index means the rule failed and was reported. The order of this list is
            // the order in which the top rules are tried, unless an order list replaces it.
            if (n >= 0)
                m_->top_nodes.push_back(n);
        } else if (is_word("var")) {
            next();
            variable();
        } else if (is_word("order")) {
            next();
            order();
        } else {
            error(peek().line,
                  "expected 'module', 'section', 'action', 'rule', 'var' or 'order'" + found());
            next();
        }
        // Comparing counts catches an error from any callee, which is why group, variable and
        // order can return nothing.
        if (errors_ != before)
            recover();
    }

    // Serves references and definitions alike. An unknown name gets an empty entry whose line is
    // that of its first mention, which resolve uses if no definition follows. Adding an entry can
    // move the list, so references into it do not survive this call.
    int group_ref(std::vector<SrcGroup> *list, std::map<std::string, int> *index,
                  const std::string &n, int line)
    {
        auto it = index->find(n);
        if (it != index->end())
            return it->second;
        SrcGroup g;
        g.name = n;
        g.line = line;
        list->push_back(g);
        (*index)[n] = static_cast<int>(list->size()) - 1;
        return static_cast<int>(list->size()) - 1;
    }

    void group(std::vector<SrcGroup> *list, std::map<std::string, int> *index, const char *what)
    {
        int line = peek().line;
        std::string n;
        if (!name(&n, (std::string("the ") + what + " name").c_str()))
            return;
        int gi = group_ref(list, index, n, line);
        SrcGroup &g = (*list)[gi];
        if (g.defined) {
            error(line, std::string(what) + " '" + n + "' is defined twice (first " +
                            other_place(g.line, line) + ")");
            return;
        }
        g.defined = true;
        // Replaces the line of the first mention, so a later "defined twice" message points to the
        // definition.
        g.line = line;
        // Sections and action groups share one counter. order_groups compares only within a list,
        // so the gaps this leaves do no harm.
        g.order = defined_++;
        if (!expect("{", "to open the body"))
            return;
        std::vector<SrcInstr> instrs;
        while (!is("}") && peek().kind != T_END) {
            SrcInstr in;
            if (!instr(&in))
                return;
            instrs.push_back(in);
        }
        if (!expect("}", "to close the body"))
            return;
        (*list)[gi].instrs = instrs;
    }

    bool instr(SrcInstr *in)
    {
        in->line = peek().line;
        if (is_word("not")) {
            next();
            in->negated = true;
        }
        if (is("@") || (peek().kind == T_WORD && peek().text[0] == '@')) {
            std::string t = next().text;
            // '@' is a word character, so "@12" arrives as one word; "@ 12" arrives as two and is
            // accepted as well.
            std::string digits =
                t == "@" ? (peek().kind == T_WORD ? next().text : "") : t.substr(1);
            char *end = nullptr;
            long s = std::strtol(digits.c_str(), &end, 10);
            if (digits.empty() || *end != '\0') {
                error(in->line, "expected a slot number after '@'");
                return false;
            }
            // strtol saturates on a number too large for it, so an overflow is caught by this
            // range test.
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
        if (!expect("(", "after the routine"))
            return false;
        // A single ';' parts inputs from outputs, and inputs holds how many arguments stand before
        // it: ($1, $2; $3) has 3 arguments and 2 inputs, (; $1) has 0 inputs, and ($1) without ';'
        // has 1. A second ';' fails as a missing comma.
        bool outputs = false;
        while (!is(")")) {
            if (!in->args.empty() || outputs) {
                if (is(";") && !outputs) {
                    next();
                    outputs = true;
                    in->inputs = static_cast<int>(in->args.size());
                    if (is(")"))
                        break;
                } else if (!expect(",", "between arguments")) {
                    return false;
                }
            } else if (is(";")) {
                next();
                outputs = true;
                in->inputs = 0;
                if (is(")"))
                    break;
            }
            SrcArg a;
            if (!arg(&a))
                return false;
            in->args.push_back(a);
        }
        next();
        if (!outputs)
            in->inputs = static_cast<int>(in->args.size());
        if (in->args.size() > MAX_ARGS) {
            error(in->line, "too many arguments (" + std::to_string(in->args.size()) +
                                "; at most " + std::to_string(MAX_ARGS) + ")");
            return false;
        }
        return true;
    }

    bool arg(SrcArg *a)
    {
        int line = peek().line;
        if (is("$")) {
            next();
            if (peek().kind != T_WORD) {
                error(line, "expected a register number or name after '$'" + found());
                return false;
            }
            std::string t = next().text;
            // Set only around this call, and it tells register_number that a name is allowed here.
            // It points into the caller's argument, so it is cleared before anything else can
            // follow it.
            reg_name_ = &a->reg_name;
            a->reg_line = line;
            bool ok = register_number(t, line, &a->reg);
            reg_name_ = nullptr;
            if (!ok)
                return false;
            while (is(".")) {
                next();
                std::string p;
                if (!name(&p, "an attribute after '.'"))
                    return false;
                a->path.push_back(p);
            }
            // The image writer stores the path's length in one byte.
            if (a->path.size() > 255) {
                error(line, "attribute path longer than 255");
                return false;
            }
            return true;
        }
        a->constant = true;
        if (is("#")) {
            next();
            if (!name(&a->attr, "the constant's attribute"))
                return false;
            if (!expect(".", "after the constant's attribute"))
                return false;
        } else if (is("{")) {
            // The '{' is left unread, as the expect below takes it for both forms. A bare constant
            // has no attribute, which the writer stores as -1.
            a->bare = true;
        } else {
            error(line, "expected an argument: '$register', '#ATTR.{...}' or '{...}'" + found());
            return false;
        }
        if (!expect("{", "to open the constant's values"))
            return false;
        // Empty braces give a constant with no values. A comma before the closing brace is
        // refused, since name then finds no value.
        while (!is("}")) {
            if (!a->values.empty() && !expect(",", "between values"))
                return false;
            if (is("#")) {
                error(peek().line, "nested groups are not allowed in a rule constant");
                return false;
            }
            std::string v;
            if (!name(&v, "a value"))
                return false;
            a->values.push_back(v);
        }
        next();
        return true;
    }

    // A register by its number or by a name declared with `var`; a name may
    // be declared after its first use.
    bool register_number(const std::string &t, int line, int *reg)
    {
        // Anything not starting with a digit is a name. It is only noted here, and reg stays as it
        // was until resolve looks the name up among all declarations. From variable there is no
        // place to note it, so "var $A = $B;" is refused.
        if (!t.empty() && (t[0] < '0' || t[0] > '9')) {
            if (reg_name_ == nullptr) {
                error(line, "'$" + t + "' must name a register by its number");
                return false;
            }
            *reg_name_ = t;
            return true;
        }
        char *end = nullptr;
        long r = std::strtol(t.c_str(), &end, 10);
        // 100 is left out because the image writer puts the byte 100 where a register would stand
        // to mark a constant argument.
        if (t.empty() || *end != '\0' || r < 0 || r > 199 || r == 100) {
            error(line, "bad register '$" + t + "' (0..199, not 100)");
            return false;
        }
        *reg = static_cast<int>(r);
        return true;
    }
    std::string *reg_name_ = nullptr;  // where an argument's variable name goes

    // var $NAME = $N;
    void variable()
    {
        int line = peek().line;
        if (!expect("$", "before the variable's name"))
            return;
        if (peek().kind != T_WORD || (peek().text[0] >= '0' && peek().text[0] <= '9')) {
            error(line, "expected a variable name after 'var $'" + found());
            return;
        }
        std::string n = next().text;
        // '=' is a word character, so it arrives as a word and needs a blank before it: in "$X=$5"
        // the name would be read as "X=".
        if (!is_word("=")) {
            error(peek().line, "expected '=' after the variable's name" + found());
            return;
        }
        next();
        if (!expect("$", "before the register number"))
            return;
        if (peek().kind != T_WORD) {
            error(line, "expected a register number" + found());
            return;
        }
        std::string t = next().text;
        int reg = 0;
        if (!register_number(t, line, &reg))
            return;
        auto it = var_lines_.find(n);
        if (it != var_lines_.end()) {
            error(line, "variable '$" + n + "' is declared twice (first " +
                            other_place(it->second, line) + ")");
            return;
        }
        // Two names may stand for the same register; only a repeated name is refused.
        var_regs_[n] = reg;
        var_lines_[n] = line;
        expect(";", "after the declaration");
    }

    // order { LABEL, LABEL ... }: the module's top rules in the order they are
    // tried, wherever their files put them.
    void order()
    {
        int line = peek().line;
        if (order_line_ != 0) {
            error(line, "a second order list (first " + other_place(order_line_, line) + ")");
            return;
        }
        order_line_ = line;
        if (!expect("{", "to open the order list"))
            return;
        while (!is("}") && peek().kind != T_END) {
            if (!order_.empty() && !expect(",", "between labels"))
                return;
            int at = peek().line;
            std::string n;
            if (!name(&n, "a rule label"))
                return;
            // The label is not looked up yet, since its rule may follow in a later file; renumber
            // does that and reports errors at this place.
            order_.push_back({n, at});
        }
        expect("}", "to close the order list");
    }

    bool target(SrcTarget *t, const char *what)
    {
        // Only the bare word means the module; a quoted "module" is taken as a rule label.
        if (is_word("module")) {
            next();
            t->module = true;
            return true;
        }
        return name(&t->label, what);
    }

    // Without 'from' the start is the entry itself, which check_start accepts because a node
    // counts as its own ancestor.
    bool jump_targets(SrcTarget *entry, SrcTarget *start)
    {
        if (!target(entry, "a rule label or 'module'"))
            return false;
        if (is_word("from")) {
            next();
            return target(start, "a rule label or 'module' after 'from'");
        }
        *start = *entry;
        return true;
    }

    bool return_clause(SrcControl *c)
    {
        if (!is_word("return")) {
            error(peek().line,
                  "a push or call needs a 'return resume' or 'return at ...'" + found());
            return false;
        }
        next();
        // Makes the image writer add a second control block, right after the one of the push or
        // call, holding the return mode and its targets.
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

    // The modes are restart 0, resume 1, jump 2, push resume 3, push jump 4..9, pop 10 and call S
    // 11 + S, so "call 5" gives 16. The writer copies the number into the image unchanged.
    bool control(SrcControl *c)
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
            // The number is optional: "push jump A" has mode 4 and "push 7 jump A" has mode 7.
            c->mode = 4;
            if (peek().kind == T_WORD && peek().text != "jump") {
                std::string t = next().text;
                char *end = nullptr;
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
            // The order of the two calls follows the text: the targets are read first, then the
            // return clause.
            return jump_targets(&c->entry, &c->start) && return_clause(c);
        } else if (w == "call") {
            std::string t;
            if (peek().kind != T_WORD) {
                error(line, "expected a rule-set slot number after 'call'" + found());
                return false;
            }
            t = next().text;
            char *end = nullptr;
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
        // 'else' and 'then' begin a clause of a rule that has no label, so they cannot be labels
        // here.
        if (peek().kind == T_WORD && !is_word("else") && !is_word("then")) {
            node.label = next().text;
            auto it = labels_.find(node.label);
            if (it != labels_.end()) {
                error(node.line, "rule label '" + node.label + "' is used twice (first " +
                                     other_place(m_->nodes[it->second].line, node.line) + ")");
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
                if (!name(&alt.section, "a section name"))
                    return -1;
                // Passes the rule's line, so an undefined section is reported at the first rule
                // that names it.
                alt.index = group_ref(&m_->sections, &section_index_, alt.section, node.line);
                node.sections.push_back(alt);
            } while (is("|") && (next(), true));
        }
        if (is("->")) {
            next();
            do {
                std::string a;
                if (!name(&a, "an action group name"))
                    return -1;
                node.action_index.push_back(group_ref(&m_->actions, &action_index_, a, node.line));
                node.actions.push_back(a);
            } while (is(",") && (next(), true));
        }
        if (is_word("else")) {
            next();
            if (!target(&node.else_target, "the else-jump target"))
                return -1;
        }
        if (is_word("then")) {
            next();
            if (!control(&node.control))
                return -1;
        }
        // The node is stored before its children are read, so a parent's index is lower than
        // theirs and the nodes are numbered depth first. Its label is entered at once too, so a
        // child that repeats it is refused.
        int index = static_cast<int>(m_->nodes.size());
        if (!node.label.empty())
            labels_[node.label] = index;
        m_->nodes.push_back(node);
        if (is(";")) {
            next();
            return index;
        }
        if (!expect("{", "or ';' after the rule"))
            return -1;
        while (is_word("rule")) {
            int child = rule(index);
            if (child < 0)
                return -1;
            // Goes through the index and not a reference, because reading the child adds nodes and
            // can move the vector.
            m_->nodes[index].children.push_back(child);
        }
        if (!expect("}", "to close the rule's children"))
            return -1;
        if (m_->nodes[index].children.empty())
            error(m_->nodes[index].line, "a rule with braces needs at least one child rule");
        return index;
    }

    // A target that was not given or that means the module counts as resolved and gets no node;
    // the image writer tells these cases apart again.
    bool resolve_target(SrcTarget *t, int line)
    {
        if (!t->set() || t->module)
            return true;
        auto it = labels_.find(t->label);
        if (it == labels_.end()) {
            error(line, "no rule is labelled '" + t->label + "'");
            return false;
        }
        t->node = it->second;
        return true;
    }

    // The walk begins at n itself, so a node counts as its own ancestor, and it ends at the parent
    // -1 of a top rule.
    bool is_ancestor(int anc, int n) const
    {
        for (; n >= 0; n = m_->nodes[n].parent)
            if (n == anc)
                return true;
        return false;
    }

    void check_start(const SrcTarget &entry, const SrcTarget &start, int line)
    {
        // A start of 'module' goes with any entry, but an entry of 'module' needs the same start,
        // as no rule lies above the module.
        if (start.module || entry.module) {
            if (entry.module && !start.module)
                error(line, "a jump to 'module' must start from 'module'");
            return;
        }
        if (entry.node >= 0 && start.node >= 0 && !is_ancestor(start.node, entry.node))
            error(line,
                  "'" + start.label + "' is not '" + entry.label + "' or one of its ancestors");
    }

    void resolve()
    {
        if (m_->name.empty())
            error(1, "the module line 'module \"NAME.X\"' is missing");
        for (const SrcGroup &g : m_->sections)
            if (!g.defined)
                error(g.line, "section '" + g.name + "' is not defined");
        for (const SrcGroup &g : m_->actions)
            if (!g.defined)
                error(g.line, "action group '" + g.name + "' is not defined");
        if (m_->top_nodes.empty())
            error(1, "the module has no rule");
        // Variables wait until here because a declaration may follow its use, even in a later
        // file.
        for (std::vector<SrcGroup> *list : {&m_->sections, &m_->actions})
            for (SrcGroup &g : *list)
                for (SrcInstr &in : g.instrs)
                    for (SrcArg &a : in.args) {
                        if (a.reg_name.empty())
                            continue;
                        auto it = var_regs_.find(a.reg_name);
                        if (it == var_regs_.end())
                            error(a.reg_line, "variable '$" + a.reg_name + "' is not declared");
                        else
                            a.reg = it->second;
                    }
        // An undefined group has not been given an order by a definition, so sorting makes sense
        // only when the checks above found nothing.
        if (errors_ == 0)
            order_groups();
        for (SrcNode &n : m_->nodes) {
            resolve_target(&n.else_target, n.line);
            SrcControl &c = n.control;
            // The start is checked only when both labels are known, so an unknown label is not
            // reported a second time.
            if (resolve_target(&c.entry, n.line) && resolve_target(&c.start, n.line))
                check_start(c.entry, c.start, n.line);
            if (resolve_target(&c.return_entry, n.line) && resolve_target(&c.return_start, n.line))
                check_start(c.return_entry, c.return_start, n.line);
        }
    }

    // Sections and action groups take their places in the image in the
    // order they are defined, wherever a rule names them first.
    void order_groups()
    {
        // Sorts one list by definition and returns the new place of each old index. If a rule
        // names B before A but A is defined first, the list is B, A with orders 1, 0; by_def
        // becomes 1, 0 and place 1, 0, so B moves from 0 to 1. Orders differ within a list, so
        // ties cannot arise.
        auto sort = [](std::vector<SrcGroup> *list) {
            std::vector<int> by_def(list->size());
            for (size_t i = 0; i < list->size(); ++i)
                by_def[i] = static_cast<int>(i);
            std::sort(by_def.begin(), by_def.end(),
                      [list](int a, int b) { return (*list)[a].order < (*list)[b].order; });
            std::vector<int> place(list->size());
            std::vector<SrcGroup> sorted;
            for (size_t k = 0; k < by_def.size(); ++k) {
                place[by_def[k]] = static_cast<int>(k);
                sorted.push_back((*list)[by_def[k]]);
            }
            *list = sorted;
            return place;
        };
        std::vector<int> sp = sort(&m_->sections);
        std::vector<int> ap = sort(&m_->actions);
        // The nodes still hold the old indexes, and the writer uses them directly, so they must
        // change together with the lists.
        for (SrcNode &n : m_->nodes) {
            for (SrcAlt &a : n.sections)
                a.index = sp[a.index];
            for (int &a : n.action_index)
                a = ap[a];
        }
    }

    // With an order list, the top rules are tried in its order and the nodes
    // are numbered depth first along it, as one file in that order would.
    void renumber()
    {
        if (order_line_ == 0)
            return;
        std::map<int, int> listed;
        std::vector<int> top;
        for (const auto &[label, line] : order_) {
            auto it = labels_.find(label);
            // A label of a nested rule is refused like an unknown one, since only rules without a
            // parent can be ordered.
            if (it == labels_.end() || m_->nodes[it->second].parent >= 0) {
                error(line, "'" + label + "' in the order list is no top rule of the module");
                continue;
            }
            if (listed.count(it->second)) {
                error(line, "'" + label + "' is in the order list twice");
                continue;
            }
            listed[it->second] = line;
            top.push_back(it->second);
        }
        // The list has to name every top rule. The numbering below starts from the list alone, so
        // a rule left out would lose its place together with its children.
        for (int t : m_->top_nodes)
            if (!listed.count(t))
                error(m_->nodes[t].line,
                      m_->nodes[t].label.empty()
                          ? std::string("a top rule without a label cannot be in the order list")
                          : "top rule '" + m_->nodes[t].label + "' is not in the order list");
        if (errors_ != 0)
            return;
        std::vector<int> seq;
        // Filled in reverse so that the first rule is taken first, and children likewise. With
        // rule 0 having child 1 and rule 2 having children 3 and 4, an order list naming rule 2
        // first gives the sequence 2, 3, 4, 0, 1.
        std::vector<int> stack(top.rbegin(), top.rend());
        while (!stack.empty()) {
            int n = stack.back();
            stack.pop_back();
            seq.push_back(n);
            const std::vector<int> &ch = m_->nodes[n].children;
            for (auto it = ch.rbegin(); it != ch.rend(); ++it)
                stack.push_back(*it);
        }
        // Old index to new: in that example rule 2 becomes 0 and rule 0 becomes 3.
        std::vector<int> to(m_->nodes.size(), -1);
        for (size_t i = 0; i < seq.size(); ++i)
            to[seq[i]] = static_cast<int>(i);
        // Negative numbers stand for no node and pass through unchanged.
        auto map = [&](int n) { return n < 0 ? n : to[n]; };
        auto map_target = [&](SrcTarget *t) { t->node = map(t->node); };
        std::vector<SrcNode> nodes(seq.size());
        for (size_t i = 0; i < seq.size(); ++i) {
            SrcNode n = m_->nodes[seq[i]];
            n.parent = map(n.parent);
            for (int &c : n.children)
                c = map(c);
            map_target(&n.else_target);
            map_target(&n.control.entry);
            map_target(&n.control.start);
            map_target(&n.control.return_entry);
            map_target(&n.control.return_start);
            nodes[i] = n;
        }
        // Replaced only now, since the loop above reads the old nodes by their old indexes.
        m_->nodes = nodes;
        m_->top_nodes.clear();
        for (int t : top)
            m_->top_nodes.push_back(map(t));
    }
};

}  // namespace

bool parse_rule_source(const std::vector<SrcFile> &files, SrcModule *out)
{
    // The name shown in the generated file's heading: the path of a single file, or the folder
    // when there are several. The module should come in empty, as the parser appends to its lists
    // and takes a name already set for a second module line.
    out->file = files.size() == 1 ? files[0].path : files.empty() ? "" : files[0].folder;
    Parser p(files, out);
    return p.run();
}
