// Helpers on -1-ended SymbolId lists.
#include "analysis/list_helpers.h"

#include <cstring>

#include "analysis/case_frame.h"

namespace {

// The role columns by name, looked up once per symbol table.
struct RoleIds {
    int32_t generation;
    SymbolId ids[6];
};

RoleIds roles_cache = {-1, {-1, -1, -1, -1, -1, -1}};

// The cached ids hold for one generation of the symbol table; when the number differs, all six
// names are looked up again.
const RoleIds &role_ids()
{
    static const char *const names[6] = {"SUB", "IOB", "DOB", "PREP", "COMP", "CONJ"};
    if (roles_cache.generation != sym_table.generation) {
        for (int i = 0; i < 6; i++) {
            SymbolId id;
            // A role name the table lacks is kept as -1, which matches no list value because lists
            // end at the first negative.
            roles_cache.ids[i] = sym_lookup(names[i], &id) >= 0 ? id : -1;
        }
        roles_cache.generation = sym_table.generation;
    }
    return roles_cache;
}

// 1 when the name of value begins with the name of some table value.
bool has_prefix_in(const SymbolId *table, SymbolId value)
{
    // A value without a name has no prefix, so filter_prefixed leaves it out when keep is true and
    // writes it when keep is false.
    const char *name = sym_name(value);
    if (!name)
        return false;
    for (int i = 0; i < LIST_READ_MAX && table[i] >= 0; i++) {
        const char *prefix = sym_name(table[i]);
        if (prefix && strncmp(name, prefix, strlen(prefix)) == 0)
            return true;
    }
    return false;
}

int filter_prefixed(const SymbolId *table, const SymbolId *query, SymbolId *out, bool keep)
{
    // Ending out first gives the early return an empty list. For the same reason out must not be
    // the query array, which would be emptied before it is read.
    out[0] = -1;
    if (!table || !query)
        return -1;
    int n = 0;
    for (int i = 0; i < LIST_READ_MAX && query[i] >= 0; i++)
        if (has_prefix_in(table, query[i]) == keep)
            out[n++] = query[i];
    out[n] = -1;
    return n > 0 ? 1 : -1;
}

// room is the most values the list may hold, so the array needs room + 1 cells. With 5, 9, -1,
// adding 9 gives place 1 and adding 7 writes it at place 2.
int add_unique(SymbolId *list, SymbolId value, int room)
{
    int n = 0;
    for (; list[n] >= 0; n++)
        if (list[n] == value)
            return n;
    // Tested after the search, so a value already present still gives its place in a full list.
    if (n >= room)
        return -100;
    list[n] = value;
    list[n + 1] = -1;
    return n;
}

}  // namespace

int list_find_value(const SymbolId *list, SymbolId value)
{
    for (int i = 0; list && i < LIST_READ_MAX && list[i] >= 0; i++)
        if (list[i] == value)
            return i;
    return -1;
}

int list_intersect_values(const SymbolId *first, const SymbolId *second, SymbolId *out, int cap)
{
    int n = 0;
    // Stopping at cap - 1 keeps a cell for the end mark; further matches are dropped. First 3, 5
    // and second 5, 5, 3 give 3, 5, 5.
    for (int i = 0; first && second && i < LIST_READ_MAX && first[i] >= 0; i++)
        for (int j = 0; j < LIST_READ_MAX && second[j] >= 0; j++)
            if (first[i] == second[j] && n < cap - 1)
                out[n++] = first[i];
    if (cap > 0)
        out[n] = -1;
    return n > 0 ? n : -1;
}

int list_keep_prefixed(const SymbolId *table, SymbolId *out, const SymbolId *query)
{
    return filter_prefixed(table, query, out, true);
}

int list_drop_prefixed(const SymbolId *table, const SymbolId *query, SymbolId *out)
{
    return filter_prefixed(table, query, out, false);
}

int list_slot_position(const SymbolId *roles, int column)
{
    const RoleIds &r = role_ids();
    int found = -1;
    for (int i = 0; roles && i < LIST_READ_MAX && roles[i] >= 0; i++) {
        int col = -1;
        for (int c = 0; c < 6 && col < 0; c++)
            if (r.ids[c] == roles[i])
                col = c;
        // One value that is no role rejects the whole list, even after a match, so the loop runs
        // on once found is set.
        if (col < 0)
            return -1;
        if (col == column && found < 0)
            found = i;
    }
    return found;
}

int list_add_unique(SymbolId *list, SymbolId value)
{
    int r = add_unique(list, value, LIST_READ_MAX - 1);
    return r < 0 ? r : 1;
}

int list_add_unique_1000(SymbolId *list, SymbolId value) { return add_unique(list, value, 999); }

int list_merge_unique(SymbolId *first, const SymbolId *second)
{
    for (; second && *second >= 0; second++)
        list_add_unique(first, *second);
    return 1;
}

int list_find_fixed_name(const SymbolId *list, int n)
{
    const char *wanted = pset_name_text(n);
    if (!list || !wanted)
        return -1;
    for (int i = 0; i < LIST_READ_MAX && list[i] >= 0; i++) {
        const char *name = sym_name(list[i]);
        if (name && strcmp(name, wanted) == 0)
            return i;
    }
    return -1;
}
