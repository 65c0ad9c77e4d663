// Built-in routines on the tables loaded at start: decision tables, the
// free-case tables, compound-phrase lookups and word inflection.
#pragma once

#include "engine/fstruct.h"

struct DecisionTable;

// One tested cell of row `row`, column `column` against the node of the
// column's attribute (or none): 1 pass, -1 fail.  The repeat cell is the
// caller's; the table is never changed.
int dtable_match_cell(const DecisionTable *t, const FeatureNode *node, int row, int column);
