// The text edge: a UTF-8 line read for the engine and an engine answer
// turned back into UTF-8 with the held texts in place, and the Shift-JIS
// conversions at the programs' edges.
#include "platform/edge_text.h"
#include "platform/text_convert.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view text((const char *)data, size);
    EdgeLine line;
    edge_text_in(text, line);
    edge_text_out(line.sjis, line);
    // The same bytes as an engine answer for that line.
    edge_text_out(text, line);
    std::string out;
    utf8_to_sjis(text, out);
    sjis_to_utf8(text, out);
    sjis_to_utf8_lossy(text);
    sjis_fit(text.data(), text.size(), size / 2);
    return 0;
}
