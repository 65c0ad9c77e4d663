// Writes the imported entries in the dictionary source format of
// docs/dictsource.md, merged with hand-written entry files: a headword that
// a hand-written file defines keeps its hand-written lines first, and the
// imported senses follow them in the same entry.
#pragma once
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tools/zembrik-import/counter_list.h"
#include "tools/zembrik-import/import_lexicon.h"

// A hand-written entry: its headword and its lines after the entry line.
struct CoreEntry {
    std::string headword;
    std::vector<std::string> lines;
    int parts = 0;  // its cp lines, so that imported priorities follow on
};

struct CoreSource {
    std::vector<std::string> directives;       // "%kind 1" ...
    std::map<std::string, CoreEntry> entries;  // by headword
    CounterList counters;                      // noun counters, for both kinds of entry
    // A hand-written noun without OCLASS takes its object class: WordNet's
    // class by headword, else SURU by its Japanese word (import_noun_class).
    std::map<std::string, std::string> wordnet_classes;
    // A hand-written verb's s lines (not its particle senses) take the
    // complements of its first WordNet synset (VFRAME, import_verb_frames).
    std::map<std::string, std::string> wordnet_frames;
    const std::set<std::string> *suru_nouns = nullptr;
};

// Reads one hand-written source file into `core` (several files add up).
// 1, or -1 with `err` naming the file and line (a headword given twice).
int source_read_core(const std::string &path, CoreSource &core, std::string &err);

// The renderings of the hand-written entries (their g lines) by part of
// speech, particle senses left out.
void source_core_forms(const CoreSource &core, CoreForms &out);

// Japanese verbs whose object takes に or と (data/basicdict/object-cases.txt,
// lines "<verb> <に|と>"): the frame of each (VT51, VT52) by the verb.
using ObjectCases = std::map<std::string, std::string>;

// Reads an object-case list.  1, or -1 with `err` naming the file and line.
int source_read_object_cases(const std::string &path, ObjectCases &out, std::string &err);

// Gives each transitive verb sense whose first rendering the list names the
// verb's frame (jframe), so that its English object takes に or と.
void source_apply_object_cases(std::vector<ImportEntry> &entries, const ObjectCases &cases);

// The CP name of sense n (from 1) of an imported headword: letters, digits
// and "_" only, unique for distinct headwords; "xp_" for a phrasal verb of
// both frames.
std::string source_cp_name(const std::string &headword, int n, bool both_frames = false);

// Writes the merged source: directives, then every headword in byte order.
// The noun parts of a headword the counter list names carry its counter.
void source_write(std::ostream &out, const std::vector<ImportEntry> &entries,
                  const CoreSource &core);

// The lines of one imported sense (s, cp and g lines), priorities from `prty`.
void source_write_sense(std::ostream &out, const std::string &headword, const ImportSense &s,
                        int prty, const CounterList &counters);
