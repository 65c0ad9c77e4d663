// The conjugation-class guesser's rules.  Every check works on whole
// double-byte characters: the last character is the text's last two bytes.
#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "lexicon/entry_templates.h"

// Index into advice_texts, 0 when there is no advice. Both entry points clear it, and guess_verb
// sets it where its guess may be wrong, so read it before the next call.
int conj_advice_code;
const char *const conj_class_names[7] = {"GODAN", "ICHIDAN", "SAHEN", "ZAHEN",
                                         "KAHEN", "SAHEN1",  "SAHEN2"};

namespace {

// The checks count two bytes to a character, so these literals have to be Shift-JIS in the running
// program; in UTF-8 a kana takes three bytes and offsets such as n - 4 would cut through it. The
// closing nullptr ends the search in in_str_list.
const char *const verb_endings[] = {"う", "く", "す", "つ", "ぬ", "む", "る", "ぐ", "ぶ", nullptr};
const char *const kuru_endings[] = {"くる", "来る", nullptr};
const char *const compound_kuru_endings[] = {"出来る", "てくる", "て来る", "で来る", nullptr};
const char *const ichidan_kanji_stems[] = {"出", "得", "似", "見", "着",   "煮",
                                           "居", "射", "寝", "経", nullptr};
// Kana that suggest an ichidan verb when they stand before the final る, as べ does in 食べる.
const char *const ichidan_kana[] = {"い", "き", "し", "ち", "に", "み", "り",   "ぎ",
                                    "じ", "び", "え", "け", "せ", "て", "ね",   "め",
                                    "れ", "げ", "ぜ", "で", "べ", "う", nullptr};
const char *const uninflected_adverbs[] = {"how", "there", "here", "where", "when", nullptr};

// The position is the advice code. Entries 0 and 8 hold no text, so conj_advice_text(8) gives none
// although 8 passes its range check.
const char *const advice_texts[] = {
    nullptr,
    "否定形（～ない）が誤っていたら五段活用を選択してください。",
    "否定形（～ない）が誤っていたら一段活用を選択してください。",
    "否定形（～ない）が誤っていたらザ変活用を選択してください。",
    "否定形（～ない）が誤っていたらサ変活用（愛する型）を\n受身形（～られる）が誤っていたらサ変活用"
    "（熱する型）を選択してください。",
    "否定形（～ない）が誤っていたらサ変活用を選択してください。",
    "否定形（～ない）が誤っていたらカ変活用を選択してください。",
    "否定形（～ない）が誤っていたらサ変活用を\n受身形（～られる）が誤っていたらサ変活用（熱する型）"
    "を選択してください。",
    nullptr,
    "否定形（～ない）が誤っていたら正しい活用型を選択してください。",
};

const char caption_input[] = "入力エラー";
const char caption_setting[] = "項目設定エラー";

bool is_trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }
// Letters, digits, signs, the blank and single-byte katakana.
bool is_printable_single(unsigned char c)
{
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
}

// The casts keep bytes above 0x7F from turning negative: 0x82 and 0xA0 give 0x82A0.
unsigned code_at(const char *p) { return ((unsigned char)p[0] << 8) | (unsigned char)p[1]; }
bool is_kanji(unsigned code)
{
    // The two kanji blocks of Shift-JIS, level 1 and level 2, with the unassigned codes between
    // them left out.
    return (code >= 0x889F && code <= 0x9872) || (code >= 0x989F && code <= 0xEA9E);
}
bool is_non_kanji(unsigned code) { return code < 0x889F; }
bool is_hiragana(unsigned code) { return code >= 0x829F && code <= 0x82F1; }

// The two-byte character of text at byte offset off, as a text.
void char_at(const char *text, int off, char out[3])
{
    out[0] = text[off];
    out[1] = text[off + 1];
    out[2] = 0;
}

void refuse(ConjRefusal *why, const char *caption, const char *text)
{
    // Only the pointer is kept, so the caption must outlive the refusal, as the constants above
    // do. The text is copied and cut to the size of the field.
    why->caption = caption;
    std::snprintf(why->text, sizeof why->text, "%s", text);
}

void refuse_with_word(ConjRefusal *why, const char *format, const char *word)
{
    why->caption = caption_setting;
    // The format must hold exactly one %s, for the word.
    std::snprintf(why->text, sizeof why->text, format, word);
}

// The common checks; 1 and the last character L and the one before it P.
int common_checks(ConjRefusal *why, const char *yakugo, char last[3], char before[3])
{
    int kind = check_dbcs_text(yakugo);
    if (kind < 0) {
        refuse(why, caption_input,
               "訳語に無効な文字がはいっています。ダイアログ右下のリセットをクリックして、もう一度"
               "入力してください。");
        return 0;
    }
    if (kind == 0) {
        refuse(why, caption_input, "訳語は２バイト文字で入力してください。");
        return 0;
    }
    int n = (int)std::strlen(yakugo);
    // Fewer than two characters; an empty text also ends here, since check_dbcs_text gives 1 for
    // it. Past this point the length is even and at least 4, so both offsets below fall on whole
    // characters.
    if (n < 4) {
        refuse(why, caption_setting, "訳語のつづりが変です。");
        return 0;
    }
    char_at(yakugo, n - 2, last);
    char_at(yakugo, n - 4, before);
    return 1;
}

// The character before the last `tail` bytes is a kanji that starts the word
// or follows a non-kanji character.
bool kanji_alone_before(const char *w, int n, int tail)
{
    // With a tail of 4, 愛する has its kanji at offset 0 and passes; in 勉強する the kanji 強 at offset 2
    // follows another kanji, so it fails.
    int at = n - tail - 2;
    if (at < 0 || !is_kanji(code_at(w + at)))
        return false;
    return at == 0 || is_non_kanji(code_at(w + at - 2));
}

const char *guess_verb(ConjRefusal *why, const char *w, const char *last, const char *before)
{
    int n = (int)std::strlen(w);
    if (!in_str_list(last, verb_endings)) {
        refuse_with_word(
            why, "「%s」は動詞の終止形（語の最後がウ段、かつ文語体でない）ではありません。", w);
        return nullptr;
    }
    if (std::strcmp(last, "る") != 0)
        return "GODAN";
    // 来る, てくる and the like are sure. Another word in くる, such as つくる, is also guessed as KAHEN,
    // but with advice to choose godan if the negative looks wrong. This has to precede the test
    // for a single kanji, which would take 来る for godan.
    if (n >= 4 && in_str_list(w + n - 4, kuru_endings)) {
        if (in_str_list(w, kuru_endings) ||
            (n >= 6 && in_str_list(w + n - 6, compound_kuru_endings)))
            return std::strcmp(w, "出来る") == 0 ? "ICHIDAN" : "KAHEN";
        conj_advice_code = 1;
        return "KAHEN";
    }
    // One kanji and る: 見る is in the list and is ichidan, while 走る is not and becomes godan with
    // advice 2.
    if (n == 4 && is_kanji(code_at(before))) {
        if (in_str_list(before, ichidan_kanji_stems))
            return "ICHIDAN";
        conj_advice_code = 2;
        return "GODAN";
    }
    // ビ is katakana and missing from ichidan_kana, so カビる needs its own test; うる would match
    // there, but with advice attached.
    if (std::strcmp(w, "カビる") == 0 || std::strcmp(w, "うる") == 0)
        return "ICHIDAN";
    if (in_str_list(before, ichidan_kana)) {
        conj_advice_code = 1;
        return "ICHIDAN";
    }
    // ends_with gives 0 for a match. A lone kanji before ずる, as in 論ずる, makes the verb ZAHEN; the
    // rest are godan.
    if (n >= 4 && ends_with(w, "ずる", 4) == 0) {
        if (kanji_alone_before(w, n, 4)) {
            conj_advice_code = 1;
            return "ZAHEN";
        }
        return "GODAN";
    }
    if (n >= 4 && ends_with(w, "する", 4) == 0) {
        if (kanji_alone_before(w, n, 4)) {
            if (std::strcmp(w, "揺する") == 0)
                return "GODAN";
            if (std::strcmp(w, "愛する") == 0)
                return "SAHEN1";
            if (std::strcmp(w, "熱する") == 0)
                return "SAHEN2";
            // Whether such a verb goes like 愛する or like 熱する can't be told from its spelling, so
            // SAHEN1 is only a guess, and the advice covers the other choices.
            conj_advice_code = 7;
            return "SAHEN1";
        }
        // Anything but hiragana in the word points to a noun with する, as in 勉強する. A word all in
        // hiragana, such as こする, is guessed as godan with advice 5.
        for (int i = 0; i < n; i += 2)
            if (!is_hiragana(code_at(w + i)))
                return "SAHEN";
        conj_advice_code = 5;
        return "GODAN";
    }
    // What is left ends in る after some other character, as in 分かる; godan is the default, with the
    // general advice.
    conj_advice_code = 9;
    return "GODAN";
}

}  // namespace

// Gives 1 for text wholly of double-byte characters or empty, 0 at the first printable single
// byte, and -1 for a bad byte. It stops at the first single byte, so what follows a 0 has not been
// checked.
int check_dbcs_text(const char *text)
{
    const unsigned char *p = (const unsigned char *)text;
    while (*p) {
        if (is_sjis_lead(*p)) {
            // A lead byte at the very end is caught here too, since the closing zero is no trail
            // byte; the step of two therefore never passes the end.
            if (!is_trail(p[1]))
                return -1;
            p += 2;
            continue;
        }
        if (!is_printable_single(*p))
            return -1;
        return 0;
    }
    return 1;
}

int in_str_list(const char *text, const char *const *list)
{
    for (; *list; ++list)
        if (std::strcmp(text, *list) == 0)
            return 1;
    return 0;
}

// Gives 0 for a match, as strcmp does, and 1 otherwise, also when either text is shorter than n
// bytes. It compares bytes without looking for character borders, which the callers ensure by
// passing text of double-byte characters only.
int ends_with(const char *text, const char *suffix, int n)
{
    int a = (int)std::strlen(text), b = (int)std::strlen(suffix);
    if (a < n || b < n)
        return 1;
    return std::memcmp(text + a - n, suffix + b - n, n) == 0 ? 0 : 1;
}

// Writes out only for a verb; an accepted adjective returns 1 and leaves it untouched. An unknown
// jpos returns 0 with an empty refusal text, while a word that fails a check returns 0 with a
// message.
int conj_class_rules(const char *yakugo, char *out, const char *jpos, ConjRefusal *why)
{
    conj_advice_code = 0;
    why->caption = "";
    why->text[0] = 0;
    bool verb = std::strcmp(jpos, "DOSHI") == 0;
    bool keiyoushi = std::strcmp(jpos, "KEIYOUSHI") == 0;
    bool keiyoudoshi = std::strcmp(jpos, "KEIYOUDOSHI") == 0;
    if (!verb && !keiyoushi && !keiyoudoshi)
        return 0;
    char last[3], before[3];
    if (!common_checks(why, yakugo, last, before))
        return 0;
    if (keiyoushi) {
        if (std::strcmp(last, "い") == 0)
            return 1;
        refuse_with_word(why, "「%s」は形容詞の終止形（語の最後が「い」）ではありません。", yakugo);
        return 0;
    }
    if (keiyoudoshi) {
        if (std::strcmp(last, "だ") == 0)
            return 1;
        refuse_with_word(why, "「%s」は形容動詞の終止形（語の最後が「だ」）ではありません。",
                         yakugo);
        return 0;
    }
    const char *cls = guess_verb(why, yakugo, last, before);
    if (!cls)
        return 0;
    // out must have room for conj_class_size bytes.
    std::snprintf(out, conj_class_size, "%s", cls);
    return 1;
}

int jpos_rules(const char *yakugo, char *out, ConjRefusal *why)
{
    conj_advice_code = 0;
    why->caption = "";
    why->text[0] = 0;
    out[0] = 0;
    char last[3], before[3];
    if (!common_checks(why, yakugo, last, before))
        return 0;
    // No ending belongs to two of the groups, so the order of the tests does not matter. The names
    // given are the ones conj_class_rules takes as jpos.
    const char *pos = std::strcmp(last, "い") == 0      ? "KEIYOUSHI"
                      : std::strcmp(last, "だ") == 0    ? "KEIYOUDOSHI"
                      : in_str_list(last, verb_endings) ? "DOSHI"
                                                        : nullptr;
    if (!pos) {
        refuse(why, caption_setting,
               "訳語には形容詞、形容動詞、動詞の終止形(文語体をのぞく)をいれてください。");
        return 0;
    }
    std::snprintf(out, jpos_name_size, "%s", pos);
    return 1;
}

const char *conj_advice_text(int code)
{
    if (code < 1 || code > 9)
        return nullptr;
    return advice_texts[code];
}

int is_uninflected_adverb(const char *headword)
{
    return in_str_list(headword, uninflected_adverbs);
}
