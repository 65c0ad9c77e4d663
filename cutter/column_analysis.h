// Column analysis: the table columns of a line, accepted where the line's
// column candidates line up with its neighbours'.  A sentence ends in front
// of each table column; a line with two or more is a table row.
#pragma once

#include <cstdint>

// Runs the analysis for ring position a once (while its link_state is 0)
// and sets its table_column_count and link_state.
void sentcut_link_lines(int a);

// Position lists.  poslist_add adds p to the line's table_columns when p lies
// from the line's indent to its last character (sorted, no repetition);
// poslist_and gives the intersection, none when it is empty.  An allocation
// failure is reported and leaves the list as it was.
void poslist_add(int line, int p);
int16_t *poslist_and(const int16_t *a, const int16_t *b);
// 1 when the tail of `list` from the position `from` on equals `tail`.
int sentcut_is_tail(const int16_t *list, const int16_t *tail);
