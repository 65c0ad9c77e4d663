// Unknown words and the passes over the finished chart, called by the chart
// builder and the analysis driver.  Stand-ins until their module is in the
// tree: the unknown-word read gives no readings, the passes change nothing
// except the merge, which unifies each cell's readings into its item.
#pragma once

#include "engine/symbols.h"

struct FeatureNode;
struct FeatureStruct;

int lat_read_unknown(int word, unsigned char *buffer);
int lat_collect_dicecat();
int lat_prune_by_usecat();
int lat_prune_by_attr(SymbolId attr);
int lat_copy_uscp();
int lat_merge_readings();
int lat_unescape_uvalue(FeatureStruct *fs, FeatureNode *node, SymbolId attr, int reading);
int lat_apply_user_category();
extern int lat_user_category_switch;
