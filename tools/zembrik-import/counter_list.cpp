/*
 * Reads a list assigning Japanese counters to nouns and turns its entries into the field text of a
 * headword. counters_read fills the CounterList, which the two field builders then search by exact
 * headword. A listed counter takes precedence over the default that the lexicographer file number
 * gives.
 */
#include "tools/zembrik-import/counter_list.h"

#include <sstream>

#include "tools/zembrik-import/text_codec.h"

namespace {

// WordNet's lexicographer files of nouns that have a class of their own.
constexpr int kLexAnimal = 5;
constexpr int kLexLocation = 15;
constexpr int kLexPerson = 18;
constexpr int kLexTime = 28;

}  // namespace

int counters_read(const std::string &path, CounterList &out, std::string &err)
{
    return read_list_lines(path, err, [&](const std::string &where, std::string_view t) {
        // The first colon splits the line; a line with no nouns after it passes and adds nothing.
        size_t colon = t.find(':');
        if (colon == std::string_view::npos) {
            err = where + "expected \"<counter> [measure] : <nouns>\"";
            return -1;
        }
        std::istringstream head{std::string(t.substr(0, colon))};
        NounCounter c;
        head >> c.counter;
        std::string mark;
        while (head >> mark) {
            if (mark != "measure") {
                err = where + "unknown mark \"" + mark + "\"";
                return -1;
            }
            c.measure = true;
        }
        // A line that starts with the colon leaves the counter empty and is refused here.
        if (c.counter.empty() || !utf8_is_japanese(c.counter)) {
            err = where + "the counter must be a Japanese word";
            return -1;
        }
        std::istringstream nouns{std::string(t.substr(colon + 1))};
        std::string noun;
        // emplace keeps the earlier entry, so a repeated noun is an error even with the same
        // counter. Nouns added before the error stay in out.
        while (nouns >> noun)
            if (!out.emplace(noun, c).second) {
                err = where + "noun \"" + noun + "\" given twice";
                return -1;
            }
        return 1;
    });
}

std::string counters_listed_fields(const CounterList &list, const std::string &headword)
{
    auto it = list.find(headword);
    if (it == list.end())
        return "";
    // The leading blank lets the result be appended directly to the AKO field.
    return " JCTR=" + it->second.counter + (it->second.measure ? " JCTRN=T" : "");
}

std::string counters_noun_fields(const CounterList &list, const std::string &headword, int lexfile)
{
    const char *ako = lexfile == kLexPerson     ? "HUM"
                      : lexfile == kLexAnimal   ? "ANIM"
                      : lexfile == kLexTime     ? "TIME"
                      : lexfile == kLexLocation ? "PLACE"
                                                : "132";
    std::string fields = std::string("AKO=") + ako;
    std::string listed = counters_listed_fields(list, headword);
    if (!listed.empty())
        return fields + listed;
    // An unlisted person gives "AKO=HUM JCTR=人"; times and places get no default counter.
    if (lexfile == kLexPerson)
        return fields + " JCTR=" + std::string(u8v(u8"人"));
    if (lexfile == kLexAnimal)
        return fields + " JCTR=" + std::string(u8v(u8"匹"));
    return fields;
}
