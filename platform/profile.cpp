/*
 * Reads and changes single settings in INI-style text files. Each call loads the file afresh into
 * a vector of classified lines and looks for the section, then for the key within its range. A
 * write changes that vector and stores the whole file again, so comments, unknown lines and their
 * order survive. Nothing is cached between calls, so an edit made by another program is seen by
 * the next one.
 */
#include "platform/profile.h"

#include "platform/folders.h"
#include "platform/sjis_lead.h"
#include "platform/text_convert.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum LineKind { line_other, line_section, line_key };

// Names and values are kept as offsets into the line's text, so lines can
// move inside the vector.
struct IniLine {
    std::string text;  // as in the file, without its line break
    LineKind kind;
    size_t name_pos, name_len;
    size_t value_pos, value_len;

    // The view is built on demand from the offsets; one held across a change of the vector may
    // dangle.
    std::string_view name() const { return std::string_view(text).substr(name_pos, name_len); }
    std::string_view value() const { return std::string_view(text).substr(value_pos, value_len); }
};

struct IniFile {
    std::vector<IniLine> lines;
    bool crlf = false;  // the first line break was "\r\n"
    bool exists = false;
    mode_t mode = 0600;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result points into the caller's text even when it is empty, which make_line needs to work
// out offsets by subtracting pointers.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// ASCII letters fold; a double-byte character (whose trail byte may look
// like a letter) compares exactly.
bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        // Folding a trail byte would make 0x83 0x61 equal to 0x83 0x41, two different characters.
        // A lead byte with nothing after it never matches.
        if (sjis_lead(x)) {
            if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

// Classifies one line and notes where its parts lie. " Lang = ja " gives a name at 1 of length 4
// and a value at 8 of length 2. A line that is no section or key stays line_other and is kept only
// to be written back.
IniLine make_line(std::string text)
{
    IniLine l{std::move(text), line_other, 0, 0, 0, 0};
    std::string_view whole(l.text);
    std::string_view t = trim(whole);
    auto place = [&](std::string_view part, size_t &pos, size_t &len) {
        pos = part.data() - whole.data();
        len = part.size();
    };
    if (t.empty() || t[0] == ';')
        return l;
    if (t[0] == '[') {
        // Text after the bracket is ignored, and a head without one counts as line_other.
        size_t close = t.find(']');
        if (close != std::string_view::npos) {
            l.kind = line_section;
            place(trim(t.substr(1, close - 1)), l.name_pos, l.name_len);
        }
        return l;
    }
    // The first "=" splits the line, so "a=b=c" has the name a and the value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return l;
    l.kind = line_key;
    place(trim(t.substr(0, eq)), l.name_pos, l.name_len);
    place(trim(t.substr(eq + 1)), l.value_pos, l.value_len);
    return l;
}

int resolve(const char *file, char *path, size_t cap) { return config_file_path(file, path, cap); }

// Reads and splits the file; a missing file is an empty one.  -1 when it
// exists but cannot be read.
int load(const char *path, IniFile &ini)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    // A missing file leaves ini.exists false, so store later uses mode 0600.
    if (fd < 0)
        return errno == ENOENT ? 1 : -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    ini.exists = true;
    ini.mode = st.st_mode & 07777;
    std::string data;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return -1;
        }
        if (n == 0)
            break;
        data.append(buf, n);
    }
    close(fd);
    size_t pos = 0;
    bool first = true;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        size_t end = nl == std::string::npos ? data.size() : nl;
        size_t text_end = end;
        // Only a "\r" right before "\n" belongs to the break; elsewhere it stays in the text.
        if (nl != std::string::npos && text_end > pos && data[text_end - 1] == '\r')
            --text_end;
        if (first && nl != std::string::npos) {
            // The first break decides for the whole file, so store gives a file with mixed breaks
            // uniform ones.
            ini.crlf = text_end != end;
            first = false;
        }
        ini.lines.push_back(make_line(data.substr(pos, text_end - pos)));
        pos = nl == std::string::npos ? data.size() : nl + 1;
    }
    return 1;
}

// Index range [first, last) of the section's lines after its head; first is
// -1 when the section is missing.
void find_section(const IniFile &ini, std::string_view section, int &head, int &last)
{
    head = -1;
    last = -1;
    int n = (int)ini.lines.size();
    for (int i = 0; i < n; ++i) {
        const IniLine &l = ini.lines[i];
        if (l.kind != line_section)
            continue;
        // The next head ends the range whatever its name, so of two sections with the same name
        // only the first is used. For the lines "[a]", "x=1", "[b]", section a gives head 0 and
        // last 2.
        if (head >= 0) {
            last = i;
            return;
        }
        if (same_name(l.name(), section))
            head = i;
    }
    if (head >= 0)
        last = n;
}

// The first match wins, so deleting a key that stands twice brings the second one into effect.
int find_key(const IniFile &ini, int head, int last, std::string_view key)
{
    for (int i = head + 1; i < last; ++i)
        if (ini.lines[i].kind == line_key && same_name(ini.lines[i].name(), key))
            return i;
    return -1;
}

// The file a settings path stands for: a symbolic link is followed (also
// one whose target does not exist yet), so that a write replaces the target
// and the link stays.
std::string link_target(const char *path)
{
    std::string p = path;
    // The limit ends the walk when links form a circle.
    for (int depth = 0; depth < 16; ++depth) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        char buf[4096];
        ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            break;
        std::string t(buf, static_cast<size_t>(n));
        size_t slash = p.rfind('/');
        // A relative target counts from the link's own folder: "/a/x.ini" pointing to "y.ini"
        // gives "/a/y.ini".
        p = t[0] == '/' || slash == std::string::npos ? t : p.substr(0, slash + 1) + t;
    }
    return p;
}

// Writes the lines to a new file beside the old one and renames it over the
// old one, so a reader sees either the old or the new file whole.
int store(const char *link, const IniFile &ini)
{
    const std::string target = link_target(link);
    const char *path = target.c_str();
    std::string data;
    const char *br = ini.crlf ? "\r\n" : "\n";
    for (const IniLine &l : ini.lines) {
        data += l.text;
        data += br;
    }
    // The temporary file shares the target's folder because rename cannot cross file systems.
    std::string tmp = std::string(path) + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return -1;
    size_t done = 0;
    // mkstemp chooses its own mode, so the old file's mode is carried over before any data is
    // written.
    bool ok = fchmod(fd, ini.exists ? ini.mode : 0600) == 0;
    while (ok && done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += n;
    }
    // The data is flushed to disk before the rename, so that a crash is less likely to leave the
    // name on an incomplete file.
    ok = ok && fsync(fd) == 0;
    // close stands first in the test so that it runs even after an earlier failure.
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path) == 0)
        return 1;
    unlink(tmp.c_str());
    return -1;
}

// A break inside a name or value would be read back as an extra line of the file.
bool has_break(std::string_view s)
{
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

// Makes sure the folder of a bare-named file exists.
int prepare_folder(const char *file)
{
    // A name with "/" gets no folder made for it; that folder must already exist.
    if (std::strchr(file, '/'))
        return 1;
    char dir[folder_path_capacity];
    return config_dir_ensure(dir, sizeof dir);
}

}  // namespace

// Returns the full length of the value, even when the copy in out was cut or out is null, so a
// caller can detect a cut by comparing with cap. Any failure to read yields def, but a key that is
// present with an empty value yields the empty string.
int profile_get_string(const char *section, const char *key, const char *def, char *out, size_t cap,
                       const char *file)
{
    std::string_view found = def ? def : "";
    // Declared out here because found may point into its lines until the copy below is done.
    IniFile ini;
    char path[folder_path_capacity];
    if (section && key && file && resolve(file, path, sizeof path) == 1 && load(path, ini) == 1) {
        int head, last;
        find_section(ini, section, head, last);
        int k = head >= 0 ? find_key(ini, head, last, key) : -1;
        if (k >= 0)
            found = ini.lines[k].value();
    }
    if (out && cap > 0) {
        size_t n = sjis_fit(found.data(), found.size(), cap);
        std::memcpy(out, found.data(), n);
        out[n] = '\0';
    }
    return (int)found.size();
}

// Reads a leading number and ignores what follows: "12abc" gives 12, while "abc", "-" and an empty
// value give def.
int profile_get_int(const char *section, const char *key, int def, const char *file)
{
    char buf[64];
    if (profile_get_string(section, key, "", buf, sizeof buf, file) == 0)
        return def;
    const char *p = buf;
    bool neg = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return def;
    long long v = 0;
    // Digits stop counting once v exceeds 2147483648, so v cannot overflow however long the number
    // is. "99999999999" stops at 9999999999 and is then clamped to INT_MAX.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v <= (long long)INT_MAX + 1)
            v = v * 10 + (*p - '0');
    if (neg)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return (int)v;
}

// Sets a key, or removes it when value is null. Names that would not read back as the same section
// or key are refused before the file is touched.
int profile_write_string(const char *section, const char *key, const char *value, const char *file)
{
    if (!section || !key || !file)
        return -1;
    // make_line trims names when reading, so untrimmed ones would never be found again.
    std::string_view sec = trim(section), k = trim(key);
    if (sec.empty() || has_break(sec) || sec.find(']') != std::string_view::npos)
        return -1;
    if (k.empty() || has_break(k) || k[0] == '[' || k[0] == ';' ||
        k.find('=') != std::string_view::npos)
        return -1;
    if (value && has_break(value))
        return -1;
    char path[folder_path_capacity];
    IniFile ini;
    if (resolve(file, path, sizeof path) != 1 || load(path, ini) != 1)
        return -1;
    int head, last;
    find_section(ini, sec, head, last);
    int at = head >= 0 ? find_key(ini, head, last, k) : -1;
    if (!value) {
        // Removing a key that is not there succeeds without rewriting the file.
        if (at < 0)
            return 1;
        ini.lines.erase(ini.lines.begin() + at);
    } else {
        // The line is rebuilt whole, so "Lang = ja" becomes "Lang=en", with the caller's spelling
        // of the key.
        IniLine line = make_line(std::string(k) + "=" + value);
        if (at >= 0) {
            ini.lines[at] = line;
        } else if (head >= 0) {
            // After the section's last non-blank line, before the blank
            // lines that part it from the next section.
            int pos = last;
            while (pos > head + 1 && trim(ini.lines[pos - 1].text).empty())
                --pos;
            ini.lines.insert(ini.lines.begin() + pos, line);
        } else {
            ini.lines.push_back(make_line("[" + std::string(sec) + "]"));
            ini.lines.push_back(line);
        }
    }
    // The folder is made only now, so reads and refused writes create nothing.
    if (prepare_folder(file) != 1)
        return -1;
    return store(path, ini);
}

int profile_write_int(const char *section, const char *key, int value, const char *file)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return profile_write_string(section, key, buf, file);
}
