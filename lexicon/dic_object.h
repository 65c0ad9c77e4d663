// DicObject: the field-list encoding of every s, c, m and g object inside
// dictionary blocks, its check and the operations on it.
//
// Layout (big-endian): u16 size including the size word (2 = empty), then
// the fields back to back, numbered from 0 (the root) in stored order.  A
// field: u16 dnum; an optional child byte, present when its top bit is set,
// holding minus the index of the first child; one byte with the index of the
// next sibling (0: none); the values, u16 dnum each; u16 0xFFFF.
#pragma once

#include "lexicon/db/dic_errors.h"
#include "lexicon/db/limits.h"

#include <cstdint>

constexpr int dnum_local_base = 20000;  // dnum 20000 + i is ldm string i
constexpr int dnum_global_max = 7494;   // the data map's last symbol

// One field of a parsed object.  child and sibling are field indexes, -1 for
// none; values points at the stored u16 values.
struct ObjField {
    int dnum;
    int child;
    int sibling;
    int nvalues;
    const unsigned char *values;
};

// A parsed object: fields in stored order.
struct ObjTree {
    int count;
    ObjField fields[obj_fields_max];
};

// Size word of an object (masked).
int obj_size(const unsigned char *obj);
// Parses an object without the link checks; 1, or -1 when a field or its
// values run past the size, -2 when there are more than 128 fields.
int obj_parse(const unsigned char *obj, ObjTree *t);
// Writes the chain starting at field first (with its siblings when chain is
// true, else the field alone), each field with its subtree, in tree order with
// renumbered links.  Returns the size written, or -1 when it exceeds cap or
// the fields form a loop.
int obj_emit(const ObjTree *t, int first, bool chain, unsigned char *out, int cap);
// Value i of a parsed field.
int obj_value(const ObjField &f, int i);
// Index of the first field of dnum on the root chain, -1 when none.
int obj_find_root(const ObjTree *t, int dnum);

// The last global number the object check accepts: dnum_local_base while
// the symbols are built in (no number is rejected), the last symbol of a
// data map that D_LoadDataMap loaded.
extern int d_object_bound;

// The object check: 1 valid, -1 invalid (messages on the standard output).
int D_CheckObject(const unsigned char *obj);
int D_CheckFieldLinks(const ObjTree *t);

// Object operations; out must hold the result (at most the input sizes
// together).  Results 1, or -1 with d_errno (DERR_NO_FIELD when the field is absent,
// out then the empty object).
int D_GetField(const unsigned char *obj, int dnum, unsigned char *out, int cap);
int D_DeleteField(const unsigned char *obj, int dnum, unsigned char *out, int cap);
int D_MergeFields(const unsigned char *a, const unsigned char *b, unsigned char *out, int cap);
int D_GetSubObject(const unsigned char *obj, int dnum, unsigned char *out, int cap);
// Unlinks the first field of dnum on the root chain from that chain, in
// place; its bytes stay.  1, or -1 with DERR_NO_FIELD when absent (or the root).
int D_DetachField(unsigned char *obj, int dnum);
// Loads a data map of field names ("EJMAP" or "JEMAP" by the language "EJ"
// or "JE") into the symbol table, from the given path or else from the
// directory named by EJLEXENV or JELEXENV, and bounds the object check by
// its last symbol.  Prints "data map = <path>"; 1, or -1 after "getenv
// error  <name>" or "file open error  <path>", or -100 when the map does
// not load.
int D_LoadDataMap(const char *lang, const char *path);
// The canonical form used to compare objects: every sibling chain ordered by
// attribute (signed), equal attributes by their value lists; value lists
// sorted ascending.
int D_NormalizeObject(const unsigned char *obj, unsigned char *out, int cap);

// An object being built field by field (tools, tests, the writers).  Fields
// are emitted in tree order: the root chain in the order added, each field's
// children in the order added right after it.
struct ObjBuild {
    int count;
    int dnum[obj_fields_max];
    int parent[obj_fields_max];
    int first_value[obj_fields_max];
    int nvalues[obj_fields_max];
    int nvalues_total;
    int values[obj_values_max];
};

void objb_init(ObjBuild *b);
// Adds a field under parent (-1: the root chain); its index, or -1 when full.
int objb_add(ObjBuild *b, int parent, int dnum);
// Adds a value to field f, which must be the last field added; 1 or -1.
int objb_value(ObjBuild *b, int f, int value);
// Adds every field of a parsed chain (with subtrees) under parent.
int objb_add_tree(ObjBuild *b, int parent, const ObjTree *t, int first, bool chain);
// Writes the object; its size, or -1 when it exceeds cap.
int objb_emit(const ObjBuild *b, unsigned char *out, int cap);

// An object written straight into its bytes, root field by root field, with
// the bytes, order and numbering objb_emit gives the same fields added with
// objb_add_tree and objb_add under the root: the unpacking of base
// templates copies an object this way without building it first.  The
// limits are the build's (obj_fields_max fields, obj_values_max values) and
// cap; a step past one fails, and so does every step after it.
struct ObjStream {
    unsigned char *out;
    int cap;
    int pos;
    int count;
    int nvalues_total;
    int root_link;  // byte of the last root field's sibling link, -1: none yet
    bool ok;
};

void objs_init(ObjStream *s, unsigned char *out, int cap);
// Adds field first of t with its subtree (and its siblings with theirs when
// chain is true) under the root; 1 or -1.
int objs_add_tree(ObjStream *s, const ObjTree *t, int first, bool chain);
// Adds a root field without children holding the given values; 1 or -1.
int objs_add(ObjStream *s, int dnum, const int *values, int nvalues);
// Writes the size word: the object's size, or -1 when a step failed.
int objs_finish(ObjStream *s);
