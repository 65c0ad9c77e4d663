// Lookup of the token at the scan start in the five analysis dictionaries,
// the merge of what they know into the candidate word, and the connection
// test against the word before.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "analysis/am_init.h"
#include "analysis/lex_scan.h"
#include "core/bytes.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"
#include "lexicon/db/dic_file.h"
#include "platform/message_queue.h"

const char *lex_log_path = "zuvurid";

static void empty_state(DicLookupState *s)
{
    s->start = s->end = -1;
    s->code_count = 0;
    std::memset(s->codes, 0, sizeof s->codes);
    std::memset(s->entry_no, 0xFF, sizeof s->entry_no);
    for (int32_t &a : s->entry_addr)
        a = -1;
    s->revdata = -1;
}

void lex_log_overflow(const char *token, int length)
{
    // The log lives in the current folder: a symbolic link planted there is
    // not followed, and a new log is the user's alone.
    int fd = open(lex_log_path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    std::FILE *log = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (fd >= 0 && !log)
        close(fd);
    std::FILE *out = log ? log : stderr;
    if (!log)
        std::fprintf(stderr, "翻訳プロセス用ログファイルがＯＰＥＮできません\n");
    // The date line would come from the "date" command; this system opens
    // no command streams, so it is left out.
    std::fprintf(out, "[%.*s]\n", length, token);
    std::fprintf(out, "辞書情報が多すぎます。すべての辞書情報を参照できませんでした。\n");
    static const char *const labels[3] = {"ユーザ辞書１： ", "ユーザ辞書２： ", "ユーザ辞書３： "};
    for (int i = 0; i < 3; ++i) {
        std::fputs(labels[i], out);
        const char *p = am.user_path[i];
        if (*p)
            std::fprintf(out, "%s\n", p);
        else
            std::fputs("設定なし\n", out);
    }
    if (log)
        std::fclose(log);
    ++lex.overflow_logs;
}

// Adds the entries and pairs of one key's data to the state.  Entries past
// the fifteenth and codes past the thirty-sixth byte are logged and dropped.
static int lex_unpack_entries(const unsigned char *data, int len, DicLookupState *s,
                              const char *token, int toklen)
{
    if (len < 1)
        return -100;
    int npairs = data[0];
    int at = 1 + 4 * npairs;
    if (at >= len)
        return -100;
    int nentries = data[at++];
    int kept = 0;
    while (kept < LEX_MAX_ENTRIES && s->entry_addr[kept] >= 0)
        ++kept;
    bool logged = false;
    for (int e = 0; e < nentries; ++e) {
        if (at + 2 > len)
            return -100;
        int head = data[at];
        int k = data[at + 1];
        if (at + 2 + k + 5 > len)
            return -100;
        const unsigned char *idx = data + at + 2;
        int32_t addr = static_cast<int32_t>(get_u32be(data + at + 2 + k));
        int entno = data[at + 2 + k + 4];
        at += 2 + k + 5;
        if (head == 0 || k == 0)
            continue;
        if (kept >= LEX_MAX_ENTRIES || s->code_count + 2 * k > LEX_STATE_CODES) {
            if (!logged)
                lex_log_overflow(token, toklen);
            logged = true;
            break;
        }
        s->entry_addr[kept] = addr;
        s->entry_no[kept] = static_cast<uint8_t>(entno);
        ++kept;
        for (int i = 0; i < k; ++i) {
            if (idx[i] >= npairs)
                return -100;
            uint32_t pair = get_u32be(data + 1 + 4 * idx[i]);
            s->codes[s->code_count++] = static_cast<uint8_t>((pair >> 16) & 0xFF);
            s->codes[s->code_count++] = static_cast<uint8_t>(pair & 0xFF);
        }
    }
    return 1;
}

static bool is_letter(int pos)
{
    return pos < lex.length && (lex.cls[pos] == LEX_LOWER || lex.cls[pos] == LEX_UPPER);
}

// One key: "e" and the token.  Longer matches replace the state, equal
// ones add to it, shorter ones are ignored.  A match whose last part is one
// letter after a hyphen, with letters going on (three-d in three-day), ends
// inside the next word: the key before the hyphen is looked up instead.
static int lookup_key(const char *key, int start, DicLookupState *s, DicHandle *dic)
{
    static unsigned char buf[LEX_KEYDATA_MAX];
    int matched = 0;
    int n = D_SearchLongest(dic, key, &matched, reinterpret_cast<char *>(buf), sizeof buf);
    int cut = start + matched - 2;  // the match's last letter
    if (n >= 0 && matched > 3 && key[matched - 2] == '-' && is_letter(cut) && is_letter(cut + 1)) {
        char shorter[LEX_MAX_TOKEN + 2];
        std::memcpy(shorter, key, matched - 2);
        shorter[matched - 2] = 0;
        n = D_SearchLongest(dic, shorter, &matched, reinterpret_cast<char *>(buf), sizeof buf);
    }
    if (n < 0) {
        // A key whose data does not fit is reported, never passed over in
        // silence; the buffer holds the largest key data there is.
        if (d_errno == DERR_BUFFER)
            std::fprintf(stderr, "lex_lookup: key data of [%s] exceeds %d bytes\n", key + 1,
                         LEX_KEYDATA_MAX);
        return -1;
    }
    int toklen = matched - 1;
    if (toklen <= 0)
        return -1;
    int end = start + toklen - 1;
    if (s->start >= 0 && end < s->end)
        return 1;
    if (s->start < 0 || end > s->end) {
        empty_state(s);
        s->start = static_cast<int16_t>(start);
        s->end = static_cast<int16_t>(end);
    }
    return lex_unpack_entries(buf, n, s, key + 1, toklen) < 0 ? -100 : 1;
}

// A capitalised word that no key covers whole is a name (Tottori,
// Wakayama), not words run together (tot + tori): a key of fewer than five
// letters that ends inside the word's letters does not count, and the word
// is read as one unknown word.  A longer key is a word the rest adds to
// (Sunday|s, English|man, Europe|ans); a key before n't (Do|n't, Ca|n't)
// ends where the word does.
static bool runs_into_name(const char *text, int match_start, int match_end)
{
    int at = match_end + 1;
    if (!is_letter(at) || match_end - match_start + 1 >= 5)
        return false;
    return !(text[at] == 'n' && text[at + 1] == '\'');
}

int lex_lookup(const char *text, DicLookupState *state, DicHandle *dic, int slot)
{
    (void)slot;
    pump_pending(1);
    empty_state(state);
    if (!dic)
        return -1;
    int start = lex.cand.w.start;
    int len = lex.cand.w.end - start + 1;
    if (len > LEX_MAX_TOKEN)
        len = LEX_MAX_TOKEN;
    if (len <= 0)
        return -1;
    char key[LEX_MAX_TOKEN + 2];
    key[0] = 'e';
    std::memcpy(key + 1, text + start, len);
    key[len + 1] = 0;
    if (lookup_key(key, start, state, dic) == -100)
        return -100;
    unsigned char first = static_cast<unsigned char>(text[start]);
    int c = lex.cls[start];
    if (c == LEX_DOUBLE_BYTE || (c != LEX_UPPER && first != '\''))
        return 1;
    char variant[LEX_MAX_TOKEN + 2];
    variant[0] = 'e';
    if (c == LEX_UPPER) {
        variant[1] = text[start];
        std::memcpy(variant + 2, lex.lower + start + 1, len - 1);
        variant[len + 1] = 0;
        if (std::strcmp(variant, key) != 0 && lookup_key(variant, start, state, dic) == -100)
            return -100;
    }
    std::memcpy(variant + 1, lex.lower + start, len);
    variant[len + 1] = 0;
    if (std::strcmp(variant, key) != 0 && lookup_key(variant, start, state, dic) == -100)
        return -100;
    if (c == LEX_UPPER && state->start >= 0 && (start == 0 || !is_letter(start - 1)) &&
        runs_into_name(text, start, state->end))
        empty_state(state);
    return 1;
}

// The key of a word [start, end] and up to LEX_JOIN_WORDS words after it, in
// lower case, one blank between words written as "^"; the end of each
// added word in the sentence and in the key.
struct JoinKey {
    char key[LEX_MAX_TOKEN + 2];
    int first;  // length of the first word
    int words;  // words added to it
    int key_end[LEX_JOIN_WORDS], text_end[LEX_JOIN_WORDS];
};

static int join_key(int start, int end, JoinKey *k)
{
    int fill = 0;
    k->key[fill++] = 'e';
    k->first = end - start + 1;
    k->words = 0;
    if (k->first >= LEX_MAX_TOKEN)
        return 0;
    std::memcpy(k->key + fill, lex.lower + start, k->first);
    fill += k->first;
    int pos = end + 1;
    while (k->words < LEX_JOIN_WORDS && pos < lex.length && lex.cls[pos] == LEX_BLANK &&
           is_letter(pos + 1) && !lex_is_boundary(pos + 1)) {
        int w_end = pos + 1;
        while (is_letter(w_end + 1))
            ++w_end;
        if (fill + 1 + (w_end - pos) > LEX_MAX_TOKEN)
            break;
        k->key[fill++] = '^';
        std::memcpy(k->key + fill, lex.lower + pos + 1, w_end - pos);
        fill += w_end - pos;
        k->key_end[k->words] = fill;
        k->text_end[k->words] = w_end;
        ++k->words;
        pos = w_end + 1;
    }
    k->key[fill] = 0;
    return k->words;
}

// The longest key of k that ends at the end of an added word, below index
// `below`: that word's index, -1 for none, -100 when a lookup fails.  *n
// and buf hold the key's data.
static int longest_join(DicHandle *dic, JoinKey *k, int below, unsigned char *buf, int size, int *n)
{
    // Every key found here begins with the first word and a blank: a
    // dictionary with no such key has none to give.
    char after = k->key[k->first + 2];
    k->key[k->first + 2] = 0;
    int may = D_HasPrefix(dic, k->key);
    k->key[k->first + 2] = after;
    if (may == 0)
        return -1;
    // A key that ends at a later word's end holds at least the next word.
    int matched = 0;
    if (D_SearchLongestFrom(dic, k->key, k->key_end[0], &matched, reinterpret_cast<char *>(buf),
                            size) < 0)
        return -1;
    for (int i = below - 1; i >= 0; --i) {
        if (k->key_end[i] > matched)
            continue;
        char saved = k->key[k->key_end[i]];
        k->key[k->key_end[i]] = 0;
        *n = D_SearchKey(dic, k->key, buf, size);
        k->key[k->key_end[i]] = saved;
        if (*n < 0)
            return -100;
        if (*n > 0)
            return i;
    }
    return -1;
}

// Whether the word of [start, end] is about or around and a number follows
// it (written in digits, as a number word, or as a + a number that takes
// the article: about a dozen): the word is then the amount's (brought about
// 20 people 約20人), not a verb's particle.
static bool approximates_number(int start, int end)
{
    static const char *const kApprox[] = {"about", "around"};
    static const char *const kNumbers[] = {
        "one",      "two",     "three",     "four",     "five",     "six",      "seven",
        "eight",    "nine",    "ten",       "eleven",   "twelve",   "thirteen", "fourteen",
        "fifteen",  "sixteen", "seventeen", "eighteen", "nineteen", "twenty",   "thirty",
        "forty",    "fifty",   "sixty",     "seventy",  "eighty",   "ninety",   "hundred",
        "thousand", "million", "billion",   "dozen"};
    // Numbers said with a before them (a hundred, a dozen).
    static const char *const kCounted[] = {"dozen", "hundred", "thousand", "million", "billion"};
    static const char *const kArticle[] = {"a"};
    auto word_is = [](int from, int to, const char *const *list, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (static_cast<int>(std::strlen(list[i])) == to - from + 1 &&
                std::memcmp(lex.lower + from, list[i], to - from + 1) == 0)
                return true;
        return false;
    };
    // The end of the word that begins after the blank following `end`, or
    // -1 when no blank and letter follow.
    auto next_word_end = [](int end) {
        int next = end + 2;
        if (end + 1 >= lex.length || lex.cls[end + 1] != LEX_BLANK || next >= lex.length ||
            !is_letter(next))
            return -1;
        while (is_letter(next + 1))
            ++next;
        return next;
    };
    if (!word_is(start, end, kApprox, std::size(kApprox)))
        return false;
    if (end + 2 < lex.length && lex.cls[end + 1] == LEX_BLANK && lex.cls[end + 2] == LEX_DIGIT)
        return true;
    int next_end = next_word_end(end);
    if (next_end < 0)
        return false;
    if (word_is(end + 2, next_end, kNumbers, std::size(kNumbers)))
        return true;
    if (!word_is(end + 2, next_end, kArticle, std::size(kArticle)))
        return false;
    int counted_end = next_word_end(next_end);
    return counted_end >= 0 && word_is(next_end + 2, counted_end, kCounted, std::size(kCounted));
}

// Whether the word before the blank that precedes `start` is an article or
// a possessive determiner (the moves, my runs): the word at `start` is then
// a noun, and no verb phrase begins with it.
static bool follows_determiner(int start)
{
    static const char *const kDeterminers[] = {"the", "a",   "an",  "my",   "your",
                                               "his", "its", "our", "their"};
    int end = start - 2;
    if (end < 0 || lex.cls[start - 1] != LEX_BLANK || !is_letter(end))
        return false;
    int from = end;
    while (from > 0 && is_letter(from - 1))
        --from;
    for (const char *d : kDeterminers)
        if (static_cast<int>(std::strlen(d)) == end - from + 1 &&
            std::memcmp(lex.lower + from, d, end - from + 1) == 0)
            return true;
    return false;
}

// Whether every pair of the state is a verb's (left code V).
static bool only_verbs(const DicLookupState &s)
{
    constexpr uint8_t kVerbLeft = 5;
    if (s.code_count < 2)
        return false;
    for (int i = 0; i + 1 < s.code_count; i += 2)
        if (s.codes[i] != kVerbLeft)
            return false;
    return true;
}

int lex_lookup_joined(const char *text, DicLookupState *state, DicHandle *dic)
{
    (void)text;
    int start = lex.cand.w.start;
    int end = lex.cand.w.end;
    if (!dic || end < start || end + 1 >= lex.length || lex.cls[end + 1] != LEX_BLANK ||
        start == lex.join_blocked)
        return 1;
    for (int i = start; i <= end; ++i)
        if (!is_letter(i))
            return 1;
    // A word joined by a hyphen to the word before it (a ten-dollar bill, a
    // five-year-old boy) belongs to that compound: it begins no phrase with
    // the words after it (dollar bill, old boy).
    if (start >= 2 && lex.lower[start - 1] == '-' && lex.cls[start - 2] != LEX_BLANK)
        return 1;
    // Every key looked up below begins with the word and a blank: a
    // dictionary with no such key has none to give, whatever follows.
    int first = end - start + 1;
    if (first < LEX_MAX_TOKEN) {
        char prefix[LEX_MAX_TOKEN + 3];
        prefix[0] = 'e';
        std::memcpy(prefix + 1, lex.lower + start, first);
        prefix[first + 1] = '^';
        prefix[first + 2] = 0;
        if (D_HasPrefix(dic, prefix) == 0)
            return 1;
    }
    static JoinKey k, last;
    if (join_key(start, end, &k) == 0)
        return 1;
    static unsigned char buf[LEX_KEYDATA_MAX];
    int n = 0;
    // The longest key that ends at a word's end, unless its last word
    // begins a longer phrase of its own (came in | in a hurry): then a
    // shorter one, or none.
    for (int below = k.words; below > 0;) {
        int i = longest_join(dic, &k, below, buf, sizeof buf, &n);
        if (i < 0)
            return i == -100 ? -100 : 1;
        int last_start = i == 0 ? end + 2 : k.text_end[i - 1] + 2;
        static unsigned char other[LEX_KEYDATA_MAX];
        int m = 0;
        int j = join_key(last_start, k.text_end[i], &last) > 0
                    ? longest_join(dic, &last, last.words, other, sizeof other, &m)
                    : -1;
        if (j == -100)
            return -100;
        if (j >= 0 || approximates_number(last_start, k.text_end[i])) {
            below = i;
            continue;
        }
        if (state->start >= 0 && state->end >= k.text_end[i])
            return 1;
        static DicLookupState joined;
        empty_state(&joined);
        joined.start = static_cast<int16_t>(start);
        joined.end = static_cast<int16_t>(k.text_end[i]);
        if (lex_unpack_entries(buf, n, &joined, k.key + 1, k.key_end[i] - 1) < 0)
            return -100;
        // A verb phrase after an article or a possessive (the moves on the
        // board) is a noun and what follows: a shorter key, or none.
        if (only_verbs(joined) && follows_determiner(start)) {
            below = i;
            continue;
        }
        *state = joined;
        return 1;
    }
    return 1;
}

int lex_merge_lookups(DicLookupState *states)
{
    int end = -1;
    for (int s = 0; s < AM_DIC_SLOTS; ++s)
        if (states[s].start >= 0 && states[s].end > end)
            end = states[s].end;
    if (end < 0)
        return -999;
    ScanWord &w = lex.cand.w;
    w.end = static_cast<int16_t>(end);
    std::memset(w.pairs, 0, sizeof w.pairs);
    std::memset(w.pair_dic, 0xFF, sizeof w.pair_dic);
    std::memset(w.entry_addr, 0xFF, sizeof w.entry_addr);
    std::memset(w.entry_no, 0xFF, sizeof w.entry_no);
    w.revdata = -1;
    int n = 0;
    bool user = false, management = false, basic = false;
    for (int s = 0; s < AM_DIC_SLOTS; ++s) {
        const DicLookupState &st = states[s];
        if (st.start < 0 || st.end != end)
            continue;
        user = user || s >= AM_DIC_USER1;
        management = management || s == AM_DIC_MANAGEMENT;
        basic = basic || s == AM_DIC_BASIC;
        for (int i = 0; i + 1 < st.code_count && n < LEX_MAX_PAIRS; i += 2, ++n) {
            w.pairs[n][0] = st.codes[i];
            w.pairs[n][1] = st.codes[i + 1];
            w.pair_dic[n] = static_cast<uint8_t>(s);
        }
        std::memcpy(w.entry_addr[s], st.entry_addr, sizeof st.entry_addr);
        std::memcpy(w.entry_no[s], st.entry_no, sizeof st.entry_no);
    }
    w.last_pair = static_cast<int16_t>(n > 0 ? n - 1 : 0);
    if (user)
        return 1;
    return management && basic ? -2 : -1;
}

// The pairs of the word before the candidate.
static int previous_pairs(uint8_t (*out)[2])
{
    if (lex.just_committed || lex.top < 0) {
        out[0][0] = CONN_START_LEFT;
        out[0][1] = CONN_START_RIGHT;
        return 1;
    }
    const ScanState &st = lex.states[lex.top];
    if (st.boundary) {
        out[0][0] = CONN_START_LEFT;
        out[0][1] = CONN_START_RIGHT;
        out[1][0] = CONN_NOUN_LEFT;
        out[1][1] = CONN_NOUN_RIGHT;
        return 2;
    }
    // Pair positions are kept: set j of the candidate belongs to pair j.
    int n = 0;
    for (; n <= st.w.last_pair && n < LEX_MAX_PAIRS; ++n) {
        out[n][0] = st.w.pairs[n][0];
        out[n][1] = st.w.pairs[n][1];
    }
    return n;
}

// Fills the candidate's connection bit sets against the pairs of the word
// before and clears the pairs that none of them allows.
static int lex_connection_bits()
{
    uint8_t prev[LEX_MAX_PAIRS][2];
    int np = previous_pairs(prev);
    ScanWord &w = lex.cand.w;
    std::memset(w.bits, 0, sizeof w.bits);
    w.prev_last_pair = static_cast<int16_t>(np > 0 ? np - 1 : 0);
    bool any = false;
    for (int i = 0; i <= w.last_pair && i < LEX_MAX_PAIRS; ++i) {
        if (w.pairs[i][0] == 0 && w.pairs[i][1] == 0)
            continue;
        bool allowed = false;
        for (int j = 0; j < np; ++j)
            if (prev[j][1] != 0 && emat_connects(prev[j][1], w.pairs[i][0])) {
                lex_bit_set(w.bits[j], i);
                allowed = true;
            }
        if (!allowed)
            w.pairs[i][0] = w.pairs[i][1] = 0;
        any = any || (allowed && w.pairs[i][0] != 0);
    }
    return any ? 1 : -1;
}

int lex_connect_current() { return lex_connection_bits(); }

int lex_is_dictionary_span(const char *text, int start, int end)
{
    ScanWord saved = lex.cand.w;
    lex.cand.w.start = static_cast<int16_t>(start);
    lex.cand.w.end = static_cast<int16_t>(end);
    int result = 255;
    for (int s = 0; s < AM_DIC_SLOTS && result == 255; ++s) {
        DicLookupState st;
        if (lex_lookup(text, &st, am.dic[s], s) == -100)
            result = 156;
        else if (st.start == start && st.end == end)
            result = 1;
    }
    lex.cand.w = saved;
    return result;
}
