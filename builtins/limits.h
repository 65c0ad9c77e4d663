// Capacity limits of the built-in routines' tables.
#pragma once

// Generation output.
constexpr int GEN_OUTPUT_SIZE = 512;   // output sentence, text at most 511 bytes
constexpr int ALIGN_RECORD_ROOM = 99;  // the 99th record abandons the sentence
constexpr int ALIGN_LINK_POOL = 1000;  // two-byte link cells
constexpr int ALIGN_TEXT_POOL = 1000;  // base-form texts with their NULs
constexpr int ALIGN_REL_POOL = 1000;   // relation entries
constexpr int CAND_TABLE_SIZE = 598;   // candidate-list pointers per request

// Dictionary routines.
constexpr int DICT_MATCH_ROWS = 120;  // matching rows (and collected values) per table call

constexpr int NODE_TABLE_A_ROWS = 200;
constexpr int NODE_TABLE_D_ROWS = 70;
constexpr int NODE_TABLE_M_ROWS = 70;
constexpr int NTBL_QUERY_CELLS = 2000;   // cells of the query a free-case lookup builds
constexpr int CP_NAME_TEXT = 250;        // bytes of a CP name looked up
constexpr int CP_BLOCK_SIZE = 5000;      // largest G-block read for a CP
constexpr int CP_LOCAL_NAMES = 500;      // local names of one G-block
constexpr int CP_KEPT_SLOTS = 1024;      // G-blocks of the fixed dictionaries kept, one per slot
constexpr int CP_KEPT_RING = 256 << 10;  // bytes of the ring they are kept in
constexpr int CP_KEPT_RECORD = 16384;    // bytes of the largest kept, its objects unpacked
constexpr int READINGS_LIMIT = 798;      // readings a lookup may bring the count to
constexpr int INFLECT_ARG_TEXT = 100;    // bytes of a class, type or written form
constexpr int INFLECT_OUTPUT = 512;      // word-form text, at most 511 bytes
constexpr int INFLECT_KEPT_SETS = 2048;  // word-form engine answers kept for inputs asked again,
constexpr int INFLECT_KEPT_WAYS = 2;     // in sets of two
constexpr int INFLECT_KEPT_BYTES = 296;  // inputs and text of one kept answer, NULs included
constexpr int INFLECT_KEPT_NODES = 16;   // top-level attributes of a kept answer's parse
constexpr int INFLECT_KEPT_VALUES = 32;  // values of a kept answer's parse
