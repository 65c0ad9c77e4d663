// The readings of one word: each sense of each record that one of the
// word's pairs carries becomes a LexNode, decoded from its s object, kept
// when its partner words stand in the sentence, given the word attributes,
// and unified with its translation units (its idiom parts).
#include <cstring>

#include "analysis/am_init.h"
#include "analysis/analyse.h"
#include "analysis/lattice.h"
#include "analysis/lattice_build.h"
#include "analysis/lattice_passes.h"
#include "analysis/name_kana.h"
#include "core/bytes.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/symbol_cache.h"
#include "core/vocab.h"
#include "lexicon/dic_fields.h"
#include "platform/message_queue.h"

namespace {

// The dictionary as a number in CB: management 0, basic 4, users 1 to 3.
int cb_number(int slot)
{
    // lat_prune_by_attr recognises the user dictionaries by the numbers 1 to 3, so this table and
    // that test must change together.
    static const int numbers[AM_DIC_SLOTS] = {0, 4, 1, 2, 3};
    return slot >= 0 && slot < AM_DIC_SLOTS ? numbers[slot] : -1;
}

// A pair of two zero codes counts as empty, as it does in read_sense.
bool pair_from(const LatticeWord &w, int j, int slot)
{
    return w.pair_dic[j] == slot && (w.pairs[j][0] != 0 || w.pairs[j][1] != 0);
}

// The serials in latb belong to the word last read by lat_read_candidates, so the functions built
// on this test must be asked about that same word.
bool pair_carries(int j, int sense)
{
    for (int i = 0; i < latb.pair_sense_count[j]; ++i)
        if (latb.pair_senses[j][i] == sense)
            return true;
    return false;
}

// The result is either the symbol's own name or buf, so it may be used no longer than buf lives.
const char *value_name(SymbolId id, char *buf, int cap)
{
    if (const char *name = sym_name(id))
        return name;
    buf[0] = 0;
    symbol_to_text(buf, &id, cap - 2);
    return buf;
}

// A key of the list (after the head) whose text is `name`, for a word
// after `after` when after >= 0.
bool key_named(const char *name, int after)
{
    for (const EntryKey *k = latb.keys ? latb.keys->next : nullptr; k; k = k->next)
        if ((after < 0 || k->word > after) && std::strcmp(k->text, name) == 0)
            return true;
    return false;
}

bool key_after(int word)
{
    for (const EntryKey *k = latb.keys ? latb.keys->next : nullptr; k; k = k->next)
        if (k->word > word)
            return true;
    return false;
}

// A vocabulary symbol that is missing (-1) matches nothing, because the node's value must itself
// be 0 or more.
bool first_value_is(const FeatureNode *n, SymbolId v)
{
    return n && n->values && n->values[0] >= 0 && n->values[0] == v;
}

// The partner test of ESP1 .. ESP4: LAT_SUCCESS, LAT_FAIL or LAT_NEXIST.
int esp_test(FeatureStruct *fs)
{
    const SymbolId attrs[4] = {vocab.ESP1, vocab.ESP2, vocab.ESP3, vocab.ESP4};
    bool failed = false;
    int keys = -1;  // counted when a partner attribute asks
    for (SymbolId a : attrs) {
        FeatureNode *n = a >= 0 ? fs_get(fs, a) : nullptr;
        if (!n || !fs_node_has_value(n))
            continue;
        // An attribute whose NUMBER is PL asks for no partner and counts neither way.
        if (first_value_is(fs_list_find(n->sub, vocab.NUMBER), vocab.PL))
            continue;
        if (keys < 0)
            keys = lat_key_count();
        // With a single key in the list there is no other word that could be the partner.
        if (keys == 1) {
            failed = true;
            continue;
        }
        FeatureNode *spl = fs_list_find(n->sub, vocab.SPL);
        bool found = false;
        char buf[256];
        for (const SymbolId *v = spl ? spl->values : nullptr; v && *v >= 0 && !found; ++v)
            found = key_named(value_name(*v, buf, sizeof buf), -1);
        // One partner found is enough, even after an earlier attribute has failed. LAT_FAIL
        // therefore means that something asked and nothing was found, and LAT_NEXIST that nothing
        // asked.
        if (found)
            return LAT_SUCCESS;
        failed = true;
    }
    return failed ? LAT_FAIL : LAT_NEXIST;
}

// The partner test of ADP1 and ADP2: a later word's headword.
int adp_test(FeatureStruct *fs, int word)
{
    const SymbolId attrs[2] = {vocab.ADP1, vocab.ADP2};
    bool failed = false;
    for (SymbolId a : attrs) {
        FeatureNode *n = a >= 0 ? fs_get(fs, a) : nullptr;
        if (!n || !n->values || n->values[0] < 0)
            continue;
        FeatureNode *vp = vocab.VP >= 0 ? fs_get(fs, vocab.VP) : nullptr;
        // Two or more values under VP satisfy the test without looking for a later word.
        if (vp && vp->values && vp->values[0] >= 0 && vp->values[1] >= 0)
            return LAT_SUCCESS;
        if (lat_key_count() == 1) {
            failed = true;
            continue;
        }
        // When no key follows the word, the attribute is passed over instead of failing, so it
        // does not by itself drop the reading.
        if (!key_after(word))
            continue;
        bool found = false;
        char buf[256];
        for (const SymbolId *v = n->values; *v >= 0 && !found; ++v)
            found = key_named(value_name(*v, buf, sizeof buf), word);
        if (found)
            return LAT_SUCCESS;
        failed = true;
    }
    return failed ? LAT_FAIL : LAT_NEXIST;
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// The bytes escape turns into two-byte characters, and those characters.
constexpr char escaped_plain[] = "!#$%()*,.;<=>[\\]^{}";
// Parallel to escaped_plain: "!" is at index 0 in both, has place 1 in the table and is read back
// as index 0. A character added to one list needs its partner at the same index in the other.
// escape copies exactly two bytes of each string, so they must be compiled as Shift-JIS.
const char *const escaped_wide[] = {"！", "＃", "＄", "％", "（", "）", "＊", "，", "．", "；",
                                    "＜", "＝", "＞", "［", "￥", "］", "＾", "｛", "｝"};

// For each byte, 1 + its place in escaped_plain, or 0.
struct EscapedPlace {
    uint8_t of[256] = {};
    constexpr EscapedPlace()
    {
        for (int i = 0; escaped_plain[i]; ++i)
            of[static_cast<unsigned char>(escaped_plain[i])] = static_cast<uint8_t>(i + 1);
    }
};
constexpr EscapedPlace escaped_place;

// The escaped form of n source bytes; the length written (cap bytes with
// the NUL).  A two-byte character is kept whole.
int escape(const char *src, int n, char *dst, int cap)
{
    int out = 0;
    for (int i = 0; i < n && src[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(src[i]);
        // Both bytes are copied together because a trail byte can equal an escaped one: the second
        // byte of ソ is 0x5C, the backslash, and would otherwise be replaced.
        if (is_sjis_lead(c) && i + 1 < n && src[i + 1]) {
            // Leaves room for the NUL and never writes half a character. With cap 5, two wide
            // characters fill bytes 0 to 3 and the NUL takes byte 4.
            if (out + 2 >= cap)
                break;
            dst[out++] = src[i];
            dst[out++] = src[++i];
            continue;
        }
        if (int place = escaped_place.of[c]) {
            const char *w = escaped_wide[place - 1];
            if (out + 2 >= cap)
                break;
            dst[out++] = w[0];
            dst[out++] = w[1];
        } else {
            if (out + 1 >= cap)
                break;
            // A space becomes a plain "^", while a "^" of the source has become "＾" above, so the
            // two stay distinct.
            dst[out++] = c == ' ' ? '^' : src[i];
        }
    }
    dst[out] = 0;
    return out;
}

// A text put under an attribute, interned.
int put_text(FeatureStruct *fs, SymbolId attr, const char *text)
{
    SymbolId id = -1;
    // A missing attribute or an empty text is no error; there is simply nothing to put.
    if (attr < 0 || !text[0])
        return 1;
    if (sym_intern(text, &id) < 0)
        return -100;
    return lat_put_symbol(fs, attr, id);
}

// A -1-ended list written into the ValuePool once, for every reading that
// puts it: 1 with *out (none for an empty list), -100 when the pool is full.
int share_list(const SymbolId *values, const SymbolId **out)
{
    *out = nullptr;
    if (!values || values[0] < 0)
        return 1;
    return (*out = vp_copy_list(values)) ? 1 : -100;
}

int share_symbol(SymbolId value, const SymbolId **out)
{
    // A value of -1 makes an empty list, which share_list turns into none and put_shared then
    // skips. That is how a word without a capital ends up without CAP.
    const SymbolId list[2] = {value, -1};
    return share_list(list, out);
}

// The first n words of a -1-ended word list as number symbols.
int share_word_list(const int16_t *words, int n, const SymbolId **out)
{
    // One place is for the closing -1, so n may not exceed LAT_WORD_LIST.
    SymbolId list[LAT_WORD_LIST + 1];
    int k = 0;
    for (int i = 0; i < n && words[i] >= 0; ++i) {
        int id = sym_from_number(words[i]);
        if (id < 0)
            return -100;
        list[k++] = static_cast<SymbolId>(id);
    }
    list[k] = -1;
    return share_list(list, out);
}

// A shared list put under attr without a copy (nothing for none).
int put_shared(FeatureStruct *fs, SymbolId attr, const SymbolId *list)
{
    if (attr < 0 || !list)
        return 1;
    // The readings hold the same cells, so writing into such a list in place would change it for
    // the others too.
    return fs_put_pool_values(attr, const_cast<SymbolId *>(list), fs) < 0 ? -100 : 1;
}

// The escaped surface text under attr, interned at its first put.
int put_surface(FeatureStruct *fs, SymbolId attr)
{
    if (attr < 0)
        return 1;
    if (!latb.shared.surface && latb.surface_escaped[0]) {
        SymbolId id = -1;
        if (sym_intern(latb.surface_escaped, &id) < 0 || share_symbol(id, &latb.shared.surface) < 0)
            return -100;
    }
    return put_shared(fs, attr, latb.shared.surface);
}

}  // namespace

int lat_escape_text(const char *source, char *destination)
{
    // Each source byte can become two, so the destination must hold 505 bytes: 252 times 2 and the
    // NUL.
    return escape(source, 252, destination, 2 * 252 + 1);
}

int lat_dicts_present(int word)
{
    const LatticeWord &w = lat.words[word];
    // An unknown word has no entry of its own to look for; its records are expected in the
    // management slot.
    if (lat_unknown_kind(w.kind))
        return 1 << AM_DIC_MANAGEMENT;
    int bits = 0;
    // Looking at the first entry is enough, since lat_read_candidates also stops a slot at its
    // first empty place. Slots 0 and 1 together give the mask 3.
    for (int s = 0; s < AM_DIC_SLOTS; ++s)
        if (w.entry_addr[s][0] >= 0 && w.entry_no[s][0] != 0xFF)
            bits |= 1 << s;
    // 0xFF stands for no dictionary at all, and lat_add_readings tests for it before using the
    // bits.
    return bits ? bits : 0xFF;
}

int lat_pair_has_sense(int sense, int word, int slot)
{
    const LatticeWord &w = lat.words[word];
    for (int j = 0; j <= w.last_pair && j < LEX_MAX_PAIRS; ++j)
        if (pair_from(w, j, slot) && pair_carries(j, sense))
            return 1;
    return 0;
}

// Writes two parallel lists in pair order: left[k] and right[k] come from the same pair, and
// repeated codes are kept. Both arrays need LEX_MAX_PAIRS + 1 places, the last for the -1.
int lat_pair_codes(int word, int sense, SymbolId *left, SymbolId *right, int slot)
{
    const LatticeWord &w = lat.words[word];
    int n = 0;
    for (int j = 0; j <= w.last_pair && j < LEX_MAX_PAIRS; ++j)
        if (pair_from(w, j, slot) && pair_carries(j, sense)) {
            left[n] = w.pairs[j][0];
            right[n] = w.pairs[j][1];
            ++n;
        }
    left[n] = right[n] = -1;
    return n;
}

int lat_check_reading(FeatureStruct *fs, int word)
{
    if (first_value_is(fs_get(fs, vocab.WWY), vocab.G))
        return LAT_DELETE;
    // A test that finds nothing to check (LAT_NEXIST) lets the reading through; just an outright
    // failure deletes it.
    if (esp_test(fs) == LAT_FAIL || adp_test(fs, word) == LAT_FAIL)
        return LAT_DELETE;
    return LAT_MAKE;
}

// Compares the surface's capitals with the dictionary form in word_text. Inside a sentence, "May"
// gives OL for the form "May" but L for "may"; "TV" gives OALL for "TV", and "NOT" gives ALL for
// "not". At the sentence start "The" gives HL, since position explains the capital, but "THE" with
// the form "the" is still ALL. A text without capitals gives -1.
SymbolId lat_capital_value(int word, const char *surface)
{
    const char *form = latb.word_text[word];
    bool at_start = lat.words[word].start == 0;
    const char *first = surface;
    // Leading digits and signs are skipped, so the first letter decides; a text without letters
    // has no value.
    while (*first && !is_upper(*first) && !is_lower(*first))
        ++first;
    if (!*first)
        return -1;
    bool lower_later = false, upper_later = false, any_upper = is_upper(*first);
    for (const char *p = first + 1; *p; ++p) {
        lower_later |= is_lower(*p);
        upper_later |= is_upper(*p);
    }
    any_upper |= upper_later;
    const char *ff = form;
    while (*ff && !is_upper(*ff) && !is_lower(*ff))
        ++ff;
    bool form_upper_first = is_upper(*ff);
    bool form_has_lower = false;
    for (const char *p = form; *p; ++p)
        form_has_lower |= is_lower(*p);
    if (!any_upper)
        return -1;
    if (is_upper(*first) && lower_later)
        return at_start ? vocab.HL : form_upper_first ? vocab.OL : vocab.L;
    if (is_upper(*first))
        return form_has_lower ? vocab.ALL : at_start ? vocab.HL : vocab.OALL;
    // Reached by a small first letter with a capital later, as in "iPhone".
    return at_start ? vocab.HL : vocab.NL;
}

// The surface of word and the lists its readings share, taken at the
// word's first reading.
static int take_surface(int word)
{
    const LatticeWord &w = lat.words[word];
    const LatWordInfo &info = lat.info[word];
    const char *text = analyse_state.sentence ? analyse_state.sentence : "";
    // end is the word's last byte, so a start of 4 and an end of 6 make three bytes.
    int n = w.end - w.start + 1;
    if (w.start < 0 || n < 0)
        n = 0;
    if (n > LATB_SURFACE)
        n = LATB_SURFACE;
    std::memcpy(latb.surface, text + (n > 0 ? w.start : 0), n);
    latb.surface[n] = 0;
    escape(latb.surface, n, latb.surface_escaped, sizeof latb.surface_escaped);
    latb.surface_len = static_cast<int16_t>(n);
    latb.shared = {};
    // The word is marked as taken after its lists are all stored; a failure in between leaves -1,
    // so half-filled lists are not used as the word's own.
    latb.surface_word = -1;
    int number = sym_from_number(word);
    if (number < 0 || share_symbol(static_cast<SymbolId>(number), &latb.shared.number) < 0 ||
        share_word_list(info.fixed, LAT_WORD_LIST, &latb.shared.fixed) < 0 ||
        share_word_list(info.fixed, 1, &latb.shared.fixed_first) < 0 ||
        share_word_list(info.unknown, LAT_WORD_LIST, &latb.shared.unknown) < 0 ||
        share_symbol(lat_capital_value(word, latb.surface), &latb.shared.capital) < 0 ||
        share_symbol(vocab.T, &latb.shared.t) < 0 ||
        share_symbol(vocab.ALL, &latb.shared.all) < 0 || share_symbol(vocab.F, &latb.shared.f) < 0)
        return -100;
    latb.surface_word = static_cast<int16_t>(word);
    return 1;
}

// Adds what the word contributes to a structure already decoded from its record. The lists that
// are equal for the word's readings come from latb.shared, filled at the first reading; the node
// number and the pair codes are written anew each time. Returns 1, or -100 when something cannot
// be stored.
int lat_fill_reading(int node, int sense, int slot, int word, int record)
{
    FeatureStruct *fs = chart.lexnodes[node].structure;
    const LatticeWord &w = lat.words[word];
    const LatWordInfo &info = lat.info[word];
    if (latb.surface_word != word && take_surface(word) < 0)
        return -100;
    const char *surface = latb.surface;
    int n = latb.surface_len;
    bool unknown_kind = lat_unknown_kind(w.kind);

    // Turns the wide full stop back into a plain one, so "3．5" becomes "3.5".
    if (FeatureNode *nv = vocab.NVALUE >= 0 ? fs_get(fs, vocab.NVALUE) : nullptr)
        if (lat_unescape_uvalue(fs, nv, vocab.NVALUE, node) < 0)
            return -100;
    if (put_shared(fs, vocab.WORDN, latb.shared.number) < 0 ||
        put_shared(fs, vocab.NID, latb.shared.number) < 0 ||
        lat_put_number(fs, vocab.EDN, node) < 0)
        return -100;
    // This comparison requires the user slots to be numbered after management and basic.
    if (slot >= AM_DIC_USER1 && put_shared(fs, vocab.DICU, latb.shared.t) < 0)
        return -100;
    if (unknown_kind && put_shared(fs, vocab.UNE, latb.shared.all) < 0)
        return -100;
    SymbolId left[LEX_MAX_PAIRS + 1], right[LEX_MAX_PAIRS + 1];
    lat_pair_codes(word, sense, left, right, slot);
    if (lat_put_list(fs, vocab.ELM, left) < 0 || lat_put_list(fs, vocab.ERM, right) < 0)
        return -100;
    if (put_surface(fs, vocab.EKEY) < 0 || put_surface(fs, vocab.EKEY1) < 0)
        return -100;
    // A CAP that came with the record takes precedence over the one worked out from the surface.
    if (vocab.CAP >= 0 && !fs_get(fs, vocab.CAP) &&
        put_shared(fs, vocab.CAP, latb.shared.capital) < 0)
        return -100;
    // A list the word lacks is null here, and its attribute is left out.
    if (put_shared(fs, vocab.UNKNUM, latb.shared.unknown) < 0 ||
        put_shared(fs, vocab.FIXUNKNUM, latb.shared.fixed) < 0 ||
        put_shared(fs, vocab.UFIXWORDN, latb.shared.fixed) < 0 ||
        (unknown_kind && put_shared(fs, vocab.UNKWORDN, latb.shared.fixed) < 0) ||
        put_shared(fs, vocab.FIXWORDN, latb.shared.fixed_first) < 0)
        return -100;
    if (put_surface(fs, vocab.ESURF) < 0)
        return -100;
    // An unknown capitalised word (a name) carries its katakana (JNAME); a
    // known one inside the sentence carries it as JKANA, which the rules
    // write where the word is a name (Mr. Long ロングさん, Green Street
    // グリーン通り) and which the lexical transfer leaves alone.
    bool inside = lat.words[word].start != 0;
    if ((unknown_kind || inside) && name_is_capitalised(surface) == 1) {
        SymbolId jname = -1;
        char kana[4 * LATB_SURFACE + 1];
        // If the attribute's name cannot be interned or the word has no katakana, the reading goes
        // on without it; a failure to store the text is what counts as an error.
        if (sym_intern(unknown_kind ? "JNAME" : "JKANA", &jname) >= 0 &&
            name_to_katakana(surface, kana, sizeof kana) == 1 && put_text(fs, jname, kana) < 0)
            return -100;
    }
    // The class of the word's first byte decides whether it is numeric; an empty surface counts as
    // the end of the text.
    int c = n > 0 ? static_cast<int>(lex.cls[w.start]) : static_cast<int>(LEX_END);
    bool numeric = c == LEX_DIGIT || c == LEX_DECIMAL_POINT || c == LEX_NUMBER_OP;
    // Numbers and words read as unknown have their surface as original spelling, other words the
    // key of their record. lat_apply_user_category and the split-particle pass compare words by
    // this attribute.
    if (lat_read_as_unknown(w.kind) || numeric) {
        if (put_surface(fs, vocab.EORGSPL) < 0)
            return -100;
    } else if (vocab.EORGSPL >= 0) {
        // The record's escaped key, interned once for all its readings.
        DicCandidate &rec = latb.records[record];
        if (!rec.key_values && rec.key[0]) {
            char ekey[2 * LATB_CANDIDATE_KEY + 1];
            escape(rec.key, static_cast<int>(std::strlen(rec.key)), ekey, sizeof ekey);
            SymbolId id = -1;
            if (ekey[0] && (sym_intern(ekey, &id) < 0 || share_symbol(id, &rec.key_values) < 0))
                return -100;
        }
        if (put_shared(fs, vocab.EORGSPL, rec.key_values) < 0)
            return -100;
    }
    if (info.blank && put_shared(fs, vocab.SPC, latb.shared.f) < 0)
        return -100;
    return 1;
}

// The parts of a reading: one per translation candidate of its sense.
static int make_parts(int node, const DicCandidate &sense, const SymbolId *ids, int slot)
{
    LexNode &ln = chart.lexnodes[node];
    SymbolId list[LATB_READING_PARTS + 1];
    int n = 0;
    for (int t = 0; t < sense.sub_count; ++t) {
        // Too many parts fail the whole word; none is silently left out.
        if (t >= LATB_SENSE_PARTS || n >= LATB_READING_PARTS ||
            chart.part_count >= CHART_MAX_IDIOM_PARTS)
            return -100;
        const DicCandidate &tr = latb.cands[sense.sub[t]];
        FeatureStruct *part = fs_new();
        if (!part || fs_from_blob(tr.data, ids, part) < 0)
            return -100;
        if (FeatureNode *uv = vocab.UVALUE >= 0 ? fs_get(part, vocab.UVALUE) : nullptr)
            if (lat_unescape_uvalue(part, uv, vocab.UVALUE, node) < 0)
                return -100;
        // The reference points into the shared table, so the number list made for the first part
        // from this slot serves the word's later ones.
        const SymbolId *&cb = latb.shared.cb[slot];
        if (!cb) {
            int id = sym_from_number(cb_number(slot));
            if (id < 0 || share_symbol(static_cast<SymbolId>(id), &cb) < 0)
                return -100;
        }
        if (put_shared(part, vocab.CB, cb) < 0 || put_text(part, vocab.CP, tr.cp) < 0)
            return -100;
        // Each part is unified into the reading and also kept on its own in chart.parts. One that
        // does not unify ends the word with -100.
        if (!fs_merge(ln.structure, part))
            return -100;
        int p = chart.part_count++;
        chart.parts[p] = {part, 0, static_cast<uint8_t>(cb_number(slot))};
        list[n++] = static_cast<SymbolId>(p);
    }
    list[n] = -1;
    // The part numbers are gathered in a local array and written in one run here, because
    // share_symbol writes lists of its own into the ValuePool during the loop.
    ValueWriter w;
    vp_begin(&w);
    for (int i = 0; i < n; ++i)
        if (vp_add(&w, list[i]) < 0)
            return -100;
    if (!vp_end(&w))
        return -100;
    ln.parts = w.start;
    return 1;
}

// A reading given back: it was the last one made.
static void give_back(int node)
{
    LexNode &ln = chart.lexnodes[node];
    ln.structure = nullptr;
    ln.parts = -1;
    // Just the newest number can be taken back; an older node stays in place, emptied.
    if (node == chart.lexnode_count - 1) {
        // The peak is noted before the count drops: giving back node 11 of 12 leaves a peak of 12
        // and a count of 11.
        if (chart.lexnode_count > chart.lexnode_peak)
            chart.lexnode_peak = chart.lexnode_count;
        --chart.lexnode_count;
    }
}

// A forgotten reading: dropped as a later pass drops one.
static void forget(int node)
{
    LexNode &ln = chart.lexnodes[node];
    ln.structure = nullptr;
    ln.parts = -1;
    // The same fields that lat_replace_readings clears for a dropped reading.
    ln.case_word = ln.frame_link = ln.state = -1;
}

// Whether the reading is an adverb of a state (EASP STAT: in 家に, on ついて).
static bool is_state_sense(const FeatureStruct *fs)
{
    static FixedName easp_name{"EASP"}, stat_name{"STAT"};
    SymbolId easp = sym_fixed(&easp_name), stat = sym_fixed(&stat_name);
    if (easp < 0 || stat < 0)
        return false;
    return first_value_is(fs_get(fs, vocab.ECAT), vocab.ADV) &&
           first_value_is(fs_get(fs, easp), stat);
}

// Appends the readings of one record to latb.readings, starting at count, and returns the new
// total. A sense that passes the pair test is decoded, checked, given the word's attributes and
// then its parts. Rejection has to come before the attributes and parts, while the node is still
// the newest and can be given back.
int lat_make_readings(int word, int record, int count, int slot)
{
    pump_pending(1);
    latb.reading_count = static_cast<int16_t>(count);
    const DicCandidate &rec = latb.records[record];
    static SymbolId ids[LATB_LDM_STRINGS + 1];
    // The record's strings are looked up once, and the resulting symbols serve the blobs of its
    // senses and translations.
    if (sym_list_from_names(rec.data, ids, LATB_LDM_STRINGS + 1) < 0)
        return -100;
    // Holds one unpacked object at a time; fs_from_blob has to read it before the next sense
    // overwrites it.
    static unsigned char sobj[2 * LATB_TEXT_POOL];
    // After a reading that keeps the lexicon out (TRANS N: the preposition
    // in), the basic dictionary gives only its state senses (EASP STAT: in
    // 家に), which lat_select_state_particles keeps after be alone.
    for (int s = 0; s < rec.sub_count && !(latb.stop && slot != AM_DIC_BASIC); ++s) {
        if (s >= LATB_RECORD_SENSES)
            return -100;
        const DicCandidate &sense = latb.cands[rec.sub[s]];
        // A sense that none of the word's pairs from this slot carries uses no node.
        if (!lat_pair_has_sense(sense.sense, word, slot))
            continue;
        int node = lat_new_node();
        if (node < 0)
            return -100;
        LexNode &ln = chart.lexnodes[node];
        const unsigned char *object = sense.unpacked;
        if (!object) {
            if (D_UnpackSBase(sense.data, sobj, sizeof sobj) < 0)
                return -100;
            object = sobj;
        }
        if (fs_from_blob(object, ids, ln.structure) < 0)
            return -100;
        // With stop set, just the basic slot gets this far, and there a sense must be one of state
        // to be kept.
        if ((latb.stop && !is_state_sense(ln.structure)) ||
            lat_check_reading(ln.structure, word) == LAT_DELETE) {
            give_back(node);
            continue;
        }
        // TRANS N sets stop for the rest of the word. If the last reading so far is from
        // management, the earlier ones are forgotten: with readings in nodes 5 and 6 and TRANS N
        // in node 7, both are emptied and 7 becomes the first reading. Management comes first in
        // lat_add_readings, so such a last reading means the others are from there too.
        if (first_value_is(fs_get(ln.structure, vocab.TRANS), vocab.N)) {
            latb.stop = 1;
            if (latb.reading_count > 0 &&
                latb.reading_slots[latb.reading_count - 1] == AM_DIC_MANAGEMENT) {
                for (int i = 0; i < latb.reading_count; ++i)
                    forget(latb.readings[i]);
                latb.reading_count = 0;
            }
        }
        if (lat_fill_reading(node, sense.sense, slot, word, record) < 0)
            return -100;
        // For a word read as unknown these four are -1, as clear_candidate left them.
        ln.dic_slot = sense.dic_slot;
        ln.a_block = sense.a_block;
        ln.s_index = sense.s_index;
        ln.entry_no = sense.entry_no;
        if (make_parts(node, sense, ids, slot) < 0)
            return -100;
        ln.mark = ln.case_word = ln.frame_link = -1;
        if (latb.reading_count >= LATB_WORD_READINGS)
            return -100;
        latb.readings[latb.reading_count] = static_cast<int16_t>(node);
        // Slot 1 with serial 7 gives the code 57.
        latb.reading_codes[latb.reading_count] = static_cast<int16_t>(slot * 50 + sense.sense);
        latb.reading_slots[latb.reading_count] = static_cast<int8_t>(slot);
        ++latb.reading_count;
    }
    return latb.reading_count;
}

// Needs the tables lat_read_candidates filled for this same word. Returns 1 even if no reading was
// kept, -1 when the word has no dictionary entry and -100 on failure; reading_count tells how many
// readings there are.
int lat_add_readings(int word)
{
    latb.reading_count = 0;
    int present = lat_dicts_present(word);
    if (present == 0xFF)
        return -1;
    // Cleared once per word, so a stop set by one record holds for the records and slots after it.
    latb.stop = 0;
    // Basic comes last so that a TRANS N from management or a user dictionary can still hold back
    // its senses.
    static const int order[AM_DIC_SLOTS] = {AM_DIC_MANAGEMENT, AM_DIC_USER1, AM_DIC_USER2,
                                            AM_DIC_USER3, AM_DIC_BASIC};
    for (int slot : order) {
        if (!(present & (1 << slot)))
            continue;
        for (int r = latb.range_first[slot]; r < latb.range_end[slot]; ++r)
            if (lat_make_readings(word, r, latb.reading_count, slot) < 0)
                return -100;
    }
    return 1;
}
