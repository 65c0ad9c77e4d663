// The engine's stub routines of the built-in table: they pass a fixed
// message to a sink that prints nothing and answer 1.
#pragma once
#include <cstdint>

struct BuiltinArgs;

void dummy_message_sink(const char *text);

std::int32_t vngtf(BuiltinArgs *args);
std::int32_t vngef(BuiltinArgs *args);
std::int32_t acon(BuiltinArgs *args);
std::int32_t avunion(BuiltinArgs *args);
std::int32_t neval(BuiltinArgs *args);
std::int32_t ldgc(BuiltinArgs *args);
std::int32_t ldgcb(BuiltinArgs *args);
std::int32_t ldgab(BuiltinArgs *args);
std::int32_t ldgabn(BuiltinArgs *args);
std::int32_t ls1lik(BuiltinArgs *args);
std::int32_t latyp1(BuiltinArgs *args);
std::int32_t latyp2(BuiltinArgs *args);
std::int32_t a_chart_print(BuiltinArgs *args);
std::int32_t amorph_insert(BuiltinArgs *args);
std::int32_t pfn_set(BuiltinArgs *args);
