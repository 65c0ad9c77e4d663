// The five dictionary base paths the engine hands to the analysis.
#pragma once

// Management, basic, user dictionaries 1 to 3 (an empty path: none).
constexpr int DICSET_PATHS = 5;
struct DicSet {
    const char *path[DICSET_PATHS];
};
