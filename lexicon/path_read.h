// Reading a key into entry rings (path_rings.h): an Entry for the key's own
// record and one per further entry, a Path per sense with its s and c fields
// as one DicData list, a Gpath per rendering.  Fields that the rings hold as
// state are taken out of the lists: CBCOPY, CNAME and CPRTY of the c object,
// GBCOPY and GPRTY of a g object, and the rendering text (EORGSPL of a g
// object in a "JE" dictionary, JORGSPL otherwise).  Senses and renderings
// are ordered by their priorities.
//
// The trees point into tracked copies of the ldms and at symbol names; the
// caller frees the ring (entry_list_free) and then the copies
// (pathread_free_strings).
#pragma once

#include "lexicon/db/dic_file.h"
#include "lexicon/path_rings.h"

int path_read(DicHandle *h, const char *key, Entry **ring, int *found);
int path_kread(DicHandle *h, const char *key, Entry **ring, int *found);
void copy_new_path(Entry **ring, int found, Path *path);
int path_read_and_add(DicHandle *h, const char *key, Entry **ring, int *found, DicHandle *other,
                      const char *cp_name, const char *text);
int path_read_sub(Path *sentinel, int count, int first, const int16_t *gindex,
                  const int32_t *offsets, const unsigned char *bytes, int name_off, int mgmt,
                  int has_name);

DicData *create_DicData(const unsigned char *obj, int index, const unsigned char *ldm,
                        DicData *prev, int bl_type, int depth);
const unsigned char *field_id_to_inf(const unsigned char *obj, int index);
DicDataElt *value_to_elt(int number, const unsigned char *ldm);
const char *get_ldm(const unsigned char *ldm, int index);
int get_prty(DicData *fields, int bl_type);
void sort_paths_by_prty(Path *sentinel);
void sort_gpaths_by_prty(Gpath *sentinel);
int set_path_from_fields(Path *p);
int set_gpath_from_fields(Gpath *g);
DicData *dd_last(DicData *list);
// Unlinks a node from its siblings and frees it (strings stay); the list's
// new first node when the node was first, else the list.
DicData *dd_unlink_free(DicData *list, DicData *node);

int read_own_record(DicHandle *h, const char *key, int *mgmt, int *count, int16_t *gindex,
                    int32_t *offsets, unsigned char *bytes, int slot_cap, int byte_cap);
int read_key_record(DicHandle *h, const char *key, int *mgmt, int *count, int16_t *gindex,
                    int32_t *offsets, unsigned char *bytes, int slot_cap, int byte_cap, int number);

void *pathread_memdup(const void *bytes, int length);
char *pathread_strdup(const char *text);
void pathread_free_strings();
int pathread_get_be16(const unsigned char *bytes);

// The reader's language ("EJ" or "JE") and its flag (1 "JE", 2 otherwise).
const char *pathread_language();
void pathread_set_language(const char *language);
int pathread_language_flag();
