#include "platform/text_convert.h"
#include "platform/sjis_lead.h"

#include <cerrno>
#include <iconv.h>

namespace {

// Converts in with one iconv descriptor; a bad sequence either fails the
// whole conversion or, when lossy, becomes '?' and conversion goes on after
// the offending byte.
int convert(const char *to, const char *from, std::string_view in, std::string &out, bool lossy)
{
    out.clear();
    iconv_t cd = iconv_open(to, from);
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
