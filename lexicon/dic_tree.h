// Record trees: the records of one key as ep/sp/cp/gp records with DicField
// trees, and the local string maps (lmap) of their objects.  dicread decodes
// every record of a key; dicwrite encodes the own record and writes it.
//
// Numbering: a dnum from 0 to 7494 is a preset symbol; above 20000 it is the
// string (dnum - 20001) of the lmap that belongs to the object (the ep's for
// s and c objects, the cp's for g objects).
#pragma once

#include <cstdint>
#include <cstdio>

#include "lexicon/db/dic_file.h"
#include "lexicon/db/limits.h"
#include "lexicon/record_read.h"

struct DicValue {
    int16_t dnum;
    DicValue *next;
};

struct DicField {
    int16_t dnum;
    DicValue *values;
    DicField *child;
    DicField *next;
};

struct LmapItem {
    char *text;
    LmapItem *next;
};

struct ep;
struct sp;
struct cp;

struct gp {
    DicField *fields;
    gp *next;
    cp *owner;
};

struct cp {
    int16_t gp_count;
    DicField *fields;
    gp *gps;
    LmapItem *lmap;
    sp *owner;
};

struct sp {
    DicField *fields;
    cp *c;
    sp *next;
    ep *owner;
};

constexpr uint16_t ep_own = 0x1;
constexpr uint16_t ep_mgmt = 0x2;

struct ep {
    char *key;
    uint16_t flags;
    int16_t sp_count;
    sp *sps;
    LmapItem *lmap;
    ep *next;
};

// The work areas in which a key's records are exchanged with the record
// layer; shared by the tree form and the rings, one operation at a time.
struct KeyImage {
    ReadKeyAllPart parts[read_items_max];
    int part_count;
    int mgmt;
    int16_t gindex[read_slots_max];
    int32_t offsets[read_slots_max];
    unsigned char bytes[read_buffer_size];
};
KeyImage *key_image();

int dicread(ep **out, DicHandle *h, const char *key);
int dicwrite(DicHandle *h, const char *key, ep *list);

ep *ep_new();
sp *sp_new();
cp *cp_new();
gp *gp_new();
DicField *dicfield_new();
DicValue *dicvalue_new();
LmapItem *lmap_new();

int ep_list_free(ep *list);
int sp_free(sp *s);
int gp_free(gp *g);
int dicfield_free(DicField *f);
int lmap_free(LmapItem *l);
int lmap_item_free(LmapItem *l);

const char *lmap_strget(const LmapItem *l, int number);
int lmap_strset(int *out, LmapItem **l, const char *text);
int dstrtonum(int *out, const LmapItem *l, const char *name);
int dstrtonum_add(int *out, LmapItem **l, const char *name);
int dnumtostr(int number, const LmapItem *l, char *buf, int size);
int dnum_to_name(char *buf, int size, int id);
DicField *find_dicfield(DicField *first, const char *name);

// Encoding and decoding of one object (u16 size first) and of an ldm.
int dicfield_decode(DicField **out, int start, int length, const unsigned char *bytes);
int dicfield_encode(int *counter, unsigned char *out, const DicField *first, int *size, int room);
int lmap_decode(LmapItem **out, const unsigned char *ldm);
int lmap_encode(unsigned char *buf, const LmapItem *l, int *size, int room);

void *dic_malloc(size_t size);
int dic_free(void *block);

void ep_dump(FILE *stream, const ep *list);
void dicfield_dump(FILE *stream, const DicField *first, int depth, const LmapItem *l);
void lmap_show(const LmapItem *l);
