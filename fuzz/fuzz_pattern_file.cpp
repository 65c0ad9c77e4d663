// Pattern files: the loader with its expansion, checks and messages.
#include "app/pattern_file.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string path = fuzz_write_file("p.PTN", data, size);
    int code = 0, flag = 0;
    ptn_load(path.c_str(), &code, &flag);
    for (const PatternEntry *e = ptn_list(); e; e = e->next)
        ptn_normalize_text(e->source);
    ptn_free_all();
    return 0;
}
