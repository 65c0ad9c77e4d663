// Valency tables ("XJVTBL.F", "XEVTBL.F", "XVMTBL.F") and pattern sets
// ("XPSET1.F", "XVMSFT.F", "XJMSFT.F").
//
// Valency source:
//   slots <S>                         slots per row (at most 10), first line
//   row <field>=<value> ...           one template row
//   slot <i> <field>=<value> ...      slot i (0 .. S-1) of the last row
// Row fields: flags key category voice tense pattern names dirob.  Slot
// fields: flags pos pspl parg ako trans grmcase case dspl aspl ajf waspl
// wajf af spl number (a slot is present once written; flags default 1,
// case -1 = no marker).
// Values: a number; a symbol name (its code); "NAME" a symbol name even
// where it reads as a number ("01", "09"); -NAME (minus its code);
// {A,B} a list of symbols (its offset in the id list); [a,b] a list of
// names (offsets into the name block, interned at load); ^name the offset
// of one name in the name block.
//
// Pattern-set source: lines "<name> <value> ...", each a record.
#include <cstdlib>
#include <cstring>
#include <map>

#include "analysis/limits.h"
#include "core/symbols.h"
#include "core/tablefile.h"
#include "table_source.h"

namespace {

// Fields stay in a map by source name until the table is written, so a field left out can still be
// told from one given as 0 and takes its default at that point.
struct VtblSlot {
    bool present = false;
    std::map<std::string, int32_t> f;
};

// The slot array has its full fixed size in each row, but only the first S entries, as set by the
// "slots" line, can be filled and are written.
struct VtblRow {
    std::map<std::string, int32_t> f;
    VtblSlot slots[CF_FRAME_SLOTS];
};

// The id list and the name block belong to the whole table. Row and slot values hold offsets into
// them, so both may only grow while the source is read; removing or reordering anything would
// shift offsets already handed out.
struct VtblBuild {
    TableSource *src;
    std::vector<int16_t> ids{-1};  // offset 0 is "no list"
    // The block starts with one NUL, so offset 0 reads as the empty name and the first interned
    // name lands at 1.
    std::string names{std::string(1, '\0')};
    std::map<std::string, int32_t> name_at;
};

int32_t name_offset(VtblBuild &b, const std::string &name)
{
    auto it = b.name_at.find(name);
    if (it != b.name_at.end())
        return it->second;
    // The new name starts where the block now ends. In a fresh block "AB" gets offset 1 and the
    // bytes A, B, NUL follow, so the next new name gets 4. A name seen before returns its earlier
    // offset and adds nothing.
    int32_t off = static_cast<int32_t>(b.names.size());
    b.names += name;
    b.names.push_back('\0');
    b.name_at[name] = off;
    return off;
}

// A symbol name as written: the text between double quotes, or as it stands.
std::string unquoted(const std::string &text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// Turns the text after "=" into the number stored in the table, trying a plain number first, then
// "^", a list, and last a symbol. On failure it reports the error, returns false and leaves *out
// unset, so the caller must not store it.
bool value_of(VtblBuild &b, const std::string &text, int32_t *out)
{
    if (text.empty()) {
        source_error(b.src, "empty value");
        return false;
    }
    char *end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    // The whole text must be numeric to count as a number. "-5" therefore ends here, while "-NOUN"
    // leaves a rest and goes on to the symbol lookup below.
    if (*end == 0 && text[0] != '"') {
        *out = static_cast<int32_t>(n);
        return true;
    }
    if (text[0] == '^') {
        *out = name_offset(b, text.substr(1));
        return true;
    }
    char open = text[0];
    if (open == '{' || open == '[') {
        char close = open == '{' ? '}' : ']';
        if (text.back() != close) {
            source_error(b.src, "list \"%s\" lacks its \"%c\"", text.c_str(), close);
            return false;
        }
        // Cells are collected apart from b.ids, because interning names or a failed lookup must
        // not leave a half-written list there. An unknown symbol returns before the id list is
        // touched.
        std::vector<int16_t> cells;
        std::string body = text.substr(1, text.size() - 2);
        size_t pos = 0;
        // An empty body gives no cells, so "{}" becomes a list holding just its terminator, with
        // an offset of its own rather than 0.
        while (pos <= body.size() && !body.empty()) {
            size_t comma = body.find(',', pos);
            std::string item =
                body.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            if (open == '[') {
                cells.push_back(static_cast<int16_t>(name_offset(b, item)));
            } else {
                SymbolId id;
                if (sym_lookup(unquoted(item).c_str(), &id) < 0) {
                    source_error(b.src, "unknown symbol \"%s\"", item.c_str());
                    return false;
                }
                cells.push_back(id);
            }
            if (comma == std::string::npos)
                break;
            pos = comma + 1;
        }
        *out = static_cast<int32_t>(b.ids.size());
        // The offset is taken before the cells go in, and -1 closes the list. The first list in a
        // table, {A,B}, gets offset 1 and makes the ids -1, A, B, -1; the next list starts at 4.
        b.ids.insert(b.ids.end(), cells.begin(), cells.end());
        b.ids.push_back(-1);
        return true;
    }
    // The sign is taken off before the quotes, so -"01" is minus the code of the symbol 01.
    bool negative = text[0] == '-';
    SymbolId id;
    if (sym_lookup(unquoted(text.substr(negative ? 1 : 0)).c_str(), &id) < 0) {
        source_error(b.src, "unknown symbol \"%s\"", text.c_str());
        return false;
    }
    *out = negative ? -id : id;
    return true;
}

// Reads the words from index from onwards as name=value pairs into out. A bad pair is reported and
// skipped and the rest are still read, so one run shows all the errors of a line. A field given
// twice keeps its last value.
bool fields(VtblBuild &b, const std::vector<std::string> &w, size_t from, const char *const *known,
            std::map<std::string, int32_t> *out)
{
    bool ok = true;
    for (size_t i = from; i < w.size(); ++i) {
        // Without "=" the whole word becomes the name, and the test below rejects it even if it
        // matches a known field.
        size_t eq = w[i].find('=');
        std::string name = w[i].substr(0, eq);
        bool found = false;
        for (const char *const *k = known; *k; ++k)
            found = found || name == *k;
        if (eq == std::string::npos || !found) {
            source_error(b.src, "unknown field \"%s\"", w[i].c_str());
            ok = false;
            continue;
        }
        int32_t v;
        if (!value_of(b, w[i].substr(eq + 1), &v))
            ok = false;
        else
            (*out)[name] = v;
    }
    return ok;
}

const char *const row_fields[] = {"flags",   "key",   "category", "voice", "tense",
                                  "pattern", "names", "dirob",    nullptr};
const char *const slot_fields[] = {"flags",   "pos",  "pspl", "parg",   "ako",  "trans",
                                   "grmcase", "case", "dspl", "aspl",   "ajf",  "waspl",
                                   "wajf",    "af",   "spl",  "number", nullptr};

int32_t get(const std::map<std::string, int32_t> &f, const char *name, int32_t dflt = 0)
{
    auto it = f.find(name);
    return it == f.end() ? dflt : it->second;
}

}  // namespace

// Works in two stages: the source is read completely into rows, ids and names, then the binary
// table is written. Symbols must be loaded first because value_of looks them up. Returns 1, or -1
// after reporting.
int compile_vtbl(const TableJob &job)
{
    if (load_symbols(job) < 0)
        return -1;
    TableSource src;
    if (source_open(&src, job.source) < 0)
        return -1;
    VtblBuild b;
    b.src = &src;
    int nslots = -1;
    std::vector<VtblRow> rows;
    std::vector<std::string> w;
    while (source_next(&src, &w, nullptr)) {
        // Accepted once and before any row; a later "slots" line falls through to the error at the
        // end of the chain.
        if (w[0] == "slots" && w.size() == 2 && nslots < 0 && rows.empty()) {
            nslots = std::atoi(w[1].c_str());
            if (nslots < 0 || nslots > CF_FRAME_SLOTS)
                source_error(&src, "slot count must be 0 to %d", CF_FRAME_SLOTS);
        } else if (w[0] == "row") {
            rows.emplace_back();
            fields(b, w, 1, row_fields, &rows.back().f);
        } else if (w[0] == "slot" && w.size() >= 2 && !rows.empty()) {
            int i = std::atoi(w[1].c_str());
            // Before a "slots" line nslots is -1, so this also turns away any slot index given too
            // early.
            if (i < 0 || i >= nslots) {
                source_error(&src, "slot %s outside 0 to %d", w[1].c_str(), nslots - 1);
                continue;
            }
            VtblSlot &s = rows.back().slots[i];
            s.present = true;
            fields(b, w, 2, slot_fields, &s.f);
        } else {
            source_error(
                &src, "expected \"slots <n>\" first, then \"row ...\" and \"slot <i> ...\" lines");
        }
    }
    source_close(&src);
    if (nslots < 0 && !src.errors)
        source_error(&src, "no \"slots\" line");
    if (b.names.size() > static_cast<size_t>(VTBL_NAME_BLOCK - 1))
        source_error(&src, "the names take more than %d bytes", VTBL_NAME_BLOCK - 1);
    // Errors are gathered over the whole source and checked here, before the output is opened, so
    // a faulty source leaves an existing table file as it was.
    if (src.errors)
        return -1;
    std::FILE *f = std::fopen(job.output.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write\n", job.output.c_str());
        return -1;
    }
    bool ok = true;
    // Each writer calls the write first and then folds in ok, so one failure sticks to the end
    // however many later writes succeed.
    auto b8 = [&](int v) { ok = write_framed_byte(v & 0xFF, f) >= 0 && ok; };
    auto b16 = [&](int v) { ok = write_be16(v, f) >= 0 && ok; };
    auto b32 = [&](int32_t v) { ok = write_be32(v, f) >= 0 && ok; };
    frame_counter_reset();
    // The header is the row count, the slot count and six zero bytes. Each row follows with 28
    // bytes of its own fields and 57 for each slot, so a row with 3 slots carries 28 + 171 = 199
    // bytes of fields.
    b16(static_cast<int>(rows.size()));
    b16(nslots);
    for (int i = 0; i < 6; ++i)
        b8(0);
    for (const VtblRow &r : rows) {
        b8(get(r.f, "flags", 1));
        b16(get(r.f, "key"));
        b16(get(r.f, "category"));
        b32(get(r.f, "voice"));
        b32(get(r.f, "tense"));
        b32(get(r.f, "pattern"));
        b8(0), b8(0), b8(0);
        b32(get(r.f, "names"));
        b32(get(r.f, "dirob"));
        for (int k = 0; k < nslots; ++k) {
            const VtblSlot &s = r.slots[k];
            if (!s.present) {
                // An absent slot still takes its full 57 bytes, the sum of the field widths
                // written below (25 up to case, then eight of 4), so that slots stay at fixed
                // distances. Adding or widening a slot field means changing this count too.
                for (int i = 0; i < 57; ++i)
                    b8(0);
                continue;
            }
            // Bit 0 marks a slot as present, since absent slots are all zero. It is forced on, so
            // flags=4 is written as 5.
            b8(get(s.f, "flags", 1) | 1);
            b32(get(s.f, "pos"));
            b32(get(s.f, "pspl"));
            b16(get(s.f, "parg"));
            b32(get(s.f, "ako"));
            b32(get(s.f, "trans"));
            b32(get(s.f, "grmcase"));
            b16(get(s.f, "case", -1));  // no marker unless given
            for (const char *n : {"dspl", "aspl", "ajf", "waspl", "wajf", "af", "spl", "number"})
                b32(get(s.f, n));
        }
    }
    // The id list and name block come last, each led by its element count; for the ids that is the
    // number of 16-bit cells, not bytes.
    b32(static_cast<int32_t>(b.ids.size()));
    for (int16_t id : b.ids)
        b16(id);
    b32(static_cast<int32_t>(b.names.size()));
    for (char c : b.names)
        b8(static_cast<unsigned char>(c));
    // The file is closed even after a failed write, and a failure while closing counts too, since
    // buffered data may reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "%s: write failed\n", job.output.c_str());
    return ok ? 1 : -1;
}

// Builds the whole text in memory and writes it only if no line had an error. A source line "P1 a
// b" becomes "P1 a b" followed by a line with a single "%".
int compile_pset(const TableJob &job)
{
    TableSource src;
    if (source_open(&src, job.source) < 0)
        return -1;
    std::string out = "pattern set\n----\n";
    std::vector<std::string> w;
    while (source_next(&src, &w, nullptr)) {
        std::string rec;
        for (const std::string &word : w) {
            // "%" is refused inside words because it ends each record in the output.
            if (word.size() > static_cast<size_t>(PSET_WORD_CHARS) ||
                word.find('%') != std::string::npos)
                source_error(&src, "\"%s\": a word holds at most %d characters and no \"%%\"",
                             word.c_str(), PSET_WORD_CHARS);
            rec += (rec.empty() ? "" : " ") + word;
        }
        // The length is that of the joined record, so the single spaces between words count.
        if (rec.size() > static_cast<size_t>(PSET_RECORD_CHARS))
            source_error(&src, "a record holds at most %d characters", PSET_RECORD_CHARS);
        out += rec + "\n%\n";
    }
    source_close(&src);
    if (src.errors)
        return -1;
    return write_output_text(job, out);
}
