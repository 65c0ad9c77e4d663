/*
 * Swaps the source text in a request record for the engine's reading before a translation, and
 * puts the stored source back afterwards. hold_request fills a SentenceHold with the original text
 * and the reading; the same object must reach restore_result after the translation, since its
 * active field decides whether anything is undone. Both change the record through rebuild, which
 * makes a whole new record and copies it over the old one.
 */
#include "app/text_hold.h"

#include <cstring>
#include <vector>

#include "app/sentence_store.h"
#include "core/bytes.h"
#include "engine/request.h"

namespace {

// The record rebuilt from its items with new texts for genbun and (when
// given) yakubun; drop_words leaves out the word records.
int rebuild(unsigned char *record, int capacity, const std::string &genbun,
            const std::string *yakubun, bool drop_words)
{
    int total = tagrecord_total(record);
    if (total < 4 || total > capacity)
        return -1;
    // The new record grows in a buffer of its own, so a return of -1 leaves the caller's record as
    // it was.
    std::vector<unsigned char> out(static_cast<size_t>(capacity));
    tagrecord_init(out.data());
    for (int pos = 2; pos + 3 <= total - 2;) {
        int len = get_be16(record + pos);
        if (len < 3 || pos + len > total - 2)
            return -1;
        int tag = record[pos + 2];
        const std::string *text = tag == tag_genbun    ? &genbun
                                  : tag == tag_yakubun ? yakubun
                                                       : nullptr;
        // r stays 1 for a word record that is left out, so skipping it passes the test below. A
        // null yakubun makes text null, and that item is then copied as it stands.
        int r = 1;
        if (text)
            r = tagrecord_append(out.data(), capacity, tag,
                                 reinterpret_cast<const unsigned char *>(text->c_str()),
                                 static_cast<int>(text->size()) + 1);
        else if (!(drop_words && (tag == tag_gkeitai || tag == tag_ykeitai)))
            r = tagrecord_append(out.data(), capacity, tag, record + pos + 3, len - 3);
        if (r < 0)
            return -1;
        pos += len;
    }
    std::memcpy(record, out.data(), static_cast<size_t>(tagrecord_total(out.data())));
    return 1;
}

// The text of an item (its NUL, or its end, ends it); "" without the item.
std::string item_text(const unsigned char *record, int tag)
{
    int len = 0;
    const unsigned char *item = tagrecord_find(record, tag, &len);
    if (!item || len <= 3)
        return "";
    const char *text = reinterpret_cast<const char *>(item + 3);
    return std::string(text, strnlen(text, static_cast<size_t>(len - 3)));
}

}  // namespace

int hold_request(unsigned char *record, int capacity, SentenceHold &hold)
{
    // Cleared first, because one hold may serve sentence after sentence and restore_result does
    // nothing while this is 0.
    hold.active = 0;
    int len = 0;
    if (tagrecord_find(record, tag_hint_g, &len) || tagrecord_find(record, tag_hint_m, &len))
        return 0;
    hold.source = item_text(record, tag_genbun);
    if (edge_text_in_sjis(hold.source, hold.text) != 1 || hold.text.sjis == hold.source)
        return 0;
    if (rebuild(record, capacity, hold.text.sjis, nullptr, false) != 1)
        return -1;
    hold.active = 1;
    return 1;
}

int restore_result(unsigned char *record, int capacity, const SentenceHold &hold)
{
    if (!hold.active)
        return 1;
    int len = 0;
    std::string yakubun;
    bool has_yakubun = tagrecord_find(record, tag_yakubun, &len) != nullptr;
    if (has_yakubun)
        yakubun = edge_text_out_sjis(item_text(record, tag_yakubun), hold.text);
    return rebuild(record, capacity, hold.source, has_yakubun ? &yakubun : nullptr, true);
}
