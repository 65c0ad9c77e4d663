// Translation runs: one sentence per idle pass of the main loop, the
// translation of one stored sentence through the pattern path or the
// engine, the settings packet for the engine, the intake of a text into a
// new document, and the writers of the source and target texts (which also
// make the server's answer).
#pragma once

#include <cstdio>
#include <string>

constexpr int request_buffer_size = 8192;

extern int view_follows_run;  // command 32: the view moves to each sentence

// 2 more sentences remain, 1 the run ended (finished or stopped), -1 it
// failed.  The run is queued by run_mode 1 (current or selected sentences)
// or 2 (all); run_mode 3 stops it at the next call.
int translate_step();
// Translates sentence n and merges the result into the store: 1 or -1.
int translate_doc_sentence(int n);
// Builds the settings packet and hands it to the engine; kind 0 or 2 also
// (re)loads the pattern file.  1 or -1.
int send_environment(int kind);
// The settings packet in out (at least request_buffer_size bytes): its
// length.
int build_settings_packet(unsigned char *out);
// A new document of the sentences cut from the stream: 1 or -1.
int cut_sentences(std::FILE *stream);
// Sentences a to b: line breaks before each (one fewer for sentence 1),
// leading blanks, the text; a final line break.  b - a + 1, or negative.
int write_stext_file(std::FILE *out, int a, int b);
int write_ttext_file(std::FILE *out, int a, int b);
// The absolute form of a path, in place (at least 260 bytes): its length
// + 1, or 0 (the path unchanged).
int full_path_in_place(char *path);
// The sentences of the latest run that the engine did not translate, with
// the reason of each, one line apiece ("sentence 3 not translated (flags
// 0x21: the sentence filled the chart's 100 cells)"); empty when it
// translated them all.  At most run_refusal_limit are named, and a last
// line counts the rest.  The server hands them to its client.
constexpr int run_refusal_limit = 200;
std::string run_refusal_notes();
// The request buffer (tests read the last request and result).
unsigned char *run_request_buffer();
void translation_run_reset();
