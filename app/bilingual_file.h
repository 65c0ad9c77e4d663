// The bilingual file (.EJ): a document saved with everything it carries.
//
// The file is a sequence of frames, numbers big-endian: a 16-bit total
// length L (both length words counted), L - 4 bytes of tag items, L again.
// Frame 0 holds the header items in slot order (file header, translation
// control, dictionaries, pattern file); frames 1 to n the sentences, each
// its items but those of tag 30.
//
// File header item (tag 0, 34 bytes): length 34, tag 0, "QUELM2-FILE-PC-EJ"
// (17 bytes, no NUL), version 1, save counter 1, 32-bit creation time,
// 32-bit time of the last write, 16-bit 0.  The tag text thus stands at
// file offset 5 and the version at 22.
#pragma once

#include <cstdio>

constexpr int header_tag_file = 0;
constexpr int header_tag_trans_ctl = 51;
constexpr int header_tag_dic_info = 52;
constexpr int header_tag_ptn_info = 66;
constexpr int ej_header_length = 34;
constexpr int trans_ctl_length = 12;
constexpr int env_path_capacity = 260;

// fil_load results.
enum LoadResult {
    load_not_bilingual = -5,
    load_no_space = -4,
    load_damaged = -3,  // a frame or an item that is cut short or overlong
    load_refused = -2,  // another version or kind, or the store cannot be made
    load_store_failed = -1,
    load_no_buffer = -99,
};

// The translation environment and settings that go into a document's
// header: the settings keep one instance and pass it here.
struct TranslationEnvironment {
    char dic_path[3][env_path_capacity];  // user dictionaries 1 to 3; "" none
    char ptn_path[env_path_capacity];     // pattern file; "" none
    int style;                            // 1 polite, else plain
    int you;                              // 1 "you" left out
    int imperative;                       // 0, 1 or 2
};

// Empties the store and the header area and puts a new file header in
// slot 0: 0, or -1.
int fil_new();
// Puts a new file header (the current time, version 1, counter 1) in slot 0.
int fil_put_header();
// 0 a bilingual file of version 1; -2 one this program refuses (message
// shown); -1 not a bilingual file.  The stream is rewound in every case.
int fil_check_header(FILE *f);
// Replaces the store and the header area by the file's content: the number
// of sentences, or a LoadResult.  The whole file is checked first: a file
// that is refused or damaged leaves the document as it was.
int fil_load(FILE *f);
// Writes the header frame and sentences first..last (up to the last
// stored): the number written; -2 the header frame, -3 a sentence frame
// could not be written; -99 no work buffer.
int fil_save(FILE *f, int first, int last);

// The header items in slot order into out: their length, or -1 when they do
// not fit cap.
int fil_hdr_pack(unsigned char *out, int cap);
// Each item of content (len bytes) into the slot named by its tag: 0 or -1.
int fil_hdr_unpack(const unsigned char *content, int len);
// Reads sentence n's items of the tag list into out (cap bytes).
int fil_get_sent(int n, unsigned char *out, int cap, const unsigned char *tags, int ntags);
// Appends items (len bytes) as the next sentence.
int fil_put_sent(unsigned char *items, int len);
// Frames the content standing at buf + 2: writes L = len + 4 at both ends.
int fil_frame(unsigned char *buf, int len);

// Header items from the environment, and back.  The loaders check what
// they take (each dictionary opens and is a user or technical-term one of
// revision 101, the pattern file opens) and empty a path that fails after
// its message; -1 for a damaged item.
int save_dic_info(const TranslationEnvironment &env);
int load_dic_info(TranslationEnvironment &env);
int save_trans_ctl(const TranslationEnvironment &env);
int load_trans_ctl(TranslationEnvironment &env);
