// The scan loop: walks the sentence from left to right, keeps words as
// pending states until a blank, a punctuation mark, a boundary or the end
// confirms them, backtracks to shorter matches when a word may not follow
// the one before, and turns unknown tokens into unknown words.
#include <cstring>

#include "analysis/am_init.h"
#include "analysis/lattice.h"
#include "analysis/lex_scan.h"
#include "analysis/mwe.h"

// The scan never loops forever on a sound table; this bounds a damaged one.
constexpr long LEX_MAX_STEPS = 200000;

static bool is_symbol_class(int c)
{
    return c == LEX_PUNCT || c == LEX_OTHER || c == LEX_APOS_AFTER_SYMBOL || c == LEX_APOS ||
           c == LEX_DF;
}

// Start and end are kept. Filling with 0xFF makes each entry address -1, which is the value
// has_entries takes for no entry.
static void clear_word_data(ScanWord *w)
{
    std::memset(w->pairs, 0, sizeof w->pairs);
    std::memset(w->pair_dic, 0xFF, sizeof w->pair_dic);
    std::memset(w->bits, 0, sizeof w->bits);
    std::memset(w->entry_addr, 0xFF, sizeof w->entry_addr);
    std::memset(w->entry_no, 0xFF, sizeof w->entry_no);
    w->last_pair = 0;
    w->prev_last_pair = 0;
    w->revdata = -1;
}

// Connection bits and entry addresses stay as they are; a caller that wants those gone too calls
// clear_word_data first.
static void set_single_pair(ScanWord *w, uint8_t left, uint8_t right)
{
    std::memset(w->pairs, 0, sizeof w->pairs);
    std::memset(w->pair_dic, 0xFF, sizeof w->pair_dic);
    w->pairs[0][0] = left;
    w->pairs[0][1] = right;
    w->last_pair = 0;
}

// The first address of a slot is enough, because entries are filled in from index 0 without gaps.
static bool has_entries(const ScanWord &w)
{
    for (int s = 0; s < AM_DIC_SLOTS; ++s)
        if (w.entry_addr[s][0] >= 0)
            return true;
    return false;
}

// last_pair is 0 both for one pair and for none, so the pair itself has to be looked at.
static bool has_pairs(const ScanWord &w)
{
    for (int i = 0; i <= w.last_pair && i < LEX_MAX_PAIRS; ++i)
        if (w.pairs[i][0] != 0)
            return true;
    return false;
}

// The last byte before the next blank or the end.
static int16_t end_before_blank(int start)
{
    // When start is itself a blank or the sentence end, the answer is start - 1, which gives an
    // empty candidate.
    int e = start;
    while (e < lex.length && lex.cls[e] != LEX_BLANK)
        ++e;
    return static_cast<int16_t>(e - 1);
}

// Needs the classes and the length of the sentence, since the first candidate reaches to the first
// blank. just_committed is 1 so that the first word is tested against the sentence-start pair.
void lex_init_scan(const char *text)
{
    (void)text;
    lat_begin_words();
    lex.top = -1;
    lex.last_word = -1;
    lex.mode = LEX_MODE_WORDS;
    lex.just_committed = 1;
    lex.unknown_made = 0;
    lex.number_end = -1;
    lex.hint_start = lex.hint_end = -1;
    lex.chunk_count = -1;
    lex.closed_upto = -1;
    lex.join_blocked = -1;
    clear_word_data(&lex.cand.w);
    lex.cand.w.start = 0;
    lex.cand.w.end = end_before_blank(0);
    lex.cand.word_number = 0;
    lex.cand.last_state = -1;
}

// Copies the candidate onto the stack of pending words; the candidate itself stays unchanged until
// lex_advance moves it. Answers -100 when the stack is full.
int lex_push_state()
{
    if (lex.top + 1 >= LEX_MAX_STATES)
        return -100;
    ScanState &st = lex.states[++lex.top];
    st.w = lex.cand.w;
    // The first state gets -1 here, which ends the walk in lex_commit_states.
    st.prev = static_cast<int16_t>(lex.top - 1);
    st.boundary = 0;
    lex.cand.last_state = lex.top;
    lex.just_committed = 0;
    return 1;
}

void lex_advance()
{
    // Read before the start moves: the class of the word just taken helps to decide how far the
    // next one may reach.
    int prev_class = lex.cls[lex.cand.w.start];
    int start = lex.cand.w.end + 1;
    lex.cand.w.start = static_cast<int16_t>(start);
    // At an apostrophe, or after a word that began with LEX_APOS_AFTER_SYMBOL, the candidate
    // reaches to the sentence end instead of the next blank, so a key there may run across blanks.
    if (start < lex.length && (lex.cls[start] == LEX_APOS || prev_class == LEX_APOS_AFTER_SYMBOL))
        lex.cand.w.end = static_cast<int16_t>(lex.length - 1);
    else
        lex.cand.w.end = end_before_blank(start);
    ++lex.cand.word_number;
}

// Takes the newest pending word back as the candidate, one byte shorter: a word at 4 to 9 returns
// as 4 to 8, and the next round looks it up again. Answers -1 and changes nothing when it may not.
int lex_step_back(int blank_rule)
{
    if (lex.top < 0)
        return -1;
    const ScanState &st = lex.states[lex.top];
    // A fixed range, a number and a one-byte word cannot be shortened, and a boundary at the
    // candidate's start confirms the end of the word before it.
    if (st.boundary || st.w.start <= lex.number_end || st.w.start == st.w.end ||
        lex_is_boundary(lex.cand.w.start))
        return -1;
    int16_t start = st.w.start, end = st.w.end;
    --lex.top;
    --lex.cand.word_number;
    lex.cand.last_state = lex.top;
    lex.cand.w.start = start;
    lex.cand.w.end = static_cast<int16_t>(end - 1);
    // A word with blanks loses its whole last part rather than one byte: "came in" at 0 to 6 has
    // its blank at 4 and returns as "came", 0 to 3.
    if (blank_rule)
        for (int i = end; i > start; --i)
            if (lex.cls[i] == LEX_BLANK) {
                lex.cand.w.end = static_cast<int16_t>(i - 1);
                // The word was a multi-word reading: its first word is
                // now read alone.
                lex.join_blocked = start;
                break;
            }
    return 1;
}

// Chunk-end list.
static void chunk_add(int index)
{
    // Keeps chunk_end strictly increasing, so closing the same word twice has no effect. An index
    // of -1, when no word is stored yet, is ignored.
    if (index < 0)
        return;
    if (lex.chunk_count >= 0 && lex.chunk_end[lex.chunk_count] >= index)
        return;
    if (lex.chunk_count + 1 < LAT_MAX_WORDS)
        lex.chunk_end[++lex.chunk_count] = static_cast<int16_t>(index);
}

// Closes the words after the last entry: trailing directly confirmed
// words with entries each close a chunk, the first of them together with
// everything before it.
static void close_chunks()
{
    // The open words begin right after the last closed chunk; with none closed yet they begin at
    // word 0.
    int from = lex.chunk_count >= 0 ? lex.chunk_end[lex.chunk_count] + 1 : 0;
    int to = lex.last_word;
    if (from > to)
        return;
    int t = to;
    // With words 3 to 6 open and 5 and 6 of kind LAT_SYMBOL_ENTRIES, t stops at 4 and the chunks
    // end at 5 and 6: words 3 to 5 together, then 6 alone.
    while (t >= from && lat.words[t].kind == LAT_SYMBOL_ENTRIES)
        --t;
    if (t == to) {
        chunk_add(to);
        return;
    }
    for (int k = t + 1; k <= to; ++k)
        chunk_add(k);
}

// Takes the next lattice slot and keeps lat.count in step with last_word. The slot is not cleared,
// so the caller has to fill it with store_word. Answers null when the table is full.
static LatticeWord *new_lattice_word()
{
    if (lex.last_word + 1 >= LAT_MAX_WORDS)
        return nullptr;
    LatticeWord *w = &lat.words[++lex.last_word];
    lat.count = static_cast<int16_t>(lex.last_word + 1);
    lat_note_used(lat.count);
    return w;
}

static void store_word(LatticeWord *lw, const ScanWord &w, uint8_t kind)
{
    static_cast<ScanWord &>(*lw) = w;
    lw->kind = kind;
}

// Mode 0: clears pairs that connect to nothing on either side, then packs
// the pairs of each word and renumbers the bit sets.
static void prune_and_compact(int first, int last)
{
    // Clearing a pair can take away the last support of a pair in a neighbouring word, so the
    // passes go on until one changes nothing.
    for (int pass = 0; pass < 2 * (last - first + 1); ++pass) {
        bool changed = false;
        for (int k = last; k >= first; --k) {
            LatticeWord &w = lat.words[k];
            for (int i = 0; i <= w.last_pair; ++i) {
                if (w.pairs[i][0] == 0)
                    continue;
                // The first word of the run has no neighbour to satisfy on its left, and the last
                // has none on its right.
                bool before = k == first;
                // Bit i of set j in a word says that pair j of the word before may precede its
                // pair i.
                for (int j = 0; !before && j <= lat.words[k - 1].last_pair; ++j)
                    before = lat.words[k - 1].pairs[j][0] != 0 && lex_bit_get(w.bits[j], i);
                bool after = k == last;
                for (int j = 0; !after && j <= lat.words[k + 1].last_pair; ++j)
                    after = lat.words[k + 1].pairs[j][0] != 0 &&
                            lex_bit_get(lat.words[k + 1].bits[i], j);
                if (!before || !after) {
                    w.pairs[i][0] = w.pairs[i][1] = 0;
                    changed = true;
                }
            }
        }
        if (!changed)
            break;
    }
    // Old pair number to new one for each word, -1 for a cleared pair. With pairs 0, 1 and 2 and
    // pair 1 cleared, 2 becomes 1, and a bit at 2 has to move to 1.
    static int16_t map[LAT_MAX_WORDS][LEX_MAX_PAIRS];
    for (int k = first; k <= last; ++k) {
        LatticeWord &w = lat.words[k];
        int n = 0;
        std::memset(map[k], 0xFF, sizeof map[k]);  // every entry -1
        for (int i = 0; i <= w.last_pair; ++i) {
            if (w.pairs[i][0] == 0)
                continue;
            map[k][i] = static_cast<int16_t>(n);
            // Copying in place is possible because n never passes i, so no unread pair is
            // overwritten.
            w.pairs[n][0] = w.pairs[i][0];
            w.pairs[n][1] = w.pairs[i][1];
            w.pair_dic[n] = w.pair_dic[i];
            ++n;
        }
        std::memset(&w.pairs[0][0] + n * sizeof w.pairs[0], 0,
                    sizeof w.pairs - n * sizeof w.pairs[0]);
        std::memset(w.pair_dic + n, 0xFF, sizeof w.pair_dic - n * sizeof w.pair_dic[0]);
        // The bit sets still use the old numbering, so the old last pair is needed after last_pair
        // has been changed.
        int old_last = w.last_pair;
        w.last_pair = static_cast<int16_t>(n > 0 ? n - 1 : 0);
        if (k == first)
            continue;
        uint16_t bits[LEX_MAX_PAIRS][LEX_BITSET_WORDS] = {};
        const LatticeWord &p = lat.words[k - 1];
        for (int j = 0; j < LEX_MAX_PAIRS; ++j) {
            // The words are handled from left to right, so the map of the word before is complete
            // here. Sets past its old last pair belong to no pair.
            int nj = j <= w.prev_last_pair ? map[k - 1][j] : -1;
            if (nj < 0)
                continue;
            for (int i = 0; i <= old_last; ++i)
                if (map[k][i] >= 0 && lex_bit_get(w.bits[j], i))
                    lex_bit_set(bits[nj], map[k][i]);
        }
        std::memcpy(w.bits, bits, sizeof bits);
        w.prev_last_pair = p.last_pair;
    }
}

// Turns the pending states, up to newest_state, into lattice words, in a way that depends on
// lex.mode, then empties the stack and returns to word mode, also on failure. Answers -100 when
// the lattice is full; with nothing pending it answers 1 and leaves the mode alone.
int lex_commit_states(int last_word_number, int newest_state)
{
    (void)last_word_number;
    int path[LEX_MAX_STATES];
    int n = 0;
    for (int s = newest_state; s >= 0 && n < LEX_MAX_STATES; s = lex.states[s].prev)
        path[n++] = s;
    if (n == 0)
        return 1;
    // The walk over prev collects the newest state first; the lattice needs sentence order.
    for (int i = 0; i < n / 2; ++i) {
        int x = path[i];
        path[i] = path[n - 1 - i];
        path[n - 1 - i] = x;
    }
    int first_index = lex.last_word + 1;
    const ScanState *st[LEX_MAX_STATES];
    for (int i = 0; i < n; ++i)
        st[i] = &lex.states[path[i]];
    int result = 1;
    switch (lex.mode) {
    case LEX_MODE_WORDS: {
        // Each state becomes a word of its own. Pruning waits until all of them are stored,
        // because it compares each word with both neighbours.
        for (int i = 0; i < n && result == 1; ++i) {
            LatticeWord *lw = new_lattice_word();
            if (!lw) {
                result = -100;
                break;
            }
            store_word(lw, st[i]->w, i == 0 ? LAT_CHUNK_FIRST : LAT_CHUNK_LATER);
            if (i == 0) {
                // The first word's bits refer to pairs from before this run, which pruning does
                // not renumber.
                std::memset(lw->bits, 0, sizeof lw->bits);
                lw->prev_last_pair = 0;
            }
        }
        if (result == 1)
            prune_and_compact(first_index, lex.last_word);
        break;
    }
    case LEX_MODE_UNKNOWN_NOUN:
        // Each stretch of states between fixed ranges becomes one noun. Two plain states, a fixed
        // range and another plain state give three words.
        for (int i = 0; i < n && result == 1;) {
            LatticeWord *lw = new_lattice_word();
            if (!lw) {
                result = -100;
                break;
            }
            ScanWord w = st[i]->w;
            if (st[i]->boundary) {
                store_word(lw, w, LAT_FIXED_RANGE);
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < n && !st[j + 1]->boundary)
                ++j;
            // The start of the stretch's first state survives the clearing; only the end has to be
            // set.
            clear_word_data(&w);
            w.end = st[j]->w.end;
            set_single_pair(&w, CONN_NOUN_LEFT, CONN_NOUN_RIGHT);
            store_word(lw, w, LAT_UNKNOWN_NOUN);
            i = j + 1;
        }
        break;
    case LEX_MODE_BY_ENDING: {
        LatticeWord *lw = new_lattice_word();
        if (!lw) {
            result = -100;
            break;
        }
        // All the states become one word: the newest one supplies the end and the pairs, the
        // oldest one the start.
        ScanWord w = st[n - 1]->w;
        w.start = st[0]->w.start;
        store_word(lw, w, LAT_BY_ENDING);
        break;
    }
    default: {
        // The part before an apostrophe suffix becomes one word, the suffix
        // a later word of the chunk.
        if (n >= 2) {
            LatticeWord *lw = new_lattice_word();
            if (!lw) {
                result = -100;
                break;
            }
            // All the states before the suffix are joined: the last of them supplies the end, the
            // first one the start.
            ScanWord w = st[n - 2]->w;
            w.start = st[0]->w.start;
            // In this mode the joined part drops its own pairs for the noun pair; otherwise it
            // keeps those of the state next to the suffix.
            if (lex.mode == LEX_MODE_APOS_NOUN) {
                clear_word_data(&w);
                set_single_pair(&w, CONN_NOUN_LEFT, CONN_NOUN_RIGHT);
                store_word(lw, w, LAT_BEFORE_SUFFIX);
            } else {
                store_word(lw, w, LAT_BY_ENDING);
            }
        }
        LatticeWord *sw = new_lattice_word();
        if (!sw) {
            result = -100;
            break;
        }
        // A suffix with no state before it begins the chunk itself.
        store_word(sw, st[n - 1]->w, n >= 2 ? LAT_CHUNK_LATER : LAT_CHUNK_FIRST);
        break;
    }
    }
    lex.top = -1;
    lex.cand.last_state = -1;
    lex.mode = LEX_MODE_WORDS;
    lex.unknown_made = 0;
    // The next word is then tested against the sentence-start pair, not against the word just
    // stored.
    lex.just_committed = 1;
    return result;
}

static int commit_pending()
{
    if (lex.top < 0)
        return 1;
    return lex_commit_states(lex.cand.word_number, lex.top);
}

// Sets the flag on the last stored word, so pending words have to be committed first. It is also
// called at hint boundaries, where the text may have no blank. Before the first word it does
// nothing.
static void mark_blank_before()
{
    if (lex.last_word >= 0)
        lat.info[lex.last_word].blank = 1;
}

// Stores the candidate in the lattice at once, without a pending state, so it cannot be taken
// back. The kind records whether a dictionary knew it, which close_chunks relies on.
int lex_push_word()
{
    // This limit lies below the one in new_lattice_word, so the call that follows does not answer
    // null.
    if (lex.last_word >= LAT_MAX_WORDS - 2)
        return -100;
    LatticeWord *lw = new_lattice_word();
    store_word(lw, lex.cand.w, has_entries(lex.cand.w) ? LAT_SYMBOL_ENTRIES : LAT_SYMBOL);
    lex.just_committed = 1;
    return 1;
}

// Signs, separators and points inside a number count too, as long as their class lies in this
// range.
static bool token_has_digit(int from, int to)
{
    for (int i = from; i <= to; ++i)
        if (lex.cls[i] >= LEX_DIGIT && lex.cls[i] <= LEX_NUMBER_OP)
            return true;
    return false;
}

// Makes an unknown word that begins at the candidate's start and is extended from position, then
// pushes it and advances. The mode it sets decides how all the pending states are stored at the
// next commit.
int lex_resolve_unknown(const char *text, int position)
{
    int start = lex.cand.w.start;
    int e = position;
    // A run of double-byte characters is kept apart from a run of single-byte letters and digits.
    if (lex.cls[position] == LEX_DOUBLE_BYTE) {
        while (lex.cls[e + 1] == LEX_DOUBLE_BYTE)
            ++e;
    } else {
        while (lex.cls[e + 1] < LEX_PUNCT)
            ++e;
    }
    // Also keeps the token within the reversed buffer below.
    if (e > start + LEX_MAX_TOKEN - 1)
        e = start + LEX_MAX_TOKEN - 1;
    // Only boundaries after the start count, so at least one byte remains.
    for (int i = 0; lex.boundaries[i] >= 0; ++i)
        if (lex.boundaries[i] > start && lex.boundaries[i] <= e)
            e = lex.boundaries[i] - 1;
    // An earlier lookup may have left pairs and entries of a shorter match in the candidate.
    clear_word_data(&lex.cand.w);
    lex.cand.w.end = static_cast<int16_t>(e);
    // The pending words are checked as well, because the commit may join them with this token; a
    // digit anywhere rules out the ending lookup.
    bool digit =
        token_has_digit(start, e) ||
        (lex.top >= 0 && token_has_digit(lex.states[0].w.start, lex.states[lex.top].w.end));
    int mode = LEX_MODE_UNKNOWN_NOUN;
    if (!digit) {
        // The token is handed over backwards, so that its ending comes first: "table" becomes
        // "elbat".
        char reversed[LEX_MAX_TOKEN + 1];
        int len = e - start + 1;
        for (int i = 0; i < len; ++i)
            reversed[i] = text[e - i];
        reversed[len] = 0;
        int r = revdata_lookup(reversed);
        if (r == -100)
            return -100;
        if (r == 1)
            mode = LEX_MODE_BY_ENDING;
    }
    if (mode == LEX_MODE_UNKNOWN_NOUN) {
        lex.cand.w.end = static_cast<int16_t>(e);
        set_single_pair(&lex.cand.w, CONN_NOUN_LEFT, CONN_NOUN_RIGHT);
    }
    lex.mode = static_cast<int16_t>(mode);
    if (lex_push_state() < 0)
        return -100;
    lex_advance();
    // Keeps take_unknown from stepping back into the word just made; a commit clears it.
    lex.unknown_made = 1;
    return 1;
}

// Looks the token up in all five dictionaries (or slots from..to) and
// merges; -100 when a lookup fails.
static int lookup_slots(const char *text, int from, int to)
{
    for (int s = 0; s < AM_DIC_SLOTS; ++s) {
        // Slots left out, and slots without a dictionary, know nothing.
        if (s < from || s > to || !am.dic[s]) {
            // The states are reused from token to token, so an unused slot must be marked or the
            // merge would take in its old result.
            lex.look[s].start = -1;
            continue;
        }
        // The plain lookup goes first: the joined one replaces its result only when a phrase
        // reaches further.
        if (lex_lookup(text, &lex.look[s], am.dic[s], s) == -100 ||
            lex_lookup_joined(text, &lex.look[s], am.dic[s]) == -100)
            return -100;
    }
    return lex_merge_lookups(lex.look);
}

static int lookup_token(const char *text)
{
    // The length sets the furthest end a key may have. After a match the merge replaces that end
    // with the end of the longest key found.
    int len = lex_token_length(text);
    if (len <= 0)
        return -999;
    lex.cand.w.end = static_cast<int16_t>(lex.cand.w.start + len - 1);
    return lookup_slots(text, 0, AM_DIC_SLOTS - 1);
}

static int push_and_advance()
{
    if (lex_push_state() < 0)
        return -100;
    lex_advance();
    return 1;
}

// A word the dictionaries know, at a letter or at a number covered whole.
static int take_known(int known)
{
    (void)known;
    int start = lex.cand.w.start;
    // Nothing is pending although nothing was just committed: lex_step_back has taken the only
    // pending word back. Its shorter reading is pushed without a connection test.
    if (lex.top < 0 && !lex.just_committed)
        return push_and_advance();
    // A boundary separates the words on its two sides, so the pending ones are stored before the
    // connection test, which then runs against the sentence start.
    if (lex.top >= 0 && (lex_is_boundary(start) || lex.states[lex.top].boundary)) {
        if (commit_pending() < 0)
            return -100;
        if (lex_is_boundary(start))
            mark_blank_before();
    }
    // The shortening below comes to an end: once no key fits or the candidate is empty, the lookup
    // answers -999 and take_unknown decides.
    if (lex_connect_current() == 1)
        return push_and_advance();
    // Not connected: the next round looks a shorter token up.
    --lex.cand.w.end;
    return 1;
}

// Tries a shorter reading of the word before first, and makes an unknown word only when none may
// be taken back. After a commit at a boundary nothing is pending, so the token goes straight to
// lex_resolve_unknown.
static int take_unknown(const char *text)
{
    int start = lex.cand.w.start;
    if (lex_is_boundary(start) && lex.top >= 0) {
        if (commit_pending() < 0)
            return -100;
        mark_blank_before();
    }
    if (lex.top >= 0 && lex.states[lex.top].boundary) {
        if (commit_pending() < 0)
            return -100;
    } else if (!lex.unknown_made && lex_step_back(1) == 1) {
        return 1;
    }
    return lex_resolve_unknown(text, lex.cand.w.start);
}

static int scan_letters(const char *text)
{
    int r = lookup_token(text);
    if (r == -100)
        return -100;
    if (r == -999)
        return take_unknown(text);
    return take_known(r);
}

static int scan_number(const char *text)
{
    int s = lex.cand.w.start;
    int e = s;
    // Finds the last byte of the number. A boundary inside it ends it early.
    while (lex.cls[e + 1] >= LEX_DIGIT && lex.cls[e + 1] <= LEX_NUMBER_OP &&
           !lex_is_boundary(e + 1))
        ++e;
    // lookup_token changes the end, and the second lookup below needs the original one.
    int16_t limit = lex.cand.w.end;
    int r = lookup_token(text);
    if (r == -100)
        return -100;
    // A dictionary word is taken only when it covers the whole number; a match on its first digits
    // would split it.
    if (r != -999 && lex.cand.w.end >= e)
        return take_known(r);
    // Look the number's last digit up again, or its last two when they are
    // 11, 12 or 13: "21st" finds "1st", "112th" finds "12th".
    int from = e;
    if (e - 1 >= s && text[e - 1] == '1' && (text[e] == '1' || text[e] == '2' || text[e] == '3'))
        from = e - 1;
    lex.cand.w.start = static_cast<int16_t>(from);
    lex.cand.w.end = limit;
    r = lookup_slots(text, 0, AM_DIC_BASIC);
    // Only the lookup used the later start. The end it found stays, so "21st" becomes one word
    // from the 2 to the t with the pairs of "1st".
    lex.cand.w.start = static_cast<int16_t>(s);
    if (r == -100)
        return -100;
    if (r == -999)
        return lex_resolve_unknown(text, s);
    // lex_step_back refuses words that start at or before this position, so the number is not
    // broken up later.
    lex.number_end = lex.cand.w.end;
    if (lex.top >= 0) {
        if (lex_is_boundary(s)) {
            if (commit_pending() < 0)
                return -100;
            mark_blank_before();
        }
    }
    int connects = lex_connect_current();
    // With nothing pending the number is pushed even if no pair connects; with words pending, a
    // failed connection turns it into an unknown word.
    if (lex.top >= 0 && connects != 1)
        return lex_resolve_unknown(text, e);
    return push_and_advance();
}

// The newest pending state keeps only the pairs that lead to one of the
// given left codes; answers whether any remains.
static bool keep_pairs_leading_to(const uint8_t (*lefts)[2], int nleft)
{
    // Changes the pending state itself. When the answer is false all its pairs are gone, and the
    // callers switch to LEX_MODE_UNKNOWN_NOUN, which supplies a new pair at the commit.
    ScanState &st = lex.states[lex.top];
    bool any = false;
    for (int j = 0; j <= st.w.last_pair; ++j) {
        if (st.w.pairs[j][0] == 0)
            continue;
        bool leads = false;
        for (int i = 0; i < nleft && !leads; ++i)
            leads = lefts[i][0] != 0 && emat_connects(st.w.pairs[j][1], lefts[i][0]);
        if (!leads)
            st.w.pairs[j][0] = st.w.pairs[j][1] = 0;
        any = any || leads;
    }
    return any;
}

static int scan_symbol(const char *text)
{
    int s = lex.cand.w.start;
    int c = lex.cls[s];
    int e = s;
    // A run of one repeated byte is taken together; the closing zero byte or a boundary ends it.
    while (text[e + 1] == text[s] && !lex_is_boundary(e + 1))
        ++e;
    // A run of this length is not looked up but read as a noun.
    bool long_run = e - s + 1 >= LEX_LONG_RUN;
    if (long_run) {
        clear_word_data(&lex.cand.w);
        lex.cand.w.end = static_cast<int16_t>(e);
        set_single_pair(&lex.cand.w, CONN_NOUN_LEFT, CONN_NOUN_RIGHT);
    } else {
        lex.cand.w.end = static_cast<int16_t>(e);
        int r = lookup_token(text);
        if (r == -100)
            return -100;
        // When no dictionary knows the run, only its first byte is taken, and the next rounds
        // handle the rest.
        if (r == -999) {
            clear_word_data(&lex.cand.w);
            lex.cand.w.end = static_cast<int16_t>(s);
            if (c == LEX_OTHER)
                set_single_pair(&lex.cand.w, CONN_START_LEFT, CONN_SYMBOL_RIGHT);
        }
        // When the first pair carries this right code it is the only reading kept.
        if (c == LEX_OTHER && lex.cand.w.pairs[0][1] == CONN_OWN_WORD_RIGHT) {
            for (int i = 1; i < LEX_MAX_PAIRS; ++i) {
                lex.cand.w.pairs[i][0] = lex.cand.w.pairs[i][1] = 0;
                lex.cand.w.pair_dic[i] = 0xFF;
            }
            lex.cand.w.last_pair = 0;
        }
    }
    if (lex.top >= 0) {
        // A token without pairs says nothing about what may precede it.
        if (lex.mode == LEX_MODE_WORDS && has_pairs(lex.cand.w) &&
            !keep_pairs_leading_to(lex.cand.w.pairs, lex.cand.w.last_pair + 1))
            lex.mode = LEX_MODE_UNKNOWN_NOUN;
        // The words before a long run become an unknown noun even if their pairs connect.
        if (long_run)
            lex.mode = LEX_MODE_UNKNOWN_NOUN;
        if (commit_pending() < 0)
            return -100;
        // Closing a chunk here and again after the symbol is stored makes the symbol a chunk of
        // its own.
        if (c == LEX_OTHER)
            chunk_add(lex.last_word);
    }
    if (lex_is_boundary(s))
        mark_blank_before();
    if (long_run) {
        if (lex_push_state() < 0)
            return -100;
        // These values go in after the push and the commit, since both change some of them.
        // just_committed = 1 makes the next word connect from the sentence start although the run
        // is still pending.
        lex.mode = LEX_MODE_UNKNOWN_NOUN;
        lex.just_committed = 1;
        lex.unknown_made = 1;
    } else {
        if (lex_push_word() < 0)
            return -100;
        if (c == LEX_OTHER)
            chunk_add(lex.last_word);
    }
    lex_advance();
    return 1;
}

static void scan_blank()
{
    static const uint8_t chunk_start[1][2] = {{CONN_START_LEFT, CONN_START_RIGHT}};
    if (lex.top >= 0) {
        // The word before a blank has to connect to a chunk start. If no pair does, the pending
        // words are stored as an unknown noun.
        if (lex.mode == LEX_MODE_WORDS && !keep_pairs_leading_to(chunk_start, 1))
            lex.mode = LEX_MODE_UNKNOWN_NOUN;
    }
}

static int handle_blank()
{
    // Has to run before the commit, which stores the pairs and resets the mode.
    scan_blank();
    if (lex.top >= 0) {
        if (commit_pending() < 0)
            return -100;
        chunk_add(lex.last_word);
    } else {
        // Nothing is pending, so only words stored directly can still be open. On a second blank
        // in a row none are left and nothing happens.
        close_chunks();
    }
    mark_blank_before();
    // Moves by one byte, so each further blank takes a round of its own.
    int start = lex.cand.w.start + 1;
    lex.cand.w.start = static_cast<int16_t>(start);
    lex.cand.w.end = end_before_blank(start);
    lex.just_committed = 1;
    return 1;
}

// Left codes that make scan_apostrophe treat the token as a suffix of the word before it.
static bool is_suffix_left(int l) { return l == 25 || l == 26 || l == 133 || l == 135 || l == 138; }

// Left codes with which an apostrophe token is accepted only behind a pending word it connects to.
static bool is_join_left(int l) { return l == 131 || l == 132 || l == 134; }

// Answers whether the newest word has a live pair with a right code that lets an apostrophe word
// be pushed behind it, rather than stored apart.
static bool newest_keeps_pending(void)
{
    const ScanState &st = lex.states[lex.top];
    for (int j = 0; j <= st.w.last_pair; ++j) {
        int r = st.w.pairs[j][1];
        if (st.w.pairs[j][0] != 0 && (r == 3 || r == 13 || r == 16 || r == 27))
            return true;
    }
    return false;
}

static int apostrophe_unknown(const char *text)
{
    return lex_resolve_unknown(text, lex.cand.w.start);
}

// The newest state is made an unknown noun so that the suffix may follow.
static void newest_to_noun()
{
    // Only the newest state matters here, because the connection test reads no other; in this mode
    // the commit joins the states before the suffix into one noun.
    set_single_pair(&lex.states[lex.top].w, CONN_NOUN_LEFT, CONN_NOUN_RIGHT);
    lex.mode = LEX_MODE_APOS_NOUN;
}

static int apostrophe_suffix(const char *text)
{
    // A suffix needs a word before it; without one the token is unknown.
    if (lex.top < 0)
        return apostrophe_unknown(text);
    switch (lex.mode) {
    case LEX_MODE_WORDS:
    case LEX_MODE_UNKNOWN_NOUN:
        if (lex.mode == LEX_MODE_WORDS && lex_connect_current() == 1)
            return push_and_advance();
        newest_to_noun();
        return lex_connect_current() == 1 ? push_and_advance() : apostrophe_unknown(text);
    case LEX_MODE_APOS_ENDING:
        return lex_connect_current() == 1 ? push_and_advance() : apostrophe_unknown(text);
    default:
        return apostrophe_unknown(text);
    }
}

static int apostrophe_own_word(const char *text)
{
    (void)text;
    int s = lex.cand.w.start;
    int connects = lex_connect_current();
    // A pending word that does not connect is stored as an unknown noun. One that does may keep
    // the apostrophe word pending behind it, if its right code allows that.
    if (lex.top >= 0 && lex.mode == LEX_MODE_WORDS) {
        if (connects != 1)
            lex.mode = LEX_MODE_UNKNOWN_NOUN;
        else if (newest_keeps_pending())
            return push_and_advance();
    }
    if (lex.top >= 0) {
        if (commit_pending() < 0)
            return -100;
        chunk_add(lex.last_word);
    } else if (s == 0 && connects != 1) {
        // At the sentence start an unconnected match is shortened and looked up again in the next
        // round, until a key connects or none is left.
        --lex.cand.w.end;
        return 1;
    } else {
        close_chunks();
    }
    // Has to be set before lex_advance, which reads the class at the old start and then lets the
    // next candidate reach to the sentence end.
    lex.cls[s] = LEX_APOS_AFTER_SYMBOL;
    if (lex_push_word() < 0)
        return -100;
    chunk_add(lex.last_word);
    lex_advance();
    return 1;
}

static int scan_apostrophe(const char *text)
{
    int r = lookup_token(text);
    if (r == -100)
        return -100;
    // Tells the commit that a suffix may follow the word recognised by its ending, so that the two
    // are stored as separate words.
    if (lex.mode == LEX_MODE_BY_ENDING)
        lex.mode = LEX_MODE_APOS_ENDING;
    if (r == -999)
        return apostrophe_unknown(text);
    if (lex.cand.w.start == 0)
        return apostrophe_own_word(text);
    const ScanWord &w = lex.cand.w;
    // The first pair that belongs to one of the three groups decides the reading, and the pairs
    // after it are not consulted.
    for (int i = 0; i <= w.last_pair; ++i) {
        if (w.pairs[i][0] == 0)
            continue;
        if (is_suffix_left(w.pairs[i][0]))
            return apostrophe_suffix(text);
        if (is_join_left(w.pairs[i][0])) {
            if (lex.top >= 0 && lex.mode == LEX_MODE_WORDS && lex_connect_current() == 1)
                return push_and_advance();
            return apostrophe_unknown(text);
        }
        if (w.pairs[i][1] == CONN_OWN_WORD_RIGHT)
            return apostrophe_own_word(text);
    }
    return apostrophe_unknown(text);
}

// A final "in." is read as "in" and a period.
static bool newest_is_final_in(const char *text)
{
    // Three bytes, of which the last still has a symbol class. lex_step_back(0) then leaves "in"
    // as the candidate, and the period is scanned as a token of its own.
    const ScanState &st = lex.states[lex.top];
    return is_symbol_class(lex.cls[st.w.end]) && st.w.end - st.w.start == 2 &&
           std::strncmp(text + st.w.start, "in.", 3) == 0;
}

static int scan_words(const char *text);

// Classes come first, since setting up the scan reads them. The stale part of the lattice is
// cleared whether or not the scan succeeds, but not when the text does not fit the tables.
int lex_scan_sentence(const char *text)
{
    if (lex_classify_text(text) < 0)
        return -100;
    lex_init_scan(text);
    int r = scan_words(text);
    lat_clear_stale();
    return r;
}

static int scan_words(const char *text)
{
    // The boundaries have to be in place before the first token is measured, because they limit
    // its length.
    lex_boundaries_from_request();
    if (mwe.detect_switch)
        mwe_scan(text);
    // Each round handles the token at the candidate's start and either moves on, shortens it or
    // steps back. Running out of steps answers -100.
    for (long step = 0; step < LEX_MAX_STEPS; ++step) {
        int pos = lex.cand.w.start;
        // A start at or past the length counts as the end, whatever the table holds there.
        int c = pos < lex.length ? static_cast<int>(lex.cls[pos]) : static_cast<int>(LEX_END);
        int r = 1;
        switch (c) {
        case LEX_LOWER:
        case LEX_UPPER:
        case LEX_APOS_AFTER_SYMBOL:
        case LEX_DOUBLE_BYTE:
            r = scan_letters(text);
            break;
        case LEX_DIGIT:
        case LEX_DECIMAL_POINT:
        case LEX_NUMBER_OP:
            r = scan_number(text);
            break;
        case LEX_PUNCT:
        case LEX_DF:
        case LEX_OTHER:
            r = scan_symbol(text);
            break;
        case LEX_BLANK:
            r = handle_blank();
            break;
        case LEX_APOS:
            r = scan_apostrophe(text);
            break;
        default:
            // Comes before the final commit, because a stored word can no longer be shortened.
            // After the step back the loop goes on with "in".
            if (lex.top >= 0 && newest_is_final_in(text) && lex_step_back(0) == 1)
                break;
            if (lex.top >= 0) {
                if (commit_pending() < 0)
                    return -100;
                chunk_add(lex.last_word);
            }
            // Closes words that were stored directly after the last chunk; if the commit above has
            // closed everything, nothing is left to do.
            close_chunks();
            return 1;
        }
        if (r < 0)
            return -100;
    }
    return -100;
}
