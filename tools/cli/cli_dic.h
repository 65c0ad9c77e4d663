// Dictionary failures told in words, for the tools' messages.
#pragma once

#include <string>

// Why the last dictionary operation failed, from the database's error
// number: "the dictionary's files do not exist", "bad file name", ...
std::string cli_dic_reason(int code);
