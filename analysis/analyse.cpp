// The analysis driver: scan, word preparation, chart and readings, then the
// request's hints, the style settings and the passes over the chart.
#include "analysis/analyse.h"

#include "analysis/am_init.h"
#include "analysis/chart_arcs.h"
#include "analysis/hints.h"
#include "analysis/lattice.h"
#include "analysis/lattice_build.h"
#include "analysis/lattice_passes.h"
#include "analysis/lex_scan.h"
#include "analysis/request_state.h"
#include "core/fsops.h"
#include "core/symbol_cache.h"
#include "core/vocab.h"
#include "interpreter/rule_vars.h"

AnalyseState analyse_state;

void analyse_reset_module()
{
    analyse_state = {nullptr, 0, 0};
    lex_reset_module();
    lat_reset_module();
    lat_build_reset_module();
    lat_passes_reset_module();
}

// A type other than 'Q' or 'E' counts as a statement, "D". An unknown symbol or an empty register
// 61 is no error: nothing is set and the result is 1.
int set_sentence_type()
{
    static FixedName question{"Q"}, exclamation{"E"}, statement{"D"};
    FixedName &type = lex.sentence_type == 'Q'   ? question
                      : lex.sentence_type == 'E' ? exclamation
                                                 : statement;
    SymbolId id = sym_fixed(&type);
    if (id < 0 || vocab.ST < 0)
        return 1;
    FeatureStruct *fs = var_registers[61].fs;
    if (!fs)
        return 1;
    SymbolId list[2] = {id, -1};
    return fs_put_values(vocab.ST, list, fs, 1) < 0 ? -100 : 1;
}

static int analyse_sentence_read(int16_t mode, const char *text);

// Retries come before am_read_begin, so a dictionary that opens now is covered by the same begin
// and end as the others. The work sits in a function of its own so that each of its early returns
// still passes am_read_end.
int analyse_sentence(int16_t mode, const char *text)
{
    am_retry_user_dicts();
    am_read_begin();
    int r = analyse_sentence_read(mode, text);
    am_read_end();
    return r;
}

static int analyse_sentence_read(int16_t mode, const char *text)
{
    if (!text || !text[0])
        return -100;
    // Without the management dictionary (the analysis module not started)
    // no sentence can be analysed.
    if (!am.dic[AM_DIC_MANAGEMENT])
        return -100;
    analyse_state.phase = 1;
    // Keeps the caller's pointer, not a copy, so the text must live as long as anything reads
    // analyse_state.sentence.
    analyse_state.sentence = text;
    arcs.walk_mode = 2;
    // Word boundaries come from this request's hints only, never from the
    // sentence before.
    const int16_t no_boundaries[1] = {-1};
    lex_set_boundaries(no_boundaries);
    if (lex_scan_sentence(text) < 0)
        return -100;
    analyse_state.word_count = lat.count;
    // The scan-only mode leaves phase at 1, with the word count already set.
    if (mode == 1)
        return 1;
    if (lat_init_words() < 0)
        return -100;
    analyse_state.phase = 2;
    if (lat_analyse(text) < 0) {
        // The keys are freed on both outcomes of lat_analyse; a new early return between
        // lat_init_words and this point must free them as well.
        lat_free_keys();
        return -100;
    }
    lat_free_keys();
    if (set_sentence_type() < 0)
        return -100;
    if (engine_options.extra_lattice_pass == 1)
        lat_prune_by_attr(vocab.CB);
    // Here anything but 1 is a failure, while the steps around it fail only with a negative
    // result.
    if (apply_hints() != 1)
        return -100;
    if (lpass.user_category_switch != 0 && lat_apply_user_category() < 0)
        return -100;
    // The defaults go first, so that the request's own settings are applied after them.
    if (set_style_defaults() < 0 || set_style_from_request() < 0)
        return -100;
    if (lat_collect_dicecat() < 0 || lat_prune_by_usecat() < 0)
        return -100;
    lat_prune_by_attr(vocab.WWY);
    if (lat_select_state_particles() < 0 || lat_join_split_particles() < 0 || lat_copy_uscp() < 0)
        return -100;
    // The merge comes last, after the pruning and joining passes have had their turn at the
    // separate readings.
    lat_merge_readings();
    return 1;
}
