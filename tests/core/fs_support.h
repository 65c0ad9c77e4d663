// Test helpers: structures written in the text form, attribute paths by
// name, and structures printed back.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/fsops.h"

// Preset symbols, empty pools.
inline void fs_test_reset()
{
    sym_init_preset();
    fs_pools_clear();
}

inline SymbolId sym(const char *name)
{
    SymbolId id = -1;
    sym_intern(name, &id);
    return id;
}

// The node list of a text, parsed into the engine's pools as start-up data
// is (values interned).
inline FeatureNode *parse_nodes(const char *text)
{
    int used_nodes = 0, used_ids = 0;
    FeatureNode *nodes = fs_node_pool.static_nodes + fs_static_used();
    SymbolId *ids = value_pool.cells + value_pool.fill;
    FeatureNode *r =
        fs_parse_text(text, nodes, fs_node_pool.static_nodes + FS_STATIC_NODES, &used_nodes, ids,
                      value_pool.cells + VALUE_POOL_CELLS, &used_ids, 0);
    fs_static_set_used(fs_static_used() + used_nodes);
    value_pool.fill += used_ids;
    return r;
}

// A new structure holding the attributes of a text.
inline FeatureStruct *parse_fs(const char *text)
{
    FeatureStruct *fs = fs_new();
    fs_from_list(fs, parse_nodes(text));
    return fs;
}

// The text form of one node (not its siblings); "-" for none.
inline std::string node_text(const FeatureNode *n)
{
    if (!n)
        return "-";
    FeatureNode one = *n;
    one.next = nullptr;
    static char buf[8192];
    if (fs_list_to_text(buf, sizeof buf, &one) != 1)
        return "?";
    return buf + 1;  // without the leading "#"
}

// The text form of a structure's attributes in name order.
inline std::string fs_text(const FeatureStruct *fs)
{
    std::vector<std::string> parts;
    for (int b = 0; fs && b < FS_BUCKETS; b++)
        for (const FeatureNode *n = fs->heads[b]; n; n = n->next)
            parts.push_back(node_text(n));
    std::sort(parts.begin(), parts.end());
    std::string s;
    for (const std::string &p : parts)
        s += "#" + p;
    return s;
}

// Whether every bucket that holds a node has its bit in filled (the walks
// of merges and copies skip the others).
inline bool fs_filled_covers(const FeatureStruct *fs)
{
    for (int b = 0; b < FS_BUCKETS; b++)
        if (fs->heads[b] && !(fs->filled >> b & 1))
            return false;
    return true;
}

// A variable argument (register 1) with the path "A.B.C".
struct PathArg {
    std::vector<uint8_t> bytes;
    explicit PathArg(const char *path)
    {
        bytes = {1, 0};
        std::string p = path;
        size_t start = 0;
        while (!p.empty() && start <= p.size()) {
            size_t dot = p.find('.', start);
            std::string name =
                p.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            SymbolId id = sym(name.c_str());
            bytes.push_back(static_cast<uint8_t>((id >> 8) & 0xFF));
            bytes.push_back(static_cast<uint8_t>(id & 0xFF));
            bytes[1]++;
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
    }
    const uint8_t *data() const { return bytes.data(); }
};
