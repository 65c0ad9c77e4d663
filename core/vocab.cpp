/*
 * Turns the engine's fixed word list into symbol codes and builds the case-role table from them.
 * One macro list generates both the record of codes and the table of names, and each lookup group
 * walks that table and writes through member pointers. The symbol table must be loaded first, then
 * init_symbol_ids, then make_fixed_paths, which copies codes out of vocab and doesn't follow later
 * changes. Both results are shared globals until vocab_reset clears them.
 */
#include "core/vocab.h"

EngineVocab vocab;

namespace {

constexpr FixedPathTable empty_fixed_paths()
{
    // The braces zero the cells, and fixed_path_find accepts 0 as a key, so each cell has to be
    // set to -1 afterwards.
    FixedPathTable t{};
    for (auto &row : t)
        for (SymbolId &cell : row)
            cell = -1;
    return t;
}

}  // namespace

FixedPathTable fixed_paths = empty_fixed_paths();

const VocabName vocab_names[] = {
#define ZK_VOCAB_ROW(member, text, group) {text, group, &EngineVocab::member},
    ZK_ENGINE_VOCAB(ZK_VOCAB_ROW)
#undef ZK_VOCAB_ROW
};

const int vocab_name_count = sizeof vocab_names / sizeof vocab_names[0];

namespace {

// Scans the whole name table once per group. A failed lookup writes -1 over an earlier code, and
// the result is 1 even then.
int init_group(int group)
{
    for (const VocabName &n : vocab_names)
        if (n.group == group)
            vocab.*n.word = symbol_id(n.text);
    return 1;
}

// The case-role records as words of vocab, -1 ending each role list.
struct FixedPathSpec {
    // Member pointers rather than codes, because this constant table exists before any lookup has
    // run.
    SymbolId EngineVocab::*key;
    // Roles left out of an initialiser become null member pointers, which make_fixed_paths skips.
    SymbolId EngineVocab::*roles[4];
};

// Needs exactly fixed_path_count rows: a missing one would have a null key pointer, which
// make_fixed_paths dereferences.
const FixedPathSpec fixed_path_specs[fixed_path_count] = {
    {&EngineVocab::A, {&EngineVocab::AGT}},
    {&EngineVocab::AI, {&EngineVocab::AGT, &EngineVocab::INS}},
    {&EngineVocab::AIR, {&EngineVocab::AGT, &EngineVocab::INS, &EngineVocab::REA}},
    {&EngineVocab::AIRM,
     {&EngineVocab::AGT, &EngineVocab::INS, &EngineVocab::REA, &EngineVocab::MEA}},
    {&EngineVocab::I, {&EngineVocab::INS}},
    {&EngineVocab::IR, {&EngineVocab::INS, &EngineVocab::REA}},
    {&EngineVocab::IRM, {&EngineVocab::INS, &EngineVocab::REA, &EngineVocab::MEA}},
    {&EngineVocab::M, {&EngineVocab::MEA}},
    {&EngineVocab::MEA, {&EngineVocab::MEA, &EngineVocab::MEA}},
    {&EngineVocab::T, {&EngineVocab::TAR}},
    {&EngineVocab::TB, {&EngineVocab::TAR, &EngineVocab::BEN}},
    {&EngineVocab::TBG, {&EngineVocab::TAR, &EngineVocab::BEN, &EngineVocab::GOA}},
    {&EngineVocab::B, {&EngineVocab::BEN}},
    {&EngineVocab::BG, {&EngineVocab::BEN, &EngineVocab::GOA}},
    {&EngineVocab::G, {&EngineVocab::GOA}},
    {&EngineVocab::A_star, {&EngineVocab::AGT}},
    {&EngineVocab::AR, {&EngineVocab::AGT, &EngineVocab::REA}},
    {&EngineVocab::AI_star, {&EngineVocab::AGT, &EngineVocab::INS}},
    {&EngineVocab::AIM, {&EngineVocab::AGT, &EngineVocab::INS, &EngineVocab::MEA}},
    {&EngineVocab::AM, {&EngineVocab::AGT, &EngineVocab::MEA}},
    {&EngineVocab::IM, {&EngineVocab::INS, &EngineVocab::MEA}},
    {&EngineVocab::ARM, {&EngineVocab::AGT, &EngineVocab::REA, &EngineVocab::MEA}},
};

}  // namespace

SymbolId symbol_id(const char *name)
{
    SymbolId id = -1;
    // Returns -1 itself on failure, whatever sym_lookup left in id.
    if (!name || sym_lookup(name, &id) < 0)
        return -1;
    return id;
}

int init_symbol_ids_1() { return init_group(1); }
int init_symbol_ids_2() { return init_group(2); }
int init_symbol_ids_3() { return init_group(3); }
int init_symbol_ids_4() { return init_group(4); }
int init_symbol_ids_5() { return init_group(5); }

int init_symbol_ids(int english_to_japanese)
{
    // Any other value leaves the group 1 words as they are, so codes from an earlier run stay
    // unless vocab_reset came first.
    if (english_to_japanese == 1)
        init_symbol_ids_1();
    init_symbol_ids_2();
    init_symbol_ids_3();
    init_symbol_ids_4();
    init_symbol_ids_5();
    return 1;
}

void make_fixed_paths()
{
    for (int i = 0; i < fixed_path_count; ++i) {
        const FixedPathSpec &s = fixed_path_specs[i];
        auto &row = fixed_paths[i];
        row[0] = vocab.*s.key;
        int n = 1;
        // Tests the member pointer, not the code: a listed role whose code is -1 still takes its
        // cell.
        for (SymbolId EngineVocab::*role : s.roles)
            if (role)
                row[n++] = vocab.*role;
        while (n < fixed_path_width)
            row[n++] = -1;
    }
    for (SymbolId &cell : fixed_paths[fixed_path_count])
        cell = -1;
}

const SymbolId *fixed_path_find(SymbolId key)
{
    // Unfilled rows and keys without a symbol hold -1 in cell 0, so a search for -1 could
    // otherwise return a row.
    if (key < 0)
        return nullptr;
    for (int i = 0; i < fixed_path_count; ++i)
        if (fixed_paths[i][0] == key)
            return fixed_paths[i].data() + 1;
    return nullptr;
}

void vocab_reset()
{
    vocab = EngineVocab{};
    fixed_paths = empty_fixed_paths();
}
