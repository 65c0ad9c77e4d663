#include "tools/cli/cli_dic.h"

#include "lexicon/db/dic_errno.h"

std::string cli_dic_reason(int code)
{
    // The database's texts read "/* b-tree file open error */ \n".
    const char *t = d_errtext(code);
    std::string s = t ? t : "";
    size_t open = s.find("/*"), close = s.rfind("*/");
    if (open != std::string::npos && close != std::string::npos && close > open)
        s = s.substr(open + 2, close - open - 2);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n'))
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    if (s.empty() && code == DERR_NO_FILES)
        s = "the dictionary's files (.bt and .dt) do not exist";
    if (s.empty())
        s = "dictionary error";
    s += " (code " + std::to_string(code) + ")";
    // The system's reason (a full disk, an I/O error) after the code.
    if (const char *why = code == d_errno ? d_sysreason() : nullptr)
        s += std::string(": ") + why;
    return s;
}
