// Names in katakana: a capitalised word that no dictionary knows (a name, a
// place) is written by its spelling in katakana (Smith スミス, Lincoln
// リンカン), so that the translation holds no Latin letters for it.  The
// table reads English spelling chunk by chunk: consonant groups (sh, ch,
// th, ph, ck, qu ...), vowel groups (ee, ai, ou ...), a vowel before r, a
// silent final e after one consonant (Mike マイク), doubled stops (ッ).  A
// word that reads whole as Hepburn romaji and is not spelt as English names
// are is read by its syllables (Kobayashi コバヤシ, Yumi ユミ).
#pragma once

// 1 when `word` (NUL-terminated ASCII) is a capitalised word of letters:
// an upper-case letter, then lower-case letters only; 2 to 30 letters.
int name_is_capitalised(const char *word);

// Writes the katakana of the capitalised word into `out` (Shift-JIS,
// NUL-terminated).  1, or -1 when the word is not capitalised or the text
// does not fit `size` bytes.
int name_to_katakana(const char *word, char *out, int size);
