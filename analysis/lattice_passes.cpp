#include "analysis/lattice_passes.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "analysis/limits.h"
#include "core/bytes.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/symbol_cache.h"
#include "core/vocab.h"
#include "interpreter/builtin_dispatch.h"

LatPassModule lpass;

void lat_passes_reset_module() { std::memset(&lpass, 0, sizeof lpass); }

int cell_lexnode_list(int cell)
{
    if (cell < 0 || cell >= chart.cell_count)
        return -100;
    int item = chart.cells[cell].item;
    if (item < 0 || item >= chart.item_count || chart.items[item].readings < 0)
        return -100;
    return chart.items[item].readings;
}

namespace {

// The cells of the chain from the head cell on, in order, through the next
// links up to the first next number below 1.  A chain longer than the cell
// table (a damaged link) ends the walk.
struct CellWalk {
    int cell = 0;
    int steps = 0;
    bool valid() const { return cell >= 0 && cell < chart.cell_count && steps < CHART_MAX_CELLS; }
    void advance()
    {
        int next = chart.cells[cell].next;
        cell = next < 1 ? -1 : next;
        ++steps;
    }
};

SymbolId *reading_list(int cell)
{
    int at = cell_lexnode_list(cell);
    return at < 0 ? nullptr : value_pool.cells + at;
}

FeatureStruct *reading_fs(SymbolId node)
{
    return node >= 0 && node < chart.lexnode_count ? chart.lexnodes[node].structure : nullptr;
}

// The own values of an attribute, or none when it has no own value.
const SymbolId *own_values(const FeatureStruct *fs, SymbolId attr)
{
    FeatureNode *n = fs && attr >= 0 ? fs_get(fs, attr) : nullptr;
    return n && n->values && n->values[0] >= 0 ? n->values : nullptr;
}

SymbolId first_value(const FeatureStruct *fs, SymbolId attr)
{
    const SymbolId *v = own_values(fs, attr);
    return v ? v[0] : -1;
}

bool has_value(const FeatureStruct *fs, SymbolId attr)
{
    return fs && attr >= 0 && fs_node_has_value(fs_get(fs, attr)) == 1;
}

bool holds(const SymbolId *list, SymbolId v)
{
    for (; list && *list >= 0; ++list)
        if (*list == v)
            return true;
    return false;
}

// Appends v to the list being written unless it already holds it.
int add_unique(ValueWriter *w, SymbolId v)
{
    for (int32_t i = w->start; i < w->pos; ++i)
        if (value_pool.cells[i] == v)
            return 1;
    return vp_add(w, v);
}

// Stores the list as attr of every reading of the cell.
int put_on_readings(const SymbolId *readings, SymbolId attr, SymbolId *values)
{
    for (; *readings >= 0; ++readings) {
        FeatureStruct *fs = reading_fs(*readings);
        if (fs && fs_put_values(attr, values, fs, 0) == -100)
            return -100;
    }
    return 1;
}

// The -1-ended readings of a cell that satisfy keep, into kept; true when
// some reading fails it.
template <class Keep>
bool select_readings(const SymbolId *readings, int16_t *kept, Keep keep)
{
    int n = 0;
    bool drop = false;
    for (; *readings >= 0 && n < CHART_MAX_LEXNODES; ++readings) {
        if (keep(reading_fs(*readings)))
            kept[n++] = *readings;
        else
            drop = true;
    }
    kept[n] = -1;
    return drop;
}

int collect_cell_dicecat(SymbolId *readings)
{
    // The categories of the readings up to the first one without ECAT.
    ValueWriter w;
    vp_begin(&w);
    for (const SymbolId *r = readings; *r >= 0; ++r) {
        FeatureStruct *fs = reading_fs(*r);
        const SymbolId *cat = own_values(fs, vocab.ECAT);
        if (!cat)
            break;
        for (; *cat >= 0; ++cat)
            if (add_unique(&w, *cat) < 0)
                return -100;
        if (has_value(fs, vocab.ADVTYPE) && add_unique(&w, vocab.ADV) < 0)
            return -100;
    }
    SymbolId *cats = vp_end(&w);
    if (!cats)
        return -100;

    vp_begin(&w);
    for (const SymbolId *r = readings; *r >= 0; ++r) {
        FeatureStruct *fs = reading_fs(*r);
        if (!own_values(fs, vocab.ECAT))
            break;
        for (const SymbolId *sub = own_values(fs, vocab.ESUBCATDE); sub && *sub >= 0; ++sub)
            if (add_unique(&w, *sub) < 0)
                return -100;
    }
    SymbolId *subcats = vp_end(&w);
    if (!subcats)
        return -100;

    if (cats[0] >= 0 && put_on_readings(readings, vocab.DICECAT, cats) < 0)
        return -100;
    if (subcats[0] >= 0 && put_on_readings(readings, vocab.DICESUBCATDE, subcats) < 0)
        return -100;
    return 1;
}

int copy_cell_uscp(SymbolId *readings)
{
    const SymbolId *chosen = own_values(reading_fs(readings[0]), vocab.USCP);
    if (!chosen)
        return 1;
    ValueWriter w;
    vp_begin(&w);
    for (const SymbolId *r = readings; *r >= 0; ++r) {
        FeatureStruct *fs = reading_fs(*r);
        const SymbolId *cp = own_values(fs, vocab.CP);
        SymbolId cb = first_value(fs, vocab.CB);
        if (!cp || cb < 0)
            continue;
        for (const SymbolId *u = chosen; *u >= 0; ++u)
            if (holds(cp, *u) && vp_add(&w, cb) < 0)
                return -100;
    }
    SymbolId *dics = vp_end(&w);
    if (!dics)
        return -100;
    if (dics[0] >= 0)
        return put_on_readings(readings, vocab.USCB, dics);
    return 1;
}

bool is_listed(SymbolId v, const SymbolId *const *names, int n)
{
    for (int i = 0; i < n; ++i)
        if (v >= 0 && *names[i] == v)
            return true;
    return false;
}

// The text of the reading's original spelling: EORGSPL's first value, or
// that of EIHYO inside it.
const char *original_spelling(const FeatureStruct *fs)
{
    FeatureNode *n = fs ? fs_get(fs, vocab.EORGSPL) : nullptr;
    if (!n)
        return nullptr;
    if (!(n->values && n->values[0] >= 0)) {
        n = fs_list_find(n->sub, vocab.EIHYO);
        if (!n || !n->values || n->values[0] < 0)
            return nullptr;
    }
    return sym_name(n->values[0]);
}

// Whether a table record's category fits the reading.
bool category_fits(SymbolId category, const FeatureStruct *fs)
{
    const SymbolId *const parts_of_speech[] = {
        &vocab.N,   &vocab.V,    &vocab.AUX,  &vocab.TO,  &vocab.ADJ,  &vocab.DET,
        &vocab.ADV, &vocab.CONJ, &vocab.PREP, &vocab.INT, &vocab.PUNC, &vocab.FIX,
    };
    const SymbolId *const subclasses[] = {
        &vocab.PDMN, &vocab.PREL, &vocab.PNTR, &vocab.PCRL, &vocab.PCNT, &vocab.POTH,
        &vocab.DDMN, &vocab.DREL, &vocab.DNTR, &vocab.DCRL, &vocab.DCNT, &vocab.DOTH,
        &vocab.AREL, &vocab.ANTR, &vocab.ACRL, &vocab.ACNT, &vocab.AOTH,
    };
    if (is_listed(category, parts_of_speech, sizeof parts_of_speech / sizeof *parts_of_speech)) {
        if (category == first_value(fs, vocab.ECAT))
            return true;
        return category == vocab.ADV && has_value(fs, vocab.ADVTYPE);
    }
    if (is_listed(category, subclasses, sizeof subclasses / sizeof *subclasses))
        return category == first_value(fs, vocab.ESUBCATDE);
    return false;
}

const UserCategoryRecord *user_category_list(const char *word)
{
    int c = std::toupper(static_cast<unsigned char>(word[0]));
    return lpass.user_categories[c >= 'A' && c <= 'Z' ? c - 'A' : USER_CATEGORY_LISTS - 1];
}

}  // namespace

void lat_replace_readings(const int16_t *kept, int cell)
{
    SymbolId *readings = reading_list(cell);
    if (!readings)
        return;
    int out = 0;
    for (int i = 0; readings[i] >= 0; ++i) {
        SymbolId r = readings[i];
        bool keep = false;
        for (const int16_t *k = kept; k && *k >= 0 && !keep; ++k)
            keep = *k == r;
        if (keep) {
            readings[out++] = r;
            continue;
        }
        if (r < 0 || r >= chart.lexnode_count)
            continue;
        LexNode &node = chart.lexnodes[r];
        node.structure = nullptr;
        node.parts = -1;
        node.case_word = -1;
        node.frame_link = -1;
        node.state = -1;
    }
    readings[out] = -1;
}

int lat_collect_dicecat()
{
    for (CellWalk c; c.valid(); c.advance()) {
        SymbolId *readings = reading_list(c.cell);
        if (readings && collect_cell_dicecat(readings) < 0)
            return -100;
    }
    return 1;
}

int lat_prune_by_usecat()
{
    int16_t kept[CHART_MAX_LEXNODES + 1];
    for (CellWalk c; c.valid(); c.advance()) {
        SymbolId *readings = reading_list(c.cell);
        if (!readings)
            continue;
        select_readings(readings, kept, [](const FeatureStruct *fs) {
            return has_value(fs, vocab.CB) && has_value(fs, vocab.USECAT);
        });
        if (kept[0] >= 0)
            lat_replace_readings(kept, c.cell);
    }
    return 1;
}

int lat_prune_by_attr(SymbolId attr)
{
    int16_t kept[CHART_MAX_LEXNODES + 1];
    auto keep = [attr](const FeatureStruct *fs) {
        if (attr == vocab.WWY)
            return first_value(fs, vocab.WWY) != vocab.G || vocab.G < 0;
        if (attr == vocab.CB) {
            SymbolId cb = first_value(fs, vocab.CB);
            if (cb < 0)
                return true;
            int n = sym_to_number(cb);
            return n >= 1 && n <= 3;
        }
        return true;
    };
    for (CellWalk c; c.valid(); c.advance()) {
        SymbolId *readings = reading_list(c.cell);
        if (readings && select_readings(readings, kept, keep) && kept[0] >= 0)
            lat_replace_readings(kept, c.cell);
    }
    return 1;
}

int lat_copy_uscp()
{
    for (CellWalk c; c.valid(); c.advance()) {
        SymbolId *readings = reading_list(c.cell);
        if (readings && readings[0] >= 0 && copy_cell_uscp(readings) < 0)
            return -100;
    }
    return 1;
}

int lat_merge_readings()
{
    if (++lpass.merge_serial == 0) {
        std::memset(lpass.merged, 0, sizeof lpass.merged);
        std::memset(lpass.whole, 0, sizeof lpass.whole);
        lpass.merge_serial = 1;
    }
    lpass.merge_calls = dispatch_state.calls;
    for (CellWalk c; c.valid(); c.advance()) {
        SymbolId *readings = reading_list(c.cell);
        if (!readings)
            continue;
        int k = chart.cells[c.cell].item;
        FeatureStruct *item = chart.items[k].structure;
        bool whole = item != nullptr;
        for (; item && *readings >= 0; ++readings) {
            const FeatureStruct *fs = reading_fs(*readings);
            bool put_whole = false;
            bool merged = fs_merge_whole(item, fs, &put_whole);
            whole = merged && whole;  // a failed unification is passed over
            int r = *readings;
            if (merged && put_whole && fs && r >= 0 && r < CHART_MAX_LEXNODES)
                lpass.whole[r] = {lpass.merge_serial, fs};
        }
        if (whole)
            lpass.merged[k] = {lpass.merge_serial, chart.items[k].readings, item};
    }
    return 1;
}

bool lat_reading_put_whole(int r)
{
    if (r < 0 || r >= chart.lexnode_count || r >= CHART_MAX_LEXNODES || lpass.merge_serial == 0)
        return false;
    const WholeReading &w = lpass.whole[r];
    return w.serial == lpass.merge_serial && w.structure == chart.lexnodes[r].structure;
}

bool lat_readings_merged(int k, uint32_t calls)
{
    if (k < 0 || k >= chart.item_count || lpass.merge_serial == 0 ||
        dispatch_state.calls - lpass.merge_calls != calls)
        return false;
    const MergedItem &m = lpass.merged[k];
    return m.serial == lpass.merge_serial && m.readings == chart.items[k].readings &&
           m.structure == chart.items[k].structure;
}

FeatureStruct *lat_merge_again(FeatureStruct *item, const FeatureStruct *fs, SymbolId attr,
                               bool known_whole)
{
    // The first merge put the reading in whole where it added nothing the
    // second would not find: every node with its values and sub-nodes.
    if (!item || !fs || attr < 0 || !(known_whole || fs_merges_whole(fs)))
        return fs_merge(item, fs);
    const FeatureNode *node = fs_get(fs, attr);
    if (!node)
        return item;
    // As fs_merge merges it: into the item's first node of attr, or a copy
    // at the head of its bucket.
    FeatureNode **head = fs_bucket_to_fill(item, attr);
    int r = fs_merge_node(*head, node);
    if (r == -100)
        return nullptr;
    if (r == -1) {
        FeatureNode *c = fs_node_copy(node);
        if (!c)
            return nullptr;
        c->next = *head;
        *head = c;
    }
    return item;
}

int lat_unescape_uvalue(FeatureStruct *fs, FeatureNode *node, SymbolId attr, int reading)
{
    (void)reading;
    if (!fs || !node || !node->values || node->values[0] < 0)
        return 1;
    const char *name = sym_name(node->values[0]);
    if (!name)
        return 1;
    // "．" is 0x81 0x44 in Shift-JIS; the walk steps over two-byte
    // characters so that a trail byte never starts a match.
    char plain[LAT_VALUE_TEXT];
    int out = 0, turned = 0;
    for (int i = 0; name[i] && out < LAT_VALUE_TEXT - 2; ++i) {
        unsigned char b = static_cast<unsigned char>(name[i]);
        if (b == 0x81 && static_cast<unsigned char>(name[i + 1]) == 0x44) {
            plain[out++] = '.';
            ++i;
            ++turned;
        } else if (is_sjis_lead(b) && name[i + 1]) {
            plain[out++] = name[i++];
            plain[out++] = name[i];
        } else {
            plain[out++] = name[i];
        }
    }
    plain[out] = '\0';
    if (!turned)
        return 1;
    SymbolId values[2] = {-1, -1};
    if (sym_intern(plain, &values[0]) < 0)
        return -100;
    return fs_put_values(attr, values, fs, 1) == -100 ? -100 : 1;
}

int lat_apply_user_category()
{
    for (CellWalk c; c.valid(); c.advance()) {
        SymbolId *readings = reading_list(c.cell);
        if (!readings)
            continue;
        bool skip = false;
        for (const SymbolId *r = readings; *r >= 0 && !skip; ++r) {
            FeatureStruct *fs = reading_fs(*r);
            if (has_value(fs, vocab.USECAT) || has_value(fs, vocab.SLE))
                skip = true;
            else if (has_value(fs, vocab.SRE))
                return 1;
        }
        if (skip)
            continue;
        for (const SymbolId *r = readings; *r >= 0; ++r) {
            FeatureStruct *fs = reading_fs(*r);
            const char *word = original_spelling(fs);
            if (!word || first_value(fs, vocab.ECAT) < 0)
                return -100;
            for (const UserCategoryRecord *u = user_category_list(word); u; u = u->next) {
                if (!u->word || std::strcmp(u->word, word) != 0 || !category_fits(u->category, fs))
                    continue;
                SymbolId values[2] = {u->category, -1};
                if (fs_put_values(vocab.USECAT, values, fs, 1) == -100)
                    return -100;
                break;
            }
        }
    }
    return 1;
}

namespace {

// The particles by their codes, compared with the words' codes: a name has
// one code, so the same code is the same text.
FixedName split_particles[] = {{"up"},    {"down"},  {"out"},    {"off"},      {"away"},
                               {"back"},  {"on"},    {"in"},     {"around"},   {"over"},
                               {"aside"}, {"apart"}, {"behind"}, {"together"}, {"alone"}};
constexpr int split_particle_count = sizeof split_particles / sizeof split_particles[0];

// The particles that complete the verb's action more than they place it
// (up, down, off, out, away).
FixedName completive_particles[] = {{"up"}, {"down"}, {"off"}, {"out"}, {"away"}};

bool is_completive(SymbolId p)
{
    for (FixedName &f : completive_particles)
        if (p >= 0 && p == sym_fixed(&f))
            return true;
    return false;
}

// The code of the particle a cell's reading spells, or -1; `codes` holds the
// particles' codes (-1 for one the symbol table lacks).
SymbolId cell_particle(const SymbolId *readings, const SymbolId *codes)
{
    for (; readings && *readings >= 0; ++readings) {
        SymbolId w = first_value(reading_fs(*readings), vocab.EORGSPL);
        for (int i = 0; w >= 0 && i < split_particle_count; ++i)
            if (w == codes[i])
                return w;
    }
    return -1;
}

// Whether some reading of the cell is of one of the classes.
bool cell_has_class(const SymbolId *readings, std::initializer_list<SymbolId> classes)
{
    for (; readings && *readings >= 0; ++readings)
        for (const SymbolId *c = own_values(reading_fs(*readings), vocab.ECAT); c && *c >= 0; ++c)
            for (SymbolId k : classes)
                if (*c == k)
                    return true;
    return false;
}

// Whether the cell's text is the word of a several-word particle (the
// words after a verb's object: into account, for granted), ASCII letters
// compared without case; `word` ends at a join mark ("^" or "＾", 0x81 0x4F)
// or NUL.
bool cell_spells(const SymbolId *readings, const char *word, size_t len)
{
    for (; readings && *readings >= 0; ++readings) {
        const char *name = sym_name(first_value(reading_fs(*readings), vocab.ESURF));
        if (name && std::strlen(name) == len) {
            size_t i = 0;
            while (i < len && std::tolower(static_cast<unsigned char>(name[i])) ==
                                  std::tolower(static_cast<unsigned char>(word[i])))
                ++i;
            if (i == len)
                return true;
        }
    }
    return false;
}

// The length of the word at text, up to its join mark or NUL.
size_t particle_word_length(const char *text)
{
    size_t n = 0;
    while (text[n] && text[n] != '^' &&
           !(static_cast<unsigned char>(text[n]) == 0x81 &&
             static_cast<unsigned char>(text[n + 1]) == 0x4F))
        ++n;
    return n;
}

// How many cells from `at` on spell the particle's words in order, or 0
// where one does not (or the particle is one word).
int spelled_particle_cells(const int *cells, int n, int at, const char *particle)
{
    int count = 0;
    const char *w = particle;
    while (*w) {
        size_t len = particle_word_length(w);
        if (at + count >= n || !cell_spells(reading_list(cells[at + count]), w, len))
            return 0;
        ++count;
        w += len;
        if (*w == '^')
            ++w;
        else if (*w)
            w += 2;
    }
    return count > 1 ? count : 0;
}

bool is_nominal_cell(int cell)
{
    return cell_has_class(reading_list(cell), {vocab.N, vocab.PRON, vocab.DET, vocab.ADJ});
}

// Marks each reading of the cells with the particle mark; -100 when a pool
// is full.
int mark_particle_cells(const int *cells, int count, SymbolId mark, SymbolId **marked)
{
    if (!*marked) {
        ValueWriter w;
        vp_begin(&w);
        if (vp_add(&w, vocab.T) < 0 || !(*marked = vp_end(&w)))
            return -100;
    }
    for (int c = 0; c < count; ++c)
        if (put_on_readings(reading_list(cells[c]), mark, *marked) < 0)
            return -100;
    return 1;
}

// The verbs' senses whose particle is of several words (take his age into
// account, keep it in mind): a verb one to LAT_SPLIT_OBJECT_WORDS nominal
// words before the words keeps those senses, and the words are marked.
int join_split_phrases(const int *cells, int n, SymbolId prt, SymbolId mark, SymbolId **marked)
{
    for (int v = 0; v + 2 < n; ++v) {
        SymbolId *verb = reading_list(cells[v]);
        for (const SymbolId *r = verb; r && *r >= 0; ++r) {
            const FeatureStruct *fs = reading_fs(*r);
            SymbolId p = first_value(fs, prt);
            const char *particle = p >= 0 ? sym_name(p) : nullptr;
            if (!particle || !holds(own_values(fs, vocab.ECAT), vocab.V))
                continue;
            int words = 0, at = 0;
            for (int k = 1;
                 k <= LAT_SPLIT_OBJECT_WORDS && v + k < n && is_nominal_cell(cells[v + k]); ++k)
                if ((words = spelled_particle_cells(cells, n, v + k + 1, particle)) > 0) {
                    at = v + k + 1;
                    break;
                }
            if (!words)
                continue;
            int16_t kept[CHART_MAX_LEXNODES + 1];
            select_readings(verb, kept, [p, prt](const FeatureStruct *f) {
                return holds(own_values(f, vocab.ECAT), vocab.V) && first_value(f, prt) == p;
            });
            lat_replace_readings(kept, cells[v]);
            if (mark_particle_cells(cells + at, words, mark, marked) < 0)
                return -100;
            break;
        }
    }
    return 1;
}

// Whether some reading of the cell is an adverb of a state (EASP STAT: the
// sense of over, on, off said after be, 終わって, ついて, 消えて).
bool is_state_reading(const FeatureStruct *fs, SymbolId easp, SymbolId stat)
{
    return holds(own_values(fs, vocab.ECAT), vocab.ADV) && holds(own_values(fs, easp), stat);
}

bool cell_has_state_reading(const SymbolId *readings, SymbolId easp, SymbolId stat)
{
    for (; readings && *readings >= 0; ++readings)
        if (is_state_reading(reading_fs(*readings), easp, stat))
            return true;
    return false;
}

// Whether some reading of the cell holds `value` under `feature`.
bool cell_has_value(const SymbolId *readings, SymbolId feature, SymbolId value)
{
    for (; readings && *readings >= 0; ++readings)
        if (holds(own_values(reading_fs(*readings), feature), value))
            return true;
    return false;
}

bool cell_has_jtype(const SymbolId *readings, SymbolId type)
{
    return cell_has_value(readings, vocab.JTYPE, type);
}

// Whether the cell is a form of be, with not and one adverb allowed between
// it and cell `at` (is over, isn't over, is not over, is already over, is
// still up).
bool be_before(const int *cells, int at, SymbolId be, SymbolId neg)
{
    int j = at - 1;
    if (j >= 0 && cell_has_class(reading_list(cells[j]), {vocab.ADV}) &&
        !cell_has_jtype(reading_list(cells[j]), neg) &&
        !cell_has_class(reading_list(cells[j]), {vocab.N, vocab.PRON, vocab.DET}))
        --j;
    if (j >= 0 && cell_has_jtype(reading_list(cells[j]), neg))
        --j;
    return j >= 0 && cell_has_jtype(reading_list(cells[j]), be);
}

// Whether be opens the sentence (the cells before it spell no word but a
// question adverb) and one to four nominal words, its subject, stand
// between it and cell `at`, one adverb allowed after them (Is the light on?
// Are the games over?  Are you still up?  When is school over?).
bool be_first_before(const int *cells, int at, SymbolId be)
{
    if (at > 2 && cell_has_class(reading_list(cells[at - 1]), {vocab.ADV}) &&
        !cell_has_class(reading_list(cells[at - 1]), {vocab.N, vocab.PRON, vocab.DET, vocab.ADJ}) &&
        is_nominal_cell(cells[at - 2]))
        --at;
    int j = at - 1;
    while (j > 0 && at - j <= 4 && is_nominal_cell(cells[j]) &&
           !cell_has_jtype(reading_list(cells[j]), be))
        --j;
    if (j >= at - 1 || !cell_has_jtype(reading_list(cells[j]), be))
        return false;
    // one question adverb may open it instead (When is school over?)
    static FixedName wh_name{"WH"};
    bool opened = false;
    for (int k = 0; k < j; ++k) {
        const SymbolId *r = reading_list(cells[k]);
        if (!r || *r < 0 || !sym_name(first_value(reading_fs(*r), vocab.ESURF)))
            continue;
        bool wh_adverb = false;
        for (const SymbolId *q = r; *q >= 0; ++q)
            wh_adverb =
                wh_adverb || (holds(own_values(reading_fs(*q), vocab.ECAT), vocab.ADV) &&
                              holds(own_values(reading_fs(*q), vocab.JTYPE), sym_fixed(&wh_name)));
        if (opened || !wh_adverb)
            return false;
        opened = true;
    }
    return true;
}

// Whether no noun phrase, number or verb follows cell `at`: the particle
// ends the predicate (is over., is on now, is off and ...), as the same
// adverb exception as after a split particle allows (now, already, again).
bool predicate_ends_after(const int *cells, int n, int at)
{
    if (at + 1 >= n)
        return true;
    const SymbolId *next = reading_list(cells[at + 1]);
    const char *text =
        next && *next >= 0 ? sym_name(first_value(reading_fs(*next), vocab.ESURF)) : nullptr;
    if (text && std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    bool adverb = cell_has_class(next, {vocab.ADV}) && !cell_has_class(next, {vocab.DET}) &&
                  !(cell_has_class(next, {vocab.ADJ}) && at + 2 < n &&
                    cell_has_class(reading_list(cells[at + 2]), {vocab.N}));
    return adverb || !cell_has_class(next, {vocab.N, vocab.PRON, vocab.DET, vocab.ADJ, vocab.V});
}

// Whether some reading of the cell is of class `cls`, its object class
// (OCLASS: LAMP) or its kind (AKO: HUM, TIME).
bool cell_of_class(const SymbolId *readings, SymbolId oclass, SymbolId ako, SymbolId cls)
{
    return cell_has_value(readings, oclass, cls) || cell_has_value(readings, ako, cls);
}

// Whether the subject of the be before cell `at` is of class `cls`: the
// noun right before the particle or an adverb before it (Is the sun up?
// Are you still up?) or right before be, with not and one adverb allowed
// between be and the particle (The sun is up).
bool subject_of_class(const int *cells, int at, SymbolId be, SymbolId oclass, SymbolId ako,
                      SymbolId cls)
{
    int j = at - 1;
    if (j >= 0 && cell_of_class(reading_list(cells[j]), oclass, ako, cls))
        return true;
    if (j > 0 && cell_has_class(reading_list(cells[j]), {vocab.ADV}) &&
        !cell_has_jtype(reading_list(cells[j - 1]), be) &&
        cell_of_class(reading_list(cells[j - 1]), oclass, ako, cls))
        return true;
    while (j >= 0 && at - j <= 3 && !cell_has_jtype(reading_list(cells[j]), be))
        --j;
    return j > 0 && cell_has_jtype(reading_list(cells[j]), be) &&
           cell_of_class(reading_list(cells[j - 1]), oclass, ako, cls);
}

}  // namespace

int lat_select_state_particles()
{
    static FixedName easp_name{"EASP"}, stat_name{"STAT"}, be_name{"BE"}, neg_name{"NOT"},
        vsubj_name{"VSUBJ"}, oclass_name{"OCLASS"}, ako_name{"AKO"};
    SymbolId easp = sym_fixed(&easp_name), stat = sym_fixed(&stat_name), be = sym_fixed(&be_name),
             neg = sym_fixed(&neg_name);
    if (easp < 0 || stat < 0 || be < 0 || neg < 0)
        return 1;
    SymbolId vsubj = sym_fixed(&vsubj_name), oclass = sym_fixed(&oclass_name),
             ako = sym_fixed(&ako_name);
    if (oclass < 0 || ako < 0)
        vsubj = -1;
    int cells[CHART_MAX_CELLS];
    int n = 0;
    for (CellWalk c; c.valid() && n < CHART_MAX_CELLS; c.advance())
        cells[n++] = c.cell;
    for (int i = 0; i < n; ++i) {
        SymbolId *readings = reading_list(cells[i]);
        if (!cell_has_state_reading(readings, easp, stat))
            continue;
        bool state = (be_before(cells, i, be, neg) || be_first_before(cells, i, be)) &&
                     predicate_ends_after(cells, n, i);
        // A state said only of subjects of a class (VSUBJ on the sense: the
        // sun is up 昇って, the lights are out 消えて) needs a subject of it;
        // else the word keeps its other readings (he is out 外に).
        auto fits = [&](const FeatureStruct *fs) {
            SymbolId cls = vsubj >= 0 ? first_value(fs, vsubj) : -1;
            return cls < 0 || subject_of_class(cells, i, be, oclass, ako, cls);
        };
        bool fitting = false;
        for (const SymbolId *r = readings; state && r && *r >= 0; ++r)
            fitting =
                fitting || (is_state_reading(reading_fs(*r), easp, stat) && fits(reading_fs(*r)));
        int16_t kept[CHART_MAX_LEXNODES + 1];
        bool dropped = select_readings(readings, kept, [&](const FeatureStruct *fs) {
            return is_state_reading(fs, easp, stat) ? fitting && fits(fs) : !fitting;
        });
        if (dropped && kept[0] >= 0)
            lat_replace_readings(kept, cells[i]);
    }
    return 1;
}

int lat_join_split_particles()
{
    int cells[CHART_MAX_CELLS];
    int n = 0;
    for (CellWalk c; c.valid() && n < CHART_MAX_CELLS; c.advance())
        cells[n++] = c.cell;
    static FixedName prt_name{"PRT"}, mark_name{"PRTSPLIT"};
    SymbolId prt = sym_fixed(&prt_name), mark = sym_fixed(&mark_name);
    if (prt < 0 || mark < 0)
        return 1;
    SymbolId codes[split_particle_count];
    for (int i = 0; i < split_particle_count; ++i)
        codes[i] = sym_fixed(&split_particles[i]);
    SymbolId *marked = nullptr;
    for (int i = 2; i < n; ++i) {
        SymbolId *particle = reading_list(cells[i]);
        SymbolId p = cell_particle(particle, codes);
        // Before a noun phrase the word is its preposition (put the book on
        // the table); not before a word that is also an adverb (call you
        // back later, drive me back home, pick her up early), unless it is a
        // determiner or an adjective before a noun (on high shelves).
        const SymbolId *next = i + 1 < n ? reading_list(cells[i + 1]) : nullptr;
        bool adverb_next = next && cell_has_class(next, {vocab.ADV}) &&
                           !cell_has_class(next, {vocab.DET}) &&
                           !(cell_has_class(next, {vocab.ADJ}) && i + 2 < n &&
                             cell_has_class(reading_list(cells[i + 2]), {vocab.N}));
        if (p < 0 || (next && !adverb_next &&
                      cell_has_class(next, {vocab.N, vocab.PRON, vocab.DET, vocab.ADJ})))
            continue;
        bool joined = false, after_object = false;
        for (int k = 2; k <= LAT_SPLIT_OBJECT_WORDS + 1 && i - k >= 0 && !joined; ++k) {
            if (!cell_has_class(reading_list(cells[i - k + 1]),
                                {vocab.N, vocab.PRON, vocab.DET, vocab.ADJ}))
                break;
            SymbolId *verb = reading_list(cells[i - k]);
            if (!verb)
                break;
            // the object opening with a pronoun or determiner (him, the goods)
            after_object = after_object || (cell_has_class(verb, {vocab.V}) &&
                                            cell_has_class(reading_list(cells[i - k + 1]),
                                                           {vocab.PRON, vocab.DET}));
            int16_t kept[CHART_MAX_LEXNODES + 1];
            select_readings(verb, kept, [p, prt](const FeatureStruct *fs) {
                return holds(own_values(fs, vocab.ECAT), vocab.V) && first_value(fs, prt) == p;
            });
            if (kept[0] < 0)
                continue;
            lat_replace_readings(kept, cells[i - k]);
            joined = true;
        }
        // A completive particle after the object of a verb that has no sense
        // for it says nothing: the verb says as much (gulp it down 飲む, call
        // me up 電話する), where its place (上に, 下に, 外に) would be wrong.
        if ((joined || (after_object && is_completive(p))) &&
            mark_particle_cells(cells + i, 1, mark, &marked) < 0)
            return -100;
    }
    return join_split_phrases(cells, n, prt, mark, &marked);
}
