// Framed table files and the token reader of the engine's text files.
//
// A table file stores a stream of logical bytes cut into frames of 299
// bytes; after each full frame that is followed by more data the file holds
// a frame mark 0x0A 0x00, and every logical 0x0A is followed by a pad byte
// 0x00 that the frame does not count.  Numbers are big-endian.  One frame
// counter is shared by the reader and the writer, so one framed file is read
// or written at a time; every reader sets it to 0 before its file's first
// framed byte.
#pragma once

#include <cstdint>
#include <cstdio>

// Sets the frame counter to 0 and clears the read-failure mark.
void frame_counter_reset();
// 1 when a framed read since the last reset met the end of the file or a
// misplaced frame mark, else 0.  Lets a table reader tell a real -1 value
// from a truncated file.
int framed_failed();

int read_framed_byte(FILE *file);          // 0..255, -1 at the end or on a bad frame mark
int read_be16(FILE *file);                 // signed big-endian 16-bit value, -1 on failure
int32_t read_be32(FILE *file);             // big-endian 32-bit value
int write_framed_byte(int b, FILE *file);  // the last write's result, -1 when a write fails
int write_be16(int v, FILE *file);
int write_be32(int32_t v, FILE *file);

// The next token of a text file, NUL-terminated in buf (size bytes): tokens
// are separated by blanks, tabs and line feeds; a CR right before a LF counts
// as the line break; "/*" ... "*/" comments are dropped, also inside a token;
// a token of size - 1 bytes ends there and the rest of the word is the next
// token.  Returns the token's length, or -1 at the end of the file or inside
// an unterminated comment.  A last token without a line break after it is
// returned like any other.
int read_token(char *buf, int size, FILE *file);

// Reads up to n bytes up to a line feed into buf (n + 1 bytes), the line feed
// (and a CR before it) replaced by NUL; returns the byte after the NUL, or
// none at the end of the file.
char *read_line_into(char *buf, int n, FILE *file);

// Reads one line of the standard input into buf (cap bytes with its NUL),
// keeping only printable bytes that are not white space.  Returns the length,
// -1 at the end of the input.
int read_stdin_line(char *buf, int cap);
