// Writing a key from entry rings (path_rings.h): the ring state that the
// reader took out of the fields (priorities in ring order, copy marks, CP
// name, rendering text) goes back into fields, the own entry's senses are
// encoded in the flat form of the record layer, and the record and the order
// of the further entries are written.  key_del deletes the own records and
// rewrites the order of the further entries.
//
// The fields added for a write are taken out of the ring again afterwards,
// so a ring can be written any number of times.
#pragma once

#include "lexicon/db/dic_file.h"
#include "lexicon/path_rings.h"

int path_write(DicHandle *h, const char *key, Entry *head);
int key_del(DicHandle *h, const char *key, Entry *head);

int path_flag_convert(Path *p, int position);
int gpath_flag_convert(Gpath *g, int position);

// The object being built ({base, cur, capacity}) and the ldm being built.
struct ObjBuf {
    unsigned char *base;
    unsigned char *cur;
    int capacity;
};
struct LdmBuf {
    unsigned char *buf;
    int capacity;
    int count;
};

int create_object(DicData *node, int *counter, ObjBuf *ob, LdmBuf *ldm, int bl_type, int any_type);
int create_values(DicData *list, ObjBuf *ob, LdmBuf *ldm);
int elt_to_value(const DicDataElt *chain, LdmBuf *ldm);
int get_reg_ldm(const char *text, LdmBuf *ldm);
int ldm_search(const char *text, const LdmBuf *ldm);
int ldm_append(const char *text, LdmBuf *ldm);
DicData *create_flag_DicData(int bl_type, const char *name, const char *value);
DicDataElt *create_DicDataElt(const char *text);
DicData *insert_dd_by_type(DicData *list, DicData *node);
DicData *dd_find_type(DicData *list, int bl_type);
DicData *dd_next_of_type(DicData *node, int bl_type, int any_type);
DicData *dd_first_with_child(DicData *node);

ObjBuf *obuf_reset();
int realloc_field(ObjBuf *ob);
// Writes the object's size into its first two bytes; the object.
unsigned char *obuf_close(ObjBuf *ob);
void obuf_release(ObjBuf *ob);
LdmBuf *ldm_reset();
int ldm_grow(LdmBuf *ldm);
void ldm_release(LdmBuf *ldm);
char *pathwrit_strdup(const char *text);
void pathwrit_cleanup();
