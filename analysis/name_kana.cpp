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

// A Japanese name written in Hepburn romaji (Kobayashi, Yumi, Watanabe) is
// read by its syllables, not by English spelling: the syllables of the
// table, ン for n before a consonant or at the end (and m before b, p),
// ッ for a doubled consonant.  Longer spellings first within a length.
struct Syllable {
    const char *romaji;
    const char *kana;
};

const Syllable syllables[] = {
    {"kya", "キャ"}, {"kyu", "キュ"}, {"kyo", "キョ"}, {"gya", "ギャ"}, {"gyu", "ギュ"},
    {"gyo", "ギョ"}, {"sha", "シャ"}, {"shi", "シ"},   {"shu", "シュ"}, {"she", "シェ"},
    {"sho", "ショ"}, {"cha", "チャ"}, {"chi", "チ"},   {"chu", "チュ"}, {"che", "チェ"},
    {"cho", "チョ"}, {"tsu", "ツ"},   {"nya", "ニャ"}, {"nyu", "ニュ"}, {"nyo", "ニョ"},
    {"hya", "ヒャ"}, {"hyu", "ヒュ"}, {"hyo", "ヒョ"}, {"bya", "ビャ"}, {"byu", "ビュ"},
    {"byo", "ビョ"}, {"pya", "ピャ"}, {"pyu", "ピュ"}, {"pyo", "ピョ"}, {"mya", "ミャ"},
    {"myu", "ミュ"}, {"myo", "ミョ"}, {"rya", "リャ"}, {"ryu", "リュ"}, {"ryo", "リョ"},
    {"ka", "カ"},    {"ki", "キ"},    {"ku", "ク"},    {"ke", "ケ"},    {"ko", "コ"},
    {"ga", "ガ"},    {"gi", "ギ"},    {"gu", "グ"},    {"ge", "ゲ"},    {"go", "ゴ"},
    {"sa", "サ"},    {"su", "ス"},    {"se", "セ"},    {"so", "ソ"},    {"za", "ザ"},
    {"zu", "ズ"},    {"ze", "ゼ"},    {"zo", "ゾ"},    {"ja", "ジャ"},  {"ji", "ジ"},
    {"ju", "ジュ"},  {"je", "ジェ"},  {"jo", "ジョ"},  {"ta", "タ"},    {"te", "テ"},
    {"to", "ト"},    {"da", "ダ"},    {"de", "デ"},    {"do", "ド"},    {"na", "ナ"},
    {"ni", "ニ"},    {"nu", "ヌ"},    {"ne", "ネ"},    {"no", "ノ"},    {"ha", "ハ"},
    {"hi", "ヒ"},    {"fu", "フ"},    {"he", "ヘ"},    {"ho", "ホ"},    {"ba", "バ"},
    {"bi", "ビ"},    {"bu", "ブ"},    {"be", "ベ"},    {"bo", "ボ"},    {"pa", "パ"},
    {"pi", "ピ"},    {"pu", "プ"},    {"pe", "ペ"},    {"po", "ポ"},    {"ma", "マ"},
    {"mi", "ミ"},    {"mu", "ム"},    {"me", "メ"},    {"mo", "モ"},    {"ya", "ヤ"},
    {"yu", "ユ"},    {"yo", "ヨ"},    {"ra", "ラ"},    {"ri", "リ"},    {"ru", "ル"},
    {"re", "レ"},    {"ro", "ロ"},    {"wa", "ワ"},    {"a", "ア"},     {"i", "イ"},
    {"u", "ウ"},     {"e", "エ"},     {"o", "オ"},
};

// The katakana of `w` (lower case) read as romaji, or false when some part
// of it is no romaji syllable (l, v, x, si, ti ... mark an English name).
bool romaji_to_katakana(const char *w, Out &o)
{
    int count = 0;
    for (const char *s = w; *s && o.ok;) {
        const Syllable *hit = nullptr;
        for (const Syllable &y : syllables)
            if (starts(s, y.romaji)) {
                hit = &y;
                break;
            }
        if (hit) {
            o.put(hit->kana);
            s += std::strlen(hit->romaji);
            ++count;
        } else if ((*s == 'n' && (s[1] == 0 || !std::strchr("aeiouy", s[1]))) ||
                   (*s == 'm' && s[1] && std::strchr("bp", s[1]))) {
            o.put("ン");
            ++s;
        } else if (s != w && s[1] && std::strchr("kstpgdbjhfz", *s) &&
                   (s[1] == *s || (*s == 't' && s[1] == 'c'))) {
            o.put("ッ");
            ++s;
        } else {
            return false;
        }
    }
    return count >= 2;
}

// Words that read as romaji but are spelt as English names are: a silent
// final e after one consonant in a short word (Mike, Kate, Irene, Jerome),
// the vowel pairs ea, ee, oa (Sean, Lee), a final ese (Taiwanese), a final
// ie (Marie, Jamie), and a short word ending in ue or oe (Sue, Joe).
bool english_spelling(const char *w)
{
    int n = static_cast<int>(std::strlen(w));
    int groups = 0;
    for (int i = 0; i < n; ++i)
        if (is_vowel(w[i]) && (i == 0 || !is_vowel(w[i - 1])))
            ++groups;
    bool silent_e = n >= 3 && w[n - 1] == 'e' && !is_vowel(w[n - 2]) && is_vowel(w[n - 3]) &&
                    (n < 4 || !is_vowel(w[n - 4]));
    if (silent_e && groups <= 3)
        return true;
    if (std::strstr(w, "ea") || std::strstr(w, "ee") || std::strstr(w, "oa"))
        return true;
    if (n >= 4 && std::strcmp(w + n - 3, "ese") == 0)  // Taiwanese, Maltese
        return true;
    if (n >= 2 && w[n - 2] == 'i' && w[n - 1] == 'e')
        return true;
    return n <= 3 && n >= 2 && w[n - 1] == 'e' && (w[n - 2] == 'u' || w[n - 2] == 'o');
}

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
    if (!english_spelling(w)) {
        out[0] = 0;
        Out r{out, size};
        if (romaji_to_katakana(w, r))
            return r.ok ? 1 : -1;
    }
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
