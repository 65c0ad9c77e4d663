// Capacity limits of the built-in routines' tables.
#pragma once

// Generation output.
constexpr int GEN_OUTPUT_SIZE = 512;     // output sentence, text at most 511 bytes
constexpr int ALIGN_RECORD_ROOM = 99;    // the 99th record abandons the sentence
constexpr int ALIGN_LINK_POOL = 1000;    // two-byte link cells
constexpr int ALIGN_TEXT_POOL = 1000;    // base-form texts with their NULs
constexpr int ALIGN_REL_POOL = 1000;     // relation entries
constexpr int CAND_TABLE_SIZE = 598;     // candidate-list pointers per request

// The built-in table.
constexpr int BUILTIN_SLOTS = 364;       // slots 0 .. 363
