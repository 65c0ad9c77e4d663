/*
 * Reads dictionary entry sources line by line into SrcEntry records, then packs each record into
 * one byte block with offsets for D_WriteKey. read_file and read_text both feed read_stream, which
 * passes directives to the source_set functions and field text to the recursive parse_fields.
 * Entries, headwords and CP names gather in the reader across sources, so duplicates are caught
 * between files too. write_all then turns the gathered entries into objects, with texts that lack
 * a global number going into local string maps. Connection codes must be loaded before a source
 * that names them is read, and finish_settings must run before write_all, because the language
 * picks the key prefix.
 */
#include "dict_source.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/bytes.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_object.h"
#include "lexicon/record_write.h"
#include "platform/text_convert.h"

namespace {

// Counted in bytes after conversion to Shift-JIS, so a headword of 100 two-byte characters just
// fits.
constexpr int headword_max = 200;
// Length without the "c" that write_entry puts in front. The error text in read_stream spells out
// 59, so the two must change together.
constexpr int cp_name_max = 59;
// Compared with the depth argument of parse_fields, which starts at 0 on s and g lines but at 1 on
// cp lines, so a cp line can open one brace level fewer.
constexpr int nesting_max = 16;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Strips spaces and tabs only; a carriage return stays, which is why read_stream removes it first.
// A string of blanks gives an empty one, since the second loop stops where the first ended.
std::string trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && is_blank(s[a]))
        ++a;
    while (b > a && is_blank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Settles one setting that several places may give. A command line value wins silently, so value
// stays untouched and the call still succeeds. Otherwise a repeat must agree: "P" at a:1 and again
// at b:1 passes, "S" at b:1 fails. An empty from means value is only the default and may be
// replaced. Command line settings must therefore be applied before any source is read.
bool set_once(std::string &value, std::string &from, const std::string &v, const std::string &where,
              const char *what)
{
    if (from == "command line")
        return true;
    if (!from.empty() && value != v) {
        std::fprintf(stderr, "%s: %s %s differs from %s given at %s\n", where.c_str(), what,
                     v.c_str(), value.c_str(), from.c_str());
        return false;
    }
    value = v;
    from = where;
    return true;
}

// A local string map being filled: string i (from 1) is dnum 20000 + i.
struct Ldm {
    std::vector<std::string> strings;
    // Gives equal strings the same number by a linear search, and appends a new one. Numbers
    // follow the order of first use, so the order in which objects are built decides them.
    int number(const std::string &s)
    {
        for (size_t i = 0; i < strings.size(); ++i)
            if (strings[i] == s)
                return dnum_local_base + static_cast<int>(i) + 1;
        // After the push the size equals the new string's 1-based position, which matches the i +
        // 1 of the search above.
        strings.push_back(s);
        return dnum_local_base + static_cast<int>(strings.size());
    }
    // The global symbol table comes first; only text it lacks takes up room in the local map.
    int dnum(const std::string &s)
    {
        int g = dnum_global(s.c_str());
        return g >= 0 ? g : number(s);
    }
    // Packs the map as a two-byte size followed by NUL-terminated strings. The size counts its own
    // two bytes: one string "ab" gives 2 + 3 = 5, and an empty map gives 2. Call it only after the
    // last object is built, since building objects can still add strings.
    std::string bytes() const
    {
        std::string b(2, '\0');
        for (const std::string &s : strings)
            b += s + '\0';
        unsigned char size[2];
        put_be16(static_cast<int>(b.size()), size);
        b[0] = static_cast<char>(size[0]);
        b[1] = static_cast<char>(size[1]);
        return b;
    }
};

// Adds the fields depth first: the index objb_add returns for a field becomes the parent of its
// kids, and -1 marks the top level. parse_fields has already refused attributes without a global
// number, so only values may need the local map.
bool add_fields(ObjBuild *b, int parent, const std::vector<SrcField> &fields, Ldm &ldm)
{
    for (const SrcField &f : fields) {
        int at = objb_add(b, parent, dnum_global(f.attr.c_str()));
        if (at < 0)
            return false;
        for (const std::string &v : f.values)
            if (objb_value(b, at, ldm.dnum(v)) < 0)
                return false;
        if (!add_fields(b, at, f.kids, ldm))
            return false;
    }
    return true;
}

// Builds one object and copies its bytes to out. A cname of 0 or more is a string number already
// taken from ldm, added as a last top-level CNAME field; the default -1 leaves that field out.
bool object_bytes(const std::vector<SrcField> &fields, Ldm &ldm, std::string &out, int cname = -1)
{
    ObjBuild b;
    objb_init(&b);
    if (!add_fields(&b, -1, fields, ldm))
        return false;
    if (cname >= 0) {
        int f = objb_add(&b, -1, dic_field_ids().CNAME);
        if (f < 0 || objb_value(&b, f, cname) < 0)
            return false;
    }
    // Shared by all calls, so the result is copied out before the next call overwrites it. An
    // object that objb_emit cannot fit here makes the whole entry fail.
    static unsigned char buf[64000];
    int n = objb_emit(&b, buf, sizeof buf);
    if (n < 0)
        return false;
    out.assign(reinterpret_cast<char *>(buf), static_cast<size_t>(n));
    return true;
}

}  // namespace

// The value is checked before set_once looks at precedence, so a bad %kind line is an error even
// when the command line has fixed the kind.
bool source_set_kind(SourceSettings &s, const std::string &value, const std::string &where)
{
    if (value.size() != 1 || std::strchr("12PS", value[0]) == nullptr) {
        std::fprintf(stderr, "%s: kind must be 1, 2, P or S, not \"%s\"\n", where.c_str(),
                     value.c_str());
        return false;
    }
    std::string k(1, s.kind);
    if (!set_once(k, s.kind_from, value, where, "kind"))
        return false;
    // Taken from k rather than value: when the command line came first, set_once has left the
    // earlier kind in k.
    s.kind = k[0];
    if (where == "command line")
        s.kind_from = where;
    return true;
}

// Compares revisions as normalised decimal text, so "07" in one source and "7" in another agree.
bool source_set_revision(SourceSettings &s, const std::string &value, const std::string &where)
{
    char *end = nullptr;
    long r = std::strtol(value.c_str(), &end, 10);
    // The end test refuses trailing text such as "3x"; the empty test is needed because strtol
    // stops at the terminator there too and would yield 0.
    if (value.empty() || *end != '\0' || r < 0 || r > 255) {
        std::fprintf(stderr, "%s: revision must be a number from 0 to 255, not \"%s\"\n",
                     where.c_str(), value.c_str());
        return false;
    }
    std::string v = std::to_string(s.revision);
    if (!set_once(v, s.revision_from, std::to_string(r), where, "revision"))
        return false;
    s.revision = std::atoi(v.c_str());
    if (where == "command line")
        s.revision_from = where;
    return true;
}

bool source_set_language(SourceSettings &s, const std::string &value, const std::string &where)
{
    if (value != "EJ" && value != "JE") {
        std::fprintf(stderr, "%s: language must be EJ or JE, not \"%s\"\n", where.c_str(),
                     value.c_str());
        return false;
    }
    if (!set_once(s.language, s.language_from, value, where, "language"))
        return false;
    if (where == "command line")
        s.language_from = where;
    return true;
}

// Always returns false, so callers can report and fail in a single return statement.
bool SourceReader::error(const std::string &file, int line, const std::string &what)
{
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, what.c_str());
    return false;
}

bool SourceReader::convert(const std::string &utf8, std::string &sjis, const std::string &file,
                           int line)
{
    if (utf8_to_sjis(utf8, sjis) < 0)
        return error(file, line, "\"" + utf8 + "\" has characters that Shift-JIS lacks");
    return true;
}

// Each line holds a side, a number and a name, such as "L 12 NAME". Left and right names live in
// separate maps, so one name may have a different number on each side. A later line for the same
// side and name replaces the earlier number.
bool SourceReader::load_codes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", path.c_str());
        return false;
    }
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        ++no;
        // Without a "#", find gives npos and substr keeps the whole line. Trimming matters for the
        // sscanf below, because %c does not skip leading blanks.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        char side = 0, name[64];
        int number = 0;
        // The width 63 leaves room for the terminator in name[64].
        if (std::sscanf(line.c_str(), "%c %d %63s", &side, &number, name) != 3 ||
            (side != 'L' && side != 'R'))
            return error(path, no, "expected \"L|R number NAME\"");
        (side == 'L' ? left_ : right_)[name] = number;
    }
    return true;
}

// "R=L" with code names or numbers becomes "r=l" in numbers.
bool SourceReader::resolve_pair(std::string &value, const std::string &file, int line)
{
    size_t eq = value.find('=');
    if (eq == std::string::npos)
        return error(file, line, "connection pair \"" + value + "\" lacks \"=\"");
    // The right code stands before the "=" and the left one after it, hence the order of the maps.
    // With NAME registered as left code 7, "12=NAME" becomes "12=7".
    std::string side[2] = {value.substr(0, eq), value.substr(eq + 1)};
    std::map<std::string, int> *maps[2] = {&right_, &left_};
    int num[2];
    for (int i = 0; i < 2; ++i) {
        const std::string &s = side[i];
        // A side made only of digits is taken as a number and never looked up. An empty side goes
        // to the lookup and fails there as an unknown code.
        if (!s.empty() && s.find_first_not_of("0123456789") == std::string::npos) {
            num[i] = std::atoi(s.c_str());
        } else {
            auto it = maps[i]->find(s);
            if (it == maps[i]->end())
                return error(file, line,
                             std::string("unknown ") + (i == 0 ? "right" : "left") +
                                 " connection code \"" + s + "\"");
            num[i] = it->second;
        }
        // Applies to registry numbers as well, which load_codes stores without a range check.
        if (num[i] < 0 || num[i] > 255)
            return error(file, line, "connection code " + s + " out of range");
    }
    value = std::to_string(num[0]) + "=" + std::to_string(num[1]);
    return true;
}

// Reads one value at pos and leaves pos just behind it, past the closing quote if there is one.
// Quotes allow an empty value and the characters that end a bare one. The text is still UTF-8
// here: in Shift-JIS the second byte of a character can equal a backslash or brace, so splitting
// has to come before conversion.
bool SourceReader::parse_value(const std::string &text, size_t &pos, std::string &out,
                               const std::string &file, int line)
{
    out.clear();
    if (pos < text.size() && text[pos] == '"') {
        ++pos;
        while (pos < text.size() && text[pos] != '"') {
            // A backslash makes the next character literal, so \" does not end the value. A
            // backslash at the very end of the text is kept, and the value is then reported as
            // unterminated.
            if (text[pos] == '\\' && pos + 1 < text.size())
                ++pos;
            out += text[pos++];
        }
        if (pos >= text.size())
            return error(file, line, "unterminated quoted value");
        ++pos;
        return true;
    }
    while (pos < text.size() && !is_blank(text[pos]) && text[pos] != '/' && text[pos] != '{' &&
           text[pos] != '}')
        out += text[pos++];
    if (out.empty())
        return error(file, line, "missing value");
    return true;
}

// Parses fields up to the end of text or a "}", which it leaves for the caller to consume or
// reject. Each "{" calls it again with depth + 1, filling the kids of the current field. g_side
// only chooses which set of templates "+NAME" refers to.
bool SourceReader::parse_fields(const std::string &text, size_t &pos, std::vector<SrcField> &out,
                                bool g_side, const std::string &file, int line, int depth)
{
    if (depth > nesting_max)
        return error(file, line, "fields nested too deeply");
    for (;;) {
        while (pos < text.size() && is_blank(text[pos]))
            ++pos;
        if (pos >= text.size() || text[pos] == '}')
            return true;
        if (text[pos] == '+') {
            size_t start = ++pos;
            while (pos < text.size() && !is_blank(text[pos]) && text[pos] != '}')
                ++pos;
            std::string name = text.substr(start, pos - start);
            // Templates are accepted only at depth 0, so neither a cp line, which starts at 1, nor
            // a braced list can use them; there the name is reported as unknown.
            const char *fields =
                depth == 0 ? base_template_text(g_side ? "GBASE" : "SBASE", name.c_str()) : nullptr;
            if (!fields)
                return error(file, line, "unknown template \"+" + name + "\"");
            std::string t = fields;
            // Expands template text such as "A=x/y;B=z" into two fields, the first with values x
            // and y. A closing ";" adds no empty field, since p then equals the size. This text is
            // used as it stands, without convert or resolve_pair.
            for (size_t p = 0; p < t.size();) {
                size_t semi = t.find(';', p);
                std::string one =
                    t.substr(p, semi == std::string::npos ? std::string::npos : semi - p);
                size_t eq = one.find('=');
                SrcField f;
                f.attr = one.substr(0, eq);
                std::string vals = one.substr(eq + 1);
                // The "<=" lets a trailing "/" yield a last empty value.
                for (size_t q = 0; q <= vals.size();) {
                    size_t slash = vals.find('/', q);
                    f.values.push_back(
                        vals.substr(q, slash == std::string::npos ? std::string::npos : slash - q));
                    if (slash == std::string::npos)
                        break;
                    q = slash + 1;
                }
                if (dnum_global(f.attr.c_str()) < 0)
                    return error(file, line,
                                 "template \"+" + name + "\" names \"" + f.attr +
                                     "\", which the symbol table lacks");
                out.push_back(f);
                if (semi == std::string::npos)
                    break;
                p = semi + 1;
            }
            continue;
        }
        SrcField f;
        size_t start = pos;
        // Only the first "=" ends the attribute. In "OCN=12=7" the second one belongs to the
        // value, because parse_value does not stop at it.
        while (pos < text.size() && !is_blank(text[pos]) && text[pos] != '=' && text[pos] != '{' &&
               text[pos] != '}')
            ++pos;
        std::string attr = text.substr(start, pos - start);
        if (attr.empty())
            return error(file, line,
                         std::string("expected an attribute at \"") + text.substr(pos) + "\"");
        if (!convert(attr, f.attr, file, line))
            return false;
        if (dnum_global(f.attr.c_str()) < 0)
            return error(file, line, "unknown attribute \"" + attr + "\"");
        if (pos < text.size() && text[pos] == '=') {
            ++pos;
            for (;;) {
                std::string v, sj;
                if (!parse_value(text, pos, v, file, line) || !convert(v, sj, file, line))
                    return false;
                if (attr == "OCN" && !resolve_pair(sj, file, line))
                    return false;
                f.values.push_back(sj);
                if (pos < text.size() && text[pos] == '/') {
                    ++pos;
                    continue;
                }
                break;
            }
        }
        // Reached with or without values, so a field may consist of children alone.
        if (pos < text.size() && text[pos] == '{') {
            ++pos;
            if (!parse_fields(text, pos, f.kids, g_side, file, line, depth + 1))
                return false;
            if (pos >= text.size() || text[pos] != '}')
                return error(file, line, "\"{\" without \"}\"");
            ++pos;
        }
        // Catches text stuck to a finished field, as in A="x"y, where parse_value stops right
        // after the closing quote.
        if (pos < text.size() && !is_blank(text[pos]) && text[pos] != '}')
            return error(file, line, std::string("unexpected \"") + text[pos] + "\"");
        out.push_back(f);
    }
}

// Checks the latest entry once no more lines can join it, at the next entry line or at the end of
// the source. The latest entry may belong to an earlier source, whose own read has already checked
// it; the file comparison skips that one.
bool SourceReader::check_entry(const std::string &file)
{
    if (entries_.empty())
        return true;
    const SrcEntry &e = entries_.back();
    if (e.file == file && e.parts.empty())
        return error(e.file, e.line, "entry has no cp line");
    return true;
}

bool SourceReader::read_file(const std::string &path, SourceSettings &settings)
{
    // The name given here takes the place of a path in messages and in each entry's file.
    if (path == "-")
        return read_stream(std::cin, "standard input", settings);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot open\n", path.c_str());
        return false;
    }
    return read_stream(file, path, settings);
}

bool SourceReader::read_text(const std::string &text, const std::string &name,
                             SourceSettings &settings)
{
    std::istringstream in(text);
    return read_stream(in, name, settings);
}

// Handles one statement per line and stops at the first error. An s line opens a field list, a cp
// line binds to the latest s line, and a g line to the latest cp line.
bool SourceReader::read_stream(std::istream &in, const std::string &path, SourceSettings &settings)
{
    std::string raw;
    int no = 0;
    // Local to the call, so each source may begin with its own directives, and a stray statement
    // at its top cannot attach to the previous source's last entry.
    bool in_entry = false;
    while (std::getline(in, raw)) {
        ++no;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::string line = trim(raw);
        // A "#" starts a comment only as the first character of a line; further on it is ordinary
        // text.
        if (line.empty() || line[0] == '#')
            continue;
        std::string where = path + ":" + std::to_string(no);
        size_t sp = line.find_first_of(" \t");
        std::string word = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : trim(line.substr(sp));
        if (word[0] == '%') {
            if (in_entry)
                return error(path, no, "directive after the first entry");
            bool ok = word == "%kind"       ? source_set_kind(settings, rest, where)
                      : word == "%revision" ? source_set_revision(settings, rest, where)
                      : word == "%language" ? source_set_language(settings, rest, where)
                                            : error(path, no, "unknown directive \"" + word + "\"");
            if (!ok)
                return false;
            continue;
        }
        if (word == "entry") {
            if (!check_entry(path))
                return false;
            in_entry = true;
            SrcEntry e;
            e.file = path;
            e.line = no;
            if (rest.empty())
                return error(path, no, "entry without a headword");
            if (!convert(rest, e.head, path, no))
                return false;
            if (e.head.size() > static_cast<size_t>(headword_max))
                return error(path, no,
                             "headword longer than " + std::to_string(headword_max) + " bytes");
            // Looked up in converted form and across all sources read so far; the map keeps the
            // place of the first use for the message.
            auto it = heads_.find(e.head);
            if (it != heads_.end())
                return error(path, no, "headword \"" + rest + "\" already given at " + it->second);
            heads_[e.head] = where;
            entries_.push_back(e);
            continue;
        }
        if (!in_entry)
            return error(path, no, "\"" + word + "\" before the first entry");
        SrcEntry &e = entries_.back();
        size_t pos = 0;
        if (word == "s") {
            // The list is added before parsing, so a bare "s" still counts as an s line, with no
            // fields.
            e.s.emplace_back();
            if (!parse_fields(rest, pos, e.s.back(), false, path, no, 0))
                return false;
        } else if (word == "cp") {
            if (e.s.empty())
                return error(path, no, "cp before the entry's first s line");
            size_t nsp = rest.find_first_of(" \t");
            std::string name = rest.substr(0, nsp);
            if (name.empty() || name.size() > static_cast<size_t>(cp_name_max) ||
                name.find_first_not_of(
                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
                    std::string::npos)
                return error(path, no,
                             "CP name \"" + name + "\" must be 1 to 59 letters, digits or \"_\"");
            auto it = cps_.find(name);
            if (it != cps_.end())
                return error(path, no, "CP name \"" + name + "\" already used at " + it->second);
            cps_[name] = where;
            SrcPart p;
            p.cp = name;
            p.line = no;
            // Index of the nearest s line above. The order s, cp, cp, s, cp gives 0, 0, 1, so
            // several parts can share one s line.
            p.s_index = static_cast<int>(e.s.size()) - 1;
            // A separate string, so pos counts from its start rather than from that of rest.
            std::string fields = nsp == std::string::npos ? "" : rest.substr(nsp);
            if (!parse_fields(fields, pos, p.c, false, path, no, 1))
                return false;
            if (pos < fields.size())
                return error(path, no, "unexpected \"}\"");
            e.parts.push_back(p);
        } else if (word == "g") {
            if (e.parts.empty())
                return error(path, no, "g before the entry's first cp line");
            e.parts.back().g.emplace_back();
            if (!parse_fields(rest, pos, e.parts.back().g.back(), true, path, no, 0))
                return false;
        } else {
            return error(path, no, "unknown statement \"" + word + "\"");
        }
        // A "}" that nothing opened makes parse_fields return early with text left over. cp lines
        // are left out because their pos refers to fields and was tested above.
        if (pos < rest.size() && word != "cp")
            return error(path, no, "unexpected \"}\"");
    }
    return check_entry(path);
}

// Lays out one entry as its string map, then one block per part, then one g block per part, and
// hands it over with the offsets of the blocks.
bool SourceReader::write_entry(DicHandle *h, const SrcEntry &e)
{
    Ldm ldm;
    std::vector<std::string> parts, gparts;
    for (const SrcPart &p : e.parts) {
        std::string s, c;
        // Uses number, not dnum, so the CP name gets a local number even if the global table holds
        // the same text.
        int cname = ldm.number("c" + p.cp);
        if (!object_bytes(e.s[static_cast<size_t>(p.s_index)], ldm, s) ||
            !object_bytes(p.c, ldm, c, cname))
            return error(e.file, p.line, "the fields do not fit one object");
        // Each part carries its own copy of the s object, even when parts share an s line; the
        // strings behind it are stored once, because all parts use the same ldm.
        parts.push_back(s + c);
        // Each part's g block is self-contained: a two-byte count, the objects, then a map of its
        // own. The map comes last because building the objects fills it. A part without g lines
        // gives a count of 0 and an empty map, 4 bytes in all.
        Ldm gl;
        std::string g(2, '\0');
        unsigned char n[2];
        put_be16(static_cast<int>(p.g.size()), n);
        g[0] = static_cast<char>(n[0]);
        g[1] = static_cast<char>(n[1]);
        for (const std::vector<SrcField> &gf : p.g) {
            std::string o;
            if (!object_bytes(gf, gl, o))
                return error(e.file, p.line, "the fields of a rendering do not fit one object");
            g += o;
        }
        g += gl.bytes();
        gparts.push_back(g);
    }
    std::string data = ldm.bytes();
    // Tests the string map alone, before the part blocks are appended to data.
    if (data.size() >= static_cast<size_t>(write_ldm_max))
        return error(e.file, e.line,
                     "the entry's texts pass " + std::to_string(write_ldm_max) + " bytes");
    int np = static_cast<int>(parts.size());
    std::vector<int32_t> offsets(static_cast<size_t>(2 * np));
    std::vector<int16_t> gindex(static_cast<size_t>(2 * np));
    // The first np slots are parts and the next np their g blocks; gindex links slot i to np + i,
    // and -1 marks a g block as linking no further. With np = 2 it is 2, 3, -1, -1.
    for (int i = 0; i < np; ++i) {
        offsets[static_cast<size_t>(i)] = static_cast<int32_t>(data.size());
        data += parts[static_cast<size_t>(i)];
        gindex[static_cast<size_t>(i)] = static_cast<int16_t>(np + i);
        gindex[static_cast<size_t>(np + i)] = -1;
    }
    for (int i = 0; i < np; ++i) {
        // Offsets count from the start of data. A 40-byte map, parts of 100 and 60 bytes and g
        // blocks of 20 and 4 give 40, 140, 200, 220.
        offsets[static_cast<size_t>(np + i)] = static_cast<int32_t>(data.size());
        data += gparts[static_cast<size_t>(i)];
    }
    std::string key = std::string(1, language_ == "JE" ? 'j' : 'e') + e.head;
    if (D_WriteKey(h, key.c_str(), 0, np, gindex.data(), offsets.data(),
                   reinterpret_cast<const unsigned char *>(data.data())) < 0) {
        const char *why = d_errtext(d_errno);
        return error(e.file, e.line,
                     "the entry cannot be written: d_errno " + std::to_string(d_errno) +
                         (why ? std::string(" ") + why : std::string()));
    }
    return true;
}

// Entries written before a failure are not undone here; the caller has to discard the dictionary.
bool SourceReader::write_all(DicHandle *h)
{
    for (const SrcEntry &e : entries_)
        if (!write_entry(h, e))
            return false;
    return true;
}
