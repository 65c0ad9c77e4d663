// Dependency links between chart items, built from the NID, HID and DID
// numbers the rules wrote into the items' structures.
#pragma once
#include <cstdint>

#include "core/symbols.h"

struct FeatureStruct;

struct DepLinkState {
    int root_item;  // the item of the sentence's first cell; the generation walks start here
};
extern DepLinkState dep_links;
void dep_links_reset();

int build_dependency_links();
int link_dependents(int item, std::uint8_t *visited);
int add_dependency(int head, int dependent);
int fs_get_number(FeatureStruct *fs, SymbolId attribute);
// Removes the entries of 0 and below from a 0-ended list in place.
void compact_link_list(std::int16_t *list);
