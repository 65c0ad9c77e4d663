// Fixed capacities of the lexicon.
#pragma once

// Dictionary database: files, headers and handles.
constexpr int dic_max_handles = 10;       // open dictionaries at a time
constexpr int dic_header_size = 128;      // DicHeader of either file
constexpr int dic_control_size = 44;      // DicControl inside a header
constexpr int dic_lock_path_size = 100;   // DicHandle::lock_path
constexpr int dic_base_max_read = 132;    // base path of a "r" open
constexpr int dic_base_max_write = 96;    // base path of the other modes
constexpr int dic_base_max_create = 60;   // base path of create_user_dict
constexpr int dic_lock_attempts = 3;      // D_Lock attempts of the writing calls

// B-tree index.
constexpr int bt_page_size = 2048;
constexpr int bt_leaf_slots = 50;         // keys per leaf
constexpr int bt_node_slots = 100;        // keys per internal page
constexpr int bt_leaf_entries = 110;      // first entry byte of a leaf
constexpr int bt_node_entries = 210;      // first entry byte of an internal page
constexpr int bt_max_levels = 6;          // levels of a tree (root level 5 at most)
constexpr int bt_max_key = 255;           // key bytes without the NUL
constexpr int bt_max_leaf_entry = bt_page_size - bt_leaf_entries - 1;  // 1937

// Data-file blocks.
constexpr int dic_unit = 128;             // blocks occupy whole units
constexpr int datasz = 64000;             // a block buffer
constexpr int datasz_static = 4;          // static block buffers
