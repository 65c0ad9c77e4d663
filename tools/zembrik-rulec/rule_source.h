// The rule compiler's model of one module source: what the parser reads and
// the image writer lays out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SrcArg {
    bool constant = false;
    int reg = 0;           // variable register
    std::string reg_name;  // its declared name, until resolved
    int reg_line = 0;
    std::vector<std::string> path;    // attribute path of a variable
    bool bare = false;                // constant without attribute
    std::string attr;                 // constant attribute
    std::vector<std::string> values;  // constant values
};

struct SrcInstr {
    int slot = 0;
    bool negated = false;
    int inputs = 0;
    std::vector<SrcArg> args;
    int line = 0;
};

// A section or an action group.
struct SrcGroup {
    std::string name;
    std::vector<SrcInstr> instrs;
    int line = 0;
    bool defined = false;
    int order = 0;  // place among the definitions
};

// A node reference in a control: a label, or the module head.
struct SrcTarget {
    bool module = false;
    std::string label;
    int node = -1;  // resolved
    bool set() const { return module || !label.empty(); }
};

struct SrcControl {
    bool present = false;
    int mode = 0;
    SrcTarget entry;
    SrcTarget start;
    bool has_return = false;
    int return_mode = 0;  // 3 resume, 4 at entry/start
    SrcTarget return_entry;
    SrcTarget return_start;
};

struct SrcAlt {
    bool negated = false;
    std::string section;
    int index = -1;
};

struct SrcNode {
    std::string label;
    int line = 0;
    int parent = -1;
    std::vector<int> children;
    std::vector<SrcAlt> sections;
    std::vector<std::string> actions;
    std::vector<int> action_index;
    SrcTarget else_target;
    SrcControl control;
};

struct SrcModule {
    std::string file;  // the source file or the module folder
    std::string name;
    std::string name_file;  // the file of the module line
    int name_line = 0;
    std::vector<SrcGroup> sections;
    std::vector<SrcGroup> actions;
    std::vector<SrcNode> nodes;
    std::vector<int> top_nodes;
};

// One source file of a module; a module folder's files are read in the order
// of their names as one text.
struct SrcFile {
    std::string path;
    std::string text;
    std::string folder;  // the module folder, or empty for a single file
};

// Parses one module from its source files; false after printing
// "file:line: message" lines to stderr for every error found.
bool parse_rule_source(const std::vector<SrcFile> &files, SrcModule *out);

// Writes the module as generated C++ defining `ModuleImage <symbol>`.
std::string write_rule_image(const SrcModule &m, const std::string &symbol);
// Writes the table of the compiled-in images, by the 76 module names.
std::string write_image_table(const std::vector<std::string> &stems);
// The C++ identifier of an image from its file stem.
std::string image_symbol(const std::string &stem);
