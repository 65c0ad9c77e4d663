// Lays out a parsed module as the records of a module image and writes them
// as generated C++ (static arrays and one ModuleImage).
#include <cctype>
#include <cstdio>
#include <map>

#include "interpreter/rule_module.h"
#include "rule_source.h"

namespace {

std::string quote(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '?') {
            out += "\\?";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

struct Pair {
    int a, b;
};

class Writer {
  public:
    explicit Writer(const SrcModule &m) : m_(m) {}

    std::string run(const std::string &symbol)
    {
        layout_groups();
        layout_nodes();
        return emit(symbol);
    }

  private:
    const SrcModule &m_;
    std::vector<std::string> names_;
    std::map<std::string, int> name_index_;
    std::vector<int> values_;  // placeholder ids: number, or 0 with a name patch
    std::vector<Pair> value_names_;
    std::vector<Pair> const_specs_;
    std::vector<unsigned> code_;
    std::vector<Pair> const_patches_;
    std::vector<Pair> path_names_;
    std::vector<int> lists_;  // instruction code offsets, -1 ends a list
    std::vector<int> section_list_, action_list_;
    std::vector<Pair> entries_;  // {kind, section}, {0, -1} ends
    std::vector<int> node_entries_;
    std::vector<int> action_arrays_;  // action indices, -1 ends
    std::vector<int> node_actions_;
    struct Block {
        int else_mode = 0, jump_mode = 0;
        int else_for = -1, entry = -1, start = -1;  // node index, -1 none
    };
    std::vector<Block> blocks_;
    std::vector<Pair> control_links_;
    std::vector<std::pair<int, char>> fixups_;

    int name(const std::string &n)
    {
        auto it = name_index_.find(n);
        if (it != name_index_.end())
            return it->second;
        names_.push_back(n);
        return name_index_[n] = static_cast<int>(names_.size()) - 1;
    }

    void byte(unsigned b) { code_.push_back(b & 0xFF); }

    void instr(const SrcInstr &in, bool action)
    {
        lists_.push_back(static_cast<int>(code_.size()));
        byte(2);
        byte(in.slot >> 8);
        byte(in.slot);
        byte(in.negated ? 2 : 1);
        byte(static_cast<unsigned>(in.args.size()));
        byte(static_cast<unsigned>(in.inputs));
        (void)action;
        for (const SrcArg &a : in.args) {
            if (a.constant) {
                int ci = static_cast<int>(const_specs_.size());
                const_specs_.push_back(
                    {static_cast<int>(values_.size()), a.bare ? -1 : name(a.attr)});
                for (const std::string &v : a.values) {
                    value_names_.push_back({static_cast<int>(values_.size()), name(v)});
                    values_.push_back(0);
                }
                values_.push_back(-1);
                byte(100);
                const_patches_.push_back({ci, static_cast<int>(code_.size())});
                for (int i = 0; i < 4; ++i)
                    byte(0);
            } else {
                byte(static_cast<unsigned>(a.reg));
                byte(static_cast<unsigned>(a.path.size()));
                for (const std::string &p : a.path) {
                    path_names_.push_back({static_cast<int>(code_.size()), name(p)});
                    byte(0);
                    byte(0);
                }
            }
        }
    }

    void layout_groups()
    {
        for (const SrcGroup &g : m_.sections) {
            section_list_.push_back(static_cast<int>(lists_.size()));
            for (const SrcInstr &in : g.instrs)
                instr(in, false);
            lists_.push_back(-1);
        }
        for (const SrcGroup &g : m_.actions) {
            action_list_.push_back(static_cast<int>(lists_.size()));
            for (const SrcInstr &in : g.instrs)
                instr(in, true);
            lists_.push_back(-1);
        }
    }

    int target_node(const SrcTarget &t, int block, char letter)
    {
        if (!t.set())
            return -1;
        if (t.module) {
            fixups_.push_back({block, letter});
            return -1;
        }
        return t.node;
    }

    void layout_nodes()
    {
        for (size_t i = 0; i < m_.nodes.size(); ++i) {
            const SrcNode &n = m_.nodes[i];
            node_entries_.push_back(static_cast<int>(entries_.size()));
            for (const SrcAlt &alt : n.sections)
                entries_.push_back({alt.negated ? 2 : 1, alt.index});
            entries_.push_back({0, -1});
            if (n.action_index.empty()) {
                node_actions_.push_back(-1);
            } else {
                node_actions_.push_back(static_cast<int>(action_arrays_.size()));
                for (int a : n.action_index)
                    action_arrays_.push_back(a);
                action_arrays_.push_back(-1);
            }
            if (!n.else_target.set() && !n.control.present)
                continue;
            int b = static_cast<int>(blocks_.size());
            blocks_.push_back({});
            control_links_.push_back({b, static_cast<int>(i)});
            Block blk;
            if (n.else_target.set()) {
                blk.else_mode = 4;
                blk.else_for = target_node(n.else_target, b, 'p');
            }
            const SrcControl &c = n.control;
            blk.jump_mode = c.mode;
            blk.entry = target_node(c.entry, b, 'e');
            blk.start = target_node(c.start, b, 's');
            blocks_[b] = blk;
            if (c.has_return) {
                int rb = static_cast<int>(blocks_.size());
                blocks_.push_back({});
                Block ret;
                ret.jump_mode = c.return_mode;
                ret.entry = target_node(c.return_entry, rb, 'e');
                ret.start = target_node(c.return_start, rb, 's');
                blocks_[rb] = ret;
            }
        }
    }

    static std::string ptr(const char *array, int index)
    {
        if (index < 0)
            return "nullptr";
        return std::string(array) + " + " + std::to_string(index);
    }

    static std::string pairs(const char *name, const std::vector<Pair> &v)
    {
        std::string s = std::string("[[maybe_unused]] static const ImagePair ") + name + "[] = {";
        for (const Pair &p : v)
            s += "{" + std::to_string(p.a) + ", " + std::to_string(p.b) + "}, ";
        if (v.empty())
            s += "{0, 0}";
        return s + "};\n";
    }

    std::string emit(const std::string &symbol)
    {
        std::string s;
        s += "// Generated by zembrik-rulec from " + m_.file + "; do not edit.\n";
        s += "#include \"core/fstruct.h\"\n#include \"interpreter/rule_module.h\"\n\n";
        s += "[[maybe_unused]] static std::int16_t values[] = {";
        for (int v : values_)
            s += std::to_string(v) + ", ";
        if (values_.empty())
            s += "-1";
        s += "};\n";
        s += "[[maybe_unused]] static FeatureNode consts[" +
             std::to_string(const_specs_.empty() ? 1 : const_specs_.size()) + "];\n";
        s += pairs("const_specs", const_specs_);
        s += "[[maybe_unused]] static std::uint8_t code[] = {";
        for (size_t i = 0; i < code_.size(); ++i) {
            if (i % 24 == 0)
                s += "\n    ";
            s += std::to_string(code_[i]) + ",";
        }
        if (code_.empty())
            s += "0";
        s += "};\n";
        s += "[[maybe_unused]] static RuleInstr* lists[] = {";
        for (int off : lists_)
            s += off < 0 ? "nullptr, " : "code + " + std::to_string(off) + ", ";
        if (lists_.empty())
            s += "nullptr";
        s += "};\n";
        s += "[[maybe_unused]] static RuleSection sections[] = {";
        for (size_t i = 0; i < m_.sections.size(); ++i)
            s += "{" + quote(m_.sections[i].name) + ", lists + " +
                 std::to_string(section_list_[i]) + ", nullptr}, ";
        if (m_.sections.empty())
            s += "{nullptr, nullptr, nullptr}";
        s += "};\n";
        s += "[[maybe_unused]] static RuleAction actions[] = {";
        for (size_t i = 0; i < m_.actions.size(); ++i)
            s += "{" + quote(m_.actions[i].name) + ", lists + " + std::to_string(action_list_[i]) +
                 ", nullptr}, ";
        if (m_.actions.empty())
            s += "{nullptr, nullptr, nullptr}";
        s += "};\n";
        s += "[[maybe_unused]] static SectionEntry entries[] = {";
        for (const Pair &e : entries_)
            s += "{" + std::to_string(e.a) + ", " + ptr("sections", e.b) + "}, ";
        s += "};\n";
        s += "[[maybe_unused]] static RuleAction* action_arrays[] = {";
        for (int a : action_arrays_)
            s += ptr("actions", a) + ", ";
        if (action_arrays_.empty())
            s += "nullptr";
        s += "};\n";
        s += "[[maybe_unused]] static RuleNode nodes[] = {\n";
        for (size_t i = 0; i < m_.nodes.size(); ++i) {
            const SrcNode &n = m_.nodes[i];
            int sib = -1;
            const std::vector<int> &peers =
                n.parent < 0 ? m_.top_nodes : m_.nodes[n.parent].children;
            for (size_t k = 0; k + 1 < peers.size(); ++k)
                if (peers[k] == static_cast<int>(i))
                    sib = peers[k + 1];
            s += "    {" + ptr("nodes", n.children.empty() ? -1 : n.children[0]) + ", " +
                 ptr("nodes", sib) + ", " + ptr("nodes", n.parent) + ", nullptr, " +
                 ptr("entries", node_entries_[i]) + ", nullptr, " +
                 ptr("action_arrays", node_actions_[i]) + ", " +
                 (n.label.empty() ? std::string("nullptr") : quote(n.label)) + ", nullptr},\n";
        }
        s += "};\n";
        s += "[[maybe_unused]] static RuleControl controls[] = {";
        for (const Block &b : blocks_)
            s += "{0, " + std::to_string(b.else_mode) + ", " + std::to_string(b.jump_mode) + ", " +
                 ptr("nodes", b.else_for) + ", " + ptr("nodes", b.entry) + ", " +
                 ptr("nodes", b.start) + "}, ";
        if (blocks_.empty())
            s += "{0, 0, 0, nullptr, nullptr, nullptr}";
        s += "};\n";
        s += pairs("const_patches", const_patches_);
        s += pairs("control_links", control_links_);
        s += "[[maybe_unused]] static const std::int32_t top_nodes[] = {";
        for (int t : m_.top_nodes)
            s += std::to_string(t) + ", ";
        s += "};\n";
        s += "[[maybe_unused]] static const ImageFixup fixups[] = {";
        for (auto &f : fixups_)
            s += "{" + std::to_string(f.first) + ", '" + f.second + "'}, ";
        if (fixups_.empty())
            s += "{0, 0}";
        s += "};\n";
        s += "[[maybe_unused]] static const char* const names[] = {";
        for (const std::string &n : names_)
            s += quote(n) + ", ";
        if (names_.empty())
            s += "nullptr";
        s += "};\n";
        auto patches = [&](const char *nm, const std::vector<Pair> &v) {
            s += std::string("[[maybe_unused]] static const ImageNamePatch ") + nm + "[] = {";
            for (const Pair &p : v)
                s += "{" + std::to_string(p.a) + ", " + std::to_string(p.b) + "}, ";
            if (v.empty())
                s += "{0, 0}";
            s += "};\n";
        };
        patches("value_names", value_names_);
        patches("path_names", path_names_);
        auto n = [](size_t v) { return std::to_string(v); };
        s += "\nModuleImage " + symbol + " = {\n    " + quote(m_.name) + ", values, " +
             n(values_.size()) + ", consts, const_specs, " + n(const_specs_.size()) +
             ",\n    code, " + n(code_.size()) + ", nodes, " + n(m_.nodes.size()) + ", controls, " +
             n(blocks_.size()) + ",\n    const_patches, " + n(const_patches_.size()) +
             ", control_links, " + n(control_links_.size()) + ", top_nodes, " +
             n(m_.top_nodes.size()) + ", fixups, " + n(fixups_.size()) + ",\n    names, " +
             n(names_.size()) + ", value_names, " + n(value_names_.size()) + ", path_names, " +
             n(path_names_.size()) + ", 0};\n";
        return s;
    }
};

}  // namespace

std::string write_rule_image(const SrcModule &m, const std::string &symbol)
{
    Writer w(m);
    return w.run(symbol);
}

std::string image_symbol(const std::string &stem)
{
    std::string s = "zr_image_";
    for (char c : stem)
        s += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return s;
}

std::string write_image_table(const std::vector<std::string> &stems)
{
    std::string s = "// Generated by zembrik-rulec: the compiled-in rule modules; do not edit.\n";
    s += "#include \"interpreter/rule_module.h\"\n\n";
    std::vector<std::string> slot(RULE_MODULE_NAMES);
    for (const std::string &st : stems)
        for (int i = 0; i < RULE_MODULE_NAMES; ++i)
            if (st + ".X" == rule_module_names[i])
                slot[i] = image_symbol(st);
    for (const std::string &sym : slot)
        if (!sym.empty())
            s += "extern ModuleImage " + sym + ";\n";
    s += "\nModuleImage* const rule_images_builtin[RULE_MODULE_NAMES] = {\n";
    for (int i = 0; i < RULE_MODULE_NAMES; ++i)
        s += "    " + (slot[i].empty() ? std::string("nullptr") : "&" + slot[i]) + ",  // " +
             rule_module_names[i] + "\n";
    s += "};\n";
    return s;
}

bool is_module_name(const std::string &name)
{
    for (const char *n : rule_module_names)
        if (name == n)
            return true;
    return false;
}
