// Engine lifecycle: start-up in a fixed order with its error words and
// messages, one sentence through analysis, the rule sets, the dependency
// links and generation, the outcome log, and close.
#include "engine/lifecycle.h"

#include <cstdio>
#include <cstring>

#include "analysis/am_init.h"
#include "analysis/analyse.h"
#include "analysis/case_frame.h"
#include "analysis/chart_arcs.h"
#include "analysis/hints.h"
#include "analysis/lattice.h"
#include "analysis/lex_scan.h"
#include "analysis/mwe.h"
#include "analysis/valency_query.h"
#include "builtins/gen_output.h"
#include "builtins/slot_table.h"
#include "core/chart.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "core/vocab.h"
#include "engine/gen_driver.h"
#include "engine/gen_setup.h"
#include "engine/request.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/dep_links.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_module.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"
#include "lexicon/db/dic_file.h"
#include "platform/message_box.h"
#include "platform/profile.h"

// Brings the translation engine up, runs sentences through it one at a time and closes its
// dictionaries. engine_start finds the directory and hands it to engine_start_in, which empties
// the modules; engine_open and engine_init then load the tables and save the pool marks.
// translate_sentence returns the pools to those marks and calls run_sentence, where analysis, rule
// sets, dependency links and generation run in that order over shared global tables. engine_state
// holds the directory, the direction, the finished start-up steps and the error pair. Sentences
// need a start that returned 1.
DicSet engine_dicset;
EngineState engine_state;

namespace {

void set_errors(int first, int second)
{
    engine_state.errors.first = first;
    engine_state.errors.second = second;
}

// Either pointer may be null when the caller does not want that word.
void copy_errors(int *first, int *second)
{
    if (first)
        *first = engine_state.errors.first;
    if (second)
        *second = engine_state.errors.second;
}

// Builds the DicSet: the two system dictionaries in the engine directory and
// three empty user paths.  -1 when a path does not fit.
int fill_dicset()
{
    for (int i = 0; i < DICSET_PATHS; ++i) {
        // The set points into engine_state.dic_paths, so a path written there later, as
        // set_user_dics does, is seen through the set without assigning it again.
        engine_dicset.path[i] = engine_state.dic_paths[i];
        engine_state.dic_paths[i][0] = 0;
    }
    // The directory must already be in engine_state. "/EJKDIC" adds 7 characters to it, so a
    // directory of 192 gives 199 and fits the 200 bytes with its NUL, while one of 193 is refused.
    if (engine_file_path(engine_state.dic_paths[0], DIC_PATH_SIZE, "EJKDIC") < 0 ||
        engine_file_path(engine_state.dic_paths[1], DIC_PATH_SIZE, "EJIDIC") < 0)
        return -1;
    return 1;
}

void report_long_dir()
{
    std::fputs("環境変数の ZOZAVUD に設定されているディレクトリが長すぎます。\n"
               "90文字以内で指定してください。\n",
               stdout);
}

// The ten fixed structures of registers 60 to 69 and the ten of 70 to 79.
FeatureStruct fixed_structs[20];

void point_fixed_registers()
{
    // Register 60 gets structure 0 and register 79 structure 19. clear_work_table and
    // reset_sentence_pools rely on this mapping when they clear structures by index.
    for (int i = 0; i < 20; ++i)
        var_register_at(60 + i).fs = &fixed_structs[i];
    for (int i = 0; i < VAR_REGISTERS; ++i)
        var_register_at(i).bound = 0;
}

// What an earlier start left open in the analysis module (dictionaries,
// the reverse-ending file) is closed before the module is emptied.
void release_analysis_state()
{
    // The loop variable is a reference to the pointer, so setting it to null changes am.dic
    // itself. Closing has to come before am_reset_module, which would otherwise drop handles that
    // are still open.
    for (DicHandle *&h : am.dic)
        if (h != nullptr) {
            D_Close(h);
            h = nullptr;
        }
    if (am.revdata_file != nullptr)
        std::fclose(am.revdata_file);
    am_reset_module();
}

// The direction of the engine and of the rule code.
void set_direction(int direction)
{
    engine_state.direction = direction;
    rule_run.direction = direction;
}

}  // namespace

void lifecycle_reset()
{
    std::memset(&engine_state, 0, sizeof engine_state);
    rule_run = {0, nullptr};
    // Has to follow the two resets above, which leave both copies of the direction at 0.
    // Generation mode 1 is the one that belongs to direction 2.
    set_direction(2);
    engine_state.generation_mode = 1;
    engine_state.sentence_number = 1;
    std::snprintf(engine_state.map_path, sizeof engine_state.map_path, "JEMAP");
    for (int i = 0; i < DICSET_PATHS; ++i)
        engine_dicset.path[i] = engine_state.dic_paths[i];
}

// Returns the length without the NUL: directory "dic" and name "EJMAP" give "dic/EJMAP" and 9. A
// path that does not fit leaves an empty string rather than a cut one, so size must be at least 1.
int engine_file_path(char *out, int size, const char *name)
{
    const char *dir = engine_state.engine_dir;
    int n = dir[0] ? std::snprintf(out, size, "%s/%s", dir, name)
                   : std::snprintf(out, size, "%s", name);
    if (n < 0 || n >= size) {
        out[0] = 0;
        return -1;
    }
    return n;
}

EngineErrorWords engine_error_words() { return engine_state.errors; }

const char *engine_failed_step()
{
    static const struct {
        int bit;
        const char *what;
    } steps[] = {
        {STEP_ENGINE_DIR, "the engine directory and its dictionary paths"},
        {STEP_ANALYSIS, "the analysis module (dictionaries and analysis tables)"},
        {STEP_RULE_LIST, "the rule list"},
        {STEP_VALENCY_COLUMNS, "the valency query columns"},
        {STEP_GENERATION, "the generation files"},
        {STEP_BUILTINS, "the built-in table"},
    };
    // The table is in the order in which the steps run, so the first missing bit is where the
    // start stopped. With all six bits set, the start can still have failed at the limit on static
    // structures in engine_open.
    for (const auto &s : steps)
        if (!(engine_state.steps_done & s.bit))
            return s.what;
    return "the start-up checks";
}

const char *engine_capacity_reached()
{
    // The tables are as the failed sentence left them: every one of them is
    // reset only when the next sentence starts.  An output sentence is full
    // when the next word could not be placed: within a long word of its end.
    constexpr int output_word_room = 32;
    // The first match wins, so a full lattice is named even when a pool error is also set.
    if (lat.count >= LAT_MAX_WORDS - 2)
        return "the lattice's 150 words";
    if (chart.cell_count >= CHART_MAX_CELLS)
        return "the chart's 100 cells";
    if (chart.item_count >= CHART_MAX_ITEMS)
        return "the chart's 800 constituents";
    if (gen_output.align_count >= ALIGN_RECORD_ROOM)
        return "the output sentence's 98 alignment records";
    // With the 511 bytes of the message, a length of 480 already counts as full (480 + 32 = 512),
    // while 479 does not.
    if (gen_output.output_length + output_word_room > GEN_OUTPUT_SIZE - 1)
        return "the output sentence's 511 bytes";
    if (pool_error != 0)
        return "the feature-structure and value pools";
    return nullptr;
}

int engine_refusal_text(std::uint32_t flags, const char *capacity, char *out, int size)
{
    int n = std::snprintf(out, size, "flags 0x%02x: %s%s", (unsigned)flags,
                          capacity ? "the sentence filled " : "the grammar found no translation",
                          capacity ? capacity : "");
    // snprintf returns the length the whole text would have had. A text of 60 characters in a
    // buffer of 40 therefore reports 39, the part that was kept.
    return n < 0 ? 0 : n < size ? n : size - 1;
}

// There is no length check: the target must have room for the text and its NUL.
void copy_cstring(char *to, const char *from) { std::strcpy(to, from); }

int engine_start()
{
    // One byte more than the limit, so a value of 200 characters can arrive whole and be refused
    // below instead of being cut to one that seems to fit.
    char dir[ENGINE_DIR_SIZE + 1];
    int n = profile_get_string("ZEMBRIK/EJ", "KEJ", "DEFAULT", dir, sizeof dir, "DORUVURO.INI");
    // "DEFAULT" is the fallback passed to the lookup, so getting it back means that the setting
    // was not found. The error words are left as they were on this path.
    if (n <= 0 || std::strcmp(dir, "DEFAULT") == 0) {
        warn_box("INIファイル検索エラー");
        return -100;
    }
    if (n >= ENGINE_DIR_SIZE) {
        // A directory that does not fit its buffer is refused like one too
        // long for the symbol map.
        report_long_dir();
        set_errors(996, 996);
        return -100;
    }
    return engine_start_in(dir);
}

// The argument must not be engine_state.engine_dir itself, because lifecycle_reset zeroes that
// buffer before the name is measured and copied.
int engine_start_in(const char *engine_dir)
{
    // Every module starts from its empty state, so that a second start in
    // the same process (benchmarks, tests) links and loads afresh.
    lifecycle_reset();
    fs_pools_clear();
    sym_init_preset();
    release_analysis_state();
    chart_reset();
    analyse_reset_module();
    lex_reset_module();  // the scan state, with an empty boundary list
    cf_reset_module();
    vq_reset_module();
    arcs_reset_module();
    rule_vars_reset();
    matcher_reset();
    dispatch_reset();
    ruleset_driver_reset();
    ruleset_start_hook = cf_reset_pools;
    rule_modules_set_builtin(rule_images_builtin);
    rule_modules_reset();
    dep_links_reset();
    gen_setup_reset();
    gen_driver_reset();
    request_reset();
    // Set after lifecycle_reset, which zeroes it. With 1 here, engine_init does not look for a map
    // file. The two log streams below are set after the reset for the same reason.
    engine_state.symbols_built_in = 1;
    engine_state.log = stderr;
    rule_run.log = stderr;
    int n = static_cast<int>(std::strlen(engine_dir));
    if (n >= ENGINE_DIR_SIZE) {
        set_errors(996, 996);
        return -100;
    }
    std::memcpy(engine_state.engine_dir, engine_dir, n + 1);
    if (fill_dicset() < 0) {
        set_errors(996, 996);
        return -100;
    }
    engine_state.steps_done |= STEP_ENGINE_DIR;
    mwe.spans[0].start = -1;
    set_direction(2);
    int first = 0, second = 0;
    if (engine_open(2, &first, &second) != 1)
        return -100;
    engine_state.started = 1;
    return 1;
}

// Expects the directory and dictionary paths to be in place, as engine_start_in leaves them. The
// direction comes first because engine_init chooses its files and mode by it. The error words are
// copied out on failure as well as on success.
int engine_open(int direction, int *first, int *second)
{
    set_direction(direction);
    reset_engine_tables();
    engine_check_hook();
    match_stack_reset();
    if (engine_init() == -100) {
        copy_errors(first, second);
        return -100;
    }
    make_fixed_paths();
    // engine_init has already cleared the error words by now, so this late failure has to set its
    // own pair.
    if (fs_static_used() >= 20000) {
        set_errors(999, 999);
        copy_errors(first, second);
        return -100;
    }
    set_errors(0, 0);
    copy_errors(first, second);
    return 1;
}

// Loads everything in a fixed order and sets a step bit after each success, which
// engine_failed_step later reads. Failures return -100 at once and leave earlier steps loaded; the
// next engine_start_in clears them.
int engine_init()
{
    EngineState &es = engine_state;
    if (es.direction == 2) {
        if (static_cast<int>(std::strlen(es.engine_dir)) > ENGINE_DIR_MAP_LIMIT) {
            report_long_dir();
            set_errors(996, 996);
            return -100;
        }
        engine_file_path(es.map_path, sizeof es.map_path, "EJMAP");
        es.generation_mode = 1;
    } else {
        // The result needs no test: the longest directory, 199 characters, plus "/JEMAP" makes
        // 205, within the 208 bytes of map_path.
        engine_file_path(es.map_path, sizeof es.map_path, "JEMAP");
        es.generation_mode = 2;
    }
    // The server always uses the preset symbol table; a map file is read
    // only when the symbols are not built in.
    if (!es.symbols_built_in) {
        // Opening only proves that the file can be read; nothing is taken from it here.
        std::FILE *f = std::fopen(es.map_path, "r");
        if (f == nullptr) {
            set_errors(996, 996);
            return -100;
        }
        std::fclose(f);
    }
    // Failure is assumed until the end. Later steps replace only the second word, so a missing
    // rule list ends as (999, 995), and an unlisted A_INIT result stays (999, 999).
    set_errors(999, 999);
    am_set_engine_dir(es.engine_dir);
    int r = A_INIT(static_cast<std::int16_t>(es.direction), &engine_dicset);
    if (r == -100) {
        es.errors.second = 996;
        warn_box("形態素解析初期化エラー");
        return -100;
    }
    if (r == -10) {
        es.errors.second = 996;
        warn_box("基本辞書のオープンエラー");
        return -100;
    }
    if (r != 1)
        return -100;
    es.steps_done |= STEP_ANALYSIS;
    gen_vocab_init();
    hints_vocab_init();
    if (load_rule_list(es.engine_dir) != 1) {
        es.errors.second = 995;
        warn_box("構文解析初期化エラー");
        return -100;
    }
    es.steps_done |= STEP_RULE_LIST;
    if (load_english_column_ids() != 1) {
        es.errors.second = 995;
        warn_box("テーブルロードエラー1");
        return -100;
    }
    if (load_japanese_column_ids() != 1) {
        es.errors.second = 995;
        warn_box("テーブルロードエラー2");
        return -100;
    }
    es.steps_done |= STEP_VALENCY_COLUMNS;
    if (load_generation_files() != 1) {
        warn_box("構文生成初期化エラー");
        es.errors.second = 994;
        return -100;
    }
    es.steps_done |= STEP_GENERATION;
    init_builtin_table(fill_builtin_slots);
    es.steps_done |= STEP_BUILTINS;
    // Must come after the loads above: each sentence returns the pools to these marks, so pool
    // contents loaded later would not be kept.
    pool_marks_save(&pool_marks);
    set_errors(0, 0);
    return 1;
}

// The first four arguments are ignored; the direction used is the one set at start. Returns 0 on
// success and a negative code otherwise.
int translate_sentence(int, int, int, int, int length, char *sentence, int *out_length, char *out,
                       int *first, int *second)
{
    gen_driver_state.marks_reset_flag = 0;
    // The buffer must have room for the NUL at this index. The longest accepted length is 2999;
    // for others the caller's own terminator counts.
    if (length >= 0 && length < SOURCE_TEXT_SIZE)
        sentence[length] = 0;
    // The pools go back to their start-up marks; the temporary symbols of
    // the last sentence are dropped with them.
    int marks = pool_reset_to_marks(&pool_marks);
    gen_output_reset_sentence();
    // Returns before the error words, out and out_length are written, so the caller's initial
    // values remain.
    if (marks != 1)
        return -2;
    int r = run_sentence(length, sentence, out_length, out);
    copy_errors(first, second);
    return r;
}

// Each failed phase logs its outcome, puts a short message in out and sets its own second error
// word: 11 for analysis, 3 for rule sets, 4 for generation.
int run_sentence(int length, char *sentence, int *out_length, char *out)
{
    if (length >= 0 && length < SOURCE_TEXT_SIZE)
        sentence[length] = 0;
    set_errors(0, 0);
    // engine_capacity_reached reads this after a failure, so it must not carry over from the
    // sentence before.
    pool_error = 0;
    *out_length = 8;
    reset_sentence_pools();
    reset_word_tables();
    clear_work_table();
    if (set_sentence_settings() != 1)
        return -1;
    gen_output_clear_spacing();
    if (engine_state.direction != 2)
        return -100;
    if (analyse_sentence(0, sentence) != 1) {
        log_sentence_outcome(OUTCOME_ANALYSIS_FAILED);
        copy_cstring(out, "解析不能");
        set_errors(999, 11);
        return -3;
    }
    // Empties registers 70 to 79 so that values left by one phase are not seen by the next; the
    // same is done before generation.
    clear_work_table();
    if (run_rule_sets() != 1) {
        log_sentence_outcome(OUTCOME_RULE_SETS_FAILED);
        copy_cstring(out, "解析不能");
        set_errors(999, 3);
        return -5;
    }
    build_dependency_links();
    clear_work_table();
    if (run_rule_phases() != 1) {
        log_sentence_outcome(OUTCOME_GENERATION_FAILED);
        copy_cstring(out, "生成不能");
        set_errors(999, 4);
        return -6;
    }
    int n = gen_output.output_length;
    // A length outside the buffer is not used; the text is measured instead, at most to the last
    // byte but one, which leaves room for the NUL. The reported length includes that NUL, so 5
    // bytes of text give 6.
    if (n < 0 || n >= GEN_OUTPUT_SIZE)
        n = static_cast<int>(strnlen(gen_output.output_sentence, GEN_OUTPUT_SIZE - 1));
    std::memcpy(out, gen_output.output_sentence, n);
    out[n] = 0;
    *out_length = n + 1;
    log_sentence_outcome(OUTCOME_SUCCESS);
    return 0;
}

void log_sentence_outcome(int outcome)
{
    OutcomeLog &log = engine_state.outcomes;
    // Once 1000 entries are stored, the counters stop too, so their sum stays equal to count.
    if (log.count >= OUTCOME_LOG_SIZE || outcome < 0 || outcome > 3)
        return;
    log.entries[log.count].sentence = static_cast<std::int16_t>(engine_state.sentence_number);
    log.entries[log.count].outcome = static_cast<std::uint8_t>(outcome);
    ++log.count;
    ++log.counters[outcome];
}

void clear_outcome_log()
{
    OutcomeLog &log = engine_state.outcomes;
    // Old entries stay in the array; count alone says how many are valid.
    log.count = 0;
    for (int &c : log.counters)
        c = 0;
}

int reset_engine_tables()
{
    point_fixed_registers();
    return 1;
}

int reset_sentence_pools()
{
    fs_pool_reset();
    fs_node_pool.current_block = -1;
    fs_node_pool.block_counts[0] = 0;
    // Both items of every register -1, of 60..79 0.
    VarRegister *regs = all_var_registers_at();
    for (int i = 0; i < VAR_REGISTERS; ++i)
        regs[i].item_a = regs[i].item_b = -1;
    // Has to run after the loop above, which sets these registers to -1 as well.
    for (int i = 60; i < 80; ++i)
        regs[i].item_a = regs[i].item_b = 0;
    for (int i = 0; i < 9; ++i)
        fs_clear_filled(&fixed_structs[i]);
    return 1;
}

int reset_word_tables()
{
    // LexNodes past these hold nothing since the last clear of the chart.
    for (int i = 0, n = chart_lexnodes_written(); i < n; ++i) {
        LexNode &ln = chart.lexnodes[i];
        ln.dic_slot = ln.a_block = ln.s_index = ln.entry_no = -1;
    }
    SourceWordTable &t = source_word_table;
    // clean_tail is the number of records at the end of the table that are still in their reset
    // state. With 190, only words 0 to 9 are rewritten; a value out of range rewrites all 200.
    // Code that fills a word must lower it, or that word is skipped here.
    int n = t.clean_tail >= 0 && t.clean_tail <= MAX_SOURCE_WORDS ? MAX_SOURCE_WORDS - t.clean_tail
                                                                  : MAX_SOURCE_WORDS;
    for (int i = 0; i < n; ++i) {
        SourceWord &w = t.words[i];
        w.dicno = -1;
        w.dic_record = -1;
        w.dic_value = -1;
        w.dic_index = -1;
    }
    t.clean_tail = MAX_SOURCE_WORDS;
    return 1;
}

int clear_work_table()
{
    for (int i = 10; i < 20; ++i)
        fs_clear_filled(&fixed_structs[i]);
    return 1;
}

int engine_close()
{
    // If a close fails, started stays 1 and the error words are unchanged; the user dictionaries
    // are not tried when the system ones fail.
    if (am_close_system_dicts() != 1)
        return -100;
    if (am_close_user_dicts() != 1)
        return -100;
    set_errors(0, 0);
    engine_state.started = 0;
    return 1;
}

// Reports 1 even when engine_close fails; callers that need the result must call engine_close.
int engine_stop()
{
    engine_close();
    return 1;
}
