// Dependency links between chart items, built from the NID, HID and DID
// numbers the rules wrote into the items' structures.
#pragma once
#include <cstdint>

struct FeatureStruct;

struct DepLinkState {
    int root_item;  // the generation walks start here
    bool je_direction;  // Japanese-to-English rules (CASE takes part, no fallbacks)
};
extern DepLinkState dep_links;
void dep_links_reset();

int build_dependency_links();
int link_dependents(int item, std::uint8_t* visited);
int add_dependency(int head, int dependent);
int fs_get_number(FeatureStruct* fs, std::int16_t attribute);
void compact_link_list(std::int16_t* list);
