// DicData field trees: the fields of one block of an entry named by their
// texts, as the entry rings hold them.  Also the allocation wrappers of the
// entry library and the tracking of the string copies the trees point at.
//
// Shape: a block's fields form a sibling list of field nodes; a field node's
// child list holds its nested fields first (nodes with children), then its
// values (nodes without children).  A field read from a dictionary has at
// least one child: one without values or nested fields gets a value node
// whose elt is none.  A compound value is one value node whose elt chain
// holds the parts in order.
//
// Strings that elements point at are symbol names or tracked copies; a tree
// never owns them.  dd_strfree_all (and the readers' and writer's clean-ups)
// free the copies in bulk.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int16_t dde_number = 1;  // 16-bit number, copied by value
constexpr int16_t dde_byte = 3;    // byte, copied by value
constexpr int16_t dde_string = 4;  // string: the only type the library makes
constexpr int16_t dde_nested = 5;  // nested chain, shared by copies

struct DicDataElt {
    DicDataElt *next;
    int16_t type;
    union {
        const char *text;
        int number;
        DicDataElt *nested;
    } value;
};

constexpr uint32_t dd_deleted = 0x2;    // queries skip it, writers leave it out
constexpr uint32_t dd_top_only = 0x10;  // copy-mask bit for the top level alone

constexpr int16_t bl_s = 2;  // s object
constexpr int16_t bl_c = 3;  // c object
constexpr int16_t bl_g = 4;  // g object

struct DicData {
    DicData *next;
    DicData *prev;
    uint32_t flags;
    DicDataElt *elt;
    DicData *child;
    int16_t bl_type;  // 0 in a query means any
};

constexpr int dd_pool_size = 512;

// Pools.
DicData *AllocDicData();
void FreeDicData(DicData *d);
DicDataElt *AllocDicDataElt();
void FreeDicDataElt(DicDataElt *e);
struct DdPoolState {
    int mark;
    int count;
};
DdPoolState dd_data_pool_state();
DdPoolState dd_elt_pool_state();

// Allocation wrappers; source and line name the caller in the report.
void *dd_malloc(size_t size, int line, const char *source);
void *dd_realloc(void *block, size_t size, int line, const char *source);
void *dd_calloc(size_t size, int line, const char *source);
void dd_free(void *block, int line, const char *source);
void dd_set_oom_hook(void (*hook)(int));
void dd_call_oom_hook(int code);
long dd_realloc_total();
// Test hook: the next n allocations of the entry library succeed and the
// ones after fail (pools included); a negative n lets all succeed.
void dd_fail_after(int n);
// True when the hook refuses this allocation (counts it).
bool dd_alloc_refused();

// Tracked string copies.
char *dd_strdup(const char *text);
void dd_strfree_all();
// A tracking stack of heap blocks: push registers one, free_all frees them.
struct Stack;
bool dd_track(Stack **stack, void *block);
void dd_track_free_all(Stack *stack);
// A heap copy of length bytes registered on a tracking stack, or none.
void *dd_tracked_copy(Stack **stack, const void *bytes, size_t length, int line,
                      const char *source);
// Forgets a tracked block (the caller frees it); true when it was tracked.
bool dd_untrack(Stack *stack, const void *block);

// The text of a node's first element, with the element-type report of the
// readers (source names the module, line the place of the check).
const char *dd_elt_text(const DicData *node, const char *source, int line);

// Queries: texts compared byte for byte, deleted nodes skipped.
DicData *find_dic_data(DicData *list, const char *name, int bl_type);
DicData *find_dd_field_any(DicData *list, const char *name);
DicData *dd_find_by_name(DicData *list, const char *name, int bl_type);
const char *get_dd_value(DicData *list, const char *name, int bl_type, int *absent);
const char *get_dd_string(DicData *list, const char *name);
const char *dd_first_child_string(DicData *list, const char *name, int bl_type);
int dd_child_strings(DicData *list, const char *name, int bl_type, const char **out, int n);
int get_dd_values(DicData *list, const char *name, int bl_type, const char **out, int n);
int get_dd_value_lists(DicData *list, const char *name, int bl_type, const char *(*out)[10], int n);
int get_dd_subvalue(DicData *list, const char *name, const char *sub, int bl_type, char *out,
                    int size);
int find_dd_values(DicData *list, const char *name, const char *key, int bl_type, const char **out,
                   int n, int mode);

// Construction and edits.
DicDataElt *new_dd_elt(const char *text);
DicData *new_dd_field(const char *name, int bl_type, const char *value);
DicData *new_dd_field_list(const char *name, int bl_type, const char *const *texts);
DicData *new_dd_field3(const char *name, const char *sub, int bl_type, const char *value);
DicData *insert_dd_after(DicData *node, DicData *added);
DicData *append_dd(DicData *node, DicData *added);
int set_dd_value(DicData *list, const char *name, int bl_type, const char *value);
int add_dd_value(DicData *list, const char *name, int bl_type, const char *value);
int add_dd_subfield(DicData *list, const char *name, const char *sub);
int add_dd_subvalue(DicData *list, const char *name, const char *sub, int bl_type,
                    const char *value);
int delete_dd_field(DicData *list, const char *name, int bl_type);

// Copies and release.
DicData *copy_dic_data(const DicData *node, uint32_t must, uint32_t must_not, int bl_type);
DicData *copy_dic_data_list(const DicData *list, uint32_t must, uint32_t must_not, int bl_type);
DicData *copy_dd_live(const DicData *list);
// copy_dd_live that fails as a whole (*ok 0, none) when any node could not
// be copied, so that a copy never silently loses fields.
DicData *copy_dd_live_strict(const DicData *list, int *ok);
DicDataElt *copy_dic_data_elts(const DicDataElt *chain);
// free_strings frees the texts that are tracked copies (and forgets them);
// symbol names are never freed.
void free_dic_data(DicData *node, int free_strings);
void free_dic_data_list(DicData *list, int free_strings);
void free_dic_data_elts(DicDataElt *chain, int free_strings);

// Grouped structures of an s object: "USS" usage groups and "COCR".
DicData *new_uss_j(const char *jorgspl, const char *csh, const char *kase);
DicData *new_uss_e(const char *eorgspl, const char *pos, const char *pspl, const char *const *ako);
int uss_equal_j(DicData *group, const char *jorgspl, const char *csh, const char *kase);
int uss_equal_e(DicData *group, const char *eorgspl, const char *pos, const char *pspl);
int add_uss_j(DicData *tree, const char *jorgspl, const char *csh, const char *kase);
int add_uss_e(DicData *tree, const char *eorgspl, const char *pos, const char *pspl,
              const char *const *ako);
int merge_dic_data(DicData *tree, DicData *other);
int merge_COCR(DicData *node, DicData *other);
int merge_USS_JE(DicData *uss, DicData *other);
int merge_USS_EJ(DicData *uss, DicData *other);

// Empties the pools, the tracked strings, the hooks (tests).
void dic_data_reset();
