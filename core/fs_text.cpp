// The text form of feature structures: the parser and the printer.
#include <cstring>
#include <initializer_list>

#include "core/bytes.h"
#include "core/fsops.h"

namespace {

// Error numbers marked in the parse status.
enum {
    TEXT_NO_HASH = 1,       // a top-level attribute without "#"
    TEXT_NAME_END = 2,      // the text ends inside a name
    TEXT_NAME_LONG = 3,     // a top-level name of 49 bytes or more
    TEXT_UNKNOWN_ATTR = 4,  // an attribute name that is no symbol
    TEXT_NODES_FULL = 5,    // the node array is used up
    TEXT_BRACES_END = 6,    // the text ends inside braces
    TEXT_BAD_VALUE = 7,     // a value that cannot be looked up or interned
    TEXT_CELLS_FULL = 8,    // the cell array is used up
    TEXT_TOO_NESTED = 9,    // more nested attributes than the parser keeps
};

constexpr int TEXT_MAX_DEPTH = 32;

struct TextParse {
    const unsigned char *p;
    const unsigned char *text;  // the start, which spans count from
    TextSpan *spans;            // none: no spans asked
    FeatureNode *nodes;
    int node_cap;
    int nodes_taken;
    SymbolId *ids;
    int id_cap;
    int id_pos;
    int lookup_only;
    int status;
    int errors;
};

TextParse tp;

void mark(int error)
{
    tp.status = -1;
    tp.errors |= 1 << error;
}

inline bool at_body_start(const unsigned char *p) { return p[0] == '.' && p[1] == '{'; }

// What a byte at a character's start is to the scanners: a single-byte
// character that stops none of them, the lead byte of a two-byte
// character, or a byte some scanner looks at (the end, ",", "#", ".", "{",
// "}").  One load sorts out most bytes of a text.
enum : uint8_t { TEXT_PLAIN, TEXT_LEAD, TEXT_MARK };
struct TextClasses {
    uint8_t of[256] = {};
    constexpr TextClasses()
    {
        for (int c = 0; c < 256; c++)
            if (is_sjis_lead(static_cast<unsigned char>(c)))
                of[c] = TEXT_LEAD;
        for (unsigned char c : {'\0', ',', '#', '.', '{', '}'})
            of[c] = TEXT_MARK;
    }
};
constexpr TextClasses text_classes;

// The start of the character after the one at p, of class cls.
inline const unsigned char *next_char(const unsigned char *p, uint8_t cls)
{
    return p + (cls == TEXT_LEAD && p[1] ? 2 : 1);
}

// From a value's start to its end: the end of the text, ",", "#", "}" or
// the ".{" of a nested body.
const unsigned char *value_end(const unsigned char *p)
{
    for (;;) {
        uint8_t cls = text_classes.of[*p];
        if (cls == TEXT_MARK) {
            if (*p == '.' ? p[1] == '{' : *p != '{')
                return p;
            cls = TEXT_PLAIN;
        }
        p = next_char(p, cls);
    }
}

// From after a "{" to after its matching "}"; false when the text ends.
bool skip_braces()
{
    int depth = 1;
    for (;;) {
        uint8_t cls = text_classes.of[*tp.p];
        if (cls == TEXT_MARK) {
            if (!*tp.p)
                return false;
            if (*tp.p == '{') {
                depth++;
            } else if (*tp.p == '}' && --depth == 0) {
                tp.p++;
                return true;
            }
            cls = TEXT_PLAIN;
        }
        tp.p = next_char(tp.p, cls);
    }
}

FeatureNode *take_node()
{
    if (tp.nodes_taken >= tp.node_cap)
        return nullptr;
    FeatureNode *n = &tp.nodes[tp.nodes_taken++];
    n->next = n->sub = nullptr;
    n->values = nullptr;
    n->pooled = 0;
    return n;
}

int find_symbol(const unsigned char *s, size_t len, int create, SymbolId *id)
{
    const char *text = reinterpret_cast<const char *>(s);
    return create ? sym_intern_text(text, len, id) : sym_lookup_text(text, len, id);
}

// Ends the values of a body that stops: the last stored value becomes the
// end mark, or the node has no values.
void cut_values(FeatureNode *node, int stored)
{
    if (stored == 0)
        node->values = nullptr;
    else if (tp.id_pos < tp.id_cap)
        tp.ids[tp.id_pos++] = -1;
    else
        tp.ids[tp.id_pos - 1] = -1;
}

struct Nested {
    const unsigned char *name;
    size_t len;
    const unsigned char *body;
};

// Parses one body from after its "{".  false when the body stopped.
bool parse_body(FeatureNode *node, int depth)
{
    node->values = tp.ids + tp.id_pos;
    node->sub = nullptr;
    int stored = 0;
    Nested nested[FS_TEXT_NESTED_MAX];
    int nn = 0;
    for (;;) {
        unsigned char c = *tp.p;
        if (c == '\0') {
            mark(TEXT_BRACES_END);
            cut_values(node, stored);
            return false;
        }
        if (c == '}') {
            tp.p++;
            break;
        }
        if (c == ',' || c == '#') {
            tp.p++;
            continue;
        }
        const unsigned char *s = tp.p;
        tp.p = value_end(tp.p);
        if (at_body_start(tp.p)) {
            Nested n = {s, static_cast<size_t>(tp.p - s), tp.p + 2};
            tp.p += 2;
            if (!skip_braces()) {
                mark(TEXT_BRACES_END);
                cut_values(node, stored);
                return false;
            }
            if (*tp.p == ',')
                tp.p++;
            if (nn < FS_TEXT_NESTED_MAX)
                nested[nn++] = n;
            else
                mark(TEXT_TOO_NESTED);
            continue;
        }
        SymbolId id;
        if (find_symbol(s, static_cast<size_t>(tp.p - s), !tp.lookup_only, &id) < 0) {
            mark(TEXT_BAD_VALUE);
            continue;
        }
        if (tp.id_cap - tp.id_pos < 2) {
            mark(TEXT_CELLS_FULL);
            if (stored > 0)
                tp.ids[tp.id_pos - 1] = -1;
            else
                node->values = nullptr;
            return false;
        }
        if (tp.spans)
            tp.spans[tp.id_pos] = {static_cast<uint16_t>(s - tp.text),
                                   static_cast<uint16_t>(tp.p - s)};
        tp.ids[tp.id_pos++] = id;
        stored++;
    }
    if (stored == 0) {
        node->values = nullptr;
    } else if (tp.id_pos < tp.id_cap) {
        tp.ids[tp.id_pos++] = -1;
    } else {
        mark(TEXT_CELLS_FULL);
        tp.ids[tp.id_pos - 1] = -1;
        return false;
    }
    const unsigned char *resume = tp.p;
    FeatureNode **tail = &node->sub;
    for (int i = 0; i < nn; i++) {
        SymbolId id;
        if (find_symbol(nested[i].name, nested[i].len, 0, &id) < 0) {
            mark(TEXT_UNKNOWN_ATTR);
            continue;
        }
        if (depth >= TEXT_MAX_DEPTH) {
            mark(TEXT_TOO_NESTED);
            continue;
        }
        FeatureNode *sub = take_node();
        if (!sub) {
            mark(TEXT_NODES_FULL);
            tp.p = resume;
            return false;
        }
        sub->attr = id;
        *tail = sub;
        tail = &sub->next;
        tp.p = nested[i].body;
        parse_body(sub, depth + 1);
    }
    tp.p = resume;
    return true;
}

}  // namespace

FeatureNode *fs_parse_text(const char *text, FeatureNode *nodes, FeatureNode *nodes_end,
                           int *nodes_used, SymbolId *ids, SymbolId *ids_end, int *ids_used,
                           int lookup_only)
{
    return fs_parse_text_spans(text, nodes, nodes_end, nodes_used, ids, ids_end, ids_used,
                               lookup_only, nullptr);
}

FeatureNode *fs_parse_text_spans(const char *text, FeatureNode *nodes, FeatureNode *nodes_end,
                                 int *nodes_used, SymbolId *ids, SymbolId *ids_end, int *ids_used,
                                 int lookup_only, TextSpan *spans)
{
    const auto *start = reinterpret_cast<const unsigned char *>(text);
    tp = TextParse{start, start, spans, nodes, 0, 0, ids, 0, 0, lookup_only, 1, 0};
    *nodes_used = *ids_used = 0;
    if (!text || !*text || !nodes || !ids)
        return nullptr;
    tp.node_cap = nodes_end - nodes > 1 ? static_cast<int>(nodes_end - nodes - 1) : 0;
    tp.id_cap = ids_end > ids ? static_cast<int>(ids_end - ids) : 0;
    int counted = 0;
    FeatureNode *prev = nullptr;
    while (*tp.p) {
        if (*tp.p == '#')
            tp.p++;
        else
            mark(TEXT_NO_HASH);
        // The name is read with a pointer of its own, which stays in a
        // register.
        const unsigned char *s = tp.p, *p = s;
        bool too_long = false;
        for (;;) {
            uint8_t cls = text_classes.of[*p];
            if (cls == TEXT_MARK) {
                if (!*p) {
                    tp.p = p;
                    mark(TEXT_NAME_END);
                    goto done;
                }
                if (at_body_start(p))
                    break;
                cls = TEXT_PLAIN;
            }
            if (p - s >= FS_TEXT_NAME_MAX) {
                too_long = true;
                break;
            }
            p = next_char(p, cls);
        }
        tp.p = p;
        if (too_long) {
            mark(TEXT_NAME_LONG);
            continue;
        }
        SymbolId id;
        int found = find_symbol(s, static_cast<size_t>(tp.p - s), 0, &id);
        tp.p += 2;
        if (found < 0) {
            mark(TEXT_UNKNOWN_ATTR);
            if (!skip_braces()) {
                mark(TEXT_BRACES_END);
                goto done;
            }
            continue;
        }
        counted++;
        FeatureNode *node = take_node();
        if (!node) {
            mark(TEXT_NODES_FULL);
            goto done;
        }
        node->attr = id;
        if (prev)
            prev->next = node;
        prev = node;
        if (!parse_body(node, 1))
            goto done;
    }
done:
    if (counted == 0)
        return nullptr;
    *nodes_used = tp.nodes_taken;
    *ids_used = tp.id_pos;
    return tp.nodes_taken > 0 ? nodes : nullptr;
}

int fs_parse_status() { return tp.status; }

int fs_parse_errors() { return tp.errors; }

namespace {

struct TextOut {
    char *buf;
    int cap;
    int len;
    bool ok;
};

void put(TextOut *o, const char *s)
{
    size_t n = strlen(s);
    if (!o->ok || o->len + static_cast<int>(n) >= o->cap) {
        o->ok = false;
        return;
    }
    memcpy(o->buf + o->len, s, n + 1);
    o->len += static_cast<int>(n);
}

void put_symbol(TextOut *o, SymbolId id)
{
    static char tmp[SYM_MAX_TEXT * 4];
    tmp[0] = '\0';
    if (symbol_to_text(tmp, &id, sizeof tmp - 2) != 1)
        o->ok = false;
    else
        put(o, tmp);
}

void put_body(TextOut *o, const FeatureNode *n)
{
    put_symbol(o, n->attr);
    put(o, ".{");
    bool first = true;
    for (const SymbolId *v = n->values; v && *v >= 0; v++) {
        if (!first)
            put(o, ",");
        put_symbol(o, *v);
        first = false;
    }
    for (const FeatureNode *s = n->sub; s; s = s->next) {
        if (!first)
            put(o, ",");
        put_body(o, s);
        first = false;
    }
    put(o, "}");
}

}  // namespace

int fs_list_to_text(char *buf, int cap, const FeatureNode *list)
{
    if (!buf || cap < 1)
        return -100;
    TextOut o = {buf, cap, 0, true};
    buf[0] = '\0';
    for (; list; list = list->next) {
        put(&o, "#");
        put_body(&o, list);
    }
    return o.ok ? 1 : -100;
}

int fs_to_text(char *buf, int cap, const FeatureStruct *fs)
{
    if (!buf || cap < 1)
        return -100;
    buf[0] = '\0';
    int len = 0;
    for (int b = 0; fs && b < FS_BUCKETS; b++) {
        if (!fs->heads[b])
            continue;
        if (fs_list_to_text(buf + len, cap - len, fs->heads[b]) < 0)
            return -100;
        len += static_cast<int>(strlen(buf + len));
    }
    return 1;
}
