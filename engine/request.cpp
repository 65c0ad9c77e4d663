// Request side of the engine: parsing a request or settings packet, taking
// the source text, and the dictionary and option items.  The result-item
// writers are in result_items.cpp.
#include "engine/request.h"

#include <cstdio>
#include <cstring>

#include "analysis/am_init.h"
#include "builtins/gen_output.h"
#include "core/fstruct.h"
#include "engine/clause_split.h"
#include "engine/lifecycle.h"
#include "lexicon/db/dic_file.h"

namespace {

int get_u16(const unsigned char *p) { return (p[0] << 8) | p[1]; }

void put_u16(unsigned char *p, int v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

std::uint32_t get_u32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

void clear_hint_pointers()
{
    for (auto &h : request_context.hints)
        h = nullptr;
}

// The bytes of the current record that may be read.
int current_bound()
{
    return request_context.capacity > 0 ? request_context.capacity : SETTINGS_BUFFER_SIZE;
}

// Keeps a copy of a trans_ctl item, so the pointer never reaches into the
// caller's buffer after the call.
void keep_trans_ctl(const unsigned char *item, int len)
{
    int n = len < TRANS_CTL_COPY_SIZE ? len : TRANS_CTL_COPY_SIZE;
    std::memcpy(request_context.trans_ctl_copy, item, n);
    put_u16(request_context.trans_ctl_copy, n);
    request_context.trans_ctl = request_context.trans_ctl_copy;
}

void parse_trans_ctl(const unsigned char *item, int len)
{
    keep_trans_ctl(item, len);
    std::uint32_t flags = get_u32(item + 3);
    request_context.pass_through = (flags & TRCTL_PASS_THROUGH) != 0;
    engine_options.extra_lattice_pass = 0;
    if (len >= 11)
        engine_options.you_byte = static_cast<signed char>(item[10]);
    if (len >= 12)
        engine_options.imperative_byte = static_cast<signed char>(item[11]);
    request_context.keep_hints = (flags & TRCTL_KEEP_HINTS) != 0;
    if (!request_context.keep_hints)
        clear_hint_pointers();
}

}  // namespace

void request_reset()
{
    std::memset(&request_context, 0, sizeof request_context);
    request_context.keep_hints = 1;
    std::memset(&source_word_table, 0, sizeof source_word_table);
    engine_options = {0, 1, 0, 0, 0, 0};
}

int tagrecord_total(const unsigned char *record) { return get_u16(record); }

int tagrecord_check(const unsigned char *record, int capacity)
{
    if (capacity < 4)
        return -100;
    int total = get_u16(record);
    if (total < 4 || total > capacity || get_u16(record + total - 2) != total)
        return -100;
    for (int pos = 2; pos < total - 2;) {
        int len = get_u16(record + pos);
        if (len < 3 || pos + len > total - 2)
            return -100;
        pos += len;
    }
    return 1;
}

void tagrecord_init(unsigned char *record)
{
    put_u16(record, 4);
    put_u16(record + 2, 4);
}

int tagrecord_append(unsigned char *record, int capacity, int tag, const unsigned char *payload,
                     int payload_length)
{
    int total = get_u16(record);
    int len = payload_length + 3;
    if (len > 0x7FFF || total + len > capacity || total + len > 0x7FFF)
        return -100;
    unsigned char *at = record + total - 2;
    put_u16(at, len);
    at[2] = static_cast<unsigned char>(tag);
    if (payload_length > 0)
        std::memcpy(at + 3, payload, payload_length);
    total += len;
    put_u16(record, total);
    put_u16(record + total - 2, total);
    return 1;
}

const unsigned char *tagrecord_find(const unsigned char *record, int tag, int *length)
{
    int total = get_u16(record);
    for (int pos = 2; pos < total - 2;) {
        int len = get_u16(record + pos);
        if (len < 3)
            return nullptr;
        if (record[pos + 2] == tag) {
            if (length)
                *length = len;
            return record + pos;
        }
        pos += len;
    }
    return nullptr;
}

// Walks the items of the current record.  Besides an item length of 0 or
// less, a total that does not fit the buffer, trailing totals that differ,
// an item running past the record's end or one too short for the fields read
// from it make the record bad (-100): nothing is read past the buffer.
int parse_request()
{
    RequestContext &rc = request_context;
    rc.genbun = nullptr;
    clear_hint_pointers();
    const unsigned char *rec = rc.record;
    int bound = current_bound();
    if (rec == nullptr || bound < 4)
        return -100;
    int total = get_u16(rec);
    if (total < 4 || total > bound || get_u16(rec + total - 2) != total)
        return -100;
    int end = total - 2;
    for (int pos = 2; pos < end;) {
        int len = static_cast<std::int16_t>(get_u16(rec + pos));
        if (len < 3 || pos + len > end)
            return -100;
        const unsigned char *item = rec + pos;
        int tag = item[2];
        if (tag == TAG_GENBUN) {
            if (len > 3)
                rc.has_text = 1;
            rc.genbun = item;
        } else if (tag == TAG_TRANS_CTL) {
            if (len < 7)
                return -100;
            parse_trans_ctl(item, len);
        } else if (tag == TAG_DIC_INFO) {
            set_user_dics(item + 3, len - 3);
        } else if (tag == TAG_PTN_INFO) {
            skip_ptn_info(item + 3, len - 3);
        } else if (hint_slot(tag) >= 0) {
            if (rc.keep_hints)
                rc.hints[hint_slot(tag)] = item;
        }
        pos += len;
    }
    return 1;
}

int parse_request_only(const unsigned char *record)
{
    if (record == nullptr)
        return -1;
    int total = get_u16(record);
    if (total < 4 || total > SETTINGS_BUFFER_SIZE)
        return -1;
    std::memcpy(request_context.settings, record, total);
    request_context.record = request_context.settings;
    request_context.capacity = 0;
    return parse_request() == 1 ? 1 : -1;
}

int get_source_text(char *sentence_buffer, int *length, int *genre, int *style, int *voice)
{
    RequestContext &rc = request_context;
    *genre = *style = *voice = 0;
    if (rc.trans_ctl != nullptr && get_u16(rc.trans_ctl) >= 10) {
        *genre = static_cast<signed char>(rc.trans_ctl[7]);
        *style = static_cast<signed char>(rc.trans_ctl[8]);
        *voice = static_cast<signed char>(rc.trans_ctl[9]);
    }
    if (rc.genbun == nullptr)
        return 1;
    int room = get_u16(rc.genbun) - 3;
    const char *text = reinterpret_cast<const char *>(rc.genbun + 3);
    int n = static_cast<int>(strnlen(text, room));
    // The work, sentence and pass-through buffers hold 2999 bytes of text.
    if (n >= SOURCE_TEXT_SIZE)
        return -100;
    put_u16(rc.genbun_copy, n + 4);
    rc.genbun_copy[2] = TAG_GENBUN;
    std::memcpy(rc.genbun_copy + 3, text, n);
    rc.genbun_copy[3 + n] = 0;
    std::memcpy(rc.source_copy, text, n);
    rc.source_copy[n] = 0;

    char work[SOURCE_TEXT_SIZE];
    std::memcpy(work, text, n);
    work[n] = 0;
    n = cut_trailing_blank(n, work);
    if (n <= 0)
        return -100;
    work[n] = 0;
    const unsigned char *fixed = request_hint('j');
    if (normalize_halfwidth(work, sentence_buffer, rc.position_map, SOURCE_TEXT_SIZE, fixed) != 1)
        return -100;
    *length = static_cast<int>(strnlen(sentence_buffer, SOURCE_TEXT_SIZE - 1));
    return 1;
}

int append_failure_flags()
{
    RequestContext &rc = request_context;
    unsigned char *rec = rc.record;
    if (rec == nullptr)
        return -100;
    // A record that failed parse_request is answered as a fresh record that
    // holds only the failure flags: its own items cannot be walked.
    int total = get_u16(rec);
    if (!rc.record_ok || total < 4 || total > rc.capacity) {
        if (rc.capacity < 4 + TRFLAG_ITEM_LEN) {
            std::fputs("set_trflag() error\n", stderr);
            return -100;
        }
        tagrecord_init(rec);
        total = 4;
    }
    int n = 0;
    if (set_trflag(rec + total - 2, rc.capacity - total, &n, -1) != 1) {
        std::fputs("set_trflag() error\n", stderr);
        return -100;
    }
    total += n;
    put_u16(rec, total);
    put_u16(rec + total - 2, total);
    return 1;
}

int append_results(int length, const char *text)
{
    RequestContext &rc = request_context;
    unsigned char *rec = rc.record;
    int pos = get_u16(rec) - 2;
    int n = 0;
    if (set_trflag(rec + pos, rc.capacity - pos - 2, &n, rc.result) != 1) {
        std::fputs("set_trflag() error\n", stderr);
        return -100;
    }
    pos += n;
    if (rc.result == 0 || engine_options.return_source_on_failure == 1) {
        int r;
        if (rc.result == 0) {
            r = set_yakubun(rec + pos, rc.capacity - pos - 2, &n, length, text);
        } else {
            const char *src = reinterpret_cast<const char *>(rc.genbun_copy + 3);
            int len = static_cast<int>(strnlen(src, SOURCE_TEXT_SIZE)) + 1;
            r = set_yakubun(rec + pos, rc.capacity - pos - 2, &n, len, src);
        }
        if (r != 1) {
            std::fputs("set_yakubun() error\n", stderr);
            return -100;
        }
        pos += n;
    }
    if (rc.result == 0) {
        if (set_gkeitai(rec + pos, rc.capacity - pos - 2, &n) != 1) {
            std::fputs("set_gkeitai() error\n", stderr);
            return -100;
        }
        pos += n;
        if (set_ykeitai(rec + pos, rc.capacity - pos - 2, &n) != 1) {
            std::fputs("set_ykeitai() error\n", stderr);
            return -100;
        }
        pos += n;
    }
    put_u16(rec, pos + 2);
    put_u16(rec + pos, pos + 2);
    return 1;
}

// An answer whose words are not those of one analysed sentence carries no
// word items.
static void drop_word_items()
{
    source_word_table.count = 0;
    gen_output.cand_count = 0;
    gen_output.case_note_count = 0;
    gen_output.align_count = 0;
}

int copy_source_through()
{
    RequestContext &rc = request_context;
    rc.result = 0;
    int n = static_cast<int>(strnlen(rc.source_copy, SOURCE_TEXT_SIZE - 1));
    std::memcpy(rc.output, rc.source_copy, n);
    rc.output[n] = 0;
    rc.output_length = n + 1;
    drop_word_items();
    return 1;
}

// A long sentence is translated clause by clause; the joined answer keeps
// the parts' word flags but carries no word items.  The flags to add to
// the trflag item; rc.result is the first failing part's when a part
// fails.
static std::uint32_t translate_long_sentence(const char *sentence, int genre, int style, int voice)
{
    RequestContext &rc = request_context;
    char joined[SOURCE_TEXT_SIZE];
    int length = 0;
    std::uint32_t flags = 0;
    int r =
        translate_by_clauses(genre, style, voice, sentence, joined, sizeof joined, &length, &flags);
    drop_word_items();
    if (r != 0) {
        rc.result = r;
        rc.output_length = 0;
        return 0;
    }
    rc.result = 0;
    std::memcpy(rc.output, joined, static_cast<size_t>(length));
    rc.output_length = length;
    return flags;
}

// ORs bits into the flags of the trflag item that append_results wrote at
// item.
static void add_trflag_bits(unsigned char *item, std::uint32_t bits)
{
    if (bits == 0 || get_u16(item) != TRFLAG_ITEM_LEN || item[2] != TAG_TRFLAG)
        return;
    std::uint32_t flags = get_u32(item + 3) | bits;
    for (int i = 0; i < 4; ++i)
        item[3 + i] = static_cast<unsigned char>(flags >> (24 - 8 * i));
}

int translate_request(unsigned char *record, int capacity)
{
    RequestContext &rc = request_context;
    rc.record = record;
    rc.capacity = capacity;
    rc.result = 0;
    source_word_table.count = 0;
    gen_output_reset_request();
    gen_output_reset_sentence();
    rc.sentence[0] = 0;
    rc.sentence_length = 0;
    rc.has_text = 0;
    rc.record_ok = 0;

    if (parse_request() != 1) {
        append_failure_flags();
        return 1;
    }
    rc.record_ok = 1;
    int length = 0, genre = 0, style = 0, voice = 0;
    if (get_source_text(rc.sentence, &length, &genre, &style, &voice) != 1 || !rc.has_text) {
        append_failure_flags();
        fs_node_blocks_free();
        return 1;
    }
    rc.sentence_length = length;
    std::memset(rc.output, 0, sizeof rc.output);
    rc.output_length = 0;
    engine_options.busy = 1;
    std::uint32_t split_flags = 0;
    if (rc.pass_through) {
        copy_source_through();
    } else {
        // A sentence long enough to fill the engine's tables is cut at its
        // clauses before it is tried whole: the failure would be found late.
        if (clause_split_wanted(rc.sentence) == 1) {
            char sentence[SOURCE_TEXT_SIZE];
            std::memcpy(sentence, rc.sentence, static_cast<size_t>(length));
            sentence[length] = 0;
            split_flags = translate_long_sentence(sentence, genre, style, voice);
        } else {
            int first = 0, second = 0;
            rc.result = translate_sentence(2, genre, style, voice, length, rc.sentence,
                                           &rc.output_length, rc.output, &first, &second);
        }
    }
    engine_options.busy = 0;
    if (rc.output_length < 0 || rc.output_length >= SOURCE_TEXT_SIZE)
        rc.output_length = SOURCE_TEXT_SIZE - 1;
    rc.output[rc.output_length] = 0;
    int trflag_at = get_u16(record) - 2;
    if (append_results(rc.output_length, rc.output) != 1)
        append_failure_flags();
    else
        add_trflag_bits(record + trflag_at, split_flags);
    fs_node_blocks_free();
    return 1;
}

int set_user_dics(const unsigned char *payload, int payload_length)
{
    am_close_user_dicts();
    for (int n = 2; n < DICSET_PATHS; ++n)
        engine_state.dic_paths[n][0] = 0;
    int count = payload_length >= 2 ? static_cast<signed char>(payload[1]) : -1;
    if (count < 0 || count > 3) {
        std::fprintf(stderr, "udicnum %d\n", count);
        return -100;
    }
    int pos = 2;
    for (int k = 0; k < count && pos < payload_length; ++k) {
        const char *path = reinterpret_cast<const char *>(payload + pos);
        int n = static_cast<int>(strnlen(path, payload_length - pos));
        if (pos + n >= payload_length)
            break;  // a path without its NUL inside the item
        if (n < DIC_PATH_SIZE)
            std::memcpy(engine_state.dic_paths[2 + k], path, n + 1);
        pos += n + 1;
    }
    return am_open_user_dicts(&engine_dicset) == 1 ? 1 : -100;
}

// Closes user dictionaries 1 to 3 and opens those whose paths are set; a
// failed open leaves the slot empty without a report.
int reopen_user_dics()
{
    for (int n = 0; n < 3; ++n)
        am_set_user_dict(n, engine_state.dic_paths[AM_DIC_USER1 + n]);
    return 1;
}

int skip_ptn_info(const unsigned char *, int) { return 1; }

int set_engine_option(std::intptr_t word)
{
    engine_options.caller_word = word;
    return 1;
}
