// Grouped structures of an s object: "USS" usage groups (Japanese groups of
// JORGSPL, CSH and CASE; English groups of EORGSPL, POS, PSPL and an AKO
// list), chained as nested "USS" nodes, and the "COCR" word list; merges of
// two trees' groups.
#include <cstdio>
#include <cstring>

#include "lexicon/dic_data.h"

namespace {

// Builds, compares and merges usage groups, each a "USS" node whose children are its named fields
// plus at most one further "USS" node that holds the next group. The Japanese and English variants
// share the same routines and differ in the table of field names they pass, with the AKO list as
// an English extra. Adding looks along the chain for an equal group before it makes a new one, and
// merging does this for each group of the other tree. Two word lists under "COCR" are joined by
// the same value merge that serves the AKO lists.
const char *const j_names[3] = {"JORGSPL", "CSH", "CASE"};
// add_uss recognises an English group by the address of this table, so callers must pass the table
// itself and not a copy of it.
const char *const e_names[3] = {"EORGSPL", "POS", "PSPL"};

// An empty text counts as not given, so no field is made for it and uss_equal expects none.
bool present(const char *t) { return t && *t; }

// Links a field at the end of a chain; false when it could not be made.
bool chain_add(DicData **first, DicData *f)
{
    if (!f)
        return false;
    if (*first)
        append_dd(*first, f);
    else
        *first = f;
    return true;
}

// The fields of a group, linked in order; none when nothing was given or
// memory ran out (*failed then set).
DicData *group_fields(const char *const names[3], const char *const texts[3],
                      const char *const *ako, bool *failed)
{
    DicData *first = nullptr;
    *failed = false;
    for (int i = 0; i < 3 && !*failed; ++i)
        if (present(texts[i]))
            *failed = !chain_add(&first, new_dd_field(names[i], bl_s, texts[i]));
    // An AKO list without entries makes no field at all.
    if (!*failed && ako && ako[0])
        *failed = !chain_add(&first, new_dd_field_list("AKO", bl_s, ako));
    if (*failed) {
        free_dic_data_list(first, 0);
        return nullptr;
    }
    return first;
}

// Takes over the fields: they are freed here if the group node cannot be made, which make_group
// relies on.
DicData *new_uss(DicData *fields)
{
    DicData *u = new_dd_field("USS", bl_s, nullptr);
    if (!u) {
        free_dic_data_list(fields, 0);
        return nullptr;
    }
    u->child = fields;
    return u;
}

DicData *make_group(const char *const names[3], const char *const texts[3], const char *const *ako)
{
    bool failed = false;
    DicData *fields = group_fields(names, texts, ako, &failed);
    return failed ? nullptr : new_uss(fields);
}

DicData *next_group(DicData *group) { return find_dic_data(group->child, "USS", bl_s); }

// Returns 1 for equal and -1 otherwise. A field must be missing exactly where its text is not
// given: a group with only JORGSPL "a" differs from "a" with a CASE, and also from a query without
// JORGSPL. The AKO list takes no part.
int uss_equal(DicData *group, const char *const names[3], const char *const texts[3])
{
    for (int i = 0; i < 3; ++i) {
        int absent = 0;
        const char *v = get_dd_value(group->child, names[i], 0, &absent);
        if (absent != (present(texts[i]) ? 0 : 1))
            return -1;
        if (!absent && (!v || strcmp(v, texts[i]) != 0))
            return -1;
    }
    return 1;
}

// Appends to an AKO field every live value of another that it lacks.
int merge_values(DicData *field, DicData *other)
{
    for (DicData *v = other->child; v; v = v->next) {
        if (v->child || (v->flags & dd_deleted) || !v->elt)
            continue;
        const char *t = v->elt->value.text;
        bool held = false;
        for (DicData *w = field->child; w && !held; w = w->next)
            held = !w->child && !(w->flags & dd_deleted) && w->elt && t &&
                   strcmp(w->elt->value.text, t) == 0;
        if (held)
            continue;
        DicData *c = copy_dic_data(v, 0, 0, 0);
        if (!c)
            return -1;
        if (field->child)
            append_dd(field->child, c);
        else
            field->child = c;
    }
    return 1;
}

int add_ako(DicData *group, const char *const *ako)
{
    for (int i = 0; ako && ako[i]; ++i) {
        // add_dd_value needs an existing list to search and insert into, so a group without
        // children gets its AKO field directly, with the first word as its value. Later words then
        // take the other branch, which skips duplicates.
        if (!group->child) {
            if (!(group->child = new_dd_field("AKO", bl_s, ako[i])))
                return -1;
        } else if (add_dd_value(group->child, "AKO", bl_s, ako[i]) < 0) {
            return -1;
        }
    }
    return 1;
}

int add_uss(DicData *tree, const char *const names[3], const char *const texts[3],
            const char *const *ako)
{
    if (!tree)
        return -1;
    DicData *top = find_dic_data(tree, "USS", bl_s);
    if (!top) {
        DicData *g = make_group(names, texts, ako);
        if (!g)
            return -1;
        insert_dd_after(tree, g);
        return 2;
    }
    for (DicData *g = top; g; g = next_group(g))
        if (uss_equal(g, names, texts) == 1)
            return names == e_names ? add_ako(g, ako) : 1;
    bool failed = false;
    DicData *fields = group_fields(names, texts, ako, &failed);
    if (failed)
        return -1;
    DicData *nested = new_uss(top->child);
    if (!nested) {
        free_dic_data_list(fields, 0);
        return -1;
    }
    // The top node stays where it is in the tree and takes the new fields, while its former
    // children move one level down. Adding B to a top group A gives USS(B, USS(A)), and adding C
    // then gives USS(C, USS(B, USS(A))).
    if (fields) {
        append_dd(fields, nested);
        top->child = fields;
    } else {
        top->child = nested;
    }
    return 1;
}

const char *group_value(DicData *group, const char *name)
{
    int absent = 0;
    return get_dd_value(group->child, name, 0, &absent);
}

int merge_uss(DicData *uss, DicData *other, const char *const names[3], bool english)
{
    DicData *bottom = uss;
    // New groups are hung into the innermost one, which has no "USS" child yet. Merging B, C into
    // A, B finds B present and yields A, B, C.
    while (next_group(bottom))
        bottom = next_group(bottom);
    for (DicData *o = other; o; o = next_group(o)) {
        const char *texts[3] = {group_value(o, names[0]), group_value(o, names[1]),
                                group_value(o, names[2])};
        DicData *same = nullptr;
        // The search covers groups added earlier in this merge, so a repeat within the other chain
        // is not added a second time.
        for (DicData *g = uss; g && !same; g = next_group(g))
            if (uss_equal(g, names, texts) == 1)
                same = g;
        if (same) {
            if (!english)
                continue;
            DicData *a = find_dic_data(same->child, "AKO", 0);
            DicData *b = find_dic_data(o->child, "AKO", 0);
            if (!a || !b)
                printf("merge_USS_EJ:AKO not found!\n");
            else if (merge_values(a, b) < 0)
                return -1;
            continue;
        }
        const char *ako[64] = {nullptr};
        // The limit of 63 leaves the last of the 64 slots null, and new_dd_field_list needs that
        // null to stop.
        if (english)
            get_dd_values(o->child, "AKO", 0, ako, 63);
        DicData *g = make_group(names, texts, english ? ako : nullptr);
        if (!g)
            return -1;
        // The group goes in front of the other children, so both directions of the link are set by
        // hand. It then becomes the innermost group, which keeps the order of the other chain.
        g->next = bottom->child;
        if (bottom->child)
            bottom->child->prev = g;
        bottom->child = g;
        bottom = g;
    }
    return 1;
}

}  // namespace

DicData *new_uss_j(const char *jorgspl, const char *csh, const char *kase)
{
    // The texts must stand in the order of the name table, since the two are matched by index.
    const char *texts[3] = {jorgspl, csh, kase};
    return make_group(j_names, texts, nullptr);
}

DicData *new_uss_e(const char *eorgspl, const char *pos, const char *pspl, const char *const *ako)
{
    const char *texts[3] = {eorgspl, pos, pspl};
    return make_group(e_names, texts, ako);
}

int uss_equal_j(DicData *group, const char *jorgspl, const char *csh, const char *kase)
{
    const char *texts[3] = {jorgspl, csh, kase};
    return uss_equal(group, j_names, texts);
}

int uss_equal_e(DicData *group, const char *eorgspl, const char *pos, const char *pspl)
{
    const char *texts[3] = {eorgspl, pos, pspl};
    return uss_equal(group, e_names, texts);
}

int add_uss_j(DicData *tree, const char *jorgspl, const char *csh, const char *kase)
{
    const char *texts[3] = {jorgspl, csh, kase};
    return add_uss(tree, j_names, texts, nullptr);
}

int add_uss_e(DicData *tree, const char *eorgspl, const char *pos, const char *pspl,
              const char *const *ako)
{
    const char *texts[3] = {eorgspl, pos, pspl};
    return add_uss(tree, e_names, texts, ako);
}

int merge_COCR(DicData *node, DicData *other)
{
    // Each side is looked up on its own, with JORGSPL tried before EORGSPL, and the values of the
    // other side are added to the field found in node.
    DicData *a = find_dic_data(node->child, "JORGSPL", 0);
    if (!a)
        a = find_dic_data(node->child, "EORGSPL", 0);
    DicData *b = find_dic_data(other->child, "JORGSPL", 0);
    if (!b)
        b = find_dic_data(other->child, "EORGSPL", 0);
    if (!a || !b) {
        printf("merge_COCR:ORGSPL not found!\n");
        return -1;
    }
    return merge_values(a, b);
}

int merge_USS_JE(DicData *uss, DicData *other) { return merge_uss(uss, other, j_names, false); }
int merge_USS_EJ(DicData *uss, DicData *other) { return merge_uss(uss, other, e_names, true); }

int merge_dic_data(DicData *tree, DicData *other)
{
    if (!tree)
        return -1;
    DicData *oc = find_dic_data(other, "COCR", bl_s);
    if (oc) {
        DicData *c = find_dic_data(tree, "COCR", bl_s);
        if (c) {
            merge_COCR(c, oc);
        } else {
            // Zero masks let deleted children through as well. The nodes are new but the texts are
            // shared, so the strings of the other tree must outlive this one.
            DicData *copy = copy_dic_data(oc, 0, 0, 0);
            if (!copy)
                return -1;
            insert_dd_after(tree, copy);
        }
    }
    DicData *ou = find_dic_data(other, "USS", bl_s);
    if (!ou)
        return 1;
    DicData *u = find_dic_data(tree, "USS", bl_s);
    if (!u) {
        DicData *copy = copy_dic_data(ou, 0, 0, 0);
        if (!copy)
            return -1;
        insert_dd_after(tree, copy);
        return 1;
    }
    // The tree's own top group decides which merge runs; the groups of the other tree are not
    // consulted.
    return find_dic_data(u->child, "JORGSPL", 0) ? merge_USS_JE(u, ou) : merge_USS_EJ(u, ou);
}
