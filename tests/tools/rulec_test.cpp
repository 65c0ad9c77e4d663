// The rule compiler's error messages: each names the file, the line and what
// is wrong, and no output is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the built rule compiler as a separate program through the shell and judges it by its exit
// status, its printed messages and the file it writes. Each test puts sources into the work
// folder, as one file or as a folder of files, compiles them with compile or compile_folder, and
// searches the captured text. The status is 0 on success and 1 for a faulty source. Both helpers
// delete the old output before the run, so an output file found afterwards comes from that run.
// The compiler must have been built first.
const std::string rulec = std::string(ZK_BINARY_DIR) + "/tools/zembrik-rulec/zembrik-rulec";
const std::string work = std::string(ZK_BINARY_DIR) + "/test-rulec";

// Runs a command; its exit status and what it printed.
int run(const std::string &cmd, std::string *printed)
{
    // popen captures standard output alone, so the callers append 2>&1 to get the error messages
    // too.
    FILE *p = popen(cmd.c_str(), "r");
    char buf[512];
    printed->clear();
    // The output is read to its end before pclose. A line longer than the buffer arrives in
    // pieces, which are joined again here.
    while (std::fgets(buf, sizeof buf, p))
        *printed += buf;
    int status = pclose(p);
    // A compiler killed by a signal gives -1, which matches neither 0 nor 1, so a crash is not
    // taken for a refused source.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the compiler on a source; its exit status and what it printed.
int compile(const std::string &name, const std::string &source, const std::string &flags,
            std::string *printed)
{
    std::system(("mkdir -p " + work).c_str());
    std::string path = work + "/" + name;
    std::ofstream(path) << source;
    // The output is named after the whole source name, so bad.zr gives bad.zr.cpp. The old one is
    // removed because the error tests check that no such file exists after the run.
    std::remove((path + ".cpp").c_str());
    std::string cmd = rulec + " " + flags + " -o " + path + ".cpp " + path + " 2>&1";
    return run(cmd, printed);
}

// Gives n arguments separated by commas: args(3) is "$1, $1, $1".
std::string args(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? ", $1" : "$1");
    return s;
}

// The source leaves out the module line, which the test puts in front.
struct ErrorCase {
    const char *source;
    const char *message;  // expected after "<file>:"
};

TEST(RuleCompiler, ErrorsNameFileLineAndFault)
{
    const std::string m = "module \"t.X\"\n";
    const ErrorCase cases[] = {
        {"section C { @364() }\nrule : C;\n", "2: slot 364 is beyond the built-in table (0..363)"},
        {"section C { @1($200) }\nrule : C;\n", "2: bad register '$200' (0..199, not 100)"},
        {"section C { @1($100.ECAT) }\nrule : C;\n", "2: bad register '$100' (0..199, not 100)"},
        {"section C {\n  @1(\n  $1, $2) nosuch($1) }\nrule : C;\n",
         "4: unknown built-in routine 'nosuch'"},
        {"rule : C_X;\n", "2: section 'C_X' is not defined"},
        {"rule a -> A_X;\n", "2: action group 'A_X' is not defined"},
        {"rule a then jump zz;\n", "2: no rule is labelled 'zz'"},
        {"rule a { rule b; }\nrule c then jump b from c;\n",
         "3: 'c' is not 'b' or one of its ancestors"},
        {"rule a then push jump a;\n",
         "2: a push or call needs a 'return resume' or 'return at ...'"},
        {"rule a then call 100 return resume;\n", "2: rule-set slot '100' is not 0..99"},
        {"section C { }\nsection C { }\nrule : C;\n",
         "3: section 'C' is defined twice (first on line 2)"},
        {"rule a;\nrule a;\n", "3: rule label 'a' is used twice (first on line 2)"},
        {"section C { @1(#A.{x, #B.{y}}) }\nrule : C;\n",
         "2: nested groups are not allowed in a rule constant"},
        {"section C { @1(\"open) }\nrule : C;\n", "2: unterminated string"},
        {"rule a { }\n", "2: a rule with braces needs at least one child rule"},
        {"section C { @1({\"\xE5\x90\x8D\xE8\xA9\x9E\", \"\xF0\x9F\x98\x80\"}) }\nrule : C;\n",
         "2: '\xF0\x9F\x98\x80' has characters that Shift-JIS cannot hold"},
    };
    // Each case is checked three ways: the status, the message with path and line, and the absence
    // of output. The search is for a part of the text, so other messages may be printed around the
    // expected one.
    for (const ErrorCase &c : cases) {
        std::string printed;
        EXPECT_EQ(compile("bad.zr", m + c.source, "", &printed), 1) << c.source;
        EXPECT_NE(printed.find(work + "/bad.zr:" + c.message), std::string::npos)
            << c.source << "printed: " << printed;
        EXPECT_FALSE(std::ifstream(work + "/bad.zr.cpp").good()) << c.source;
    }
}

TEST(RuleCompiler, ArgumentCountBelowFifty)
{
    std::string printed;
    const std::string head = "module \"t.X\"\nsection C { @1(";
    // The limit is tested from both sides, 49 arguments accepted and 50 refused, so a shift by one
    // in either direction fails.
    EXPECT_EQ(compile("args.zr", head + args(49) + ") }\nrule : C;\n", "", &printed), 0) << printed;
    EXPECT_EQ(compile("args.zr", head + args(50) + ") }\nrule : C;\n", "", &printed), 1);
    EXPECT_NE(printed.find("args.zr:2: too many arguments (50; at most 49)"), std::string::npos)
        << printed;
}

TEST(RuleCompiler, GrammarModulesCarryAnEngineModuleName)
{
    std::string printed;
    // With --grammar the part of the module name before the dot must equal the file name without
    // .zr, and the module must be one the engine knows. Other.X below agrees with its file and
    // fails on the second condition alone.
    EXPECT_EQ(compile("C1B01.zr", "module \"C1B01.X\"\nrule a;\n", "--grammar", &printed), 0)
        << printed;
    EXPECT_EQ(compile("C1B02.zr", "module \"C1B01.X\"\nrule a;\n", "--grammar", &printed), 1);
    EXPECT_NE(printed.find("C1B02.zr:1: module 'C1B01.X' must be in a file named C1B01.zr"),
              std::string::npos)
        << printed;
    EXPECT_EQ(compile("Other.zr", "module \"Other.X\"\nrule a;\n", "--grammar", &printed), 1);
    EXPECT_NE(printed.find("Other.zr:1: 'Other.X' is not one of the engine's module names"),
              std::string::npos)
        << printed;
    // CR before LF is a blank; a last line without a line break counts.
    EXPECT_EQ(compile("crlf.zr", "module \"t.X\"\r\nrule a;", "", &printed), 0) << printed;
    EXPECT_EQ(compile("nomodule.zr", "rule a;\n", "", &printed), 1);
    EXPECT_NE(printed.find("nomodule.zr:1: the module line"), std::string::npos) << printed;
}

// Writes the files of a module folder (name, text pairs) and compiles it.
int compile_folder(const std::string &folder,
                   const std::vector<std::pair<std::string, std::string>> &files,
                   const std::string &flags, std::string *printed)
{
    std::string dir = work + "/" + folder;
    // The folder is emptied first, since the compiler takes the .zr files it finds there and one
    // left from an earlier run would join the module. With an empty list of files the folder stays
    // empty, which is a case of its own below.
    std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
    for (const auto &[name, text] : files)
        std::ofstream(dir + "/" + name) << text;
    // The output lies beside the folder, not in it, and folder t gives t.cpp while the file t.zr
    // gives t.zr.cpp, so the two can be compared.
    std::string out = work + "/" + folder + ".cpp";
    std::remove(out.c_str());
    std::string cmd = rulec + " " + flags + " -o " + out + " " + dir + " 2>&1";
    return run(cmd, printed);
}

std::string read_all(const std::string &path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first line names the source and would differ between a file and a folder. If there is no
    // line break, find gives npos, and npos + 1 wraps round to 0, so the whole text is returned.
    return text.substr(text.find('\n') + 1);  // past the line naming the source
}

// A module split into a folder, its rules placed by an order list and its
// registers named, compiles to the image of the same module in one file.
TEST(RuleCompiler, FolderModuleEqualsOneFile)
{
    const std::string one = "module \"t.X\"\n"
                            "section C_A { @1($0.ECAT, $61.X) }\n"
                            "action A_A { @2($10) }\n"
                            "section C_B { @1($20) }\n"
                            "action A_B { @2($61.Y; $0.Z) }\n"
                            "rule a : C_A -> A_A { rule a1 : C_B; rule -> A_B; }\n"
                            "rule b : C_B -> A_B then jump a1 from a;\n"
                            "rule c -> A_A;\n";
    std::string printed;
    ASSERT_EQ(compile("t.zr", one, "", &printed), 0) << printed;
    // The files hold the top rules in the order c, b, a, and the order list restores a, b, c. The
    // first two files also use names defined further on: rule b stands before its section C_B, and
    // jumps to a1 in the last file. $state stands for $61 in two files, so a variable is known
    // throughout the module.
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"00-head.zr",
         "module \"t.X\"\nvar $state = $61;\norder { a, b, c }\n"
         "section C_A { @1($0.ECAT, $state.X) }\naction A_A { @2($10) }\nrule c -> A_A;\n"},
        {"10-b.zr", "rule b : C_B -> A_B then jump a1 from a;\n"
                    "section C_B { @1($20) }\naction A_B { @2($state.Y; $0.Z) }\n"},
        {"20-a.zr", "rule a : C_A -> A_A { rule a1 : C_B; rule -> A_B; }\n"},
    };
    // Both compilations are asserted before the comparison, because two files that could not be
    // read would both give empty text and compare equal.
    ASSERT_EQ(compile_folder("t", parts, "", &printed), 0) << printed;
    EXPECT_EQ(read_all(work + "/t.cpp"), read_all(work + "/t.zr.cpp"));
}

TEST(RuleCompiler, FolderErrorsNameTheirFile)
{
    const std::string head = "module \"t.X\"\norder { a, b }\n";
    struct FolderCase {
        std::string second;  // 10-x.zr
        std::string message;
    } cases[] = {
        {"rule a;\n", "00-head.zr:2: 'b' in the order list is no top rule of the module"},
        {"rule a;\nrule b;\nrule c;\n", "10-x.zr:3: top rule 'c' is not in the order list"},
        {"rule a { rule b; }\n",
         "00-head.zr:2: 'b' in the order list is no top rule of the module"},
        {"rule a;\nrule b;\nsection C { @1($walk) }\nrule x : C;\n",
         "10-x.zr:3: variable '$walk' is not declared"},
        {"rule a;\nrule b;\nvar $w = $61;\nvar $w = $62;\n",
         "10-x.zr:4: variable '$w' is declared twice (first on line 3)"},
        {"rule a;\nrule b;\norder { a }\n", "10-x.zr:3: a second order list (first at "},
        {"rule b;\nrule a;\nrule b;\n",
         "10-x.zr:3: rule label 'b' is used twice (first on line 1)"},
    };
    // The same folder name serves all cases, as compile_folder clears the folder and the output
    // each time. In the third case rule b exists but only as a child of a, which does not satisfy
    // the order list.
    for (const FolderCase &c : cases) {
        std::string printed;
        EXPECT_EQ(
            compile_folder("terr", {{"00-head.zr", head}, {"10-x.zr", c.second}}, "", &printed), 1)
            << c.second;
        EXPECT_NE(printed.find(work + "/terr/" + c.message), std::string::npos)
            << c.second << "printed: " << printed;
        EXPECT_FALSE(std::ifstream(work + "/terr.cpp").good()) << c.second;
    }
    // The folder of a grammar module is named after the module.
    std::string printed;
    // The two calls have the same file and differ only in the folder name, so the folder takes the
    // part that the file name plays for a single file. The name 00.zr inside it is free.
    EXPECT_EQ(compile_folder("ELEG02", {{"00.zr", "module \"ELEG01.X\"\nrule a;\n"}}, "--grammar",
                             &printed),
              1);
    EXPECT_NE(printed.find("ELEG02/00.zr:1: module 'ELEG01.X' must be in a file named ELEG01.zr or "
                           "a folder ELEG01"),
              std::string::npos)
        << printed;
    EXPECT_EQ(compile_folder("ELEG01", {{"00.zr", "module \"ELEG01.X\"\nrule a;\n"}}, "--grammar",
                             &printed),
              0)
        << printed;
    // With no file there is no line to report, so the message names the folder alone.
    EXPECT_EQ(compile_folder("empty", {}, "", &printed), 1);
    EXPECT_NE(printed.find("empty: the folder holds no .zr file"), std::string::npos) << printed;
}

}  // namespace
