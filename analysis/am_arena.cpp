// The load arena, from which every table loaded at start-up takes its
// memory, and the module record of the start-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/am_init.h"

AmModule am;

void am_reset_module() { std::memset(&am, 0, sizeof am); }

void *load_alloc(int n)
{
    if (n < 0)
        return nullptr;
    // Rounded to 8, not 4: the tables hold 64-bit pointers, which need that
    // alignment here.  Requests of 5 and 8 bytes still take 8.
    int rounded = (n + AM_LOAD_ALIGN - 1) & ~(AM_LOAD_ALIGN - 1);
    int32_t old = am.arena_fill;
    // The fill count keeps the addition, so every later request fails too.
    am.arena_fill = old > AM_LOAD_ARENA_SIZE - rounded ? AM_LOAD_ARENA_SIZE : old + rounded;
    if (am.arena_fill >= AM_LOAD_ARENA_SIZE)
        return nullptr;
    return am.load_arena + old;
}

void *load_alloc_2(int n) { return load_alloc(n); }

void am_set_engine_dir(const char *dir) { am.engine_dir = dir; }

const char *am_table_path(int file)
{
    return file >= 0 && file < AM_TABLE_FILE_COUNT ? am.table_path[file] : nullptr;
}

const char *am_asetf_names[AM_ASETF_NAMES];

namespace {

constexpr int ASETF_LINE = 100;

// A copy of text in the load arena; null for an empty text or when the
// arena is exhausted (*full then set).
const char *arena_copy(const char *text, bool *full)
{
    if (!*text)
        return nullptr;
    int n = static_cast<int>(std::strlen(text)) + 1;
    char *copy = static_cast<char *>(load_alloc(n));
    if (!copy) {
        *full = true;
        return nullptr;
    }
    std::memcpy(copy, text, static_cast<size_t>(n));
    return copy;
}

}  // namespace

int am_read_asetf(const char **slots, const char **dirs)
{
    std::string path = std::string(am.engine_dir ? am.engine_dir : ".") + "/ASETF";
    std::FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return 0;
    char raw[ASETF_LINE + 2];
    int line = 0;
    bool full = false;
    while (std::fgets(raw, sizeof raw, f)) {
        ++line;
        // A line longer than the limit is read on as a line of its own.
        char text[ASETF_LINE + 2];
        int n = 0;
        for (const char *p = raw; *p; ++p)
            if (static_cast<unsigned char>(*p) > ' ' && *p != 0x7F)
                text[n++] = *p;
        text[n] = 0;
        char *colon = std::strchr(text, ':');
        char *end = nullptr;
        long k = (text[0] == 'T' || text[0] == 'D' || text[0] == 'F')
                     ? std::strtol(text + 1, &end, 10)
                     : -1;
        bool slot_ok = text[0] != 'F' && k >= 0 && k < AM_TABLE_FILE_COUNT;
        bool name_ok = text[0] == 'F' && k >= 1 && k <= AM_ASETF_NAMES;
        if (!colon || !end || end == text + 1 || end != colon || !(slot_ok || name_ok)) {
            std::printf("Illegal format: ASETF: line %d\n", line);
            continue;
        }
        const char *value = arena_copy(colon + 1, &full);
        if (text[0] == 'T')
            slots[k] = value;
        else if (text[0] == 'D')
            dirs[k] = value;
        else
            am_asetf_names[k - 1] = value;
        if (full && text[0] == 'F') {
            std::printf("#ERROR : Malloc ERROR(ON GET TABLE NAME SET AREA)\n");
            std::fclose(f);
            return -100;
        }
        full = false;  // a slot's text that does not fit is left null
    }
    std::fclose(f);
    std::printf("----------- SET TABLE PARAMETAR by [%8s] ----------------\n", path.c_str());
    for (int i = 0; i < AM_ASETF_NAMES; ++i) {
        if (am_asetf_names[i])
            std::printf("* TABLE%d         => %s\n", i + 1, am_asetf_names[i]);
        else
            std::printf("* TABLE%d         => NULL\n", i + 1);
    }
    std::printf("-------------------------------------------------------\n");
    return 1;
}
