// The analysis driver: one English sentence becomes the chart that the
// analysis and transfer rule sets start from (scan, word preparation,
// chart and readings, hints, style settings and the post-chart passes).
#pragma once

#include <cstdint>

// The words that later steps and the built-in routines read.
struct AnalyseState {
    const char *sentence;  // the sentence being analysed
    int16_t phase;         // 1 while scanning, 2 from the lattice on
    int16_t word_count;    // lattice words of the scan
};

extern AnalyseState analyse_state;

// mode 0 runs the whole analysis, 1 stops after the scan.  1 when the chart
// stands, -100 when the sentence cannot be analysed.
int analyse_sentence(int16_t mode, const char *text);
// ST of register 61 from the sentence type ("D", "Q" or "E"); 1, or -100
// when the pool is full.
int set_sentence_type();

void analyse_reset_module();
