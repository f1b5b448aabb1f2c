// IPAdic's word costs as a frequency level of each word and reading.
#include "query/word_frequency.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <system_error>
#include <memory>
#include <thread>
#include <new>
#include <exception>
#include <cerrno>
#include <vector>

#include "dict/mapped_file.h"
#include "query/kanjidic.h"

namespace zelk {

namespace {

// A 64-bit hash (FNV-1a) of the word and reading, katakana folded to
// hiragana so that readings of either kind meet; no two of IPAdic's few
// hundred thousand words are expected to share one.
uint64_t KeyOf(std::string_view word, std::string_view reading) {
  uint64_t h = 14695981039346656037ull;
  auto fold = [&h](std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto c = static_cast<unsigned char>(text[i]);
      if (c == 0xA5) c = 0xA4;
      h = (h ^ c) * 1099511628211ull;
      if (c == 0x8F && i + 2 < text.size()) {
        h = (h ^ static_cast<unsigned char>(text[++i])) * 1099511628211ull;
        h = (h ^ static_cast<unsigned char>(text[++i])) * 1099511628211ull;
      } else if (c >= 0x80 && i + 1 < text.size()) {
        h = (h ^ static_cast<unsigned char>(text[++i])) * 1099511628211ull;
      }
    }
  };
  fold(word);
  h = (h ^ '\t') * 1099511628211ull;
  fold(reading);
  return h;
}

// One row's fields: surface, cost, conjugation form, reading.
struct Row {
  std::string_view surface, conjugation, reading;
  int cost = 0;
};

bool ParseRow(std::string_view line, Row& row) {
  std::string_view field[12];
  std::size_t n = 0, at = 0;
  while (n < 12) {
    const std::size_t comma = line.find(',', at);
    field[n++] = line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  if (n < 12 || field[0].empty() || field[3].empty()) return false;
  int cost = 0;
  bool negative = false;
  std::size_t i = 0;
  if (field[3][0] == '-') negative = true, i = 1;
  for (; i < field[3].size(); ++i) {
    const char d = field[3][i];
    if (d < '0' || d > '9') return false;
    cost = cost * 10 + (d - '0');
    if (cost > 1000000) return false;
  }
  row = {field[0], field[9], field[11], negative ? -cost : cost};
  return true;
}

// The base form's name in IPAdic's EUC-JP: 基本形.
constexpr char kBaseForm[] = "\xB4\xF0\xCB\xDC\xB7\xC1";

void ReadFile(const std::string& name, std::vector<std::pair<uint64_t, int>>& out) {
  MappedFile file;
  if (!file.Open(name)) {
    // Without the memory to map a file the table would be a part of
    // itself, and an index built on it would differ from a sound one.
    if (errno == ENOMEM) throw std::bad_alloc();
    return;
  }
  if (file.size() == 0) return;
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  auto take = [&](std::size_t at, std::size_t end) {
    Row row;
    if (ParseRow(bytes.substr(at, end - at), row) &&
        (row.conjugation == "*" || row.conjugation == kBaseForm) && !row.reading.empty())
      out.emplace_back(KeyOf(row.surface, row.reading), row.cost);
  };
  auto line_end = [&](std::size_t at) {
    const std::size_t end = bytes.find('\n', at);
    return end == std::string_view::npos ? bytes.size() : end;
  };
  const std::string marker = std::string(",") + kBaseForm + ",";
  std::size_t base = bytes.find(marker);
  if (base == std::string_view::npos) {
    // A file of words that do not conjugate: every row.
    out.reserve(file.size() / 64);  // a row is some 60 bytes or more
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t end = line_end(at);
      take(at, end);
      at = end + 1;
    }
    return;
  }
  // A file of conjugated forms: only the rows of base forms, found by their
  // marker, which most rows (the other forms) lack.
  for (; base != std::string_view::npos; base = bytes.find(marker, base + 1)) {
    const std::size_t nl = bytes.rfind('\n', base);
    const std::size_t at = nl == std::string_view::npos ? 0 : nl + 1;
    const std::size_t end = line_end(base);
    take(at, end);
    base = end;
  }
}

// A kanji's EUC-JP code as one number: two bytes, or three after 0x8F.
// Zero at a byte that starts no kanji (ASCII, kana, symbols); n is how
// many bytes the character takes.
uint32_t KanjiCode(std::string_view text, std::size_t at, std::size_t& n) {
  const auto c = static_cast<unsigned char>(text[at]);
  n = 1;
  if (c == 0x8F && at + 2 < text.size()) {
    n = 3;
    return 0x8F0000u | static_cast<unsigned char>(text[at + 1]) << 8 | static_cast<unsigned char>(text[at + 2]);
  }
  if (c < 0xA1 || at + 1 >= text.size()) return 0;
  n = 2;
  // Rows 1 to 15 hold symbols, kana and letters; kanji start at row 16 (0xB0).
  if (c < 0xB0) return 0;
  return static_cast<uint32_t>(c) << 8 | static_cast<unsigned char>(text[at + 1]);
}

bool IsHiragana(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && static_cast<unsigned char>(text[at]) == 0xA4;
}

// SKK's okurigana letter(s) for a hiragana (its second EUC-JP byte, from
// 0xA1 ぁ to 0xF3 ん); the first letter is the usual one, a second the
// other that dictionaries also use.
std::string_view OkuriLetters(unsigned char second) {
  static constexpr std::string_view kRow[] = {
      "a", "a", "i", "i", "u", "u", "e", "e", "o", "o",            // ぁ-お
      "k", "g", "k", "g", "k", "g", "k", "g", "k", "g",            // か-ご
      "s", "zj", "s", "jz", "s", "z", "s", "z", "s", "z",          // さ-ぞ
      "t", "d", "t", "d", "t", "t", "d", "t", "d", "t", "d",       // た-ど (っ as t)
      "n", "n", "n", "n", "n",                                     // な-の
      "h", "b", "p", "h", "b", "p", "h", "b", "p", "h", "b", "p", "h", "b", "p",  // は-ぽ
      "m", "m", "m", "m", "m",                                     // ま-も
      "y", "y", "y", "y", "y", "y",                                // ゃ-よ
      "r", "r", "r", "r", "r",                                     // ら-ろ
      "w", "w", "i", "e", "w", "n"};                               // ゎ-ん
  static_assert(std::size(kRow) == 0xF3 - 0xA1 + 1);
  if (second < 0xA1 || second > 0xF3) return {};
  return kRow[second - 0xA1];
}

}  // namespace

void WordFrequency::Add(std::string_view word, std::string_view reading, int cost) {
  auto [it, fresh] = cost_.try_emplace(KeyOf(word, reading), cost);
  if (!fresh) it->second = std::min(it->second, cost);
}

bool WordFrequency::ReadIpadic(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      // Proper nouns (Noun.name, Noun.place, Noun.org, Noun.proper) are
      // left out: half the rows, and no learner's word among them.
      const bool proper = n == "Noun.name.csv" || n == "Noun.place.csv" || n == "Noun.org.csv" ||
                          n == "Noun.proper.csv";
      if (!proper && n.size() > 4 && n.compare(n.size() - 4, 4, ".csv") == 0)
        names.push_back(dir + "/" + n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  if (names.empty()) return false;
  // The files are read side by side; the big ones (the verbs' conjugated
  // forms) would else make most of the time.
  std::vector<std::vector<std::pair<uint64_t, int>>> rows(names.size());
  std::vector<std::thread> threads;
  const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  // What a share's thread throws (out of memory) is thrown again here.
  std::vector<std::exception_ptr> failed(workers);
  auto share = [&](std::size_t w) {
    try {
      for (std::size_t i = w; i < names.size(); i += workers) ReadFile(names[i], rows[i]);
    } catch (...) {
      failed[w] = std::current_exception();
    }
  };
  // A share whose thread cannot start is read here.
  std::vector<std::size_t> left;
  for (std::size_t w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(share, w);
    } catch (const std::system_error&) {
      left.push_back(w);
    }
  }
  share(0);
  for (std::size_t w : left) share(w);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
  std::size_t total = 0;
  for (const auto& r : rows) total += r.size();
  cost_.reserve(total);
  for (auto& r : rows)
    for (auto& [key, cost] : r) {
      auto [it, fresh] = cost_.try_emplace(key, cost);
      if (!fresh) it->second = std::min(it->second, cost);
    }
  return !cost_.empty();
}

uint32_t WordFrequency::Level(std::string_view word, std::string_view reading) const {
  if (cost_.empty()) return 0;
  const auto it = cost_.find(KeyOf(word, reading));
  if (it == cost_.end()) return 0;
  const int steps = (it->second - kFrequencyTopCost) / kFrequencyStep;
  return static_cast<uint32_t>(std::clamp(31 - steps, 1, 31));
}

bool WordFrequency::ReadKanjidic(const std::string& file) {
  MappedFile mapped;
  if (!mapped.Open(file)) {
    if (errno == ENOMEM) throw std::bad_alloc();
    return false;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(mapped.data()), mapped.size());
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    std::size_t n = 0;
    if (line.empty() || line[0] == '#') continue;
    const uint32_t code = KanjiCode(line, 0, n);
    if (code == 0 || n >= line.size() || line[n] != ' ') continue;
    uint16_t rank = 9999;
    const std::size_t f = line.find(" F");
    if (f != std::string_view::npos) {
      uint32_t v = 0;
      std::size_t i = f + 2;
      while (i < line.size() && line[i] >= '0' && line[i] <= '9' && v < 10000) v = v * 10 + (line[i++] - '0');
      if (i > f + 2 && v > 0 && v < 9999) rank = static_cast<uint16_t>(v);
    }
    kanji_rank_[code] = rank;
  }
  return !kanji_rank_.empty();
}

uint32_t WordFrequency::KanjiLevel(std::string_view word) const {
  if (kanji_rank_.empty()) return 0;
  uint32_t rarest = 0;
  for (std::size_t at = 0, n = 0; at < word.size(); at += n) {
    const uint32_t code = KanjiCode(word, at, n);
    if (code == 0) continue;
    const auto it = kanji_rank_.find(code);
    // A kanji KANJIDIC lacks is rarer than any it has.
    rarest = std::max<uint32_t>(rarest, it == kanji_rank_.end() ? 9999 : it->second);
  }
  if (rarest == 0) return 0;
  if (rarest >= 9999) return 1;
  // Ranks spread wider the rarer they are: steps even in the square root.
  uint32_t root = 0;
  while ((root + 1) * (root + 1) <= rarest) ++root;
  return std::clamp<uint32_t>(15 - root * 14 / 51, 2, 15);
}

std::string_view WordFrequency::SkkKey(uint32_t at) const {
  const std::size_t space = skk_.find(" /", at);
  return std::string_view(skk_).substr(at, space - at);
}

bool WordFrequency::ReadSkk(const std::string& file) {
  MappedFile mapped;
  if (!mapped.Open(file)) {
    if (errno == ENOMEM) throw std::bad_alloc();
    return false;
  }
  skk_.assign(reinterpret_cast<const char*>(mapped.data()), mapped.size());
  skk_line_.clear();
  const std::string_view bytes = skk_;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(at, end - at);
    const std::size_t space = line.find(" /");
    if (!line.empty() && line[0] != ';' && space != std::string_view::npos && space > 0)
      skk_line_.push_back(static_cast<uint32_t>(at));
    at = end + 1;
  }
  // The first line of a key counts, as a dictionary lists a key once.
  std::stable_sort(skk_line_.begin(), skk_line_.end(),
                   [this](uint32_t a, uint32_t b) { return SkkKey(a) < SkkKey(b); });
  return !skk_line_.empty();
}

uint32_t WordFrequency::InputOrder(std::string_view word, std::string_view reading) const {
  if (skk_line_.empty() || word.empty() || reading.empty()) return 0;
  bool kanji = false;
  for (std::size_t at = 0, n = 0; at < word.size(); at += n)
    if (KanjiCode(word, at, n) != 0) kanji = true;
  if (!kanji && static_cast<unsigned char>(word[0]) != 0xA5) return 0;
  // The reading in hiragana, as SKK keys are.
  std::string key(reading);
  for (std::size_t i = 0; i < key.size();) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c == 0xA5 && i + 1 < key.size()) key[i] = static_cast<char>(0xA4);
    i += c < 0x80 ? 1 : c == 0x8F ? 3 : 2;
  }
  // A word that ends in okurigana is listed by its stem, the reading's
  // stem and the okurigana's first letter.
  std::size_t tail = word.size();
  while (tail >= 2 && IsHiragana(word, tail - 2)) tail -= 2;
  std::string_view candidate = word;
  std::vector<std::string> keys;
  if (kanji && tail < word.size() && tail > 0) {
    const std::string_view okuri = word.substr(tail);
    if (key.size() > okuri.size() && key.compare(key.size() - okuri.size(), okuri.size(), okuri) == 0) {
      candidate = word.substr(0, tail);
      const std::string stem = key.substr(0, key.size() - okuri.size());
      for (char letter : OkuriLetters(static_cast<unsigned char>(okuri[1]))) keys.push_back(stem + letter);
    }
  }
  if (keys.empty()) keys.push_back(key);
  for (const std::string& k : keys) {
    const auto it = std::lower_bound(skk_line_.begin(), skk_line_.end(), k,
                                     [this](uint32_t a, const std::string& key) { return SkkKey(a) < key; });
    if (it == skk_line_.end() || SkkKey(*it) != k) continue;
    std::size_t at = *it + k.size() + 2;  // past " /"
    for (int place = 0; at < skk_.size() && skk_[at] != '\n'; ++place) {
      std::size_t end = skk_.find('/', at);
      if (end == std::string::npos) break;
      std::string_view c(skk_.data() + at, end - at);
      const std::size_t note = c.find(';');
      if (note != std::string_view::npos) c = c.substr(0, note);
      if (c == candidate) return place == 0 ? 3 : 2;
      at = end + 1;
    }
  }
  return 1;
}

const WordFrequency& PackagedWordFrequency() {
  static const WordFrequency* packaged = [] {
    // Out of memory here throws, and the next call tries again.
    auto f = std::make_unique<WordFrequency>();
    const char* dir = std::getenv("ZELK_IPADIC");
    f->ReadIpadic(dir && *dir ? dir : kPackagedIpadic);
    const char* kanjidic = std::getenv("ZELK_KANJIDIC");
    f->ReadKanjidic(kanjidic && *kanjidic ? kanjidic : kPackagedKanjidic);
    const char* skk = std::getenv("ZELK_SKK");
    f->ReadSkk(skk && *skk ? skk : kPackagedSkk);
    const char* english = std::getenv("ZELK_ENGLISH_JAPANESE");
    f->translations().ReadDictd(english && *english ? english : kPackagedEnglishJapanese);
    return f.release();
  }();
  return *packaged;
}

const WordFrequency* FrequencyFor(std::string_view image) {
  return image.size() >= kFrequencyLeastBytes ? &PackagedWordFrequency() : nullptr;
}

}  // namespace zelk
