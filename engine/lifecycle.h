// Engine lifecycle: start (settings file, engine directory, every table in a
// fixed order, pool marks), one sentence through all phases, close.
#pragma once
#include <cstdint>
#include <cstdio>

#include "analysis/dicset.h"
#include "core/limits.h"

extern DicSet engine_dicset;

// The engine's two error words; (0, 0) means no error.
struct EngineErrorWords {
    int first;
    int second;
};

// Outcomes of the sentence log.
enum SentenceOutcome {
    OUTCOME_ANALYSIS_FAILED = 0,
    OUTCOME_RULE_SETS_FAILED = 1,
    OUTCOME_GENERATION_FAILED = 2,
    OUTCOME_SUCCESS = 3,
};

struct OutcomeEntry {
    std::int16_t sentence;
    std::uint8_t outcome;
};

struct OutcomeLog {
    OutcomeEntry entries[OUTCOME_LOG_SIZE];
    int count;
    int counters[4];
};

// Start-up steps, recorded as they succeed (engine_state.steps_done bits).
enum StartStep {
    STEP_ENGINE_DIR = 1,
    STEP_ANALYSIS = 2,
    STEP_RULE_LIST = 4,
    STEP_VALENCY_COLUMNS = 8,
    STEP_GENERATION = 16,
    STEP_BUILTINS = 32,
};

// Engine-wide settings words and state.
struct EngineState {
    int direction;         // 1 Japanese to English, 2 English to Japanese
    int generation_mode;   // 1 for direction 2, 2 for direction 1
    int symbols_built_in;  // 1: the preset symbol table, no map file
    int started;
    int steps_done;  // StartStep bits
    char engine_dir[ENGINE_DIR_SIZE];
    char map_path[ENGINE_DIR_SIZE + 8];
    char dic_paths[DICSET_PATHS][DIC_PATH_SIZE];
    std::FILE *log;  // the engine log stream
    EngineErrorWords errors;
    int sentence_number;
    OutcomeLog outcomes;
};
extern EngineState engine_state;

// Start-up.  engine_start reads the engine directory from the settings file;
// engine_start_in starts on a given directory (command-line programs, tests).
int engine_start();
int engine_start_in(const char *engine_dir);
int engine_open(int direction, int *first, int *second);
int engine_init();
int engine_close();
int engine_stop();

// The error words of the last start or sentence.
EngineErrorWords engine_error_words();
// What the first start-up step that did not succeed loads, in English ("the
// rule list"), for a program's message when the start failed.
const char *engine_failed_step();

// After a sentence that failed: the fixed capacity of the engine it filled,
// as a phrase for a message ("the chart's 100 cells"), or none when it
// filled none (the grammar found no analysis or generation).
const char *engine_capacity_reached();
// Why a sentence was not translated, for a message: its translation flags
// and the capacity it filled, none for a grammar that found no translation
// ("flags 0x21: the sentence filled the chart's 100 cells").  Cut to fit
// size bytes; its length.
int engine_refusal_text(std::uint32_t flags, const char *capacity, char *out, int size);

int translate_sentence(int direction, int genre, int style, int voice, int length, char *sentence,
                       int *out_length, char *out, int *first, int *second);
int run_sentence(int length, char *sentence, int *out_length, char *out);

void copy_cstring(char *to, const char *from);
void log_sentence_outcome(int outcome);
void clear_outcome_log();

int reset_engine_tables();
int reset_sentence_pools();
int reset_word_tables();
int clear_work_table();

// Path of a file in the engine directory (the bare name when it is empty);
// -1 when it does not fit.
int engine_file_path(char *out, int size, const char *name);

// Resets the lifecycle module (tests).
void lifecycle_reset();
