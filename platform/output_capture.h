// Catches what lower layers write straight to the standard output and error
// (the engine's start-up reports, in Shift-JIS) in a scratch file, so that
// the program decides what a person sees.
#pragma once

#include <string>

// Sends the standard output and error to one scratch file until
// output_capture_end; 1, or -1 when nothing could be set up (the streams are
// then left as they are).
int output_capture_begin();
// Gives the streams back and returns what was written to them meanwhile,
// in UTF-8.
std::string output_capture_end();
