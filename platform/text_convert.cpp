#include "platform/text_convert.h"
#include "platform/sjis_lead.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// Descriptors stay open for the few pairs of encodings a thread converts
// between: opening one loads the converter's tables, which cost more than
// converting a sentence.  A kept descriptor is put back to its initial
// state before each use.
constexpr int kept_converters = 4;

struct KeptConverters {
    struct Kept {
        char to[16];
        char from[16];
        iconv_t cd;
    };
    Kept kept[kept_converters];
    int count = 0;
    ~KeptConverters()
    {
        for (int i = 0; i < count; ++i)
            iconv_close(kept[i].cd);
    }
};
thread_local KeptConverters converters;

// A descriptor from to's and from's names, kept when there is room (*kept);
// (iconv_t)-1 when iconv knows no such pair.
iconv_t take_converter(const char *to, const char *from, bool *kept)
{
    KeptConverters &c = converters;
    for (int i = 0; i < c.count; ++i)
        if (std::strcmp(c.kept[i].to, to) == 0 && std::strcmp(c.kept[i].from, from) == 0) {
            iconv(c.kept[i].cd, nullptr, nullptr, nullptr, nullptr);
            *kept = true;
            return c.kept[i].cd;
        }
    iconv_t cd = iconv_open(to, from);
    *kept = cd != (iconv_t)-1 && c.count < kept_converters &&
            std::strlen(to) < sizeof c.kept[0].to && std::strlen(from) < sizeof c.kept[0].from;
    if (*kept) {
        KeptConverters::Kept &k = c.kept[c.count++];
        std::strcpy(k.to, to);
        std::strcpy(k.from, from);
        k.cd = cd;
    }
    return cd;
}

// Converts in with one iconv descriptor; a bad sequence either fails the
// whole conversion or, when lossy, becomes '?' and conversion goes on after
// the offending byte.
int convert(const char *to, const char *from, std::string_view in, std::string &out, bool lossy)
{
    out.clear();
    bool kept = false;
    iconv_t cd = take_converter(to, from, &kept);
    if (cd == (iconv_t)-1)
        return -1;
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    char buf[256];
    int status = 1;
    while (left > 0) {
        char *dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, dst - buf);
        if (r != (size_t)-1)
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a sequence cut at the end of the input).
        if (!lossy) {
            status = -1;
            break;
        }
        out.push_back('?');
        ++src;
        --left;
    }
    if (status == 1) {
        char *dst = buf;
        size_t room = sizeof buf;
        iconv(cd, nullptr, nullptr, &dst, &room);
        out.append(buf, dst - buf);
    } else {
        out.clear();
    }
    if (!kept)
        iconv_close(cd);
    return status;
}

}  // namespace

int sjis_to_utf8(std::string_view in, std::string &out)
{
    return convert("UTF-8", "CP932", in, out, false);
}

int utf8_to_sjis(std::string_view in, std::string &out)
{
    return convert("CP932", "UTF-8", in, out, false);
}

int text_recode(const char *to, const char *from, std::string_view in, std::string &out)
{
    return convert(to, from, in, out, false);
}

std::string sjis_to_utf8_lossy(std::string_view in)
{
    std::string out;
    convert("UTF-8", "CP932", in, out, true);
    return out;
}

size_t sjis_fit(const char *s, size_t n, size_t cap)
{
    if (cap == 0)
        return 0;
    size_t limit = n < cap - 1 ? n : cap - 1;
    size_t i = 0;
    while (i < limit) {
        unsigned char c = (unsigned char)s[i];
        size_t w = sjis_lead(c) ? 2 : 1;
        if (i + w > limit)
            break;
        i += w;
    }
    return i;
}
