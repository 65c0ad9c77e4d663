// Value-set routines: tests and copies on the values that rules keep at the
// attribute paths of their variables.
#pragma once

#include "engine/fstruct.h"

// Recursive equality of two nodes: the same own values (mutual inclusion and
// the same count; no own values counts as an empty list), and for every
// sub-attribute that has a value on either side an equal valued sub-node of
// the same attribute on the other.  A missing node counts as an empty one.
// 1 equal, -1 not; no pool use.
int feat_equal(const FeatureNode *x, const FeatureNode *y);
