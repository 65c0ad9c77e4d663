// Fixed capacities of the lexicon.
#pragma once

// Dictionary database: files, headers and handles.
constexpr int dic_max_handles = 10;      // open dictionaries at a time
constexpr int dic_header_size = 128;     // DicHeader of either file
constexpr int dic_control_size = 44;     // DicControl inside a header
constexpr int dic_lock_path_size = 100;  // DicHandle::lock_path
constexpr int dic_base_max_read = 132;   // base path of a "r" open
constexpr int dic_base_max_write = 96;   // base path of the other modes
constexpr int dic_base_max_create = 60;  // base path of create_user_dict
constexpr int dic_lock_attempts = 3;     // D_Lock attempts of the writing calls

// B-tree index.
constexpr int bt_page_size = 2048;
constexpr int bt_leaf_slots = 50;     // keys per leaf
constexpr int bt_node_slots = 100;    // keys per internal page
constexpr int bt_leaf_entries = 110;  // first entry byte of a leaf
constexpr int bt_node_entries = 210;  // first entry byte of an internal page
constexpr int bt_max_levels = 6;      // levels of a tree (root level 5 at most)
constexpr int bt_max_key = 255;       // key bytes without the NUL
constexpr int bt_max_leaf_entry = bt_page_size - bt_leaf_entries - 1;  // 1937

// Data-file blocks.
constexpr int dic_unit = 128;     // blocks occupy whole units
constexpr int datasz = 64000;     // a block buffer
constexpr int datasz_static = 4;  // static block buffers

// Objects (DicObject).
constexpr int obj_fields_max = 128;   // fields of one object
constexpr int obj_values_max = 4096;  // values of one object, all fields

// Record blocks.
constexpr int ablock_mblocks_max = 16;   // m-blocks of an A-block
constexpr int ablock_pairs_max = 128;    // setuzoku-bango pairs of an A-block
constexpr int ablock_entries_max = 128;  // entries of an A-block
constexpr int ablock_sblocks_max = 256;  // S-blocks of an A-block
constexpr int gblock_objects_max = 128;  // g objects of a G-block
constexpr int ldm_strings_max = 1000;    // strings of one ldm listed at a time
constexpr int cp_key_max = 60;           // "c" + CP name

// Key data.
constexpr int keydata_max = 2048;         // KeyData of a headword key
constexpr int keydata_entries_max = 255;  // KeyEntry records of a key
constexpr int keydata_pairs_max = 255;    // pairs of a key

// Derived keys.
constexpr int derived_keys_max = 256;   // elements of one list
constexpr int derived_pairs_max = 20;   // pairs of one S-block of one key
constexpr int derived_text_max = 3000;  // key texts of one collection
constexpr int sblock_forms_max = 170;   // forms before a further spelling
constexpr int form_buffer_size = 5000;  // form texts of one S-block

// Reading records: the work areas of the callers.
constexpr int read_slots_max = 1000;      // offsets and gindex slots
constexpr int read_buffer_size = 100000;  // flat-form buffer of the callers
constexpr int read_items_max = 10;        // part-table items

// Writing records.
constexpr int write_parts_max = 128;  // parts of one record write
constexpr int write_ldm_max = 6000;   // ldm of a record being written
constexpr int cp_area_max = 4096;     // a CP area

// Entry order.
constexpr int prty_area_max = 4096;  // a priority area

// Word-form tables.
constexpr int form_groups_max = 5;     // groups of one list lookup
constexpr int form_records_max = 400;  // records a caller's array must hold
constexpr int class_list_max = 100;    // bytes of a sorted class list
constexpr int class_items_max = 50;    // items of a class list

// Word-form front end.
constexpr int conj_work_size = 2010;  // form text of one word
constexpr int conj_part_max = 210;    // one word or tail of a verb phrase
constexpr int conj_name_max = 20;     // a group name
constexpr int conj_value_max = 300;   // one group value while merging
