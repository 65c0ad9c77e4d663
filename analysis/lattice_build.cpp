// The chart of a sentence: head and sentence-start cells, one cell and
// constituent per lattice word with its readings, the sentence end, the
// entry-key list of the sentence's headwords, and the chunk and number
// marks of the readings.
#include "analysis/lattice_build.h"

#include <cstdio>
#include <cstring>

#include "analysis/am_init.h"
#include "analysis/analyse.h"
#include "analysis/lattice.h"
#include "analysis/unknown_words.h"
#include "core/abort_hooks.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/vocab.h"
#include "lexicon/db/dic_block.h"
#include "platform/message_box.h"

// Turns the lattice words into the chart. lat_analyse runs lat_build and then lat_mark_numbers:
// the build collects the headwords, makes the head and sentence-start cells, adds one cell, item
// and reading list per word, and lets lat_end_node close the sentence. Word h sits in cell h + 2
// and item h + 1, and later steps find its readings by that offset. Results go to the shared chart
// and latb, and a failure comes back as -100, leaving the chart partly built.
LatBuildModule latb;

static const char no_memory_box[] = "メモリの取得に失敗しました。";

// The nodes of the entry-key list, taken in order and given back all at
// once when the list is freed.
static EntryKey entry_keys[LATB_ENTRY_KEYS];
static int entry_keys_taken;

// The list head uses a node too, so a sentence has room for LATB_ENTRY_KEYS - 1 keys.
static EntryKey *take_entry_key()
{
    return entry_keys_taken < LATB_ENTRY_KEYS ? &entry_keys[entry_keys_taken++] : nullptr;
}

void lat_build_reset_module()
{
    // Needed besides the memset, as the count of taken nodes lies outside latb.
    lat_free_keys();
    std::memset(&latb, 0, sizeof latb);
}

// Chart lists in the ValuePool.

static int32_t pool_list(const SymbolId *values, int n)
{
    ValueWriter w;
    vp_begin(&w);
    for (int i = 0; i < n; ++i)
        if (vp_add(&w, values[i]) < 0)
            return -1;
    return vp_end(&w) ? w.start : -1;
}

// The same list as a pointer, since items hold daughters, mothers and the like as pointers but
// readings as pool indexes. A failed write becomes null, which new_item tests for all its lists at
// once.
static int16_t *pool_list_ptr(const SymbolId *values, int n)
{
    int32_t at = pool_list(values, n);
    return at < 0 ? nullptr : &value_pool.cells[at];
}

// A constituent of cell `cell` with an empty structure and the lists of a
// built item: mothers {-cell, 0}, the others empty.
static int new_item(int cell)
{
    if (chart.item_count >= CHART_MAX_ITEMS)
        return -100;
    ChartItem &it = chart.items[chart.item_count];
    const SymbolId none[1] = {-1};
    const SymbolId mothers[2] = {static_cast<SymbolId>(-cell), 0};
    it.structure = fs_new();
    it.readings = -1;
    it.visited = 0;
    // The length is 0, so the -1 in none is not read; the call still yields a list of its own, and
    // null means failure rather than empty.
    it.daughters = pool_list_ptr(none, 0);
    it.mothers = pool_list_ptr(mothers, 2);
    it.dependents = pool_list_ptr(none, 0);
    it.heads = pool_list_ptr(none, 0);
    if (!it.structure || !it.daughters || !it.mothers || !it.dependents || !it.heads)
        return -100;
    // The count is raised last, so an item that failed halfway is not counted.
    return chart.item_count++;
}

static int new_cell(int previous, int next, int item)
{
    if (chart.cell_count >= CHART_MAX_CELLS)
        return -100;
    chart.cells[chart.cell_count] = {static_cast<int16_t>(previous), static_cast<int16_t>(next),
                                     static_cast<int16_t>(item), 0, -1};
    return chart.cell_count++;
}

static int new_order_record(int cell, int item)
{
    if (chart.order_count >= CHART_MAX_ORDER)
        return -100;
    // Each record already names its successor k + 1 before that one exists. lat_build must
    // therefore end the chain after the last word.
    int k = chart.order_count++;
    chart.order[k] = {static_cast<int16_t>(cell), static_cast<int16_t>(item),
                      static_cast<int16_t>(k - 1), static_cast<int16_t>(k + 1)};
    return k;
}

// A new LexNode with an empty structure; -100 at the limit.
int lat_new_node()
{
    // The last place of the table is never given out: with a limit of 100, the node numbers run
    // from 0 to 98.
    if (chart.lexnode_count >= CHART_MAX_LEXNODES - 1)
        return -100;
    LexNode &n = chart.lexnodes[chart.lexnode_count];
    n.structure = fs_new();
    if (!n.structure)
        return -100;
    n.mark = -1;
    n.parts = -1;
    n.case_word = n.frame_link = n.state = -1;
    n.dic_slot = n.a_block = n.s_index = n.entry_no = -1;
    n.score = 0;
    n.group = -1;
    for (int16_t &l : n.linked)
        l = -1;
    return chart.lexnode_count++;
}

int lat_put_symbol(FeatureStruct *fs, SymbolId attr, SymbolId value)
{
    // A missing value is skipped like a missing attribute and counts as success, so a result of 1
    // does not prove that anything was stored.
    if (attr < 0 || value < 0)
        return 1;
    SymbolId list[2] = {value, -1};
    return fs_put_values(attr, list, fs, 1) < 0 ? -100 : 1;
}

int lat_put_number(FeatureStruct *fs, SymbolId attr, int number)
{
    // Structures hold symbol ids, not plain integers; a reader must turn the id back with
    // sym_to_number, as lat_end_node does for WORDN.
    int id = sym_from_number(number);
    return id < 0 ? -100 : lat_put_symbol(fs, attr, static_cast<SymbolId>(id));
}

int lat_put_list(FeatureStruct *fs, SymbolId attr, const SymbolId *values)
{
    if (attr < 0 || !values || values[0] < 0)
        return 1;
    return fs_put_values(attr, const_cast<SymbolId *>(values), fs, 1) < 0 ? -100 : 1;
}

// The item's reading list: the word's kept readings.
static int store_readings(int item, int word)
{
    ChartItem &it = chart.items[item];
    // The two lists run in parallel: place k of the codes belongs to place k of the readings.
    int32_t at = pool_list(latb.readings, latb.reading_count);
    int32_t codes = pool_list(latb.reading_codes, latb.reading_count);
    if (at < 0 || codes < 0)
        return -100;
    // A word without readings gets -1, not the index of an empty list; lat_end_node and
    // mark_word_readings test for a negative index.
    it.readings = latb.reading_count > 0 ? at : -1;
    latb.reading_list[word] = it.readings;
    latb.code_list[word] = codes;
    return 1;
}

// The readings of word h into item `item`.
static int build_word(int h, int item)
{
    LatticeWord &w = lat.words[h];
    LatWordInfo &info = lat.info[h];
    // Emptied first, so that a word for which no form gets written does not show the text of an
    // earlier sentence.
    latb.word_text[h][0] = 0;
    info.text = latb.word_text[h];
    static unsigned char unknown_buffer[1024];
    int r;
    if (lat_read_as_unknown(w.kind))
        r = lat_read_unknown(h, unknown_buffer);
    else
        r = lat_read_candidates(h);
    if (r < 0)
        return -100;
    if (lat_add_readings(h) == -100)
        return -100;
    // A word whose records gave no usable reading gets a second try as an unknown word, with
    // itself as the only entry of its unknown list. The new kind stays in the lattice, so
    // lat_mark_numbers sees it too.
    if (latb.reading_count == 0) {
        w.kind = LAT_BY_ENDING;
        for (int16_t &u : info.unknown)
            u = -1;
        info.unknown[0] = static_cast<int16_t>(h);
        if (lat_read_unknown(h, unknown_buffer) < 0 || lat_add_readings(h) == -100)
            return -100;
    }
    return store_readings(item, h);
}

int lat_build()
{
    chart_clear_used();
    lat_free_keys();
    // The head must exist before the keys are collected, because lat_add_key fails on a list
    // without one.
    latb.keys = take_entry_key();
    if (!latb.keys) {
        warn_box(no_memory_box);
        return -100;
    }
    latb.keys->text[0] = 0;
    // No real word has index -1, so the duplicate search in lat_add_key can pass over the head
    // without a special case.
    latb.keys->word = -1;
    latb.keys->next = nullptr;
    for (int h = 0; h < lat.count; ++h)
        if (lat_collect_keys(h) < 0)
            return -100;
    for (int h = 0; h < lat.count && h < LAT_MAX_WORDS; ++h) {
        latb.reading_list[h] = latb.code_list[h] = -1;
        for (int32_t &p : latb.pair_lists[h])
            p = -1;
    }

    // Head cell 0 and the sentence-start cell 1 with item 0 and LexNode 0.
    const SymbolId first_child[1] = {1};
    int32_t children = pool_list(first_child, 1);
    if (children < 0)
        return -100;
    chart.cells[0] = {-1, 1, -1, -1, children};
    chart.cell_count = 1;
    // The start cell has no previous cell, although the head names it as next: a walk backwards
    // ends at the sentence start and does not reach cell 0.
    if (new_cell(-1, 2, 0) < 0 || new_item(1) < 0 || new_order_record(1, 0) < 0)
        return -100;
    int start = lat_new_node();
    if (start < 0)
        return -100;
    const SymbolId start_reading[1] = {static_cast<SymbolId>(start)};
    chart.items[0].readings = pool_list(start_reading, 1);
    // The start item and its only reading carry the same two attributes; EDN holds the number of
    // the LexNode.
    for (FeatureStruct *fs : {chart.items[0].structure, chart.lexnodes[start].structure})
        if (lat_put_symbol(fs, vocab.SLE, vocab.T) < 0 || lat_put_number(fs, vocab.EDN, start) < 0)
            return -100;
    if (chart.items[0].readings < 0)
        return -100;

    for (int h = 0; h < lat.count; ++h) {
        if (chart.item_count >= CHART_MAX_ITEMS || chart.cell_count >= CHART_MAX_CELLS)
            return -100;
        // Both numbers are read before the calls below raise the counts, as the cell and the order
        // record refer to an item that is made last. Word 0 gets cell 2 and item 1, with cell 3 as
        // its next, which may not exist yet; lat_end_node settles the link of the last word.
        int cell = chart.cell_count;
        int item = chart.item_count;
        if (new_cell(cell - 1, cell + 1, item) < 0 || new_order_record(cell, item) < 0 ||
            new_item(cell) < 0)
            return -100;
        if (build_word(h, item) < 0)
            return -100;
    }
    // Closes the order chain at the last word; a sentence-end cell made below gets no order
    // record.
    chart.order[chart.order_count - 1].next = -1;
    int made = chart.cell_count;
    if (lat_end_node() < 0)
        return -100;
    // The end cell counts against the limits also when it was not made.
    int cells = chart.cell_count + (chart.cell_count == made ? 1 : 0);
    int items = chart.item_count + (chart.cell_count == made ? 1 : 0);
    if (cells >= CHART_MAX_CELLS || items >= CHART_MAX_ITEMS)
        return -100;
    return 1;
}

// Entry keys.

int lat_key_count()
{
    int n = 0;
    // Starts behind the head, which is no key.
    for (const EntryKey *k = latb.keys ? latb.keys->next : nullptr; k; k = k->next)
        ++n;
    return n;
}

int lat_add_key(const char *text, int word)
{
    EntryKey *last = latb.keys;
    if (!last)
        return -100;
    // One pass does two jobs: it finds an equal key of the same word, and otherwise leaves last on
    // the tail for appending. The same text under another word gets its own key.
    for (EntryKey *k = last; k; k = k->next) {
        if (k->word == word && std::strcmp(k->text, text) == 0)
            return 1;
        last = k;
    }
    EntryKey *k = take_entry_key();
    if (!k) {
        abort_hook_2(abort_hook_1(15));
        abort_hook_3();
        warn_box(no_memory_box);
        std::printf("メモリの確保に失敗しました。\n");
        return -100;
    }
    size_t len = strnlen(text, sizeof k->text - 1);
    std::memcpy(k->text, text, len);
    k->text[len] = 0;
    k->word = word;
    k->next = nullptr;
    last->next = k;
    return 1;
}

int lat_read_key(int32_t address, int entry_no, int word, int slot)
{
    (void)entry_no;
    // An empty dictionary slot, a short record or one of another type is passed over with 1; only
    // a failed read or a failed lat_add_key gives -100.
    DicHandle *dic = am.dic[slot];
    if (!dic)
        return 1;
    int n = D_ReadBlock(dic, static_cast<uint32_t>(address), latb.block, LATB_BLOCK_BUFFER);
    if (n < 0)
        return -100;
    if (n < 6 || latb.block[0] != 'A')
        return 1;
    // The headword: the key without its language letter.
    int klen = latb.block[4];
    // The key starts at byte 5 with its language letter. A key length of 4 covers bytes 5 to 8 and
    // needs at least 10 bytes read; the headword is then the 3 bytes from 6 on.
    if (5 + klen + 1 > n || klen < 1)
        return 1;
    char text[LATB_KEY_TEXT];
    int len = klen - 1 < LATB_KEY_TEXT - 1 ? klen - 1 : LATB_KEY_TEXT - 1;
    std::memcpy(text, latb.block + 6, len);
    text[len] = 0;
    return lat_add_key(text, word);
}

int lat_collect_keys(int word)
{
    // A slot's entries fill its table from the first place on (as the
    // records are read), so the first empty place ends them.
    const LatticeWord &w = lat.words[word];
    // Address 0 is skipped while a negative one ends the slot: 120, 0, 300, -1 reads the records
    // at 120 and 300.
    for (int slot = 0; slot < AM_DIC_SLOTS; ++slot)
        for (int e = 0; e < LEX_MAX_ENTRIES && w.entry_addr[slot][e] >= 0; ++e)
            if (w.entry_addr[slot][e] > 0 &&
                lat_read_key(w.entry_addr[slot][e], w.entry_no[slot][e] & 0x7F, word, slot) < 0)
                return -100;
    return 1;
}

void lat_free_keys()
{
    // Every node becomes free at once, so pointers into the old list must not be kept: the next
    // sentence overwrites the nodes.
    latb.keys = nullptr;
    entry_keys_taken = 0;
}

// The sentence end.

int lat_end_node()
{
    int last = lat.count - 1;
    if (last < 0)
        return -100;
    // Item 0 is the sentence start, so the last word's item is its index plus 1.
    int item = last + 1;
    int32_t list = chart.items[item].readings;
    if (list < 0 || value_pool.cells[list] < 0)
        return -100;
    for (int32_t r = list; value_pool.cells[r] >= 0; ++r) {
        LexNode &n = chart.lexnodes[value_pool.cells[r]];
        FeatureNode *sym = n.structure ? fs_get(n.structure, vocab.SYMBOL) : nullptr;
        // Readings without a SYMBOL value are passed over. The first one that has a value decides
        // alone: closing punctuation ends the sentence here, anything else leaves the loop and
        // gets an end cell.
        if (!sym || !sym->values || sym->values[0] < 0)
            continue;
        SymbolId v = sym->values[0];
        if (v == vocab.PERIOD || v == vocab.COLON || v == vocab.SEMICOLON ||
            v == vocab.EXCLAMATION || v == vocab.QUESTION) {
            // The word's cell was linked to a cell that will not be made, so the link is cut. Only
            // the deciding reading gets SRE.
            chart.cells[chart.cell_count - 1].next = -1;
            return lat_put_symbol(n.structure, vocab.SRE, vocab.T);
        }
        break;
    }
    // A sentence-end cell, item and LexNode after the last cell.
    int wordn = 1;
    const LexNode &first = chart.lexnodes[value_pool.cells[list]];
    // The end node continues the word numbers: a last word with WORDN 6 gives 7. Without a WORDN
    // on its first reading, 1 is used.
    if (FeatureNode *wn = first.structure ? fs_get(first.structure, vocab.WORDN) : nullptr)
        if (wn->values && wn->values[0] >= 0)
            wordn = sym_to_number(wn->values[0]) + 1;
    int prev = chart.cell_count - 1;
    int cell = chart.cell_count;
    int end_item = chart.item_count;
    if (new_cell(prev, -1, end_item) < 0 || new_item(cell) < 0)
        return -100;
    chart.cells[prev].next = static_cast<int16_t>(cell);
    int node = lat_new_node();
    if (node < 0)
        return -100;
    FeatureStruct *fs = chart.lexnodes[node].structure;
    if (lat_put_symbol(fs, vocab.ECAT, vocab.PUNC) < 0 || lat_put_number(fs, vocab.EDN, node) < 0 ||
        lat_put_symbol(fs, vocab.ESUBCAT, vocab.UEND) < 0 ||
        lat_put_symbol(fs, vocab.SRE, vocab.T) < 0 || lat_put_number(fs, vocab.WORDN, wordn) < 0)
        return -100;
    const SymbolId reading[1] = {static_cast<SymbolId>(node)};
    chart.items[end_item].readings = pool_list(reading, 1);
    // Merged last, when the reading's structure is complete.
    if (chart.items[end_item].readings < 0 || !fs_merge(chart.items[end_item].structure, fs))
        return -100;
    return 1;
}

// Chunk and number marks.

static int mark_word_readings(int word, SymbolId attr, SymbolId value)
{
    // A word without readings has a list index of -1, so nothing is marked and the result is still
    // 1.
    int32_t list = chart.items[word + 1].readings;
    for (int32_t r = list; r >= 0 && value_pool.cells[r] >= 0; ++r) {
        LexNode &n = chart.lexnodes[value_pool.cells[r]];
        if (n.structure && lat_put_symbol(n.structure, attr, value) < 0)
            return -100;
    }
    return 1;
}

// Digits with at most one decimal point.
static bool is_number_text(int start, int end)
{
    // Judges by the scan's character classes, not the characters. An empty range would pass, so
    // the caller rules it out first.
    int points = 0;
    for (int p = start; p <= end; ++p) {
        if (lex.cls[p] == LEX_DECIMAL_POINT)
            ++points;
        else if (lex.cls[p] != LEX_DIGIT)
            return false;
    }
    return points <= 1;
}

int lat_mark_numbers()
{
    // chunk_count is the index of the last chunk, hence the inclusive loop. Every word of a chunk
    // gets the index of the chunk's last word: with ends 1 and 4, words 0 and 1 get EWORDN 1, and
    // words 2 to 4 get 4.
    int from = 0;
    for (int c = 0; c <= lex.chunk_count; ++c) {
        int last = lex.chunk_end[c];
        int v = sym_from_number(last);
        if (v < 0)
            return -100;
        for (int h = from; h <= last && h < lat.count; ++h)
            if (mark_word_readings(h, vocab.EWORDN, static_cast<SymbolId>(v)) < 0)
                return -100;
        from = last + 1;
    }
    const char *text = analyse_state.sentence;
    for (int h = 0; h < lat.count && text; ++h) {
        const LatticeWord &w = lat.words[h];
        // The position tests must come before is_number_text, which uses the positions as indexes.
        if (w.kind == LAT_UNKNOWN_NOUN || w.kind == LAT_BEFORE_SUFFIX || w.start < 0 ||
            w.end < w.start || !is_number_text(w.start, w.end))
            continue;
        char buf[LATB_NUMBER_TEXT + 1];
        int len = w.end - w.start + 1;
        // Longer numbers keep only their first LATB_NUMBER_TEXT characters.
        if (len > LATB_NUMBER_TEXT)
            len = LATB_NUMBER_TEXT;
        std::memcpy(buf, text + w.start, len);
        buf[len] = 0;
        SymbolId id;
        // NVALUE is the spelling as a symbol, so 3.14 and 3.140 stay different values.
        if (sym_intern(buf, &id) < 0 || mark_word_readings(h, vocab.NVALUE, id) < 0)
            return -100;
    }
    return 1;
}

int lat_analyse(const char *text)
{
    // Null keeps the sentence set earlier. Only the pointer is stored, so the text must outlive
    // the analysis.
    if (text)
        analyse_state.sentence = text;
    if (lat_build() < 0)
        return -100;
    // Has to follow the build, as it marks readings that are already in the items.
    return lat_mark_numbers();
}

FeatureStruct *lat_part_structure(int part)
{
    // Valid parts run from 0 to part_count - 1; other numbers, -1 included, give null.
    return part >= 0 && part < chart.part_count ? chart.parts[part].structure : nullptr;
}
