#include "platform/text_convert.h"
#include "platform/sjis_lead.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <memory>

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

// One step of the lossy Shift-JIS reading: the bytes it reads and the
// UTF-8 it gives, as iconv gives them.  Code page 932 is stateless, so a
// step depends only on the one or two bytes it reads.
struct SjisStep {
    std::uint8_t state;  // one of the step_ values
    std::uint8_t taken;  // bytes read: 1 or 2
    std::uint8_t length;
    char utf8[5];
};
enum : std::uint8_t { step_unknown, step_bad, step_read, step_lead, step_other };

// A thread's steps, asked of iconv the first time each is met: one per
// byte, and one per pair of bytes that begins with a lead byte.
struct SjisSteps {
    SjisStep single[256];
    SjisStep pair[256 * 256];
};

// What iconv makes of exactly the bytes of in: step_read with the whole
// input taken, step_lead when in is the start of a longer sequence,
// step_bad when in begins with a bad sequence, step_other otherwise.
SjisStep ask_step(iconv_t cd, const char *in, size_t n)
{
    SjisStep step = {step_other, 0, 0, {}};
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *src = const_cast<char *>(in);
    size_t left = n;
    char *dst = step.utf8;
    size_t room = sizeof step.utf8;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    size_t made = dst - step.utf8;
    if (r != (size_t)-1 && left == 0) {
        step.state = step_read;
        step.taken = static_cast<std::uint8_t>(n);
        step.length = static_cast<std::uint8_t>(made);
    } else if (r == (size_t)-1 && left == n && made == 0) {
        step.state = errno == EILSEQ ? step_bad : errno == EINVAL ? step_lead : step_other;
    }
    return step;
}

struct FreeSteps {
    void operator()(SjisSteps *t) const { std::free(t); }
};
// Zeroed by calloc (every step unknown) without touching the pages.
thread_local std::unique_ptr<SjisSteps, FreeSteps> sjis_steps;

// The lossy reading step by step; false (out as it was) where some step is
// not of the kinds kept, which the caller then reads with iconv whole.
// iconv is asked only for steps not met before.
bool read_sjis_by_step(std::string_view in, std::string &out)
{
    if (!sjis_steps)
        sjis_steps.reset(static_cast<SjisSteps *>(std::calloc(1, sizeof(SjisSteps))));
    if (!sjis_steps)
        return false;
    SjisSteps &t = *sjis_steps;
    iconv_t cd = (iconv_t)-1;
    auto ask = [&](SjisStep *step, const char *at, size_t n) {
        bool kept = false;
        if (cd == (iconv_t)-1) {
            cd = take_converter("UTF-8", "CP932", &kept);
            if (cd != (iconv_t)-1 && !kept) {
                iconv_close(cd);
                cd = (iconv_t)-1;
            }
        }
        if (cd != (iconv_t)-1)
            *step = ask_step(cd, at, n);
    };
    // At most three bytes of UTF-8 for each byte read.
    size_t start = out.size();
    out.resize(start + 3 * in.size());
    char *dst = out.data() + start;
    for (size_t at = 0; at < in.size();) {
        unsigned char b = static_cast<unsigned char>(in[at]);
        SjisStep *step = &t.single[b];
        if (step->state == step_unknown)
            ask(step, &in[at], 1);
        if (step->state == step_lead && at + 1 < in.size()) {
            step = &t.pair[b * 256 + static_cast<unsigned char>(in[at + 1])];
            if (step->state == step_unknown)
                ask(step, &in[at], 2);
            if (step->state == step_lead)
                step->state = step_other;
        }
        if (step->state == step_read && step->length <= 3 * step->taken) {
            std::memcpy(dst, step->utf8, step->length);
            dst += step->length;
            at += step->taken;
        } else if (step->state == step_bad || step->state == step_lead) {
            // A bad sequence, or a lead byte that ends the input.
            *dst++ = '?';
            ++at;
        } else {
            out.resize(start);
            return false;
        }
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    return true;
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
    if (!read_sjis_by_step(in, out))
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
