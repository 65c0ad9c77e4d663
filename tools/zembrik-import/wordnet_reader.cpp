#include "tools/zembrik-import/wordnet_reader.h"

#include <cctype>
#include "tools/zembrik-import/text_codec.h"

namespace {

const char *const kPosNames[WN_POS_COUNT] = {"noun", "verb", "adj", "adv"};

std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\r')) i++;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\r') i++;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

long to_long(std::string_view s, int base = 10) {
  if (s.empty()) return -1;
  long v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return -1;
    v = v * base + d;
  }
  return v;
}

int read_file(const std::string &path, std::string &data, std::string &err) {
  return read_whole_file(path, data, err);
}

template <class F> void each_line(const std::string &data, F f) {
  size_t start = 0;
  while (start < data.size()) {
    size_t nl = data.find('\n', start);
    if (nl == std::string::npos) nl = data.size();
    f(std::string_view(data).substr(start, nl - start));
    start = nl + 1;
  }
}

bool same_lemma(std::string_view written, std::string_view lemma) {
  if (written.size() != lemma.size()) return false;
  for (size_t i = 0; i < written.size(); i++)
    if (std::tolower(static_cast<unsigned char>(written[i])) != lemma[i]) return false;
  return true;
}

// Frames of a synset line at the tokens after its pointers.
void count_frames(const std::vector<std::string_view> &t, size_t i, WnWord &word) {
  if (i >= t.size()) return;
  long f_cnt = to_long(t[i]);
  i++;
  for (long k = 0; k < f_cnt && i + 2 < t.size(); k++, i += 3) {
    if (t[i] != "+") return;
    long frame = to_long(t[i + 1]);
    if (wordnet_frame_is_transitive(static_cast<int>(frame)))
      word.transitive_frames++;
    else
      word.intransitive_frames++;
  }
}

int read_cntlist(const std::string &path, WordnetData &out, std::string &err) {
  std::string data;
  if (read_file(path, data, err) != 1) return -1;
  each_line(data, [&](std::string_view line) {
    std::vector<std::string_view> t = tokens(line);
    if (t.size() < 3) return;
    size_t pct = t[0].find('%');
    if (pct == std::string_view::npos || pct + 1 >= t[0].size()) return;
    int ss = t[0][pct + 1] - '0';
    int pos = ss == 1 ? WN_NOUN : ss == 2 ? WN_VERB : ss == 3 || ss == 5 ? WN_ADJ
              : ss == 4 ? WN_ADV : -1;
    if (pos < 0) return;
    auto it = out.words[pos].find(std::string(t[0].substr(0, pct)));
    long count = to_long(t[2]);
    if (it != out.words[pos].end() && count > 0) it->second.tag_count += static_cast<int>(count);
  });
  return 1;
}

}  // namespace

bool wordnet_is_name(const WnWord &word) {
  if (!word.proper) return false;
  return word.lower_synsets <= word.capital_synsets || word.tag_count < kWnCommonNameTags;
}

bool wordnet_frame_is_transitive(int frame) {
  switch (frame) {
    case 5: case 8: case 9: case 10: case 11: case 14: case 15: case 16: case 17:
    case 18: case 19: case 20: case 21: case 24: case 25: case 26: case 30: case 31:
      return true;
    default:
      return false;
  }
}

int wordnet_parse_index_line(std::string_view line, std::string &lemma, WnWord &word,
                             std::vector<long> &offsets) {
  offsets.clear();
  word = WnWord{};
  if (line.empty() || line[0] == ' ') return 0;
  std::vector<std::string_view> t = tokens(line);
  if (t.size() < 6) return -1;
  lemma = std::string(t[0]);
  long synset_cnt = to_long(t[2]);
  long p_cnt = to_long(t[3]);
  if (synset_cnt < 1 || p_cnt < 0) return -1;
  size_t i = 4 + static_cast<size_t>(p_cnt);
  // sense_cnt and tagsense_cnt follow the pointer symbols.
  if (i + 2 + static_cast<size_t>(synset_cnt) > t.size()) return -1;
  word.senses = static_cast<int>(synset_cnt);
  for (size_t k = i + 2; k < i + 2 + static_cast<size_t>(synset_cnt); k++) {
    long off = to_long(t[k]);
    if (off < 0) return -1;
    offsets.push_back(off);
  }
  return 1;
}

int wordnet_parse_data_line(std::string_view line, std::string_view lemma, WnPos pos,
                            WnWord &word) {
  std::vector<std::string_view> t = tokens(line);
  if (t.size() < 5) return -1;
  long lexfile = to_long(t[1]);
  long w_cnt = to_long(t[3], 16);
  if (lexfile < 0 || w_cnt < 1) return -1;
  bool first = word.lexfile < 0;
  if (first) word.lexfile = static_cast<int>(lexfile);
  for (long k = 0; k < w_cnt && 4 + 2 * k < static_cast<long>(t.size()); k++) {
    std::string_view w = t[4 + 2 * k];
    size_t paren = w.find('(');  // adjective markers such as "(a)"
    if (paren != std::string_view::npos) w = w.substr(0, paren);
    if (same_lemma(w, lemma)) {
      bool capital = std::isupper(static_cast<unsigned char>(w[0])) != 0;
      if (first) word.proper = capital;
      (capital ? word.capital_synsets : word.lower_synsets)++;
      break;
    }
  }
  size_t i = 4 + 2 * static_cast<size_t>(w_cnt);
  if (i >= t.size()) return -1;
  long p_cnt = to_long(t[i]);
  if (p_cnt < 0) return -1;
  i += 1 + 4 * static_cast<size_t>(p_cnt);
  if (pos == WN_VERB) count_frames(t, i, word);
  return 1;
}

int wordnet_read(const std::string &dir, WordnetData &out, std::string &err) {
  std::string index, data, exc;
  for (int pos = 0; pos < WN_POS_COUNT; pos++) {
    std::string index_path = dir + "/index." + kPosNames[pos];
    std::string data_path = dir + "/data." + kPosNames[pos];
    if (read_file(index_path, index, err) != 1 || read_file(data_path, data, err) != 1)
      return -1;
    std::string lemma;
    WnWord word;
    std::vector<long> offsets;
    int line_no = 0;
    bool bad = false;
    each_line(index, [&](std::string_view line) {
      line_no++;
      if (bad) return;
      int rc = wordnet_parse_index_line(line, lemma, word, offsets);
      if (rc == 0) return;
      if (rc < 0) {
        err = index_path + ":" + std::to_string(line_no) + ": bad index line";
        bad = true;
        return;
      }
      // The first synsets decide the word's file, case and frames.
      for (size_t k = 0; k < offsets.size() && k < 4; k++) {
        size_t off = static_cast<size_t>(offsets[k]);
        if (off >= data.size()) continue;
        size_t nl = data.find('\n', off);
        if (nl == std::string::npos) nl = data.size();
        wordnet_parse_data_line(std::string_view(data).substr(off, nl - off), lemma,
                                static_cast<WnPos>(pos), word);
      }
      out.words[pos][lemma] = word;
    });
    if (bad) return -1;
    std::string exc_path = dir + "/" + kPosNames[pos] + ".exc";
    if (read_file(exc_path, exc, err) != 1) return -1;
    each_line(exc, [&](std::string_view line) {
      std::vector<std::string_view> t = tokens(line);
      if (t.size() < 2) return;
      for (size_t k = 1; k < t.size(); k++)
        out.exc[pos][std::string(t[k])].emplace_back(t[0]);
    });
  }
  return read_cntlist(dir + "/cntlist.rev", out, err);
}
