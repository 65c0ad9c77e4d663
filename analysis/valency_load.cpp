// Loading the valency tables "XJVTBL.F", "XVMTBL.F", "XEVTBL.F" (framed
// binary) and the pattern sets "XPSET1.F", "XVMSFT.F", "XJMSFT.F" (text)
// into the case-frame pools as the templates of the sentence's frames.
#include <cstring>
#include <initializer_list>

#include "analysis/case_frame.h"
#include "core/symbols.h"
#include "core/tablefile.h"

namespace {

// A field that reads as this value counts as a read failure, so a table cannot carry -999 as data.
constexpr int32_t kBadField = -999;

// Once bad is set it stays set. Callers can therefore read a run of fields and test it once at the
// end, before they use any of them.
struct Reader {
    std::FILE *file;
    bool bad;
};

int32_t rd32(Reader *r)
{
    int32_t v = read_be32(r->file);
    if (framed_failed() || v == kBadField)
        r->bad = true;
    return v;
}

int16_t rd16(Reader *r)
{
    // The test is made on the int, before the value is narrowed to 16 bits.
    int v = read_be16(r->file);
    if (framed_failed() || v == kBadField)
        r->bad = true;
    return static_cast<int16_t>(v);
}

int rd8(Reader *r)
{
    int v = read_framed_byte(r->file);
    if (v < 0)
        r->bad = true;
    return v;
}

void skip(Reader *r, int n)
{
    while (n-- > 0)
        rd8(r);
}

// The order of the reads is the order in the file: thirteen 32-bit and two 16-bit fields, 56 bytes
// in all. The role is not in the file and starts as -1.
bool read_slot(Reader *r, CaseSlot *s)
{
    s->pos = rd32(r);
    s->pspl = rd32(r);
    s->parg = rd16(r);
    s->ako = rd32(r);
    s->trans = rd32(r);
    s->grmcase = rd32(r);
    s->case_marker = rd16(r);
    s->dspl = rd32(r);
    s->aspl = rd32(r);
    s->ajf = rd32(r);
    s->waspl = rd32(r);
    s->wajf = rd32(r);
    s->af = rd32(r);
    s->spl = rd32(r);
    s->number = rd32(r);
    s->role = -1;
    return !r->bad;
}

// Replaces the name-block offsets of the list at pool offset off by the
// symbols of those names (created when new); the list ends at a cell of 0
// or less, which becomes -1.  1, or -100.
int intern_names(int32_t off, const char *names)
{
    if (off <= 0)
        return 1;
    // Cells are replaced in place, so the offsets that point at the list stay valid. The list must
    // close before the filled part of the pool ends, or the load fails.
    for (int32_t i = off; i < cfm.pool_fill; ++i) {
        int16_t cell = cfm.pool[i];
        if (cell <= 0) {
            cfm.pool[i] = -1;
            return 1;
        }
        if (cell >= VTBL_NAME_BLOCK - 1)
            return -100;
        SymbolId id;
        if (sym_intern(names + cell, &id) < 0)
            return -100;
        cfm.pool[i] = id;
    }
    return -100;
}

// Interns the name list of each row and the AKO lists of its first few slots; the caller gives how
// many slots count for its table. Offsets must already be relocated to the whole pool.
int intern_rows(int first, int end, int slots, const char *names)
{
    for (int f = first; f < end; ++f) {
        CaseFrame &fr = cfm.frames[f];
        // Passes over the closing row, and also a verb-map row whose name got no index.
        if (fr.key == -1)
            continue;
        if (intern_names(fr.name_list, names) < 0)
            return -100;
        for (int k = 0; k < slots && k < CF_FRAME_SLOTS; ++k)
            if (fr.slots[k] >= 0 && intern_names(cfm.slots[fr.slots[k]].ako, names) < 0)
                return -100;
    }
    return 1;
}

// Turns an offset within one table's id list into one within the whole pool: with base 100, offset
// 5 becomes 105. Values of 0 or less mean "no list" and stay as they are.
void relocate(int32_t *field, int32_t base)
{
    if (*field > 0)
        *field += base;
}

std::FILE *open_table(const char *path) { return path && *path ? std::fopen(path, "rb") : nullptr; }

}  // namespace

// Reads the header, the rows with their slots, the id list and the name block, in that order. Rows
// go to the frames from first_row on, slots and ids are appended to the shared pools, and offsets
// are left as the file has them for the caller to relocate. Answers the new frame count, or -100,
// after which rows already read remain in the pools.
int vtbl_read_table(std::FILE *file, int first_row, int16_t *slot_count, char *name_block)
{
    Reader r{file, false};
    frame_counter_reset();
    int rows = rd16(&r);
    int nslots = rd16(&r);
    skip(&r, 6);
    // The extra 1 is for the closing row that follows the rows of the file.
    if (r.bad || rows < 0 || nslots < 0 || nslots > CF_FRAME_SLOTS ||
        first_row + rows + 1 >= CF_MAX_FRAMES)
        return -100;
    *slot_count = static_cast<int16_t>(nslots);
    for (int i = 0; i < rows; ++i) {
        CaseFrame &f = cfm.frames[first_row + i];
        std::memset(&f, 0, sizeof f);
        f.flags = static_cast<uint8_t>(rd8(&r));
        f.key = rd16(&r);
        f.category = rd16(&r);
        f.voice = rd32(&r);
        f.tense = rd32(&r);
        f.pattern = rd32(&r);
        skip(&r, 3);
        f.name_list = rd32(&r);
        f.dirob = rd32(&r);
        // Slot index 0 is valid, so the zeros left by memset would point each position at the
        // first slot.
        for (int k = 0; k < CF_FRAME_SLOTS; ++k)
            f.slots[k] = -1;
        for (int k = 0; k < nslots; ++k) {
            int flags = rd8(&r);
            if (r.bad)
                return -100;
            // Bit 0 says that the slot is filled. An empty one still takes 56 bytes in the file,
            // exactly what read_slot reads, so they are skipped to keep the next slot aligned; its
            // index stays -1.
            if (!(flags & 1)) {
                skip(&r, 56);
                continue;
            }
            if (cfm.slot_count >= CF_MAX_SLOTS)
                return -100;
            CaseSlot &s = cfm.slots[cfm.slot_count];
            std::memset(&s, 0, sizeof s);
            s.flags = static_cast<uint8_t>(flags);
            if (!read_slot(&r, &s))
                return -100;
            // The slot is counted only after a full read, so a failed one is not taken into the
            // pool.
            f.slots[k] = static_cast<int16_t>(cfm.slot_count++);
        }
        if (r.bad)
            return -100;
    }
    // A row with key -1 closes the table and is counted too: three rows from row 0 make row 3 the
    // closing one, and the next table starts at row 4.
    CaseFrame &end = cfm.frames[first_row + rows];
    std::memset(&end, 0, sizeof end);
    end.key = -1;
    for (int k = 0; k < CF_FRAME_SLOTS; ++k)
        end.slots[k] = -1;
    cfm.frame_count = first_row + rows + 1;
    cfm.frame_mark = cfm.frame_count;
    int32_t ids = rd32(&r);
    if (r.bad || ids < 0 || ids > CF_POOL_LAST - cfm.pool_fill)
        return -100;
    // A failure in this loop shows in the test of the name length below, since the bad mark stays
    // set.
    for (int32_t i = 0; i < ids; ++i)
        cfm.pool[cfm.pool_fill++] = rd16(&r);
    cfm.pool_mark = cfm.pool_fill;
    int32_t len = rd32(&r);
    if (r.bad || len < 0 || len > VTBL_NAME_BLOCK - 1)
        return -100;
    for (int32_t i = 0; i < len; ++i)
        name_block[i] = static_cast<char>(rd8(&r));
    name_block[len] = 0;
    if (r.bad)
        return -100;
    return cfm.frame_count;
}

// Rebuilds the pools from nothing in a fixed order: Japanese table, verb map, pattern sets,
// English table. A table whose file is not given or cannot be opened is left out; a table that
// opens but cannot be read ends the load with -100.
int vtbl_load(const char *xjvtbl, const char *xevtbl, const char *xvmtbl, const char *xpset1,
              const char *xvmsft, const char *xjmsft)
{
    cfm.frame_count = cfm.slot_count = cfm.pool_fill = 0;
    cfm.first_japanese = cfm.first_verbmap = cfm.first_english = 0;
    cfm.pset_count = 0;
    cfm.pset_start[0] = cfm.pset_start[1] = cfm.pset_start[2] = -1;
    // Pattern names are numbered from 1.
    cfm.name_count = 1;
    cfm.name_fill = 0;
    cfm.list_count = 0;
    // Each table overwrites this block, so its names must be interned before the next table is
    // read.
    static char names[VTBL_NAME_BLOCK];

    // The Japanese table's offsets count from pool cell 0: its id list is
    // read there unmoved.
    if (std::FILE *f = open_table(xjvtbl)) {
        int end = vtbl_read_table(f, 0, &cfm.japanese_slots, names);
        std::fclose(f);
        if (end < 0 || intern_rows(0, end, 7, names) < 0)
            return -100;
    }
    // Offset 0 of the pool means "no list"; keep it from being one.
    if (cfm.pool_fill == 0)
        cfm.pool[cfm.pool_fill++] = -1;
    cfm.first_verbmap = cfm.frame_count;
    if (std::FILE *f = open_table(xvmtbl)) {
        // Taken before the read, which appends the table's own ids: its offset 0 corresponds to
        // this cell.
        int32_t base = cfm.pool_fill;
        int first = cfm.frame_count;
        int end = vtbl_read_table(f, first, &cfm.verbmap_slots, names);
        std::fclose(f);
        if (end < 0)
            return -100;
        // The closing row at end - 1 has nothing to move.
        for (int i = first; i < end - 1; ++i) {
            CaseFrame &fr = cfm.frames[i];
            relocate(&fr.pattern, base);
            relocate(&fr.name_list, base);
            for (int k = 0; k < CF_FRAME_SLOTS; ++k)
                if (fr.slots[k] >= 0) {
                    CaseSlot &s = cfm.slots[fr.slots[k]];
                    relocate(&s.pspl, base);
                    relocate(&s.ako, base);
                }
            int16_t index = -1;
            // In this table the key is read as an offset into the name block; it is swapped for
            // the index of that name among the pattern names.
            if (fr.key < 0 || fr.key >= VTBL_NAME_BLOCK - 1 ||
                pset_name_index(names + fr.key, &index) < 0)
                index = -1;
            fr.key = index;
        }
        // Must follow the relocation, because the lists are looked up by their offsets in the
        // whole pool.
        if (intern_rows(first, end, 3, names) < 0)
            return -100;
    }
    // A pattern file that cannot be opened answers -1 and does not stop the load. The lists are
    // added to the pool before the English base is taken.
    if (pset_load(xpset1, xvmsft, xjmsft) == -100)
        return -100;
    cfm.first_english = cfm.frame_count;
    if (std::FILE *f = open_table(xevtbl)) {
        int32_t base = cfm.pool_fill;
        int first = cfm.frame_count;
        int end = vtbl_read_table(f, first, &cfm.english_slots, names);
        std::fclose(f);
        if (end < 0)
            return -100;
        for (int i = first; i < end - 1; ++i) {
            CaseFrame &fr = cfm.frames[i];
            // In English rows voice and tense are list offsets, so they move with the table. The
            // pattern is a plain verb-pattern number and must stay as read.
            if (fr.voice != 0)
                fr.voice += base;
            if (fr.tense != 0)
                fr.tense += base;
            relocate(&fr.name_list, base);
            for (int k = 0; k < CF_FRAME_SLOTS; ++k)
                if (fr.slots[k] >= 0) {
                    CaseSlot &s = cfm.slots[fr.slots[k]];
                    // These twelve fields are list offsets. The position, the argument form and
                    // the case marker are plain values and are not moved.
                    for (int32_t *p : {&s.pspl, &s.ako, &s.trans, &s.grmcase, &s.dspl, &s.aspl,
                                       &s.ajf, &s.waspl, &s.wajf, &s.af, &s.spl, &s.number})
                        relocate(p, base);
                }
        }
        if (intern_rows(first, end, 4, names) < 0)
            return -100;
    }
    // The marks are set again here so that they cover the rows, slots and lists of all the tables
    // and pattern sets.
    cfm.frame_mark = cfm.frame_count;
    cfm.slot_mark = cfm.slot_count;
    cfm.pool_mark = cfm.pool_fill;
    cfm.p2 = cfm.p3 = -1;
    for (int n = 1; n < cfm.name_count; ++n) {
        if (std::strcmp(pset_name_text(n), "P2") == 0)
            cfm.p2 = static_cast<int16_t>(n);
        if (std::strcmp(pset_name_text(n), "P3") == 0)
            cfm.p3 = static_cast<int16_t>(n);
    }
    char name[8];
    // The symbols ESP1 to ESP4 and TRANS1 to TRANS4 must be known before the load; a missing one
    // fails it.
    for (int j = 0; j < 4; ++j) {
        std::snprintf(name, sizeof name, "ESP%d", j + 1);
        if (sym_lookup(name, &cfm.esp[j]) < 0)
            return -100;
        std::snprintf(name, sizeof name, "TRANS%d", j + 1);
        if (sym_lookup(name, &cfm.trans[j]) < 0)
            return -100;
    }
    return 1;
}

// ---- Pattern sets -------------------------------------------------------

int pset_name_index(const char *name, int16_t *index)
{
    // Finds the name by a linear search or appends it. Texts lie end to end with their NULs: "AB"
    // at 0 takes three bytes, so the next name starts at 3. When the names or the text are full,
    // both the answer and *index are -1.
    for (int n = 1; n < cfm.name_count; ++n)
        if (std::strcmp(cfm.name_text + cfm.name_off[n], name) == 0) {
            *index = static_cast<int16_t>(n);
            return n;
        }
    int len = static_cast<int>(std::strlen(name));
    if (cfm.name_count > PSET_MAX_NAMES || cfm.name_fill + len + 1 > PSET_NAME_TEXT) {
        *index = -1;
        return -1;
    }
    cfm.name_off[cfm.name_count] = static_cast<int16_t>(cfm.name_fill);
    std::memcpy(cfm.name_text + cfm.name_fill, name, len + 1);
    cfm.name_fill += len + 1;
    *index = cfm.name_count;
    return cfm.name_count++;
}

const char *pset_name_text(int n)
{
    if (n < 1 || n >= cfm.name_count)
        return nullptr;
    return cfm.name_text + cfm.name_off[n];
}

namespace {

bool pset_keep(int c) { return c > 0x20 && c < 0x7F; }

// The next record up to "%": kept characters, runs of others as one blank.
// 1 with a record, 0 at the end of the file, -100 when too long.
int pset_record(std::FILE *f, char *buf)
{
    int n = 0;
    bool blank = false;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '%') {
            buf[n] = 0;
            return 1;
        }
        if (pset_keep(c)) {
            // The blank is written only when another kept character follows, so a record has no
            // blank at its start or end.
            if (blank && n > 0) {
                if (n >= PSET_RECORD_CHARS)
                    return -100;
                buf[n++] = ' ';
            }
            blank = false;
            if (n >= PSET_RECORD_CHARS)
                return -100;
            buf[n++] = static_cast<char>(c);
        } else {
            blank = true;
        }
    }
    buf[n] = 0;
    // A last record without its "%" still counts if it has text.
    return n > 0 ? 1 : 0;
}

// Appends the records of one set and closes them with a record named -1. pset_start keeps where
// the set begins, so a reader can run from there to the closing record.
int pset_read(std::FILE *f, int set)
{
    // Lines are skipped up to the first one that begins with "-".
    for (;;) {
        int c = std::fgetc(f);
        if (c == EOF)
            return -100;
        bool dash = c == '-';
        int n = 0;
        while (c != EOF && c != '\n') {
            if (++n > PSET_SKIP_LINE)
                return -100;
            c = std::fgetc(f);
        }
        if (dash)
            break;
        if (c == EOF)
            return -100;
    }
    cfm.pset_start[set] = cfm.pset_count;
    static char rec[PSET_RECORD_CHARS + 1];
    for (;;) {
        int r = pset_record(f, rec);
        if (r < 0)
            return -100;
        if (r == 0)
            break;
        // Words are parted by single blanks, so the array holds the most that fit: five characters
        // "a b c" make 5 / 2 + 1 = 3 words. The pointers lead into rec and last only until the
        // next record is read.
        char *words[PSET_RECORD_CHARS / 2 + 1];
        int nw = 0;
        for (char *p = std::strtok(rec, " "); p; p = std::strtok(nullptr, " "))
            words[nw++] = p;
        if (nw == 0)
            continue;
        for (int i = 0; i < nw; ++i)
            if (std::strlen(words[i]) > PSET_WORD_CHARS)
                return -100;
        int16_t name = -1;
        // In set 1 the first word is a pattern name, added when new. In the other sets it must be
        // a known symbol, and a record with an unknown one is passed over.
        if (set == 1) {
            pset_name_index(words[0], &name);
        } else {
            SymbolId id;
            if (sym_lookup(words[0], &id) >= 0)
                name = id;
        }
        if (name < 0)
            continue;
        // One record is held back for the closing one. The list needs at most nw cells: nw - 1
        // names and the final -1.
        if (cfm.pset_count >= PSET_MAX_RECORDS - 1 || cfm.pool_fill + nw > CF_POOL_LAST)
            return -100;
        cfm.psets[cfm.pset_count].name = name;
        cfm.psets[cfm.pset_count].list = cfm.pool_fill;
        ++cfm.pset_count;
        for (int i = 1; i < nw; ++i) {
            int16_t index;
            if (pset_name_index(words[i], &index) > 0)
                cfm.pool[cfm.pool_fill++] = index;
        }
        cfm.pool[cfm.pool_fill++] = -1;
    }
    if (cfm.pset_count >= PSET_MAX_RECORDS)
        return -100;
    cfm.psets[cfm.pset_count].name = -1;
    cfm.psets[cfm.pset_count].list = 0;
    ++cfm.pset_count;
    return 1;
}

}  // namespace

// Reads the three files in order as sets 0, 1 and 2. The first one that cannot be opened ends the
// reading with -1, and the sets from there on keep the start they had, which vtbl_load makes -1.
int pset_load(const char *xpset1, const char *xvmsft, const char *xjmsft)
{
    const char *paths[3] = {xpset1, xvmsft, xjmsft};
    for (int s = 0; s < 3; ++s) {
        std::FILE *f = paths[s] && *paths[s] ? std::fopen(paths[s], "rb") : nullptr;
        if (!f)
            return -1;
        int r = pset_read(f, s);
        std::fclose(f);
        if (r < 0)
            return -100;
    }
    return 1;
}
