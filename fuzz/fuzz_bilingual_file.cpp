// Bilingual files: the header check, the load of every frame into the
// store and the header area, and the environment read back from them.
#include "app/bilingual_file.h"
#include "fuzz/fuzz_input.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string path = fuzz_write_file("f.EJ", data, size);
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    if (fil_check_header(f) == 0 && fil_load(f) >= 0) {
        TranslationEnvironment env{};
        load_dic_info(env);
        load_trans_ctl(env);
        unsigned char out[16384];
        const unsigned char tags[] = {0, 1, 2};
        for (int n = 1; n <= 3; ++n)
            fil_get_sent(n, out, sizeof out, tags, 3);
    }
    std::fclose(f);
    return 0;
}
