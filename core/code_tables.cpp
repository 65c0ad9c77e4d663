/*
 * Translates between symbols and the small codes that stand for them, where a code is simply a
 * row's position in its table. hint_code_of turns an id into text and searches the table's names
 * for it, keeping the answer in a small cache; hint_symbol_of goes the other way by interning the
 * row's name. The tables are constant, so a kept answer can go stale only through the symbol
 * table, which the stamp in each cache entry guards against.
 */
#include "core/code_tables.h"

#include <cstring>

namespace {

// N is code 0, PRON 1, V 2. Inserting or moving a row renumbers those after it, and the row
// without a name must stay last because the loops stop only there.
const HinsiRow english_pos[] = {
    {"N", "名詞", 1},
    {"PRON", "代名詞", 1},
    {"V", "動詞", 1},
    {"AUX", "助動詞", 1},
    {"TO", "to不定詞", 1},
    {"ADJ", "形容詞", 1},
    {"DET", "限定詞", 1},
    {"ADV", "副詞", 1},
    {"CONJ", "接続詞", 1},
    {"PREP", "前置詞", 1},
    {"INT", "間投詞", 1},
    {"PUNC", "記号", 1},
    {"FIX", "接辞", 1},
    {"PDMN", "指示代名詞", 1},
    {"PREL", "関係代名詞", 1},
    {"PNTR", "疑問代名詞", 1},
    {"PCRL", "複合関係代名詞", 1},
    {"PCNT", "複合疑問代名詞", 1},
    {"POTH", "一般代名詞", 1},
    {"DDMN", "指示限定詞", 1},
    {"DREL", "関係限定詞", 1},
    {"DNTR", "疑問限定詞", 1},
    {"DCRL", "複合関係限定詞", 1},
    {"DCNT", "複合疑問限定詞", 1},
    {"DOTH", "一般限定詞", 1},
    {"AREL", "関係副詞", 1},
    {"ANTR", "疑問副詞", 1},
    {"ACRL", "複合関係副詞", 1},
    {"ACNT", "複合疑問副詞", 1},
    {"AOTH", "一般副詞", 1},
    {"UNIT", "単位", 0},
    {nullptr, nullptr, 0},
};

const HinsiRow verb_form[] = {
    {"FIN", "定動詞", 1},   {"INF", "不定詞", 1},  {"EN", "過去分詞", 1},
    {"ING", "現在分詞", 0}, {nullptr, nullptr, 0},
};

// Tables 2 and 3 are the same rows.
const HinsiRow use[] = {
    {"AFTX", "述語", 1},     {"OC", "補語", 1},     {"FC", "副詞的", 1},  {"PREN", "前置修飾", 1},
    {"PSTN", "後置修飾", 1}, {"NPHD", "名詞句", 0}, {"GER", "動名詞", 1}, {"IMP", "命令", 1},
    {"SBJN", "仮定法", 0},   {nullptr, nullptr, 0},
};

// This table and use_en repeat the names of use in the same order, so a code means the same use in
// tables 2 to 5; just labels and flags differ.
const HinsiRow use_ing[] = {
    {"AFTX", "進行形", 1},   {"OC", "補語", 1},     {"FC", "分詞構文", 1}, {"PREN", "前置修飾", 1},
    {"PSTN", "後置修飾", 1}, {"NPHD", "名詞句", 1}, {"GER", "動名詞", 0},  {"IMP", "命令", 0},
    {"SBJN", "仮定法", 0},   {nullptr, nullptr, 0},
};

const HinsiRow use_en[] = {
    {"AFTX", "完了／受身", 1}, {"OC", "補語", 1},       {"FC", "分詞構文", 1},
    {"PREN", "前置修飾", 1},   {"PSTN", "後置修飾", 1}, {"NPHD", "名詞句", 0},
    {"GER", "動名詞", 0},      {"IMP", "命令", 0},      {"SBJN", "仮定法", 0},
    {nullptr, nullptr, 0},
};

// These rows have no labels, so the end is told by the missing name alone. Numbering does not
// follow the names: YOU9 is code 17, but YOU10 is 31.
const HinsiRow conjugation[] = {
    {"MIZ0", nullptr, 1}, {"MIZ1", nullptr, 1},  {"MIZ2", nullptr, 1},  {"MIZ3", nullptr, 1},
    {"MIZ4", nullptr, 1}, {"XYOU1", nullptr, 1}, {"XYOU2", nullptr, 1}, {"XYOU3", nullptr, 1},
    {"YOU0", nullptr, 1}, {"YOU1", nullptr, 1},  {"YOU2", nullptr, 1},  {"YOU3", nullptr, 1},
    {"YOU4", nullptr, 1}, {"YOU5", nullptr, 1},  {"YOU6", nullptr, 1},  {"YOU7", nullptr, 1},
    {"YOU8", nullptr, 1}, {"YOU9", nullptr, 1},  {"XSHU1", nullptr, 1}, {"SHU0", nullptr, 1},
    {"SHU1", nullptr, 1}, {"SHU2", nullptr, 1},  {"SHU3", nullptr, 1},  {"XTAI1", nullptr, 1},
    {"TAI0", nullptr, 1}, {"TAI1", nullptr, 1},  {"KAT0", nullptr, 1},  {"SPC0", nullptr, 1},
    {"SPC1", nullptr, 1}, {"SPC2", nullptr, 1},  {"XMEI1", nullptr, 1}, {"YOU10", nullptr, 1},
    {"SPC3", nullptr, 0}, {nullptr, nullptr, 0},
};

const HinsiRow relation[] = {
    {"PAR", "並列", 1},   {"INST", "挿入", 1},   {"APP", "同格", 1},
    {"NON", "無指定", 0}, {nullptr, nullptr, 0},
};

const HinsiRow voice[] = {
    {"NON", "無指定", 0}, {"IMP", "命令形", 1},  {"PASS", "受動態", 1},
    {"ACT", "能動態", 0}, {nullptr, nullptr, 0},
};

const HinsiRow japanese_pos[] = {
    {"MEISHI", "名詞", 1},      {"DAIMEISHI", "代名詞", 1},     {"DOSHI", "動詞", 1},
    {"KEIYOUSHI", "形容詞", 1}, {"KEIYOUDOSHI", "形容動詞", 1}, {"FUKUSHI", "副詞", 1},
    {"RENTAISHI", "連体詞", 1}, {"SETSUZOKUSHI", "接続詞", 1},  {"KANDOSHI", "感動詞", 1},
    {"JOSHI", "助詞", 1},       {"JODOSHI", "助動詞", 1},       {"SETSUJI", "接辞", 1},
    {"UNIT", "単位", 1},        {"KIGOU", "記号", 1},           {"SUUSHI", "数詞", 1},
    {"KEIMEI", "形式名詞", 0},  {nullptr, nullptr, 0},
};

constexpr int code_text_limit = 256;

// The text hint_code_of compares: a plain name as it stands, a compound's
// parts each followed by "=" (an empty part adds only the "=").  -1 when
// it is not to be had or is longer than the limit.
int id_text(SymbolId id, char *buf)
{
    if (id < 0 || !sym_valid(id))
        return -1;
    if (const char *name = sym_name(id)) {
        size_t n = std::strlen(name);
        // A name of exactly 256 bytes still fits, since the caller's buffer has one byte more for
        // the NUL.
        if (n > code_text_limit)
            return -1;
        std::memcpy(buf, name, n + 1);
        return (int)n;
    }
    const SymbolId *parts = sym_parts(id);
    if (!parts)
        return -1;
    size_t len = 0;
    for (; *parts != -1; ++parts) {
        const char *part = "";
        if (*parts != SYM_EMPTY_PART && !(part = sym_name(*parts)))
            return -1;  // a compound part
        size_t n = std::strlen(part);
        // The extra 1 counts the "=" after this part. Parts "A" and "B" give "A=B=", length 4.
        if (len + n + 1 > code_text_limit)
            return -1;
        std::memcpy(buf + len, part, n);
        len += n;
        buf[len++] = '=';
    }
    buf[len] = '\0';
    return (int)len;
}

}  // namespace

// The position here is the table number, so the order must match CodeTableNo.
const HinsiRow *const code_tables[code_table_count] = {
    english_pos, verb_form, use, use, use_ing, use_en, conjugation, relation, voice, japanese_pos,
};

int code_table_rows(int table)
{
    if (table < 0 || table >= code_table_count)
        return -1;
    int n = 0;
    while (code_tables[table][n].name)
        ++n;
    return n;
}

namespace {

// Every word of every answer asks the codes of its part of speech and forms:
// the answers for ids in use are kept by table and id, direct-mapped, with
// the symbol stamp they were found under, while the id means the same text.
struct KeptCode {
    // Static storage starts zeroed, which would otherwise look like a valid answer for table 0 and
    // id 0.
    bool used;
    int8_t table;
    // This may be -1: that an id is in no row is kept too, which spares repeating a search that
    // found nothing.
    int16_t code;
    SymbolId id;
    SymbolStamp stamp;
};

// Several keys share a slot, and the newer answer replaces the older: id 60 in table 3 gives 603 %
// 512 = 91, and so does id 9 in table 1.
constexpr int kept_code_slots = 512;
KeptCode kept_codes[kept_code_slots];

int find_code(int table, SymbolId id)
{
    char text[code_text_limit + 1];
    // Zero is refused along with -1, so an empty text never reaches the search.
    if (id_text(id, text) <= 0)
        return -1;
    // A linear search by exact, case-sensitive text; the first matching row wins.
    for (int i = 0; code_tables[table][i].name; ++i)
        if (std::strcmp(code_tables[table][i].name, text) == 0)
            return i;
    return -1;
}

}  // namespace

int hint_code_of(int table, SymbolId id)
{
    // These tests come first because both numbers go into the slot index, and table goes on to
    // index code_tables.
    if (id < 0 || table < 0 || table >= code_table_count)
        return -1;
    KeptCode &k =
        kept_codes[(static_cast<unsigned>(id) * code_table_count + static_cast<unsigned>(table)) %
                   kept_code_slots];
    // Table and id are both compared because the slot alone does not identify them. The stamp is
    // checked as well, since the same id may have come to mean another text.
    if (k.used && k.id == id && k.table == table && sym_stamp_holds(k.stamp, id))
        return k.code;
    int code = find_code(table, id);
    // An id not in use may be given to a text later in the sentence.
    if (sym_valid(id))
        k = {true, static_cast<int8_t>(table), static_cast<int16_t>(code), id, sym_stamp()};
    return code;
}

int hint_symbol_of(int table, int code)
{
    // This also rejects a bad table before code_tables is indexed: code_table_rows then gives -1,
    // and no code from 0 up is below that.
    if (code < 0 || code >= code_table_rows(table))
        return -1;
    SymbolId id = -1;
    // For table 0 and code 2 this gives the id of "V", which hint_code_of turns back into 2.
    if (sym_intern(code_tables[table][code].name, &id) < 0)
        return -100;
    return id;
}
