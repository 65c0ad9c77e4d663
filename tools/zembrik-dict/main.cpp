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

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/symbols.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_tree.h"
#include "lexicon/dict_check.h"
#include "lexicon/entry_templates.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"
#include "lexicon/path_read.h"
#include "lexicon/path_write.h"
#include "platform/text_convert.h"
#include "tools/cli/cli_dic.h"
#include "tools/cli/cli_options.h"

namespace {

// These values are compared with g.option in main, which counts the options in the order of the
// table in usage. A new option therefore goes to the same place in both lists, or main would take
// one option for another.
enum OptionIndex { OPT_RAW, OPT_POS, OPT_REPAIR, OPT_CLASS, OPT_FORMS };

// The option entries stand in the order of OptionIndex. The choices of --pos are spelled here for
// the help text and again in main's cli_choice call, so a change to one needs the other.
const CliUsage usage = {
    "zembrik-dict",
    "create BASE\nkeys BASE\nlookup [--raw] BASE WORD\nadd [--pos=noun|verb|adj|adv] "
    "[--class=CLASS] [--forms=FORM,...] BASE ENGLISH JAPANESE\ncheck [--repair] BASE",
    "Creates, lists, looks up, adds to and checks a dictionary (BASE.bt and BASE.dt).\n"
    "Words and keys are UTF-8.",
    {
        {"raw", 0, nullptr,
         "lookup: WORD is a whole key, kind letter first (\"eapple\", \"cCP001\"); dump its data"},
        {"pos", 0, "noun|verb|adj|adv", "add: the part of speech of the new word (default noun)"},
        {"repair", 0, nullptr, "check: first undo what a writer that died left half done"},
        {"class", 0, "CLASS",
         "add: the conjugation class of the Japanese verb or adjective (godan, ichidan, suru, "
         "zuru, kuru, sahen1, sahen2; i, na, no); guessed from its ending when not given"},
        {"forms", 0, "FORM,...",
         "add: the English forms instead of the generated ones: a noun's plural; a verb's "
         "third person, -ing, past and past participle; an adjective's or adverb's "
         "comparative and superlative"},
    },
    // UTF-8 whatever the execution character set: the usage is printed as it is.
    reinterpret_cast<const char *>(
        u8"create makes an empty user dictionary.  add builds the entry as the dictionary\n"
        u8"editor does (a noun is countable, a verb transitive; change them in the editor),\n"
        u8"creates the user dictionary when it does not exist, adds a further sense to a\n"
        u8"headword it holds, and writes under the dictionary's write lock; it writes\n"
        u8"into user dictionaries only.  The Japanese of a verb or adjective is given in\n"
        u8"its dictionary form (走る, 食べる, 勉強する, 高い, 静かだ); the class guessed\n"
        u8"from its ending is told, with the editor's advice where the guess is uncertain.\n"
        u8"\n"
        u8"Exit status: 0 done; 1 the dictionary or the word failed (the reason on\n"
        u8"standard error), or lookup found nothing; 2 bad usage.\n"),
};

// Dictionary strings are Shift-JIS and the terminal gets UTF-8, so text from the engine passes
// through here before it is printed or compared with the ASCII names of part_of_speech.
std::string utf8(const char *sjis) { return sjis_to_utf8_lossy(sjis); }

// The reason of the last database failure as words.
std::string failure() { return cli_dic_reason(d_errno); }

// Reports only; the caller still has to return or set its own failure status.
void fail(const std::string &text) { cli_error(usage, text); }

// Hands the open handle to the caller, who must D_Close it. On null the reason has already been
// printed, so callers just return 1.
DicHandle *open_read(const char *base)
{
    DicHandle *h = D_Open(base, "r", "");
    if (!h)
        fail(std::string(base) + ": cannot open: " + failure());
    return h;
}

// Prints rows of 16 bytes: offset in hex, the bytes, then the same bytes as text. For n = 18 the
// second row starts with 0010 and holds two bytes.
void hex_dump(const unsigned char *b, int n, const char *indent)
{
    for (int i = 0; i < n; i += 16) {
        std::printf("%s%04x ", indent, i);
        // Past the end three blanks replace " xx", so the text column of a short last row lines up
        // with the rows above.
        for (int j = i; j < i + 16; j++)
            j < n ? std::printf(" %02x", b[j]) : std::printf("   ");
        std::printf("  ");
        // Bytes outside printable ASCII become dots. Shift-JIS text is not decoded here, so a
        // two-byte character can show as a dot and a stray letter.
        for (int j = i; j < i + 16 && j < n; j++)
            std::putchar(b[j] >= 0x20 && b[j] < 0x7F ? b[j] : '.');
        std::putchar('\n');
    }
}

// One KeyEntry of a headword's KeyData.
struct KeyEntryView {
    // Both come from one byte: kind is its top two bits (0 to 3), number the low six (0 to 63).
    int kind, number;
    // Indexes into the headword's own list of pairs, each checked against that list's length while
    // parsing.
    std::vector<int> pairs;
    // Where the entry's A-block lies; cmd_dump passes it to read_block_as.
    uint32_t addr;
    int entry;
};

// Splits a headword's KeyData into its pairs and entries; false when its
// lengths do not add up.
bool parse_keydata(const unsigned char *d, int len, std::vector<uint32_t> &pairs,
                   std::vector<KeyEntryView> &entries)
{
    // The layout is a count n, n four-byte pairs, a count e, then e entries of 2 + k + 5 bytes,
    // where k is the entry's number of pair indexes. One pair and one entry that uses it take 1 +
    // 4 + 1 + 2 + 1 + 5 = 14 bytes. On false the vectors keep what was parsed up to the bad spot.
    int at = 0;
    // The two count bytes are the least there can be; with both zero the data is valid and both
    // lists stay empty.
    if (len < 2)
        return false;
    int n = d[at++];
    // The extra 1 is the entry count behind the pairs, so the read of e below also stays inside
    // the data.
    if (at + 4 * n + 1 > len)
        return false;
    for (int i = 0; i < n; i++, at += 4)
        pairs.push_back(get_u32be(d + at));
    int e = d[at++];
    for (int i = 0; i < e; i++) {
        // Guards the kind/number byte and the index count k, which are read before the entry's
        // full length is known.
        if (at + 2 > len)
            return false;
        KeyEntryView v;
        // For example 0x43 splits into kind 1 and number 3.
        v.kind = d[at] >> 6;
        v.number = d[at] & 0x3F;
        int k = d[at + 1];
        at += 2;
        // What must still follow is k index bytes, a four-byte address and one entry byte.
        if (at + k + 5 > len)
            return false;
        for (int j = 0; j < k; j++) {
            // An index must name one of the n pairs read above; with n = 2 only 0 and 1 pass.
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
    // Bytes left over after the last entry make the data invalid just as missing ones do.
    return at == len;
}

// Reads the block at addr and checks its letter; the size or -1 with why.
int read_block_as(DicHandle *h, uint32_t addr, char letter, std::vector<unsigned char> &buf,
                  std::string &why)
{
    // The buffer is sized to the capacity given to D_ReadBlock and stays that long afterwards.
    // Callers must use the returned size, not buf.size(), as the length of the block.
    buf.resize(datasz);
    int n = D_ReadBlock(h, addr, buf.data(), datasz);
    if (n < 0) {
        why = "block at " + std::to_string(addr) + ": " + failure();
        return -1;
    }
    // The first byte of a block is its type letter. The test catches an address that leads to a
    // readable block of another type.
    if (buf[0] != letter) {
        why = "block at " + std::to_string(addr) + " is not an " + letter + "-block";
        return -1;
    }
    return n;
}

int cmd_create(const char *base)
{
    // Only 1 means that the dictionary was made. Existing files get a message of their own, so
    // that the user can tell them from a failure to create.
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

// Callback for D_BtForEach in cmd_keys. It needs just the key, prints it whole with its kind
// letter, and reports 0 so that the walk does not end as a failure.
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
    // The reason is read before D_Close, which is a database call too and can replace d_errno.
    if (r != 0)
        std::fprintf(stderr, "zembrik-dict: %s: %s\n", base, failure().c_str());
    D_Close(h);
    return r == 0 ? 0 : 1;
}

// Takes the key exactly as given, kind letter included, and prints raw bytes. It decodes no
// fields, so unlike cmd_lookup it does without setup_lexicon.
int cmd_dump(const char *base, const char *key_utf8)
{
    std::string key;
    // Keys are stored in Shift-JIS, so a word without a Shift-JIS form cannot be a key and is
    // refused before the dictionary is opened.
    if (utf8_to_sjis(key_utf8, key) < 0) {
        fail(std::string(key_utf8) + ": the key is not UTF-8 text with a Shift-JIS form");
        return 1;
    }
    DicHandle *h = open_read(base);
    if (!h)
        return 1;
    // A page-sized buffer, kept static so that it does not lie on the stack.
    static unsigned char data[bt_page_size];
    // Negative is a database failure, 0 an absent key, and a positive result the number of data
    // bytes.
    int n = D_SearchKey(h, key.c_str(), data, sizeof data);
    int status = 0;
    std::vector<unsigned char> block;
    std::string why;
    if (n < 0) {
        std::fprintf(stderr, "zembrik-dict: %s: %s\n", base, failure().c_str());
        status = 1;
    } else if (n == 0) {
        std::printf("%s: not found\n", key_utf8);
        // An absent key gives status 1, as the usage text promises for a lookup that finds
        // nothing.
        status = 1;
    } else if (key[0] == 'c') {
        // The data of a key of kind 'c' begins with the big-endian address of a G-block; the other
        // kinds are parsed as a headword's KeyData below.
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
        // This also runs after a failed parse and then shows the pairs and entries decoded before
        // the bad spot. A pair holds two 16-bit halves, printed low half first: 0x00050002 appears
        // as 2=5.
        for (size_t i = 0; i < pairs.size(); i++)
            std::printf("  pair %zu: %u=%u\n", i, pairs[i] & 0xFFFF, pairs[i] >> 16);
        for (const auto &e : entries) {
            std::printf("  entry: kind %d, number %d, A-block at %u, entry %d, pairs", e.kind,
                        e.number, e.addr, e.entry);
            for (int p : e.pairs)
                std::printf(" %d", p);
            std::printf("\n");
            // One buffer serves all the entries in turn, so a block has to be dumped before the
            // next one is read.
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

// Serves plain check and is also the last step of cmd_repair, so both give the same output and
// exit status.
int cmd_check(const char *base)
{
    DicHandle *h = open_read(base);
    if (!h)
        return 1;
    char why[512] = "";
    long keys = 0, blocks = 0;
    int status = 0;
    // On a negative result why tells what is damaged and failure() adds the database's reason. On
    // success the two counts are printed, with the header values kept in the handle.
    if (D_CheckDictionary(h, &keys, &blocks, why, sizeof why) < 0) {
        std::printf("%s: damaged: %s (%s)\n", base, why, failure().c_str());
        status = 1;
    } else {
        std::printf("%ld keys, %ld blocks, language %s, kind %s, revision %d\n", keys, blocks,
                    h->lang, h->kind, h->revision);
    }
    D_Close(h);
    return status;
}

// The engine's symbol table and the form tables, which reading and writing
// records need.
bool setup_lexicon()
{
    // The symbol table is the one step here whose failure is tested. cmd_lookup and cmd_add call
    // this before they open a dictionary, so on false there is no handle to close.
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

// Resolves the field's value numbers to strings through lmap and joins them with sep. The result
// of find_dicfield can be passed in directly, since a null field yields an empty string.
std::string field_texts(const DicField *f, const LmapItem *lmap, const char *sep)
{
    std::string out;
    for (const DicValue *v = f ? f->values : nullptr; v; v = v->next) {
        char buf[256];
        // A value without a usable string is left out whole; the separator is added further down,
        // so none is left dangling.
        if (dnumtostr(v->dnum, lmap, buf, sizeof buf) != 1)
            continue;
        if (!out.empty())
            out += sep;
        out += utf8(buf);
    }
    return out;
}

// Matches the whole joined text, not its parts. A sense with the two values N and V arrives as
// "N/V", finds no name and is printed as it stands.
std::string part_of_speech(const std::string &ecat)
{
    static const char *const names[][2] = {
        {"N", "noun"},           {"V", "verb"},
        {"ADJ", "adjective"},    {"ADV", "adverb"},
        {"PREP", "preposition"}, {"PRON", "pronoun"},
        {"DET", "determiner"},   {"CONJ", "conjunction"},
        {"AUX", "auxiliary"},    {"INTJ", "interjection"},
        {"UNIT", "unit"},        {"NUM", "number"},
    };
    for (const auto &n : names)
        if (ecat == n[0])
            return n[1];
    return ecat.empty() ? "no part of speech" : ecat;
}

// Drops the kind letter and turns the builder's "^" back into blanks: "eice^cream" becomes "ice
// cream". An empty key gives an empty text.
std::string headword_text(const char *key)
{
    std::string h = utf8(key[0] ? key + 1 : key);
    // The replacement has to follow the conversion to UTF-8. In Shift-JIS the byte of '^' can also
    // be the second half of a two-byte character, which a change before it would corrupt.
    for (char &c : h)
        if (c == '^')
            c = ' ';
    return h;
}

// One line per sense group: "apple (noun): りんご; 林檎".
int cmd_lookup(const char *base, const char *word_utf8)
{
    // Tries the key with its blanks, then with "^" for them, and walks the entries found, down to
    // the translations of each sense group. A word not found gives status 1 without an error
    // message.
    std::string word;
    if (utf8_to_sjis(word_utf8, word) < 0 || word.empty()) {
        fail(std::string(word_utf8) + ": the word is not UTF-8 text with a Shift-JIS form");
        return 1;
    }
    if (!setup_lexicon())
        return 1;
    DicHandle *h = open_read(base);
    if (!h)
        return 1;
    // The editor keeps the blanks of a phrase; the builder writes "^".
    std::string key = std::string(1, std::strcmp(h->lang, "JE") == 0 ? 'j' : 'e') + word;
    ep *list = nullptr;
    // The code tells three results apart: 1 for entries read, -2 for no such key, and anything
    // else for a failure to read.
    int r = dicread(&list, h, key.c_str());
    // The second try is made only when the key was absent and the word has a blank. After a read
    // failure it would hide the real error.
    if (r == -2 && word.find(' ') != std::string::npos) {
        // A bytewise change is fine on this Shift-JIS text, because a blank is never the second
        // byte of a two-byte character.
        for (char &c : key)
            if (c == ' ')
                c = '^';
        r = dicread(&list, h, key.c_str());
    }
    int status = 0;
    // A read that succeeds with no entries counts as not found too.
    if (r == -2 || (r == 1 && list == nullptr)) {
        std::printf("%s: not found\n", word_utf8);
        status = 1;
    } else if (r != 1) {
        fail(std::string(base) + ": " + word_utf8 + ": cannot read the entries: " + failure());
        status = 1;
    }
    for (const ep *e = list; e; e = e->next) {
        for (const sp *s = e->sps; s; s = s->next) {
            std::string pos =
                part_of_speech(field_texts(find_dicfield(s->fields, "ECAT"), e->lmap, "/"));
            std::string renderings;
            // This loop runs at most once; it serves as a null test that also declares c.
            for (const cp *c = s->c; c; c = nullptr)
                for (const gp *g = c->gps; g; g = g->next) {
                    std::string j = field_texts(find_dicfield(g->fields, "JORGSPL"), c->lmap, "/");
                    // Spellings within one group are joined with "/", groups with "; ". A group
                    // that has no spelling adds nothing, not even a separator.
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

// The verb classes of --class, by the names a user knows them.
struct ClassName {
    const char *name;
    // The engine's name of the class, as handed to the sense builders.
    const char *cls;
};
// Searched both ways: verb_class_of goes from name to class, verb_class from class to name. The
// second takes the first match, so the name to show must come first: SAHEN is told as suru, not
// sahen.
const ClassName verb_classes[] = {
    {"godan", "GODAN"},   {"ichidan", "ICHIDAN"}, {"suru", "SAHEN"}, {"sahen", "SAHEN"},
    {"zuru", "ZAHEN"},    {"zahen", "ZAHEN"},     {"kuru", "KAHEN"}, {"kahen", "KAHEN"},
    {"sahen1", "SAHEN1"}, {"sahen2", "SAHEN2"},
};
const char class_choices[] =
    "godan, ichidan, suru (sahen), zuru (zahen), kuru (kahen), sahen1 or sahen2 for a verb; for "
    "an\n"
    "adjective also i (keiyoushi), na or no (keiyoudoshi, attributive in na or in no)";

// An exact, case-sensitive match; null means no verb class. choose_adjective also uses it to learn
// whether --class names a verb class.
const char *verb_class_of(const std::string &name)
{
    for (const ClassName &c : verb_classes)
        if (name == c.name)
            return c.cls;
    return nullptr;
}

// What the user gave for the new word.
struct AddRequest {
    // Points to the operand that main took from the parsed arguments; it is not a copy.
    const char *base;
    std::string english, japanese;   // UTF-8 as given
    int pos;                         // 0 noun, 1 verb, 2 adjective, 3 adverb
    std::string cls;                 // --class, "" when not given
    std::vector<std::string> forms;  // --forms, empty when not given
    bool forms_given;
};

// The sense as the editor's dialog would register it, once its fields are
// chosen: the headword, the translation and what the builders take.
struct NewSense {
    // Shift-JIS, filled and normalised by take_texts before any of the choose functions reads it.
    char headword[128];
    char yakugo[64];
    char jpos[jpos_name_size];
    char cls[conj_class_size];
    // The English forms the entry is to have. A noun uses slot 0, an adjective or adverb slots 0
    // and 1, a verb all four.
    char forms[verb_form_count][entry_form_size];
    // The generated forms for the same slots. They are filled even when --forms is given, because
    // the builders take both sets.
    char defaults[verb_form_count][entry_form_size];
    ComparisonChoice comparison;
};

// Joins the two Shift-JIS parts of a refusal as "text (caption)", ready for refuse.
std::string conj_refusal_text(const ConjRefusal &why)
{
    return utf8(why.text) + " (" + utf8(why.caption) + ")";
}

// Prints the reason and returns false, so that a check can end with "return refuse(...)" and pass
// the failure up to cmd_add, which then returns 1 without a second message.
bool refuse(const AddRequest &r, const std::string &why)
{
    fail(std::string(r.base) + ": \"" + r.english + "\" was not added: " + why);
    return false;
}

// The forms of --forms, each normalised as the editor's form edits are.
bool take_forms(const AddRequest &r, size_t count, const char *what, char (*out)[entry_form_size])
{
    // The number must fit exactly: one for a noun, two for an adjective or adverb, four for a
    // verb. Nothing is filled in for a missing form.
    if (r.forms.size() != count)
        return refuse(r, std::string("--forms takes ") + what + ", separated by commas");
    for (size_t i = 0; i < count; ++i) {
        std::string sjis;
        // The limit counts Shift-JIS bytes before normalising, so a full-width letter costs two.
        // Testing it here keeps snprintf from cutting a long form without a word.
        if (utf8_to_sjis(r.forms[i], sjis) < 0 || sjis.empty() || sjis.size() > entry_form_limit)
            return refuse(r, "the form \"" + r.forms[i] +
                                 "\" is empty, too long or not text with a Shift-JIS form");
        std::snprintf(out[i], entry_form_size, "%s", sjis.c_str());
        normalize_yakugo(out[i]);
    }
    return true;
}

// The advice the editor shows after guessing a class, as a note.
void print_advice()
{
    // Reads the shared conj_advice_code. verb_class calls this only where the guessed class is
    // really used; with no advice for the code nothing is printed.
    const char *advice = conj_advice_text(conj_advice_code);
    if (!advice)
        return;
    std::string text = utf8(advice);
    // The advice text can have several lines; joined into one it stays a single note on standard
    // error.
    for (char &c : text)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "zembrik-dict: note: %s\n", text.c_str());
}

// The class of a verb translation: the one given (checked against the
// dictionary form as the editor checks it) or the guessed one.
bool verb_class(const AddRequest &r, NewSense &n)
{
    ConjRefusal why;
    char guessed[conj_class_size];
    // Runs even when --class is given, since it also refuses a word that is not in dictionary
    // form. In that case the guess is dropped and the given class wins.
    if (!conj_class_rules(n.yakugo, guessed, "DOSHI", &why))
        return refuse(r, conj_refusal_text(why));
    if (r.cls.empty()) {
        std::snprintf(n.cls, sizeof n.cls, "%s", guessed);
        // As the editor's class group shows it: the class with its negative.
        char negative[entry_form_size], passive[entry_form_size];
        // The call fills both examples, though only the negative is printed. It comes back without
        // its ending: for 走る it is 走ら, and the message below adds ない.
        entry_japanese_examples(n.cls, n.yakugo, negative, passive);
        // The engine's own name stands in for a guessed class that verb_classes does not list.
        const char *name = n.cls;
        for (const ClassName &c : verb_classes)
            if (std::strcmp(c.cls, n.cls) == 0) {
                name = c.name;
                break;
            }
        // The ending ない is a narrow literal sent through utf8(), so narrow literals have to be
        // compiled as Shift-JIS for it to print right.
        std::fprintf(
            stderr,
            "zembrik-dict: %s is taken as %s (negative %s%s; --class gives another class)\n",
            r.japanese.c_str(), name, utf8(negative).c_str(), utf8("ない").c_str());
        print_advice();
        return true;
    }
    const char *given = verb_class_of(r.cls);
    if (!given)
        return refuse(r,
                      "--class=" + r.cls + " is no verb class; the classes are " + class_choices);
    std::snprintf(n.cls, sizeof n.cls, "%s", given);
    return true;
}

bool choose_verb(const AddRequest &r, NewSense &n)
{
    if (!verb_class(r, n))
        return false;
    // The defaults come first: build_verb_sense needs them beside typed forms, and
    // entry_suggest_verb_forms below takes them as its input.
    entry_verb_forms(n.headword, n.defaults);
    if (r.forms_given)
        return take_forms(r, verb_form_count,
                          "the four forms third person, -ing, past, past participle", n.forms);
    entry_suggest_verb_forms(n.headword, n.defaults, n.forms);
    return true;
}

// -er forms from the table when it lists the word (as a new sense in the
// editor), the typed ones with --forms, else more and most.
bool choose_comparison(const AddRequest &r, NewSense &n, const char *pos)
{
    ComparisonChoice &c = n.comparison;
    // Starts from kind 0, which stays when no branch below applies and stands for more and most.
    c = ComparisonChoice{};
    // References to the whole arrays rather than pointers, so that sizeof shown in the memcpy
    // below covers all the slots.
    char(&shown)[verb_form_count][entry_form_size] = n.forms;
    char(&generated)[verb_form_count][entry_form_size] = n.defaults;
    // The 0 asks for forms only if the table lists the word; the result tells whether it does.
    int listed = entry_comparison_forms(pos, "ALL", n.headword, 0, generated[0], generated[1]);
    if (r.forms_given) {
        // Typed forms need defaults beside them too, so for an unlisted word a second call with 1
        // has them generated.
        if (!listed)
            entry_comparison_forms(pos, "ALL", n.headword, 1, generated[0], generated[1]);
        if (!take_forms(r, 2, "the two forms comparative, superlative", shown))
            return false;
        // Typed forms are comparative and superlative of their own, so the choice becomes kind 1
        // whether or not the table lists the word.
        c.kind = 1;
    } else if (listed) {
        std::memcpy(shown, generated, sizeof shown);
        c.kind = 1;
    } else if (pos[2] == 'V' && is_uninflected_adverb(n.headword)) {
        c.kind = 2;
    }
    c.comparative = shown[0];
    c.superlative = shown[1];
    c.comparative_default = generated[0];
    c.superlative_default = generated[1];
    return true;
}

bool choose_adjective(const AddRequest &r, NewSense &n)
{
    ConjRefusal why;
    // Settles the Japanese part of speech first, from the ending or from --class, as the
    // conjugation class depends on it. An English adjective may be translated by a Japanese verb;
    // then jpos is DOSHI and the verb rules apply.
    if (r.cls.empty()) {
        if (!jpos_rules(n.yakugo, n.jpos, &why))
            return refuse(r, conj_refusal_text(why));
    } else if (r.cls == "i" || r.cls == "keiyoushi") {
        std::snprintf(n.jpos, sizeof n.jpos, "KEIYOUSHI");
    } else if (r.cls == "na" || r.cls == "no" || r.cls == "keiyoudoshi") {
        std::snprintf(n.jpos, sizeof n.jpos, "KEIYOUDOSHI");
    } else if (verb_class_of(r.cls)) {
        std::snprintf(n.jpos, sizeof n.jpos, "DOSHI");
    } else {
        return refuse(r, "--class=" + r.cls + " is no adjective class; the classes are " +
                             class_choices);
    }
    if (std::strcmp(n.jpos, "DOSHI") == 0) {
        // With a verb class in --class this takes that class over; without --class it guesses one
        // and tells the user.
        if (!verb_class(r, n))
            return false;
    } else {
        char unused[conj_class_size];
        // Called for its check of the dictionary form; the class it yields is not used, since the
        // next statement sets it.
        if (!conj_class_rules(n.yakugo, unused, n.jpos, &why))
            return refuse(r, conj_refusal_text(why));
        // strcmp is nonzero for anything but KEIYOUDOSHI, so an adjective in i gets an empty
        // class. For KEIYOUDOSHI only --class=no gives KEIDO2; na, keiyoudoshi and a guess from
        // the ending give KEIDO1.
        std::snprintf(n.cls, sizeof n.cls, "%s",
                      std::strcmp(n.jpos, "KEIYOUDOSHI") ? ""
                      : r.cls == "no"                    ? "KEIDO2"
                                                         : "KEIDO1");
    }
    return choose_comparison(r, n, "ADJ");
}

// Fills the sense's fields as the dialog of the part of speech would; false
// after the message that says why the word is refused.
bool choose_fields(const AddRequest &r, NewSense &n)
{
    // A class given for a noun or adverb is refused rather than ignored, so the user learns that
    // it would have no effect.
    if (!r.cls.empty() && (r.pos == 0 || r.pos == 3))
        return refuse(r, "--class goes with a verb or an adjective");
    // The numbers are those of AddRequest::pos, which build_sense switches on as well; all three
    // places must agree.
    switch (r.pos) {
    case 1:
        return choose_verb(r, n);
    case 2:
        return choose_adjective(r, n);
    case 3:
        return choose_comparison(r, n, "ADV");
    default:
        entry_noun_plural(n.headword, n.defaults[0]);
        if (r.forms_given)
            return take_forms(r, 1, "the plural", n.forms);
        // A noun uses slot 0 alone, so one form is copied and not the whole array.
        std::memcpy(n.forms[0], n.defaults[0], entry_form_size);
        return true;
    }
}

// Hands the fields chosen by choose_fields to the builder of the same part of speech. It relies on
// that call having succeeded, and cmd_add takes a negative result as failure.
int build_sense(const NewSense &n, int pos, Path *path)
{
    switch (pos) {
    case 1:
        return build_verb_sense(path, 1, n.yakugo, n.cls, n.forms, n.defaults);
    case 2:
        return build_adj_sense(path, n.jpos, n.yakugo, n.cls, &n.comparison);
    case 3:
        return build_adverb_sense(path, n.yakugo, &n.comparison);
    default:
        return build_noun_sense(path, 1, n.yakugo, "MONO", n.forms[0], n.defaults[0]);
    }
}

// The kind of a dictionary in words.
std::string kind_name(const DicHandle *h)
{
    // Words for cmd_add's refusal message. An empty kind is shown as '?', so that no null
    // character gets into the string.
    switch (h->kind[0]) {
    case '1':
        return "the basic dictionary (kind 1)";
    case '2':
        return "the management dictionary (kind 2)";
    case 'S':
        return "a technical-term dictionary (kind S)";
    default:
        return std::string("a dictionary of kind ") + (h->kind[0] ? h->kind[0] : '?');
    }
}

// The headword and translation in the editor's form: Shift-JIS, blanks
// round them cut, full-width letters made half-width.
bool take_texts(const AddRequest &r, NewSense &n)
{
    // Must run before choose_fields, which derives forms and class from the two texts set here.
    // The buffer sjis serves first the English, then the Japanese word.
    std::string sjis;
    if (utf8_to_sjis(r.english, sjis) < 0 || *skip_blanks(sjis.c_str()) == 0)
        return refuse(r, "the English word is empty or not UTF-8 text with a Shift-JIS form");
    // Counted in Shift-JIS bytes and before any blanks are cut, so leading blanks use up part of
    // the limit.
    if (sjis.size() > entry_headword_limit)
        return refuse(r, "the English word is longer than " + std::to_string(entry_headword_limit) +
                             " bytes");
    std::snprintf(n.headword, sizeof n.headword, "%s", skip_blanks(sjis.c_str()));
    normalize_headword(n.headword);
    // Here skip_blanks only tests that something other than blanks is there; the copy below starts
    // at the beginning of the text.
    if (utf8_to_sjis(r.japanese, sjis) < 0 || *skip_blanks(sjis.c_str()) == 0)
        return refuse(r, "the Japanese word is empty or not UTF-8 text with a Shift-JIS form");
    if (sjis.size() > entry_yakugo_limit)
        return refuse(r, "the Japanese word is longer than " + std::to_string(entry_yakugo_limit) +
                             " bytes");
    std::snprintf(n.yakugo, sizeof n.yakugo, "%s", sjis.c_str());
    normalize_yakugo(n.yakugo);
    return true;
}

// Adds the word as the dictionary editor registers a new sense: the entry
// template of its part of speech with the fields the dialog chooses, added to
// the headword's own entry (a second sense when the headword exists) and
// written under the dictionary's write lock.
int cmd_add(const AddRequest &r)
{
    static NewSense n;
    // The struct is static to keep it off the stack and is cleared here, so the slots a part of
    // speech does not use are empty.
    n = NewSense{};
    DicHandle *h = nullptr;
    // The order matters: tables, then texts, then the fields made from them. All this comes before
    // any file is touched, so a refused word does not leave a new empty dictionary behind.
    if (!setup_lexicon() || !take_texts(r, n) || !choose_fields(r, n))
        return 1;
    // Cleared so that a nonzero value after create_user_dict can be taken as the cause; with zero
    // the message falls back on the database's reason.
    errno = 0;
    if (!D_Exists(r.base)) {
        int made = create_user_dict(r.base);
        if (made != 1) {
            // Saved at once, because building the message below may change errno.
            int sys = errno;
            fail(std::string(r.base) + ": cannot create the dictionary: " +
                 (made == dic_create_exists ? std::string("one of its files exists")
                  : sys                     ? std::strerror(sys)
                                            : failure()));
            return 1;
        }
    }
    // The kind is read before anything is opened for writing, which would
    // mark the files locked.
    for (const char *mode : {"r", "t"}) {
        errno = 0;
        DicHandle *probe = D_Open(r.base, mode, "EJ");
        if (!probe) {
            fail(std::string(r.base) + ": cannot open " + (mode[0] == 'r' ? "" : "for writing") +
                 ": " + failure());
            return 1;
        }
        // Applied to both opens, since another process could replace the files between them. It
        // passes kind P with a revision below 102.
        if (probe->kind[0] != 'P' || probe->revision >= 102) {
            std::string kind = probe->kind[0] == 'P' ? "a user dictionary of a later revision (" +
                                                           std::to_string(probe->revision) + ")"
                                                     : kind_name(probe);
            // The text about the kind is complete before this close, as it is read from the
            // handle. In the second round the close also ends the write access.
            D_Close(probe);
            fail(std::string(r.base) + ": is " + kind +
                 ", not a user dictionary; add writes only into user dictionaries");
            return 1;
        }
        // The read handle was for the check only. The write handle is kept in h and stays open
        // until the D_Close near the end.
        if (mode[0] == 'r')
            D_Close(probe);
        else
            h = probe;
    }
    // The blanks of a phrase stay in the key, so "ice cream" is stored under "eice cream", the
    // form cmd_lookup tries first.
    std::string key = std::string("e") + n.headword;
    Entry *ring = nullptr;
    int found = 0;
    // A headword that is not there yet is no failure: found carries that to ring_add_sense, which
    // then works on a new entry.
    bool ok = path_read(h, key.c_str(), &ring, &found) >= 0;
    std::string why = ok ? "" : "cannot read the headword's entries: " + failure();
    Entry *own = nullptr;
    int senses = 0;
    if (ok) {
        Path *added = ring_add_sense(&ring, found, &own);
        ok = added && build_sense(n, r.pos, added) >= 0;
        if (!ok)
            why = "cannot build the entry (out of memory)";
        // The paths form a ring whose head is not a sense: the walk starts behind it and stops on
        // coming back to it. A head with two paths gives 2, the new sense included.
        for (Path *p = own ? own->paths->next : nullptr; p && p != own->paths; p = p->next)
            ++senses;
    }
    // Nothing is written unless reading and building both succeeded. The reason is taken right
    // after the call, before the close can replace it.
    if (ok && path_write(h, key.c_str(), ring) < 0) {
        ok = false;
        why = "cannot write the entry: " + failure();
    }
    // Reached on success and after a failed step alike, so a ring that exists is freed either way.
    if (ring)
        entry_list_free(ring);
    pathread_free_strings();
    // A write that returned has committed or left nothing (its journal
    // undoes what a failed one began): the status says which.  Closing
    // after a committed write cannot take the word out again.
    if (D_Close(h) != 1 && ok)
        std::fprintf(stderr,
                     "zembrik-dict: %s: \"%s\" was added; closing the dictionary then failed: %s\n",
                     r.base, r.english.c_str(), failure().c_str());
    // The reason was saved as text in why before the cleanup and the close, so it still names the
    // step that failed.
    if (!ok) {
        fail(std::string(r.base) + ": \"" + r.english + "\" was not added: " + why);
        return 1;
    }
    // Says that the word joined an existing headword instead of making a new one. As a note it
    // goes to standard error, and add prints nothing on standard output.
    if (senses > 1)
        std::fprintf(stderr, "zembrik-dict: %s: \"%s\" now has %d senses\n", r.base,
                     utf8(n.headword).c_str(), senses);
    return 0;
}

// Opening for writing rolls back a dead writer's journal and checks the
// whole dictionary; then the full check runs.
int cmd_repair(const char *base)
{
    // The mode is the one cmd_add writes with. The handle is not used for any change here; opening
    // it is what does the repair.
    DicHandle *h = D_Open(base, "t", "");
    if (!h) {
        // Not empty when the open failed because of damage that rolling back could not cure;
        // otherwise the plain reason for the failed open is given.
        const char *damage = dic_damage_text();
        fail(damage[0] ? std::string(damage) + "; the journal does not repair it"
                       : std::string(base) + ": cannot open for repair: " + failure());
        return 1;
    }
    // The write handle must be closed before cmd_check opens the dictionary again for reading. If
    // that fails, no check is run.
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
    // 1 means go on with the arguments, 0 that the run is already done with success, and anything
    // else bad usage.
    int r = cli_parse(usage, argc, argv, args);
    if (r != 1)
        return r == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    bool raw = false, repair = false;
    int pos = 0;
    bool pos_given = false;
    AddRequest add{};
    // Names of the given options that belong to add alone. The command is not known yet, so they
    // are kept for the check below, which names the first.
    std::vector<const char *> add_only;
    // Options are only collected here and matched with the command later. When --class or --pos is
    // repeated the last one counts, while a repeated --forms adds to the list.
    for (const CliGiven &g : args.given) {
        if (g.option == OPT_RAW)
            raw = true;
        if (g.option == OPT_REPAIR)
            repair = true;
        if (g.option == OPT_CLASS) {
            add.cls = g.value;
            add_only.push_back("--class");
        }
        if (g.option == OPT_FORMS) {
            add.forms_given = true;
            std::string v = g.value;
            // Splits at the commas: "better,best" has its comma at 6, which gives "better", then
            // at = 7 and "best" as the rest. A trailing comma leaves an empty last form, which
            // take_forms refuses.
            for (size_t at = 0;;) {
                size_t comma = v.find(',', at);
                add.forms.push_back(
                    v.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                if (comma == std::string::npos)
                    break;
                at = comma + 1;
            }
            add_only.push_back("--forms");
        }
        if (g.option == OPT_POS) {
            // The place of the word in this list becomes AddRequest::pos, 0 to 3, so the order is
            // fixed by the switches in choose_fields and build_sense.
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
        // Counts the command word itself, so "keys BASE" has 2.
        size_t operands;
        const char *form;
    } commands[] = {
        {"create", 2, "create BASE"},
        {"keys", 2, "keys BASE"},
        {"lookup", 3, "lookup BASE WORD"},
        {"check", 2, "check BASE"},
        {"add", 4, "add BASE ENGLISH JAPANESE"},
    };
    const Command *c = nullptr;
    for (const Command &k : commands)
        if (cmd == k.name)
            c = &k;
    if (c == nullptr)
        return cli_usage_error(usage, "unknown command '" + cmd + "'");
    // After this test the operands that the command reads from a are known to exist, so the
    // indexing below needs no check.
    if (a.size() != c->operands)
        return cli_usage_error(usage, std::string("usage: ") + c->form);
    // An option that does not go with the command is an error and not ignored, so a mistyped
    // command line does nothing rather than something unexpected.
    if (raw && cmd != "lookup")
        return cli_usage_error(usage, "--raw goes with lookup");
    if (pos_given && cmd != "add")
        return cli_usage_error(usage, "--pos goes with add");
    if (!add_only.empty() && cmd != "add")
        return cli_usage_error(usage, std::string(add_only[0]) + " goes with add");
    if (repair && cmd != "check")
        return cli_usage_error(usage, "--repair goes with check");
    if (cmd == "create")
        return cmd_create(a[1]);
    if (cmd == "keys")
        return cmd_keys(a[1]);
    if (cmd == "lookup")
        return raw ? cmd_dump(a[1], a[2]) : cmd_lookup(a[1], a[2]);
    if (cmd == "add") {
        // The request is completed only here, once the command and its number of operands have
        // been checked.
        add.base = a[1];
        add.english = a[2];
        add.japanese = a[3];
        add.pos = pos;
        return cmd_add(add);
    }
    return repair ? cmd_repair(a[1]) : cmd_check(a[1]);
}
