/*
 * Derives head and dependent lists for the chart's items from numbers in their feature structures.
 * build_dependency_links looks up the attribute ids, finds the root through the head cell and
 * starts link_dependents, which descends through the daughters and handles each item once. An
 * item's HID and DID numbers are matched against the NID of its mothers and daughters, and
 * add_dependency records each pair on both sides. The resulting lists lie in the ValuePool and end
 * at -1, while mother and daughter lists end at 0 or below.
 */
#include "interpreter/dep_links.h"

#include <cstring>

#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "interpreter/ruleset_driver.h"

DepLinkState dep_links = {-1};

namespace {
struct LinkAttrs {
    // Filled by build_dependency_links before the descent, which reads them at every level; -1
    // stands for a name the symbol table does not know.
    SymbolId nid, hid, did, cp, kase;
    int root;
    bool je;
};
LinkAttrs attrs;
}  // namespace

void dep_links_reset() { dep_links.root_item = -1; }

static SymbolId attr_id(const char *name)
{
    SymbolId id = -1;
    return sym_lookup(name, &id) >= 0 ? id : -1;
}

int fs_get_number(FeatureStruct *fs, SymbolId attribute)
{
    if (fs == nullptr || attribute < 0)
        return -1;
    const FeatureNode *node = fs_get(fs, attribute);
    if (node == nullptr || node->values == nullptr || node->values[0] < 0)
        return -1;
    // Only the first value counts. Ids below SYM_NUMBER_COUNT are their own number; others are
    // converted.
    SymbolId v = node->values[0];
    return v < SYM_NUMBER_COUNT ? v : sym_to_number(v);
}

void compact_link_list(std::int16_t *list)
{
    if (list == nullptr)
        return;
    // Works in place, as w never passes r: 5, -3, 7, 0 becomes 5, 7, 0.
    int w = 0;
    for (int r = 0; list[r] != 0; ++r)
        if (list[r] > 0)
            list[w++] = list[r];
    list[w] = 0;
}

static bool in_list(const std::int16_t *list, int v)
{
    if (list == nullptr)
        return false;
    for (; *list >= 0; ++list)
        if (*list == v)
            return true;
    return false;
}

// Copies a -1-ended list to the top of the ValuePool with v appended.
static std::int16_t *grown_copy(const std::int16_t *list, int v)
{
    int n = 0;
    if (list)
        while (list[n] >= 0)
            ++n;
    std::int32_t at = value_pool.fill;
    // Room is needed for the n old entries, v and the end mark: 4, 9, -1 grown by 12 takes four
    // cells. The old list stays in the pool unused.
    if (at + n + 2 > VALUE_POOL_CELLS - 1)
        return nullptr;
    std::int16_t *out = &value_pool.cells[at];
    for (int i = 0; i < n; ++i)
        out[i] = list[i];
    out[n] = static_cast<std::int16_t>(v);
    out[n + 1] = -1;
    value_pool.fill = at + n + 2;
    return out;
}

int add_dependency(int head, int dependent)
{
    ChartItem &h = chart.items[head];
    ChartItem &dep = chart.items[dependent];
    if (in_list(h.dependents, dependent))
        return 1;
    std::int16_t *grown = grown_copy(h.dependents, dependent);
    if (grown == nullptr)
        return -100;
    h.dependents = grown;
    if (!in_list(dep.heads, head)) {
        grown = grown_copy(dep.heads, head);
        if (grown == nullptr)
            return -100;
        dep.heads = grown;
    }
    return 1;
}

static bool valid_item(int k) { return k >= 0 && k < chart.item_count; }

static int nid_of(int k)
{
    // The -2 keeps an invalid item apart from a valid one without a number, which gives -1.
    return valid_item(k) ? fs_get_number(chart.items[k].structure, attrs.nid) : -2;
}

// The first entry of a daughter or (compacted) mother list whose NID number
// is n; both lists end at a value of 0 or below.  -1 when none.
static int find_by_nid(const std::int16_t *list, int n)
{
    if (list == nullptr)
        return -1;
    for (; *list > 0; ++list)
        if (nid_of(*list) == n)
            return *list;
    return -1;
}

static bool has_value(FeatureStruct *fs, SymbolId attr)
{
    return fs && attr >= 0 && fs_node_has_value(fs_get(fs, attr)) == 1;
}

int link_dependents(int a, std::uint8_t *visited)
{
    if (!valid_item(a) || visited[a])
        return 1;
    ChartItem &item = chart.items[a];
    // find_by_nid stops at the first value of 0 or below, so negative entries must be squeezed out
    // before the search.
    compact_link_list(item.mothers);
    visited[a] = 1;
    const std::int16_t *daughters = item.daughters;
    if (daughters == nullptr || daughters[0] <= 0)
        return 0;
    const std::int16_t *mothers = item.mothers;
    bool takes_part =
        attrs.je ? has_value(item.structure, attrs.kase) : !has_value(item.structure, attrs.cp);
    if (takes_part) {
        int h = fs_get_number(item.structure, attrs.hid);
        int g = h != -1 ? find_by_nid(mothers, h) : -1;
        if (g < 0)
            g = find_by_nid(daughters, h);
        // Only the root may go without a head. In the other direction than je, the first mother
        // stands in when no number matches.
        if (g < 0 && a != attrs.root) {
            if (attrs.je || mothers == nullptr || mothers[0] <= 0)
                return -100;
            g = mothers[0];
        }
        if (g >= 0 && add_dependency(g, a) != 1)
            return -100;
        int dn = fs_get_number(item.structure, attrs.did);
        g = dn != -1 ? find_by_nid(daughters, dn) : -1;
        if (g < 0)
            g = find_by_nid(mothers, dn);
        if (g < 0) {
            if (attrs.je)
                return -100;
            g = daughters[0];
        }
        if (add_dependency(a, g) != 1)
            return -100;
    }
    // The descent goes on even below an item that takes no part itself.
    for (const std::int16_t *p = item.daughters; p && *p > 0; ++p)
        if (link_dependents(*p, visited) == -100)
            return -100;
    return 1;
}

int build_dependency_links()
{
    attrs = {attr_id("NID"),         attr_id("HID"),  attr_id("DID"),
             attr_id("CP"),          attr_id("CASE"), -1,
             rule_run.direction == 1};
    int root = -1;
    if (chart.cell_count > 0) {
        std::int32_t list = chart.cells[0].children;
        int first = list >= 0 && list < VALUE_POOL_CELLS ? value_pool.cells[list] : -1;
        if (first > 0 && first < chart.cell_count)
            root = chart.cells[first].item;
    }
    dep_links.root_item = root;
    attrs.root = root;
    if (!valid_item(root))
        return -100;
    std::uint8_t visited[CHART_MAX_ITEMS];
    std::memset(visited, 0, sizeof visited);
    if (value_pool.fill + 2 >= VALUE_POOL_CELLS - 1)
        return -100;
    // Gives the root an empty mother list in place of its own, so no head is found above it.
    std::int16_t *mothers = &value_pool.cells[value_pool.fill];
    mothers[0] = mothers[1] = 0;
    value_pool.fill += 2;
    chart.items[root].mothers = mothers;
    // A root without daughters makes link_dependents answer 0, which counts as success.
    return link_dependents(root, visited) == -100 ? -100 : 1;
}
