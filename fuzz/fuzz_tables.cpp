// The engine's table files: the category matrix, the conjugation rewrite
// table and the generation settings files, each read from the input as
// its file.  The first byte chooses the reader.
#include "analysis/category.h"
#include "engine/gen_setup.h"
#include "fuzz/fuzz_input.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::string path = fuzz_write_file("t.F", data + 1, size - 1);
    int which = data[0] % 4;
    if (which == 1) {
        load_kktable(path.c_str());
        return 0;
    }
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    if (which == 0) {
        cat_reset_module();
        cmat_load(f);
    } else if (which == 2) {
        read_gfield(f);
    } else {
        read_eggif(f);
    }
    std::fclose(f);
    return 0;
}
