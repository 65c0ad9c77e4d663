/*
 * Turns a pattern file into a linked list of normalised patterns. Reader splits the text into
 * RawEntry records, which keep the typed bytes beside a working copy whose wide signs have become
 * single-byte ones. ptn_compile_entry then checks lengths, expands groups, marks slots, resolves
 * escapes and normalises, in that order, since the early steps need the backslashes that resolving
 * removes. ptn_load builds the new list aside and swaps it in only after the whole file has
 * compiled, so one bad entry rejects the file. The list and the last error are module-wide state.
 */
#include "app/pattern_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/bytes.h"
#include "platform/text_convert.h"

namespace {

// Owned here. A successful ptn_load or ptn_free_all deletes the nodes, so pointers obtained from
// ptn_list() die with them.
PatternEntry *list_head = nullptr;
char message[ptn_message_size] = "";
int last_reason = 0;
int last_line = 0;

// Size of the character at s[i].
std::size_t char_size(const std::string &s, std::size_t i)
{
    // Shift_JIS trail bytes can equal '[', '\\', ']' or '|', so scans must step by this size or
    // they would take half a character for a sign. A lead byte at the very end counts as 1, which
    // keeps the step inside the string.
    return is_sjis_lead((unsigned char)s[i]) && i + 1 < s.size() ? 2 : 1;
}

// The position may equal s.size(), which just gives false; beyond that compare throws. A text that
// ends too early is simply no match.
bool starts(const std::string &s, std::size_t i, const char *what)
{
    return s.compare(i, std::strlen(what), what) == 0;
}

// The full-width forms read as their single-byte counterparts.
struct WideForm {
    const char *wide;
    char narrow;
};
// The wide ＃ is not in this table: it opens a comment at a line start, but elsewhere it stays
// ordinary text, while a bare '#' is refused by resolve_escapes.
const WideForm wide_forms[] = {{"（", '('}, {"）", ')'}, {"［", '['}, {"］", ']'},
                               {"｜", '|'}, {"＜", '<'}, {"＞", '>'}, {"￥", '\\'},
                               {"＝", '='}, {"％", '%'}, {"　", ' '}};
// The characters an escape may stand before, in both widths.
const char escapable[] = "()[]|<>\\#=%";
// An escaped wide sign is never narrowed by read_entry, so it reaches resolve_escapes in its wide
// form and is kept that way in the pattern.
const char *const escapable_wide[] = {"（", "）", "［", "］", "｜", "＜",
                                      "＞", "￥", "＃", "＝", "％"};
const char *const full_digits[] = {"１", "２", "３", "４", "５", "６", "７", "８", "９"};

void free_list(PatternEntry *e)
{
    // The link is read before the node is deleted. A null list is accepted, and the loop avoids
    // deep recursion on long lists.
    while (e) {
        PatternEntry *next = e->next;
        delete e;
        e = next;
    }
}

// For each byte of s, whether the character starting there is escaped: an
// odd run of backslashes stands directly before it (a double-byte character
// ends a run).  One pass, so that callers never rescan a prefix.
std::vector<char> escape_marks(const std::string &s)
{
    // With "\(" the mark at index 1 is set; with "\\(" the mark at index 2 is not, because the run
    // before it has length 2. Trail bytes keep 0.
    std::vector<char> marks(s.size() + 1, 0);
    int run = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = char_size(s, i);
        marks[i] = run % 2 == 1;
        run = n == 1 && s[i] == '\\' ? run + 1 : 0;
        i += n;
    }
    marks[s.size()] = run % 2 == 1;
    return marks;
}

// A working copy being read, with the backslash run at its end, so that
// whether the next character is escaped is known without a rescan.
struct WorkText {
    std::string text;
    int run = 0;       // backslashes at the end (a double-byte character ends a run)
    int last_run = 0;  // the run before the last character appended

    bool next_escaped() const { return run % 2 == 1; }
    bool last_escaped() const { return last_run % 2 == 1; }
    void add(const std::string &ch)
    {
        // Takes exactly one character per call, else the run would be miscounted. last_run has to
        // be saved before run changes: it tells whether the character just added was itself
        // escaped.
        text += ch;
        last_run = run;
        run = ch.size() == 1 && ch[0] == '\\' ? run + 1 : 0;
    }
    void add(char c) { add(std::string(1, c)); }
};

// The raw parts serve the length checks and the error message, so they keep what was typed. The
// working copies feed the expansion.
struct RawEntry {
    std::string raw;                     // the whole entry as read
    std::string raw_source, raw_target;  // its two parts, line breaks kept
    WorkText source, target;             // the working copies
    int line = 0;                        // where the entry begins
    int breaks = 0;                      // line breaks inside it
};

struct Reader {
    std::string text;
    std::size_t pos = 0;
    int line = 1;

    bool at_end() const { return pos >= text.size(); }
    // Skips blank and comment lines from a line start; each counted.
    void skip_lines(int *count)
    {
        // Must be called at a line start, because '#' means a comment only there. A last line
        // without a line break is skipped but not counted, since no further line follows it.
        while (!at_end()) {
            std::size_t i = pos;
            bool comment = text[i] == '#' || starts(text, i, "＃");
            bool blank = true;
            std::size_t end = text.find('\n', i);
            if (end == std::string::npos)
                end = text.size();
            if (!comment)
                for (std::size_t k = i; k < end; k += char_size(text, k))
                    if (text[k] != ' ' && text[k] != '\t' && !starts(text, k, "　")) {
                        blank = false;
                        break;
                    }
            if (!comment && !blank)
                return;
            if (end == text.size()) {
                pos = end;
                return;
            }
            pos = end + 1;
            ++*count;
        }
    }
    // Skips to the next entry's first character: false at the end.
    bool skip_to_entry()
    {
        // After an entry's '%' the position is usually in mid-line, so a '#' on the rest of that
        // line begins a new entry and not a comment. Comment lines are recognised once a line
        // break has been passed.
        int count = 0;
        for (;;) {
            bool line_start = pos == 0 || text[pos - 1] == '\n';
            if (line_start)
                skip_lines(&count);
            line += count;
            count = 0;
            if (at_end())
                return false;
            if (text[pos] == '\n') {
                ++pos;
                ++line;
                continue;
            }
            if (text[pos] == ' ' || text[pos] == '\t') {
                ++pos;
                continue;
            }
            if (starts(text, pos, "　")) {
                pos += 2;
                continue;
            }
            return true;
        }
    }
    // Reads one entry: 1, or reason 7 when the file ends inside it.
    int read_entry(RawEntry &e)
    {
        // The reader's own line is not moved while an entry is read; breaks are collected in
        // e.breaks and ptn_load adds them afterwards. The reported line is therefore where the
        // entry begins.
        e.line = line;
        bool in_target = false;
        std::size_t prev_raw = 0;  // where the previous character begins in the raw copy
        while (!at_end()) {
            unsigned char c = (unsigned char)text[pos];
            WorkText &work = in_target ? e.target : e.source;
            std::string &raw = in_target ? e.raw_target : e.raw_source;
            if (c == '\n') {
                ++pos;
                ++e.breaks;
                raw += '\n';
                e.raw += '\n';
                // Source lines are joined by a blank so that words do not run together; target
                // lines are joined directly. The blank also means that '=' at a line's end and '>'
                // on the next line do not form the separator.
                if (!in_target)
                    work.add(' ');
                // Comment and blank lines inside an entry are dropped too, but their breaks still
                // count for the line number.
                skip_lines(&e.breaks);
                prev_raw = raw.size();
                continue;
            }
            std::size_t n = char_size(text, pos);
            std::string ch = text.substr(pos, n);
            std::size_t this_raw = raw.size();
            raw += ch;
            e.raw += ch;
            pos += n;
            // Both answers must be taken before add() changes the runs. esc concerns the character
            // now read, last_esc the one before it, which matters when that one was the '=' of
            // "=>".
            bool esc = work.next_escaped();
            bool last_esc = work.last_escaped();
            char narrow = 0;
            if (n == 2 && !esc)
                for (const WideForm &w : wide_forms)
                    if (ch == w.wide)
                        narrow = w.narrow;
            // A typed tab becomes a blank, escaped or not, because in finished patterns TAB is
            // reserved for the slot marks.
            if (c == '\t')
                narrow = ' ';
            else if (n == 1)
                narrow = (char)c;
            if (!narrow) {
                work.add(ch);
                prev_raw = this_raw;
                continue;
            }
            work.add(narrow);
            // An escaped character has no structural role, so "\%" does not end the entry and "\<"
            // opens no slot. Its backslash stays in the working copy until resolve_escapes.
            if (esc) {
                prev_raw = this_raw;
                continue;
            }
            // A slot in full-width letters.
            if (narrow == '<' && starts(text, pos, "ｎｐ")) {
                // pos already stands after the '<'. The two wide letters take 4 bytes and the
                // digit 2, and the closing sign may be wide or narrow, so "＜ｎｐ３＞" becomes "<np3>"
                // in the working copy while the raw copies keep the typed bytes.
                for (int d = 0; d < 9; ++d) {
                    std::size_t at = pos + 4;
                    if (!starts(text, at, full_digits[d]))
                        continue;
                    at += 2;
                    std::size_t close = starts(text, at, "＞")          ? 2
                                        : text.compare(at, 1, ">") == 0 ? 1
                                                                        : 0;
                    // Without a closing sign nothing is consumed. The letters are then read as
                    // plain text, and ptn_check_slots later refuses the '<' left before them.
                    if (!close)
                        break;
                    raw += text.substr(pos, at + close - pos);
                    e.raw += text.substr(pos, at + close - pos);
                    work.add('n');
                    work.add('p');
                    work.add((char)('1' + d));
                    work.add('>');
                    pos = at + close;
                    break;
                }
                prev_raw = this_raw;
                continue;
            }
            std::string &w = work.text;
            // Only the first unescaped "=>" separates. Both signs leave the working copy as two
            // bytes, but in the raw copy each may be one or two bytes wide, so the cut starts at
            // prev_raw, where the '=' began.
            if (!in_target && narrow == '>' && w.size() >= 2 && w[w.size() - 2] == '=' &&
                !last_esc) {
                w.erase(w.size() - 2);
                raw.erase(prev_raw);
                in_target = true;
                prev_raw = 0;
                continue;
            }
            // Ends an entry only in the target; in the source an unescaped '%' stays and makes
            // resolve_escapes fail. The 1 returned here means success, although ptn_reason_open
            // has the same value, and ptn_load replaces it with the result of compiling.
            if (in_target && narrow == '%') {
                w.pop_back();
                raw.erase(this_raw);
                return 1;
            }
            prev_raw = this_raw;
        }
        return ptn_reason_unended;
    }
};

// Source bytes: a line break counts 1, one at the very start or end 0.
int source_length(const std::string &raw)
{
    // Blanks are counted, even at the ends. A source made only of blanks passes this test and is
    // refused later, when its normalised form is empty.
    std::size_t a = 0, b = raw.size();
    while (a < b && raw[a] == '\n')
        ++a;
    while (b > a && raw[b - 1] == '\n')
        --b;
    return (int)(b - a);
}

// Line breaks cost nothing here, as they leave no trace in the target's working copy. An empty
// target has length 0 and is accepted.
int target_length(const std::string &raw)
{
    int n = 0;
    for (char c : raw)
        n += c != '\n';
    return n;
}

// Measures the text as typed, before anything is expanded or resolved: a wide '＜' costs 2 bytes
// and a backslash 1, although the finished pattern may be shorter.
int ptn_check_length(const RawEntry &e)
{
    int s = source_length(e.raw_source);
    if (s == 0)
        return ptn_reason_source;
    if (s > ptn_text_limit)
        return ptn_reason_source_long;
    if (target_length(e.raw_target) > ptn_text_limit)
        return ptn_reason_target_long;
    return 0;
}

// Finds the innermost, leftmost group of s (whose groups count_expansions
// has found right): its open and close positions; false when there is none.
bool find_group(const std::string &s, std::size_t *open, std::size_t *close)
{
    std::size_t last_open = 0;
    std::vector<char> esc = escape_marks(s);
    // The first unescaped closing sign must belong to the opening sign seen last. In "a(b[c|d])"
    // the scan stops at ']' (7) with last_open 3, so the alternatives are resolved before the
    // optional part around them.
    for (std::size_t i = 0; i < s.size(); i += char_size(s, i)) {
        char c = s[i];
        if (esc[i])
            continue;
        if (c == '(' || c == '[')
            last_open = i;
        if (c == ')' || c == ']') {
            *open = last_open;
            *close = i;
            return true;
        }
    }
    return false;
}

// The number of patterns the groups of s expand into, held at cap once it
// passes cap; -1 when the groups are wrong (reason 5, as the expansion
// would find).  An optional part gives its inside's count and one more, an
// alternative group the sum of its alternatives', a sequence the product.
long count_expansions(const std::string &s, long cap)
{
    struct Level {
        char kind;
        long sum;   // alternatives ended so far
        long prod;  // the alternative being read
        int bars;
    };
    // Holding every intermediate value at cap keeps the products small: two factors of at most
    // 1001 cannot overflow a long, however many groups follow one another.
    auto held = [cap](long v) { return v > cap ? cap : v; };
    // The bottom level has kind 0, which matches no closing sign or bar. Stray signs are therefore
    // refused before a pop could empty the stack.
    std::vector<Level> stack{{0, 0, 1, 0}};
    std::vector<char> esc = escape_marks(s);
    for (std::size_t i = 0; i < s.size(); i += char_size(s, i)) {
        char c = s[i];
        if ((c != '(' && c != ')' && c != '[' && c != ']' && c != '|') || esc[i])
            continue;
        if (c == '(' || c == '[') {
            stack.push_back({c, 0, 1, 0});
            continue;
        }
        Level &top = stack.back();
        if (c == '|') {
            if (top.kind != '[')
                return -1;
            top.sum = held(top.sum + top.prod);
            top.prod = 1;
            ++top.bars;
            continue;
        }
        // A bracket group needs at least one bar, so "[x]" is an error, as are a bar directly
        // inside parentheses and crossed pairs such as "(a]".
        if ((c == ')' && top.kind != '(') || (c == ']' && (top.kind != '[' || top.bars == 0)))
            return -1;
        // For "(x)[a|b|c]" the first group gives 1 + 1 = 2, the second 2 + 1 = 3, and the bottom
        // product becomes 6. The value is taken before pop_back, which ends the life of top.
        long v = held(c == ')' ? top.prod + 1 : top.sum + top.prod);
        stack.pop_back();
        stack.back().prod = held(stack.back().prod * v);
    }
    // More than one level left means a group was never closed.
    return stack.size() == 1 ? stack[0].prod : -1;
}

// Removes s[a..b] (a group); a blank on both sides leaves one.
std::string without(const std::string &s, std::size_t a, std::size_t b)
{
    // Dropping "(b)" from "a (b) c" leaves "a " and " c"; one of the two blanks goes, giving "a
    // c".
    std::string left = s.substr(0, a), right = s.substr(b + 1);
    if (!left.empty() && left.back() == ' ' && !right.empty() && right[0] == ' ')
        right.erase(0, 1);
    return left + right;
}

// Works in place on a growing list: texts pushed at the end are expanded when the index reaches
// them. Element 0 keeps the optional parts and takes the last alternative of a group, and
// ptn_compile_entry checks the target's slots against it. The groups must have passed
// count_expansions, as nothing is checked here.
int ptn_expand_groups(std::vector<std::string> &sources)
{
    for (std::size_t i = 0; i < sources.size(); ++i) {
        for (;;) {
            std::size_t a = 0, b = 0;
            if (!find_group(sources[i], &a, &b))
                break;
            // Fetched anew in each round, because a push_back may move the strings and leave an
            // older reference dangling. For the same reason s gets its final value before anything
            // is pushed.
            std::string &s = sources[i];
            std::string inner = s.substr(a + 1, b - a - 1);
            if (s[a] == '(') {
                std::string dropped = without(s, a, b);
                s = s.substr(0, a) + inner + s.substr(b + 1);
                sources.push_back(dropped);
                continue;
            }
            std::vector<std::string> alts;
            std::size_t start = 0;
            // Marks computed on the inside alone are right: the opening sign before it is no
            // backslash, so no run reaches in from outside.
            std::vector<char> esc = escape_marks(inner);
            for (std::size_t k = 0; k < inner.size(); k += char_size(inner, k))
                if (inner[k] == '|' && !esc[k]) {
                    alts.push_back(inner.substr(start, k - start));
                    start = k + 1;
                }
            alts.push_back(inner.substr(start));
            std::string head = s.substr(0, a), tail = s.substr(b + 1);
            s = head + alts.back() + tail;  // before the list grows
            for (std::size_t k = 0; k + 1 < alts.size(); ++k)
                sources.push_back(head + alts[k] + tail);
        }
    }
    return 0;
}

// Rewrites the slots as TAB "npN" TAB: 0, or -1 on a wrong slot or '>'.
// *used receives the slot numbers' bits.
int ptn_check_slots(std::string &s, unsigned *used)
{
    // Must run while the backslashes are still there, or an escaped '<' would look like a slot.
    // The result is built aside, so s is unchanged when -1 is returned.
    std::string out;
    *used = 0;
    std::vector<char> esc = escape_marks(s);
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = char_size(s, i);
        char c = s[i];
        if (n == 1 && (c == '<' || c == '>') && !esc[i]) {
            if (c == '>')
                return -1;
            if (s.compare(i, 3, "<np") != 0 || i + 4 >= s.size() || s[i + 3] < '1' ||
                s[i + 3] > '9' || s[i + 4] != '>')
                return -1;
            // Slot N uses bit N, so "<np2>" gives 4. A number that occurs twice in one text is
            // refused.
            unsigned bit = 1u << (s[i + 3] - '0');
            if (*used & bit)
                return -1;
            *used |= bit;
            out += '\t';
            out += "np";
            out += s[i + 3];
            out += '\t';
            i += 5;
            continue;
        }
        out.append(s, i, n);
        i += n;
    }
    s = out;
    return 0;
}

// Resolves the escapes: 0, or -1 on a wrong escape or an unescaped
// special character.
int resolve_escapes(std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = char_size(s, i);
        char c = s[i];
        if (n == 1 && c == '\\') {
            if (i + 1 >= s.size())
                return -1;
            std::size_t m = char_size(s, i + 1);
            std::string next = s.substr(i + 1, m);
            // strchr also finds the terminating zero, so a NUL byte has to be ruled out
            // separately, here and in the test further down.
            bool ok = m == 1 && std::strchr(escapable, next[0]) && next[0] != '\0';
            for (const char *w : escapable_wide)
                ok = ok || next == w;
            if (!ok)
                return -1;
            out += next;
            i += 1 + m;
            continue;
        }
        // Groups and slots have been consumed by now, so a special sign found here was typed
        // without its backslash. Target groups are never expanded, so brackets in a target must be
        // escaped.
        if (n == 1 && std::strchr("()[]|<>#=%", c) && c != '\0')
            return -1;
        out.append(s, i, n);
        i += n;
    }
    s = out;
    return 0;
}

std::string cut_blanks(const std::string &s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ')
        ++a;
    while (b > a && s[b - 1] == ' ')
        --b;
    return s.substr(a, b - a);
}

// Two slots with nothing or one blank between them are refused, since no literal text would show
// where the first ends. Expects normalised text, in which blanks never come in runs.
bool adjacent_slots(const std::string &s)
{
    for (std::size_t i = 0; i + 4 < s.size(); ++i) {
        if (s[i] != '\t' || s.compare(i + 1, 2, "np") != 0 || s[i + 4] != '\t')
            continue;
        // A slot mark is 5 bytes long: TAB, 'n', 'p', the digit, TAB. The step of 4 below plus the
        // loop's own increment passes it.
        std::size_t j = i + 5;
        if (j < s.size() && s[j] == ' ')
            ++j;
        if (j < s.size() && s[j] == '\t')
            return true;
        i += 4;
    }
    return false;
}

// Compiles one entry into its patterns at the end of the list: 0 or a
// reason.  *total counts the patterns of the file so far.
int ptn_compile_entry(RawEntry &e, PatternEntry **tail, int *total)
{
    // Cheap checks come first, and nodes are created only after every expanded source has passed.
    // A refused entry therefore adds nothing to the list, though total may already have grown,
    // which does not matter because loading stops.
    int r = ptn_check_length(e);
    if (r)
        return r;
    // The expansion is counted before it is made.
    long count = count_expansions(e.source.text, ptn_expansion_limit + 1);
    if (count < 0)
        return ptn_reason_source;
    if (count > ptn_expansion_limit)
        return ptn_reason_expansion;
    if (*total + count > ptn_file_pattern_limit)
        return ptn_reason_file_patterns;
    *total += (int)count;
    std::vector<std::string> sources{e.source.text};
    r = ptn_expand_groups(sources);
    if (r)
        return r;
    std::string target = e.target.text;
    unsigned source_slots = 0, target_slots = 0;
    std::vector<std::string> normal;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::string s = sources[i];
        unsigned used = 0;
        if (ptn_check_slots(s, &used) != 0)
            return ptn_reason_source;
        // The target is checked once, against the fullest source. If that has np1 and np2 (bits
        // 6), a target with np3 gives 8 & ~6 = 8 and is refused. Sources that lost an optional
        // slot are still accepted.
        if (i == 0) {
            source_slots = used;
            if (ptn_check_slots(target, &target_slots) != 0 || (target_slots & ~source_slots))
                return ptn_reason_target;
        }
        if (resolve_escapes(s) != 0)
            return ptn_reason_source;
        std::string n = ptn_normalize_text(s);
        if (n.empty() || adjacent_slots(n))
            return ptn_reason_source;
        normal.push_back(n);
        // Done in the first round only: a second pass over the target would meet signs whose
        // backslashes are already gone and refuse them.
        if (i == 0) {
            if (resolve_escapes(target) != 0)
                return ptn_reason_target;
            target = cut_blanks(target);
        }
    }
    for (std::size_t i = 0; i < normal.size(); ++i) {
        // Each node holds its own copy of the target string, whatever target_state says, so
        // free_list can delete the nodes one by one.
        auto *p = new PatternEntry{0, (unsigned char)(i == 0 ? 1 : 2), normal[i], target, nullptr};
        *tail = p;
        // Moves only the local pointer. The caller's tail still points to this entry's first node
        // and is advanced by ptn_load.
        tail = &p->next;
    }
    return 0;
}

void ptn_report_error(const char *path, int reason, int line, const RawEntry *e)
{
    static const char head[] = "パターンファイル %s の書式に誤りがあります。\n %d行目：";
    static const char foot[] =
        "\n 詳細は「翻訳のしかた」-「パターン翻訳について」のヘルプをご覧ください。";
    // The message is formatted twice. The first pass joins head and foot, whose own %s and %d pass
    // through as data, and turns "%%s" into "%s"; the second fills in the path and the line.
    char fmt[ptn_message_size];
    switch (reason) {
    case ptn_reason_general:
        std::snprintf(fmt, sizeof fmt, "パターンファイル %%s の設定でエラーがありました。");
        break;
    case ptn_reason_open:
        std::snprintf(fmt, sizeof fmt, "パターンファイル %%s がオープンできません。");
        break;
    case ptn_reason_memory:
        std::snprintf(fmt, sizeof fmt, "パターンファイル %%s の設定で、領域確保に失敗しました。");
        break;
    case ptn_reason_source_long:
        std::snprintf(fmt, sizeof fmt, "%s原文パターンは511バイト以内にしてください。%s", head,
                      foot);
        break;
    case ptn_reason_target_long:
        std::snprintf(fmt, sizeof fmt, "%s訳文パターンは511バイト以内にしてください。%s", head,
                      foot);
        break;
    case ptn_reason_source:
        std::snprintf(fmt, sizeof fmt, "%s原文パターンの記述に誤りがあります。%s\n", head, foot);
        break;
    case ptn_reason_target:
        std::snprintf(fmt, sizeof fmt, "%s訳文パターンの記述に誤りがあります。%s\n", head, foot);
        break;
    case ptn_reason_expansion:
        std::snprintf(fmt, sizeof fmt,
                      "%sパターンの展開が多過ぎます (the entry's optional parts and alternatives "
                      "would give more than %d patterns; at most %d are allowed).%s\n",
                      head, ptn_expansion_limit, ptn_expansion_limit, foot);
        break;
    case ptn_reason_file_patterns:
        std::snprintf(fmt, sizeof fmt,
                      "%sパターンが多過ぎます (with this entry the file would give more than %d "
                      "patterns; at most %d are allowed).%s\n",
                      head, ptn_file_pattern_limit, ptn_file_pattern_limit, foot);
        break;
    default:
        std::snprintf(fmt, sizeof fmt, "%sパターンの記述に誤りがあります。%s\n", head, foot);
    }
    // Relies on the order of the enum: reasons up to ptn_reason_memory have a format without a
    // line number, and later ones need both arguments.
    if (reason <= ptn_reason_memory)
        std::snprintf(message, sizeof message, fmt, path);
    else
        std::snprintf(message, sizeof message, fmt, path, line);
    // From ptn_reason_source on, the message ends in a line break and the entry's raw text
    // follows. The two length errors have lower numbers and are shown without the entry.
    if (e && reason >= ptn_reason_source) {
        const std::string &raw = e->raw;
        std::size_t a = 0;
        while (a < raw.size() && raw[a] == '\n')
            ++a;
        std::size_t used = std::strlen(message);
        // The terminator goes to used + n, so the count returned must stay below the room passed
        // in.
        std::size_t n = sjis_fit(raw.data() + a, raw.size() - a, sizeof message - used);
        std::memcpy(message + used, raw.data() + a, n);
        message[used + n] = '\0';
    }
}

}  // namespace

void ptn_load(const char *path, int *code, int *flag)
{
    PatternEntry *kept = list_head;
    PatternEntry *fresh = nullptr;
    PatternEntry **tail = &fresh;
    message[0] = '\0';
    *code = 0;
    *flag = 0;
    last_reason = 0;
    last_line = 0;
    int reason = 0;
    RawEntry failing;
    bool have_entry = false;
    // A null path is handled like a file that cannot be opened. Binary mode is why the "\r\n"
    // pairs are joined by hand below; a lone '\r' stays in the text.
    std::FILE *f = path ? std::fopen(path, "rb") : nullptr;
    Reader rd;
    if (!f) {
        reason = ptn_reason_open;
    } else {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            rd.text.append(buf, n);
        std::fclose(f);
        // Text mode: "\r\n" is one line break.
        std::string t;
        t.reserve(rd.text.size());
        for (std::size_t i = 0; i < rd.text.size(); ++i)
            if (!(rd.text[i] == '\r' && i + 1 < rd.text.size() && rd.text[i + 1] == '\n'))
                t += rd.text[i];
        rd.text.swap(t);
        int total = 0;
        // A file with nothing but blank and comment lines never enters the loop. It counts as
        // loaded, so it replaces the patterns in force with none.
        while (rd.skip_to_entry()) {
            RawEntry e;
            reason = rd.read_entry(e);
            if (reason == 1)
                reason = ptn_compile_entry(e, tail, &total);
            if (reason) {
                failing = e;
                have_entry = true;
                break;
            }
            // One entry may have added several nodes, so tail walks to the last link before the
            // next entry is appended.
            while (*tail)
                tail = &(*tail)->next;
            rd.line += e.breaks;
        }
    }
    if (!reason) {
        free_list(kept);
        list_head = fresh;
        return;
    }
    // Patterns from entries before the faulty one are discarded as well; the old list was never
    // touched.
    free_list(fresh);
    list_head = kept;
    last_reason = reason;
    last_line = have_entry ? failing.line : 0;
    *code = reason == ptn_reason_open ? -1 : reason == ptn_reason_memory ? -4 : -3;
    *flag = 1;
    ptn_report_error(path ? path : "", reason, last_line, have_entry ? &failing : nullptr);
}

void ptn_free_all()
{
    free_list(list_head);
    // Needed so that ptn_list() reports no patterns and a second call frees nothing twice.
    list_head = nullptr;
}

const PatternEntry *ptn_list() { return list_head; }

// Empty after a successful load, because ptn_load clears it at the start.
const char *ptn_error_text() { return message; }

int ptn_error_reason() { return last_reason; }

int ptn_error_line() { return last_line; }

int ptn_pattern_punct(const std::string &t, int extra)
{
    struct Ending {
        const char *text;
        int longer_than;  // the text must be longer than this (plus extra)
    };
    // Longer endings stand before their own tails, and the first fit wins: "Really?!" gives 2
    // through "?!", not 1 through "!".
    static const Ending endings[] = {
        {"．．．", 5}, {"－－", 3}, {"！！", 3}, {"？？", 3}, {"！？", 3}, {"？！", 3}, {"、", 1},
        {"。", 1},     {"？", 1},   {"！", 1},   {"：", 1},   {"；", 1},   {"－", 1},   {"...", 2},
        {"--", 1},     {"!!", 1},   {"??", 1},   {"!?", 1},   {"?!", 1},   {",", -1},   {".", 0},
        {"?", 0},      {"!", 0},    {":", 0},    {";", 0},    {"-", 0},
    };
    for (const Ending &e : endings) {
        if (e.longer_than < 0 && extra == 0)
            continue;  // ',' ends sentences only
        // With extra 0 a lone "." counts as punctuation, as 1 > 0. With extra 1 at least one byte
        // must stand before it.
        int need = e.longer_than < 0 ? extra : e.longer_than + extra;
        std::size_t n = std::strlen(e.text);
        if ((int)t.size() > need && t.size() >= n && t.compare(t.size() - n, n, e.text) == 0)
            return (int)n;
    }
    return 0;
}

// "hello,  world." becomes "Hello , world .". ptn_get_source has to shape sentences by the same
// rules, since patterns are compared with them byte for byte.
std::string ptn_normalize_text(const std::string &text)
{
    std::string spaced;
    for (std::size_t k = 0; k < text.size(); k += char_size(text, k))
        if (text[k] == ',')
            spaced += " , ";
        else
            spaced.append(text, k, char_size(text, k));
    std::string s = cut_blanks(spaced);
    int p = ptn_pattern_punct(s, 0);
    // A blank that was already there gives two in a row, which the next loop reduces to one.
    if (p > 0)
        s.insert(s.size() - p, " ");
    std::string out;
    for (char c : s)
        if (!(c == ' ' && !out.empty() && out.back() == ' '))
            out += c;
    // A pattern that begins with a slot starts with a TAB and is left alone.
    if (!out.empty() && std::islower((unsigned char)out[0]))
        out[0] = (char)std::toupper((unsigned char)out[0]);
    return out;
}
