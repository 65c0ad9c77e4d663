// Generation output records: the Japanese sentence being built, one
// AlignmentRecord per emitted word with its pools, and the per-request tables
// of the generation built-ins (candidate runs, case notes, code lists, slot
// record texts).  The emitter and word-record routines fill them; the engine
// empties them per sentence and request and serialises them into result items.
#pragma once
#include <cstdint>

#include "builtins/limits.h"

// One grammatical relation of an output word (Japanese-to-English direction).
struct AlignRelation {
    std::uint8_t flags;   // 0x01: a target constituent is named
    std::uint8_t role;    // 0 SUB, 1 IOB, 2 DOB, 3 COMP
    std::uint8_t target;  // index of the record whose nid equals nid
    std::int16_t nid;     // the target's NID; -1 none
};

// One word of the generated sentence, in emission order.
struct AlignmentRecord {
    std::uint16_t flags;
    std::uint8_t index;
    std::int16_t position;  // byte offset in output_sentence
    std::uint8_t length;    // byte length in output_sentence
    std::uint8_t infl;      // CodeTable 6 code, 255 none
    std::uint8_t link_count;
    std::uint16_t *links;  // source-word numbers, low byte of each cell
    std::uint8_t hinsi;    // CodeTable 9 code, 255 none
    const char *genkei;    // base-form text, "" when none
    std::uint8_t koffset;
    std::uint8_t klen;
    std::uint8_t rel_count;
    AlignRelation *rels;
    std::int16_t nid;  // constituent NID, -1 none
};

// All generation output of one sentence and the per-request tables.
struct GenOutput {
    char output_sentence[GEN_OUTPUT_SIZE];
    std::int32_t output_length;
    // A character start before output_length where the emitter's scan for
    // the last character may resume; 0 is always one.
    std::int32_t scan_from;
    // Spacing state of the emitter.
    std::int16_t prev_verbatim;
    std::int16_t prev_title;
    std::int16_t prev_space_after;
    std::int16_t ends_alnum;

    AlignmentRecord align[ALIGN_RECORD_ROOM];
    std::int32_t align_count;
    std::uint16_t align_link_pool[ALIGN_LINK_POOL];
    std::int32_t align_link_fill;
    char align_text_pool[ALIGN_TEXT_POOL];
    std::int32_t align_text_fill;
    AlignRelation align_rel_pool[ALIGN_REL_POOL];
    std::int32_t align_rel_fill;

    // CandidateTable: pointers to -1-ended lists [CP, number symbols...];
    // a word's run ends at a null entry.
    const std::int16_t *cand_table[CAND_TABLE_SIZE];
    std::int32_t cand_count;
    std::int32_t case_note_count;
    std::int32_t code_list_count;
    std::int32_t slot_text_fill;
};

extern GenOutput gen_output;

// Empties the output sentence, its length and the alignment records and
// pools (per sentence, before analysis and before the generation groups).
void gen_output_reset_sentence();
// Resets the counts of the per-request tables (candidate runs, case notes,
// code lists, slot-record text pool).
void gen_output_reset_request();
// Clears the emitter's spacing state that the engine clears per sentence.
void gen_output_clear_spacing();

// For every relation of every record whose nid is above 0, target := the
// number of the last record with that nid; unmatched relations stay.
void align_resolve_links();

// Generation output routines (slots 267, 268) and the record writer the
// word emitter uses: record align_count for the word of length len about to
// be placed at output_length, for constituent r; kind is the last attribute
// of the emitter's second argument (SHO fills the record).  1, or -100.
struct BuiltinArgs;
std::int32_t bi_gen_order_words(BuiltinArgs *args);
std::int32_t bi_gen_emit_word(BuiltinArgs *args);
int align_write_ej(int r, int len, std::int16_t kind);
