#include "analysis/name_kana.h"

#include <cstring>

namespace {

// The kana of a consonant row before a, i, u, e, o, and alone.
struct Row {
    const char *spelling;  // the consonant group as written
    const char *kana[6];   // a i u e o, alone
};

// Longer groups first: the first whose spelling starts the rest wins.
const Row rows[] = {
    {"sch", {"シャ", "シ", "シュ", "シェ", "ショ", "シュ"}},
    {"tch", {"チャ", "チ", "チュ", "チェ", "チョ", "ッチ"}},
    {"sh", {"シャ", "シ", "シュ", "シェ", "ショ", "シュ"}},
    {"wr", {"ラ", "リ", "ル", "レ", "ロ", "ル"}},
    {"ch", {"チャ", "チ", "チュ", "チェ", "チョ", "チ"}},
    {"th", {"サ", "シ", "ス", "セ", "ソ", "ス"}},
    {"ph", {"ファ", "フィ", "フ", "フェ", "フォ", "フ"}},
    {"wh", {"ワ", "ウィ", "ウ", "ウェ", "ウォ", "ウ"}},
    {"ck", {"カ", "キ", "ク", "ケ", "コ", "ック"}},
    {"qu", {"クア", "クイ", "ク", "クエ", "クオ", "ク"}},
    {"ng", {"ンガ", "ンギ", "ング", "ンゲ", "ンゴ", "ング"}},
    {"k", {"カ", "キ", "ク", "ケ", "コ", "ク"}},
    {"g", {"ガ", "ギ", "グ", "ゲ", "ゴ", "グ"}},
    {"s", {"サ", "シ", "ス", "セ", "ソ", "ス"}},
    {"z", {"ザ", "ジ", "ズ", "ゼ", "ゾ", "ズ"}},
    {"t", {"タ", "ティ", "トゥ", "テ", "ト", "ト"}},
    {"d", {"ダ", "ディ", "ドゥ", "デ", "ド", "ド"}},
    {"n", {"ナ", "ニ", "ヌ", "ネ", "ノ", "ン"}},
    {"h", {"ハ", "ヒ", "フ", "ヘ", "ホ", ""}},
    {"b", {"バ", "ビ", "ブ", "ベ", "ボ", "ブ"}},
    {"p", {"パ", "ピ", "プ", "ペ", "ポ", "プ"}},
    {"m", {"マ", "ミ", "ム", "メ", "モ", "ム"}},
    {"y", {"ヤ", "イ", "ユ", "イエ", "ヨ", "イ"}},
    {"r", {"ラ", "リ", "ル", "レ", "ロ", "ル"}},
    {"l", {"ラ", "リ", "ル", "レ", "ロ", "ル"}},
    {"w", {"ワ", "ウィ", "ウ", "ウェ", "ウォ", "ウ"}},
    {"f", {"ファ", "フィ", "フ", "フェ", "フォ", "フ"}},
    {"v", {"バ", "ビ", "ブ", "ベ", "ボ", "ブ"}},
    {"j", {"ジャ", "ジ", "ジュ", "ジェ", "ジョ", "ジ"}},
    {"x", {"クサ", "クシ", "クス", "クセ", "クソ", "クス"}},
};

const Row *row_of(const char *spelling)
{
    for (const Row &r : rows)
        if (std::strcmp(r.spelling, spelling) == 0)
            return &r;
    return nullptr;
}

// Vowel groups: the vowel column their first kana takes (0 a ... 4 o) and
// what follows it.
struct Vowel {
    const char *spelling;
    int column;
    const char *tail;
};

const Vowel vowels[] = {
    {"igh", 0, "イ"}, {"ew", 2, "ー"}, {"ee", 1, "ー"}, {"ea", 1, "ー"}, {"ie", 1, "ー"},
    {"oo", 2, "ー"},  {"ou", 0, "ウ"}, {"ow", 0, "ウ"}, {"au", 4, "ー"}, {"aw", 4, "ー"},
    {"oa", 4, "ー"},  {"oe", 4, "ー"}, {"ai", 3, "イ"}, {"ay", 3, "イ"}, {"ei", 3, "イ"},
    {"ey", 3, "イ"},  {"oi", 4, "イ"}, {"oy", 4, "イ"}, {"a", 0, ""},    {"e", 3, ""},
    {"i", 1, ""},     {"o", 4, ""},    {"u", 0, ""},    {"y", 1, ""},
};

// The kana of a vowel standing alone (no consonant before it).
const char *const bare[5] = {"ア", "イ", "ウ", "エ", "オ"};

bool is_vowel(char c) { return std::strchr("aeiouy", c) != nullptr && c != 0; }

bool starts(const char *s, const char *prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

struct Out {
    char *at;
    int room;
    bool ok = true;
    void put(const char *s)
    {
        int n = static_cast<int>(std::strlen(s));
        if (n >= room) {
            ok = false;
            return;
        }
        std::memcpy(at, s, n);
        at += n;
        room -= n;
        *at = 0;
    }
};

}  // namespace

int name_is_capitalised(const char *word)
{
    int n = static_cast<int>(std::strlen(word));
    if (n < 2 || n > 30 || word[0] < 'A' || word[0] > 'Z')
        return 0;
    for (int i = 1; i < n; ++i)
        if (word[i] < 'a' || word[i] > 'z')
            return 0;
    return 1;
}

int name_to_katakana(const char *word, char *out, int size)
{
    if (!name_is_capitalised(word) || size < 1)
        return -1;
    char w[32];
    int n = static_cast<int>(std::strlen(word));
    for (int i = 0; i <= n; ++i)
        w[i] = i == 0 ? static_cast<char>(word[0] - 'A' + 'a') : word[i];
    // A final e after a vowel and one consonant is silent and makes the
    // vowel long (Mike, Jones): drop it and mark the vowel.
    int long_vowel = -1;
    if (n >= 3 && w[n - 1] == 'e' && !is_vowel(w[n - 2]) && is_vowel(w[n - 3]) &&
        (n < 4 || !is_vowel(w[n - 4]))) {
        long_vowel = n - 3;
        w[--n] = 0;
    } else if (n >= 4 && w[n - 1] == 's' && w[n - 2] == 'e' && !is_vowel(w[n - 3]) &&
               is_vowel(w[n - 4]) && (n < 5 || !is_vowel(w[n - 5]))) {
        long_vowel = n - 4;  // Jones: jon + s
        w[n - 2] = 's';
        w[--n] = 0;
    }
    out[0] = 0;
    Out o{out, size};
    int i = 0;
    while (i < n && o.ok) {
        const char *s = w + i;
        // consonant group
        const Row *row = nullptr;
        if (!is_vowel(*s) || (*s == 'y' && i == 0 && is_vowel(s[1]))) {
            for (const Row &r : rows)
                if (starts(s, r.spelling)) {
                    row = &r;
                    break;
                }
            if (!row)  // c: s before e, i, y; else k
                row = row_of(*s == 'c' && s[1] && std::strchr("eiy", s[1]) ? "s" : "k");
        }
        int clen = row ? (row->spelling[0] == *s && starts(s, row->spelling)
                              ? static_cast<int>(std::strlen(row->spelling))
                              : 1)
                       : 0;
        // gh before t or at the end says nothing (Wright, Hugh)
        if (starts(s, "gh") && (s[2] == 't' || s[2] == 0)) {
            i += 2;
            continue;
        }
        // a doubled stop: ッ before the next syllable or at the end (Scott)
        if (row && clen == 1 && s[1] == s[0]) {
            if (std::strchr("tpkcgdb", s[0]) && i > 0 && (s[2] == 0 || is_vowel(s[2])))
                o.put("ッ");
            i += 1;
            continue;
        }
        // m before b or p: ン (Thompson, Campbell)
        if (*s == 'm' && (s[1] == 'b' || s[1] == 'p')) {
            o.put("ン");
            i += 1;
            continue;
        }
        const char *v = s + clen;
        const Vowel *vw = nullptr;
        if (is_vowel(*v))
            for (const Vowel &x : vowels)
                if (starts(v, x.spelling)) {
                    vw = &x;
                    break;
                }
        if (!vw) {
            if (row)
                o.put(row->kana[5]);
            i += clen;
            continue;
        }
        int vlen = static_cast<int>(std::strlen(vw->spelling));
        int col = vw->column;
        const char *tail = vw->tail;
        int at = static_cast<int>(v - w);
        if (at == long_vowel && vlen == 1) {
            // a e i o u as in Kate, Pete, Mike, Jones, Duke
            static const char *const long_tail[5] = {"イ", "ー", "イ", "ー", "ー"};
            static const int long_col[5] = {3, 1, 0, 4, 2};
            int c0 = *v == 'a' ? 0 : *v == 'e' ? 1 : *v == 'i' ? 2 : *v == 'o' ? 3 : 4;
            col = long_col[c0];
            tail = long_tail[c0];
        }
        // a vowel before r that no vowel follows: long (Parker パーカー)
        const char *after = v + vlen;
        bool r_colour = *after == 'r' && !is_vowel(after[1]) && after[1] != 'r' && vlen == 1;
        if (r_colour) {
            if (*v != 'o' || after[1] == 0)  // Taylor テイラー, but Morgan モー
                col = 0;
            tail = "ー";
        }
        // al before k or l: オー (Walker ウォーカー, Hall ホール)
        bool al = *v == 'a' && vlen == 1 && after[0] == 'l' && (after[1] == 'k' || after[1] == 'l');
        if (al) {
            col = 4;
            tail = "ー";
        }
        // final y after a consonant: イー (Mary, Kelly)
        if (*v == 'y' && after[0] == 0 && row)
            tail = "ー";
        o.put(row ? row->kana[col] : bare[col]);
        o.put(tail);
        i = static_cast<int>(after - w) + (r_colour || (al && after[1] == 'k') ? 1 : 0);
    }
    return o.ok ? 1 : -1;
}
