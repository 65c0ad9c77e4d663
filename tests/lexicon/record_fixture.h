// A fresh dictionary per test and a small notation for records:
// fields "ATTR=v1/v2 ATTR{...}", parts of an s object, a c object and the
// renderings of its CP.  Unknown value names become local strings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/symbols.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_object.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"
#include "lexicon/key_data.h"
#include "lexicon/record_block.h"
#include "lexicon/record_read.h"
#include "lexicon/record_write.h"

// write() turns a part into its s object, then for a linked part the byte 0xFF, the CP name and a
// NUL, then its c object. The texts in g become a separate G part. A linked part gets no generated
// CNAME, because link already names its CP.
struct PartSpec {
    const char *s;
    const char *c;
    std::vector<const char *> g;
    const char *link = nullptr;  // "c" + CP name of a shared CP
};

// Numbers local strings by position: the first gets dnum_local_base + 1, the second + 2. bytes()
// writes them in the same order, so strings may only be appended, and the bytes must be taken
// after the last dnum() call.
class LocalMap {
  public:
    int dnum(const std::string &s)
    {
        // A global number wins, so only names without one take a local slot; a repeated local name
        // gets its first number back.
        int g = dnum_global(s.c_str());
        if (g >= 0)
            return g;
        for (size_t i = 0; i < strings.size(); ++i)
            if (strings[i] == s)
                return dnum_local_base + static_cast<int>(i) + 1;
        strings.push_back(s);
        return dnum_local_base + static_cast<int>(strings.size());
    }
    std::string bytes() const
    {
        // The first two bytes hold the total length, high byte first, and count themselves. With
        // the single string abc the length is 2 + 3 + 1 = 6; with no strings it is 2.
        std::string b(2, '\0');
        for (const std::string &s : strings)
            b += s + '\0';
        b[0] = static_cast<char>(b.size() >> 8);
        b[1] = static_cast<char>(b.size() & 0xFF);
        return b;
    }
    std::vector<std::string> strings;
};

// Steps over one character (two bytes for a Shift-JIS lead byte).
inline size_t next_char(const std::string &t, size_t p)
{
    // A trail byte can have the value of '{' or '}', so a bytewise scan could end a value in the
    // middle of a character. A lead byte at the very end counts as one byte, which keeps p within
    // the text.
    return p + (is_sjis_lead(static_cast<unsigned char>(t[p])) && p + 1 < t.size() ? 2 : 1);
}

// Parses "A=x/y B{C=z}" into a builder.
inline void add_text_fields(ObjBuild *b, int parent, const std::string &t, size_t &p, LocalMap &m)
{
    // p is shared with the recursive calls. A nested call stops on its '}' without consuming it,
    // and the caller steps over it. parent is -1 for root fields and the enclosing field inside
    // braces.
    for (;;) {
        while (p < t.size() && t[p] == ' ')
            ++p;
        if (p >= t.size() || t[p] == '}')
            return;
        size_t a = p;
        while (p < t.size() && t[p] != '=' && t[p] != '{' && t[p] != ' ' && t[p] != '}')
            ++p;
        std::string attr = t.substr(a, p - a);
        int f = objb_add(b, parent, m.dnum(attr));
        if (p < t.size() && t[p] == '=') {
            ++p;
            for (;;) {
                size_t v = p;
                // An '=' does not end a value, so OCN=23=8 gives the attribute OCN the single
                // value 23=8.
                while (p < t.size() && t[p] != '/' && t[p] != ' ' && t[p] != '{' && t[p] != '}')
                    p = next_char(t, p);
                objb_value(b, f, m.dnum(t.substr(v, p - v)));
                if (p < t.size() && t[p] == '/') {
                    ++p;
                    continue;
                }
                break;
            }
        }
        if (p < t.size() && t[p] == '{') {
            ++p;
            add_text_fields(b, f, t, p, m);
            ++p;
        }
    }
}

// Names without a global number are added to m, so the caller must store m.bytes() with the
// object. A cname of 0 or more becomes an extra root field. A failed emit yields an empty string.
inline std::string text_object(const std::string &text, LocalMap &m, int cname = -1)
{
    ObjBuild b;
    objb_init(&b);
    size_t p = 0;
    add_text_fields(&b, -1, text, p, m);
    if (cname >= 0) {
        int f = objb_add(&b, -1, dic_field_ids().CNAME);
        objb_value(&b, f, cname);
    }
    unsigned char out[8192];
    int n = objb_emit(&b, out, sizeof out);
    return std::string(reinterpret_cast<char *>(out), static_cast<size_t>(n > 0 ? n : 0));
}

// The readable form of an object: its root fields, each "ATTR=v/v{...}",
// sorted, so that field order and local numbering do not matter.
inline std::string field_text(const ObjTree &t, int i, const char *const *strings, int n)
{
    char buf[512];
    // Each text is copied into a string before the next dnum_text call, because the calls share
    // buf.
    std::string s = dnum_text(t.fields[i].dnum, strings, n, buf, sizeof buf);
    std::vector<std::string> vals;
    for (int k = 0; k < t.fields[i].nvalues; ++k)
        vals.push_back(dnum_text(obj_value(t.fields[i], k), strings, n, buf, sizeof buf));
    std::sort(vals.begin(), vals.end());
    for (size_t k = 0; k < vals.size(); ++k)
        s += (k ? "/" : "=") + vals[k];
    std::vector<std::string> kids;
    // Index 0 is the first root field and thus nobody's sibling, so a sibling of 0 ends the list
    // just as a negative one does.
    for (int c = t.fields[i].child; c >= 0; c = t.fields[c].sibling > 0 ? t.fields[c].sibling : -1)
        kids.push_back(field_text(t, c, strings, n));
    std::sort(kids.begin(), kids.end());
    if (!kids.empty()) {
        s += "{";
        for (size_t k = 0; k < kids.size(); ++k)
            s += (k ? " " : "") + kids[k];
        s += "}";
    }
    return s;
}

// Local numbers are resolved through ldm, so it must be the table stored with this object. Only
// root fields are compared with skip_dnum. An object that does not parse gives <bad>, one without
// fields an empty string.
inline std::string object_text(const unsigned char *obj, const unsigned char *ldm,
                               int skip_dnum = -2)
{
    const char *strings[ldm_strings_max + 1];
    int n = D_SplitLdm(ldm, strings, ldm_strings_max);
    ObjTree t;
    if (obj_parse(obj, &t) < 0)
        return "<bad>";
    std::vector<std::string> parts;
    for (int i = t.count ? 0 : -1; i >= 0; i = t.fields[i].sibling > 0 ? t.fields[i].sibling : -1)
        if (t.fields[i].dnum != skip_dnum)
            parts.push_back(field_text(t, i, strings, n));
    std::sort(parts.begin(), parts.end());
    std::string s;
    for (size_t k = 0; k < parts.size(); ++k)
        s += (k ? " " : "") + parts[k];
    return s;
}

// A constant time makes what is derived from the record clock, such as generated CP names,
// repeatable between runs.
inline uint32_t fixed_record_clock() { return 1000000000u; }

// Gives each test its own dictionary in a temporary directory. The symbol, field and inflection
// tables are not tied to the handle, so SetUp resets and fills them, and TearDown resets the state
// that would reach the next test.
class RecordTest : public testing::Test {
  public:
    void SetUp() override
    {
        ASSERT_GE(sym_init_preset(), 0);
        dic_fields_reset();
        D_InitFields();
        subinfl_reset();
        paradigm_reset();
        esubinfl_init();
        jsubinfl_init();
        eparadigm_init();
        jparadigm_init();
        record_write_reset();
        record_set_clock(fixed_record_clock);
        // mkdtemp overwrites the X characters in place, so the template has to be a writable
        // array.
        char tmpl[] = "/tmp/zk-records-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        base = dir + "/dic";
        dic_set_sync(0);  // no test here loses power
        ASSERT_EQ(create_user_dict(base.c_str()), 1);
        // A handle opened this way holds the dictionary lock until it is closed; tests of locking
        // per call must reopen.
        h = D_Open(base.c_str(), "e", "");
        ASSERT_NE(h, nullptr);
        d_errno = 0;
    }
    void TearDown() override
    {
        // h is null when SetUp stopped early or when a test's own reopening was refused.
        if (h)
            D_Close(h);
        dic_set_sync(2);
        dic_reset();
        datasz_reset();
        record_write_reset();
        std::filesystem::remove_all(dir);
    }

    // Turns the dictionary into a JE dictionary.
    void make_japanese()
    {
        // The language is held both in the data file's header and in the handle, so both copies
        // are changed before the control data is written.
        dic_dt_header(h)[dt_hdr_lang] = 'J';
        dic_dt_header(h)[dt_hdr_lang + 1] = 'E';
        h->lang[0] = 'J';
        h->lang[1] = 'E';
        h->modified = 1;
        ASSERT_EQ(D_WriteCtl(h), 1);
    }

    // Writes a record of the given parts (mode 0, or 1 for a link record).
    int write(const char *key, const std::vector<PartSpec> &parts, int mode = 0,
              const char *cp_prefix = nullptr)
    {
        // The parts share the local table rec, while the renderings of each part get a table of
        // their own, stored right behind them.
        LocalMap rec;
        std::vector<std::string> ps, gs;
        for (size_t i = 0; i < parts.size(); ++i) {
            const PartSpec &p = parts[i];
            int cname = -1;
            if (cp_prefix && !p.link)
                cname = rec.dnum(std::string("c") + cp_prefix + std::to_string(i + 1));
            std::string s = text_object(p.s, rec);
            std::string marker;
            if (p.link)
                marker = std::string(1, '\xFF') + p.link + '\0';
            ps.push_back(s + marker + text_object(p.c, rec, cname));
            LocalMap gl;
            // The G part opens with a two-byte count, high byte first. Only the low byte is
            // filled, which limits a part to 255 renderings here.
            std::string g(2, '\0');
            g[1] = static_cast<char>(p.g.size());
            for (const char *gt : p.g)
                g += text_object(gt, gl);
            gs.push_back(g + gl.bytes());
        }
        // Taken only now, since converting the parts above has added the strings. The table sits
        // at offset 0, ahead of the parts.
        std::string data = rec.bytes();
        int np = static_cast<int>(parts.size());
        std::vector<int32_t> offsets(2 * parts.size() + 2);
        std::vector<int16_t> gindex(2 * parts.size() + 2);
        for (int i = 0; i < np; ++i) {
            // Slots 0 to np - 1 hold the parts and np to 2np - 1 their G parts; gindex leads from
            // one to the other. With two parts gindex starts 2, 3, -1, -1.
            offsets[i] = static_cast<int32_t>(data.size());
            data += ps[i];
            gindex[i] = static_cast<int16_t>(np + i);
            gindex[np + i] = -1;
        }
        for (int i = 0; i < np; ++i) {
            offsets[np + i] = static_cast<int32_t>(data.size());
            data += gs[i];
        }
        if (mode == 1)
            offsets[1] = offsets[np];  // the update mode takes its G part from slot 1
        return D_WriteKey(h, key, mode, np, gindex.data(), offsets.data(),
                          reinterpret_cast<const unsigned char *>(data.data()));
    }

    // Receives one D_ReadKeyAll result. The offsets count from the start of buf, so they hold only
    // until the next read() into the same object.
    struct ReadBack {
        int result = 0;
        int management = 0;
        int items = 0;
        ReadKeyAllPart table[read_items_max];
        int16_t gindex[read_slots_max];
        int32_t offsets[read_slots_max];
        std::vector<unsigned char> buf = std::vector<unsigned char>(read_buffer_size);
    };

    void read(const char *key, ReadBack &r)
    {
        r.result = D_ReadKeyAll(h, key, &r.management, &r.items, r.table, r.gindex, r.offsets,
                                r.buf.data(), read_slots_max, read_buffer_size);
    }

    // KeyData of a key, empty when absent.
    std::vector<unsigned char> key_data(const char *key)
    {
        unsigned char kd[keydata_max];
        // A failing search is reported like an absent key, as an empty vector.
        int n = D_SearchKey(h, key, kd, sizeof kd);
        return std::vector<unsigned char>(kd, kd + (n > 0 ? n : 0));
    }

    std::string dir, base;
    DicHandle *h = nullptr;
};
