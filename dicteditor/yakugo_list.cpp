// Translation-word lists over the tree form of dictionary records.
#include "dicteditor/yakugo_list.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "builtins/gen_state.h"
#include "core/bytes.h"
#include "core/symbols.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_tree.h"
#include "lexicon/entry_edit.h"
#include "lexicon/forms/conj.h"
#include "lexicon/forms/paradigm.h"
#include "lexicon/forms/subinfl.h"
#include "lexicon/path_rings.h"
#include "platform/message_box.h"

namespace {

// Merges the translations of one headword from five dictionaries into one list and lets the user's
// choices be learned into user dictionary 1. GetYakugoList1 reads a tree per slot into the shared
// state ys and builds the items; later calls name an item by index and search the trees again for
// its renderings, so the trees must still be loaded. Learning changes the tree of slot 0 in
// memory, at the entry ys.learn, and WriteYakugoDic then writes that entry to the file. InitYakugo
// comes first, since it opens the word-form tables and sets the paths of the basic and management
// dictionaries.
constexpr int slot_count = 5;
constexpr int collect_max = 200;
constexpr int path_size = 200;
const uint16_t slot_bits[slot_count] = {origin_user1, origin_user2, origin_user3, origin_basic,
                                        origin_management};

// One slot index serves trees, marks, paths and slot_bits. key is "e" plus the headword. learn
// points into the tree of slot 0 and is not owned separately.
struct YakugoState {
    ep *trees[slot_count];
    char marks[slot_count];  // 0, 'B' or 'T'
    char key[260];
    char paths[slot_count][path_size];  // user 1 to 3, basic, management
    ep *learn;
    YakugoItem items[yakugo_item_max];
    int count;
};
YakugoState ys;

void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...)
{
    char text[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    warn_box(text);
}

// learn is reset along with the trees because it points into one of them. The item list is left
// alone; functions that rebuild or clear the list reset ys.count themselves.
void FreeYakugoTrees()
{
    for (int i = 0; i < slot_count; ++i) {
        ep_list_free(ys.trees[i]);
        ys.trees[i] = nullptr;
    }
    ys.learn = nullptr;
}

// The first value of a field as text; 1, 0 absent, -1 when it has no name.
int field_text(DicField *chain, const char *name, const LmapItem *l, char *buf, int size)
{
    DicField *f = find_dicfield(chain, name);
    if (!f || !f->values)
        return 0;
    return dnumtostr(f->values->dnum, l, buf, size) == 1 ? 1 : -1;
}

bool first_value_is(const DicField *f, const LmapItem *l, const char *text)
{
    char buf[300];
    return f && f->values && dnumtostr(f->values->dnum, l, buf, sizeof buf) == 1 &&
           std::strcmp(buf, text) == 0;
}

bool field_is(DicField *chain, const char *name, const LmapItem *l, const char *text)
{
    return first_value_is(find_dicfield(chain, name), l, text);
}

// The field that gives a sense its part of speech: EINFL, or ECAT for a
// sense that does not inflect (the closed-class words of the management
// dictionary carry only ECAT).
DicField *sense_pos(sp *s)
{
    DicField *f = find_dicfield(s->fields, "EINFL");
    // An EINFL field without values is treated like an absent one and falls back to ECAT.
    return f && f->values ? f : find_dicfield(s->fields, "ECAT");
}

// Returns 0 for an item added, merged or passed over, and -1 only when the part of speech cannot
// be named or coded. A sense without a part of speech or a rendering without JORGSPL is passed
// over.
int AddYakugoItem(ep *e, sp *s, cp *c, gp *g, int slot)
{
    DicField *einfl = sense_pos(s);
    DicField *jorg = find_dicfield(g->fields, "JORGSPL");
    if (!einfl || !einfl->values || !jorg || !jorg->values)
        return 0;
    char name[300];
    // Field numbers have meaning only with their own map: fields of the s and c side are named
    // through the map of the ep, those of a rendering through the map of its cp. Using the wrong
    // map would yield another name or none.
    if (dnumtostr(einfl->values->dnum, e->lmap, name, sizeof name) != 1) {
        say("dnumtostr error(val=%d)\n", einfl->values->dnum);
        return -1;
    }
    int code = get_hicode(name);
    if (code < 0 || (code & 0x80)) {
        say("get_hicode error(val=%s)\n", name);
        return -1;
    }
    char text[300];
    if (dnumtostr(jorg->values->dnum, c->lmap, text, sizeof text) != 1)
        return 0;
    uint16_t bit = slot_bits[slot];
    // A rendering of the management dictionary with this text is not offered as a translation.
    if (slot == 4 && std::strcmp(text, "＊＊＊") == 0)
        return 0;
    // The same text with the same part of speech becomes one item with several origin bits. A word
    // found in user dictionary 1 and in the basic one gives a single item with origin_user1 and
    // origin_basic set.
    for (int i = 0; i < ys.count; ++i)
        if (ys.items[i].pos == code && std::strcmp(ys.items[i].text, text) == 0) {
            ys.items[i].origin |= bit;
            return 0;
        }
    // When the list is full or the text does not fit, the word is left out and reading goes on.
    if (ys.count < yakugo_item_max && std::strlen(text) < yakugo_text_size) {
        YakugoItem &it = ys.items[ys.count++];
        it.origin = bit;
        std::snprintf(it.text, sizeof it.text, "%s", text);
        it.pos = (int16_t)code;
    }
    return 0;
}

// Returns 0 when the slot was read, has no path or holds no record for the key. A user dictionary
// that cannot be opened gives its number, so slot 1 returns 2; other failures give -1.
int ReadYakugoDic(const char *path, int slot)
{
    if (!path || !path[0])
        return 0;
    DicHandle *h = D_Open(path, "r", "EJ");
    if (!h) {
        say("cannot open %s\n", path);
        return slot <= 2 ? slot + 1 : -1;
    }
    ep *tree = nullptr;
    int r = dicread(&tree, h, ys.key);
    // Taken before D_Close, because the handle must not be read after it.
    char kind = h->kind[0];
    D_Close(h);
    if (r == -2)
        return 0;
    if (r != 1) {
        ep_list_free(tree);
        say("dicread error %d\n", r);
        return -1;
    }
    // Stored before the items are added, so that a failure below leaves the tree to
    // FreeYakugoTrees, which GetYakugoList1 calls.
    ys.trees[slot] = tree;
    // Remembers a dictionary of kind S, so that mark_copy can mark senses copied from it.
    if (kind == 'S')
        ys.marks[slot] = 'T';
    for (ep *e = tree; e; e = e->next)
        for (sp *s = e->sps; s; s = s->next)
            for (gp *g = s->c ? s->c->gps : nullptr; g; g = g->next)
                if (AddYakugoItem(e, s, s->c, g, slot) != 0)
                    return -1;
    return 0;
}

// With 255 the items are ordered by part of speech code; otherwise the requested one comes first
// and the rest follow by code. Codes 3, 1, 2 with 2 requested become 2, 1, 3. Item indexes are
// therefore valid only after this step.
void SortYakugoList(int requested)
{
    for (int i = 0; i + 1 < ys.count; ++i)
        for (int j = i + 1; j < ys.count; ++j) {
            YakugoItem &a = ys.items[i], &b = ys.items[j];
            if (a.pos == b.pos)
                continue;
            bool swap = requested == 255
                            ? b.pos < a.pos
                            : (b.pos == requested && a.pos != requested) ||
                                  (a.pos != requested && b.pos != requested && b.pos < a.pos);
            if (swap) {
                YakugoItem t = a;
                a = b;
                b = t;
            }
        }
}

// Appends to out and raises *count, which the caller must have initialised. The name is turned
// into a number for every ep anew, since each has its own map; a name the map lacks ends the
// search with -1.
int CollectYakugoGp(ep *tree, const char *posname, const char *text, gp **out, int *count)
{
    for (ep *e = tree; e; e = e->next) {
        int num = 0;
        if (dstrtonum(&num, e->lmap, posname) != 1)
            return -1;
        for (sp *s = e->sps; s; s = s->next) {
            DicField *f = sense_pos(s);
            if (!f || !f->values || f->values->dnum != num || !s->c)
                continue;
            for (gp *g = s->c->gps; g; g = g->next) {
                if (!field_is(g->fields, "JORGSPL", s->c->lmap, text))
                    continue;
                // The 200th rendering is refused with a message, so at most 199 are collected in
                // one call.
                if (*count + 1 >= collect_max) {
                    say("gbmax over %d\n", collect_max);
                    return -1;
                }
                out[(*count)++] = g;
            }
        }
    }
    return 0;
}

bool item_ok(int index) { return index >= 0 && index < ys.count; }

// The callers follow the owner links from rendering up to ep and read the maps on the way, so the
// whole chain is checked first.
bool owners_ok(gp *g)
{
    if (!g->owner) {
        say("gp->cp NULL");
        return false;
    }
    if (!g->owner->owner) {
        say("cp->sp NULL");
        return false;
    }
    if (!g->owner->owner->owner) {
        say("sp->ep NULL");
        return false;
    }
    return true;
}

const char *lock_text = "%sは排他制御のロックがかかっています。\r\r\n他に使用している人がいない場合"
                        "は、辞書ツールでロックを解除してください。";

// Opens user dictionary 1 for writing and checks it; 0, 1 or 5.
int check_user_dic(const char *path, bool messages)
{
    DicHandle *h = D_Open(path, "t", "EJ");
    if (!h) {
        // d_errno is read directly after the failed open, before another call can change it. A
        // locked file gives 5 and other failures give 1.
        bool locked = d_errno == DERR_FILE_LOCKED;
        if (messages)
            say(locked ? lock_text : "%sを書き込みモードでオープンできません。", path);
        return locked ? 5 : 1;
    }
    int r = 0;
    if (h->kind[0] != 'P') {
        say("%sはユーザ辞書ではありません。", path);
        r = 1;
    } else if (h->revision >= 102) {
        say("%sのレビジョンが間違っています。", path);
        r = 1;
    }
    D_Close(h);
    return r;
}

// Returns 0 when written, 5 when locked, 1 when the file cannot be opened or is not a usable user
// dictionary, 4 when dicwrite returns -7, and -1 for its other failures. Kind and revision are
// checked here too, because the file was closed after an earlier check and SelectYakugoAdd makes
// none. Only the entry ys.learn is written.
int WriteYakugoDic()
{
    DicHandle *h = D_Open(ys.paths[0], "t", "EJ");
    if (!h)
        return d_errno == DERR_FILE_LOCKED ? 5 : 1;
    if (h->kind[0] != 'P') {
        D_Close(h);
        say("%sはユーザ辞書ではありません。", ys.paths[0]);
        return 1;
    }
    if (h->revision >= 102) {
        D_Close(h);
        say("%sのレビジョンが間違っています。", ys.paths[0]);
        return 1;
    }
    int r = dicwrite(h, ys.key, ys.learn);
    D_Close(h);
    return r == 1 ? 0 : r == -7 ? 4 : -1;
}

// The ep of slot 0 flagged as the dictionary's own part, made when absent.
ep *PrepareLearnEp()
{
    // An entry flagged ep_own is reused. Otherwise a new one with the current key is hung at the
    // end of slot 0, and from then on it is freed with that tree.
    for (ep *e = ys.trees[0]; e; e = e->next)
        if (e->flags & ep_own)
            return ys.learn = e;
    ep *e = ep_new();
    if (!e)
        return nullptr;
    e->flags = ep_own;
    size_t n = std::strlen(ys.key) + 1;
    e->key = (char *)dic_malloc(n);
    if (e->key)
        std::memcpy(e->key, ys.key, n);
    ep **tail = &ys.trees[0];
    while (*tail)
        tail = &(*tail)->next;
    *tail = e;
    return ys.learn = e;
}

// Notes in CBCOPY where a copied sense came from: mark B is stored as "T" and mark T as "S". A
// slot without a mark needs no note and counts as success.
int mark_copy(sp *copy, int slot)
{
    if (!ys.marks[slot])
        return 1;
    if (!copy || !copy->c)
        return -1;
    return d_addfieldval(&copy->c->fields, &ys.learn->lmap, "CBCOPY",
                         ys.marks[slot] == 'B' ? "T" : "S") == 1
               ? 1
               : -1;
}

// g must belong to the first ep of the slot, otherwise -1. After the copy the first sense of
// ys.learn is marked, which relies on d_copy_path placing the new sense in front.
int CopyYakugoPath(int slot, gp *g)
{
    ep *first = ys.trees[slot];
    sp *holder = nullptr;
    for (sp *s = first ? first->sps : nullptr; s && !holder; s = s->next)
        for (gp *x = s->c ? s->c->gps : nullptr; x; x = x->next)
            if (x == g)
                holder = s;
    if (!holder)
        return -1;
    int r = d_copy_path(nullptr, ys.learn, holder, g);
    if (r != 1) {
        say("d_copy_path error %d\n", r);
        return -1;
    }
    return mark_copy(ys.learn->sps, slot);
}

// Brings a rendering of user dictionary 1 to the front. If it lies outside ys.learn it is copied
// in; if it already leads, nothing is done; otherwise it is copied first and the old place deleted
// after, since g is the source of the copy.
int MoveYakugoPath(gp *g)
{
    sp *holder = nullptr;
    for (sp *s = ys.learn->sps; s && !holder; s = s->next)
        for (gp *x = s->c ? s->c->gps : nullptr; x; x = x->next)
            if (x == g)
                holder = s;
    if (!holder)
        return CopyYakugoPath(0, g);
    if (holder == ys.learn->sps && holder->c->gps == g)
        return 0;
    int r = d_copy_path(nullptr, ys.learn, holder, g);
    if (r != 1) {
        say("d_copy_path error %d\n", r);
        return -1;
    }
    if ((r = d_del_path(ys.learn, holder, g)) != 1) {
        say("d_del_path error %d\n", r);
        return -1;
    }
    return 0;
}

// The gps of an item in one slot's tree; the count, -1 on failure.
int collect_item(int index, int slot, gp **out)
{
    const char *posname = get_hiname(ys.items[index].pos);
    int count = 0;
    // An empty slot or an unknown part of speech code counts as nothing found, not as a failure.
    if (!posname || !ys.trees[slot])
        return 0;
    if (CollectYakugoGp(ys.trees[slot], posname, ys.items[index].text, out, &count) < 0)
        return -1;
    return count;
}

}  // namespace

// The form of a word-form engine's output: what follows "<form name>." and
// its "{" up to "}", the text walked by whole characters; 0, or -1 when the
// form is absent or takes yakugo_text_size bytes or more.
int MatchConjForm(const char *form, const char *text, char *out)
{
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%s.", form);
    size_t n = std::strlen(pattern);
    for (const char *p = text; *p;) {
        // For the form "M:PL" the pattern is "M:PL.", so the text "M:PL.{boxes}" yields "boxes".
        // Without a brace directly after the pattern the search goes on.
        if (std::strncmp(p, pattern, n) == 0 && p[n] == '{') {
            const char *at = p + n + 1;
            int len = 0;
            while (at[len] && at[len] != '}') {
                // The second byte of a Shift_JIS character can have the value of a brace, so both
                // bytes are stepped over together; otherwise a form could end in the middle of a
                // character.
                bool lead = is_sjis_lead((unsigned char)at[len]);
                len += lead && at[len + 1] ? 2 : 1;
            }
            if (!at[len] || len >= yakugo_text_size)
                return -1;
            std::memcpy(out, at, len);
            out[len] = 0;
            return 0;
        }
        bool lead = is_sjis_lead((unsigned char)*p);
        p += lead && p[1] ? 2 : 1;
    }
    return -1;
}

int InitYakugo(const char *engine_dir)
{
    FreeYakugoTrees();
    // Must follow FreeYakugoTrees, because it overwrites the tree pointers.
    ys = YakugoState{};
    ys.marks[3] = ys.marks[4] = 'B';
    D_InitFields();
    jparadigm_open(nullptr);
    eparadigm_open(nullptr);
    jsubinfl_open(nullptr);
    esubinfl_open(nullptr);
    // Returns -1 with the word-form tables opened but paths 3 and 4 empty; ReadYakugoDic then
    // passes over those two slots.
    if (!engine_dir || !engine_dir[0] || std::strcmp(engine_dir, "DEFAULT") == 0)
        return -1;
    std::snprintf(ys.paths[3], 190, "%s/EJIDIC", engine_dir);
    std::snprintf(ys.paths[4], 190, "%s/EJKDIC", engine_dir);
    return 0;
}

int TermYakugo() { return 0; }

const char *yakugo_management_path() { return ys.paths[4]; }
const char *yakugo_basic_path() { return ys.paths[3]; }

// Replaces the previous list and trees. Returns 0 with a sorted list, 11 when no dictionary gave a
// translation, and otherwise the code of the slot that failed, with trees and list emptied. A
// headword may have at most 255 bytes, which fits the key together with its prefix.
int GetYakugoList1(const char *headword, int pos, const char *dic1, const char *dic2,
                   const char *dic3)
{
    FreeYakugoTrees();
    ys.count = 0;
    // Only the user slots are reset; the marks of the basic and management slots were set by
    // InitYakugo and stay.
    for (int i = 0; i < slot_count; ++i)
        if (i < 3)
            ys.marks[i] = 0;
    if (!headword)
        return -1;
    const char *user[3] = {dic1, dic2, dic3};
    for (int i = 0; i < 3; ++i)
        std::snprintf(ys.paths[i], path_size, "%s", user[i] ? user[i] : "");
    if (std::strlen(headword) >= 256)
        return -1;
    std::snprintf(ys.key, sizeof ys.key, "e%s", headword);
    for (int slot = 0; slot < slot_count; ++slot) {
        int r = ReadYakugoDic(ys.paths[slot], slot);
        if (r != 0) {
            FreeYakugoTrees();
            ys.count = 0;
            return r;
        }
    }
    if (ys.count == 0) {
        FreeYakugoTrees();
        return 11;
    }
    SortYakugoList(pos);
    return 0;
}

// items must have room for yakugo_item_max entries. *count is written only on success, and 11 is
// passed on without a message because finding nothing is a normal result.
int GetYakugoList(const char *headword, int pos, YakugoItem *items, int *count, const char *dic1,
                  const char *dic2, const char *dic3)
{
    int r = GetYakugoList1(headword, pos, dic1, dic2, dic3);
    if (r == 0) {
        std::memcpy(items, ys.items, sizeof(YakugoItem) * ys.count);
        *count = ys.count;
    } else if (r != 11) {
        warn_box("GetYakugoList1 error");
    }
    return r;
}

int ClearYakugoList()
{
    FreeYakugoTrees();
    ys.count = 0;
    return 0;
}

int yakugo_count() { return ys.count; }
const YakugoItem *yakugo_item(int index) { return item_ok(index) ? &ys.items[index] : nullptr; }

// Writes the class names of an item as zero-terminated strings one after another, closed by one
// more zero byte. The names "cTOOL" and "cFOOD" give TOOL and FOOD, and *total is 5 + 5 = 10
// without the closing byte. They come from the first slot in which renderings are found, in
// reverse order of finding.
int GetCpname(int index, char *out, int size, int *total)
{
    if (!item_ok(index) || size < 1)
        return -1;
    static gp *found[collect_max];
    int n = 0;
    for (int slot = 0; slot < slot_count && n == 0; ++slot)
        if (ys.items[index].origin & slot_bits[slot])
            if ((n = collect_item(index, slot, found)) < 0)
                return -1;
    int used = 0;
    for (int i = n - 1; i >= 0; --i) {
        if (!owners_ok(found[i]))
            return -1;
        cp *c = found[i]->owner;
        char name[100];
        if (field_text(c->fields, "CNAME", c->owner->owner->lmap, name, sizeof name) != 1 ||
            !name[0])
            continue;
        int len = (int)std::strlen(name + 1) + 1;
        // One byte is kept for the closing zero. A name that does not fit ends the list, and the
        // call still succeeds with the names written so far.
        if (used + len + 1 > size)
            break;
        std::memcpy(out + used, name + 1, len);
        used += len;
    }
    out[used] = 0;
    if (total)
        *total = used;
    return 0;
}

int GetYakugoConjugation(int index, int infl, char *out, int jpos)
{
    if (!item_ok(index)) {
        say("GetYakugoConjugation error index = %d\n", index);
        return -1;
    }
    const char *jname = get_jhiname(jpos);
    if (!jname) {
        say("GetYakugoConjugation error yakugohinsi = %d\n", jpos);
        return -1;
    }
    static gp *found[collect_max];
    int n = 0;
    for (int slot = 0; slot < slot_count; ++slot)
        if (ys.items[index].origin & slot_bits[slot]) {
            int m = collect_item(index, slot, found + n);
            if (m < 0)
                return -1;
            n += m;
        }
    if (n == 0)
        return -1;
    // Prefers the first rendering whose JGINFL is the requested Japanese part of speech and falls
    // back to the first one found.
    gp *chosen = found[0];
    for (int i = 0; i < n; ++i)
        if (found[i]->owner && field_is(found[i]->fields, "JGINFL", found[i]->owner->lmap, jname)) {
            chosen = found[i];
            break;
        }
    if (!owners_ok(chosen))
        return -1;
    const YakugoItem &item = ys.items[index];
    // Gives the list text as it stands, for the case that the table leads to no usable form.
    auto unchanged = [&]() {
        if (std::strlen(item.text) >= yakugo_text_size)
            return -1;
        std::snprintf(out, yakugo_text_size, "%s", item.text);
        return 0;
    };
    char cls[21] = "", type[21] = "";
    field_text(chosen->fields, "JGINFL", chosen->owner->lmap, cls, sizeof cls);
    field_text(chosen->fields, "NKTYPE", chosen->owner->lmap, type, sizeof type);
    static char forms[2048];
    if (conj_expj(cls, type, item.text, forms, sizeof forms) <= 0) {
        say("conj_expj(%s,%s,%s) error\n", cls, type, item.text);
        return -1;
    }
    const char *form_name = get_katuyoname(infl);
    // type_sym stays -1 when the rendering has no NKTYPE; it then matches no entry of a type list,
    // and only rows without such a list apply.
    SymbolId infl_sym = -1, type_sym = -1;
    if (!form_name || sym_lookup(form_name, &infl_sym) < 0) {
        say("%s is not in datamap\n", form_name ? form_name : "");
        return -1;
    }
    if (type[0])
        sym_lookup(type, &type_sym);
    // The first row that fits both the inflection and the conjugation type decides, and later rows
    // are not tried. A row named 0 fits any inflection, and a row named -1 ends the table.
    for (int i = 0; i < KKTABLE_ROWS && gen_setup.kktable[i].name != -1; ++i) {
        const KkRow &r = gen_setup.kktable[i];
        if (r.name != 0 && r.name != infl_sym)
            continue;
        bool type_ok = !r.list1;
        for (const SymbolId *t = r.list1; t && *t >= 0 && !type_ok; ++t)
            type_ok = *t == type_sym;
        if (!type_ok)
            continue;
        // Takes the first symbol of the row whose name begins with "M:" and looks its form up in
        // the engine's output. If the form is not there, the loop ends and the unchanged text is
        // returned.
        for (const SymbolId *f = r.list3; f && *f >= 0; ++f) {
            const char *name = sym_name(*f);
            if (!name || std::strncmp(name, "M:", 2) != 0)
                continue;
            if (MatchConjForm(name, forms, out) < 0)
                break;
            return 0;
        }
        break;
    }
    return unchanged();
}

// Makes the renderings of an item the first ones in user dictionary 1. The changes are made in
// memory and written once at the end, so a failure on the way leaves the file as it was.
int LearnYakugo(int index)
{
    if (!item_ok(index) || !get_hiname(ys.items[index].pos))
        return -1;
    uint16_t origin = ys.items[index].origin;
    if (origin <= origin_management)
        return -1;
    if (!ys.paths[0][0]) {
        warn_box("辞書１が設定されていません。");
        return -1;
    }
    int r = check_user_dic(ys.paths[0], true);
    if (r)
        return r;
    if (!PrepareLearnEp())
        return -1;
    static gp *found[collect_max];
    bool from_user1 = false;
    if (origin & origin_user1) {
        int n = collect_item(index, 0, found);
        if (n < 0)
            return -1;
        from_user1 = n > 0;
        // Walked backwards because each rendering is put in front of the others: with A and B
        // found, B moves first and then A, which leaves A before B.
        for (int i = n - 1; i >= 0; --i)
            if (MoveYakugoPath(found[i]) < 0)
                return -1;
    }
    if (!from_user1) {
        // Used only when user dictionary 1 has no such rendering. Since each copy goes to the
        // front, the slot handled last leads: user 2 before user 3 before basic. The management
        // dictionary is not copied from.
        const int slots[3] = {3, 2, 1};
        for (int slot : slots) {
            if (!(origin & slot_bits[slot]))
                continue;
            int n = collect_item(index, slot, found);
            if (n < 0)
                return -1;
            for (int i = n - 1; i >= 0; --i)
                if (CopyYakugoPath(slot, found[i]) < 0)
                    return -1;
        }
    }
    return WriteYakugoDic();
}

int SelectYakugoAdd(int pos, const char *cpname, int source, int jpos, const char *used,
                    const char *added)
{
    if (cpname && std::strlen(cpname) > 98) {
        warn_box("illegal cpname");
        return -1;
    }
    char cpkey[104] = "";
    if (cpname)
        std::snprintf(cpkey, sizeof cpkey, "c%s", cpname);
    // Source 1 is the basic dictionary in slot 3, and 2 to 4 are user dictionaries 1 to 3 in slots
    // 0 to 2, so source 3 gives slot 1. Other values are refused.
    int slot = source == 1 ? 3 : source >= 2 && source <= 4 ? source - 2 : -1;
    if (slot < 0) {
        say("SelectYakugoAdd dicshubetu %d\n", source);
        return -1;
    }
    if (!ys.trees[slot]) {
        warn_box("翻訳時の辞書情報が引けません。\r\r\n最初に再翻訳を行ってみてください。");
        return -1;
    }
    const char *posname = get_hiname(pos);
    const char *jname = get_jhiname(jpos);
    ep *e = ys.trees[slot];
    sp *hit = nullptr;
    gp *hit_g = nullptr;
    for (sp *s = e->sps; s && !hit; s = s->next) {
        // A selector that is not given, or a code without a name, accepts any sense, and so do a
        // null cpname and an empty used text. The first rendering that passes all tests is taken.
        if (!s->c || (posname && !first_value_is(sense_pos(s), e->lmap, posname)))
            continue;
        if (cpname && !field_is(s->c->fields, "CNAME", e->lmap, cpkey))
            continue;
        for (gp *g = s->c->gps; g; g = g->next) {
            if (used && used[0] && !field_is(g->fields, "JORGSPL", s->c->lmap, used))
                continue;
            if (jname && !field_is(g->fields, "JGINFL", s->c->lmap, jname))
                continue;
            hit = s;
            hit_g = g;
            break;
        }
    }
    if (!hit || !PrepareLearnEp())
        return -1;
    int r = d_copy_path(nullptr, ys.learn, hit, hit_g);
    if (r != 1) {
        say("d_copy_path error %d\n", r);
        return -1;
    }
    sp *copy = ys.learn->sps;
    gp *g = copy->c->gps;
    // The stored word forms belong to the old text and would be wrong for the new one, so the "M:"
    // fields are removed from the copy. f points at the link itself, so the first field is
    // unlinked the same way as later ones.
    for (DicField **f = &g->fields; *f;) {
        char name[100];
        if (dnumtostr((*f)->dnum, copy->c->lmap, name, sizeof name) == 1 &&
            std::strncmp(name, "M:", 2) == 0) {
            DicField *gone = *f;
            *f = gone->next;
            // Cut off from the chain first, so that only this field is freed and not those after
            // it.
            gone->next = nullptr;
            dicfield_free(gone);
            continue;
        }
        f = &(*f)->next;
    }
    DicField *jorg = find_dicfield(g->fields, "JORGSPL");
    char old_text[300] = "";
    // d_chgval finds the value to replace by its old text, so that text is read out first.
    if (jorg && jorg->values)
        dnumtostr(jorg->values->dnum, copy->c->lmap, old_text, sizeof old_text);
    if ((r = d_chgval(jorg, old_text, added, &copy->c->lmap)) != 1) {
        say("d_chgval error %d\n", r);
        return -1;
    }
    if (mark_copy(copy, slot) < 0)
        return -1;
    return WriteYakugoDic();
}

// Registers a word as one that stays as it is, with the headword as its own rendering. Returns 0
// when the mark is in place, 1 or 5 when the dictionary cannot be used, and -1 otherwise. Trees
// loaded for a list are dropped, so the list must be read again before its items are used.
int AddNonTranslationWord(const char *headword, const char *path)
{
    if (!headword || !headword[0] || !path || !path[0] || std::strlen(headword) >= 127)
        return -1;
    FreeYakugoTrees();
    std::snprintf(ys.key, sizeof ys.key, "e%s", headword);
    int r = check_user_dic(path, true);
    if (r)
        return r;
    std::snprintf(ys.paths[0], path_size, "%s", path);
    DicHandle *h = D_Open(path, "r", "EJ");
    if (!h)
        return 1;
    ep *tree = nullptr;
    r = dicread(&tree, h, ys.key);
    D_Close(h);
    // -2 means that the dictionary has no record for the word yet; PrepareLearnEp then starts one
    // in the empty slot.
    if (r != 1 && r != -2) {
        ep_list_free(tree);
        say("dicread error %d\n", r);
        return -1;
    }
    ys.trees[0] = tree;
    int result = -1;
    if (PrepareLearnEp()) {
        sp *marked = nullptr;
        for (sp *s = ys.learn->sps; s && !marked; s = s->next)
            if (field_is(s->fields, "TRANS", ys.learn->lmap, "N"))
                marked = s;
        // A word that already has the mark gets no second sense. The file is written only if the
        // marked sense has to be moved to the front.
        if (marked) {
            result = 0;
            if (marked != ys.learn->sps) {
                // Moved to the front.
                sp **link = &ys.learn->sps;
                while (*link != marked)
                    link = &(*link)->next;
                *link = marked->next;
                marked->next = ys.learn->sps;
                ys.learn->sps = marked;
                result = WriteYakugoDic() == 0 ? 0 : -1;
            }
        } else {
            result = -1;
            sp *s = sp_new();
            cp *c = s ? cp_new() : nullptr;
            gp *g = c ? gp_new() : nullptr;
            if (g) {
                // The new nodes are linked into the tree before their fields are added, so they
                // are released with it when a field cannot be added.
                s->owner = ys.learn;
                s->c = c;
                c->owner = s;
                c->gps = g;
                c->gp_count = 1;
                g->owner = c;
                s->next = ys.learn->sps;
                ys.learn->sps = s;
                ++ys.learn->sp_count;
                const char *sfields[][2] = {{"TRANS", "N"}, {"ECAT", "N"},      {"ESUBCAT", "NCMN"},
                                            {"EINFL", "N"}, {"ESUBINFL", "SP"}, {"CNT", "C"}};
                bool ok = true;
                // Once one field fails, the remaining ones are skipped and nothing is written.
                for (auto &f : sfields)
                    ok = ok && d_addfieldval(&s->fields, &ys.learn->lmap, f[0], f[1]) == 1;
                ok = ok && d_addfieldval(&c->fields, &ys.learn->lmap, "AKO", "2215") == 1;
                const char *gfields[][2] = {{"JLH", "TAI"},       {"JRD", "TAI"},
                                            {"JRD", "YOU"},       {"JCAT", "CMN"},
                                            {"JGINFL", "MEISHI"}, {"JORGSPL", headword}};
                for (auto &f : gfields)
                    ok = ok && d_addfieldval(&g->fields, &c->lmap, f[0], f[1]) == 1;
                if (ok)
                    result = WriteYakugoDic() == 0 ? 0 : -1;
            } else {
                // Reached only when g is null; s and c are not linked into the tree yet and are
                // released directly.
                dic_free(s);
                dic_free(c);
            }
        }
    }
    FreeYakugoTrees();
    return result;
}

// Finds the item with the given text whose class names include cpname, given without its "c"
// prefix. *index is written only on success, and an item whose names cannot be read is passed over
// after a message.
int FindYakugoCp(int *index, const char *yakugo, const char *cpname)
{
    for (int i = 0; i < ys.count; ++i) {
        if (std::strcmp(ys.items[i].text, yakugo) != 0)
            continue;
        char names[256];
        int total = 0;
        int r = GetCpname(i, names, sizeof names, &total);
        if (r != 0) {
            say("GetCpname error %d\n", r);
            continue;
        }
        // Steps from one zero-terminated name to the next: after TOOL at 0 the next name starts at
        // 0 + 4 + 1 = 5.
        for (int at = 0; at < total && names[at]; at += (int)std::strlen(names + at) + 1)
            if (std::strcmp(names + at, cpname) == 0) {
                *index = i;
                return 0;
            }
    }
    return -1;
}
