// The reader of dictionary entry sources (docs/dictsource.md) and the writer
// that turns each entry into the flat form of the record writer.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

#include "lexicon/db/dic_file.h"

struct SourceSettings {
    std::string language = "EJ";
    char kind = 'P';
    int revision = 3;
    // where each was set: "" not yet, "command line", or file:line
    std::string language_from, kind_from, revision_from;
};

bool source_set_kind(SourceSettings &s, const std::string &value, const std::string &where);
bool source_set_revision(SourceSettings &s, const std::string &value, const std::string &where);
bool source_set_language(SourceSettings &s, const std::string &value, const std::string &where);

// One field as written: attribute, values (Shift-JIS) and children.
struct SrcField {
    std::string attr;
    std::vector<std::string> values;
    std::vector<SrcField> kids;
};

struct SrcPart {
    std::string cp;  // Shift-JIS, without the 'c'
    int line;
    int s_index;  // which s line of the entry
    std::vector<SrcField> c;
    std::vector<std::vector<SrcField>> g;
};

struct SrcEntry {
    std::string head;  // Shift-JIS
    std::string file;
    int line;
    std::vector<std::vector<SrcField>> s;
    std::vector<SrcPart> parts;
};

class SourceReader {
  public:
    // The connection-code registry, for names in OCN pairs.
    bool load_codes(const std::string &path);
    // Reads one source; false after reporting the first error.
    bool read_file(const std::string &path, SourceSettings &settings);
    // Reads source text held in memory; messages name it name.
    bool read_text(const std::string &text, const std::string &name, SourceSettings &settings);
    void finish_settings(const SourceSettings &settings) { language_ = settings.language; }
    // Writes every entry in order; false after reporting the first failure.
    bool write_all(DicHandle *h);

    const std::vector<SrcEntry> &entries() const { return entries_; }

  private:
    bool read_stream(std::istream &in, const std::string &path, SourceSettings &settings);
    bool error(const std::string &file, int line, const std::string &what);
    bool parse_fields(const std::string &text, size_t &pos, std::vector<SrcField> &out, bool g_side,
                      const std::string &file, int line, int depth);
    bool parse_value(const std::string &text, size_t &pos, std::string &out,
                     const std::string &file, int line);
    bool convert(const std::string &utf8, std::string &sjis, const std::string &file, int line);
    bool resolve_pair(std::string &value, const std::string &file, int line);
    bool check_entry(const std::string &file);
    bool write_entry(DicHandle *h, const SrcEntry &e);

    std::vector<SrcEntry> entries_;
    std::map<std::string, std::string> heads_;  // headword -> file:line
    std::map<std::string, std::string> cps_;    // CP name -> file:line
    std::map<std::string, int> left_, right_;   // connection codes
    std::string language_ = "EJ";
};
