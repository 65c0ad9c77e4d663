// zembrik-import: reads the installed edict, freedict eng-jpn and WordNet
// packages (and the frequency marks of freedict jpn-eng) and writes the
// entries of the basic dictionary.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/zembrik-import/import_lexicon.h"
#include "tools/zembrik-import/source_writer.h"

namespace {

struct Options {
  std::string edict, fd_index, fd_dict, wordnet, out, jm_index, jm_dict;
  std::vector<std::string> core;      // hand-written sources, merged first
  std::vector<std::string> counters;  // noun counter lists
};

int usage() {
  std::fprintf(stderr,
               "usage: zembrik-import --edict FILE --freedict-index FILE --freedict-dict FILE\n"
               "                      --wordnet DIR [--jmdict-index FILE --jmdict-dict FILE]\n"
               "                      [--core FILE]... [--counters FILE]... --out FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    std::string v = argv[++i];
    if (a == "--edict") o.edict = v;
    else if (a == "--freedict-index") o.fd_index = v;
    else if (a == "--freedict-dict") o.fd_dict = v;
    else if (a == "--wordnet") o.wordnet = v;
    else if (a == "--out") o.out = v;
    else if (a == "--jmdict-index") o.jm_index = v;
    else if (a == "--jmdict-dict") o.jm_dict = v;
    else if (a == "--core") o.core.push_back(v);
    else if (a == "--counters") o.counters.push_back(v);
    else return usage();
  }
  if (o.edict.empty() || o.fd_index.empty() || o.fd_dict.empty() || o.wordnet.empty() ||
      o.out.empty() || o.jm_index.empty() != o.jm_dict.empty())
    return usage();

  std::string err;
  CoreSource core;
  for (const std::string &path : o.core)
    if (source_read_core(path, core, err) != 1) {
      std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
      return 1;
    }
  for (const std::string &path : o.counters)
    if (counters_read(path, core.counters, err) != 1) {
      std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
      return 1;
    }
  std::vector<EdictEntry> edict;
  int skipped = 0;
  if (edict_read_file(o.edict, edict, skipped, err) != 1) {
    std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
    return 1;
  }
  std::vector<FreedictEntry> freedict;
  if (freedict_read(o.fd_index, o.fd_dict, freedict, err) != 1) {
    std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
    return 1;
  }
  WordnetData wordnet;
  if (wordnet_read(o.wordnet, wordnet, err) != 1) {
    std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
    return 1;
  }
  PriorityIndex priority;
  if (!o.jm_index.empty() && jmdict_read(o.jm_index, o.jm_dict, priority, err) != 1) {
    std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
    return 1;
  }
  ImportSources src;
  src.priority = o.jm_index.empty() ? nullptr : &priority;
  src.edict = &edict;
  src.freedict = &freedict;
  src.wordnet = &wordnet;
  std::vector<ImportEntry> entries;
  import_build(src, entries);

  std::ofstream out(o.out, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "zembrik-import: %s: cannot write\n", o.out.c_str());
    return 1;
  }
  source_write(out, entries, core);
  out.close();
  if (!out) {
    std::fprintf(stderr, "zembrik-import: %s: write failed\n", o.out.c_str());
    return 1;
  }
  std::printf("zembrik-import: %zu headwords (edict %zu entries, %d lines skipped; "
              "freedict %zu entries)\n",
              entries.size(), edict.size(), skipped, freedict.size());
  return 0;
}
