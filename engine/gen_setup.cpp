// Generation set-up: the rule groups of RSETF and their modules, GFIELD,
// the conjugation rewrite table of "SINF.F", the decision tables "SDIC.F"
// and "AFUK.F", the optional defaults of EGGIF, and the PAIR routines the
// walks use.
#include "engine/gen_setup.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/bytes.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/tablefile.h"
#include "engine/gen_driver.h"
#include "engine/lifecycle.h"
#include "interpreter/rule_vars.h"
#include "interpreter/slot_names.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"
#include "platform/message_box.h"

namespace {

constexpr int TOKEN_SIZE = 100;
// Names of this many bytes or more are passed over by read_gfield and read_symbol_list, so the
// longest name they take has 97.
constexpr int TOKEN_TOO_LONG = 98;

void log_line(const char *text) { std::fputs(text, engine_state.log ? engine_state.log : stderr); }

// Copies a text into the set-up's text pool; none when it is full.
const char *keep_text(const char *text, int n)
{
    GenSetup &g = gen_setup;
    // The NUL needs a byte as well: with 10 bytes left a text of 9 fits and one of 10 is refused.
    // Kept texts are never given back one by one, as text_fill only grows here.
    if (n < 0 || g.text_fill + n + 1 > GEN_TEXT_POOL)
        return nullptr;
    char *p = g.text_pool + g.text_fill;
    std::memcpy(p, text, n);
    p[n] = 0;
    g.text_fill += n + 1;
    return p;
}

// The path is built in the caller's buffer and stays there, so that a caller can keep it, as the
// filter branch of read_rsetf_group does.
std::FILE *open_engine_file(const char *name, const char *mode, char *path, int size)
{
    if (engine_file_path(path, size, name) < 0)
        return nullptr;
    return std::fopen(path, mode);
}

// Links one module name of a group into the next module record and keeps a
// copy of its path.  ruleload is given the bare name: it compares the base
// name after the last backslash, and our paths are joined with "/".
int link_group_module(const char *name, const char **path_slot, bool link)
{
    GenSetup &g = gen_setup;
    char path[ENGINE_DIR_SIZE + TOKEN_SIZE + 2];
    engine_file_path(path, sizeof path, name);
    *path_slot = keep_text(path, static_cast<int>(std::strlen(path)));
    if (*path_slot == nullptr)
        return -100;
    // Without link only the path is kept and no module record is used: the group's number lies
    // outside the range that run_groups goes through.
    if (!link)
        return 1;
    if (g.module_count >= GEN_MODULE_RECORDS)
        return -100;
    if (ruleload(name, &g.modules[g.module_count]) != 1)
        return -100;
    // The count is raised before the test, so the module that brings it to GEN_MODULE_LINK_LIMIT
    // fails the load. The empty records that end the lists are in this count too.
    if (++g.module_count >= GEN_MODULE_LINK_LIMIT)
        return -100;
    return 1;
}

// One module list up to "%"; an empty record follows it.  In the up list
// "-" and "NULL" hold a place without naming a module.
int read_module_list(std::FILE *f, const char **names, bool up, bool link)
{
    GenSetup &g = gen_setup;
    char tok[TOKEN_SIZE];
    for (int count = 0;; ++count) {
        if (read_token(tok, sizeof tok, f) < 0)
            return -100;
        if (std::strcmp(tok, "%") == 0)
            break;
        // "%" is tested first, so a list may hold GROUP_LIST_NAMES - 1 names and the last place of
        // names stays null.
        if (count >= GROUP_LIST_NAMES - 1)
            return -100;
        // The loop still raises count here, so the name's place stays null: "- X %" leaves
        // names[0] null and puts the path of X in names[1].
        if (up && (std::strcmp(tok, "-") == 0 || std::strcmp(tok, "NULL") == 0))
            continue;
        if (link_group_module(tok, &names[count], link) != 1)
            return -100;
    }
    // The empty record that ends the list; a file that needs more records
    // than there are is refused.
    if (g.module_count >= GEN_MODULE_RECORDS)
        return -100;
    clear_rule_module(&g.modules[g.module_count]);
    // The empty record is counted, so that the next list or group starts behind it and does not
    // overwrite the end mark.
    ++g.module_count;
    return 1;
}

bool in_group_range(int n) { return n >= GEN_FIRST_GROUP && n <= GEN_LAST_GROUP; }

}  // namespace

// Zero is a real value for some fields, so these get their own empty value after the memset: group
// 0 and symbol 0 could otherwise be taken for entries.
void gen_setup_reset()
{
    std::memset(&gen_setup, 0, sizeof gen_setup);
    // Until the rule code has been read through, each PAIR register group counts as named, so that
    // bind_walk_registers leaves no binding out.
    for (std::uint8_t &named : gen_setup.pair_registers_named)
        named = 1;
    for (RuleGroup &g : gen_setup.groups)
        g.kind = ' ';
    // run_groups skips a number whose entry is negative.
    for (auto &m : gen_setup.group_map)
        m = -1;
    gen_setup.gen_field_list[0] = -1;
    gen_setup.kktable[0].name = -1;
}

// Fills gen_field_list with the symbols of the names in the file, in file order. A name the symbol
// table does not know is passed over without using a place.
void read_gfield(std::FILE *file)
{
    GenSetup &g = gen_setup;
    char tok[TOKEN_SIZE];
    int n = 0;
    while (read_token(tok, sizeof tok, file) >= 0) {
        if (static_cast<int>(std::strlen(tok)) >= TOKEN_TOO_LONG) {
            log_line("network printer: 100char madeno fieldname\n");
            continue;
        }
        SymbolId id = -1;
        if (sym_lookup(tok, &id) < 0)
            continue;
        g.gen_field_list[n++] = id;
        // The list stops at GEN_FIELD_MAX symbols. The -1 written after the loop then goes to
        // index GEN_FIELD_MAX, so the array needs one place more than that.
        if (n >= GEN_FIELD_MAX) {
            std::printf("netprinter deal field %d entry\n", GEN_FIELD_MAX + 2);
            break;
        }
    }
    g.gen_field_list[n] = -1;
}

// Stands in for a GFIELD file that cannot be opened. Names missing from the symbol table are left
// out, so the count returned can be below the six or three names listed.
int default_gfield()
{
    static const char *const je[] = {"EORGSPL", "JSURF", "SPL", "CP", "CASE", "NID", nullptr};
    static const char *const ej[] = {"CP", "CASE", "NID", nullptr};
    const char *const *names = engine_state.generation_mode == 2 ? je : ej;
    int n = 0;
    for (; *names; ++names) {
        SymbolId id = -1;
        if (sym_lookup(*names, &id) >= 0)
            gen_setup.gen_field_list[n++] = id;
    }
    gen_setup.gen_field_list[n] = -1;
    return n;
}

// The list is written into value_pool, so the caller has nothing to free. Unknown and overlong
// names are left out; null means that the pool was full at the start or that the list could not be
// completed.
SymbolId *read_symbol_list(std::FILE *file)
{
    if (value_pool.fill >= VALUE_POOL_CELLS)
        return nullptr;
    ValueWriter w;
    vp_begin(&w);
    char tok[TOKEN_SIZE];
    while (read_token(tok, sizeof tok, file) >= 0) {
        SymbolId id = -1;
        if (static_cast<int>(std::strlen(tok)) >= TOKEN_TOO_LONG || sym_lookup(tok, &id) < 0)
            continue;
        if (vp_add(&w, id) != 1)
            return nullptr;
    }
    return vp_end(&w);
}

// Reads the rest of one group, after its number, into the record at group_count. read_rsetf raises
// that count only when this returns 1, and a result of -100 ends the whole load.
int read_rsetf_group(std::FILE *file, int n)
{
    GenSetup &g = gen_setup;
    RuleGroup &grp = g.groups[g.group_count];
    char tok[TOKEN_SIZE];
    if (read_token(tok, sizeof tok, file) < 0)
        return -100;
    // A group outside the range is still read up to its "%", because the next token must be the
    // next group's number; only the loading of its modules is left out.
    bool link = in_group_range(n);
    if (std::strcmp(tok, "DF") == 0) {
        grp.kind = 'd';
        // The address is taken before the list is read, since reading moves module_count on. From
        // module_count 5, two linked down modules fill records 5 and 6, record 7 is the empty end,
        // and second becomes record 8.
        grp.first = &g.modules[g.module_count];
        if (read_module_list(file, grp.names1, false, link) != 1)
            return -100;
        grp.second = &g.modules[g.module_count];
        return read_module_list(file, grp.names2, true, link);
    }
    if (std::strcmp(tok, "BU") == 0 || std::strcmp(tok, "TF") == 0) {
        // These kinds name exactly one module, with "%" required after it. No empty record is
        // added, unlike after a DF list.
        grp.kind = tok[0] == 'B' ? 'b' : 't';
        if (g.module_count >= GEN_MODULE_RECORDS)
            return -100;
        grp.first = &g.modules[g.module_count];
        if (read_token(tok, sizeof tok, file) < 0 ||
            link_group_module(tok, &grp.names1[0], link) != 1)
            return -100;
        if (read_token(tok, sizeof tok, file) < 0 || std::strcmp(tok, "%") != 0)
            return -100;
        return 1;
    }
    // The token is itself the name of the file holding the symbols to keep, so anything that
    // begins with FFF selects a filter.
    if (std::strncmp(tok, "FFF", 3) == 0) {
        // The file is not even opened for a group outside the range, and kind stays ' ', for which
        // run_groups runs nothing.
        if (!link)
            return 1;
        grp.kind = 'f';
        char path[ENGINE_DIR_SIZE + TOKEN_SIZE + 2];
        std::FILE *f = open_engine_file(tok, "r", path, sizeof path);
        if (f == nullptr)
            return -100;
        grp.names1[0] = keep_text(path, static_cast<int>(std::strlen(path)));
        grp.keep = read_symbol_list(f);
        std::fclose(f);
        return grp.keep && grp.names1[0] ? 1 : -100;
    }
    return -100;
}

// Clears the groups, the map and the module records before reading, so nothing of an earlier load
// is mixed in. Then it reads pairs of a group number and a group body until the tokens run out.
int read_rsetf(std::FILE *file)
{
    GenSetup &g = gen_setup;
    for (RuleModule &m : g.modules)
        clear_rule_module(&m);
    g.module_count = 0;
    g.group_count = 0;
    for (auto &m : g.group_map)
        m = -1;
    for (RuleGroup &grp : g.groups) {
        std::memset(&grp, 0, sizeof grp);
        grp.kind = ' ';
    }
    char tok[TOKEN_SIZE];
    while (read_token(tok, sizeof tok, file) >= 0) {
        // The number is the first run of digits in the token, whatever stands around it: "G12" and
        // "12" both give 12. A token without a digit means the reading is out of step, and the
        // load fails.
        const char *d = tok;
        while (*d && !std::isdigit(static_cast<unsigned char>(*d)))
            ++d;
        if (*d == 0)
            return -100;
        long n = std::strtol(d, nullptr, 10);
        // n indexes group_map directly, so it must be in 1..GROUP_MAP_SIZE - 1. A number too large
        // for long comes back from strtol as LONG_MAX and is refused here too.
        if (n < 1 || n >= GROUP_MAP_SIZE)
            return -100;
        if (g.group_count >= MAX_RULE_GROUPS)
            return -100;
        // When a number occurs twice the later group takes the map entry; the earlier one keeps
        // its records but is no longer reached through the map.
        g.group_map[n] = g.group_count;
        if (read_rsetf_group(file, static_cast<int>(n)) != 1)
            return -100;
        ++g.group_count;
    }
    return 1;
}

namespace {

// Splits the next element of a KKTABLE record up to `sep`; -100 when the
// separator is missing or the element has 30 bytes or more.
int kk_element(const char *&p, const char *stop_set, char *out, char *found)
{
    int n = 0;
    while (*p && !std::strchr(stop_set, *p)) {
        // The last byte of out is held back for the NUL, so 29 bytes is the longest element.
        if (n >= KKTABLE_ELEMENT_SIZE - 1)
            return -100;
        out[n++] = *p++;
    }
    if (*p == 0)
        return -100;
    out[n] = 0;
    *found = *p++;
    // p now stands behind the separator, at the next element. A length of 0 is a valid, empty
    // element.
    return n;
}

// Interns the elements of one comma-separated list ended by `end`; none
// when the list is empty.
int kk_list(const char *&p, char end, SymbolId **list)
{
    const char stops[] = {',', end, 0};
    ValueWriter w;
    vp_begin(&w);
    int count = 0;
    char el[KKTABLE_ELEMENT_SIZE];
    char found = 0;
    do {
        int n = kk_element(p, stops, el, &found);
        if (n < 0)
            return -100;
        // In a do loop, continue goes to the test on found, so an empty element does not end the
        // list: "a,,b!" gives a and b, and "!" alone gives no list.
        if (n == 0)
            continue;
        SymbolId id = -1;
        if (sym_intern(el, &id) < 0 || vp_add(&w, id) != 1)
            return -100;
        ++count;
    } while (found == ',');
    *list = nullptr;
    // For an empty list the pointer stays null and vp_end is not called, so readers of the row
    // must allow for null.
    if (count > 0 && (*list = vp_end(&w)) == nullptr)
        return -100;
    return 1;
}

// Reads one text up to `end`. An empty text succeeds with a null pointer, so only the return value
// tells a failure; a text that is not empty is copied to the text pool, because el lives only for
// this call.
int kk_text(const char *&p, char end, const char **text)
{
    const char stops[] = {end, 0};
    char el[KKTABLE_ELEMENT_SIZE];
    char found = 0;
    int n = kk_element(p, stops, el, &found);
    if (n < 0)
        return -100;
    *text = nullptr;
    if (n > 0 && (*text = keep_text(el, n)) == nullptr)
        return -100;
    return 1;
}

// A fixed set, which the locale cannot change as it can for isspace.
bool is_blank_byte(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// Takes a record apart as name!list1!list2!text1;text2!list3%. For example "X!a,b!!t;!c%" gives
// name X, list1 a and b, no list2, text1 "t", no text2 and list3 c. The blanks must be gone
// already, as load_kktable leaves them out.
int read_kktable_record(const char *record, int row_count)
{
    if (row_count >= KKTABLE_ROWS)
        return -100;
    KkRow &row = gen_setup.kktable[row_count];
    const char *p = record;
    char name[KKTABLE_ELEMENT_SIZE];
    char found = 0;
    int n = kk_element(p, "!", name, &found);
    if (n < 0)
        return -100;
    // An empty name becomes 0, which keeps it apart from the -1 that ends the table.
    row.name = 0;
    if (n > 0 && sym_intern(name, &row.name) < 0)
        return -100;
    // Each call moves p on to the next field, so these must stay in the order of the record.
    if (kk_list(p, '!', &row.list1) != 1 || kk_list(p, '!', &row.list2) != 1 ||
        kk_text(p, ';', &row.text1) != 1 || kk_text(p, '!', &row.text2) != 1 ||
        kk_list(p, '%', &row.list3) != 1)
        return -100;
    if (value_pool.fill >= VALUE_POOL_LAST)
        return -100;
    // The row counts only now; a record that failed earlier leaves kk_rows as it was.
    gen_setup.kk_rows = row_count + 1;
    return 1;
}

// Reads "SINF.F" byte by byte.  Blanks are dropped, and so is a single byte
// 0xA1 (half of the EUC-JP full-width blank the file format uses).  A
// Shift-JIS double-byte character is taken whole, so a trail byte is never
// dropped (0xA1 is a common trail byte); its full-width blank is dropped as
// a blank.
int load_kktable(const char *path)
{
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr)
        return -100;
    char rec[KKTABLE_RECORD_SIZE + 2];
    int len = 0, rows = 0, r = 1;
    int c;
    while (r == 1 && (c = std::fgetc(f)) != EOF) {
        if (is_sjis_lead(static_cast<unsigned char>(c))) {
            int t = std::fgetc(f);
            if (t == EOF)
                break;
            if (c == 0x81 && t == 0x40)
                continue;
            // Both length tests keep len at KKTABLE_RECORD_SIZE - 1 or less, so the "%" and the
            // NUL added at the end of a record still fit in rec.
            if (len + 2 >= KKTABLE_RECORD_SIZE) {
                r = -100;
                break;
            }
            rec[len++] = static_cast<char>(c);
            rec[len++] = static_cast<char>(t);
            continue;
        }
        if (is_blank_byte(c) || c == 0xA1)
            continue;
        // The "/" was stored as text before the "*" showed it to open a comment, so it is taken
        // back. Blanks were dropped on the way, so "/ *" opens one too. Shift-JIS trail bytes
        // start at 0x40 and cannot be mistaken for either sign.
        if (c == '*' && len > 0 && rec[len - 1] == '/') {
            --len;
            int prev = 0;
            for (;;) {
                int d = std::fgetc(f);
                if (d == EOF) {
                    r = -100;
                    break;
                }
                if (prev == '*' && d == '/')
                    break;
                prev = d;
            }
            continue;
        }
        if (c == '%') {
            // A "%" with nothing before it but blanks and comments makes no row.
            if (len == 0)
                continue;
            rec[len++] = '%';
            rec[len] = 0;
            if (read_kktable_record(rec, rows) != 1)
                r = -100;
            ++rows;
            len = 0;
            continue;
        }
        if (len + 1 >= KKTABLE_RECORD_SIZE) {
            r = -100;
            break;
        }
        rec[len++] = static_cast<char>(c);
    }
    std::fclose(f);
    // A file without one complete record fails. Text after the last "%" is no record and adds no
    // row.
    if (r != 1 || rows == 0)
        return -100;
    gen_setup.kktable[rows].name = -1;
    return 1;
}

int load_sdic(const char *path)
{
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr)
        return -100;
    int r = dtable_read(&gen_setup.sdic, f);
    std::fclose(f);
    return r == -100 ? -100 : 1;
}

// Parses the file as one feature list and puts it into the structure of register 69, which must
// exist by then.
int read_eggif(std::FILE *file)
{
    char text[EGGIF_TEXT_SIZE + 1];
    int n = 0, c;
    while ((c = std::fgetc(file)) != EOF) {
        // Blanks and control bytes are dropped wherever they stand, so the text may be laid out
        // over several lines. Bytes from 0x80 up are kept, since fgetc gives them as positive
        // values.
        if (c <= ' ' || c == 0x7F)
            continue;
        if (n >= EGGIF_TEXT_SIZE)
            return -100;
        text[n++] = static_cast<char>(c);
    }
    text[n] = 0;
    FeatureStruct *defaults = var_registers[69].fs;
    if (defaults == nullptr)
        return -100;
    // The parse writes straight into the unused ends of the static node pool and the value pool.
    // The fill marks move only after it has succeeded, so a failed parse leaves that space free
    // for the next user.
    FeatureNode *nodes = fs_node_pool.static_nodes + fs_static_used();
    FeatureNode *nodes_end = fs_node_pool.static_nodes + FS_STATIC_NODES;
    SymbolId *ids = value_pool.cells + value_pool.fill;
    SymbolId *ids_end = value_pool.cells + VALUE_POOL_LAST;
    int nodes_used = 0, ids_used = 0;
    // Cleared first, so that an error left by earlier work is not taken for one of this parse.
    pool_error = 0;
    FeatureNode *list =
        fs_parse_text(text, nodes, nodes_end, &nodes_used, ids, ids_end, &ids_used, 0);
    if (pool_error != 0 || fs_parse_status() < 0)
        return -100;
    fs_static_set_used(fs_static_used() + nodes_used);
    value_pool.fill += ids_used;
    return fs_from_list(defaults, list) == 1 ? 1 : -100;
}

int load_generation_files()
{
    char path[ENGINE_DIR_SIZE + 16];
    std::FILE *f = open_engine_file("GFIELD", "r", path, sizeof path);
    if (f) {
        read_gfield(f);
        std::fclose(f);
    } else {
        default_gfield();
    }
    f = open_engine_file("RSETF", "r", path, sizeof path);
    if (f == nullptr) {
        warn_box("cannot open rsetf");
        return -100;
    }
    int r = read_rsetf(f);
    std::fclose(f);
    if (r != 1) {
        warn_box("rule load error");
        return -100;
    }
    // The word-form tables are compiled in; their file names are not read.
    bool english = engine_state.generation_mode == 2;
    int paradigms = english ? eparadigm_init() : jparadigm_init();
    int subinfl = english ? esubinfl_init() : jsubinfl_init();
    if (paradigms < 0 || subinfl < 0)
        return -100;
    if (engine_state.generation_mode == 1) {
        if (engine_file_path(path, sizeof path, "SINF.F") < 0 || load_kktable(path) != 1) {
            warn_box("cannot load KKTABLE");
            return -100;
        }
        if (engine_file_path(path, sizeof path, "SDIC.F") < 0 || load_sdic(path) != 1)
            return -100;
        f = open_engine_file("AFUK.F", "rb", path, sizeof path);
        if (f == nullptr) {
            warn_box("cannot open afuk.f");
            return -100;
        }
        dtable_read(&gen_setup.afuk, f);
        std::fclose(f);
    }
    f = open_engine_file("EGGIF", "r", path, sizeof path);
    if (f) {
        read_eggif(f);
        std::fclose(f);
    }
    // Both notes go through the code of the loaded rules, so they must come after read_rsetf, and
    // again after any later load.
    note_pair_registers_named();
    note_rules_keep_links();
    return 1;
}

namespace {

// The instruction after the one at p, reading its arguments through (each a
// constant or a register below VAR_REGISTERS) and calling `reg` with every
// register it names; nullptr when the code cannot be read through to end.
// An image's code is its instructions back to back: six bytes, then the
// arguments.
template <typename Reg>
const std::uint8_t *step_instr(const std::uint8_t *p, const std::uint8_t *end, Reg reg)
{
    // Six bytes must be there before the argument count can be read from them.
    if (end - p < 6 || instr_argc(p) >= RULE_MAX_ARGS)
        return nullptr;
    const RuleArg *a = instr_args(p) + 2;
    // Arguments differ in size, so each can be found only by stepping over the one before it.
    for (int i = 0, n = instr_argc(p); i < n; ++i, a += rule_arg_size(a)) {
        if (a >= end || (a[0] != RULE_CONST_KIND && (a + 1 >= end || a[0] >= VAR_REGISTERS)))
            return nullptr;
        if (a[0] != RULE_CONST_KIND)
            reg(a[0]);
    }
    // The last argument's size may carry a past the end, which means broken code. Equal to end is
    // the normal finish of the last instruction.
    return a <= end ? a : nullptr;
}

}  // namespace

// Sets named[r] to 1 for each register that an instruction of a loaded image names; the array
// needs VAR_REGISTERS places. On -1 the marks cover only the code read so far and must not be
// taken as complete.
int rules_name_registers(std::uint8_t *named)
{
    for (int r = 0; r < VAR_REGISTERS; ++r)
        named[r] = 0;
    // Image ids start at 1.
    for (int id = 1; id <= rule_modules.id_count && id <= RULE_IMAGE_IDS; ++id) {
        const ModuleImage *image = rule_modules.by_id[id];
        if (image == nullptr || image->code == nullptr)
            continue;
        const std::uint8_t *p = image->code, *end = image->code + image->code_size;
        while (p != nullptr && p < end)
            p = step_instr(p, end, [named](std::uint8_t r) { named[r] = 1; });
        if (p == nullptr)
            return -1;
    }
    return 1;
}

void note_pair_registers_named()
{
    // Besides rule arguments, the built-ins read registers 0, 10, 20, 30,
    // 61 and 62 of their own accord, never a PAIR register.
    std::uint8_t named[VAR_REGISTERS];
    bool known = rules_name_registers(named) == 1;
    for (int b = 0; b < 4; ++b) {
        // When the code could not be read through, each group is marked as named: an unneeded
        // binding costs only time, while a missing one would change what the rules see.
        std::uint8_t any = known ? 0 : 1;
        // Each base register b * 10 has its PAIR registers in the nine after it: for b = 2 these
        // are 21 to 29, and bind_walk_registers asks named[2] before it binds them for register
        // 20.
        for (int r = b * 10 + 1; r <= b * 10 + 9; ++r)
            any |= named[r];
        gen_setup.pair_registers_named[b] = any;
    }
}

namespace {

// The linked image whose nodes a module record heads, or none.
const ModuleImage *image_of(const RuleModule &m)
{
    for (int id = 1; id <= rule_modules.id_count && id <= RULE_IMAGE_IDS; ++id) {
        const ModuleImage *image = rule_modules.by_id[id];
        // A module's first child points into the node array of its image, so the address alone
        // tells which image it is.
        if (image && m.first_child >= image->nodes &&
            m.first_child < image->nodes + image->node_count)
            return image;
    }
    return nullptr;
}

// 1 when every instruction of the image calls a routine its row declares
// link-keeping (LINKS in interpreter/builtin_slots.h); 0
// when one does not or the code cannot be read through.
bool image_keeps_links(const ModuleImage &image)
{
    // An image with neither code nor size has nothing that could change a link. A size without
    // code cannot be checked and counts as not keeping them.
    if (image.code == nullptr)
        return image.code_size == 0;
    const std::uint8_t *p = image.code, *end = image.code + image.code_size;
    while (p < end) {
        // The length is tested before instr_slot, which reads from the instruction itself;
        // step_instr would test it only afterwards.
        if (end - p < 6 || !builtin_slot_keeps_links(instr_slot(p)))
            return false;
        p = step_instr(p, end, [](std::uint8_t) {});
        if (p == nullptr)
            return false;
    }
    return true;
}

}  // namespace

void note_rules_keep_links()
{
    GenSetup &g = gen_setup;
    // The flag stays 0 on each early return and is set only once all modules have passed.
    // run_rule_phases relies on it to check an item's links once per sentence, so a wrong 1 would
    // let the walks go on with outdated answers.
    g.rules_keep_links = 0;
    for (int i = 0; i < g.module_count; ++i) {
        const RuleModule &m = g.modules[i];
        if (m.first_child == nullptr)
            continue;  // the empty record that ends a list
        const ModuleImage *image = image_of(m);
        if (image == nullptr || !image_keeps_links(*image))
            return;
    }
    g.rules_keep_links = 1;
}

// The place of the first match, counted from 0: in {5, 9, -1}, 9 gives 1 and 7 gives -1. The list
// ends at the first value of 0 or less, so symbol 0 is never found.
int id_list_pos(const SymbolId *list, SymbolId id)
{
    if (list == nullptr)
        return -1;
    for (int i = 0; list[i] > 0; ++i)
        if (list[i] == id)
            return i;
    return -1;
}

int skip_nested_comment(std::FILE *file)
{
    int depth = 1, prev = 0, c;
    while ((c = std::fgetc(file)) != EOF) {
        if (prev == '/' && c == '*') {
            ++depth;
            c = 0;
        } else if (prev == '*' && c == '/') {
            if (--depth == 0)
                return 1;
            c = 0;
        }
        prev = c;
    }
    return -1;
}

// Collects bytes up to a delimiter, which is consumed and returned. 0 means that the file ended
// after some text, -1 that there was none.
int rule_read_token(char *buffer, int size, std::FILE *file, const char *delimiters)
{
    int n = 0, c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '/') {
            int d = std::fgetc(file);
            if (d == '*') {
                if (skip_nested_comment(file) < 0)
                    break;
                continue;
            }
            // A "/" that opens no comment is ordinary text, so the byte read ahead goes back to
            // the file.
            if (d != EOF)
                std::ungetc(d, file);
        }
        // strchr also finds the NUL that ends delimiters, so a zero byte in the file has to be
        // excluded.
        if (std::strchr(delimiters, c) && c != 0) {
            // Delimiters ahead of the text are skipped, so no empty token is returned: ";;a;"
            // gives "a".
            if (n == 0)
                continue;
            buffer[n] = 0;
            return c;
        }
        // Blanks are dropped inside a token too, so "a b;" gives "ab". They separate tokens only
        // when the caller lists them as delimiters, which are tested first.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        // A longer token is cut to size - 1 bytes without a sign to the caller; the rest is still
        // read up to the delimiter.
        if (n < size - 1)
            buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = 0;
    return n > 0 ? 0 : -1;
}
