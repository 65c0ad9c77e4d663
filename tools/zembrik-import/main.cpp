// zembrik-import: reads the installed edict, freedict eng-jpn and WordNet
// packages (and the frequency marks of freedict jpn-eng) and writes the
// entries of the basic dictionary.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tools/cli/cli_options.h"
#include "tools/zembrik-import/import_lexicon.h"
#include "tools/zembrik-import/source_writer.h"

namespace {

// File names as given on the command line, empty when the option is absent. A repeated single
// option keeps its last value; the lists keep every value in the order given.
struct Options {
    std::string edict, fd_index, fd_dict, wordnet, out, jm_index, jm_dict, names, noun_classes,
        object_cases;
    std::vector<std::string> core;      // hand-written sources, merged first
    std::vector<std::string> closed;    // closed-class sources, for their headwords
    std::vector<std::string> counters;  // noun counter lists
    std::vector<std::string> choices;   // hand-checked first renderings
};

// Stands in the same order as the option table in usage, because g.option is matched against these
// values. An option added or moved in one must be added or moved in the other, or values end up in
// the wrong field.
enum OptionIndex {
    OPT_EDICT,
    OPT_FD_INDEX,
    OPT_FD_DICT,
    OPT_WORDNET,
    OPT_JM_INDEX,
    OPT_JM_DICT,
    OPT_CORE,
    OPT_CLOSED,
    OPT_COUNTERS,
    OPT_CHOICES,
    OPT_NAMES,
    OPT_NOUN_CLASSES,
    OPT_OBJECT_CASES,
    OPT_OUT
};

const CliUsage usage = {
    "zembrik-import",
    "--edict=FILE --freedict-index=FILE --freedict-dict=FILE --wordnet=DIR\n"
    "    [--jmdict-index=FILE --jmdict-dict=FILE] [--core=FILE]... [--closed=FILE]...\n"
    "    [--counters=FILE]... [--choices=FILE]... [--names=FILE] [--noun-classes=FILE]\n"
    "    [--object-cases=FILE] --out=FILE",
    "Reads the installed edict, freedict eng-jpn and WordNet data (and the frequency\n"
    "marks of freedict jpn-eng) and writes the entry source of the basic dictionary.",
    {
        {"edict", 0, "FILE", "the edict dictionary"},
        {"freedict-index", 0, "FILE", "the freedict eng-jpn index"},
        {"freedict-dict", 0, "FILE", "the freedict eng-jpn dictionary"},
        {"wordnet", 0, "DIR", "the WordNet database folder"},
        {"jmdict-index", 0, "FILE", "the freedict jpn-eng index (frequency marks)"},
        {"jmdict-dict", 0, "FILE", "the freedict jpn-eng dictionary"},
        {"core", 0, "FILE", "a hand-written entry source, merged first (repeatable)"},
        {"closed", 0, "FILE",
         "a closed-class entry source: its headwords are hand-written ones (repeatable)"},
        {"counters", 0, "FILE", "a noun counter list (repeatable)"},
        {"choices", 0, "FILE", "a list of hand-checked first renderings (repeatable)"},
        {"names", 0, "FILE", "the proper-name lexicon enamdict (names in katakana)"},
        {"noun-classes", 0, "FILE", "the object classes of nouns by their WordNet synsets"},
        {"object-cases", 0, "FILE", "Japanese verbs whose object takes に or と"},
        {"out", 0, "FILE", "the entry source to write"},
    },
    nullptr,
};

}  // namespace

// Parses the options, reads the hand-written sources, then the packages, builds the entries and
// writes them. The output file is opened only after all the input has been read, so a source that
// fails to load ends the run with 1 and leaves an earlier output file untouched.
int main(int argc, char **argv)
{
    Options o;
    CliArgs args;
    int r = cli_parse(usage, argc, argv, args);
    // Only 1 means go on; 0 ends the run as a success and anything else as a usage error.
    if (r != 1)
        return r == 0 ? CLI_EXIT_OK : CLI_EXIT_USAGE;
    if (!args.operands.empty())
        return cli_usage_error(usage, std::string("unexpected operand '") + args.operands[0] + "'");
    for (const CliGiven &g : args.given) {
        switch (g.option) {
        case OPT_EDICT:
            o.edict = g.value;
            break;
        case OPT_FD_INDEX:
            o.fd_index = g.value;
            break;
        case OPT_FD_DICT:
            o.fd_dict = g.value;
            break;
        case OPT_WORDNET:
            o.wordnet = g.value;
            break;
        case OPT_JM_INDEX:
            o.jm_index = g.value;
            break;
        case OPT_JM_DICT:
            o.jm_dict = g.value;
            break;
        case OPT_CORE:
            o.core.push_back(g.value);
            break;
        case OPT_CLOSED:
            o.closed.push_back(g.value);
            break;
        case OPT_COUNTERS:
            o.counters.push_back(g.value);
            break;
        case OPT_CHOICES:
            o.choices.push_back(g.value);
            break;
        case OPT_NAMES:
            o.names = g.value;
            break;
        case OPT_NOUN_CLASSES:
            o.noun_classes = g.value;
            break;
        case OPT_OBJECT_CASES:
            o.object_cases = g.value;
            break;
        case OPT_OUT:
            o.out = g.value;
            break;
        }
    }
    if (o.edict.empty() || o.fd_index.empty() || o.fd_dict.empty() || o.wordnet.empty() ||
        o.out.empty())
        return cli_usage_error(
            usage, "--edict, --freedict-index, --freedict-dict, --wordnet and --out are needed");
    // The two tests differ exactly when one of the files is given without the other. Both or
    // neither is fine.
    if (o.jm_index.empty() != o.jm_dict.empty())
        return cli_usage_error(usage, "--jmdict-index and --jmdict-dict go together");

    std::string err;
    CoreSource core;
    // All the --core files are read into one CoreSource, in command-line order, and the first that
    // fails ends the run.
    for (const std::string &path : o.core)
        if (source_read_core(path, core, err) != 1) {
            std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
            return 1;
        }
    // Kept apart from core because these entries are not handed to source_write; only their
    // headwords are used, in hand_written and closed_words.
    CoreSource closed;
    for (const std::string &path : o.closed)
        if (source_read_core(path, closed, err) != 1) {
            std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
            return 1;
        }
    // The headwords of both kinds of hand-written source, each once even when both have it.
    std::set<std::string> hand_written;
    for (const CoreSource *c : {&core, &closed})
        for (const auto &[head, entry] : c->entries)
            hand_written.insert(head);
    // The counter lists go into core, and so reach source_write along with the hand-written
    // entries.
    for (const std::string &path : o.counters)
        if (counters_read(path, core.counters, err) != 1) {
            std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
            return 1;
        }
    std::vector<Choice> choices;
    for (const std::string &path : o.choices)
        if (import_read_choices(path, choices, err) != 1) {
            std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
            return 1;
        }
    std::vector<EdictEntry> edict;
    // Set by edict_read_file and used only in the closing message; skipped lines do not end the
    // run.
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
    // Must come after wordnet_read, whose nouns it classifies, and before the loop below that
    // copies oclass into core. The classes are applied only if their list was read, since || stops
    // at the first failure.
    if (!o.noun_classes.empty()) {
        std::vector<NounClass> classes;
        if (wordnet_read_noun_classes(o.noun_classes, classes, err) != 1 ||
            wordnet_classify_nouns(o.wordnet, classes, wordnet, err) != 1) {
            std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
            return 1;
        }
    }
    // Hand-written nouns take their object class as imported ones do.
    std::set<std::string> suru_nouns = import_suru_nouns(edict);
    // core and src both point to this one set, which therefore has to live until source_write is
    // done.
    core.suru_nouns = &suru_nouns;
    // Copies the class of a noun only when WordNet gave it one and the headword is in core, so a
    // missing key in wordnet_classes means that there is no class.
    for (const auto &[lemma, w] : wordnet.words[WN_NOUN])
        if (!w.oclass.empty() && core.entries.count(lemma))
            core.wordnet_classes[lemma] = w.oclass;
    // The same for verbs: frames are copied for core headwords, and only when import_verb_frames
    // makes something of first_frames.
    for (const auto &[lemma, w] : wordnet.words[WN_VERB])
        if (core.entries.count(lemma) && !import_verb_frames(w.first_frames).empty())
            core.wordnet_frames[lemma] = import_verb_frames(w.first_frames);
    PriorityIndex priority;
    if (!o.jm_index.empty() && jmdict_read(o.jm_index, o.jm_dict, priority, err) != 1) {
        std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
        return 1;
    }
    NameList names;
    if (!o.names.empty() && names_read(o.names, names, err) != 1) {
        std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
        return 1;
    }
    // Holds pointers to the locals of main and owns nothing, so each of them must outlive
    // import_build.
    ImportSources src;
    // A null pointer, not an empty list, says that the option was absent; the same goes for
    // priority.
    src.names = o.names.empty() ? nullptr : &names;
    src.priority = o.jm_index.empty() ? nullptr : &priority;
    src.choices = &choices;
    src.hand_written = &hand_written;
    CoreForms core_forms;
    source_core_forms(core, core_forms);
    src.core_forms = &core_forms;
    std::set<std::string> closed_words;
    for (const auto &[head, entry] : closed.entries)
        closed_words.insert(head);
    src.closed = &closed_words;
    src.suru_nouns = &suru_nouns;
    // Verb and particle joined by "^", from the first PRT field of each core line: a line of
    // "give" with " PRT=up" gives "give^up".
    std::set<std::string> core_particle_verbs;
    for (const auto &[head, entry] : core.entries)
        for (const std::string &line : entry.lines) {
            size_t at = line.find(" PRT=");
            // The value starts 5 characters on, after " PRT=", and ends before the next blank.
            // Without a blank the count is larger than what is left, and substr takes the rest of
            // the line.
            if (at != std::string::npos)
                core_particle_verbs.insert(head + "^" +
                                           line.substr(at + 5, line.find(' ', at + 5) - at - 5));
        }
    src.core_particle_verbs = &core_particle_verbs;
    src.edict = &edict;
    src.freedict = &freedict;
    src.wordnet = &wordnet;
    std::vector<ImportEntry> entries;
    import_build(src, entries);
    // Runs on the finished entries, as the cases are applied to what import_build made; core is
    // not passed to it.
    if (!o.object_cases.empty()) {
        ObjectCases cases;
        if (source_read_object_cases(o.object_cases, cases, err) != 1) {
            std::fprintf(stderr, "zembrik-import: %s\n", err.c_str());
            return 1;
        }
        source_apply_object_cases(entries, cases);
    }

    // Binary mode keeps line ends as they are written on every platform.
    std::ofstream out(o.out, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "zembrik-import: %s: cannot write\n", o.out.c_str());
        return 1;
    }
    source_write(out, entries, core);
    // Closing flushes the buffer, so that a full disk shows in the stream state tested next.
    // Without it the failure would come only in the destructor, after success was reported.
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
