#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/symbol_cache.h"
#include "core/symbols.h"
#include "tests/core/fs_support.h"

namespace {

class Symbols : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(sym_init_preset(), 1); }
};

std::string render(SymbolId id)
{
    char buf[256] = "";
    return symbol_to_text(buf, &id, 200) == 1 ? buf : "?";
}

TEST_F(Symbols, LookupOfPresetTexts)
{
    struct Case {
        const char *text;
        int result;
        int code;  // -2: any code of at least 1001
    } cases[] = {
        {"", 0, SYM_EMPTY_NAME},
        {"17", 0, 17},
        {"999", 0, 999},
        {"USECAT", 0, -2},
        {"SUB=COMP=S", 2, -2},
        {"AC1AF=", 2, -2},
        {"=", 2, -2},
        {"SUB=S", -1, -1},         // parts exist, the compound does not
        {"NOSUCHNAME", -100, -3},  // absent plain name
        {"SUB=NOSUCHNAME", -100, -3},
        {"UNION", -100, -3},  // one of the names the preset leaves out
    };
    for (const Case &c : cases) {
        SymbolId id = -3;
        EXPECT_EQ(sym_lookup(c.text, &id), c.result) << c.text;
        if (c.code == -2)
            EXPECT_GE(id, SYM_FIRST_NAME) << c.text;
        else
            EXPECT_EQ(id, c.code) << c.text;
    }
    EXPECT_EQ(sym_table.next_id, sym_table.perm_count);  // lookups create nothing
}

TEST_F(Symbols, FixedNamesGiveWhatLookupGives)
{
    SymbolId usecat = -1;
    ASSERT_EQ(sym_lookup("USECAT", &usecat), 0);
    EXPECT_EQ(sym_fixed("USECAT"), usecat);
    EXPECT_EQ(sym_fixed("USECAT"), usecat);
    // A temporary name is found while it lives, and not after the reset.
    EXPECT_EQ(sym_fixed("NOSUCHNAME"), -1);
    SymbolId fresh = -1;
    ASSERT_EQ(sym_intern("NOSUCHNAME", &fresh), 1);
    EXPECT_EQ(sym_fixed("NOSUCHNAME"), fresh);
    ASSERT_EQ(sym_reset_temp(sym_table.perm_count), 1);
    EXPECT_EQ(sym_fixed("NOSUCHNAME"), -1);
    // The same text buffer holding another name.
    char name[16] = "USECAT";
    EXPECT_EQ(sym_fixed(name), usecat);
    std::snprintf(name, sizeof name, "17");
    EXPECT_EQ(sym_fixed(name), 17);
    // A table built anew without the name, then the preset again.
    ASSERT_EQ(sym_load_map(nullptr), 1);
    EXPECT_EQ(sym_fixed("USECAT"), -1);
    ASSERT_EQ(sym_init_preset(), 1);
    EXPECT_EQ(sym_fixed("USECAT"), usecat);
}

// A kept fixed name answers what a lookup answers at every step: found,
// missing, made later in the sentence, dropped by the reset, and after the
// table is built anew.
TEST_F(Symbols, KeptFixedNamesFollowTheTable)
{
    static FixedName usecat{"USECAT"}, fresh{"NOSUCHFIXED"}, compound{"SUB=NOSUCHPART"};
    FixedName *names[] = {&usecat, &fresh, &compound};
    auto all_agree = [&](const char *step) {
        for (FixedName *f : names) {
            SymbolId want = -1;
            if (sym_lookup(f->name, &want) < 0)
                want = -1;
            EXPECT_EQ(sym_fixed(f), want) << f->name << " " << step;
            EXPECT_EQ(sym_fixed(f), want) << f->name << " " << step << " (kept)";
        }
    };
    all_agree("preset");
    SymbolId id;
    ASSERT_EQ(sym_intern("OTHERNAME", &id), 1);
    all_agree("another name made");
    ASSERT_EQ(sym_intern("NOSUCHFIXED", &id), 1);
    EXPECT_EQ(sym_fixed(&fresh), id);
    all_agree("the missing name made");
    ASSERT_EQ(sym_intern("SUB=NOSUCHPART", &id), 3);
    all_agree("the compound made");
    ASSERT_EQ(sym_reset_temp(sym_table.perm_count), 1);
    EXPECT_EQ(sym_fixed(&fresh), -1);
    all_agree("after the reset");
    // A reset to a lower mark gives a kept start-up code to another name.
    ASSERT_EQ(sym_intern("NOSUCHFIXED", &id), 1);
    int mark = sym_table.next_id;
    ASSERT_EQ(sym_reset_temp(mark), 1);
    all_agree("start-up code");
    ASSERT_EQ(sym_reset_temp(sym_table.perm_count), 1);
    ASSERT_EQ(sym_intern("OTHERNAME", &id), 1);
    all_agree("start-up code given again");
    ASSERT_EQ(sym_load_map(nullptr), 1);
    EXPECT_EQ(sym_fixed(&usecat), -1);
    all_agree("a table without the names");
    ASSERT_EQ(sym_init_preset(), 1);
    all_agree("the preset again");
}

// Keys are compared a word at a time: a key that differs from a stored one
// in any single byte, or is one byte shorter or longer, is another key.
TEST_F(Symbols, KeysDifferingInOneByteOrInLength)
{
    for (size_t len = 1; len <= 24; len++) {
        std::string base;
        for (size_t i = 0; i < len; i++)
            base += static_cast<char>('a' + (i * 5 + len) % 26);
        SymbolId stored, id;
        ASSERT_GE(sym_intern(base.c_str(), &stored), 0) << base;
        // Short texts may be grammar names: found, another key is itself.
        auto is_other = [&](const std::string &text) {
            id = -1;
            sym_lookup_text(text.data(), text.size(), &id);
            EXPECT_NE(id, stored) << text;
            if (id >= 0) {
                EXPECT_EQ(render(id), text);
            }
        };
        for (size_t at = 0; at < len; at++) {
            std::string other = base;
            other[at] = other[at] == 'z' ? 'y' : static_cast<char>(other[at] + 1);
            is_other(other);
        }
        is_other(base.substr(0, len - 1));
        is_other(base + "q");
        EXPECT_GE(sym_lookup(base.c_str(), &id), 0);
        EXPECT_EQ(id, stored);
        EXPECT_EQ(render(id), base);
    }
}

TEST_F(Symbols, InternCreatesTemporaries)
{
    SymbolId a, b, c;
    EXPECT_EQ(sym_intern("FRESHNAME", &a), 1);
    EXPECT_GE(a, sym_table.perm_count);
    EXPECT_EQ(sym_intern("FRESHNAME", &b), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(sym_lookup("FRESHNAME", &b), 1);

    // A name with a final "=" makes the name and the compound (name, -9).
    EXPECT_EQ(sym_intern("OTHERNAME=", &c), 3);
    const SymbolId *parts = sym_parts(c);
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts[0], b + 1);
    EXPECT_EQ(parts[1], SYM_EMPTY_PART);
    EXPECT_EQ(parts[2], -1);
    EXPECT_EQ(render(c), "OTHERNAME=");

    // A compound of permanent parts that the preset lacks is temporary.
    EXPECT_EQ(sym_intern("SUB=S", &c), 3);
    EXPECT_EQ(render(c), "SUB=S");
    SymbolId p;
    EXPECT_EQ(sym_intern("SUB=COMP=S", &p), 2);
    EXPECT_LT(p, sym_table.perm_count);
}

TEST_F(Symbols, PartLimits)
{
    SymbolId id;
    EXPECT_EQ(sym_lookup("A=B=C=D=E=F=G=I=M=T=S", &id), -100);  // 11 parts
    EXPECT_EQ(sym_intern("A=B=C=D=E=F=G=I=M=T=S", &id), -100);
    EXPECT_EQ(sym_intern("A=B=C=D=E=F=G=I=M=T", &id), 3);  // 10 parts
    std::string long_name(1502, 'x');
    EXPECT_EQ(sym_intern(long_name.c_str(), &id), -100);
    std::string longest(1501, 'y');
    EXPECT_EQ(sym_intern(longest.c_str(), &id), 1);
    EXPECT_EQ(sym_lookup((longest + "=S").c_str(), &id), -100);  // one byte too long
    EXPECT_EQ(sym_lookup("NOSUCHNAMEYET", &id), -100);
    SymbolId out[4];
    EXPECT_EQ(sym_split_compound("A==S", out, 3, 0), 3);
    EXPECT_EQ(out[1], SYM_EMPTY_PART);
    EXPECT_EQ(sym_split_compound("A==S", out, 2, 0), -100);
    EXPECT_EQ(sym_split_compound(nullptr, out, 2, 0), -1);
    EXPECT_EQ(sym_split_compound("A", out, 0, 0), -1);
}

// A name is looked at a word at a time: "=" is found wherever it stands,
// and a name without one is a single part, whatever its length.
TEST_F(Symbols, EqualsFoundAtEveryPlace)
{
    for (int len = 1; len <= 20; len++) {
        for (int at = -1; at < len; at++) {
            std::string name;
            for (int i = 0; i < len; i++)
                name += i == at ? '=' : static_cast<char>('a' + (i * 7 + len) % 26);
            SymbolId out[4];
            int parts = sym_split_compound(name.c_str(), out, 3, 1);
            EXPECT_EQ(parts, at < 0 ? 1 : 2) << name;
            SymbolId id;
            ASSERT_GE(sym_intern(name.c_str(), &id), 0) << name;
            EXPECT_EQ(render(id), name);
            if (at > 0 && at < len - 1) {
                EXPECT_EQ(out[0], sym(name.substr(0, static_cast<size_t>(at)).c_str())) << name;
                EXPECT_EQ(out[1], sym(name.substr(static_cast<size_t>(at) + 1).c_str())) << name;
            }
        }
    }
}

TEST_F(Symbols, TextSlices)
{
    const char *text = "SUB=COMP=S,USECATX";
    struct Case {
        size_t at, len;
        const char *same_as;  // the NUL-ended name the slice names
        int result;
    } cases[] = {
        {0, 3, "SUB", 0},     {0, 10, "SUB=COMP=S", 2}, {4, 4, "COMP", 0},
        {11, 6, "USECAT", 0}, {11, 0, "", 0},           {11, 7, "USECATX", -100},  // no such name
    };
    for (const Case &c : cases) {
        SymbolId id = -3, want = -3;
        EXPECT_EQ(sym_lookup_text(text + c.at, c.len, &id), c.result) << c.same_as;
        EXPECT_EQ(sym_lookup(c.same_as, &want), c.result) << c.same_as;
        if (c.result >= 0) {
            EXPECT_EQ(id, want) << c.same_as;
        }
    }
    SymbolId made, found;
    EXPECT_EQ(sym_intern_text("FRESHSLICE,REST", 10, &made), 1);
    EXPECT_EQ(sym_lookup("FRESHSLICE", &found), 1);
    EXPECT_EQ(made, found);
    EXPECT_EQ(sym_intern_text(text, static_cast<size_t>(SYM_MAX_TEXT) + 1, &made), -100);
}

// Stamps: codes read in a sentence hold until the reset; across resets only
// the codes the resets keep hold, and nothing holds across a new table.
TEST_F(Symbols, StampsTellWhichCodesStillHold)
{
    SymbolId usecat = sym("USECAT");
    ASSERT_EQ(sym_reset_temp(sym_table.perm_count), 1);
    SymbolId startup = sym("STAMPSTARTUP");
    int mark = sym_table.next_id;
    ASSERT_EQ(sym_reset_temp(mark), 1);
    SymbolStamp stamp = sym_stamp();
    SymbolId sentence = sym("STAMPSENTENCE");
    EXPECT_TRUE(sym_stamp_holds(stamp, sentence));
    ASSERT_EQ(sym_reset_temp(mark), 1);
    EXPECT_FALSE(sym_stamp_holds(stamp, sentence));
    EXPECT_TRUE(sym_stamp_holds(stamp, startup));
    EXPECT_TRUE(sym_stamp_holds(stamp, usecat));
    // A reset to a lower mark gives the start-up code again.
    ASSERT_EQ(sym_reset_temp(sym_table.perm_count), 1);
    EXPECT_FALSE(sym_stamp_holds(stamp, startup));
    stamp = sym_stamp();
    ASSERT_EQ(sym_load_map(nullptr), 1);
    EXPECT_FALSE(sym_stamp_holds(stamp, SYM_EMPTY_NAME));
}

TEST_F(Symbols, ResetDropsSentenceTemporaries)
{
    SymbolId startup, startup_seq, sentence;
    ASSERT_EQ(sym_intern("STARTUPNAME", &startup), 1);
    ASSERT_EQ(sym_intern("STARTUPNAME=S", &startup_seq), 3);
    int mark = sym_table.next_id;
    int name_mark = sym_table.name_fill;
    int seq_mark = sym_table.seq_fill;
    // Sentences of few new names, and of more than the reset puts back one
    // by one (it then copies the whole hash back).
    const int counts[] = {1, 3, SYM_TEMP_TOUCHED, SYM_TEMP_TOUCHED + 1, 1, 2};
    for (int round = 0; round < 6; round++) {
        std::string prefix = "SENTENCE" + std::to_string(round) + "_";
        for (int k = 0; k < counts[round]; k++) {
            ASSERT_EQ(sym_intern((prefix + std::to_string(k)).c_str(), &sentence), 1);
            if (k == 0) {
                EXPECT_EQ(sentence, mark)
                    << "the first new name takes the code above the start-up temporaries";
            }
        }
        sym_table.name_fill = name_mark;
        sym_table.seq_fill = seq_mark;
        ASSERT_EQ(sym_reset_temp(mark), 1);
        SymbolId id;
        for (int k = 0; k < counts[round]; k++)
            EXPECT_EQ(sym_lookup((prefix + std::to_string(k)).c_str(), &id), -100)
                << round << " " << k;
        EXPECT_EQ(sym_lookup("STARTUPNAME", &id), 1);
        EXPECT_EQ(id, startup);
        EXPECT_EQ(sym_lookup("STARTUPNAME=S", &id), 3);
        EXPECT_EQ(id, startup_seq);
        EXPECT_EQ(sym_table.next_id, mark);
        EXPECT_EQ(sym_table.name_fill, name_mark);
    }
}

TEST_F(Symbols, ResetAfterALowerMarkSeesTheCodesGivenAgain)
{
    SymbolId startup, other, id;
    ASSERT_EQ(sym_intern("STARTUPNAME", &startup), 1);
    int mark = sym_table.next_id;
    ASSERT_EQ(sym_reset_temp(mark), 1);
    ASSERT_EQ(sym_reset_temp(sym_table.perm_count), 1);
    ASSERT_EQ(sym_intern("OTHERNAME", &other), 1);
    EXPECT_EQ(other, startup) << "the dropped code is given again";
    ASSERT_EQ(sym_reset_temp(mark), 1);
    EXPECT_EQ(sym_lookup("OTHERNAME", &id), 1);
    EXPECT_EQ(id, other);
    EXPECT_EQ(sym_lookup("STARTUPNAME", &id), -100);
}

TEST_F(Symbols, CodeLimit)
{
    // A table as large as the grammar's full list: the temporary hash then
    // holds every code up to the limit.
    ASSERT_EQ(sym_load_map(nullptr), 1);
    while (sym_table.perm_count < 7554)
        ASSERT_GE(sym_add_name(("P" + std::to_string(sym_table.perm_count)).c_str()), 0);
    sym_table.next_id = sym_table.perm_count;
    SymbolId id;
    while (sym_table.next_id < SYM_MAX - 1)
        ASSERT_GE(sym_intern(("N" + std::to_string(sym_table.next_id)).c_str(), &id), 0);
    EXPECT_EQ(sym_intern("LASTONE", &id), 1);
    EXPECT_EQ(id, SYM_MAX - 1);
    EXPECT_EQ(sym_intern("ONETOOMANY", &id), -100);
    EXPECT_EQ(sym_add_temp_name("ONETOOMANY"), -100);
    ASSERT_EQ(sym_reset_temp(sym_table.perm_count), 1);
    EXPECT_EQ(sym_intern("ONETOOMANY", &id), 1);
}

TEST_F(Symbols, NamePoolFull)
{
    std::string big(1400, 'q');
    int n = 0;
    SymbolId id;
    while (sym_table.name_fill + 1401 <= SYM_NAME_POOL)
        ASSERT_EQ(sym_intern((big + std::to_string(n++)).c_str(), &id), 1);
    int before = sym_table.next_id;
    EXPECT_EQ(sym_intern((big + "last").c_str(), &id), -100);
    EXPECT_EQ(sym_table.next_id, before + 1);  // the code is used up until the reset
}

TEST_F(Symbols, Numbers)
{
    struct Case {
        int n;
    } cases[] = {{0}, {17}, {999}, {1000}, {123456}, {-5}};
    for (const Case &c : cases) {
        int id = sym_from_number(c.n);
        ASSERT_GE(id, 0) << c.n;
        EXPECT_EQ(sym_to_number(static_cast<SymbolId>(id)), c.n) << c.n;
        if (c.n >= 0 && c.n < 1000) {
            EXPECT_EQ(id, c.n);
        }
    }
    SymbolId preset_1000;
    ASSERT_EQ(sym_lookup("1000", &preset_1000), 0);
    EXPECT_EQ(sym_from_number(1000), preset_1000);
    EXPECT_EQ(sym_table.next_id, sym_table.perm_count + 2);  // 123456 and -5 only
    struct Text {
        const char *name;
        int value;
    } texts[] = {{" 42abc", 42}, {"+7", 7}, {"-12", -12}, {"abc", 0}, {"", 0}};
    for (const Text &t : texts)
        EXPECT_EQ(sym_to_number(sym(t.name)), t.value) << t.name;
}

TEST_F(Symbols, Rendering)
{
    SymbolId list[] = {sym("SUB"), sym("SUB=COMP=S"), sym("AC1AF="), sym("="), 17, -1};
    char buf[64] = "x:";
    EXPECT_EQ(symbols_to_text(buf, list, 60), 1);
    EXPECT_STREQ(buf, "x:SUB,SUB=COMP=S,AC1AF=,=,17");
    char small[16] = "";
    EXPECT_EQ(symbols_to_text(small, list, 10), -100);
    EXPECT_EQ(symbols_to_text(buf, nullptr, 60), -1);
    SymbolId bad[] = {9999, -1};  // a code not in use
    char out[16] = "";
    EXPECT_EQ(symbols_to_text(out, bad, 10), -100);
}

TEST_F(Symbols, IdSequences)
{
    SymbolId a[] = {1, 2, -1}, b[] = {1, 2, 3, -1}, c[] = {1, -9, -1}, d[] = {1, -9, -1};
    EXPECT_EQ(idseq_compare(a, b), -1);
    EXPECT_EQ(idseq_compare(b, a), 1);
    EXPECT_EQ(idseq_compare(c, d), 0);
    EXPECT_EQ(idseq_compare(a, nullptr), -100);
    EXPECT_EQ(idseq_length(b), 3);
    EXPECT_EQ(idseq_length(nullptr), 0);
    SymbolId copy[4];
    EXPECT_EQ(idseq_copy(copy, c), 2);
    EXPECT_EQ(idseq_compare(copy, c), 0);
    std::vector<SymbolId> longest(502, 5);
    longest.push_back(-1);
    EXPECT_EQ(idseq_length(longest.data()), -100);
    EXPECT_EQ(idseq_compare(longest.data(), longest.data()), -100);
}

// The preset is the table that loading the generated symbol map gives.
TEST_F(Symbols, PresetMatchesLoadedMap)
{
    static int16_t preset_hash[SYM_PERM_HASH];
    memcpy(preset_hash, sym_table.perm_hash, sizeof preset_hash);
    int count = sym_table.perm_count, names = sym_table.name_fill, seqs = sym_table.seq_fill;
    FILE *f = fopen(ZK_ENGINE_DIR_DEFAULT "/EJMAP", "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(sym_load_map(f), 1);
    fclose(f);
    EXPECT_EQ(sym_table.perm_count, count);
    EXPECT_EQ(sym_table.name_fill, names);
    EXPECT_EQ(sym_table.seq_fill, seqs);
    EXPECT_EQ(memcmp(preset_hash, sym_table.perm_hash, sizeof preset_hash), 0);
    SymbolId id;
    EXPECT_EQ(sym_lookup("たものだ", &id), 0);
}

TEST_F(Symbols, LoadMapTexts)
{
    struct Case {
        const char *text;
        int result;
        int count;  // symbols after the empty name
    } cases[] = {
        {"ALPHA BETA\tGAMMA\n", 1, 3},
        {"ALPHA /* a comment */ BETA ALPHA=BETA\n", 1, 3},
        {"ALPHA ALPHA\n", 1, 1},    // listed twice: one code
        {"ALPHA=BETA\n", -100, 0},  // parts must come first
        {"ALPHA\r\nBETA\r\n", 1, 2},
        {"ALPHA BETA", 1, 2},  // a last symbol without a line break counts
    };
    for (const Case &c : cases) {
        FILE *f = tmpfile();
        fputs(c.text, f);
        rewind(f);
        EXPECT_EQ(sym_load_map(f), c.result) << c.text;
        fclose(f);
        if (c.result == 1) {
            EXPECT_EQ(sym_table.perm_count, SYM_FIRST_NAME + c.count) << c.text;
        }
    }
    EXPECT_EQ(sym_load_map(nullptr), 1);
    EXPECT_EQ(sym_table.perm_count, SYM_FIRST_NAME);
    SymbolId id;
    EXPECT_EQ(sym_lookup("123", &id), 0);
    EXPECT_EQ(id, 123);
}

}  // namespace
