// Framed table files and the token reader.
#include "core/tablefile.h"

#include "core/limits.h"

namespace {

// Reads and writes byte streams cut into marked frames, and splits plain text into tokens and
// lines. The 16- and 32-bit functions go through read_framed_byte and write_framed_byte, which
// share one counter, so frame_counter_reset has to run before a framed file's first byte. A failed
// framed read stays recorded until that reset; the token and line readers use none of this state.
struct FrameState {
    int32_t counter;  // logical bytes of the current frame
    int failed;       // a read met the end or a bad mark since the reset
};

FrameState frame;

int read_failed()
{
    frame.failed = 1;
    return -1;
}

}  // namespace

void frame_counter_reset()
{
    frame.counter = 0;
    frame.failed = 0;
}

int framed_failed() { return frame.failed; }

int read_framed_byte(FILE *file)
{
    // The mark is consumed only when a byte beyond the full frame is asked for, so a stream that
    // ends exactly on a frame boundary needs no mark after it. The byte then read is number 1 of
    // the new frame.
    if (++frame.counter >= FRAME_BYTES + 1) {
        frame.counter = 1;
        if (getc(file) != 0x0A || getc(file) != 0x00)
            return read_failed();
    }
    int c = getc(file);
    if (c == EOF)
        return read_failed();
    if (c == 0x0A && getc(file) == EOF)
        return read_failed();
    return c;
}

int read_be16(FILE *file)
{
    // The bytes 0xFF 0xFE give 0xFFFE, which the cast turns into -2. The bytes 0xFF 0xFF give a
    // genuine -1, which only framed_failed tells from a failure.
    int hi = read_framed_byte(file);
    int lo = read_framed_byte(file);
    if (hi < 0 || lo < 0)
        return -1;
    return static_cast<int16_t>(static_cast<uint16_t>((hi << 8) | lo));
}

int32_t read_be32(FILE *file)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
        int b = read_framed_byte(file);
        if (b < 0)
            return -1;
        v = (v << 8) | static_cast<uint32_t>(b);
    }
    return static_cast<int32_t>(v);
}

int write_framed_byte(int b, FILE *file)
{
    if (++frame.counter >= FRAME_BYTES + 1) {
        frame.counter = 1;
        if (putc(0x0A, file) == EOF || putc(0x00, file) == EOF)
            return -1;
    }
    int r = putc(b & 0xFF, file);
    if (r == EOF)
        return -1;
    if ((b & 0xFF) == 0x0A)
        r = putc(0x00, file);
    return r == EOF ? -1 : r;
}

int write_be16(int v, FILE *file)
{
    if (write_framed_byte((v >> 8) & 0xFF, file) < 0)
        return -1;
    return write_framed_byte(v & 0xFF, file);
}

int write_be32(int32_t v, FILE *file)
{
    uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 24; shift > 0; shift -= 8)
        if (write_framed_byte(static_cast<int>((u >> shift) & 0xFF), file) < 0)
            return -1;
    return write_framed_byte(static_cast<int>(u & 0xFF), file);
}

int read_token(char *buf, int size, FILE *file)
{
    int n = 0;
    for (;;) {
        int c = getc(file);
        if (c == EOF)
            break;
        if (c == '\r') {
            int d = getc(file);
            if (d == '\n')
                c = '\n';
            else if (d != EOF)
                ungetc(d, file);
        }
        if (c == '/') {
            int d = getc(file);
            if (d == '*') {
                int prev = 0;
                for (;;) {
                    int e = getc(file);
                    if (e == EOF)
                        return -1;
                    if (prev == '*' && e == '/')
                        break;
                    prev = e;
                }
                continue;
            }
            if (d != EOF)
                ungetc(d, file);
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            if (n > 0)
                break;
            continue;
        }
        buf[n++] = static_cast<char>(c);
        if (n >= size - 1)
            break;
    }
    if (n == 0)
        return -1;
    buf[n] = '\0';
    return n;
}

char *read_line_into(char *buf, int n, FILE *file)
{
    int len = 0;
    int c = EOF;
    // Testing len first means no byte is taken once buf is full; the rest of the line waits for
    // the next call.
    while (len < n && (c = getc(file)) != EOF && c != '\n')
        buf[len++] = static_cast<char>(c);
    if (len == 0 && c == EOF)
        return nullptr;
    if (c == '\n' && len > 0 && buf[len - 1] == '\r')
        len--;
    buf[len] = '\0';
    return buf + len + 1;
}

int read_stdin_line(char *buf, int cap)
{
    int len = 0;
    int c;
    // Bytes that do not fit are still consumed, so an overlong line cannot spill into the next
    // call.
    while ((c = getchar()) != EOF && c != '\n')
        if (c > ' ' && c < 0x7F && len < cap - 1)
            buf[len++] = static_cast<char>(c);
    if (len == 0 && c == EOF)
        return -1;
    if (cap > 0)
        buf[len] = '\0';
    return len;
}
