// Edits of a record tree (dic_tree.h) in memory: copying senses (sp with its
// cp) and renderings (gp) between trees, deleting them, adding, changing and
// removing values by their text, writing the priorities and collecting the
// local strings no longer used.
//
// A copy moves every local number into the destination's lmap: the ep's for
// s and c fields, the cp's for g fields.  Priorities are fields: CPRTY in a
// c object (the sense's place from 1), GPRTY in a g object (the rendering's
// place from 1), each with one value whose dnum is the number itself.
// Failures are shown in the warning box at once; nothing is rolled back.
#pragma once

#include "lexicon/dic_tree.h"

int d_copy_path(sp *after, ep *dest, sp *source, gp *only);
int d_copy_gpath(gp *after, cp *dest, gp *source);
int add_field(DicField **chain, LmapItem **dest_lmap, const DicField *source,
              const LmapItem *source_lmap);
int add_value(DicValue **list, LmapItem **dest_lmap, const DicValue *source,
              const LmapItem *source_lmap);
int lmap_adj(int *out, LmapItem **dest, int number, const LmapItem *source);
int d_del_path(ep *e, sp *s, gp *g);
int lmap_gc(ep *e);
int d_renum_prty(ep *e);
int d_chgval(DicField *f, const char *old_text, const char *new_text, LmapItem **l);
int d_addval(DicField *f, const char *text, LmapItem **l);
int d_delval(DicField *f, const char *text, const LmapItem *l);
int d_addfieldval(DicField **chain, LmapItem **l, const char *name, const char *text);
// Fields of an s or c object, and of a g object, that stay with their record.
bool path_field_is_local(int number);
bool gpath_field_is_local(int number);
