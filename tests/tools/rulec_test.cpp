// The rule compiler's error messages: each names the file, the line and what
// is wrong, and no output is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const std::string rulec = std::string(ZK_BINARY_DIR) + "/tools/zembrik-rulec/zembrik-rulec";
const std::string work = std::string(ZK_BINARY_DIR) + "/test-rulec";

// Runs the compiler on a source; its exit status and what it printed.
int compile(const std::string& name, const std::string& source, const std::string& flags,
            std::string* printed)
{
    std::system(("mkdir -p " + work).c_str());
    std::string path = work + "/" + name;
    std::ofstream(path) << source;
    std::remove((path + ".cpp").c_str());
    std::string cmd = rulec + " " + flags + " -o " + path + ".cpp " + path + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    printed->clear();
    while (std::fgets(buf, sizeof buf, p)) *printed += buf;
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string args(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? ", $1" : "$1");
    return s;
}

struct ErrorCase {
    const char* source;
    const char* message;  // expected after "<file>:"
};

TEST(RuleCompiler, ErrorsNameFileLineAndFault)
{
    const std::string m = "module \"t.X\"\n";
    const ErrorCase cases[] = {
        {"section C { @364() }\nrule : C;\n", "2: slot 364 is beyond the built-in table (0..363)"},
        {"section C { @1($200) }\nrule : C;\n", "2: bad register '$200' (0..199, not 100)"},
        {"section C { @1($100.ECAT) }\nrule : C;\n", "2: bad register '$100' (0..199, not 100)"},
        {"section C {\n  @1(\n  $1, $2) nosuch($1) }\nrule : C;\n", "4: unknown built-in routine 'nosuch'"},
        {"rule : C_X;\n", "2: section 'C_X' is not defined"},
        {"rule a -> A_X;\n", "2: action group 'A_X' is not defined"},
        {"rule a then jump zz;\n", "2: no rule is labelled 'zz'"},
        {"rule a { rule b; }\nrule c then jump b from c;\n", "3: 'c' is not 'b' or one of its ancestors"},
        {"rule a then push jump a;\n", "2: a push or call needs a 'return resume' or 'return at ...'"},
        {"rule a then call 100 return resume;\n", "2: rule-set slot '100' is not 0..99"},
        {"section C { }\nsection C { }\nrule : C;\n", "3: section 'C' is defined twice (first on line 2)"},
        {"rule a;\nrule a;\n", "3: rule label 'a' is used twice (first on line 2)"},
        {"section C { @1(#A.{x, #B.{y}}) }\nrule : C;\n", "2: nested groups are not allowed in a rule constant"},
        {"section C { @1(\"open) }\nrule : C;\n", "2: unterminated string"},
        {"rule a { }\n", "2: a rule with braces needs at least one child rule"},
        {"section C { @1({\"\xE5\x90\x8D\xE8\xA9\x9E\", \"\xF0\x9F\x98\x80\"}) }\nrule : C;\n",
         "2: '\xF0\x9F\x98\x80' has characters that Shift-JIS cannot hold"},
    };
    for (const ErrorCase& c : cases) {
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
    EXPECT_EQ(compile("args.zr", head + args(49) + ") }\nrule : C;\n", "", &printed), 0) << printed;
    EXPECT_EQ(compile("args.zr", head + args(50) + ") }\nrule : C;\n", "", &printed), 1);
    EXPECT_NE(printed.find("args.zr:2: too many arguments (50; at most 49)"), std::string::npos) << printed;
}

TEST(RuleCompiler, GrammarModulesCarryAnEngineModuleName)
{
    std::string printed;
    EXPECT_EQ(compile("C1B01.zr", "module \"C1B01.X\"\nrule a;\n", "--grammar", &printed), 0) << printed;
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

}  // namespace
