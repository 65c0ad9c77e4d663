// Stub routines and empty hooks.  The stubs fill slots that compiled rules
// never call: each prints one line with its name and answers 1.  The hooks
// are called by the engine and the analysis at fixed points and do nothing.
#pragma once

#include "interpreter/builtin_dispatch.h"

#include <cstdio>

// One stub per slot; all print their line to standard output.
std::int32_t lnntbl(BuiltinArgs *a);
std::int32_t lnvtbl(BuiltinArgs *a);
std::int32_t lvvtbl(BuiltinArgs *a);
std::int32_t lsegett(BuiltinArgs *a);
std::int32_t la1tbl(BuiltinArgs *a);
std::int32_t lsposn(BuiltinArgs *a);
std::int32_t aypnt(BuiltinArgs *a);
std::int32_t lrntbl(BuiltinArgs *a);
std::int32_t lsdsle(BuiltinArgs *a);
std::int32_t lsduni(BuiltinArgs *a);
std::int32_t ln0tbl(BuiltinArgs *a);
std::int32_t lv0tbl(BuiltinArgs *a);
std::int32_t lnmtbl(BuiltinArgs *a);
std::int32_t la0tbl(BuiltinArgs *a);
std::int32_t lsddel(BuiltinArgs *a);
std::int32_t lsdnum(BuiltinArgs *a);
std::int32_t la2tbl(BuiltinArgs *a);
std::int32_t lsschk(BuiltinArgs *a);
std::int32_t lsddl1(BuiltinArgs *a);
std::int32_t agetp(BuiltinArgs *a);
std::int32_t ls1cut(BuiltinArgs *a);
std::int32_t ls2lik(BuiltinArgs *a);
std::int32_t lsdgvl(BuiltinArgs *a);
std::int32_t lsrasd(BuiltinArgs *a);
std::int32_t wdxlen(BuiltinArgs *a);
std::int32_t Ptabun(BuiltinArgs *a);
std::int32_t acmbg(BuiltinArgs *a);
std::int32_t catflag(BuiltinArgs *a);
std::int32_t uvoice(BuiltinArgs *a);
std::int32_t cptree(BuiltinArgs *a);
std::int32_t mset(BuiltinArgs *a);
std::int32_t rcpdsbind(BuiltinArgs *a);
std::int32_t lcpdsbind(BuiltinArgs *a);
std::int32_t adetinf(BuiltinArgs *a);
std::int32_t ap02ini(BuiltinArgs *a);
std::int32_t setcp(BuiltinArgs *a);
std::int32_t vinfo(BuiltinArgs *a);
std::int32_t puncnum(BuiltinArgs *a);

// The start-up stub of the Japanese-to-English direction: prints its line
// and answers 1.
int p_init();

// Opens nothing: the caller writes no date line.
std::FILE *open_command_pipe(const char *command, const char *mode);
void close_command_pipe(std::FILE *stream);
