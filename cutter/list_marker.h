// List markers: "1. ", "(a) ", "2-3) ", "- ", "* ", "・" and the like at the
// start of a line's text.
#pragma once

// Marker kinds.
enum ListMarkerKind { LM_ENCLOSED = 0, LM_CLOSED = 1, LM_PLAIN = 2 };

// 1 with the width (from the character after an opening bracket to the
// first character after the white space that follows the marker) and the
// kind when a marker stands at text (the text at line p's indent); -1
// otherwise.
int match_list_marker(int p, const char *text, int *width, int *kind);
