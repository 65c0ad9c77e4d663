// Entry, Path and Gpath rings: the form in which the dictionary editor holds
// one key.  The entry ring has the key's own entry and its further entries
// (records of other headwords that reach the key); each entry a ring of
// paths (senses: s object with its c object), each path a ring of gpaths
// (renderings: g objects).  Fields live in DicData lists (dic_data.h).
//
// Every ring is circular and doubly linked through a sentinel that holds no
// data: an Entry of kind -1, a Path or Gpath with flag 0x1.  An empty ring is
// the sentinel linked to itself.
#pragma once

#include <cstdint>

#include "lexicon/dic_data.h"

// The path library's error number, set on failure.
extern int path_errno;
constexpr int perr_memory = -4001;
constexpr int perr_too_large = -4101;    // data too large, field beyond the object
constexpr int perr_bad_field = -4102;    // negative field number
constexpr int perr_bad_value = -4103;    // unknown value number
constexpr int perr_no_body = -4201;      // field node without a child list
constexpr int perr_broken = -4301;       // ring linked wrongly
constexpr int perr_complicated = -4302;  // compound value too complicated
constexpr int perr_read = -4401;
constexpr int perr_write = -4402;
constexpr int perr_delete = -4403;

constexpr int entry_kind_head = -1;
constexpr int entry_kind_own = 0;
constexpr int entry_kind_further = 1;

constexpr uint32_t ring_head = 0x1;
constexpr uint32_t path_copy_t = 0x4;    // CBCOPY "T" (GBCOPY "T" on a gpath)
constexpr uint32_t path_new = 0x8;       // made in the editor
constexpr uint32_t path_cp_link = 0x20;  // c-block links to the CP named by cpname
constexpr uint32_t path_mgmt = 0x40;     // read from a management-CP record
constexpr uint32_t path_copy_s = 0x100;  // CBCOPY "S"

constexpr int entry_name_size = 60;
constexpr int path_cpname_size = 32;
constexpr int ring_label_size = 16;
constexpr int gpath_text_size = 60;

struct Path;
struct Gpath;

struct Entry {
    Entry *next, *prev;
    int32_t kind;
    char name[entry_name_size];  // further entry: the headword it points at
    Path *paths;
};

struct Path {
    Path *next, *prev;
    uint32_t flags;
    uint32_t state;   // 1 made by path_alloc, 0 read
    DicData *fields;  // s fields (bl_type 2), then c fields (3)
    char cpname[path_cpname_size];
    char label[ring_label_size];
    Gpath *gpaths;
};

struct Gpath {
    Gpath *next, *prev;
    uint32_t flags;
    uint32_t state;   // 2 made by gpath_alloc, 0 read
    DicData *fields;  // g fields (bl_type 4)
    char text[gpath_text_size];
    char label[ring_label_size];
};

constexpr int entry_pool_size = 10;
constexpr int path_pool_size = 128;
constexpr int gpath_pool_size = 256;

// Records: pool first, then the heap; a bookkeeping error ends the process.
Entry *entry_alloc();
Path *path_alloc();
Gpath *gpath_alloc();
void entry_kill(Entry *e);
void path_kill(Path *p);
void gpath_kill(Gpath *g);

Entry *entry_new(Entry **ring, int kind);
Path *path_insert(int where, Path *node);
Path *path_add(Path *node);
Gpath *gpath_insert(int where, Gpath *node);
Gpath *gpath_add(Gpath *node);
void entry_list_free(Entry *head);
void entry_delete(Entry *e);
void path_list_free(Path *sentinel);
void path_delete(Path *p);
void gpath_list_free(Gpath *sentinel);
void gpath_delete(Gpath *g);
void entry_move(int where, Entry *e, Entry *target);
void path_move(int where, Path *p, Path *target);
void gpath_move(int where, Gpath *g, Gpath *target);

Path *path_copy(int where, const Path *source, Path *target, uint32_t set, uint32_t clear);
Path *copy_new_path_helper(int where, const Path *source, Path *target);
Gpath *gpath_copy(int where, const Gpath *source, Gpath *target, uint32_t set, uint32_t clear);
Gpath *gpath_list_copy(const Gpath *source, Gpath *dest, uint32_t set, uint32_t clear);
Path *entry_paths_copy(int where, const Entry *e, Path *node, uint32_t set, uint32_t clear);

void path_set_flag(Path *p, uint32_t set, uint32_t clear);
void gpath_set_flag(Gpath *g, uint32_t set, uint32_t clear);
uint32_t path_test_flag(const Path *p, uint32_t mask);
uint32_t gpath_test_flag(const Gpath *g, uint32_t mask);
void gpath_mark_copy(Gpath *g);
void path_mark_copy(Path *p);
void path_clear_read_marks(Path *p);
uint32_t path_has_cpname(const Path *p);

// Display labels (language: the dictionary's "EJ" or "JE").
struct PosLabel {
    const char *code;
    const char *name;
};
void path_pos_label(Path *p, const char *language);
void gpath_pos_label(Gpath *g, const char *language);
const char *poslabel_lookup(const char *code, PosLabel *table, int rows, int *sorted);

// Part-of-speech names of the code tables.
int get_hicode(const char *name);
const char *get_hiname(int code);
int get_jhicode(const char *name);
const char *get_jhiname(int code);
const char *get_katuyoname(int code);

struct RingPoolState {
    int mark;
    int count;
};
RingPoolState entry_pool_state();
RingPoolState path_pool_state();
RingPoolState gpath_pool_state();
// Empties the pools and path_errno (tests).
void path_rings_reset();
