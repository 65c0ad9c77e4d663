// zembrik-dict: create, list, look up, add to and check a dictionary.
//   zembrik-dict create BASE         an empty user dictionary BASE.bt / BASE.dt
//   zembrik-dict keys BASE           every key, one a line, in UTF-8
//   zembrik-dict lookup BASE WORD    the entries WORD reaches: headword, part
//                                    of speech, translations (--raw: WORD is
//                                    a whole key, its data and blocks dumped)
//   zembrik-dict add BASE ENGLISH JAPANESE [--pos noun|verb|adj|adv]
//                                    adds a word under the write lock
//   zembrik-dict check BASE          integrity check; prints the key count
//   zembrik-dict check --repair BASE first undoes what a writer that died
//                                    left half done (from its journal)
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/symbols.h"
#include "core/bytes.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dict_check.h"
#include "lexicon/dic_tree.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"
#include "platform/text_convert.h"
#include "tools/cli/cli_dic.h"
#include "tools/cli/cli_options.h"
#include "tools/zembrik-dictbuild/dict_source.h"

namespace {

enum OptionIndex { OPT_RAW, OPT_POS, OPT_REPAIR };

const CliUsage usage = {
    "zembrik-dict",
    "create BASE\nkeys BASE\nlookup [--raw] BASE WORD\nadd [--pos=noun|verb|adj|adv] BASE ENGLISH JAPANESE\ncheck [--repair] BASE",
    "Creates, lists, looks up, adds to and checks a dictionary (BASE.bt and BASE.dt).\n"
    "Words and keys are UTF-8.",
    {
        {"raw", 0, nullptr, "lookup: WORD is a whole key, kind letter first (\"eapple\", \"cCP001\"); dump its data"},
        {"pos", 0, "noun|verb|adj|adv", "add: the part of speech of the new word (default noun)"},
        {"repair", 0, nullptr, "check: first undo what a writer that died left half done"},
    },
    // UTF-8 whatever the execution character set: the usage is printed as it is.
    reinterpret_cast<const char *>(
        u8"create makes an empty user dictionary.  add creates the dictionary when it does\n"
        u8"not exist and writes under the dictionary's write lock; the Japanese of a verb\n"
        u8"or adjective is given in its dictionary form (走る, 食べる, 勉強する, 高い, 静かだ).\n"
        u8"\n"
        u8"Exit status: 0 done; 1 the dictionary or the word failed (the reason on\n"
        u8"standard error), or lookup found nothing; 2 bad usage.\n"),
};

std::string utf8(const char *sjis) { return sjis_to_utf8_lossy(sjis); }

// The reason of the last database failure as words.
std::string failure()
{
    return cli_dic_reason(d_errno);
}

void fail(const std::string &text)
{
    cli_error(usage, text);
}

DicHandle *open_read(const char *base)
{
    DicHandle *h = D_Open(base, "r", "");
    if (!h)
        fail(std::string(base) + ": cannot open: " + failure());
    return h;
}

void hex_dump(const unsigned char *b, int n, const char *indent)
{
    for (int i = 0; i < n; i += 16) {
        std::printf("%s%04x ", indent, i);
        for (int j = i; j < i + 16; j++)
            j < n ? std::printf(" %02x", b[j]) : std::printf("   ");
        std::printf("  ");
        for (int j = i; j < i + 16 && j < n; j++)
            std::putchar(b[j] >= 0x20 && b[j] < 0x7F ? b[j] : '.');
        std::putchar('\n');
    }
}

// One KeyEntry of a headword's KeyData.
struct KeyEntryView {
    int kind, number;
    std::vector<int> pairs;
    uint32_t addr;
    int entry;
};

// Splits a headword's KeyData into its pairs and entries; false when its
// lengths do not add up.
bool parse_keydata(const unsigned char *d, int len, std::vector<uint32_t> &pairs, std::vector<KeyEntryView> &entries)
{
    int at = 0;
    if (len < 2)
        return false;
    int n = d[at++];
    if (at + 4 * n + 1 > len)
        return false;
    for (int i = 0; i < n; i++, at += 4)
        pairs.push_back(get_u32be(d + at));
    int e = d[at++];
    for (int i = 0; i < e; i++) {
        if (at + 2 > len)
            return false;
        KeyEntryView v;
        v.kind = d[at] >> 6;
        v.number = d[at] & 0x3F;
        int k = d[at + 1];
        at += 2;
        if (at + k + 5 > len)
            return false;
        for (int j = 0; j < k; j++) {
            if (d[at + j] >= n)
                return false;
            v.pairs.push_back(d[at + j]);
        }
        at += k;
        v.addr = get_u32be(d + at);
        v.entry = d[at + 4];
        at += 5;
        entries.push_back(v);
    }
    return at == len;
}

// Reads the block at addr and checks its letter; the size or -1 with why.
int read_block_as(DicHandle *h, uint32_t addr, char letter, std::vector<unsigned char> &buf, std::string &why)
{
    buf.resize(datasz);
    int n = D_ReadBlock(h, addr, buf.data(), datasz);
    if (n < 0) {
        why = "block at " + std::to_string(addr) + ": " + failure();
        return -1;
    }
    if (buf[0] != letter) {
        why = "block at " + std::to_string(addr) + " is not an " + letter + "-block";
        return -1;
    }
    return n;
}

int cmd_create(const char *base)
{
    switch (create_user_dict(base)) {
    case 1:
        return 0;
    case dic_create_exists:
        std::fprintf(stderr, "zembrik-dict: %s: the dictionary's files exist\n", base);
        return 1;
    default:
        std::fprintf(stderr, "zembrik-dict: %s: cannot create the dictionary\n", base);
        return 1;
    }
}

int print_key(const char *key, const unsigned char *, int, void *)
{
    std::printf("%s\n", utf8(key).c_str());
    return 0;
}

int cmd_keys(const char *base)
{
    DicHandle *h = open_read(base);
    if (!h)
        return 1;
    int r = D_BtForEach(h, print_key, nullptr);
    if (r != 0)
        std::fprintf(stderr, "zembrik-dict: %s: %s\n", base, failure().c_str());
    D_Close(h);
    return r == 0 ? 0 : 1;
}

int cmd_dump(const char *base, const char *key_utf8)
{
    std::string key;
    if (utf8_to_sjis(key_utf8, key) < 0) {
        fail(std::string(key_utf8) + ": the key is not UTF-8 text with a Shift-JIS form");
        return 1;
    }
    DicHandle *h = open_read(base);
    if (!h)
        return 1;
    static unsigned char data[bt_page_size];
    int n = D_SearchKey(h, key.c_str(), data, sizeof data);
    int status = 0;
    std::vector<unsigned char> block;
    std::string why;
    if (n < 0) {
        std::fprintf(stderr, "zembrik-dict: %s: %s\n", base, failure().c_str());
        status = 1;
    } else if (n == 0) {
        std::printf("%s: not found\n", key_utf8);
        status = 1;
    } else if (key[0] == 'c') {
        uint32_t addr = get_u32be(data);
        std::printf("%s: G-block at %u\n", key_utf8, addr);
        int size = read_block_as(h, addr, 'G', block, why);
        if (size < 0)
            std::printf("  %s\n", why.c_str());
        else
            hex_dump(block.data(), size, "  ");
    } else {
        std::vector<uint32_t> pairs;
        std::vector<KeyEntryView> entries;
        std::printf("%s: %d bytes of key data\n", key_utf8, n);
        if (!parse_keydata(data, n, pairs, entries)) {
            std::printf("  key data does not parse\n");
            hex_dump(data, n, "  ");
            status = 1;
        }
        for (size_t i = 0; i < pairs.size(); i++)
            std::printf("  pair %zu: %u=%u\n", i, pairs[i] & 0xFFFF, pairs[i] >> 16);
        for (const auto &e : entries) {
            std::printf("  entry: kind %d, number %d, A-block at %u, entry %d, pairs", e.kind, e.number, e.addr, e.entry);
            for (int p : e.pairs)
                std::printf(" %d", p);
            std::printf("\n");
            int size = read_block_as(h, e.addr, 'A', block, why);
            if (size < 0)
                std::printf("    %s\n", why.c_str());
            else
                hex_dump(block.data(), size, "    ");
        }
    }
    D_Close(h);
    return status;
}

int cmd_check(const char *base)
{
    DicHandle *h = open_read(base);
    if (!h)
        return 1;
    char why[512] = "";
    long keys = 0, blocks = 0;
    int status = 0;
    if (D_CheckDictionary(h, &keys, &blocks, why, sizeof why) < 0) {
        std::printf("%s: damaged: %s (%s)\n", base, why, failure().c_str());
        status = 1;
    } else {
        std::printf("%ld keys, %ld blocks, language %s, kind %s, revision %d\n", keys, blocks, h->lang, h->kind,
                    h->revision);
    }
    D_Close(h);
    return status;
}

// The engine's symbol table and the form tables, which reading and writing
// records need.
bool setup_lexicon()
{
    if (sym_init_preset() < 0) {
        fail("the preset symbol table cannot be set up");
        return false;
    }
    D_InitFields();
    esubinfl_init();
    jsubinfl_init();
    eparadigm_init();
    jparadigm_init();
    return true;
}

std::string field_texts(const DicField *f, const LmapItem *lmap, const char *sep)
{
    std::string out;
    for (const DicValue *v = f ? f->values : nullptr; v; v = v->next) {
        char buf[256];
        if (dnumtostr(v->dnum, lmap, buf, sizeof buf) != 1)
            continue;
        if (!out.empty())
            out += sep;
        out += utf8(buf);
    }
    return out;
}

std::string part_of_speech(const std::string &ecat)
{
    static const char *const names[][2] = {
        {"N", "noun"}, {"V", "verb"}, {"ADJ", "adjective"}, {"ADV", "adverb"}, {"PREP", "preposition"},
        {"PRON", "pronoun"}, {"DET", "determiner"}, {"CONJ", "conjunction"}, {"AUX", "auxiliary"},
        {"INTJ", "interjection"}, {"UNIT", "unit"}, {"NUM", "number"},
    };
    for (const auto &n : names)
        if (ecat == n[0])
            return n[1];
    return ecat.empty() ? "no part of speech" : ecat;
}

std::string headword_text(const char *key)
{
    std::string h = utf8(key[0] ? key + 1 : key);
    for (char &c : h)
        if (c == '^')
            c = ' ';
    return h;
}

// One line per sense group: "apple (noun): りんご; 林檎".
int cmd_lookup(const char *base, const char *word_utf8)
{
    std::string word;
    if (utf8_to_sjis(word_utf8, word) < 0 || word.empty()) {
        fail(std::string(word_utf8) + ": the word is not UTF-8 text with a Shift-JIS form");
        return 1;
    }
    for (char &c : word)
        if (c == ' ')
            c = '^';
    if (!setup_lexicon())
        return 1;
    DicHandle *h = open_read(base);
    if (!h)
        return 1;
    std::string key = std::string(1, std::strcmp(h->lang, "JE") == 0 ? 'j' : 'e') + word;
    ep *list = nullptr;
    int r = dicread(&list, h, key.c_str());
    int status = 0;
    if (r == -2 || (r == 1 && list == nullptr)) {
        std::printf("%s: not found\n", word_utf8);
        status = 1;
    } else if (r != 1) {
        fail(std::string(base) + ": " + word_utf8 + ": cannot read the entries: " + failure());
        status = 1;
    }
    for (const ep *e = list; e; e = e->next) {
        for (const sp *s = e->sps; s; s = s->next) {
            std::string pos = part_of_speech(field_texts(find_dicfield(s->fields, "ECAT"), e->lmap, "/"));
            std::string renderings;
            for (const cp *c = s->c; c; c = nullptr)
                for (const gp *g = c->gps; g; g = g->next) {
                    std::string j = field_texts(find_dicfield(g->fields, "JORGSPL"), c->lmap, "/");
                    if (!j.empty())
                        renderings += (renderings.empty() ? "" : "; ") + j;
                }
            std::printf("%s (%s): %s\n", headword_text(e->key).c_str(), pos.c_str(),
                        renderings.empty() ? "(no translation)" : renderings.c_str());
        }
    }
    ep_list_free(list);
    D_Close(h);
    return status;
}

// A value of a source line, quoted.
std::string quoted(const std::string &v)
{
    std::string q = "\"";
    for (char c : v) {
        if (c == '"' || c == '\\')
            q.push_back('\\');
        q.push_back(c);
    }
    return q + "\"";
}

bool ends_with(const std::string &s, const char *end)
{
    size_t n = std::strlen(end);
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// The conjugation class of a verb in its dictionary form: 〜する sahen, 来る
// kahen, 〜る after an e- or i-row kana ichidan (食べる, 見る), else godan.
// The few godan verbs in 〜eru and 〜iru (帰る, 走る after a kanji) are
// godan as the kanji before る shows; the dictionary editor changes others.
const char *verb_class(const std::string &j)
{
    static const char *const ei_row[] = {"え", "け", "げ", "せ", "ぜ", "て", "で", "ね", "へ", "べ",
                                         "ぺ", "め", "れ", "い", "き", "ぎ", "し", "じ", "ち", "ぢ",
                                         "に", "ひ", "び", "ぴ", "み", "り"};
    if (ends_with(j, "する"))
        return "SAHEN";
    if (j == "来る" || j == "くる")
        return "KAHEN";
    if (ends_with(j, "る") && j.size() >= 2 * std::strlen("る"))
        for (const char *k : ei_row)
            if (ends_with(j.substr(0, j.size() - std::strlen("る")), k))
                return "ICHIDAN";
    return "GODAN";
}

// The entry-source text of a new word (UTF-8, the builder's own format).
std::string entry_source(const std::string &english, const std::string &japanese_utf8, int pos,
                         const std::string &cp_name)
{
    std::string sjis;
    utf8_to_sjis(japanese_utf8, sjis);
    std::string j = quoted(japanese_utf8);
    std::string s, c, g;
    switch (pos) {
    case 1: {
        const char *cls = verb_class(sjis);
        s = "+V";
        c = "JGINFL=DOSHI NKTYPE=" + std::string(cls);
        g = "+VT NKTYPE=" + std::string(cls);
        break;
    }
    case 2:
        if (ends_with(sjis, "い")) {
            s = "+AA";
            c = "JGINFL=KEIYOUSHI NKTYPE=KEI";
            g = "+KY";
        } else {
            s = "+AA";
            c = "JGINFL=KEIYOUDOSHI NKTYPE=KEIDO1";
            g = "+KDY NKTYPE=KEIDO1";
        }
        break;
    case 3:
        s = "+AVS";
        c = "JGINFL=FUKUSHI";
        g = "+FUK";
        break;
    default:
        s = "+NC";
        c = "JGINFL=MEISHI";
        g = "+CMN";
    }
    return "entry " + english + "\n  s " + s + "\n  cp " + cp_name + " JORGSPL=" + j + " " + c + "\n  g " + g +
           " JORGSPL=" + j + "\n";
}

// A CP name the dictionary does not have: the headword's letters and a number.
std::string new_cp_name(DicHandle *h, const std::string &english)
{
    std::string stem = "user_";
    for (char c : english.substr(0, 24))
        stem.push_back((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_');
    unsigned char data[bt_page_size];
    for (int n = 1;; ++n) {
        std::string name = stem + "_" + std::to_string(n);
        if (D_SearchKey(h, ("c" + name).c_str(), data, sizeof data) <= 0)
            return name;
    }
}

int cmd_add(const char *base, const char *english_utf8, const char *japanese_utf8, int pos)
{
    std::string english = english_utf8, sjis;
    while (!english.empty() && english.back() == ' ')
        english.pop_back();
    while (!english.empty() && english.front() == ' ')
        english.erase(0, 1);
    if (english.empty() || utf8_to_sjis(english, sjis) < 0) {
        fail(std::string("\"") + english_utf8 + "\": the English word is empty or not UTF-8 text with a Shift-JIS form");
        return 1;
    }
    if (!*japanese_utf8 || utf8_to_sjis(japanese_utf8, sjis) < 0) {
        fail(std::string("\"") + japanese_utf8 + "\": the Japanese word is empty or not UTF-8 text with a Shift-JIS form");
        return 1;
    }
    std::string headword = english;
    for (char &c : headword)
        if (c == ' ')
            c = '^';
    std::string sjis_headword;
    utf8_to_sjis(headword, sjis_headword);
    if (!D_Exists(base)) {
        int r = create_user_dict(base);
        if (r != 1) {
            fail(std::string(base) + ": cannot create the dictionary: " +
                 (r == dic_create_exists ? "one of its files exists" : failure()));
            return 1;
        }
    }
    if (!setup_lexicon())
        return 1;
    DicHandle *h = D_Open(base, "e", "EJ");
    if (!h) {
        fail(std::string(base) + ": cannot open for writing: " + failure());
        return 1;
    }
    // The writer replaces a headword's own record: an existing word is left
    // alone rather than losing its senses.
    ep *list = nullptr;
    std::string key = "e" + sjis_headword;
    bool exists = false;
    if (dicread(&list, h, key.c_str()) == 1)
        for (const ep *e = list; e; e = e->next)
            exists = exists || std::strcmp(e->key, key.c_str()) == 0;
    ep_list_free(list);
    if (exists) {
        D_Close(h);
        fail(std::string(base) + ": \"" + english + "\" is already in the dictionary; nothing was changed"
             " (zembrik-dict lookup shows it)");
        return 1;
    }
    SourceSettings settings;
    SourceReader reader;
    std::string name = std::string(base) + " (the new word)";
    bool ok = reader.read_text(entry_source(headword, japanese_utf8, pos, new_cp_name(h, headword)), name, settings);
    if (ok) {
        reader.finish_settings(settings);
        ok = reader.write_all(h);
    }
    if (D_Close(h) != 1) {
        fail(std::string(base) + ": the dictionary was not closed cleanly: " + failure());
        ok = false;
    }
    if (!ok)
        fail(std::string(base) + ": \"" + english + "\" was not added");
    return ok ? 0 : 1;
}

// Opening for writing rolls back a dead writer's journal and checks the
// whole dictionary; then the full check runs.
int cmd_repair(const char *base)
{
    DicHandle *h = D_Open(base, "t", "");
    if (!h) {
        const char *damage = dic_damage_text();
        fail(damage[0] ? std::string(damage) + "; the journal does not repair it"
                       : std::string(base) + ": cannot open for repair: " + failure());
        return 1;
    }
    if (D_Close(h) != 1) {
        fail(std::string(base) + ": cannot close: " + failure());
        return 1;
    }
    return cmd_check(base);
}

}  // namespace

int main(int argc, char **argv)
{
    CliArgs args;
    int r = cli_parse(usage, argc, argv, args);
    if (r != 1)
        return r == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    bool raw = false, repair = false;
    int pos = 0;
    bool pos_given = false;
    for (const CliGiven &g : args.given) {
        if (g.option == OPT_RAW)
            raw = true;
        if (g.option == OPT_REPAIR)
            repair = true;
        if (g.option == OPT_POS) {
            pos = cli_choice(usage, g, {"noun", "verb", "adj", "adv"});
            if (pos < 0)
                return CLI_EXIT_USAGE;
            pos_given = true;
        }
    }
    const std::vector<const char *> &a = args.operands;
    if (a.empty())
        return cli_usage_error(usage, "a command is needed (create, keys, lookup, add or check)");
    std::string cmd = a[0];
    struct Command {
        const char *name;
        size_t operands;
        const char *form;
    } commands[] = {
        {"create", 2, "create BASE"}, {"keys", 2, "keys BASE"},     {"lookup", 3, "lookup BASE WORD"},
        {"check", 2, "check BASE"},   {"add", 4, "add BASE ENGLISH JAPANESE"},
    };
    const Command *c = nullptr;
    for (const Command &k : commands)
        if (cmd == k.name)
            c = &k;
    if (c == nullptr)
        return cli_usage_error(usage, "unknown command '" + cmd + "'");
    if (a.size() != c->operands)
        return cli_usage_error(usage, std::string("usage: ") + c->form);
    if (raw && cmd != "lookup")
        return cli_usage_error(usage, "--raw goes with lookup");
    if (pos_given && cmd != "add")
        return cli_usage_error(usage, "--pos goes with add");
    if (repair && cmd != "check")
        return cli_usage_error(usage, "--repair goes with check");
    if (cmd == "create")
        return cmd_create(a[1]);
    if (cmd == "keys")
        return cmd_keys(a[1]);
    if (cmd == "lookup")
        return raw ? cmd_dump(a[1], a[2]) : cmd_lookup(a[1], a[2]);
    if (cmd == "add")
        return cmd_add(a[1], a[2], a[3], pos);
    return repair ? cmd_repair(a[1]) : cmd_check(a[1]);
}
