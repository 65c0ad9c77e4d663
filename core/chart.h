// Chart records: the cells of the sentence, their constituents and the kept
// dictionary readings.  The analysis fills them for every sentence; the rule
// engine and the built-in routines walk and edit them.  Lists live in the
// ValuePool as signed 16-bit cells.
#pragma once
#include <cstdint>

struct FeatureStruct;

constexpr int CHART_MAX_CELLS = 100;
constexpr int CHART_MAX_ITEMS = 800;
constexpr int CHART_MAX_LEXNODES = 800;
constexpr int CHART_MAX_ORDER = 99;
constexpr int CHART_MAX_IDIOM_PARTS = 450;
constexpr int READING_LINKS = 10;       // linked readings of a LexNode
constexpr int GROUP_POOL_CELLS = 3000;  // cells of the reading-group pool
constexpr int GROUP_POOL_LIMIT = 2998;  // no group entry at or beyond this cell

// One position of the chart.  Cell 0 is the head: its child list holds the
// first cell of the sentence's chain.
struct ChartCell {
    std::int16_t previous;  // -1 none
    std::int16_t next;      // -1 none
    std::int16_t item;      // ChartItem number, -1 none
    std::int16_t parent;    // owner cell; 0 for built cells, -1 for the head
    std::int32_t
        children;  // ValuePool index of the -1-ended list of first cells of child chains, -1 none
};

// One constituent.
struct ChartItem {
    FeatureStruct *structure;
    std::int32_t readings;  // ValuePool index of its -1-ended LexNode list, -1 none
    std::int16_t visited;
    std::int16_t *daughters;   // item numbers, ended by a value of 0 or below
    std::int16_t *mothers;     // [-cell,] mother items, ended by 0
    std::int16_t *dependents;  // outgoing dependency links, -1-ended
    std::int16_t *heads;       // incoming dependency links, -1-ended
};

// One kept dictionary reading.
struct LexNode {
    FeatureStruct *structure;  // none for a reading dropped by a later pass
    std::int16_t mark;         // -1 when made
    std::int32_t parts;        // ValuePool index of its part list, -1 none
    std::int16_t case_word;    // -1 when made; kept by the case frames
    std::int16_t frame_link;   // -1 when made; first FrameList entry of its case frames
    std::int16_t state;        // -1 when made; set to -1 when the reading is dropped
    std::int32_t dic_slot;     // 0 management, 1 basic, 2..4 user dictionaries; -1 unknown
    std::int32_t a_block;      // address of the A-block
    std::int32_t s_index;      // index of the S-block in it
    std::int32_t entry_no;
    std::int16_t score;                  // reading score, 0 when made
    std::int16_t group;                  // group_pool index of its ReadingGroup, -1 none
    std::int16_t linked[READING_LINKS];  // linked readings, ended by a negative value
};

// One idiom part of a reading.
struct IdiomPart {
    FeatureStruct *structure;
    std::int16_t score;
    std::uint8_t dic;  // dictionary number
};

// Sentence order of the word cells; record 0 is the head {-1, -1, -1, 1}.
struct CellOrderRecord {
    std::int16_t cell;
    std::int16_t item;
    std::int16_t previous;
    std::int16_t next;
};

struct ChartTables {
    ChartCell cells[CHART_MAX_CELLS];
    std::int32_t cell_count;
    ChartItem items[CHART_MAX_ITEMS];
    std::int32_t item_count;
    LexNode lexnodes[CHART_MAX_LEXNODES];
    std::int32_t lexnode_count;
    CellOrderRecord order[CHART_MAX_ORDER];
    std::int32_t order_count;
    IdiomPart parts[CHART_MAX_IDIOM_PARTS];
    std::int32_t part_count;
    // ReadingGroups: -1-ended LexNode lists.
    std::int16_t group_pool[GROUP_POOL_CELLS];
    std::int32_t group_fill;
    std::int32_t lexnode_peak;  // most LexNodes held since the last clear, given-back ones included
};

extern ChartTables chart;

// Empties the chart: no cells, items, readings; the order list holds its head.
void chart_reset();

// The same state as chart_reset, clearing only the records written since the
// last clear: those below each count and the one at it (an append that failed
// may have written it), the LexNodes below their peak, and the group pool
// (a copy that failed may have written past its fill).
void chart_clear_used();

// How many LexNodes from the first may have been written since the last
// clear: those below the count or its peak, and the one after them.
int chart_lexnodes_written();

// The chart cell that holds constituent k: the negated first entry of its
// mother list when that entry is 0 or below; -100 when it is above 0, when
// k is negative or beyond the chart's items.
int chart_item_cell(int item);
