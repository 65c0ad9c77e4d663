// Settings (INI) files: reading keys of the sections the programs use, and
// a write that rewrites the file around them.
#include "fuzz/fuzz_input.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string path = fuzz_write_file("s.INI", data, size);
    static const char *const keys[][2] = {
        {"ZEMBRIK/EJ", "KEJ"},    {"ZEMBRIK/EJ", "DIC1"}, {"ZEMBRIK/EJ", "PTN"},
        {"ZEMBRIK/EJ", "TSTYLE"}, {"PosSize", "Server"},  {"zembrik/ej", "JEKDIC"},
    };
    char out[512];
    for (const auto &k : keys) {
        profile_get_string(k[0], k[1], "DEFAULT", out, sizeof out, path.c_str());
        profile_get_int(k[0], k[1], -1, path.c_str());
    }
    profile_write_string("ZEMBRIK/EJ", "YOU", "ON", path.c_str());
    profile_write_string("PosSize", "Server", nullptr, path.c_str());
    profile_get_string("ZEMBRIK/EJ", "YOU", "", out, sizeof out, path.c_str());
    return 0;
}
