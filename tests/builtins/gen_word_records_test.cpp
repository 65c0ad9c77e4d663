/*
 * Calls the generation routines that write source word records, candidate runs and related notes,
 * and compares each answer with the state left behind. words_reset builds the same starting state
 * for a case: five cleared words and one structure in register 60 whose attributes serve as
 * arguments. A table runs one call per row through call_slot and prints word 3 with word_text, so
 * that a single string shows whether a field changed. The later checks need state that the table
 * can't express, such as a nearly full value pool, a second word, or readings with idiom parts.
 * Later steps of the candidate test build on the runs that earlier ones stored, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "analysis/hints.h"
#include "builtins/gen_output.h"
#include "engine/request.h"
#include "interpreter/builtin_slots.h"
#include "tests/builtins/chart_env.h"

namespace {

// Ids below 1000 are printed as plain numbers without a lookup, and a negative id, meaning no
// value, becomes "-". A larger id that sym_name can't resolve gives "?", so a bad id shows up in
// the comparison instead of building a string from a null pointer.
std::string name_of(SymbolId id)
{
    if (id < 0)
        return "-";
    if (id < 1000)
        return std::to_string(id);
    const char *n = sym_name(id);
    return n ? n : "?";
}

// Word w's record: flags, base form, parts of speech, codes, texts, run.
std::string word_text(int w)
{
    const SourceWord &sw = source_word_table.words[w];
    std::string h;
    // The list may be a null pointer or end at the first negative id; both an absent and an empty
    // list are printed as "-".
    for (const SymbolId *p = sw.hinsi; p && *p >= 0; ++p)
        h += (h.empty() ? "" : ",") + name_of(*p);
    char flags[8];
    // The mask keeps the text to four hex digits at most, which fit the buffer with their
    // terminator. Expected flags are therefore hexadecimal: "f=18" is bits 10 and 8 together.
    std::snprintf(flags, sizeof flags, "%x", sw.flags & 0xFFFF);
    return std::string("f=") + flags + " g=" + name_of(sw.genkei) + " h=" + (h.empty() ? "-" : h) +
           " v=" + name_of(sw.vform) + " u=" + name_of(sw.usage) + " t2=" + name_of(sw.text2) +
           " t3=" + name_of(sw.chosen) + " c=" + std::to_string(sw.cand_run);
}

// Zeroing alone would not give the fresh state, because an id of 0 prints as "0" and not as "-".
// The hints of all five words are cleared after the memset for that reason; reversing the two
// steps would undo the clearing.
void words_reset()
{
    chart_env_reset(2);
    std::memset(&source_word_table, 0, sizeof source_word_table);
    for (int i = 0; i < 5; ++i)
        clear_word_hint(i);
    source_word_table.count = 5;
    gen_output_reset_request();
    // The attributes cover the argument cases the rows need. WS lists two words, BAD lies far past
    // the five words in use, CMP is a compound value, and E is a node without a value. No
    // attribute NONE exists, so a path to it tests a missing node, which some routines treat
    // differently from an empty one.
    hold_text(
        60, "#W.{3}#WS.{2,3}#BAD.{250}#G.{run}#ONE.{1}#ZERO.{0}#TWO.{2}#H.{NOUN}#HS.{VERB,NOUN,ADJ}"
            "#J.{JV}#V.{PAST}#E.{}#OB.{OB}#PAR.{PAR}#CMP.{a=b}#C300.{300}");
}

// The text of a cleared record, in the exact format of word_text. It is also what word 3 must show
// after a refused call, so a new field in word_text has to be added here and in the rows.
const char *const fresh = "f=0 g=- h=- v=- u=- t2=- t3=- c=-1";

// Every argument an input of register 60 by its path; word 3 afterwards.
TEST(GenWordRecords, Table)
{
    // Among the rows, 1 is success, -1 a refused value or missing node, and -100 a wrong argument
    // list. In the first row H gives NOUN and HS gives VERB,NOUN,ADJ; the record holds
    // NOUN,VERB,ADJ, since the first part of speech leads and is not repeated. Flag 1 is set there
    // for the value 1, but not for 0 or 2. Rows for case notes, code lists and slot records check
    // the answer and that the printed fields of word 3 stay as they were, not what was stored
    // elsewhere.
    struct Case {
        const char *what;
        int slot;
        std::vector<const char *> paths;
        int answer;
        const char *word3;  // nullptr: unchanged
    } cases[] = {
        {"genkei",
         builtin_slot_of("bi_gen_set_word_genkei"),
         {"W", "G", "ONE", "H", "HS"},
         1,
         "f=1 g=run h=NOUN,VERB,ADJ v=- u=- t2=- t3=- c=-1"},
        {"genkei, flag 0",
         builtin_slot_of("bi_gen_set_word_genkei"),
         {"W", "G", "ZERO", "H", "E"},
         1,
         "f=0 g=run h=NOUN v=- u=- t2=- t3=- c=-1"},
        {"genkei, empty base form",
         builtin_slot_of("bi_gen_set_word_genkei"),
         {"W", "E", "TWO", "H", "E"},
         1,
         "f=0 g=- h=NOUN v=- u=- t2=- t3=- c=-1"},
        {"genkei, no first part of speech",
         builtin_slot_of("bi_gen_set_word_genkei"),
         {"W", "G", "ONE", "E", "HS"},
         -1,
         nullptr},
        {"genkei, missing node",
         builtin_slot_of("bi_gen_set_word_genkei"),
         {"W", "G", "ONE", "NONE", "HS"},
         -1,
         nullptr},
        {"genkei, word 250",
         builtin_slot_of("bi_gen_set_word_genkei"),
         {"BAD", "G", "ONE", "H", "HS"},
         -1,
         nullptr},
        {"genkei, four arguments",
         builtin_slot_of("bi_gen_set_word_genkei"),
         {"W", "G", "ONE", "H"},
         -100,
         nullptr},
        {"codes",
         builtin_slot_of("bi_gen_set_word_codes"),
         {"W", "J", "V", "ONE"},
         1,
         "f=2 g=- h=- v=JV u=PAST t2=- t3=- c=-1"},
        {"codes, empty",
         builtin_slot_of("bi_gen_set_word_codes"),
         {"W", "E", "E", "ZERO"},
         1,
         fresh},
        {"codes, three arguments",
         builtin_slot_of("bi_gen_set_word_codes"),
         {"W", "J", "V"},
         -100,
         nullptr},
        {"text2",
         builtin_slot_of("bi_gen_set_word_text2"),
         {"W", "G"},
         1,
         "f=0 g=- h=- v=- u=- t2=run t3=- c=-1"},
        {"text3",
         builtin_slot_of("bi_gen_set_word_text3"),
         {"W", "G"},
         1,
         "f=0 g=- h=- v=- u=- t2=- t3=run c=-1"},
        {"text3, missing node",
         builtin_slot_of("bi_gen_set_word_text3"),
         {"W", "NONE"},
         -1,
         nullptr},
        {"flag4, no flag node",
         builtin_slot_of("bi_gen_set_word_flag4"),
         {"WS", "NONE"},
         1,
         "f=4 g=- h=- v=- u=- t2=- t3=- c=-1"},
        {"flag4, 0", builtin_slot_of("bi_gen_set_word_flag4"), {"WS", "ZERO"}, 1, fresh},
        {"flag4, word 250", builtin_slot_of("bi_gen_set_word_flag4"), {"BAD", "ONE"}, -1, nullptr},
        {"flag8 and 10",
         builtin_slot_of("bi_gen_set_word_flag8"),
         {"W", "ONE"},
         1,
         "f=18 g=- h=- v=- u=- t2=- t3=- c=-1"},
        {"flag8",
         builtin_slot_of("bi_gen_set_word_flag8"),
         {"W", "ZERO"},
         1,
         "f=8 g=- h=- v=- u=- t2=- t3=- c=-1"},
        {"flag20",
         builtin_slot_of("bi_gen_set_word_flag20"),
         {"W", "ONE"},
         1,
         "f=20 g=- h=- v=- u=- t2=- t3=- c=-1"},
        {"flag20, no node", builtin_slot_of("bi_gen_set_word_flag20"), {"W", "NONE"}, 1, fresh},
        {"flag40",
         builtin_slot_of("bi_gen_set_word_flag40"),
         {"W"},
         1,
         "f=40 g=- h=- v=- u=- t2=- t3=- c=-1"},
        {"flag40, an output", builtin_slot_of("bi_gen_set_word_flag40"), {}, -100, nullptr},
        {"case note",
         builtin_slot_of("bi_gen_add_case_note"),
         {"W", "ONE", "NONE", "NONE", "OB", "PAR"},
         1,
         nullptr},
        {"case note, no b",
         builtin_slot_of("bi_gen_add_case_note"),
         {"W", "E", "NONE", "NONE", "OB", "PAR"},
         -1,
         nullptr},
        {"code list", builtin_slot_of("bi_gen_add_code_list"), {"TWO", "HS"}, 1, nullptr},
        {"code list, code 300",
         builtin_slot_of("bi_gen_add_code_list"),
         {"C300", "HS"},
         -1,
         nullptr},
        {"code list, no value node",
         builtin_slot_of("bi_gen_add_code_list"),
         {"TWO", "NONE"},
         -1,
         nullptr},
        {"slot record",
         builtin_slot_of("bi_gen_set_slot_record"),
         {"WS", "G", "ONE", "HS"},
         1,
         nullptr},
        {"slot record, compound text",
         builtin_slot_of("bi_gen_set_slot_record"),
         {"W", "CMP", "ONE"},
         -1,
         nullptr},
        {"slot record, no code",
         builtin_slot_of("bi_gen_set_slot_record"),
         {"W", "G", "E"},
         -1,
         nullptr},
        {"slot flag40", builtin_slot_of("bi_gen_set_slot_flag40"), {"WS", "ONE"}, 1, nullptr},
        {"slot flag08, value 2",
         builtin_slot_of("bi_gen_set_slot_flag08"),
         {"WS", "TWO"},
         -1,
         nullptr},
        {"slot flag30, three arguments",
         builtin_slot_of("bi_gen_set_slot_flag30"),
         {"WS", "ONE", "ZERO"},
         -100,
         nullptr},
    };
    for (const Case &c : cases) {
        // Resetting for each row keeps them independent, and lets a null word3 be compared with
        // the fresh text.
        words_reset();
        // Both leading bytes hold the number of paths, which makes every argument an input. Four
        // paths start the call with 4, 4, followed by the four encoded arguments.
        std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(c.paths.size()),
                                       static_cast<std::uint8_t>(c.paths.size())};
        for (const char *p : c.paths) {
            // arg_bytes encodes a whole call, here with one argument, so its own two leading bytes
            // are dropped before the rest is appended.
            auto one = arg_bytes({{60, {p}}});
            b.insert(b.end(), one.begin() + 2, one.end());
        }
        // A row without paths stands for a call whose single argument is an output, which the loop
        // above can't build.
        if (c.paths.empty())
            b = arg_bytes({}, {{60, {"W"}}});
        EXPECT_EQ(call_slot(c.slot, b), c.answer) << c.what;
        EXPECT_EQ(word_text(3), c.word3 ? c.word3 : fresh) << c.what;
    }
    // A full ValuePool leaves the record as it was.
    words_reset();
    auto genkei = arg_bytes({{60, {"W"}}, {60, {"G"}}, {60, {"ONE"}}, {60, {"H"}}, {60, {"HS"}}});
    int fill = value_pool.fill;
    // Too little room is left for the three parts of speech and their end mark. The routine must
    // answer -100 and write no field at all, not even the base form or the flag.
    value_pool.fill = VALUE_POOL_LAST - 2;
    EXPECT_EQ(call_slot(builtin_slot_of("bi_gen_set_word_genkei"), genkei), -100);
    value_pool.fill = fill;
    EXPECT_EQ(word_text(3), fresh);
    // Slot 324 sets every listed word.
    words_reset();
    ASSERT_EQ(call_slot(builtin_slot_of("bi_gen_set_word_flag4"),
                        arg_bytes({{60, {"WS"}}, {60, {"NONE"}}})),
              1);
    // The table looks only at word 3, the second value of WS, so the first value is checked here.
    EXPECT_EQ(source_word_table.words[2].flags, 4);
}

// Slot 329: a candidate run from the idiom parts' CP and AKO values.
TEST(GenWordRecords, Candidates)
{
    words_reset();
    int k = make_item("#X.{x}");
    // The first reading has one part with CP and one without, the second a single part with CP.
    // Only the two CP parts should yield candidates.
    int r1 = add_reading(k, "#L.{a}");
    add_part(r1, "#CP.{cpa}#AKO.{12,34}");
    add_part(r1, "#NOCP.{n}");
    int r2 = add_reading(k, "#L.{b}");
    add_part(r2, "#CP.{cpb}");
    hold_item(1, k);
    auto bytes = arg_bytes({{60, {"W"}}, {1, {}}});
    ASSERT_EQ(call_slot(builtin_slot_of("bi_gen_set_word_cands"), bytes), 1);
    const GenOutput &g = gen_output;
    EXPECT_EQ(source_word_table.words[3].cand_run, 0);
    // Two candidates and the null entry that ends the run make three. cand_run is the index of the
    // run's first entry, here 0.
    ASSERT_EQ(g.cand_count, 3);
    // A candidate's list starts with the symbol of its CP value, followed by the AKO values of the
    // same part; without AKO it is the CP symbol alone.
    EXPECT_EQ(list_text(g.cand_table[0]), std::to_string(sym("cpa")) + ",12,34");
    EXPECT_EQ(list_text(g.cand_table[1]), std::to_string(sym("cpb")));
    EXPECT_EQ(g.cand_table[2], nullptr);

    // Readings without CP: an empty run.
    int plain = make_item("#X.{y}");
    add_part(add_reading(plain, "#L.{c}"), "#NOCP.{n}");
    hold_item(2, plain);
    ASSERT_EQ(
        call_slot(builtin_slot_of("bi_gen_set_word_cands"), arg_bytes({{60, {"W"}}, {2, {}}})), 1);
    // The new run begins after the three entries of the first one and consists of its null end
    // entry only. An empty run thus has a valid index, unlike the -1 for a constituent without
    // readings.
    EXPECT_EQ(source_word_table.words[3].cand_run, 3);
    EXPECT_EQ(g.cand_table[3], nullptr);

    int none = make_item("#X.{z}");
    hold_item(2, none);
    ASSERT_EQ(
        call_slot(builtin_slot_of("bi_gen_set_word_cands"), arg_bytes({{60, {"W"}}, {2, {}}})), 1);
    EXPECT_EQ(source_word_table.words[3].cand_run, -1) << "no readings";
    // The planted 7 differs from both -1 and any index the call could give here, so it shows that
    // the field was left alone.
    source_word_table.words[3].cand_run = 7;
    ASSERT_EQ(
        call_slot(builtin_slot_of("bi_gen_set_word_cands"), arg_bytes({{60, {"W"}}, {150, {}}})),
        1);
    EXPECT_EQ(source_word_table.words[3].cand_run, 7) << "no constituent: no change";

    // One free entry can't hold two candidates and the end entry. The call fails and sets cand_run
    // to -1, replacing the 7, so the word doesn't point at a partial run.
    gen_output.cand_count = CAND_TABLE_SIZE - 1;
    EXPECT_EQ(call_slot(builtin_slot_of("bi_gen_set_word_cands"), bytes), -1);
    EXPECT_EQ(source_word_table.words[3].cand_run, -1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_gen_set_word_cands"), arg_bytes({{60, {"W"}}})), -100);
}

}  // namespace
