// Request records: the engine's reading of a record's items (source text,
// translation control, dictionaries, pattern information, hints) before
// it translates.
#include "engine/request.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A caller hands over at least the bytes the record's total names.
    if (size < 2 || (std::size_t)(data[0] << 8 | data[1]) > size)
        return 0;
    std::vector<unsigned char> record(data, data + size);
    tagrecord_check(record.data(), (int)record.size());
    int length = 0;
    tagrecord_find(record.data(), 2, &length);
    if (parse_request_only(record.data()) == 1) {
        static char sentence[4096];
        int n = 0, genre = 0, style = 0, voice = 0;
        get_source_text(sentence, &n, &genre, &style, &voice);
    }
    request_reset();
    return 0;
}
