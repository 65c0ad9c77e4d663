/*
 * Translates a sentence by pattern instead of passing it whole to the engine. ptn_translate
 * normalises the record's source text, takes the first pattern that matches, cuts the slot texts
 * out of the original sentence, has each translated on its own through translate_request and fills
 * them into the target, then rewrites the record. The slots and the punctuation tail are
 * module-wide and are overwritten by the next match, so only one translation can be under way at a
 * time. The rest switches pattern use on or off for the current sentence, from a dialog.
 */
#include "app/pattern_translate.h"

#include <cstring>
#include <vector>

#include "app/pattern_file.h"
#include "app/sentence_cache.h"
#include "app/sentence_store.h"
#include "app/shell.h"
#include "core/bytes.h"
#include "engine/request.h"

namespace {

// The text pointers lead into ptn_translate's static copy of the sentence. They are not owned, and
// the length must be used because no terminator stands at a slot's end.
PatternSlot slots[ptn_slot_count + 1];  // 1..9
std::string tail;                       // the punctuation tail
bool have_tail = false;

// Appended to a slot's text on the first attempt. marker_good must then appear in the translation
// and marker_aux must not, or the slot is translated again without this text.
const char marker_text[] = " _quelm_aux_ _quelm_iverb_ .";
const char marker_good[] = "_quelm_iverb_する。";
const char marker_aux[] = "_quelm_aux_";
constexpr int yakubun_limit = 511;

// Each begins with a blank because ptn_get_source puts one before the final punctuation.
const char *const allowed_tails[] = {" ．．．", " －－", " ！！", " ？？", " ！？", " ？！", " 、",
                                     " 。",     " ？",   " ！",   " ：",   " ；",   " －",   " ...",
                                     " --",     " !!",   " ??",   " !?",   " ?!",   " ,",    " .",
                                     " ?",      " !",    " :",    " ;",    " -"};

std::size_t char_size(const std::string &s, std::size_t i)
{
    return is_sjis_lead((unsigned char)s[i]) && i + 1 < s.size() ? 2 : 1;
}

bool allowed_tail(const std::string &rest)
{
    if (rest.empty())
        return true;
    for (const char *t : allowed_tails)
        if (rest == t)
            return true;
    return false;
}

// The pattern as pieces: literal text, or a slot number (text empty).
struct Piece {
    std::string text;
    int slot;
};

std::vector<Piece> pieces_of(const std::string &p)
{
    std::vector<Piece> out;
    std::size_t i = 0;
    while (i < p.size()) {
        if (p[i] == '\t' && i + 4 < p.size() && p.compare(i + 1, 2, "np") == 0 &&
            p[i + 4] == '\t') {
            out.push_back({"", p[i + 3] - '0'});
            i += 5;
            continue;
        }
        std::size_t j = p.find('\t', i);
        if (j == std::string::npos)
            j = p.size();
        out.push_back({p.substr(i, j - i), 0});
        i = j;
    }
    return out;
}

bool is_blank_at(const std::string &s, std::size_t i)
{
    return s[i] == ' ' || s[i] == '\t' || s.compare(i, 2, "　") == 0;
}

// Positions of the non-blank characters of s.
std::vector<std::size_t> solid_positions(const std::string &s)
{
    // The normalised sentence differs from the original only in its blanks and the case of its
    // first letter. The k-th non-blank character is therefore the same one in both, and this list
    // turns such a count into a byte position in the original.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); i += char_size(s, i))
        if (!is_blank_at(s, i))
            out.push_back(i);
    return out;
}

// How many non-blank characters of s lie before position end.
std::size_t solid_before(const std::string &s, std::size_t end)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < end && i < s.size(); i += char_size(s, i))
        n += !is_blank_at(s, i);
    return n;
}

// Cuts the slot texts of the matched pattern out of genbun.
void ptn_split_slots(const std::string &pattern, const std::string &sentence,
                     const std::string &genbun, const char *genbun_text, const std::string &target)
{
    // Cleared before any return, so a failed search leaves no slot of an earlier sentence in use.
    // The request buffers are not cleared, which is why readers test length first.
    for (PatternSlot &s : slots) {
        s.text = nullptr;
        s.length = 0;
        s.used = 0;
    }
    have_tail = false;
    tail.clear();
    std::vector<Piece> ps = pieces_of(pattern);
    std::vector<std::size_t> solid = solid_positions(genbun);
    // Both are positions in the normalised sentence, not in genbun.
    std::size_t pos = 0, matched_end = 0;
    for (std::size_t k = 0; k < ps.size(); ++k) {
        if (!ps[k].slot) {
            std::size_t at = sentence.find(ps[k].text, pos);
            if (at == std::string::npos)
                return;
            pos = at + ps[k].text.size();
            matched_end = pos;
            continue;
        }
        std::size_t start = pos, end;
        if (k + 1 >= ps.size()) {
            int p = ptn_pattern_punct(sentence, 1);
            end = sentence.size() - (std::size_t)p;
        } else if (k + 2 >= ps.size()) {
            // A slot before the last literal: that literal is looked for at the very end, then
            // before each allowed tail, and only then from the left. The size tests keep the
            // subtractions from wrapping and the slot's end from falling before its start.
            const std::string &piece = ps[k + 1].text;
            std::string rest;
            end = std::string::npos;
            if (sentence.size() >= piece.size() + start &&
                sentence.compare(sentence.size() - piece.size(), piece.size(), piece) == 0)
                end = sentence.size() - piece.size();
            for (const char *t : allowed_tails) {
                std::size_t tl = std::strlen(t);
                if (end == std::string::npos && sentence.size() >= piece.size() + tl + start &&
                    sentence.compare(sentence.size() - tl, tl, t) == 0 &&
                    sentence.compare(sentence.size() - tl - piece.size(), piece.size(), piece) == 0)
                    end = sentence.size() - tl - piece.size();
            }
            if (end == std::string::npos)
                end = sentence.find(piece, start);
        } else {
            // Between two literals the slot ends at the nearest occurrence of the next one.
            end = sentence.find(ps[k + 1].text, start);
        }
        if (end == std::string::npos || end < start)
            end = start;
        pos = end;
        matched_end = end;
        // The same stretch of genbun: its non-blank characters by count.
        std::size_t a = solid_before(sentence, start), b = solid_before(sentence, end);
        PatternSlot &s = slots[ps[k].slot];
        if (b > a && b <= solid.size()) {
            std::size_t from = solid[a];
            std::size_t last = solid[b - 1];
            std::size_t to = last + char_size(genbun, last);
            s.text = genbun_text + from;
            s.length = (int)(to - from);
        }
        char mark[6] = {'\t', 'n', 'p', (char)('0' + ps[k].slot), '\t', 0};
        // Slots that the target does not mention are never sent to the engine.
        s.used = target.find(mark) != std::string::npos;
    }
    // What follows the last matched part, blanks skipped.
    std::size_t n = solid_before(sentence, matched_end);
    // The tail comes from the original text. In the example 8 non-blanks are matched, and the
    // ninth, at byte 10, gives ".".
    if (n < solid.size()) {
        tail = genbun.substr(solid[n]);
        have_tail = true;
    }
}

// An item is a 3-byte header, included in len, and then its text. strnlen bounds the read when the
// terminator is missing. When the item is absent, out keeps its old value.
int item_text(const unsigned char *record, int tag, std::string &out)
{
    int len = 0;
    const unsigned char *item = tagrecord_find(record, tag, &len);
    if (!item || len < 3)
        return 0;
    const char *t = (const char *)item + 3;
    out.assign(t, strnlen(t, (std::size_t)len - 3));
    return 1;
}

void slot_request(PatternSlot &s, bool first)
{
    // Request and answer share this buffer: the engine's result is read back from s.request. The
    // slot must have text, which ptn_translate_slots makes sure of.
    unsigned char *rec = s.request;
    tagrecord_init(rec);
    std::string text(s.text, (std::size_t)s.length);
    if (first)
        text += marker_text;
    tagrecord_append(rec, ptn_request_size, TAG_GENBUN, (const unsigned char *)text.c_str(),
                     (int)text.size() + 1);
    if (first) {
        unsigned char hint[7] = {0, 0, 0, 0, 0, 0, 3};
        // The length of the slot's own text without the marker, high byte first: 300 is stored as
        // 1 and 44.
        hint[4] = (unsigned char)(s.length >> 8);
        hint[5] = (unsigned char)s.length;
        tagrecord_append(rec, ptn_request_size, 102, hint, sizeof hint);
    }
    translate_request(rec, ptn_request_size);
}

bool ptn_check_slot_result(const PatternSlot &s)
{
    std::string y;
    return item_text(s.request, TAG_YAKUBUN, y) && y.find(marker_good) != std::string::npos &&
           y.find(marker_aux) == std::string::npos;
}

void ptn_translate_slots()
{
    for (int n = 1; n <= ptn_slot_count; ++n) {
        PatternSlot &s = slots[n];
        if (!s.used || s.length <= 0)
            continue;
        slot_request(s, true);
        // The second attempt sends the bare text, and its result is used without a further check.
        if (!ptn_check_slot_result(s))
            slot_request(s, false);
    }
}

bool ptn_fill_template(const std::string &target, std::string &out)
{
    out.clear();
    for (const Piece &p : pieces_of(target)) {
        if (!p.slot) {
            out += p.text;
            continue;
        }
        const PatternSlot &s = slots[p.slot];
        std::string y;
        // An empty slot adds nothing. The length test also prevents reading a translation left in
        // the buffer by an earlier sentence.
        if (s.length > 0 && item_text(s.request, TAG_YAKUBUN, y))
            out += ptn_trim_slot_text(y);
    }
    out += ptn_final_punct(have_tail ? tail.c_str() : nullptr);
    // When the text is too long, out still holds all of it and only the result says so.
    return (int)out.size() <= yakubun_limit;
}

int ptn_build_result(unsigned char *record, int capacity, const std::string &target)
{
    std::uint32_t flags = 0x20;
    for (int n = 1; n <= ptn_slot_count; ++n) {
        const PatternSlot &s = slots[n];
        if (!s.used || s.length <= 0)
            continue;
        int len = 0;
        const unsigned char *f = tagrecord_find(s.request, TAG_TRFLAG, &len);
        // Flags need 4 bytes after the header, hence 7. A missing or short item is treated as
        // having bit 0x01, and slots with that bit pass none of their flags on.
        std::uint32_t sf = f && len >= 7 ? get_be32(f + 3) : 0x01;
        if (!(sf & 0x01))
            flags |= sf;
    }
    std::string text;
    bool fits = ptn_fill_template(target, text);
    if (!fits)
        flags |= 0x01;
    std::string genbun;
    item_text(record, TAG_GENBUN, genbun);
    int slen = 0;
    const unsigned char *st = tagrecord_find(record, TAG_STATUS, &slen);
    unsigned char status[16] = {0};
    // The old status is carried over, cut to 16 bytes; without one, 6 zero bytes are written.
    int status_payload = st ? slen - 3 : 6;
    if (status_payload > (int)sizeof status)
        status_payload = sizeof status;
    if (st)
        std::memcpy(status, st + 3, (std::size_t)status_payload);
    // Built aside because the source and status are taken from the record that is being replaced.
    // If an append fails, the record keeps its old contents.
    std::vector<unsigned char> out((std::size_t)capacity);
    unsigned char *rec = out.data();
    tagrecord_init(rec);
    unsigned char trflag[8] = {0};
    put_be32(flags, trflag);
    bool ok = tagrecord_append(rec, capacity, TAG_STATUS, status, status_payload) == 1 &&
              tagrecord_append(rec, capacity, TAG_TRFLAG, trflag, TRFLAG_ITEM_LEN - 3) == 1 &&
              tagrecord_append(rec, capacity, TAG_GENBUN, (const unsigned char *)genbun.c_str(),
                               (int)genbun.size() + 1) == 1;
    if (fits) {
        ok = ok && tagrecord_append(rec, capacity, TAG_YAKUBUN, (const unsigned char *)text.c_str(),
                                    (int)text.size() + 1) == 1;
    } else {
        // A text over the limit is not cut short: this item takes the place of the translation,
        // and flag 0x01 is set above.
        const unsigned char over[3] = {0, 0, 255};
        ok = ok && tagrecord_append(rec, capacity, TAG_YAKUBUN_OVERFLOW, over, 3) == 1;
    }
    if (ok)
        std::memcpy(record, rec, (std::size_t)tagrecord_total(rec));
    return 1;
}

}  // namespace

std::string ptn_get_source(const char *genbun)
{
    std::string s = genbun ? genbun : "";
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += char_size(s, i))
        if (s.compare(i, 2, "　") == 0)
            out += ' ';
        else
            out.append(s, i, char_size(s, i));
    // As a pattern source, but the final punctuation as a sentence's.
    std::string spaced;
    for (char c : out)
        if (c == ',')
            spaced += " , ";
        else
            spaced += c;
    std::size_t a = 0, b = spaced.size();
    while (a < b && spaced[a] == ' ')
        ++a;
    while (b > a && spaced[b - 1] == ' ')
        --b;
    spaced = spaced.substr(a, b - a);
    int p = ptn_pattern_punct(spaced, 1);
    if (p > 0)
        spaced.insert(spaced.size() - (std::size_t)p, " ");
    std::string norm;
    for (char c : spaced)
        if (!(c == ' ' && !norm.empty() && norm.back() == ' '))
            norm += c;
    if (!norm.empty() && norm[0] >= 'a' && norm[0] <= 'z')
        norm[0] = (char)(norm[0] - 'a' + 'A');
    return norm;
}

int ptn_match(const std::string &pattern, const std::string &sentence)
{
    std::vector<Piece> ps = pieces_of(pattern);
    std::size_t pos = 0;
    bool slot_before = false;
    for (std::size_t k = 0; k < ps.size(); ++k) {
        if (ps[k].slot) {
            // A final slot accepts whatever is left, so no tail needs to be checked.
            if (k + 1 == ps.size())
                return 0;
            slot_before = true;
            continue;
        }
        // A literal after a slot may lie anywhere from pos on; any other must stand exactly at
        // pos, which ties a leading literal to the sentence's start. The leftmost occurrence is
        // taken and no later one is tried.
        std::size_t at = sentence.find(ps[k].text, pos);
        if (at == std::string::npos || (!slot_before && at != pos))
            return -1;
        pos = at + ps[k].text.size();
        slot_before = false;
    }
    return allowed_tail(sentence.substr(pos)) ? 0 : -1;
}

const PatternEntry *ptn_find(const std::string &sentence)
{
    // Entries are tried in file order and the first match wins, so a narrow pattern must stand
    // before a broader one.
    for (const PatternEntry *e = ptn_list(); e; e = e->next)
        if (ptn_match(e->source, sentence) == 0)
            return e;
    return nullptr;
}

int ptn_translate(unsigned char *record, int capacity)
{
    // Each -100 means that no pattern applies, and the record is still untouched at that point.
    if (!ptn_list())
        return -100;
    std::string genbun;
    if (!item_text(record, TAG_GENBUN, genbun))
        return -100;
    std::string sentence = ptn_get_source(genbun.c_str());
    if (sentence.empty())
        return -100;
    const PatternEntry *hit = ptn_find(sentence);
    if (!hit)
        return -100;
    // The slot texts point into a copy that lives until the next call.
    static std::string kept;
    kept = genbun;
    // hit belongs to the loader's list, so the pattern file must not be reloaded until the result
    // has been built.
    ptn_split_slots(hit->source, sentence, kept, kept.c_str(), hit->target);
    ptn_translate_slots();
    return ptn_build_result(record, capacity, hit->target);
}

std::string ptn_trim_slot_text(const std::string &text)
{
    std::string t = text;
    // Cuts the marker and all that follows it. Then at most one ending goes, because a slot's text
    // lands in the middle of another sentence: "犬は_quelm_iverb_する。" becomes "犬は" and then "犬".
    std::size_t at = t.find(marker_good);
    if (at != std::string::npos)
        t.erase(at);
    auto ends = [&](const char *s) {
        std::size_t n = std::strlen(s);
        return t.size() >= n && t.compare(t.size() - n, n, s) == 0;
    };
    if (ends("は") || ends("が"))
        t.erase(t.size() - 2);
    else if (ends("は、") || ends("が、"))
        t.erase(t.size() - 4);
    else if (ends("。"))
        t.erase(t.size() - 2);
    return t;
}

const char *ptn_final_punct(const char *t)
{
    if (!t)
        return "";
    struct Form {
        const char *start;
        const char *japanese;  // none: the same text
    };
    static const Form forms[] = {
        {"．．．", nullptr}, {"－－", nullptr}, {"！！", nullptr}, {"？？", nullptr},
        {"！？", nullptr},   {"？！", nullptr}, {"、", nullptr},   {"。", nullptr},
        {"？", nullptr},     {"！", nullptr},   {"：", nullptr},   {"；", nullptr},
        {"－", nullptr},     {"...", "．．．"}, {"--", "－－"},    {"!!", "！！"},
        {"??", "？？"},      {"!?", "！？"},    {"?!", "？！"},    {",", "、"},
        {".", "。"},         {"?", "？"},       {"!", "！"},       {":", "："},
        {";", "；"},         {"-", "－"},
    };
    // Only the start of the tail is compared, so longer forms must come first in the table: "..."
    // gives "．．．" and not "。". Unknown tails give an empty string. The results are literals and
    // need no freeing.
    for (const Form &f : forms)
        if (std::strncmp(t, f.start, std::strlen(f.start)) == 0)
            return f.japanese ? f.japanese : f.start;
    return "";
}

const PatternSlot *ptn_slots() { return slots; }

int set_ptn_use(int use)
{
    if (set_current() != 1)
        return -1;
    std::uint32_t flags = get_sent_flags(current_sentence);
    // The stored flag has the opposite sense: using patterns means that flag_engine_only is
    // cleared.
    flags = use ? flags & ~(std::uint32_t)flag_engine_only : flags | flag_engine_only;
    if (set_sent_flags(current_sentence, flags) != 1 || get_current() != 1)
        return -1;
    // Reached only when every step succeeded; the saved undo state is then no longer offered.
    undo_valid = 0;
    return 1;
}

std::intptr_t ptn_use_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        // Shows the inverse of the stored flag, matching the way set_ptn_use writes it.
        bool use = !(get_sent_flags(current_sentence) & flag_engine_only);
        send_dlg_item_message(d, ptn_use_check, bm_set_check, use ? 1 : 0, 0);
        return 1;
    }
    if (msg != wm_command)
        return 0;
    // The low 16 bits of wp carry the control's id. Help leaves the dialog open, and Cancel closes
    // it without touching the sentence.
    switch ((int)(wp & 0xFFFF)) {
    case id_ok:
        set_ptn_use(is_dlg_button_checked(d, ptn_use_check));
        end_dialog(d, id_ok);
        return 1;
    case id_cancel:
        end_dialog(d, id_cancel);
        return 1;
    case ptn_use_help:
        show_help_context(help_ptn_use);
        return 1;
    }
    return 0;
}

// Returns 1 however the dialog was closed, so the result does not tell whether the setting
// changed.
int show_ptn_use_dialog(WindowHandle owner)
{
    dialog_box(ptn_use_dialog_id, owner, ptn_use_dlg_proc, 0);
    return 1;
}
