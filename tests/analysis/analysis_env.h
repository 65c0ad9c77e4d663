// Engines over small dictionaries for the analysis tests: a directory with
// the built tables and a management and basic dictionary built by
// zembrik-dictbuild from fixture sources, and a sentence analysed as a
// translation analyses it.
#pragma once

#include <string>
#include <vector>

#include "core/symbols.h"

struct FeatureStruct;

// Makes a fresh engine directory under /tmp: every table of the built engine
// directory, EJKDIC from mgmt and EJIDIC from basic (source texts in the
// format of docs/dictsource.md).  Empty on failure (the reason in *why).
std::string analysis_engine_dir(const std::string &mgmt, const std::string &basic,
                                std::string *why);
// Builds a user dictionary (kind P) from source into dir; its base path, or
// empty on failure.
std::string analysis_user_dictionary(const std::string &dir, const char *base,
                                     const std::string &source, std::string *why);
// Removes such a directory.
void analysis_engine_remove(const std::string &dir);
// The text of a fixture file under tests/fixtures/.
std::string fixture_text(const std::string &relative);

// Pools back to the start-up marks and the sentence settings filled, then
// analyse_sentence(mode, text): its result.
int analyse_as_translation(const char *text, int mode = 0);

// The first value of an attribute of a structure as text, "" when absent;
// all values joined by "/" with values_text.
std::string first_value(const FeatureStruct *fs, const char *attr);
std::string values_text(const FeatureStruct *fs, const char *attr);
// The LexNode numbers of chart item `item`.
std::vector<int> item_readings(int item);
