// Dictionary files: an index file and a data file opened for reading,
// checked whole, and searched as the analysis searches them.
//
// Input: a 4-byte big-endian length n, the n bytes of the index file
// (.bt), then the data file (.dt).
#include "fuzz/fuzz_input.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/dict_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::size_t n = (std::size_t)data[0] << 24 | (std::size_t)data[1] << 16 |
                    (std::size_t)data[2] << 8 | data[3];
    if (n > size - 4)
        return 0;
    fuzz_write_file("d.bt", data + 4, n);
    fuzz_write_file("d.dt", data + 4 + n, size - 4 - n);
    std::string base = fuzz_scratch_dir() + "d";
    DicHandle *h = D_Open(base.c_str(), "r", "");
    if (!h)
        return 0;
    static unsigned char buf[65536];
    static const char *const keys[] = {"Wdog", "Wrun", "Wthe", "c\t12", "W", ""};
    for (const char *k : keys)
        D_SearchKey(h, k, buf, sizeof buf);
    int matched = 0;
    D_SearchLongest(h, "Wdogs run", &matched, buf, sizeof buf);
    D_HasPrefix(h, "Wd");
    long count = 0, blocks = 0;
    char why[256];
    D_CheckDictionary(h, &count, &blocks, why, sizeof why);
    D_Close(h);
    return 0;
}
