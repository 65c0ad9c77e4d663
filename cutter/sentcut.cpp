// The cutter's entry, dictionaries, half buffers, ring and line reader.
#include "cutter/sentcut.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cutter/column_analysis.h"
#include "cutter/line_analysis.h"
#include "cutter/sentence_search.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/limits.h"
#include "platform/file_watch.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"

SentcutState sc;

namespace {

CutSentenceSink cut_sink = nullptr;
char user_dic_paths[3][dic_base_max_read + 1];
// The folder of JEKDIC and JEIDIC when the settings file gives no KEJ, with
// a final "/"; empty: they are left out then.
char default_kej[SC_KEJ_SIZE];

// Input line numbers of the ring's records: a neighbour is a neighbour only
// when its number follows on, so a record already overwritten by a refill
// never passes for the line next to an older one.
int32_t line_seq[SC_RING_LINES];
int32_t next_seq;

const char no_memory_text[] = "メモリが不足しています。";
const char bad_byte_text[] = "入力ファイルに不正文字が含まれています。";

void free_lists(LineRecord &r)
{
    std::free(r.word_starts);
    std::free(r.columns);
    std::free(r.table_columns);
    r.word_starts = r.columns = r.table_columns = nullptr;
}

// What identifies a file as a cut last found it: its inode, size and times.
struct FileStamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime, ctime;
};

FileStamp stamp_of(const struct stat &st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool same_stamp(const FileStamp &a, const FileStamp &b)
{
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
           a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec &&
           a.ctime.tv_sec == b.ctime.tv_sec && a.ctime.tv_nsec == b.ctime.tv_nsec;
}

// The settings file's KEJ value as the last read found it, with the
// identity of the file then (or its absence): a cut reads the file again
// only when its path, inode, size or times differ.
struct KejValue {
    bool kept;
    bool exists;
    char path[folder_path_capacity];
    FileStamp file;
    int len;  // as profile_get_string gives it
    char value[SC_KEJ_SIZE];
};
KejValue kej;

// The settings file and the kept dictionaries' files, with their folders:
// while it reports no change, a cut takes the kept value and handles as
// they are, without looking the files up again.
FileWatch kept_watch;

bool same_file(const KejValue &k, const char *path, bool exists, const struct stat &st)
{
    if (!k.kept || k.exists != exists || std::strcmp(k.path, path) != 0)
        return false;
    return !exists || same_stamp(k.file, stamp_of(st));
}

// The KEJ value of zembrej.ini into value (SC_KEJ_SIZE bytes); the result
// of profile_get_string.  unchanged: the watch saw no change of the file
// since the value was kept.
int read_kej(char *value, bool unchanged)
{
    static const char file[] = "zembrej.ini";
    char path[folder_path_capacity];
    struct stat st {};
    bool known = config_file_path(file, path, sizeof path) == 1;
    if (known && unchanged && kej.kept && std::strcmp(kej.path, path) == 0) {
        std::memcpy(value, kej.value, sizeof kej.value);
        return kej.len;
    }
    if (known)
        file_watch_add(kept_watch, path);
    bool exists = known && stat(path, &st) == 0;
    if (known && !exists && errno != ENOENT)
        known = false;
    if (known && same_file(kej, path, exists, st)) {
        std::memcpy(value, kej.value, sizeof kej.value);
        return kej.len;
    }
    int len = profile_get_string("ZEMBRIK/EJ", "KEJ", "DEFAULT", value, SC_KEJ_SIZE, file);
    kej.kept = known;
    if (known) {
        kej.exists = exists;
        std::strcpy(kej.path, path);
        kej.file = stamp_of(st);
        kej.len = len;
        std::memcpy(kej.value, value, sizeof kej.value);
    }
    return len;
}

// Bytes of 0x80 or more that code page 932 knows neither as a lead byte nor
// as a single-byte character.
bool invalid_byte(int c) { return c == 0x80 || c == 0xA0 || c >= 0xFD; }

// Makes room for `need` bytes of text in half h.  The half grows when a long
// paragraph per line does not fit its first room; the text pointers of the
// lines already stored in it move along.
int grow_half(int h, int32_t need);

inline int ensure_room(int h, int32_t need)
{
    return need <= sc.half_cap[h] ? 1 : grow_half(h, need);
}

int grow_half(int h, int32_t need)
{
    int32_t cap = sc.half_cap[h];
    while (cap < need)
        cap *= 2;
    int base = h * SC_HALF_LINES;
    int32_t offsets[SC_HALF_LINES];
    for (int i = 0; i < SC_HALF_LINES; ++i) {
        const LineRecord &r = sc.lines[base + i];
        offsets[i] = r.text ? static_cast<int32_t>(r.text - sc.half[h]) : -1;
    }
    char *grown = static_cast<char *>(std::realloc(sc.half[h], static_cast<size_t>(cap) + 1));
    if (!grown) {
        warn_box(no_memory_text);
        return -2;
    }
    sc.half[h] = grown;
    sc.half_cap[h] = cap;
    for (int i = 0; i < SC_HALF_LINES; ++i)
        if (offsets[i] >= 0)
            sc.lines[base + i].text = grown + offsets[i];
    return 1;
}

// Cleans the stored line: full-width spaces become two blanks, one trailing
// blank goes.  wide: the line holds a double-byte character.  The new
// length.
int32_t finish_line(char *t, int32_t n, bool wide)
{
    for (int32_t i = 0; wide && i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (!is_sjis_lead(c) || i + 1 >= n)
            continue;
        if (c == 0x81 && static_cast<unsigned char>(t[i + 1]) == 0x40)
            t[i] = t[i + 1] = ' ';
        ++i;
    }
    if (n > 0 && t[n - 1] == ' ')
        --n;
    return n;
}

// The bytes of a line too long for one record that come after its cut:
// the reader takes them before the stream's next bytes.
char carry[2 * SC_LINE_CUT + 8];
int32_t carry_at, carry_len;

// A text cut from memory (sentcut_text) rather than from a stream: its
// bytes and the next one to read; none while a stream is cut.
const unsigned char *mem_text;
size_t mem_at, mem_len;

int next_byte(std::FILE *f)
{
    if (carry_at < carry_len)
        return static_cast<unsigned char>(carry[carry_at++]);
    if (mem_text)
        return mem_at < mem_len ? mem_text[mem_at++] : EOF;
    return getc_unlocked(f);
}

// Gives back the byte next_byte gave last.
void unget_byte(int c, std::FILE *f)
{
    if (carry_at > 0)
        carry[--carry_at] = static_cast<char>(c);
    else if (mem_text)
        --mem_at;
    else
        ungetc(c, f);
}

bool read_failed(std::FILE *f) { return !mem_text && std::ferror(f); }

// A line has reached the longest a record holds, t[0, n), and c is the
// byte after it: the line is cut at its last blank, which joins the two
// records again, or, in a word as long as the line, at the limit.  The
// rest of the line and c are read again as the next record.  The new
// length; *soft says how the record ends.
int32_t cut_long_line(char *t, int32_t n, int c, int8_t *soft)
{
    int32_t b = n;
    while (b > 0 && t[b - 1] != ' ')
        --b;
    int32_t keep = b > 1 ? b - 1 : n;  // before the blank
    int32_t from = b > 1 ? b : n;      // the rest starts after it
    *soft = b > 1 ? SC_SOFT_BLANK : SC_SOFT_WORD;
    int32_t left = carry_len - carry_at;
    char rest[sizeof carry];
    int32_t m = n - from;
    std::memcpy(rest, t + from, static_cast<size_t>(m));
    rest[m++] = static_cast<char>(c);
    std::memcpy(rest + m, carry + carry_at, static_cast<size_t>(left));
    m += left;
    std::memcpy(carry, rest, static_cast<size_t>(m));
    carry_at = 0;
    carry_len = m;
    return keep;
}

// Reads one line into half h behind its stored lines: text length + 1, -1
// when the previous call met the end of the input, -2 on failure.
int read_line(int h, std::FILE *f, int32_t *indent, int8_t *soft)
{
    *indent = -1;
    *soft = 0;
    int32_t start = sc.half_used[h];
    if (sc.eof_line) {
        sc.eof_line = 0;
        if (ensure_room(h, start + 1) < 0)
            return -2;
        sc.half[h][1 + start] = 0;
        return -1;
    }
    int32_t n = 0;
    int last = -1;
    bool wide = false;
    for (;;) {
        int c = next_byte(f);
        if (c == EOF) {
            if (read_failed(f))
                return -2;
            sc.eof_line = 1;
            break;
        }
        // A blank or a printable ASCII byte, the common case, is stored as
        // it is.
        if (c >= 0x20 && c < 0x7F && n < SC_LINE_CUT) {
            last = c;
            if (ensure_room(h, start + n + 2) < 0)
                return -2;
            if (c != ' ' && *indent < 0)
                *indent = n;
            sc.half[h][1 + start + n++] = static_cast<char>(c);
            continue;
        }
        // A line ends at LF or CR LF; a CR alone and a NUL read as blanks,
        // as every other way into the system reads them.
        if (c == '\r') {
            int d = next_byte(f);
            if (d == '\n') {
                c = d;
            } else {
                if (d != EOF)
                    unget_byte(d, f);
                c = ' ';
            }
        }
        if (c == 0)
            c = ' ';
        if (c == '\n') {
            // A line holding only a form feed is dropped.
            if (n == 1 && last == 12) {
                n = 0;
                *indent = -1;
                last = c;
                continue;
            }
            break;
        }
        if (n >= SC_LINE_CUT) {
            n = cut_long_line(sc.half[h] + 1 + start, n, c, soft);
            break;
        }
        last = c;
        if (c == '\t') {
            int blanks = 8 - n % 8;
            if (ensure_room(h, start + n + blanks + 2) < 0)
                return -2;
            std::memset(sc.half[h] + 1 + start + n, ' ', static_cast<size_t>(blanks));
            n += blanks;
            continue;
        }
        if (c >= 0x80 && invalid_byte(c)) {
            warn_box(bad_byte_text);
            return -2;
        }
        if (is_sjis_lead(c)) {
            if (ensure_room(h, start + n + 4) < 0)
                return -2;
            int d = next_byte(f);
            if (d == EOF) {
                // A lead byte without its second byte is no character: it is
                // not stored, so no walk can step over the terminating zero.
                if (read_failed(f))
                    return -2;
                sc.eof_line = 1;
                break;
            }
            char *t = sc.half[h] + 1 + start;
            t[n] = static_cast<char>(c);
            t[n + 1] = d == 0 ? ' ' : static_cast<char>(d);
            wide = true;
            if (*indent < 0 && !(c == 0x81 && d == 0x40))
                *indent = n;
            n += 2;
            continue;
        }
        if (ensure_room(h, start + n + 2) < 0)
            return -2;
        char *t = sc.half[h] + 1 + start;
        if (c >= 0x01 && c <= 0x20) {
            t[n++] = ' ';
        } else {
            if (*indent < 0)
                *indent = n;
            t[n++] = static_cast<char>(c);
        }
    }
    if (ensure_room(h, start + n + 1) < 0)
        return -2;
    char *t = sc.half[h] + 1 + start;
    n = finish_line(t, n, wide);
    t[n] = 0;
    if (n == 0)
        *indent = -1;
    sc.half_used[h] = start + n + 1;
    return n + 1;
}

void clear_record(int p)
{
    LineRecord &r = sc.lines[p];
    if (r.word_starts || r.columns || r.table_columns)
        free_lists(r);
    r = LineRecord{};
    line_seq[p] = -1;
}

// Records of each half given a text since the half was last cleared; the
// reader fills a half from its first record on.  Only a record given a text
// is ever written (the readers and the analyses reach a line through its
// text), so the records past these are clear already.
int half_filled[2];

void clear_half(int h)
{
    for (int i = 0; i < half_filled[h]; ++i)
        clear_record(h * SC_HALF_LINES + i);
    half_filled[h] = 0;
}

void clear_ring()
{
    clear_half(0);
    clear_half(1);
}

// JEKDIC and JEIDIC stay open from one cut to the next while their base
// path names the same index and data files, unchanged: opening and closing
// them for every cut cost a dozen system calls a text.  A dictionary whose
// files changed, moved or went is opened again (or left out).
struct KeptDic {
    char path[SC_KEJ_SIZE + 8];
    FileStamp bt, dt;
    DicHandle *h;
    uint32_t serial;  // h's, which tells whether it is still open
};
KeptDic kept_dics[2];

bool dic_files_stamp(const char *base, FileStamp *bt, FileStamp *dt)
{
    char file[SC_KEJ_SIZE + 16];
    struct stat st {};
    std::snprintf(file, sizeof file, "%s.bt", base);
    file_watch_add(kept_watch, file);
    if (stat(file, &st) != 0)
        return false;
    *bt = stamp_of(st);
    std::snprintf(file, sizeof file, "%s.dt", base);
    file_watch_add(kept_watch, file);
    if (stat(file, &st) != 0)
        return false;
    *dt = stamp_of(st);
    return true;
}

void drop_kept(KeptDic &k)
{
    if (k.h && D_StillOpen(k.h, k.serial))
        D_Close(k.h);
    k.h = nullptr;
    k.path[0] = 0;
}

DicHandle *open_kept(KeptDic &k, const char *path, bool unchanged)
{
    if (unchanged && k.h && D_StillOpen(k.h, k.serial) && std::strcmp(k.path, path) == 0)
        return k.h;
    FileStamp bt{}, dt{};
    bool stamped = dic_files_stamp(path, &bt, &dt);
    if (k.h && stamped && D_StillOpen(k.h, k.serial) && std::strcmp(k.path, path) == 0 &&
        same_stamp(k.bt, bt) && same_stamp(k.dt, dt))
        return k.h;
    drop_kept(k);
    k.h = D_Open(path, "r", "EJ");
    // Files that could not be stamped are opened for this cut only.
    if (k.h && stamped) {
        k.serial = k.h->serial;
        std::snprintf(k.path, sizeof k.path, "%s", path);
        k.bt = bt;
        k.dt = dt;
    }
    return k.h;
}

void open_profile_dic(const char *value, int len, const char *name, int which, bool unchanged)
{
    KeptDic &k = kept_dics[which];
    // A value too long for its buffer, or for a base path with the name
    // appended, opens nothing.
    char path[SC_KEJ_SIZE + 8];
    size_t base = std::strlen(value), tail = std::strlen(name);
    if (len <= 0 || len >= SC_KEJ_SIZE || std::strcmp(value, "DEFAULT") == 0 ||
        base + tail > static_cast<size_t>(dic_base_max_read)) {
        drop_kept(k);
        return;
    }
    std::memcpy(path, value, base);
    std::memcpy(path + base, name, tail + 1);
    sc.dics[which] = open_kept(k, path, unchanged);
}

void open_dictionaries()
{
    // The files are looked up again only after the watch saw a change, or
    // when it cannot vouch for them; it is started afresh before that.
    bool unchanged = file_watch_quiet(kept_watch);
    if (!unchanged)
        file_watch_start(kept_watch);
    char value[SC_KEJ_SIZE];
    int len = read_kej(value, unchanged);
    if ((len <= 0 || std::strcmp(value, "DEFAULT") == 0) && default_kej[0]) {
        std::strcpy(value, default_kej);
        len = static_cast<int>(std::strlen(value));
    }
    open_profile_dic(value, len, "JEKDIC", SC_DIC_JEK, unchanged);
    open_profile_dic(value, len, "JEIDIC", SC_DIC_JEI, unchanged);
    for (int i = 0; i < 3; ++i)
        if (user_dic_paths[i][0])
            sc.dics[SC_DIC_USER1 + i] = D_Open(user_dic_paths[i], "r", "EJ");
}

// The user dictionaries are closed after every cut; the kept ones only
// when their files are not stamped.
void close_dictionaries()
{
    for (int i = 0; i < SC_DICS; ++i) {
        DicHandle *&h = sc.dics[i];
        if (h && (i >= SC_DIC_USER1 || kept_dics[i].h != h || kept_dics[i].path[0] == 0)) {
            D_Close(h);
            if (i < SC_DIC_USER1)
                kept_dics[i].h = nullptr;
        }
        h = nullptr;
    }
}

void reset_run(int first_index, int short_line_width)
{
    clear_ring();
    next_seq = 0;
    sc.fill_end = sc.input_end = -1;
    sc.short_width = short_line_width;
    sc.first_index = first_index;
    sc.pieces = 0;
    sc.breaks = sc.blanks = 0;
    sc.start_line = sc.start_col = sc.end_line = sc.end_col = 0;
    sc.scan_line = sc.scan_start = 0;
    sc.eof_half = sc.eof_line = 0;
    carry_at = carry_len = 0;
    for (DicHandle *&h : sc.dics)
        h = nullptr;
}

// The half buffers stay from one cut to the next at their first room; a
// half that grew for a long line is given back at the end of its cut.
void release_halves(bool all)
{
    for (int h = 0; h < 2; ++h)
        if (all || sc.half_cap[h] > SC_HALF_BYTES) {
            std::free(sc.half[h]);
            sc.half[h] = nullptr;
        }
}

int cut_all(std::FILE *f)
{
    int r = sentcut_read_lines(0, f);
    if (r < 0)
        return -2;
    sc.fill_end = r;
    if (r == 0)
        return 0;
    sentcut_link_lines(0);
    int n = sentcut_next_line(0);
    if (n >= 0)
        sentcut_link_lines(n);
    int line = 0, col = 0;
    for (;;) {
        int s = sentcut_skip_blanks(f, &line, &col);
        if (s == -1)
            return sc.pieces;
        if (s != 1)
            return -2;
        if (sentcut_find_end(f, &line, &col) < 0)
            return -2;
        if (sentcut_build_sentence(sc.first_index, sc.pieces) < 0)
            return -4;
    }
}

}  // namespace

void sentcut_set_sink(CutSentenceSink sink) { cut_sink = sink; }

void sentcut_set_user_dics(const char *const paths[3])
{
    for (int i = 0; i < 3; ++i) {
        const char *p = paths ? paths[i] : nullptr;
        user_dic_paths[i][0] = 0;
        if (p && std::strlen(p) <= static_cast<size_t>(dic_base_max_read))
            std::strcpy(user_dic_paths[i], p);
    }
}

void sentcut_set_default_dir(const char *dir)
{
    default_kej[0] = 0;
    size_t n = dir ? std::strlen(dir) : 0;
    if (n == 0 || n + 2 > sizeof default_kej)
        return;
    // A relative folder is named from where the program stands now, as the
    // engine opened its own files: the kept dictionaries' watch vouches only
    // for whole paths, and without it every cut looks the files up again.
    // A whole path too long to open the dictionaries by stays relative.
    size_t at = 0;
    if (dir[0] != '/' && getcwd(default_kej, sizeof default_kej)) {
        at = std::strlen(default_kej);
        if (default_kej[at - 1] != '/')
            default_kej[at++] = '/';
        if (at + n + 1 + std::strlen("JEKDIC") > static_cast<size_t>(dic_base_max_read))
            at = 0;
    }
    std::memcpy(default_kej + at, dir, n + 1);
    if (dir[n - 1] != '/')
        std::strcpy(default_kej + at + n, "/");
}

int sentcut_hand_over(int number, int breaks, int blanks, const char *text)
{
    if (!cut_sink)
        return -1;
    return cut_sink(number, breaks, blanks, text);
}

int sentcut_join_continued(char *text, int length)
{
    static const char stop[] = "。", comma[] = "、";
    // The last character must be the full stop itself, not the trail byte
    // of another character that happens to look like its second byte.
    int last = -1;
    for (int i = 0; i < length;
         i += is_sjis_lead(static_cast<unsigned char>(text[i])) && i + 1 < length ? 2 : 1)
        last = i;
    if (last >= 0 && last + 2 == length && std::memcmp(text + last, stop, 2) == 0)
        std::memcpy(text + last, comma, 2);
    return length;
}

namespace {

int cut_input(std::FILE *stream, int first_index, int short_line_width)
{
    for (int h = 0; h < 2; ++h) {
        if (!sc.half[h])
            sc.half[h] = static_cast<char *>(std::malloc(SC_HALF_BYTES + 1));
        sc.half_cap[h] = SC_HALF_BYTES;
        sc.half_used[h] = 0;
    }
    if (!sc.half[0] || !sc.half[1]) {
        warn_box(no_memory_text);
        release_halves(true);
        return -2;
    }
    sc.half[0][0] = sc.half[1][0] = 0;
    reset_run(first_index, short_line_width);
    open_dictionaries();
    int result = cut_all(stream);
    clear_ring();
    close_dictionaries();
    release_halves(false);
    return result;
}

}  // namespace

int sentcut_file(std::FILE *stream, int first_index, int short_line_width)
{
    return cut_input(stream, first_index, short_line_width);
}

int sentcut_text(const char *text, size_t length, int first_index, int short_line_width)
{
    mem_text = reinterpret_cast<const unsigned char *>(text ? text : "");
    mem_at = 0;
    mem_len = text ? length : 0;
    int r = cut_input(nullptr, first_index, short_line_width);
    mem_text = nullptr;
    return r;
}

int sentcut_next_line(int p)
{
    if (p < 0 || p >= SC_RING_LINES)
        return -1;
    int q = (p + 1) % SC_RING_LINES;
    if (q == sc.fill_end || q == sc.input_end || !sc.lines[q].text ||
        line_seq[q] != line_seq[p] + 1)
        return -1;
    return q;
}

int sentcut_prev_line(int p)
{
    if (p < 0 || p >= SC_RING_LINES || (p == 0 && sc.fill_end == -1))
        return -1;
    int q = p == 0 ? SC_RING_LINES - 1 : p - 1;
    if (!sc.lines[q].text || line_seq[q] + 1 != line_seq[p])
        return -1;
    return q;
}

int sentcut_line_empty(int p)
{
    if (p < 0 || p >= SC_RING_LINES)
        return 1;
    const LineRecord &r = sc.lines[p];
    return r.indent == -1 || !r.text || !r.text[0] ? 1 : -1;
}

int sentcut_advance(std::FILE *stream, int *p)
{
    if ((*p == 49 || *p == 149) && sentcut_refill(*p, stream) == -2)
        return -2;
    int q = sentcut_next_line(*p);
    if (q < 0)
        return -1;
    *p = q;
    sentcut_link_lines(q);
    int n = sentcut_next_line(q);
    if (n >= 0)
        sentcut_link_lines(n);
    return 1;
}

int sentcut_refill(int p, std::FILE *stream)
{
    int r;
    if (p == 49 && sc.fill_end == 100)
        r = sentcut_read_lines(100, stream);
    else if (p == 149 && sc.fill_end == 200)
        r = sentcut_read_lines(0, stream);
    else
        return 1;
    if (r == -2)
        return -2;
    if (r >= 0)
        sc.fill_end = r;
    return 1;
}

int sentcut_read_lines(int base, std::FILE *stream)
{
    int h = base / SC_HALF_LINES;
    if (sc.eof_half) {
        sc.eof_half = 0;
        return -1;
    }
    clear_half(h);
    sc.half[h][0] = 0;
    sc.half_used[h] = 0;
    for (int i = 0; i < SC_HALF_LINES; ++i) {
        int p = base + i;
        int32_t indent;
        int8_t soft = 0;
        int32_t at = sc.half_used[h];
        int n = read_line(h, stream, &indent, &soft);
        if (n == -2)
            return -2;
        LineRecord &r = sc.lines[p];
        r.text = sc.half[h] + 1 + at;
        half_filled[h] = i + 1;
        line_seq[p] = next_seq++;
        if (n == -1) {
            sc.eof_half = 1;
            r.indent = -1;
            sc.input_end = p;
            return p;
        }
        r.indent = indent;
        r.length = n;
        r.soft_end = soft;
        sentcut_scan_line(p);
    }
    return base + SC_HALF_LINES;
}

int sentcut_join_blanks(const char *previous, int breaks_before, int leading_blanks)
{
    if (!previous || breaks_before > 0 || leading_blanks >= 5)
        return leading_blanks;
    bool double_byte = false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(previous); *p;) {
        double_byte = is_sjis_lead(*p) && p[1];
        p += double_byte ? 2 : 1;
    }
    return double_byte ? 0 : leading_blanks;
}
